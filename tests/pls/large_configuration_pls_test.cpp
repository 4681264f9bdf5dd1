// The PLS of large configurations: the partial-warp block of the blocked
// spline routines (above kBlockedSplineLandmarks) and the thin decomposition
// of its wide cross-covariance against the exact routines -- singular
// values, the correlations of the paired scores, the shares of the squared
// covariance and the RV coefficient -- on generated outlines of 300, 500 and
// 1,000 landmarks, for 1, 2 and every thread.
#include "shape/large_configuration_support.h"

#include "model/numfmt.h"
#include "numeric/parallel.h"
#include "pls/block_statistics.h"
#include "pls/extended_statistics.h"
#include "pls/permutation_tests.h"
#include "pls/random_generator.h"
#include "pls/two_block_pls.h"
#include "shape/thin_plate_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

struct PlsNumbers {
    std::vector<double> singular, correlations, percent;
    double rv = 0.0;
};

// Three variables that follow the generated shape factors, with noise.
std::unique_ptr<Tmatrix> Variables(const LargeSample& sample, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.5);
    const int rows = static_cast<int>(sample.factors.size());
    auto v = std::make_unique<Tmatrix>("Variables", Tkind::Rectangular, rows, 3);
    v->ColLabs = std::make_unique<LabelList>(LabelList{"V1", "V2", "V3"});
    for (int s = 1; s <= rows; ++s) {
        const auto& f = sample.factors[static_cast<std::size_t>(s - 1)];
        v->Putij(s, 1, 10.0 + f[0] + noise(rng));
        v->Putij(s, 2, f[1] - 0.5 * f[2] + noise(rng));
        v->Putij(s, 3, f[0] * f[1] + noise(rng));
    }
    return v;
}

// The PLS of the variables and W; `exact` asks for the detailed listing,
// which keeps the decomposition of the square matrix of the larger width.
PlsNumbers RunPls(const Tmatrix& variables, const Tmatrix& W, bool exact)
{
    PlsOptions options;
    options.includeUniform = false;
    options.detailedListing = exact;
    BlockPreparation b = PrepareBlocks({variables, W, variables.nRows(), 0}, options);
    BlockStatisticsOut stats = BlockStatistics(*b.Block1, *b.Block2, b.standardize, options, NoProgress());
    TwoBlockPLSResult pls =
        TwoBlockPLS(*stats.AllCovariances, {b.p, b.q, b.nDims, b.nLargerBlock}, options, NoProgress());
    PlsNumbers out;
    for (int l = 1; l <= b.nDims; ++l) {
        const double w = pls.SingularValues->geti(l);
        out.singular.push_back(w);
        out.correlations.push_back(pls.VectorCorrs->geti(l));
        out.percent.push_back(100.0 * w * w / pls.TotalSquaredCovariance);
    }
    out.rv = RVCoefficient(*b.Block1, *b.Block2);
    return out;
}

double WorstRelative(const PlsNumbers& a, const PlsNumbers& b)
{
    double worst = std::fabs(b.rv / a.rv - 1.0);
    for (std::size_t l = 0; l < a.singular.size(); ++l)
        worst = std::max({worst, std::fabs(b.singular[l] / a.singular[l] - 1.0),
                          std::fabs(b.correlations[l] / a.correlations[l] - 1.0),
                          std::fabs(b.percent[l] / a.percent[l] - 1.0)});
    return worst;
}

void ExpectRelative(double exact, double fast, double tolerance, const std::string& what)
{
    EXPECT_LE(std::fabs(fast - exact), tolerance * std::fabs(exact)) << what << ": " << exact << " vs " << fast;
}

// Every number of a permutation test: the observed values and counts of the
// three tables, then the statistics of every draw kept.
std::vector<double> PermutationNumbers(const PermutationResult& r)
{
    std::vector<double> v;
    for (const auto* table : {&r.proportions, &r.cumulative, &r.correlations})
        for (const PermutationRow& row : *table) {
            v.push_back(row.observed);
            v.push_back(row.count);
        }
    for (const PermutationDraw& d : r.kept) {
        v.push_back(d.firstSingularValue);
        v.push_back(d.firstCorrelation);
        v.push_back(d.totalSquaredCovariance);
    }
    return v;
}

class LargePls : public ::testing::TestWithParam<int> {};

TEST_P(LargePls, AgreesWithTheExactRoutinesForOneTwoAndAllThreads)
{
    const int n = GetParam();
    ASSERT_GT(n, kBlockedSplineLandmarks);
    const LargeSample sample = GenerateLargeSample(n, 60, 20270201u + static_cast<unsigned>(n));
    const auto variables = Variables(sample, 7u + static_cast<unsigned>(n));
    // The square decomposition of the larger width, as the exact routines
    // make it, where it is quick; beyond, the PLS of either block is thin.
    const bool square = n <= 300;
    const SplineResults exactSpline = ComputeExactSpline(*sample.consensus);
    const PlsNumbers exact =
        RunPls(*variables, *ExactWarpScores(*sample.aligned, *sample.consensus, exactSpline), square);
    ASSERT_EQ(exact.singular.size(), 3u);
    // How far the exact routines themselves move under a change of the size
    // of their own rounding: no other route can be held closer than that.
    const SplineResults selfSpline = SymmetrizedExactSpline(exactSpline, n);
    const double own =
        WorstRelative(exact, RunPls(*variables, *ExactWarpScores(*sample.aligned, *sample.consensus, selfSpline), square));
    const double tolerance = std::max(1e-9, 4.0 * own);
    struct Restore {
        ~Restore() { SetNumericThreads(0); }
    } restore;
    double worst = 0.0;
    for (const int threads : {1, 2, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        SetNumericThreads(threads);
        const SplineResults fastSpline = ComputeBlockedSpline(*sample.consensus);
        const PlsNumbers fast =
            RunPls(*variables, *DriverWarpScores(*sample.aligned, *sample.consensus, fastSpline), false);
        ASSERT_EQ(fast.singular.size(), exact.singular.size());
        for (std::size_t l = 0; l < exact.singular.size(); ++l) {
            const std::string d = " of dimension " + std::to_string(l + 1);
            ExpectRelative(exact.singular[l], fast.singular[l], tolerance, "singular value" + d);
            ExpectRelative(exact.correlations[l], fast.correlations[l], tolerance, "r" + d);
            ExpectRelative(exact.percent[l], fast.percent[l], tolerance, "% covariance" + d);
        }
        ExpectRelative(exact.rv, fast.rv, tolerance, "RV");
        worst = std::max(worst, WorstRelative(exact, fast));
    }
    std::printf("      n = %d: PLS results within a relative %.1e (the exact routines under their own rounding: "
                "%.1e)\n",
                n, worst, own);
}

// Many measured variables against the warps of a small configuration: the
// variables are no partial warps, so however many there are the blocked
// routines' thin decomposition and LAPACK products stay out, and the PLS and
// the permutation statistics are the exact routines' own, bit for bit. Taken
// as warps, the same block does take the other route (which is how the test
// knows the routes apart).
TEST(WideVariablesBlock, KeepsTheExactRoutinesBitForBit)
{
    const int landmarks = 20, specimens = 60, width = 420;
    ASSERT_GT(width, kWideBlockColumns);
    const LargeSample sample = GenerateLargeSample(landmarks, specimens, 20270401u);
    const auto W = ExactWarpScores(*sample.aligned, *sample.consensus, ComputeExactSpline(*sample.consensus));
    ASSERT_LE(W->nCols(), kWideBlockColumns);
    std::mt19937_64 rng(20270402u);
    std::normal_distribution<double> noise(0.0, 0.5);
    auto variables = std::make_unique<Tmatrix>("Variables", Tkind::Rectangular, specimens, width);
    for (int s = 1; s <= specimens; ++s) {
        const auto& f = sample.factors[static_cast<std::size_t>(s - 1)];
        for (int c = 1; c <= width; ++c)
            variables->Putij(s, c, f[static_cast<std::size_t>(c % 3)] * (1.0 + 0.01 * c) + noise(rng));
    }
    PlsOptions options;
    options.includeUniform = false;
    BlockPreparation b = PrepareBlocks({*variables, *W, specimens, 0}, options);
    ASSERT_EQ(b.p, width);
    BlockStatisticsOut stats = BlockStatistics(*b.Block1, *b.Block2, b.standardize, options, NoProgress());
    const auto pls = [&](bool variablesAsWarps, bool detailed) {
        PlsOptions o = options;
        o.detailedListing = detailed; // keeps the square decomposition of the exact routines
        return TwoBlockPLS(*stats.AllCovariances, {b.p, b.q, b.nDims, b.nLargerBlock, variablesAsWarps, true}, o,
                           NoProgress());
    };
    const auto values = [&](const TwoBlockPLSResult& r) {
        std::vector<double> v;
        for (int l = 1; l <= std::min(b.p, b.q); ++l)
            v.push_back(r.SingularValues->geti(l));
        for (int l = 1; l <= b.nDims; ++l) {
            v.push_back(r.VectorCorrs->geti(l));
            for (int i = 1; i <= b.p; ++i)
                v.push_back(r.Vectors1->Getij(i, l));
            for (int i = 1; i <= b.q; ++i)
                v.push_back(r.Vectors2->Getij(i, l));
        }
        v.push_back(r.TotalSquaredCovariance);
        return v;
    };
    const std::vector<double> exact = values(pls(false, true));
    EXPECT_EQ(values(pls(false, false)), exact);
    EXPECT_NE(values(pls(true, false)), exact);

    using Route = PermutationOptions::Route;
    const auto permutations = [&](bool warps1, bool warps2, Route route) {
        RandomGenerator generator(12345);
        PermutationOptions o;
        o.route = route;
        return PermutationNumbers(
            PermutationTests({*b.Block1, *b.Block2, *stats.AllCovariances, b.p, b.q, b.nLargerBlock, warps1, warps2},
                             b.nDims, 20, generator, NoProgress(), o));
    };
    // Neither block taken as warps: the exact set-up whatever the widths.
    const std::vector<double> plain = permutations(false, false, Route::Fast);
    EXPECT_EQ(permutations(false, true, Route::Fast), plain);
    EXPECT_NE(permutations(true, true, Route::Fast), plain);
    // And the route agrees with the straightforward evaluator to rounding.
    const std::vector<double> straightforward = permutations(false, true, Route::Straightforward);
    ASSERT_EQ(straightforward.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(plain[i], straightforward[i], 1e-9 * std::max(1.0, std::fabs(straightforward[i]))) << i;
}

// The permutation statistics of a wide block of warps, whose coordinates
// come from its Gram matrix, against the same blocks taken as plain columns
// (the exact coordinates from the covariances): the observed values and every
// draw kept agree to rounding and the counts exactly, for 1, 2 and every
// thread. Both blocks wide (Shape/Shape) take the Gram matrix on both sides.
TEST(WideWarpsBlock, PermutationStatisticsAgreeWithTheExactCoordinates)
{
    const int landmarks = 300, specimens = 60;
    const LargeSample sample = GenerateLargeSample(landmarks, specimens, 20270501u);
    const auto W = DriverWarpScores(*sample.aligned, *sample.consensus, ComputeBlockedSpline(*sample.consensus));
    ASSERT_GT(W->nCols(), kWideBlockColumns);
    const auto variables = Variables(sample, 20270502u);
    using Route = PermutationOptions::Route;
    struct Restore {
        ~Restore() { SetNumericThreads(0); }
    } restore;
    for (const bool shapeShape : {false, true}) {
        SCOPED_TRACE(shapeShape ? "warps against warps" : "variables against warps");
        PlsOptions options;
        options.includeUniform = false;
        if (shapeShape)
            options.mode = TAnalysisMode::ShapeShape;
        const Tmatrix& first = shapeShape ? *W : *variables;
        BlockPreparation b = PrepareBlocks({first, *W, specimens, 0}, options);
        BlockStatisticsOut stats = BlockStatistics(*b.Block1, *b.Block2, b.standardize, options, NoProgress());
        const auto permutations = [&](bool asWarps, int threads) {
            RandomGenerator generator(777);
            PermutationOptions o;
            o.route = Route::Fast;
            o.threads = threads;
            return PermutationNumbers(PermutationTests(
                {*b.Block1, *b.Block2, *stats.AllCovariances, b.p, b.q, b.nLargerBlock, asWarps && shapeShape, asWarps},
                b.nDims, 40, generator, NoProgress(), o));
        };
        SetNumericThreads(1);
        const std::vector<double> exact = permutations(false, 1);
        const std::vector<double> gram = permutations(true, 1);
        ASSERT_EQ(gram.size(), exact.size());
        EXPECT_NE(gram, exact); // the other route was taken
        for (std::size_t i = 0; i < exact.size(); ++i)
            EXPECT_NEAR(gram[i], exact[i], 1e-9 * std::max(1.0, std::fabs(exact[i]))) << i;
        for (const int threads : {2, 0}) {
            SetNumericThreads(threads);
            EXPECT_EQ(permutations(true, threads), gram) << threads << " threads";
        }
    }
}

std::string Named(const ::testing::TestParamInfo<int>& param) { return std::to_string(param.param); }

INSTANTIATE_TEST_SUITE_P(Landmarks, LargePls, ::testing::Values(300, 500), Named);
// Heavy: about 3 s, most of it the exact spline routines at this size.
INSTANTIATE_TEST_SUITE_P(HeavyLandmarks, LargePls, ::testing::Values(1000), Named);

} // namespace
