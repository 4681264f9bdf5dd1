#include "io/inputlimits.h"

namespace korvane {

bool CountFits(TextReader& file, std::int64_t count, int bytesPerItem)
{
    if (count <= kUncheckedCount)
        return true;
    // No file of 2^50 bytes exists, and the product below stays in range.
    constexpr std::int64_t kBeyondAnyFile = std::int64_t{1} << 50;
    if (count > kBeyondAnyFile / bytesPerItem)
        return false;
    return file.HasBytes(static_cast<std::uint64_t>((count - 1) * bytesPerItem + 1));
}

std::string ShownText(std::string_view text) { return ShortToken(text); }

} // namespace korvane
