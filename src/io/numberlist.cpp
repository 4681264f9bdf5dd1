#include "io/numberlist.h"

#include "model/numfmt.h"

#include <cstdint>
#include <string>

namespace korvane {

std::vector<int> ParseNumberList(std::string_view text, std::string_view noun)
{
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // From the second character: a leading minus is a sign, not a range.
        const std::size_t dash = item.find('-', 1);
        std::int32_t a = 0, b = 0;
        if (dash == std::string_view::npos) {
            if (!TryStrToInt(item, a) || a < 1)
                throw ENumberListError("'" + std::string(item) + "' is not a " + std::string(noun) + " number");
            b = a;
        } else if (!TryStrToInt(item.substr(0, dash), a) || !TryStrToInt(item.substr(dash + 1), b) || a < 1 ||
                   b < a || b - a > 100000) {
            throw ENumberListError("'" + std::string(item) + "' is not a range of " + std::string(noun) + " numbers");
        }
        // Counted in 64 bits: a range that ends at the largest int must not wrap.
        for (long long n = a; n <= b; ++n)
            numbers.push_back(static_cast<int>(n));
        if (comma == std::string_view::npos)
            return numbers;
        start = comma + 1;
    }
}

} // namespace korvane
