#include "numeric/decompositions.h"

#include "model/ezel_exception.h"
#include "numeric/internal.h"
#include "numeric/plane_rotations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

using numeric_detail::Columns;
using numeric_detail::ColumnsOf;
using numeric_detail::Negligible;
using numeric_detail::RequireFull;
using numeric_detail::RequireLength;

namespace {

constexpr int kMaxSweeps = 30;
// TridiagonalQL lets the interface breathe after this many eigenvalues.
constexpr int kEigenvaluesPerBreath = 50;

// 1-based view of a vector's storage.
template <typename T>
struct OneBased {
    T* p;
    T& operator[](int i) const { return p[i - 1]; }
};

// col[k] := col[k] + f*y[k] for k = 0..len-1.
void Axpy(double* __restrict col, const double* __restrict y, int len, double f)
{
    for (int k = 0; k < len; ++k)
        col[k] = col[k] + f * y[k];
}

// Householder reflector applied column by column. For every column j of
// `cols` in j0..j1:
//     s := sum over k = d0..last of x[k]*cols[k][j]   (in order of k)
//     f := coef(s)
//     cols[k][j] := cols[k][j] + f*y[k]   for k = u0..last
// x and y are 1-based through x[k - 1]. The columns are independent of each
// other (y is not one of them), so four dot products run side by side; each
// one still adds its terms in order.
template <typename Coef>
void ReflectColumns(Columns<double> cols, const double* x, const double* y, int d0, int u0, int last, int j0, int j1,
                    Coef coef)
{
    const int dlen = last - d0 + 1;
    const int ulen = last - u0 + 1;
    const double* xd = x + (d0 - 1);
    const double* yu = y + (u0 - 1);
    int j = j0;
    for (; j + 3 <= j1; j += 4) {
        double* c0 = cols.col(j);
        double* c1 = cols.col(j + 1);
        double* c2 = cols.col(j + 2);
        double* c3 = cols.col(j + 3);
        const double* d0p = c0 + (d0 - 1);
        const double* d1p = c1 + (d0 - 1);
        const double* d2p = c2 + (d0 - 1);
        const double* d3p = c3 + (d0 - 1);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int k = 0; k < dlen; ++k) {
            const double xk = xd[k];
            s0 += xk * d0p[k];
            s1 += xk * d1p[k];
            s2 += xk * d2p[k];
            s3 += xk * d3p[k];
        }
        Axpy(c0 + (u0 - 1), yu, ulen, coef(s0));
        Axpy(c1 + (u0 - 1), yu, ulen, coef(s1));
        Axpy(c2 + (u0 - 1), yu, ulen, coef(s2));
        Axpy(c3 + (u0 - 1), yu, ulen, coef(s3));
    }
    for (; j <= j1; ++j) {
        double* cj = cols.col(j);
        const double* dp = cj + (d0 - 1);
        double s = 0.0;
        for (int k = 0; k < dlen; ++k)
            s += xd[k] * dp[k];
        Axpy(cj + (u0 - 1), yu, ulen, coef(s));
    }
}

// Golub-Reinsch on the leading m x n block of a; v is n x n, w has n values.
void GolubReinsch(Columns<double> a, int m, int n, OneBased<double> w, Columns<double> v)
{
    std::vector<double> rv1Store(static_cast<std::size_t>(n), 0.0);
    const OneBased<double> rv1{rv1Store.data()};
    // A row of a copied out, or one sum per row; 0-based (element k at [k - 1]).
    std::vector<double> rowStore(static_cast<std::size_t>(std::max(m, n)), 0.0);
    double* row = rowStore.data();

    // 1. Householder reduction to bidiagonal form: diagonal in w, super-diagonal in rv1.
    double g = 0.0, scale = 0.0, anorm = 0.0, s = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int l = i + 1;
        rv1[i] = scale * g;
        g = s = scale = 0.0;
        if (i <= m) {
            // Column step: annihilate a[i+1..m][i].
            double* ai = a.col(i);
            for (int k = i; k <= m; ++k)
                scale += std::fabs(ai[k - 1]);
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    ai[k - 1] /= scale;
                    s += ai[k - 1] * ai[k - 1];
                }
                const double f = ai[i - 1];
                g = -SignOf(f, std::sqrt(s));
                const double h = f * g - s;
                ai[i - 1] = f - g;
                ReflectColumns(a, ai, ai, i, i, m, l, n, [h](double sum) { return sum / h; });
                for (int k = i; k <= m; ++k)
                    ai[k - 1] *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0.0;
        if (i <= m && i != n) {
            // Row step: annihilate a[i][l+1..n]. Row i is strided; the update of
            // rows l..m is taken column by column, each row keeping its own sum
            // s_j = sum over k of a[j][k]*a[i][k] in order of k.
            for (int k = l; k <= n; ++k)
                scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -SignOf(f, std::sqrt(s));
                const double h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k <= n; ++k)
                    rv1[k] = a(i, k) / h;
                std::fill(row + (l - 1), row + m, 0.0);
                for (int k = l; k <= n; ++k) {
                    const double aik = a(i, k);
                    const double* ck = a.col(k);
                    for (int j = l; j <= m; ++j)
                        row[j - 1] += ck[j - 1] * aik;
                }
                for (int k = l; k <= n; ++k) {
                    const double r = rv1[k];
                    double* ck = a.col(k);
                    for (int j = l; j <= m; ++j)
                        ck[j - 1] += row[j - 1] * r;
                }
                for (int k = l; k <= n; ++k)
                    a(i, k) *= scale;
            }
        }
        anorm = FMax(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }

    // 2a. Accumulation of the right-hand transformations into v.
    for (int i = n; i >= 1; --i) {
        const int l = i + 1;
        if (i < n) {
            if (g != 0.0) {
                // Two divisions: a[i][l]*g could underflow.
                const double ail = a(i, l);
                for (int j = l; j <= n; ++j)
                    v(j, i) = (a(i, j) / ail) / g;
                for (int k = l; k <= n; ++k)
                    row[k - 1] = a(i, k);
                ReflectColumns(v, row, v.col(i), l, l, n, l, n, [](double sum) { return sum; });
            }
            for (int j = l; j <= n; ++j) {
                v(i, j) = 0.0;
                v(j, i) = 0.0;
            }
        }
        v(i, i) = 1.0;
        g = rv1[i];
    }

    // 2b. Accumulation of the left-hand transformations into a.
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        g = w[i];
        for (int j = l; j <= n; ++j)
            a(i, j) = 0.0;
        double* ai = a.col(i);
        if (g != 0.0) {
            g = 1.0 / g;
            const double aii = ai[i - 1];
            const double gi = g;
            ReflectColumns(a, ai, ai, l, i, m, l, n, [aii, gi](double sum) { return (sum / aii) * gi; });
            for (int j = i; j <= m; ++j)
                ai[j - 1] *= g;
        } else {
            for (int j = i; j <= m; ++j)
                ai[j - 1] = 0.0;
        }
        ai[i - 1] += 1.0;
    }

    // 3. Diagonalisation of the bidiagonal form: for every singular value, from
    // the last, at most 30 implicit-shift QR sweeps. The rotations of the
    // vectors wait until many are pending (see plane_rotations.h).
    numeric_detail::PendingRotations left(a, m), right(v, n);
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= kMaxSweeps; ++its) {
            // Split point: rv1[1] is always zero, so l = 1 ends the search
            // without cancellation (also when anorm is not a number).
            bool cancel = true;
            int l = k;
            for (; l >= 1; --l) {
                if (l == 1 || Negligible(rv1[l], anorm)) {
                    cancel = false;
                    break;
                }
                if (Negligible(w[l - 1], anorm))
                    break;
            }
            const int nm = l - 1;
            if (cancel) {
                // w[l-1] is negligible: chase rv1[l] out with rotations.
                double c = 0.0;
                s = 1.0;
                left.BeginFan(nm, l);
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (Negligible(f, anorm))
                        break;
                    g = w[i];
                    const double h = Pythag(f, g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    left.Add(c, s);
                }
            }
            double z = w[k];
            if (l == k) {
                // Converged: make the singular value non-negative.
                if (z < 0.0) {
                    w[k] = -z;
                    right.Negate(k);
                }
                break;
            }
            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            const int km = k - 1;
            double y = w[km];
            g = rv1[km];
            double h = rv1[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + SignOf(f, g))) - h)) / x;
            // QR sweep.
            double c = 1.0;
            s = 1.0;
            right.BeginChain(l, k);
            left.BeginChain(l, k);
            for (int j = l; j <= km; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                right.Add(c, s);
                z = Pythag(f, h);
                w[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                left.Add(c, s);
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
        left.ApplyIfMany();
        right.ApplyIfMany();
    }
    left.Apply();
    right.Apply();
}

} // namespace

double Pythag(double a, double b)
{
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    if (absa >= absb) {
        if (absa == 0.0)
            return 0.0;
        const double ratio = absb / absa;
        return absa * std::sqrt(1.0 + ratio * ratio);
    }
    const double ratio = absa / absb;
    return absb * std::sqrt(1.0 + ratio * ratio);
}

double SignOf(double a, double b) { return a >= 0.0 ? std::fabs(b) : -std::fabs(b); }

double FMax(double a, double b) { return a > b ? a : b; }

void SVD(std::unique_ptr<Tmatrix>& a, int m, int n, std::unique_ptr<TVect>& w, std::unique_ptr<Tmatrix>& v)
{
    if (!a)
        throw EzelException("SVD: no matrix to decompose");
    if (!w)
        w = std::make_unique<TVect>(n);
    if (!v)
        v = std::make_unique<Tmatrix>("Right", Tkind::Rectangular, n, n);
    RequireFull(*a, m, n);
    RequireFull(*v, n, n);
    RequireLength(*w, n);
    if (m < 0 || n <= 0)
        return;
    GolubReinsch(ColumnsOf(*a), m, n, OneBased<double>{w->data()}, ColumnsOf(*v));
    SortSVD(a, m, n, *w, v);
}

void SortSVD(std::unique_ptr<Tmatrix>& a, int m, int n, TVect& w, std::unique_ptr<Tmatrix>& v)
{
    if (!a || !v)
        throw EzelException("SVD: no matrix to decompose");
    RequireFull(*a, m, n);
    RequireFull(*v, n, n);
    RequireLength(w, n);
    const OneBased<double> wv{w.data()};
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i)
        ordered = wv[i] >= wv[i + 1];
    if (ordered)
        return;
    TiVect idx(n);
    for (int i = 1; i <= n; ++i)
        idx.data()[i - 1] = i;
    SortDescending(w, idx, n);
    // One new matrix at a time, each old one freed as soon as it is copied:
    // the largest matrices of the program pass through here.
    auto reorder = [&](std::unique_ptr<Tmatrix>& old, const char* comment, int rows) {
        auto sorted = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, rows, n);
        const auto from = ColumnsOf(std::as_const(*old));
        for (int i = 1; i <= n; ++i)
            std::copy_n(from.col(idx.data()[i - 1]), rows, sorted->col(i));
        old = std::move(sorted);
    };
    reorder(a, "Left - sorted", m);
    reorder(v, "Right - sorted", n);
}

void SortDescending(TVect& x, TiVect& idx, int n)
{
    if (n < 2)
        return;
    RequireLength(x, n);
    RequireLength(idx, n);
    const OneBased<double> ra{x.data()};
    const OneBased<std::int32_t> rb{idx.data()};
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        double rra;
        std::int32_t rrb;
        if (l > 1) {
            // Building the heap.
            --l;
            rra = ra[l];
            rrb = rb[l];
        } else {
            // Extraction: the root (the smallest) goes to the end of the heap.
            rra = ra[ir];
            rrb = rb[ir];
            ra[ir] = ra[1];
            rb[ir] = rb[1];
            if (--ir == 1) {
                ra[1] = rra;
                rb[1] = rrb;
                break;
            }
        }
        // Sift rra down from position l.
        int i = l;
        int j = l + l;
        while (j <= ir) {
            if (j < ir && ra[j + 1] < ra[j])
                ++j;
            if (rra > ra[j]) {
                ra[i] = ra[j];
                rb[i] = rb[j];
                i = j;
                j += j;
            } else {
                break;
            }
        }
        ra[i] = rra;
        rb[i] = rrb;
    }
}

void TridiagonalQL(TVect& dv, TVect& ev, int n, Tmatrix& zm, Progress& progress)
{
    RequireLength(dv, n);
    RequireLength(ev, n);
    RequireFull(zm, n, n);
    if (n <= 0)
        return;
    const OneBased<double> d{dv.data()};
    const OneBased<double> e{ev.data()};
    // The rotations of z wait until many are pending (see plane_rotations.h);
    // they are all applied before the routine returns or fails.
    numeric_detail::PendingRotations rotations(ColumnsOf(zm), n);
    for (int i = 2; i <= n; ++i)
        e[i - 1] = e[i];
    e[n] = 0.0;
    for (int l = 1; l <= n; ++l) {
        int iter = 0;
        for (;;) {
            // The first negligible off-diagonal element at or below l.
            int m = l;
            for (; m <= n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (Negligible(e[m], dd))
                    break;
            }
            if (m == l)
                break;
            if (iter == kMaxSweeps) {
                rotations.Apply();
                throw EzelException("problem in computation - solution does not converge");
            }
            ++iter;
            // Implicit shift.
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = std::sqrt(g * g + 1.0);
            g = d[m] - d[l] + e[l] / (g + SignOf(g, r));
            double s = 1.0, c = 1.0, p = 0.0;
            rotations.BeginSweep(l, m);
            for (int i = m - 1; i >= l; --i) {
                const double f = s * e[i];
                const double b = c * e[i];
                if (std::fabs(f) >= std::fabs(g)) {
                    c = g / f;
                    r = std::sqrt(c * c + 1.0);
                    e[i + 1] = f * r;
                    s = 1.0 / r;
                    c = c * s;
                } else {
                    s = f / g;
                    r = std::sqrt(s * s + 1.0);
                    e[i + 1] = g * r;
                    c = 1.0 / r;
                    s = s * c;
                }
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                rotations.Add(c, s);
            }
            d[l] = d[l] - p;
            e[l] = g;
            e[m] = 0.0;
            rotations.ApplyIfMany();
        }
        if (l % kEigenvaluesPerBreath == 0)
            CancelPoint(progress);
    }
    rotations.Apply();
}

} // namespace korvane
