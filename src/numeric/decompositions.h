#pragma once
// The two decompositions every analysis rests on.
//
// SVD: Golub-Reinsch -- Householder bidiagonalisation, accumulation of the
// left and right transformations, then implicit-shift QR sweeps on the
// bidiagonal form -- giving A = U diag(w) V' with U (m x n) in place of A,
// w (n values) non-negative and non-increasing, V (n x n) in its columns.
// m < n is allowed: no rows are added, and the last n - m values are zero.
//
// Symmetric eigenproblem: Householder tridiagonalisation (Tridiagonalize)
// followed by the QL algorithm with implicit shifts (TridiagonalQL).
//
// Values are stored as doubles; the negligibility tests add in extended
// precision (64-bit significand) and compare with the stored double, so that
// a term counts as negligible only below about 2^-64 of its reference.
// Each singular value gets at most 30 QR sweeps, each eigenvalue at most 30
// QL iterations.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/vectors.h"

#include <memory>

namespace korvane {

// sqrt(a^2 + b^2) without destructive underflow or overflow.
double Pythag(double a, double b);
// |b| with the sign of a (a >= 0 counts as positive).
double SignOf(double a, double b);
// The larger of a and b (b when they are not ordered).
double FMax(double a, double b);

// Singular value decomposition of the leading m x n block of a.
// a is replaced by U. An empty w is created with n elements, an empty v as
// "Right", n x n. SVD never fails: a value that has not converged after 30
// sweeps is left as it is, sign included.
// When the values had to be reordered, a and v are replaced by NEW matrices
// "Left - sorted" (m x n) and "Right - sorted" (n x n) and the matrices passed
// in are freed: callers must hold no other reference to them.
void SVD(std::unique_ptr<Tmatrix>& a, int m, int n, std::unique_ptr<TVect>& w, std::unique_ptr<Tmatrix>& v);

// The ordering step of SVD: nothing when w[1] >= ... >= w[n]; otherwise w is
// sorted into non-increasing order and a and v are replaced by new matrices
// whose column i is column idx[i] of the old ones.
void SortSVD(std::unique_ptr<Tmatrix>& a, int m, int n, TVect& w, std::unique_ptr<Tmatrix>& v);

// Heap sort of x[1..n] into non-increasing order, applying the same
// permutation to idx (callers fill idx with 1..n beforehand). The heap keeps
// its smallest element at the root; the sift-down takes the right child only
// when it is strictly smaller and moves an element down only while it is
// strictly greater, which fixes the order of equal values. n < 2 does nothing.
void SortDescending(TVect& x, TiVect& idx, int n);

// Householder reduction of the symmetric n x n matrix a (only its lower
// triangle is read) to tridiagonal form: d receives the diagonal, e the
// sub-diagonal in e[2..n] with e[1] = 0, and a the orthogonal matrix of the
// reduction.
void Tridiagonalize(Tmatrix& a, int n, TVect& d, TVect& e, Progress& progress = NoProgress());

// Eigenvalues of the tridiagonal matrix (d, e) into d, unsorted; z (on entry
// the matrix from Tridiagonalize) is multiplied by the rotations, so that
// column j of z is the eigenvector of d[j]. Raises "problem in computation -
// solution does not converge" when an eigenvalue needs more than 30
// iterations.
void TridiagonalQL(TVect& d, TVect& e, int n, Tmatrix& z, Progress& progress = NoProgress());

} // namespace korvane
