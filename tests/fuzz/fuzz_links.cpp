// libFuzzer target: arbitrary bytes through the links reader (see fuzz_readers.h).
#include "fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!korvane::fuzz::LinksInput(data, size))
        __builtin_trap();
    return 0;
}
