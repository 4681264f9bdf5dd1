#pragma once
// Small pieces shared by the evaluators of the permutation tests and of the
// bootstrap (not part of the public interface). They are inlined, so that an
// evaluator compiled for a wider instruction set compiles them for it too.

#include "pls/dense.h"
#include "pls/instruction_sets.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korvane::pls_detail {

// A dimension whose squared singular value is at most this share of the
// total is empty: its singular value is zero in exact arithmetic (the
// cross-covariance has a lower rank), and what the arithmetic leaves of it is
// rounding noise, which must not decide a count. Its proportion and its
// correlation are 0 on every route. (The share of rounding noise stays below
// 1e-13 for the widths the program meets; a real dimension this small would
// print as 0.000000 anyway.)
inline constexpr double kEmptyShare = 1e-12;

inline bool EmptyDimension(double share) { return share <= kEmptyShare; }

// Sum of x[i]*y[i] in eight interleaved partial sums, which the compiler
// keeps in the lanes of vector registers.
KORVANE_PLS_INLINE double Dot(const double* __restrict x, const double* __restrict y, int len)
{
    constexpr int kLanes = 8;
    double acc[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= len; i += kLanes)
        for (int j = 0; j < kLanes; ++j)
            acc[j] += x[i + j] * y[i + j];
    for (int j = 0; i < len; ++i, ++j)
        acc[j] += x[i] * y[i];
    return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}

// u' R u for the leading len x len block of a dense symmetric R stored
// column-major from R with leading dimension ld; Ru (len values) is
// workspace. R u is formed column by column, which vectorises, then dotted
// with u.
KORVANE_PLS_INLINE double QuadraticForm(const double* __restrict R, std::ptrdiff_t ld, const double* __restrict u,
                                        int len, double* __restrict Ru)
{
    std::fill(Ru, Ru + len, 0.0);
    for (int j = 0; j < len; ++j) {
        const double f = u[j];
        const double* rj = R + j * ld;
        for (int i = 0; i < len; ++i)
            Ru[i] += rj[i] * f;
    }
    return Dot(u, Ru, len);
}

KORVANE_PLS_INLINE double QuadraticForm(const Dense& R, const double* __restrict u, int len, double* __restrict Ru)
{
    return QuadraticForm(R.col(1), R.rows, u, len, Ru);
}

// 1/sqrt(q), or 0 when q is not positive: the inverse standard deviation of a score.
KORVANE_PLS_INLINE double InverseDeviation(double q) { return q > 0.0 ? 1.0 / std::sqrt(q) : 0.0; }

} // namespace korvane::pls_detail
