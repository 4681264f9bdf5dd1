#include "pls/covariances.h"

#include "numeric/parallel.h"
#include "numeric/plain_product.h"

#include <algorithm>
#include <vector>

namespace korvane::pls_detail {

namespace {

// Rows of R formed together: the product's temporary holds this many rows of
// every column up to the band's last.
constexpr int kBandRows = 256;

} // namespace

void FillCovariances(const Tmatrix& Block1, const Tmatrix& Block2, int n, double divisor, Tmatrix& R)
{
    const int p = Block1.nCols(), q = Block2.nCols(), all = p + q;
    if (all == 0 || n <= 0)
        return;
    // The rows of [Block1 Block2] one after another: column a of its
    // transpose is specimen a's row.
    // (In pieces of columns over the numeric threads.)
    constexpr int kColumnsPerPiece = 64;
    std::vector<double> rows(static_cast<std::size_t>(n) * static_cast<std::size_t>(all));
    ForEachPiece(
        (all + kColumnsPerPiece - 1) / kColumnsPerPiece,
        [&](int piece) {
            const int first = 1 + piece * kColumnsPerPiece, last = std::min(all, first + kColumnsPerPiece - 1);
            for (int a = first; a <= last; ++a) {
                const double* x = a <= p ? Block1.col(a) : Block2.col(a - p);
                for (int k = 0; k < n; ++k)
                    rows[static_cast<std::size_t>(k) * static_cast<std::size_t>(all) +
                         static_cast<std::size_t>(a - 1)] = x[k];
            }
        },
        static_cast<double>(n) * all);
    // A packed R is written straight into its triangle once its last
    // element is known to be there (the checked store raises otherwise).
    const bool packed = IsPackedKind(R.kind());
    if (packed)
        R.Putij(all, all, R.Getij(all, all));
    // One allocation for every band (the last ones are the widest): a
    // buffer of megabytes freed and taken again costs its page faults anew.
    std::vector<double> band;
    band.reserve(static_cast<std::size_t>(std::min(kBandRows, all)) * static_cast<std::size_t>(all));
    for (int a0 = 1; a0 <= all; a0 += kBandRows) {
        const int a1 = std::min(all, a0 + kBandRows - 1);
        const int height = a1 - a0 + 1;
        // Band rows a0..a1 against the columns 1..a1: those of block 1, then
        // those of block 2.
        // (Every element is written by the products: no need to clear it.)
        band.resize(static_cast<std::size_t>(height) * static_cast<std::size_t>(a1));
        const double* A = rows.data() + (a0 - 1);
        const int fromBlock1 = std::min(p, a1);
        if (fromBlock1 > 0)
            PlainProduct(height, n, fromBlock1, A, all, Block1.col(1), Block1.ld(), band.data(), height);
        if (a1 > p)
            PlainProduct(height, n, a1 - p, A, all, Block2.col(1), Block2.ld(),
                         band.data() + static_cast<std::ptrdiff_t>(p) * height, height);
        const auto value = [&](int a, int b) {
            return band[static_cast<std::size_t>(b - 1) * static_cast<std::size_t>(height) +
                        static_cast<std::size_t>(a - a0)] /
                   divisor;
        };
        if (packed) {
            // Row a of the packed lower triangle holds (a, 1) .. (a, a) in a
            // row; groups of rows over the numeric threads.
            double* triangle = R.data();
            constexpr int kRowsPerPiece = 16;
            ForEachPiece(
                (height + kRowsPerPiece - 1) / kRowsPerPiece,
                [&](int piece) {
                    const int first = a0 + piece * kRowsPerPiece, last = std::min(a1, first + kRowsPerPiece - 1);
                    for (int a = first; a <= last; ++a) {
                        double* row = triangle + static_cast<std::size_t>(a) * static_cast<std::size_t>(a - 1) / 2;
                        for (int b = 1; b <= a; ++b)
                            row[b - 1] = value(a, b);
                    }
                },
                static_cast<double>(height) * a1);
        } else {
            for (int a = a0; a <= a1; ++a)
                for (int b = 1; b <= a; ++b)
                    R.Putij(a, b, value(a, b));
        }
    }
}

} // namespace korvane::pls_detail
