#pragma once
// Plain dense working copies used inside the PLS routines (not part of their
// interface): column-major arrays whose element (i, j), 1-based, lies at
// [(j - 1) * rows + (i - 1)].

#include "model/large_storage.h"
#include "model/matrix.h"

#include <algorithm>
#include <cstddef>
#include <utility>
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

// The block of m with rows r0 + 1 .. r0 + rows and columns c0 + 1 .. c0 + cols
// (both triangles of a packed one). The corners are read through the checked
// accessor, which raises what it raises for a block m does not hold; the rest
// is copied straight from the storage, value for value.
inline Dense DenseBlock(const Tmatrix& m, int r0, int c0, int rows, int cols)
{
    Dense d(rows, cols);
    if (rows <= 0 || cols <= 0)
        return d;
    m.Getij(r0 + 1, c0 + 1);
    m.Getij(r0 + rows, c0 + cols);
    const double* data = m.data();
    if (IsPackedKind(m.kind())) {
        // The lower triangle row by row: (i, j), j <= i, at i (i - 1) / 2 + j - 1.
        const auto at = [data](int i, int j) {
            if (i < j)
                std::swap(i, j);
            return data[static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 +
                        static_cast<std::size_t>(j - 1)];
        };
        if (r0 == c0 && rows == cols) {
            // A block on the diagonal: its upper triangle, diagonal included,
            // is the triangle's rows, contiguous; the lower one is its mirror,
            // copied tile by tile so that both sides stay in the cache.
            for (int j = 1; j <= cols; ++j) {
                const double* row = data + static_cast<std::size_t>(r0 + j) * static_cast<std::size_t>(r0 + j - 1) / 2;
                std::copy_n(row + r0, j, d.col(j));
            }
            constexpr int kTile = 32;
            for (int j0 = 1; j0 <= cols; j0 += kTile)
                for (int i0 = j0; i0 <= rows; i0 += kTile)
                    for (int j = j0; j < std::min(j0 + kTile, cols + 1); ++j)
                        for (int i = std::max(i0, j + 1); i < std::min(i0 + kTile, rows + 1); ++i)
                            d(i, j) = d(j, i);
            return d;
        }
        for (int j = 1; j <= cols; ++j) {
            double* out = d.col(j);
            const int mj = c0 + j;
            // Rows above the diagonal are row mj of the triangle, contiguous.
            const int above = std::clamp(mj - 1 - r0, 0, rows);
            if (above > 0) {
                const double* row = data + static_cast<std::size_t>(mj) * static_cast<std::size_t>(mj - 1) / 2;
                std::copy_n(row + r0, above, out);
            }
            for (int i = above + 1; i <= rows; ++i)
                out[i - 1] = at(r0 + i, mj);
        }
    } else {
        for (int j = 1; j <= cols; ++j)
            std::copy_n(m.col(c0 + j) + r0, rows, d.col(j));
    }
    return d;
}

// The leading rows x cols block of any matrix (both triangles of a packed one).
inline Dense DenseCopy(const Tmatrix& m, int rows, int cols) { return DenseBlock(m, 0, 0, rows, cols); }

} // namespace korvane::pls_detail
