#pragma once
// The thin-plate spline of a 2-D reference configuration (the consensus).
//
// With the kernel U(s) = s ln s of the squared distance s (U(0) = 0), the
// (n+3) x (n+3) matrix
//
//        | K   P |      K[i][j] = U(|P_i - P_j|^2),
//    L = | P'  0 |      P = [1  x_i  y_i]
//
// defines the spline; its inverse holds everything the analysis needs. The
// upper-left n x n block of L^-1 is the bending-energy matrix, whose
// eigenvectors are the principal warps and whose eigenvalues the bending
// energies (the last three zero: the affine part bends nothing). Rows
// n+1..n+3 of L^-1, columns 1..n ("Linv21") give the affine part of a
// spline. The coefficients of the spline that maps the reference onto a
// target T are entry[B][c] = sum_i L^-1[i][B] T_i,c for B = 1..n+3.
//
// A spline coefficient array is a Txy of n + 3 points: entries 1..n are the
// kernel weights of the landmarks, n+1 the constant, n+2 the coefficient of
// x and n+3 that of y (x of each entry for the image's x, y for its y).

#include "model/coords.h"
#include "model/matrix.h"
#include "model/progress.h"
#include "model/dataset.h"
#include "model/vectors.h"

#include <memory>

namespace korvane {

// Configurations of more landmarks than this take the blocked routines of
// numeric/large_matrices.h for the LU decomposition of L, its inverse, the
// eigen decomposition and the warp scores: they agree with the exact
// routines to rounding (not bit for bit) and are faster from about this size
// on (at 200 landmarks 0.02 s against 0.03 s, at 300 0.03 s against 0.15 s,
// on 15 cores). Up to it every result is that of the exact routines.
inline constexpr int kBlockedSplineLandmarks = 200;
// The partial-warp columns (with the uniform ones) of such a configuration:
// wider blocks take the blocked routines in the PLS and its permutations.
inline constexpr int kWideBlockColumns = 2 * (kBlockedSplineLandmarks - 3) + 2;

// U(s) = s ln s for s > 0, else 0.
double SplineKernel(double s);

// L filled from the reference and replaced by its LU decomposition ("L
// matrix", (n+3) x (n+3)), with indx the row interchanges (n+3 elements).
struct LFactors {
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> indx;
};
// Two landmarks at one position raise "Landmarks %d and %d are identical in
// position." before any decomposition; a failing decomposition (a zero row)
// raises "Problem in computing bending energy matrix,\nco-linear landmarks?".
LFactors BuildLMatrix(const TSpecimen& reference);

// Column a of Linv := the solution of L x = e_a, a = 1..n+3, from the LU
// factors, into a full (n+3)-square Linv, or into a new "L inverse".
void ComputeLInverse(int n, const Tmatrix& LU, const TiVect& indx, Tmatrix& Linv, Progress& progress = NoProgress());
std::unique_ptr<Tmatrix> ComputeLInverse(int n, const Tmatrix& LU, const TiVect& indx,
                                         Progress& progress = NoProgress());

// "Linv21", 3 x n: [i][j] is element j of the solution of L x = e_(n+i),
// i = 1..3, j = 1..n, the affine block of L^-1.
std::unique_ptr<Tmatrix> ComputeLinv21(int n, const Tmatrix& LU, const TiVect& indx, Progress& progress = NoProgress());

// Eigen decomposition of the bending-energy matrix (the upper-left n x n
// block of Linv): n energies in non-increasing order, column j of warps
// ("Principal warps", n x n) the unit eigenvector of energies[j] (signs as
// the QL algorithm leaves them; above kBlockedSplineLandmarks, the first
// component whose magnitude is within a relative 1e-6 of the largest is
// positive).
struct BendingEigen {
    std::unique_ptr<TVect> energies;
    std::unique_ptr<Tmatrix> warps;
};
BendingEigen SymmetricEigen(int n, const Tmatrix& Linv, Progress& progress = NoProgress());

// The image (xOut, yOut) of the point (x, y) under the spline with the given
// coefficients on the reference. Without coefficients (null or no points)
// the outputs are left untouched.
void SplineMap(const TSpecimen& reference, const Txy* coefficients, double x, double y, double& xOut,
               double& yOut);

// An axis-parallel rectangle.
struct SplineBox {
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
};

// The box enclosing the images of the four corners and the four edge
// midpoints of `box`. Without coefficients every point is its own image,
// so the box is the rectangle.
SplineBox SplineExtent(const TSpecimen& reference, const Txy* coefficients, const SplineBox& box);

} // namespace korvane
