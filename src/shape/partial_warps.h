#pragma once
// Partial warps and the uniform component: the shape block of the PLS.
//
// Each aligned specimen's displacements from the consensus, (x_i - X_i,
// y_i - Y_i), are projected onto the principal warps (the non-affine
// eigenvectors of the bending-energy matrix); warp j's two scores are
// weighted by lambda_j^(-alpha/2). The weight matrix W has one row per
// specimen and the columns 1X, 1Y, 2X, 2Y, ..., (n-3)X, (n-3)Y, followed by
// UniX, UniY when a uniform method is chosen.
//
// Uniform methods:
//   uni_Affine       log strain ratio and direction of the affine part of the
//                    spline from the consensus to the specimen
//   uni_Bookstein96  linearised Procrustes estimate; assumes a consensus
//                    centred, of unit size and turned to its principal axes
//   uni_complement   displacements projected onto the complement of the
//                    non-affine warps, then the two leading singular vectors
//   uni_regression   displacements regressed on the consensus coordinates,
//                    then the two leading singular vectors

#include "model/coords.h"
#include "model/error_sink.h"
#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "model/dataset.h"
#include "model/vectors.h"
#include "shape/uniform_method.h"

#include <memory>
#include <optional>

namespace korvane {

struct PartialWarpsOptions {
    TUniformMethod uniformMethod = TUniformMethod::uni_Bookstein96;
    // Exponent of the bending-energy weights, -kMaxAlpha to kMaxAlpha.
    double alpha = 0.0;
};

// The weight matrix of the aligned specimens and the spline of the consensus.
struct PartialWarpsResult {
    std::unique_ptr<Tmatrix> L;             // "L matrix": the LU factors of L
    std::unique_ptr<Tmatrix> Linv;          // "L inverse matrix"
    std::unique_ptr<TVect> energies;        // n bending energies, non-increasing
    std::unique_ptr<Tmatrix> warps;         // "Principal warps", n x n (n x (n-3) visible after uni_complement)
    std::unique_ptr<Tmatrix> W;             // "Weight matrix (rows are specimens, cols are x,y pairs)"
    std::unique_ptr<Tmatrix> uniformCoeffs; // 2n x 2; only for uni_Bookstein96, uni_complement, uni_regression

    // What the report shows besides: the landmarks n, the uniform method
    // used (uni_complement becomes uni_regression with 3 landmarks), and how
    // far the computation got (a run stopped part way has less).
    int nLM = 0;
    TUniformMethod uniformMethod = TUniformMethod::uni_none;
    bool uniformChangedToRegression = false;
    enum class Part { Spline, Energies, Uniform };
    Part reached = Part::Spline;
};

// The gauge shows 0, 40, 60, 90 and 100. Every stop -- a failure, out of
// memory (EzelException "Out of memory allocating matrices") or a cancel --
// comes as StageStopped with the part computed so far.
PartialWarpsResult ComputePartialWarps(const TdataList& aligned, const TSpecimen& consensus,
                                       const PartialWarpsOptions& options, Progress& gauge);

// The report section of the partial warps: the bending energies and the
// uniform method, as far as the computation got.
void ReportPartialWarps(const PartialWarpsResult& result, const AddProc& report);

// The weight of warp j's scores for its bending energy: 1 for alpha 0,
// 1/sqrt(lambda) for 1, sqrt(lambda) for -1, lambda^(-alpha/2) otherwise.
double PartialWarpWeight(double lambda, double alpha);

// The exponents alpha the program accepts: -kMaxAlpha to kMaxAlpha. Beyond
// them the weights of ordinary bending energies leave the range of doubles
// (and no use of the weighting needs them).
inline constexpr double kMaxAlpha = 10.0;

// n points, of which 1..n-3 are the weighted (x, y) scores of the specimen
// on warps 1..n-3 (all 0 when n < 4).
std::unique_ptr<Txy> PartialWarpScores(const TSpecimen& specimen, const TSpecimen& consensus, const TVect& energies,
                                       const Tmatrix& warps, double alpha);

// Columns d+1 and d+2 of W for uni_Bookstein96, uni_complement and
// uni_regression (nothing for the other methods) for the n landmarks of the
// consensus; returns the uniform coefficients (2n x 2: rows 1..n the x
// components, n+1..2n the y components of the two uniform directions; empty
// for the other methods). With uni_complement the column count of warps
// becomes n - 3.
std::unique_ptr<Tmatrix> UniformComponent(TUniformMethod method, const TSpecimen& consensus, const TdataList& aligned,
                                          int d, Tmatrix& W, Tmatrix& warps, Progress& progress = NoProgress());

// The report lines that name the uniform method (none for uni_none).
void ReportUniformMethod(TUniformMethod method, const AddProc& report);

// Columns 2(n-3)+1 and 2(n-3)+2 of W for uni_Affine: ln(ratio) times
// (cos, sin) of 2 arctan(direction) of the affine part of each specimen's
// spline.
void AffineUniform(const TdataList& aligned, const Tmatrix& Linv21, const TSpecimen& consensus, Tmatrix& W);

// The strain of the affine map J = [a11 a12; a21 a22]: with lambda the larger
// eigenvalue of J'J, ratio = sqrt(sigma1/sigma2) (99 when sigma2 is 0) and
// direction = e/(lambda - p), the cotangent of the angle of the axis of
// greatest stretch, formed without cancellation. Where it is 0/0, a
// similarity has direction 0 and a stretch along x the limit +infinity.
// Rounding never takes a square root of a negative number.
void AffineStrain(double a11, double a12, double a21, double a22, double& ratio, double& direction);

} // namespace korvane
