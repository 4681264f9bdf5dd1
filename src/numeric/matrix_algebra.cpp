#include "numeric/matrix_algebra.h"

#include "model/ezel_exception.h"
#include "numeric/internal.h"
#include "numeric/parallel_tasks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

using numeric_detail::AddProduct;
using numeric_detail::Columns;
using numeric_detail::ColumnsOf;
using numeric_detail::Extended;
using numeric_detail::RequireFull;
using numeric_detail::RequireLength;
using numeric_detail::SubtractProduct;

namespace {

// The interface may process its pending messages after every this many rows.
constexpr int kRowsPerBreath = 200;
// What an exactly zero LU pivot is replaced by.
constexpr double kTinyPivot = 1e-20;

// Column-major read access to an operand of any kind. Full storage is read in
// place; a packed (half) matrix is expanded once through its checked accessor,
// which also raises the index error of a matrix whose kind and storage
// disagree.
class OperandView {
public:
    explicit OperandView(const Tmatrix& m)
    {
        if (!m.isPacked()) {
            view_ = ColumnsOf(m);
            return;
        }
        const int rows = m.nRows(), cols = m.nCols();
        copy_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        for (int j = 1; j <= cols; ++j)
            for (int i = 1; i <= rows; ++i)
                copy_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i - 1)] =
                    m.Getij(i, j);
        view_ = {copy_.data(), rows};
    }
    double operator()(int i, int j) const { return view_(i, j); }
    const double* col(int j) const { return view_.col(j); }

private:
    Columns<const double> view_{nullptr, 0};
    std::vector<double> copy_;
};

// A result computed in full before it is stored, column-major, zero-filled.
class Dense {
public:
    Dense(int rows, int cols)
        : rows_(rows), v_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0)
    {
    }
    double* col(int j) { return v_.data() + static_cast<std::ptrdiff_t>(j - 1) * rows_; }
    const double* col(int j) const { return v_.data() + static_cast<std::ptrdiff_t>(j - 1) * rows_; }
    double& operator()(int i, int j) { return col(j)[i - 1]; }
    double operator()(int i, int j) const { return col(j)[i - 1]; }

private:
    int rows_;
    std::vector<double> v_;
};

bool FitsInFull(const Tmatrix& C, int rows, int cols) { return !C.isPacked() && rows <= C.nRows() && cols <= C.nCols(); }

// Stores rows 1..m, columns 1..p of c into C. A result that cannot take them
// is written row by row through the checked accessor, so it fails on the
// first out-of-range store with the elements before it already written.
void StoreRowByRow(Tmatrix& C, const Dense& c, int m, int p)
{
    if (FitsInFull(C, m, p)) {
        for (int j = 1; j <= p; ++j)
            std::copy_n(c.col(j), m, C.col(j));
        return;
    }
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= p; ++j)
            C.Putij(i, j, c(i, j));
}

// Stores the lower triangle of c (n x n) into C and mirrors each element into
// the upper triangle, in the order (i, j), (j, i) for j <= i.
void StoreSymmetric(Tmatrix& C, const Dense& c, int n)
{
    if (FitsInFull(C, n, n)) {
        auto out = ColumnsOf(C);
        for (int j = 1; j <= n; ++j) {
            std::copy_n(c.col(j) + (j - 1), n - j + 1, out.col(j) + (j - 1));
            for (int i = j + 1; i <= n; ++i)
                out(j, i) = c(i, j);
        }
        return;
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
            C.Putij(i, j, c(i, j));
            C.Putij(j, i, c(i, j));
        }
}

void CreateIfEmpty(std::unique_ptr<Tmatrix>& C, const char* comment, int rows, int cols)
{
    if (!C)
        C = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, rows, cols);
}

// out[t] := sum over k of x[k]*y_t[k] (k = 0..len-1, in order) for the four
// columns y_0..y_3 at once: four independent accumulation chains.
void DotExtended4(const double* x, const double* y0, const double* y1, const double* y2, const double* y3, int len,
                  double out[4])
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int k = 0; k < len; ++k) {
        const double xk = x[k];
        s0 = AddProduct(s0, xk, y0[k]);
        s1 = AddProduct(s1, xk, y1[k]);
        s2 = AddProduct(s2, xk, y2[k]);
        s3 = AddProduct(s3, xk, y3[k]);
    }
    out[0] = s0;
    out[1] = s1;
    out[2] = s2;
    out[3] = s3;
}

double DotExtended(const double* x, const double* y, int len)
{
    double s = 0.0;
    for (int k = 0; k < len; ++k)
        s = AddProduct(s, x[k], y[k]);
    return s;
}

} // namespace

// --- products ----------------------------------------------------------------------
//
// Each element is the double accumulator of its terms in the order of the
// summation index, every term formed in extended precision. The loops run down
// the columns of the storage; the per-element order of the terms is unchanged.

void MultAB(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C, Progress& progress)
{
    if (A.nCols() != B.nRows())
        throw EzelException("Matrix operation (A*B) not defined");
    const int m = A.nRows(), q = A.nCols(), p = B.nCols();
    CreateIfEmpty(C, "A*B=C", m, p);
    const OperandView a(A), b(B);
    Dense c(m, p);
    for (int i0 = 1; i0 <= m; i0 += kRowsPerBreath) {
        const int i1 = std::min(m, i0 + kRowsPerBreath - 1);
        for (int j = 1; j <= p; ++j) {
            double* cj = c.col(j);
            const double* bj = b.col(j);
            for (int k = 1; k <= q; ++k) {
                const double bkj = bj[k - 1];
                const double* ak = a.col(k);
                for (int i = i0; i <= i1; ++i)
                    cj[i - 1] = AddProduct(cj[i - 1], ak[i - 1], bkj);
            }
        }
        if (i1 % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    StoreRowByRow(*C, c, m, p);
}

void MultABt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C, Progress& progress)
{
    if (A.nCols() != B.nCols())
        throw EzelException("Matrix operation (A*Bt) not defined");
    const int m = A.nRows(), q = A.nCols(), p = B.nRows();
    CreateIfEmpty(C, "A*Bt=C", m, p);
    const OperandView a(A), b(B);
    Dense c(m, p);
    for (int i0 = 1; i0 <= m; i0 += kRowsPerBreath) {
        const int i1 = std::min(m, i0 + kRowsPerBreath - 1);
        for (int j = 1; j <= p; ++j) {
            double* cj = c.col(j);
            for (int k = 1; k <= q; ++k) {
                const double bjk = b(j, k);
                const double* ak = a.col(k);
                for (int i = i0; i <= i1; ++i)
                    cj[i - 1] = AddProduct(cj[i - 1], ak[i - 1], bjk);
            }
        }
        if (i1 % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    StoreRowByRow(*C, c, m, p);
}

void MultAtA(const Tmatrix& A, std::unique_ptr<Tmatrix>& C, Progress& progress)
{
    const int m = A.nRows(), q = A.nCols();
    CreateIfEmpty(C, "At*A=C", q, q);
    const OperandView a(A);
    Dense c(q, q);
    // C[i][j] (j <= i) is the dot product of columns i and j of A.
    for (int i = 1; i <= q; ++i) {
        const double* ai = a.col(i);
        int j = 1;
        for (; j + 3 <= i; j += 4) {
            double s[4];
            DotExtended4(ai, a.col(j), a.col(j + 1), a.col(j + 2), a.col(j + 3), m, s);
            for (int t = 0; t < 4; ++t)
                c(i, j + t) = s[t];
        }
        for (; j <= i; ++j)
            c(i, j) = DotExtended(ai, a.col(j), m);
        if (i % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    StoreSymmetric(*C, c, q);
}

void MultAAt(const Tmatrix& A, std::unique_ptr<Tmatrix>& C, Progress& progress)
{
    const int m = A.nRows(), q = A.nCols();
    CreateIfEmpty(C, "A*At=C", m, m);
    const OperandView a(A);
    Dense c(m, m);
    // Rows i0..i1 of the lower triangle at a time: C[i][j] += A[i][k]*A[j][k]
    // down column k of A.
    for (int i0 = 1; i0 <= m; i0 += kRowsPerBreath) {
        const int i1 = std::min(m, i0 + kRowsPerBreath - 1);
        for (int j = 1; j <= i1; ++j) {
            double* cj = c.col(j);
            const int first = std::max(i0, j);
            for (int k = 1; k <= q; ++k) {
                const double ajk = a(j, k);
                const double* ak = a.col(k);
                for (int i = first; i <= i1; ++i)
                    cj[i - 1] = AddProduct(cj[i - 1], ak[i - 1], ajk);
            }
        }
        if (i1 % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    StoreSymmetric(*C, c, m);
}

void MultABAt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C, Progress& progress)
{
    if (A.nCols() != B.nRows())
        throw EzelException("Matrix operation (A*B*At) not defined");
    const int m = A.nRows(), kr = B.nRows(), kc = B.nCols();
    CreateIfEmpty(C, "A*B*At=C", m, m);
    // The second factor A[j][l] runs over B's columns; a B wider than A's
    // column count reaches past A on the first element.
    if (m > 0 && kr > 0 && kc > A.nCols())
        (void)A.Getij(1, A.nCols() + 1); // raises
    const OperandView a(A), b(B);
    // Rows of A and of B as contiguous columns, so that the inner sum over l
    // walks memory in order.
    Dense aRows(kc, m), bRows(kc, kr);
    for (int l = 1; l <= kc; ++l) {
        const double* al = a.col(l);
        for (int j = 1; j <= m; ++j)
            aRows(l, j) = al[j - 1];
        const double* bl = b.col(l);
        for (int k = 1; k <= kr; ++k)
            bRows(l, k) = bl[k - 1];
    }
    Dense c(m, m);
    // C[i][j] = sum_k sum_l (A[i][k]*B[k][l]) * A[j][l], each term formed in
    // extended precision; four j at a time share the factor A[i][k]*B[k][l].
    for (int i = 1; i <= m; ++i) {
        int j = 1;
        for (; j + 3 <= i; j += 4) {
            const double* a0 = aRows.col(j);
            const double* a1 = aRows.col(j + 1);
            const double* a2 = aRows.col(j + 2);
            const double* a3 = aRows.col(j + 3);
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int k = 1; k <= kr; ++k) {
                const Extended aik = a(i, k);
                const double* bk = bRows.col(k);
                for (int l = 0; l < kc; ++l) {
                    const Extended t = aik * static_cast<Extended>(bk[l]);
                    s0 = static_cast<double>(static_cast<Extended>(s0) + t * static_cast<Extended>(a0[l]));
                    s1 = static_cast<double>(static_cast<Extended>(s1) + t * static_cast<Extended>(a1[l]));
                    s2 = static_cast<double>(static_cast<Extended>(s2) + t * static_cast<Extended>(a2[l]));
                    s3 = static_cast<double>(static_cast<Extended>(s3) + t * static_cast<Extended>(a3[l]));
                }
            }
            c(i, j) = s0;
            c(i, j + 1) = s1;
            c(i, j + 2) = s2;
            c(i, j + 3) = s3;
        }
        for (; j <= i; ++j) {
            const double* aj = aRows.col(j);
            double s = 0.0;
            for (int k = 1; k <= kr; ++k) {
                const Extended aik = a(i, k);
                const double* bk = bRows.col(k);
                for (int l = 0; l < kc; ++l)
                    s = static_cast<double>(static_cast<Extended>(s) +
                                            aik * static_cast<Extended>(bk[l]) * static_cast<Extended>(aj[l]));
            }
            c(i, j) = s;
        }
        if (i % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    StoreSymmetric(*C, c, m);
}

void Kron(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C)
{
    const int ar = A.nRows(), ac = A.nCols(), br = B.nRows(), bc = B.nCols();
    const int rows = ar * br, cols = ac * bc;
    if (C && (C->nRows() != rows || C->nCols() != cols))
        throw EzelException("Result matrix wrong size (A kron B).");
    CreateIfEmpty(C, "kron(A,B)", rows, cols);
    const OperandView a(A), b(B);
    if (!C->isPacked()) {
        auto out = ColumnsOf(*C);
        for (int j = 1; j <= ac; ++j)
            for (int l = 1; l <= bc; ++l) {
                double* col = out.col((j - 1) * bc + l);
                const double* bl = b.col(l);
                for (int i = 1; i <= ar; ++i) {
                    const double aij = a(i, j);
                    double* block = col + static_cast<std::ptrdiff_t>(i - 1) * br;
                    for (int k = 0; k < br; ++k)
                        block[k] = aij * bl[k];
                }
            }
        return;
    }
    for (int i = 1; i <= ar; ++i)
        for (int j = 1; j <= ac; ++j)
            for (int k = 1; k <= br; ++k)
                for (int l = 1; l <= bc; ++l)
                    C->Putij((i - 1) * br + k, (j - 1) * bc + l, a(i, j) * b(k, l));
}

// --- LU decomposition --------------------------------------------------------------
//
// Crout's method, taken a block of columns at a time:
//  1. the terms k < j0 (the columns already decomposed) go to every column of
//     the block j0..j1 -- each column independently, so the columns are
//     shared out over the numeric threads;
//  2. each column of the block then receives its terms k = j0..j-1, is
//     searched for its pivot and scaled, exactly as column by column;
//  3. the rows the block interchanged are interchanged in every other column.
// Every element still receives its terms in the order of k, each term from
// the same two factors: an interchange moves whole rows, and with them the
// history of every element and its row's multipliers, so interchanging a
// column's rows later (step 3) or before its terms changes nothing, as long
// as no column is read in between -- and step 2 reads only the block.

namespace {

constexpr int kLuBlock = 32;
// Columns of the block that one piece of step 1 updates together.
constexpr int kLuGroup = 4;

// a[i][j] -= a[i][k]*a[k][j] for k = 1..k1, rows i = k+1..n, columns
// j0..j1 (at most kLuGroup of them), in order of k.
void ApplyEarlierColumns(Columns<double> lu, int n, int k1, int j0, int j1)
{
    const int width = j1 - j0 + 1;
    double* c[kLuGroup] = {};
    for (int t = 0; t < width; ++t)
        c[t] = lu.col(j0 + t);
    for (int k = 1; k <= k1; ++k) {
        const double* ck = lu.col(k);
        if (width == kLuGroup) {
            const double f0 = c[0][k - 1], f1 = c[1][k - 1], f2 = c[2][k - 1], f3 = c[3][k - 1];
            double* __restrict c0 = c[0];
            double* __restrict c1 = c[1];
            double* __restrict c2 = c[2];
            double* __restrict c3 = c[3];
            for (int i = k; i < n; ++i) {
                const double l = ck[i];
                c0[i] = SubtractProduct(c0[i], l, f0);
                c1[i] = SubtractProduct(c1[i], l, f1);
                c2[i] = SubtractProduct(c2[i], l, f2);
                c3[i] = SubtractProduct(c3[i], l, f3);
            }
        } else {
            for (int t = 0; t < width; ++t) {
                const double f = c[t][k - 1];
                double* __restrict cj = c[t];
                for (int i = k; i < n; ++i)
                    cj[i] = SubtractProduct(cj[i], ck[i], f);
            }
        }
    }
}

} // namespace

void LUDCMP(Tmatrix& a, int n, TiVect& indx, double& d)
{
    RequireFull(a, n, n);
    RequireLength(indx, n);
    d = 1.0;
    if (n <= 0)
        return;
    const auto lu = ColumnsOf(a);
    // Implicit scaling: 1 / the largest |element| of every row.
    std::vector<double> scale(static_cast<std::size_t>(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) {
        const double* cj = lu.col(j);
        for (int i = 1; i <= n; ++i) {
            const double t = std::fabs(cj[i - 1]);
            if (t > scale[i])
                scale[i] = t;
        }
    }
    for (int i = 1; i <= n; ++i) {
        if (scale[i] == 0.0)
            throw EzelException("LUDCMP: Problem in calculation - matrix is singular");
        scale[i] = 1.0 / scale[i];
    }
    std::int32_t* pivots = indx.data();
    for (int j0 = 1; j0 <= n; j0 += kLuBlock) {
        const int j1 = std::min(n, j0 + kLuBlock - 1);
        // 1. The decomposed columns' terms.
        if (j0 > 1) {
            const int groups = (j1 - j0 + kLuGroup) / kLuGroup;
            numeric_detail::RunTasks(
                groups,
                [&](int g) {
                    const int first = j0 + g * kLuGroup;
                    ApplyEarlierColumns(lu, n, j0 - 1, first, std::min(j1, first + kLuGroup - 1));
                },
                {}, static_cast<double>(j0 - 1) * n * (j1 - j0 + 1));
        }
        // 2. The block, column by column.
        for (int j = j0; j <= j1; ++j) {
            double* cj = lu.col(j);
            for (int k = j0; k < j; ++k) {
                const double akj = cj[k - 1];
                const double* ck = lu.col(k);
                for (int i = k + 1; i <= n; ++i)
                    cj[i - 1] = SubtractProduct(cj[i - 1], ck[i - 1], akj);
            }
            // Pivot: the largest scaled candidate; the first one wins a tie,
            // and the diagonal row stays when none exceeds zero.
            double big = 0.0;
            int imax = j;
            for (int i = j; i <= n; ++i) {
                const double candidate = scale[i] * std::fabs(cj[i - 1]);
                if (candidate > big) {
                    big = candidate;
                    imax = i;
                }
            }
            if (imax != j) {
                for (int k = j0; k <= j1; ++k)
                    std::swap(lu(imax, k), lu(j, k));
                d = -d;
                scale[imax] = scale[j];
            }
            pivots[j - 1] = imax;
            if (j != n) {
                if (cj[j - 1] == 0.0)
                    cj[j - 1] = kTinyPivot;
                const double inv = 1.0 / cj[j - 1];
                for (int i = j + 1; i <= n; ++i)
                    cj[i - 1] *= inv;
            }
        }
        // 3. The block's interchanges in the other columns, in their order.
        auto interchange = [&](int k) {
            double* ck = lu.col(k);
            for (int j = j0; j <= j1; ++j)
                if (pivots[j - 1] != j)
                    std::swap(ck[j - 1], ck[pivots[j - 1] - 1]);
        };
        for (int k = 1; k < j0; ++k)
            interchange(k);
        for (int k = j1 + 1; k <= n; ++k)
            interchange(k);
    }
    if (lu(n, n) == 0.0)
        lu(n, n) = kTinyPivot;
}

void lubksb(const Tmatrix& a, int n, const TiVect& indx, TVect& b, Progress& progress)
{
    RequireFull(a, n, n);
    RequireLength(indx, n);
    RequireLength(b, n);
    const auto lu = ColumnsOf(a);
    const std::int32_t* pivots = indx.data();
    double* x = b.data();
    // Forward substitution with the row interchanges; leading zeros of b are
    // skipped until the first non-zero sum.
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        const int ip = pivots[i - 1];
        if (ip < 1 || ip > b.n())
            (void)b.geti(ip); // raises
        double sum = x[ip - 1];
        x[ip - 1] = x[i - 1];
        if (ii != 0) {
            for (int j = ii; j <= i - 1; ++j)
                sum = SubtractProduct(sum, lu(i, j), x[j - 1]);
        } else if (sum != 0.0) {
            ii = i;
        }
        x[i - 1] = sum;
        if (i % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
    for (int i = n; i >= 1; --i) {
        double sum = x[i - 1];
        for (int j = i + 1; j <= n; ++j)
            sum = SubtractProduct(sum, lu(i, j), x[j - 1]);
        const double diagonal = lu(i, i);
        if (diagonal == 0.0)
            throw EzelException("Error in lubksb: matrix singular, unable to invert.");
        x[i - 1] = sum / diagonal;
    }
}

// --- many unit right-hand sides ---------------------------------------------------
//
// lubksb on e_u, rewritten for a block of right-hand sides held side by side
// (row i of the block is the i-th element of every solution):
//  - The row interchanges bring the 1 of e_u to the position pos(u) where
//    the forward pass first meets a non-zero sum; every row above it stays
//    zero, every row below receives the terms j = pos(u) .. i-1 in order of j.
//    Taken column j of the factor at a time (contiguous), each element still
//    receives exactly those terms in that order.
//  - The back substitution of row i subtracts the terms j = i+1 .. n in order
//    of j; one element of the factor serves the whole block.
// The right-hand sides are sorted by pos(u), so that a block starts its
// forward pass together.

namespace {

constexpr int kUnitBlock = 32;

struct UnitColumn {
    int position; // pos(u), 1-based
    int column;   // column of X
};

void SolveUnitBlock(Columns<const double> lu, int n, const UnitColumn* rhs, int count, Columns<double> X)
{
    const int B = count;
    std::vector<double> block(static_cast<std::size_t>(n) * static_cast<std::size_t>(B), 0.0);
    auto row = [&](int i) { return block.data() + static_cast<std::ptrdiff_t>(i - 1) * B; };
    for (int c = 0; c < B; ++c)
        row(rhs[c].position)[c] = 1.0;
    // Forward: the first `active` right-hand sides have met their 1 by row j.
    int active = 0;
    for (int j = rhs[0].position; j < n; ++j) {
        while (active < B && rhs[active].position <= j)
            ++active;
        const double* lj = lu.col(j);
        const double* xj = row(j);
        for (int i = j + 1; i <= n; ++i) {
            const double l = lj[i - 1];
            double* xi = row(i);
            for (int c = 0; c < active; ++c)
                xi[c] = SubtractProduct(xi[c], l, xj[c]);
        }
    }
    // Back substitution.
    std::vector<double> sum(static_cast<std::size_t>(B));
    for (int i = n; i >= 1; --i) {
        double* xi = row(i);
        std::copy_n(xi, B, sum.data());
        for (int j = i + 1; j <= n; ++j) {
            const double u = lu(i, j);
            const double* xj = row(j);
            for (int c = 0; c < B; ++c)
                sum[static_cast<std::size_t>(c)] = SubtractProduct(sum[static_cast<std::size_t>(c)], u, xj[c]);
        }
        const double diagonal = lu(i, i);
        for (int c = 0; c < B; ++c)
            xi[c] = sum[static_cast<std::size_t>(c)] / diagonal;
    }
    for (int c = 0; c < B; ++c) {
        double* out = X.col(rhs[c].column);
        for (int i = 1; i <= n; ++i)
            out[i - 1] = row(i)[c];
    }
}

} // namespace

void SolveUnitColumns(const Tmatrix& a, int n, const TiVect& indx, int first, int last, Tmatrix& X,
                      Progress& progress)
{
    RequireFull(a, n, n);
    RequireLength(indx, n);
    if (n <= 0 || last < first)
        return;
    RequireFull(X, n, last - first + 1);
    if (first < 1 || last > n) {
        TVect unit(n); // the unit vector does not fit lubksb's right-hand side
        unit.Puti(first < 1 ? first : last, 1.0); // raises
    }
    const auto lu = ColumnsOf(a);
    const std::int32_t* pivots = indx.data();
    // Where each unit vector's 1 meets the forward pass: follow the
    // interchanges as lubksb makes them on its right-hand side.
    std::vector<int> origin(static_cast<std::size_t>(n) + 1), position(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        origin[static_cast<std::size_t>(i)] = i;
    for (int i = 1; i <= n; ++i) {
        const int ip = pivots[i - 1];
        if (ip < 1 || ip > n) {
            TVect b(n);
            (void)b.geti(ip); // raises
        }
        std::swap(origin[static_cast<std::size_t>(i)], origin[static_cast<std::size_t>(ip)]);
        position[static_cast<std::size_t>(origin[static_cast<std::size_t>(i)])] = i;
    }
    for (int i = n; i >= 1; --i)
        if (lu(i, i) == 0.0)
            throw EzelException("Error in lubksb: matrix singular, unable to invert.");

    std::vector<UnitColumn> rhs;
    rhs.reserve(static_cast<std::size_t>(last - first + 1));
    for (int u = first; u <= last; ++u)
        rhs.push_back({position[static_cast<std::size_t>(u)], u - first + 1});
    std::sort(rhs.begin(), rhs.end(), [](const UnitColumn& x, const UnitColumn& y) {
        return x.position < y.position || (x.position == y.position && x.column < y.column);
    });
    const int count = static_cast<int>(rhs.size());
    const auto out = ColumnsOf(X);
    const int blocks = (count + kUnitBlock - 1) / kUnitBlock;
    numeric_detail::RunTasks(
        blocks,
        [&](int t) {
            const int c0 = t * kUnitBlock;
            SolveUnitBlock(lu, n, rhs.data() + c0, std::min(kUnitBlock, count - c0), out);
        },
        [&] { CancelPoint(progress); }, static_cast<double>(count) * n * n);
}

// --- inverse and sweep -------------------------------------------------------------

void Inverse(const Tmatrix& A, std::unique_ptr<Tmatrix>& B, Progress& progress)
{
    const int n = A.nRows();
    if (!B)
        B = std::make_unique<Tmatrix>(A.comment() + "-inverse", Tkind::Rectangular, n, n);
    Tmatrix temp("temp", Tkind::Rectangular, n, n);
    {
        if (n > A.nCols())
            (void)A.Getij(1, A.nCols() + 1); // raises
        const OperandView a(A);
        auto t = ColumnsOf(temp);
        for (int j = 1; j <= n; ++j)
            std::copy_n(a.col(j), n, t.col(j));
    }
    TiVect indx(n);
    double d = 0.0;
    LUDCMP(temp, n, indx, d);
    TVect column(n);
    for (int j = 1; j <= n; ++j) {
        column.Zero();
        column.Puti(j, 1.0);
        lubksb(temp, n, indx, column, progress);
        for (int i = 1; i <= n; ++i)
            B->Putij(j, i, column.data()[i - 1]);
        if (j % kRowsPerBreath == 0)
            CancelPoint(progress);
    }
}

void Sweep(const Tmatrix& A, std::unique_ptr<Tmatrix>& C, Progress& progress)
{
    const int n = A.nRows(), p = A.nCols();
    if (n < p)
        throw EzelException("Matrix wrong size (sweep A).");
    if (C && (C->nRows() != n || C->nCols() != n))
        throw EzelException("Result matrix wrong size (sweep A).");
    CreateIfEmpty(C, "sweep matrix", n, n);
    std::unique_ptr<Tmatrix> xtx, xtxInverse;
    MultAtA(A, xtx, progress);
    Inverse(*xtx, xtxInverse, progress);
    MultABAt(A, *xtxInverse, C, progress);
    // C now holds the projector onto the columns of A; turn it into I - C.
    Tmatrix& c = *C;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j < i; ++j) {
            const double negated = -c.Getij(i, j);
            c.Putij(i, j, negated);
            c.Putij(j, i, negated);
        }
        c.Putij(i, i, 1.0 - c.Getij(i, i));
    }
}

} // namespace korvane
