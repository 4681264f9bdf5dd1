/*
 * Decomposes a symmetric matrix in place without allocating. SymmetricEigenInline mirrors the
 * lower triangle, Tridiagonal reduces the matrix to a diagonal d and a sub-diagonal e while
 * leaving the transformation in V, and TridiagonalQL rotates e to zero and the columns of V into
 * eigenvectors. The order is fixed, because each stage reads what the one before left in V, d and
 * e.
 */
#pragma once
// The body of SymmetricEigen (see symmetric_eigen.h), as inline functions so
// that the evaluators of the permutation tests can compile it for the
// instruction set of their variant. Include only where that is wanted.

#include "pls/instruction_sets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::pls_detail::eigen_detail {

// Counts per eigenvalue, not for the whole matrix: the QL loop restarts its counter for each l.
inline constexpr int kMaxIterations = 60;

// sqrt(a^2 + b^2); the library's careful version only where the plain
// formula could overflow or underflow.
KORVANE_PLS_INLINE double Hypot(double a, double b)
{
    // Testing the larger magnitude is enough: up to 1e150 the sum of the squares is at most 2e300,
    // still a finite double.
    const double big = std::max(std::fabs(a), std::fabs(b));
    if (big > 1e150 || big < 1e-150)
        return std::hypot(a, b);
    return std::sqrt(a * a + b * b);
}

// Column-major access to storage it does not own; ld may exceed the number of rows. With ld = 4,
// element (1, 2) is p[9].
struct View {
    double* p;
    int ld;
    double& operator()(int i, int j) const { return p[j * ld + i]; } // 0-based
    double* col(int j) const { return p + j * ld; }
};

// Householder reduction to tridiagonal form (tred2): d the diagonal, e the
// sub-diagonal in e[1..n-1], V the accumulated orthogonal transformation.
KORVANE_PLS_INLINE void Tridiagonal(View V, int n, double* d, double* e)
{
    // d carries the row being reduced, the last one first; each pass ends by loading the row above
    // into it.
    for (int j = 0; j < n; ++j)
        d[j] = V(n - 1, j);
    for (int i = n - 1; i > 0; --i) {
        double scale = 0.0, h = 0.0;
        for (int k = 0; k < i; ++k)
            scale += std::fabs(d[k]);
        // Nothing is left to eliminate in this row. h stays 0, which tells the accumulation loop
        // to skip the reflection.
        if (scale == 0.0) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = V(i - 1, j);
                V(i, j) = 0.0;
                V(j, i) = 0.0;
            }
        } else {
            for (int k = 0; k < i; ++k) {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            // g takes the sign opposite to f, so that f - g adds magnitudes and cannot cancel. A
            // row (3, 4) has scale 7 and h = 25/49, giving g = -5/7, e[i] = -5 and a last element
            // of 9/7; h becomes 45/49, half the squared length of the reflection vector.
            double f = d[i - 1];
            double g = std::sqrt(h);
            if (f > 0)
                g = -g;
            e[i] = scale * g;
            h -= f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j)
                e[j] = 0.0;
            // Multiplies the remaining submatrix by the reflection vector into e, reading only the
            // lower triangle: each off-diagonal element serves its row and its column. Column i of
            // V keeps the vector for the accumulation.
            for (int j = 0; j < i; ++j) {
                f = d[j];
                V(j, i) = f;
                g = e[j] + V(j, j) * f;
                const double* vj = V.col(j);
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += vj[k] * d[k];
                    e[k] += vj[k] * f;
                }
                e[j] = g;
            }
            f = 0.0;
            for (int j = 0; j < i; ++j) {
                e[j] /= h;
                f += e[j] * d[j];
            }
            const double hh = f / (h + h);
            for (int j = 0; j < i; ++j)
                e[j] -= hh * d[j];
            // Rank-two update of the lower triangle. d[j] may be overwritten at the end of a pass
            // because later columns read d only from their own index on.
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                double* vj = V.col(j);
                for (int k = j; k <= i - 1; ++k)
                    vj[k] -= (f * e[k] + g * d[k]);
                d[j] = V(i - 1, j);
                V(i, j) = 0.0;
            }
        }
        d[i] = h;
    }
    // Accumulate the transformations.
    for (int i = 0; i < n - 1; ++i) {
        // The diagonal of the reduced matrix is parked in the last row, as V(i, i) must become 1;
        // the closing loop collects it into d.
        V(n - 1, i) = V(i, i);
        V(i, i) = 1.0;
        const double h = d[i + 1];
        double* next = V.col(i + 1);
        if (h != 0.0) {
            for (int k = 0; k <= i; ++k)
                d[k] = next[k] / h;
            for (int j = 0; j <= i; ++j) {
                double* vj = V.col(j);
                double g = 0.0;
                for (int k = 0; k <= i; ++k)
                    g += next[k] * vj[k];
                for (int k = 0; k <= i; ++k)
                    vj[k] -= g * d[k];
            }
        }
        for (int k = 0; k <= i; ++k)
            next[k] = 0.0;
    }
    for (int j = 0; j < n; ++j) {
        d[j] = V(n - 1, j);
        V(n - 1, j) = 0.0;
    }
    V(n - 1, n - 1) = 1.0;
    e[0] = 0.0;
}

// Implicit-shift QL on the tridiagonal matrix (tql2); the rotations are
// applied to the columns of V.
KORVANE_PLS_INLINE bool TridiagonalQL(View V, int n, double* d, double* e)
{
    // Shifts the sub-diagonal so that e[i] couples rows i and i + 1.
    for (int i = 1; i < n; ++i)
        e[i - 1] = e[i];
    e[n - 1] = 0.0;
    const double eps = std::numeric_limits<double>::epsilon();
    double f = 0.0, tst1 = 0.0;
    for (int l = 0; l < n; ++l) {
        tst1 = std::max(tst1, std::fabs(d[l]) + std::fabs(e[l]));
        int m = l;
        while (m < n - 1 && !(std::fabs(e[m]) <= eps * tst1))
            ++m;
        if (m > l) {
            int iter = 0;
            do {
                if (++iter > kMaxIterations)
                    return false;
                // The shift comes from the leading 2 x 2 block, and f sums the shifts so that d[l]
                // += f can undo them. With diagonal (2, 2) and off-diagonal 1, p = 0 and r = 1, so
                // both d become 1 and f = 1; the sweep leaves 0 and 2, and adding f gives the
                // eigenvalues 1 and 3.
                double g = d[l];
                double p = (d[l + 1] - g) / (2.0 * e[l]);
                double r = Hypot(p, 1.0);
                if (p < 0)
                    r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                const double dl1 = d[l + 1];
                double h = g - d[l];
                for (int i = l + 2; i < n; ++i)
                    d[i] -= h;
                f += h;
                p = d[m];
                double c = 1.0, c2 = c, c3 = c;
                const double el1 = e[l + 1];
                double s = 0.0, s2 = 0.0;
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = Hypot(p, e[i]);
                    e[i + 1] = s * r;
                    const double inverse = 1.0 / r;
                    s = e[i] * inverse;
                    c = p * inverse;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    double* vi = V.col(i);
                    double* vi1 = V.col(i + 1);
                    for (int k = 0; k < n; ++k) {
                        const double t = vi1[k];
                        vi1[k] = s * vi[k] + c * t;
                        vi[k] = c * vi[k] - s * t;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (std::fabs(e[l]) > eps * tst1);
        }
        d[l] += f;
        e[l] = 0.0;
    }
    return true;
}

KORVANE_PLS_INLINE bool SymmetricEigenInline(double* a, int n, int lda, double* d, double* e)
{
    // An empty matrix counts as converged, and no array is touched.
    if (n <= 0)
        return true;
    const View V{a, lda};
    // The reduction reads both triangles; the upper one becomes the mirror of
    // the lower, so that an unsymmetric rounding in the input cannot matter.
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i)
            V(j, i) = V(i, j);
    Tridiagonal(V, n, d, e);
    return TridiagonalQL(V, n, d, e);
}

} // namespace korvane::pls_detail::eigen_detail
