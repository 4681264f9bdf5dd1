#pragma once
// The cubic steps of the thin-plate spline for configurations of hundreds to
// thousands of landmarks: LU decomposition, the columns of the inverse, the
// symmetric eigen decomposition and the product of two tall matrices,
// through LAPACK and BLAS (OpenBLAS), in blocked, cache-aware forms.
//
// They give the results of the exact routines (LUDCMP, SolveUnitColumns,
// Tridiagonalize and TridiagonalQL) to rounding, not bit for bit, and are
// used only above a size where they pay. Their results do not depend on the
// number of threads: the work is cut into pieces of a fixed size (columns of
// a right-hand side, of an update, of the vectors), each piece is one
// single-threaded library call, and only the pieces are shared out over the
// numeric threads (see numeric/parallel.h).

#include "model/matrix.h"
#include "model/progress.h"
#include "model/vectors.h"

namespace korvane {

// LU decomposition with partial pivoting of the leading n x n block of a, in
// LUDCMP's storage: the unit lower factor below the diagonal, the upper one
// on and above it, indx[j] the row interchanged with row j at step j. The
// pivots are the largest magnitudes of their columns (LUDCMP scales the rows
// first, so the two may choose different rows). A zero row or a zero pivot
// raises LUDCMP's "LUDCMP: Problem in calculation - matrix is singular".
void LargeLUDecomposition(Tmatrix& a, int n, TiVect& indx, Progress& progress = NoProgress());

// SolveUnitColumns from factors of LUDCMP or LargeLUDecomposition: column
// u - first + 1 of X (rows 1..n) := the solution of A x = e_u for u = first..last.
// A zero on the diagonal of U raises "Error in lubksb: matrix singular,
// unable to invert.".
void LargeSolveUnitColumns(const Tmatrix& lu, int n, const TiVect& indx, int first, int last, Tmatrix& X,
                           Progress& progress = NoProgress());

// The eigen decomposition of the symmetric n x n matrix a (only its lower
// triangle is read): values in non-increasing order, column j of vectors
// the unit eigenvector of values[j], by the Householder reduction of the
// last column first (blocked, as Tridiagonalize reduces it) and divide and
// conquer on the tridiagonal matrix. Each eigenvector's first component
// whose magnitude is within a relative 1e-6 of its largest is positive. (The
// signs that TridiagonalQL leaves depend on the rounding of its input: a
// change of one unit in the last place of a few elements of a 500 x 500
// matrix turns some of them, so no other arithmetic can reproduce them.)
// Raises TridiagonalQL's "problem in computation - solution does not
// converge" when the divide and conquer fails.
void LargeSymmetricEigen(const Tmatrix& a, int n, TVect& values, Tmatrix& vectors,
                         Progress& progress = NoProgress());

// Singular value decomposition of the leading p x q block of c: w[1..r] the
// r = min(p, q) singular values in non-increasing order, column l of U
// (p x r at least) and of V (q x r at least) the left and right singular
// vectors of w[l] (signs as the library leaves them). w[r+1..] are set to 0.
// For the cross-covariance of a wide block, where SVD would decompose a
// square matrix of the larger width.
void LargeThinSVD(const Tmatrix& c, int p, int q, TVect& w, Tmatrix& U, Tmatrix& V);

// C (m x n, column-major, leading dimension ldc) := A' B with A (k x m, lda)
// and B (k x n, ldb), column-major.
void LargeProductAtB(int m, int n, int k, const double* A, int lda, const double* B, int ldb, double* C, int ldc);

} // namespace korvane
