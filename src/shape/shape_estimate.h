#pragma once
// Shapes predicted from partial-warp scores, and the thin-plate spline that
// carries the consensus onto such a prediction.
//
// A row of the weight matrix holds, for warp j = 1..m (m = n - 3), the x
// score at 2j-1 and the y score at 2j, then, when the uniform component is
// included, the two uniform scores at 2m+1 and 2m+2. Going back from scores
// to landmarks inverts the projection of the partial warps: landmark i moves
// by sum_j warps[i][j] (x score_j, y score_j), each warp's scores first
// multiplied by lambda_j^(alpha/2) to undo the lambda_j^(-alpha/2) weighting
// of the scores, and, with the uniform component, by the two uniform scores
// times the uniform directions of the consensus.

#include "model/coords.h"
#include "model/dataset.h"
#include "model/matrix.h"
#include "model/vectors.h"

#include <memory>

namespace korvane {

// The two uniform-component directions of a consensus of n landmarks as a
// "Uvec" matrix of 2n rows and 2 columns (rows 1..n the x displacements, rows
// n+1..2n the y displacements). With
// Sx = sum x_i^2, Sy = sum y_i^2 (1e-20 in place of an Sy of exactly 0) and
// c = sqrt(Sx/Sy): column 1 is (c y_i, x_i / c), column 2 (-x_i / c, c y_i).
// These are the directions the linearised Procrustes estimate of the uniform
// component projects onto.
std::unique_ptr<Tmatrix> MakeUvec(const TSpecimen& consensus);

// The configuration the score vector `pw` predicts: the consensus plus the
// displacement that the scores stand for (see above). `warps` is the
// principal-warp matrix (landmark rows; columns 1..m used), `energies` the
// bending energies. The uniform scores are used only when alpha is 0 and
// `uvec` is given: with alpha not 0 the weight matrix has no uniform
// columns. The configuration has the consensus's landmark count, and its
// centroid and extent are up to date. Too few scores, warps or energies
// raise the containers' index errors.
std::unique_ptr<TSpecimen> EstimateShape(const TSpecimen& consensus, const TVect& pw, const Tmatrix& warps,
                                         double alpha, const TVect& energies, const Tmatrix* uvec);

// The coefficients of the spline that maps the reference (whose L inverse is
// `Linv`, (n+3) x (n+3)) onto the n landmarks of `target`:
// coeffs[b] = sum_i target_i Linv[i][b], b = 1..n+3, into the first n+3
// points of `coeffs`. Only the target changes between two estimates of one
// consensus, so this is all a moving prediction costs: no decomposition.
void SplineCoefficients(const Txy& target, const Tmatrix& Linv, Txy& coeffs);

// The identity map of a reference of n landmarks: every coefficient 0 except
// the x coefficient of x (point n+2) and the y coefficient of y (point n+3).
void IdentitySplineCoefficients(int n, Txy& coeffs);

// The spline of the deformation magnified `factor` times: onto consensus +
// factor (target - consensus) when `coeffs` maps the reference of n
// landmarks onto target. The coefficients are linear in the target, so this
// is identity + factor (coeffs - identity), in place. A factor of 1 leaves
// the coefficients untouched.
void MagnifySplineCoefficients(int n, double factor, Txy& coeffs);

// Every landmark of `reference` carried through the spline with
// `coefficients` (images), and those images superimposed on the reference by
// the least-squares similarity fit (fitted): the predicted configuration as
// it is shown and saved. Both have the reference's landmark count. Images
// whose points all coincide have no fit and raise EPlatformError "Invalid
// floating point operation".
struct SplineImage {
    std::unique_ptr<Txy> images, fitted;
};
SplineImage FittedSplineImage(const TSpecimen& reference, const Txy& coefficients);

} // namespace korvane
