// libFuzzer target: arbitrary bytes through the separated-values landmark
// reader (see fuzz_readers.h).
#include "fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!korvane::fuzz::CsvInput(data, size))
        __builtin_trap();
    return 0;
}
