#pragma once
// Generated large configurations and the exact spline routines, to check the
// blocked ones of large configurations against (shape and PLS tests).

#include "model/dataset.h"
#include "model/matrix.h"
#include "model/vectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane::test {

// An outline of n semilandmarks (centred, of unit centroid size) and
// `specimens` configurations around it: smooth deformations of a few
// factors plus a little noise on every landmark. The factor values of each
// specimen are kept (for variables that covary with the shape).
struct LargeSample {
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<TdataList> aligned;
    std::vector<std::vector<double>> factors; // [specimen][factor]
};
LargeSample GenerateLargeSample(int n, int specimens, std::uint64_t seed);

struct SplineResults {
    std::unique_ptr<Tmatrix> Linv, warps;
    std::unique_ptr<TVect> energies;
};

// L built from its definition, LUDCMP, SolveUnitColumns, Tridiagonalize,
// TridiagonalQL and SortDescending: the exact routines at any size.
SplineResults ComputeExactSpline(const TSpecimen& consensus);
// The exact eigen decomposition of the upper-left n x n block of out.Linv
// into out.energies and out.warps.
void ExactEigen(SplineResults& out, int n);
// The exact eigen decomposition of the exact L^-1 made symmetric (the mean
// of its two triangles): the exact routines under a change of the size of
// their own rounding, which shows how closely any other route can agree.
SplineResults SymmetrizedExactSpline(const SplineResults& exact, int n);
// BuildLMatrix, ComputeLInverse and SymmetricEigen of the shape routines.
SplineResults ComputeBlockedSpline(const TSpecimen& consensus);

// The unweighted partial-warp scores (alpha = 0), specimens x 2(n-3): the
// exact sums of PartialWarpScores, or the routine the partial-warps driver
// uses (blocked above kBlockedSplineLandmarks).
std::unique_ptr<Tmatrix> ExactWarpScores(const TdataList& aligned, const TSpecimen& consensus,
                                         const SplineResults& spline);
std::unique_ptr<Tmatrix> DriverWarpScores(const TdataList& aligned, const TSpecimen& consensus,
                                          const SplineResults& spline);

// Groups of neighbouring warps 1..count whose energies lie within a relative
// 1e-6 of each other: their warps are fixed only as a subspace. Each group
// is [first, last], 1-based.
std::vector<std::pair<int, int>> EnergyGroups(const TVect& energies, int count);

// The exact routine's own rounding error in L^-1, as the largest difference
// between its upper-left block and that block's transpose, relative to its
// largest element.
double OwnRoundingOfInverse(const SplineResults& exact, int n);
// +1 or -1 for each warp: the sign that turns the exact warp into the fast one.
std::vector<double> WarpSigns(const SplineResults& exact, const SplineResults& fast, int n);

// gtest checks: every energy within 1e-12 of the largest, or within four
// times the exact routine's own rounding where that is larger, and those
// above 1e-3 of the largest within a relative 1e-8 (or that bound); the
// warps up to their signs, groups as subspaces, and the blocked routine's
// sign rule; the scores up to the warps' signs, each within what the
// distance between the two warps allows (groups as subspaces).
void ExpectSplinesAgree(const SplineResults& exact, const SplineResults& fast, int n);
void ExpectScoresAgree(const Tmatrix& exact, const Tmatrix& fast, const SplineResults& exactSpline,
                       const SplineResults& fastSpline, const LargeSample& sample);

} // namespace korvane::test
