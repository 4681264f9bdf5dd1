#pragma once
// Dense matrix algebra on the program's own containers: products (three of
// them with a symmetric result formed from its lower triangle), the Kronecker
// product, Crout LU decomposition with back-substitution, the inverse and the
// "sweep" projector I - A (A'A)^-1 A'.
//
// Result convention: a result passed as an empty unique_ptr is created
// (kind Rectangular, a fixed comment, the natural size); a supplied one is
// used as it is -- only Kron and Sweep check its size, and a result that is
// too small fails on its first out-of-range store with the container's index
// error. Operands are never changed, except by LUDCMP, which works in place.
//
// Sums are double accumulators to which every product term is added after
// being formed in extended precision; see numeric/internal.h.
//
// The products, lubksb and Inverse let the interface process pending messages
// every 200 rows (or columns, or solved columns) through the progress sink.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/vectors.h"

#include <memory>

namespace korvane {

// C = A*B; "A*B=C", A.nRows x B.nCols.
void MultAB(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C, Progress& progress = NoProgress());
// C = A*B'; "A*Bt=C", A.nRows x B.nRows.
void MultABt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C, Progress& progress = NoProgress());
// C = A'*A; "At*A=C", A.nCols x A.nCols.
void MultAtA(const Tmatrix& A, std::unique_ptr<Tmatrix>& C, Progress& progress = NoProgress());
// C = A*A'; "A*At=C", A.nRows x A.nRows.
void MultAAt(const Tmatrix& A, std::unique_ptr<Tmatrix>& C, Progress& progress = NoProgress());
// C = A*B*A' for a square symmetric B (only the lower triangle of C is formed
// and mirrored); "A*B*At=C", A.nRows x A.nRows.
void MultABAt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C, Progress& progress = NoProgress());
// C = A kron B; "kron(A,B)", (A.nRows*B.nRows) x (A.nCols*B.nCols).
void Kron(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C);

// In-place LU decomposition of the leading n x n block of a (Crout, implicit
// row scaling, partial pivoting). indx receives the row interchanges, d = +-1
// their parity. Fails only on an all-zero row; a pivot that comes out exactly
// zero is replaced by 1e-20.
void LUDCMP(Tmatrix& a, int n, TiVect& indx, double& d);
// Solves a*x = b with the factors of LUDCMP; b is replaced by x.
void lubksb(const Tmatrix& a, int n, const TiVect& indx, TVect& b, Progress& progress = NoProgress());

// The solutions of a*x = e_u for the unit vectors u = first..last, from the
// factors of LUDCMP, into columns 1..last-first+1 of X (rows 1..n): the same
// bits lubksb gives for each of them, and the same failures (checked before
// anything is stored). Many right-hand sides at once walk the factors in
// memory order and are shared out over the numeric threads
// (numeric/parallel.h); the interface may process its pending messages
// between blocks of them.
void SolveUnitColumns(const Tmatrix& a, int n, const TiVect& indx, int first, int last, Tmatrix& X,
                      Progress& progress = NoProgress());

// B[j][i] := element i of the solution of A*x = e_j, n = A.nRows: the
// transpose of the inverse, which is the inverse for the symmetric matrices
// the program inverts. A created B is named after A: A.comment + "-inverse".
void Inverse(const Tmatrix& A, std::unique_ptr<Tmatrix>& B, Progress& progress = NoProgress());

// C = I - A (A'A)^-1 A' for an n x p matrix A with n >= p: the symmetric
// idempotent projector onto the orthogonal complement of A's columns;
// "sweep matrix", n x n.
void Sweep(const Tmatrix& A, std::unique_ptr<Tmatrix>& C, Progress& progress = NoProgress());

} // namespace korvane
