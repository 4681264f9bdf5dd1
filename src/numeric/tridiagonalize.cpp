// Householder reduction of a symmetric matrix to tridiagonal form.
//
// Step i (from n down to 2) reflects row i of the leading i x i block:
//   p := A u / h over the leading l x l block (l = i - 1), then
//   A := A - (u q' + q u') with q := p - (u'p / 2h) u,
// reading and updating only the lower triangle; afterwards the
// transformations are accumulated into the matrix, one reflector at a time.
//
// How the work is arranged, with every element receiving the same operations
// in the same order:
//  - The leading block is kept symmetric: its upper triangle mirrors the
//    lower one (the two triangles are updated by the same products, added in
//    the opposite order, which gives the same sums). Then row j of the block
//    is also its column j, and p[r] = sum over k of a[r][k] u[k], in order of
//    k, is formed column by column, down contiguous columns, for any band of
//    rows independently.
//  - The update of step i + 1 and the products of step i run in one pass over
//    the block, shared out over the numeric threads by bands of rows. The
//    update of the block's last column comes first, since it gives row i.
//  - The algorithm's own storage -- the reflected row i in the lower
//    triangle, u / h in column i above the diagonal, the diagonal -- is
//    written exactly as the step leaves it.
//  - The accumulation takes the reflectors a batch at a time and applies the
//    batch to every column while the column is in the cache, each column in
//    the order of the reflectors; the columns are shared out over the
//    threads.
#include "numeric/decompositions.h"

#include "numeric/internal.h"
#include "numeric/parallel.h"
#include "numeric/parallel_tasks.h"
#include "numeric/vector_variants.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace korvane {

using numeric_detail::Columns;
using numeric_detail::ColumnsOf;
using numeric_detail::RequireFull;
using numeric_detail::RequireLength;

namespace {

constexpr int kRowsPerBreath = 200;
// Blocks smaller than this are reduced on the calling thread alone.
constexpr int kTeamRows = 160;
// Rows per band of the parallel pass, at least.
constexpr int kBandRows = 64;
// Reflectors accumulated together, and columns per piece of that work.
constexpr int kReflectorBatch = 32;
constexpr int kColumnGroup = 8;

// One column of the leading block, rows [r0, r1) (0-based):
//   update:  a[r] -= (up[r]*qk + qp[r]*uk)   with (up, qp) the previous step
//   product: p[r] += a[r]*u_k
template <bool Update, bool Product>
KORVANE_NUMERIC_INLINE void ColumnPass(double* __restrict a, int r0, int r1, const double* __restrict up,
                                       const double* __restrict qp, double uk, double qk, double* __restrict p,
                                       double u)
{
    for (int r = r0; r < r1; ++r) {
        double x = a[r];
        if constexpr (Update) {
            x -= (up[r] * qk + qp[r] * uk);
            a[r] = x;
        }
        if constexpr (Product)
            p[r] += x * u;
    }
}

struct BandJob {
    Columns<double> a;
    int l;             // block 1..l
    bool update;       // with the previous step's (up, qp)
    bool product;      // p := A u for this step's u
    const double* up;  // 0-based, l + 1 values (row l + 1 = the previous step's last row)
    const double* qp;
    const double* u;   // 0-based, l values
    double* p;         // 0-based, l values
};

template <bool Update, bool Product>
KORVANE_NUMERIC_INLINE void BandPass(const BandJob& job, int r0, int r1)
{
    if constexpr (Product)
        std::fill(job.p + r0, job.p + r1, 0.0);
    for (int k = 0; k < job.l; ++k) {
        const double uk = Update ? job.up[k] : 0.0;
        const double qk = Update ? job.qp[k] : 0.0;
        ColumnPass<Update, Product>(job.a.col(k + 1), r0, r1, job.up, job.qp, uk, qk, job.p,
                                    Product ? job.u[k] : 0.0);
    }
}

KORVANE_NUMERIC_INLINE void Band(const BandJob& job, int r0, int r1)
{
    if (job.update && job.product)
        BandPass<true, true>(job, r0, r1);
    else if (job.update)
        BandPass<true, false>(job, r0, r1);
    else if (job.product)
        BandPass<false, true>(job, r0, r1);
}

void BandBaseline(const BandJob& job, int r0, int r1) { Band(job, r0, r1); }
KORVANE_TARGET_AVX2 void BandAvx2(const BandJob& job, int r0, int r1) { Band(job, r0, r1); }
KORVANE_TARGET_AVX512 void BandAvx512(const BandJob& job, int r0, int r1) { Band(job, r0, r1); }

using BandFunction = void (*)(const BandJob&, int, int);

// col[k] := col[k] + f*y[k] for k = 0..len-1.
KORVANE_NUMERIC_INLINE void Axpy(double* __restrict col, const double* __restrict y, int len, double f)
{
    for (int k = 0; k < len; ++k)
        col[k] = col[k] + f * y[k];
}

// The accumulation of reflectors i0..i1 into columns j0..j1 (at most
// kColumnGroup of them). Reflector i: x = row i (u), y = column i above the
// diagonal (u / h), both copied beforehand (x at rows + (i - i0) * n, y at
// cols + ...); column j (< i) receives g := sum over k < i of x[k]*a[k][j]
// and a[k][j] -= g*y[k], then a[i][j] := 0. At step j, column j itself
// gives its diagonal to d and is cleared above it.
struct AccumulationJob {
    Columns<double> a;
    int n, i0, i1;
    const double* rows; // reflector rows, n values each
    const double* cols; // reflector columns, n values each
    const char* reflect;
    double* d;          // 1-based through d[i - 1]
};

KORVANE_NUMERIC_INLINE void AccumulateGroup(const AccumulationJob& job, int j0, int j1)
{
    for (int i = job.i0; i <= job.i1; ++i) {
        if (i >= j0 && i <= j1) {
            double* ci = job.a.col(i);
            job.d[i - 1] = ci[i - 1];
            ci[i - 1] = 1.0;
            for (int k = 0; k < i - 1; ++k)
                ci[k] = 0.0;
        }
        const int last = std::min(j1, i - 1); // the group's columns before i
        if (last < j0)
            continue;
        const int len = i - 1;
        if (job.reflect[i - job.i0]) {
            const double* x = job.rows + static_cast<std::ptrdiff_t>(i - job.i0) * job.n;
            const double* y = job.cols + static_cast<std::ptrdiff_t>(i - job.i0) * job.n;
            int j = j0;
            for (; j + 3 <= last; j += 4) {
                double* c0 = job.a.col(j);
                double* c1 = job.a.col(j + 1);
                double* c2 = job.a.col(j + 2);
                double* c3 = job.a.col(j + 3);
                double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                for (int k = 0; k < len; ++k) {
                    const double xk = x[k];
                    s0 += xk * c0[k];
                    s1 += xk * c1[k];
                    s2 += xk * c2[k];
                    s3 += xk * c3[k];
                }
                Axpy(c0, y, len, -s0);
                Axpy(c1, y, len, -s1);
                Axpy(c2, y, len, -s2);
                Axpy(c3, y, len, -s3);
            }
            for (; j <= last; ++j) {
                double* cj = job.a.col(j);
                double s = 0.0;
                for (int k = 0; k < len; ++k)
                    s += x[k] * cj[k];
                Axpy(cj, y, len, -s);
            }
        }
        for (int j = j0; j <= last; ++j)
            job.a.col(j)[i - 1] = 0.0;
    }
}

void AccumulateBaseline(const AccumulationJob& job, int j0, int j1) { AccumulateGroup(job, j0, j1); }
KORVANE_TARGET_AVX2 void AccumulateAvx2(const AccumulationJob& job, int j0, int j1) { AccumulateGroup(job, j0, j1); }
KORVANE_TARGET_AVX512 void AccumulateAvx512(const AccumulationJob& job, int j0, int j1)
{
    AccumulateGroup(job, j0, j1);
}

using AccumulateFunction = void (*)(const AccumulationJob&, int, int);

} // namespace

void Tridiagonalize(Tmatrix& am, int n, TVect& dv, TVect& ev, Progress& progress)
{
    RequireFull(am, n, n);
    RequireLength(dv, n);
    RequireLength(ev, n);
    if (n <= 0)
        return;
    const auto a = ColumnsOf(am);
    double* d = dv.data(); // d[i - 1] is element i
    double* e = ev.data();
    const BandFunction band = numeric_detail::ChooseVariant<BandFunction>(BandBaseline, BandAvx2, BandAvx512);
    const AccumulateFunction accumulate =
        numeric_detail::ChooseVariant<AccumulateFunction>(AccumulateBaseline, AccumulateAvx2, AccumulateAvx512);

    // The upper triangle mirrors the lower one, a tile at a time.
    constexpr int kTile = 32;
    for (int j0 = 1; j0 <= n; j0 += kTile)
        for (int k0 = 1; k0 <= j0; k0 += kTile)
            for (int j = j0; j < std::min(n + 1, j0 + kTile); ++j)
                for (int k = k0; k < std::min(j, k0 + kTile); ++k)
                    a(k, j) = a(j, k);

    // Threads for the larger blocks only: small matrices are done before
    // a thread would have started.
    std::optional<numeric_detail::TaskTeam> team;
    if (n >= kTeamRows && NumericThreads() > 1)
        team.emplace();
    const bool teamed = team.has_value() && team->size() > 1;
    std::vector<double> up(static_cast<std::size_t>(n) + 1), qp(up.size()), u(up.size()), q(up.size()),
        p(up.size()), row(up.size());
    bool pending = false; // (up, qp) of step i + 1 still to be applied to the block 1..i
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        // Row i of the algorithm: column i of the symmetric block, updated.
        double* ci = a.col(i);
        if (pending) {
            const double ui = up[static_cast<std::size_t>(i - 1)], qi = qp[static_cast<std::size_t>(i - 1)];
            for (int r = 0; r < i; ++r)
                ci[r] -= (up[static_cast<std::size_t>(r)] * qi + qp[static_cast<std::size_t>(r)] * ui);
        }
        std::copy_n(ci, l, row.data());
        double h = 0.0;
        bool reflect = false;
        if (l > 1) {
            double scale = 0.0;
            for (int k = 0; k < l; ++k)
                scale += std::fabs(row[static_cast<std::size_t>(k)]);
            if (scale == 0.0) {
                e[i - 1] = row[static_cast<std::size_t>(l - 1)];
            } else {
                for (int k = 0; k < l; ++k) {
                    row[static_cast<std::size_t>(k)] /= scale;
                    h += row[static_cast<std::size_t>(k)] * row[static_cast<std::size_t>(k)];
                }
                const double f = row[static_cast<std::size_t>(l - 1)];
                const double g = -SignOf(f, std::sqrt(h));
                e[i - 1] = scale * g;
                h -= f * g;
                row[static_cast<std::size_t>(l - 1)] = f - g;
                reflect = true;
            }
        } else {
            e[i - 1] = row[0];
        }
        // The algorithm's row i (lower triangle) and, for a reflection, u / h
        // above the diagonal of column i.
        for (int k = 1; k <= l; ++k)
            a(i, k) = row[static_cast<std::size_t>(k - 1)];
        if (reflect) {
            std::copy_n(row.data(), l, u.data());
            for (int k = 0; k < l; ++k)
                ci[k] = u[static_cast<std::size_t>(k)] / h;
        }
        // The previous update on the block 1..l and p := A u, one pass.
        if (pending || reflect) {
            const BandJob job{a, l, pending, reflect, up.data(), qp.data(), u.data(), p.data()};
            if (l < kTeamRows || !teamed) {
                band(job, 0, l);
            } else {
                const int bands = std::max(team->size(), std::min(4 * team->size(), l / kBandRows));
                team->Run(bands, [&](int b) {
                    band(job, static_cast<int>(static_cast<long long>(l) * b / bands),
                         static_cast<int>(static_cast<long long>(l) * (b + 1) / bands));
                });
            }
        }
        pending = false;
        if (reflect) {
            double f = 0.0;
            for (int j = 0; j < l; ++j) {
                e[j] = p[static_cast<std::size_t>(j)] / h;
                f += e[j] * u[static_cast<std::size_t>(j)];
            }
            const double hh = f / (h + h);
            for (int j = 0; j < l; ++j) {
                e[j] = e[j] - hh * u[static_cast<std::size_t>(j)];
                q[static_cast<std::size_t>(j)] = e[j];
            }
            std::swap(up, u);
            std::swap(qp, q);
            pending = true;
        }
        d[i - 1] = h;
        if (i % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    d[0] = 0.0;
    e[0] = 0.0;

    // Accumulation of the transformations, a batch of reflectors at a time.
    std::vector<double> rows(static_cast<std::size_t>(kReflectorBatch) * static_cast<std::size_t>(n));
    std::vector<double> cols(rows.size());
    std::vector<char> reflect(static_cast<std::size_t>(kReflectorBatch));
    for (int i0 = 1; i0 <= n; i0 += kReflectorBatch) {
        const int i1 = std::min(n, i0 + kReflectorBatch - 1);
        for (int i = i0; i <= i1; ++i) {
            const std::size_t slot = static_cast<std::size_t>(i - i0);
            reflect[slot] = d[i - 1] != 0.0;
            if (reflect[slot]) {
                double* x = rows.data() + slot * static_cast<std::size_t>(n);
                for (int k = 1; k < i; ++k)
                    x[k - 1] = a(i, k);
                std::copy_n(a.col(i), i - 1, cols.data() + slot * static_cast<std::size_t>(n));
            }
        }
        const AccumulationJob job{a, n, i0, i1, rows.data(), cols.data(), reflect.data(), d};
        const int groups = (i1 + kColumnGroup - 1) / kColumnGroup;
        auto piece = [&](int g) {
            const int j0 = g * kColumnGroup + 1;
            accumulate(job, j0, std::min(i1, j0 + kColumnGroup - 1));
        };
        if (i1 < kTeamRows || !teamed) {
            for (int g = 0; g < groups; ++g)
                piece(g);
        } else {
            team->Run(groups, piece);
        }
        for (int i = i0; i <= i1; ++i)
            if (i % kRowsPerBreath == 0)
                CancelPoint(progress);
    }
}

} // namespace korvane
