/*
 * Computes C = A*B for column-major arrays, with A m x k and B k x n, overwriting C. PlainProduct
 * picks a panel function for the vector width, cuts C into blocks and hands them to RunTasks.
 * Within a block, Panel walks the columns, Rows the rows, and Tile or RowTile sums over t in local
 * accumulators before storing. Blocks write disjoint parts of C while others still read A and B,
 * so C must not overlap either operand.
 */
#include "numeric/plain_product.h"

#include "numeric/parallel_tasks.h"
#include "numeric/vector_variants.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

// Columns of C formed together; rows and columns per piece of work.
constexpr int kColumns = 4;
constexpr int kPanelRows = 64;
constexpr int kGroupColumns = 16 * kColumns;

// Element (i, t) of A is A[t * lda + i]; B and C are laid out likewise. n, B and C describe one
// group of columns, whereas A and the row indices stay those of the whole product.
struct Operands {
    int k, n;
    const double* A;
    std::ptrdiff_t lda;
    const double* B;
    std::ptrdiff_t ldb;
    double* C;
    std::ptrdiff_t ldc;
};

// Rows [i, i + Count * lanes) of columns [j, j + Width): the sums in
// registers, each lane adding its terms in order of t.
template <typename V, int Count, int Width>
KORVANE_NUMERIC_INLINE void Tile(const Operands& o, int i, int j)
{
    constexpr int lanes = static_cast<int>(sizeof(V) / sizeof(double));
    V acc[Count][Width];
    for (int v = 0; v < Count; ++v)
        for (int c = 0; c < Width; ++c)
            acc[v][c] = V{};
    const double* b[Width];
    for (int c = 0; c < Width; ++c)
        b[c] = o.B + static_cast<std::ptrdiff_t>(j + c) * o.ldb;
    for (int t = 0; t < o.k; ++t) {
        const double* a = o.A + static_cast<std::ptrdiff_t>(t) * o.lda + i;
        V x[Count];
        // memcpy loads the lanes without requiring A to be aligned to the vector size.
        for (int v = 0; v < Count; ++v)
            std::memcpy(&x[v], a + v * lanes, sizeof(V));
        for (int c = 0; c < Width; ++c) {
            // Subtracting a zero vector copies the scalar to every lane; adding zero instead would
            // turn -0.0 into +0.0.
            const V y = b[c][t] - V{};
            for (int v = 0; v < Count; ++v)
                acc[v][c] += x[v] * y;
        }
    }
    for (int c = 0; c < Width; ++c) {
        double* out = o.C + static_cast<std::ptrdiff_t>(j + c) * o.ldc + i;
        for (int v = 0; v < Count; ++v)
            std::memcpy(out + v * lanes, &acc[v][c], sizeof(V));
    }
}

// One row of columns [j, j + Width).
template <int Width>
KORVANE_NUMERIC_INLINE void RowTile(const Operands& o, int i, int j)
{
    double acc[Width] = {};
    for (int t = 0; t < o.k; ++t) {
        const double x = o.A[static_cast<std::ptrdiff_t>(t) * o.lda + i];
        for (int c = 0; c < Width; ++c)
            acc[c] += x * o.B[static_cast<std::ptrdiff_t>(j + c) * o.ldb + t];
    }
    for (int c = 0; c < Width; ++c)
        o.C[static_cast<std::ptrdiff_t>(j + c) * o.ldc + i] = acc[c];
}

template <typename V, int Width>
KORVANE_NUMERIC_INLINE void Rows(const Operands& o, int i0, int i1, int j)
{
    constexpr int lanes = static_cast<int>(sizeof(V) / sizeof(double));
    int i = i0;
    // With 4 lanes, 15 rows become one tile of 8, one of 4 and three single rows.
    for (; i + 2 * lanes <= i1; i += 2 * lanes)
        Tile<V, 2, Width>(o, i, j);
    for (; i + lanes <= i1; i += lanes)
        Tile<V, 1, Width>(o, i, j);
    for (; i < i1; ++i)
        RowTile<Width>(o, i, j);
}

template <typename V>
KORVANE_NUMERIC_INLINE void Panel(const Operands& o, int i0, int i1)
{
    int j = 0;
    for (; j + kColumns <= o.n; j += kColumns)
        Rows<V, kColumns>(o, i0, i1, j);
    for (; j < o.n; ++j)
        Rows<V, 1>(o, i0, i1, j);
}

void PanelBaseline(const Operands& o, int i0, int i1) { Panel<numeric_detail::Doubles2>(o, i0, i1); }
KORVANE_TARGET_AVX2 void PanelAvx2(const Operands& o, int i0, int i1) { Panel<numeric_detail::Doubles4>(o, i0, i1); }
KORVANE_TARGET_AVX512 void PanelAvx512(const Operands& o, int i0, int i1)
{
    Panel<numeric_detail::Doubles8>(o, i0, i1);
}

using PanelFunction = void (*)(const Operands&, int, int);

} // namespace

void PlainProduct(int m, int k, int n, const double* A, std::ptrdiff_t lda, const double* B, std::ptrdiff_t ldb,
                  double* C, std::ptrdiff_t ldc)
{
    // k is not tested here: with k = 0 the sums stay empty and C is filled with zeros.
    if (m <= 0 || n <= 0)
        return;
    const PanelFunction panel =
        numeric_detail::ChooseVariant<PanelFunction>(PanelBaseline, PanelAvx2, PanelAvx512);
    // Pieces of kPanelRows rows by kGroupColumns columns: a product of few
    // rows and many columns (a band of covariances) still gives every thread
    // its share. Every element gets the same operations in any piece.
    const int panels = (m + kPanelRows - 1) / kPanelRows;
    const int groups = (n + kGroupColumns - 1) / kGroupColumns;
    numeric_detail::RunTasks(
        panels * groups,
        [&](int piece) {
            // With m = 130 and n = 100 there are 3 panels and 2 groups; piece 3 is panel 1, group
            // 1, and covers rows 64 to 127 and columns 64 to 99.
            const int i0 = (piece / groups) * kPanelRows;
            const int j0 = (piece % groups) * kGroupColumns;
            const Operands o{k,   std::min(kGroupColumns, n - j0), A, lda, B + static_cast<std::ptrdiff_t>(j0) * ldb,
                             ldb, C + static_cast<std::ptrdiff_t>(j0) * ldc, ldc};
            // Rows are passed as absolute indices, while the columns were already shifted through
            // B and C and count from 0.
            panel(o, i0, std::min(m, i0 + kPanelRows));
        },
        {}, static_cast<double>(m) * k * n);
}

} // namespace korvane
