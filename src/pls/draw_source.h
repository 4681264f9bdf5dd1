#pragma once
// Where the draws of the permutation tests and of the bootstrap come from:
// n row numbers per draw, produced in their order on the calling thread, so
// that the draws do not depend on how many threads evaluate them.

#include <cstdint>

namespace korvane::pls_detail {

class DrawSource {
public:
    virtual ~DrawSource() = default;
    // Writes the n row numbers (0-based) of the next draw into dst.
    virtual void Next(std::int32_t* dst) = 0;
};

} // namespace korvane::pls_detail
