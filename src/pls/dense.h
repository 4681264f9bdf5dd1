#pragma once
// Plain dense working copies used inside the PLS routines (not part of their
// interface): column-major arrays whose element (i, j), 1-based, lies at
// [(j - 1) * rows + (i - 1)].

#include "model/large_storage.h"
#include "model/matrix.h"

#include <cstddef>
#include <vector>

namespace korvane::pls_detail {

struct Dense {
    int rows = 0, cols = 0;
    LargeVector<double> v;

    Dense() = default;
    Dense(int r, int c) : rows(r), cols(c), v(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), 0.0) {}
    double& operator()(int i, int j) { return v[Index(i, j)]; }
    double operator()(int i, int j) const { return v[Index(i, j)]; }
    double* col(int j) { return v.data() + Index(1, j); }
    const double* col(int j) const { return v.data() + Index(1, j); }

private:
    std::size_t Index(int i, int j) const
    {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i - 1);
    }
};

// The leading rows x cols block of any matrix (both triangles of a packed one),
// read through its checked accessor.
inline Dense DenseCopy(const Tmatrix& m, int rows, int cols)
{
    Dense d(rows, cols);
    for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= rows; ++i)
            d(i, j) = m.Getij(i, j);
    return d;
}

// The block of m with rows r0 + 1 .. r0 + rows and columns c0 + 1 .. c0 + cols.
inline Dense DenseBlock(const Tmatrix& m, int r0, int c0, int rows, int cols)
{
    Dense d(rows, cols);
    for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= rows; ++i)
            d(i, j) = m.Getij(r0 + i, c0 + j);
    return d;
}

} // namespace korvane::pls_detail
