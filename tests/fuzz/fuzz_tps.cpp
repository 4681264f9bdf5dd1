// libFuzzer target: arbitrary bytes through the zel reader in its TPS form,
// with and without curve points as landmarks (see fuzz_readers.h).
#include "fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!korvane::fuzz::TpsInput(data, size))
        __builtin_trap();
    return 0;
}
