#pragma once
// Helpers shared by the numeric routines; not part of their public interface.
//
// Two pieces of arithmetic recur everywhere:
//  - a product term formed in extended precision and added to a double
//    accumulator (the accumulator is rounded back to double after every
//    addition, exactly as a double variable would be);
//  - a negligibility test that adds in extended precision and compares with
//    the stored double, so that x counts as negligible against ref only when
//    |x| is below about 2^-64 of ref.
// Both rely on long double being the x87 80-bit type with a 64-bit
// significand; on a platform without it the results would differ.

#include "model/matrix.h"
#include "model/vectors.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace korvane::numeric_detail {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the numeric routines need the 80-bit extended type (64-bit significand)");

using Extended = long double;

// sum := sum + a*b, the product formed in extended precision.
inline double AddProduct(double sum, double a, double b)
{
    return static_cast<double>(static_cast<Extended>(sum) + static_cast<Extended>(a) * static_cast<Extended>(b));
}

// sum := sum - a*b, the product formed in extended precision.
inline double SubtractProduct(double sum, double a, double b)
{
    return static_cast<double>(static_cast<Extended>(sum) - static_cast<Extended>(a) * static_cast<Extended>(b));
}

// |x| + ref == ref, added in extended precision.
inline bool Negligible(double x, double ref)
{
    return static_cast<Extended>(std::fabs(x)) + static_cast<Extended>(ref) == static_cast<Extended>(ref);
}

// 1-based column-major view of a full storage: element (i, j) at
// p[(j-1)*ld + (i-1)]. Indices are not checked: callers prove them in range
// once (see RequireFull) before their loops.
template <typename T>
struct Columns {
    T* p;
    std::ptrdiff_t ld;
    T& operator()(int i, int j) const { return p[(j - 1) * ld + (i - 1)]; }
    // Start of column j: element i is col(j)[i - 1].
    T* col(int j) const { return p + (j - 1) * ld; }
};

// The matrix must have full storage and at least rows x cols elements;
// otherwise the accessor that the first out-of-range access would have used
// raises its index error.
inline void RequireFull(const Tmatrix& m, int rows, int cols)
{
    if (m.isPacked())
        (void)m.col(1); // raises the storage's index error
    if (rows > 0 && cols > 0) {
        if (rows > m.nRows() || cols > m.nCols())
            (void)m.Getij(rows, cols); // raises
    }
}

inline Columns<double> ColumnsOf(Tmatrix& m) { return {m.data(), m.ld()}; }
inline Columns<const double> ColumnsOf(const Tmatrix& m) { return {m.data(), m.ld()}; }

inline void RequireLength(const TVect& v, int n)
{
    if (n > v.n())
        (void)v.geti(n); // raises
}

inline void RequireLength(const TiVect& v, int n)
{
    if (n > v.n())
        (void)v.geti(n); // raises
}

} // namespace korvane::numeric_detail
