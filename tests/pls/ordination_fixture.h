/*
 * Builds the small two-block analysis that the ordination tests run on and supplies helpers to
 * compare landmark positions. The Fixture constructor derives warps and energies from a pentagon,
 * then hangs raw pointers to its own members on data, so data is usable only while its Fixture
 * lives. Expected computes block 2's landmarks straight from the weight row, and Images maps the
 * consensus through a given spline, so that ExpectPoints can hold the two against each other.
 */
#pragma once
// A small analysis written down by hand for the ordination's tests, with
// the prediction worked out independently.
#include "pls/ordination.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape/shape_estimate.h"
#include "shape/thin_plate_spline.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace korvane::test::hand_ordination {

using Points = std::vector<Tcoords>;

inline std::unique_ptr<TVect> Vect(std::initializer_list<double> values)
{
    auto v = std::make_unique<TVect>(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values)
        v->Puti(++i, x);
    return v;
}

// Reads byRow row by row, so it must hold at least rows * cols values. Matrix(3, 2, {0.6, 0.0,
// 0.8, 0.6, 0.0, 0.8}) has 0.6, 0.8, 0.0 as its first column.
inline std::unique_ptr<Tmatrix> Matrix(int rows, int cols, std::initializer_list<double> byRow)
{
    auto m = std::make_unique<Tmatrix>("m", Tkind::Rectangular, rows, cols);
    auto it = byRow.begin();
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m->Putij(i, j, *it++);
    return m;
}

// A small analysis written down by hand: Var/Shape with 3 variables and a
// pentagon of landmarks (2 warps, 4 warp columns, plus 2 uniform columns),
// 2 dimensions, 4 specimens. Only the numbers the ordination reads are
// filled in.
struct Fixture {
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<Tmatrix> Linv, warps;
    std::unique_ptr<TVect> energies;
    std::unique_ptr<Tmatrix> vectors1 = Matrix(3, 2, {0.6, 0.0, 0.8, 0.6, 0.0, 0.8});
    std::unique_ptr<Tmatrix> vectors2 =
        Matrix(6, 2, {0.5, 0.1, -0.5, 0.2, 0.5, -0.3, 0.1, 0.4, 0.3, 0.5, -0.2, 0.2});
    std::unique_ptr<Tmatrix> scores = Matrix(4, 2, {1, 2, -1, 0.5, 0.5, -2, -0.5, -0.5});
    std::unique_ptr<Tmatrix> corr = Matrix(2, 2, {1, 0.25, 0.25, 1});
    // The smallest and largest value in each column of scores: -1 to 1 in the first, -2 to 2 in
    // the second. A change to scores needs one here too.
    std::unique_ptr<TVect> min = Vect({-1, -2}), max = Vect({1, 2});
    std::unique_ptr<TVect> sd1 = Vect({2, 4}), sd2 = Vect({3, 0.5});
    std::unique_ptr<TVect> pwsd = Vect({2, 3, 0.5, 1, 4, 0.25});
    OrdinationData data;

    Fixture()
    {
        consensus = std::make_unique<TSpecimen>(5, 2);
        const Tcoords p[5] = {{0, 0.5}, {-0.45, 0.15}, {-0.3, -0.4}, {0.3, -0.4}, {0.45, 0.15}};
        for (int i = 1; i <= 5; ++i)
            consensus->PutXY(i, p[i - 1]);
        consensus->Centroids();
        consensus->MinMax();
        // Each step feeds the next: the factors give the inverse, and its eigen decomposition
        // gives energies and warps. The landmarks must therefore be final before this line.
        const LFactors factors = BuildLMatrix(*consensus);
        Linv = ComputeLInverse(5, *factors.L, *factors.indx);
        BendingEigen eigen = SymmetricEigen(5, *Linv);
        energies = std::move(eigen.energies);
        warps = std::move(eigen.warps);

        data.nDims = 2;
        data.nSpecimens = 4;
        data.nVars = 3;
        data.includeUniform = true;
        // The blocks share scores, range and correlations; they differ in vectors and standard
        // deviations, and only block 2 gets the spline inputs.
        for (OrdinationBlock* b : {&data.block1, &data.block2}) {
            b->Scores = scores.get();
            b->ScoresMin = min.get();
            b->ScoresMax = max.get();
            b->CorrAmongVectors = corr.get();
        }
        data.block1.Vectors = vectors1.get();
        data.block1.ScoresStdDev = sd1.get();
        data.block2.Vectors = vectors2.get();
        data.block2.ScoresStdDev = sd2.get();
        data.block2.Consensus = consensus.get();
        data.block2.LInverse = Linv.get();
        data.block2.PrincipalWarps = warps.get();
        data.block2.BendingEnergies = energies.get();
        data.block2.PWStdDev = pwsd.get();
    }

    // The prediction of block 2 at pos on (x, y), worked out with
    // EstimateShape from the weight-matrix row written out here.
    Points Expected(Tcoords pos, int x, int y, bool standardized) const
    {
        auto pw = std::make_unique<TVect>(6);
        for (int k = 1; k <= 6; ++k) {
            // When x equals y both axes show the same dimension, so only pos.x counts. For x = 1,
            // y = 2 and pos (0.3, -0.2), row 1 gives 0.5 * 0.3 + 0.1 * -0.2 = 0.13, or 0.26 once
            // multiplied by its standard deviation 2.
            double v = vectors2->Getij(k, x) * pos.x + (x != y ? vectors2->Getij(k, y) * pos.y : 0.0);
            pw->Puti(k, standardized ? v * pwsd->geti(k) : v);
        }
        const std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
        const std::unique_ptr<TSpecimen> out = EstimateShape(*consensus, *pw, *warps, 0, *energies, uvec.get());
        Points points;
        for (int i = 1; i <= 5; ++i)
            points.push_back(out->GetXY(i));
        return points;
    }
};

// The landmarks the spline with `coeffs` carries the consensus's onto.
inline Points Images(const Fixture& f, const Txy& coeffs)
{
    Points p;
    for (int i = 1; i <= 5; ++i) {
        double x = 0, y = 0;
        SplineMap(*f.consensus, &coeffs, f.consensus->GetXY(i).x, f.consensus->GetXY(i).y, x, y);
        p.push_back({x, y});
    }
    return p;
}

// Runs over expected, so got must hold at least as many points. The index in a failure message
// counts from 0, while landmarks count from 1.
inline void ExpectPoints(const Points& got, const Points& expected, double tolerance)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, tolerance) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, tolerance) << i;
    }
}

} // namespace korvane::test::hand_ordination
