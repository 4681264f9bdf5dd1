#pragma once
// Eigen decomposition of a small dense symmetric matrix in plain double
// arithmetic, for the inner loop of the permutation tests: Householder
// reduction to tridiagonal form followed by the QL algorithm with implicit
// shifts (the EISPACK tred2/tql2 pair). Unlike the program-wide routines of
// numeric/decompositions.h it works on raw column-major storage, allocates
// nothing and reports non-convergence instead of raising, so that a caller
// on a worker thread can fall back to another method.

namespace korvane::pls_detail {

// a: n x n, column-major with leading dimension lda; its lower triangle is read.
// On return d[0..n-1] holds the eigenvalues (in no particular order) and
// column j of a the unit eigenvector of d[j]; e (n values) is workspace.
// Returns false when an eigenvalue did not converge within the iteration
// limit (the results are then unusable).
bool SymmetricEigen(double* a, int n, int lda, double* d, double* e);

} // namespace korvane::pls_detail
