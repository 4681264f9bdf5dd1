#pragma once
// A matrix product in plain double arithmetic, for the callers that form
// their sums that way (the partial-least-squares routines), on raw
// column-major arrays.

#include <cstddef>

namespace korvane {

// C := A * B for column-major arrays: A is m x k (leading dimension lda),
// B k x n (ldb), C m x n (ldc). Each element starts from 0 and adds its
// terms A[i][t] * B[t][j] in order of t, every product rounded to double
// before it is added (never fused into one rounding) -- the same bits as
//     for j, for t: for i: C[i][j] += A[i][t] * B[t][j]
// from a zeroed C. Vector registers and the numeric threads share the work;
// the result does not depend on either. C must not overlap A or B.
void PlainProduct(int m, int k, int n, const double* A, std::ptrdiff_t lda, const double* B, std::ptrdiff_t ldb,
                  double* C, std::ptrdiff_t ldc);

} // namespace korvane
