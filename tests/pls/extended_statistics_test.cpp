// The statistics built on the PLS blocks and the last permutation test: the
// RV coefficient and its test against a straightforward loop over the same
// permutations, effect sizes of a hand-made distribution, the uncertainty of
// the p-values, and the report section.
#include "common/test_support.h"
#include "model/numfmt.h"
#include "pls/extended_statistics.h"
#include "pls/permutation_source.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// The rows of `block` in the order perm (0-based) gives.
std::unique_ptr<Tmatrix> RowsOf(const Tmatrix& block, const std::vector<std::int32_t>& perm)
{
    auto out = std::make_unique<Tmatrix>("rows", Tkind::Rectangular, block.nRows(), block.nCols());
    for (int j = 1; j <= block.nCols(); ++j)
        for (int i = 1; i <= block.nRows(); ++i)
            out->Putij(i, j, block.Getij(perm[static_cast<std::size_t>(i - 1)] + 1, j));
    return out;
}

// trace(A'B A'B)-style definition: RV = tr(S12 S21) / sqrt(tr(S11^2) tr(S22^2)),
// with S the plain cross-product matrices.
double RVByTraces(const Tmatrix& X1, const Tmatrix& X2)
{
    auto cross = [](const Tmatrix& A, const Tmatrix& B) {
        std::vector<std::vector<double>> S(static_cast<std::size_t>(A.nCols()),
                                           std::vector<double>(static_cast<std::size_t>(B.nCols()), 0.0));
        for (int a = 1; a <= A.nCols(); ++a)
            for (int b = 1; b <= B.nCols(); ++b)
                for (int i = 1; i <= A.nRows(); ++i)
                    S[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)] += A.Getij(i, a) * B.Getij(i, b);
        return S;
    };
    auto traceOfProduct = [](const auto& S, const auto& T) { // tr(S T'), S and T of the same shape
        double t = 0.0;
        for (std::size_t a = 0; a < S.size(); ++a)
            for (std::size_t b = 0; b < S[a].size(); ++b)
                t += S[a][b] * T[a][b];
        return t;
    };
    const auto S12 = cross(X1, X2), S11 = cross(X1, X1), S22 = cross(X2, X2);
    return traceOfProduct(S12, S12) / std::sqrt(traceOfProduct(S11, S11) * traceOfProduct(S22, S22));
}

PermutationResult RunPermutations(const PreparedBlocks& b, int nPerms, PermutationOptions::Route route,
                                  std::uint32_t seed = 0)
{
    RandomGenerator generator(seed);
    PermutationOptions options;
    options.route = route;
    options.threads = 2;
    return PermutationTests({*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q, b.nLargerBlock}, b.nDims, nPerms,
                            generator, NoProgress(), options);
}

PlsBlocks BlocksOf(const PreparedBlocks& b) { return {*b.Block1, *b.Block2, b.standardize1, b.standardize2, b.nDims}; }

BootstrapOptions NoBootstrap()
{
    BootstrapOptions o;
    o.replicates = 0;
    return o;
}

} // namespace

TEST(RVCoefficient, OneForIdenticalBlocksZeroWithoutCrossCovarianceAndTheTraceDefinitionOtherwise)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    const BlockPair pair = CorrelatedBlocks(rng, 15, 4, 7, 2, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    EXPECT_THAT(RVCoefficient(*b.Block1, *b.Block1), NearRel(1.0, 1e-14));
    EXPECT_THAT(RVCoefficient(*b.Block2, *b.Block2), NearRel(1.0, 1e-14));

    // Walsh columns: centred and mutually orthogonal, so the blocks built
    // from the first two and from the last two share no covariance at all.
    const double walsh[4][8] = {{1, -1, 1, -1, 1, -1, 1, -1},
                                {1, 1, -1, -1, 1, 1, -1, -1},
                                {1, 1, 1, 1, -1, -1, -1, -1},
                                {1, -1, -1, 1, 1, -1, -1, 1}};
    Tmatrix X1("x1", Tkind::Rectangular, 8, 3), X2("x2", Tkind::Rectangular, 8, 2);
    for (int i = 1; i <= 8; ++i) {
        const auto w = [&](int c) { return walsh[c][i - 1]; };
        X1.Putij(i, 1, w(0));
        X1.Putij(i, 2, 2 * w(0) - 3 * w(1));
        X1.Putij(i, 3, w(1));
        X2.Putij(i, 1, w(2) + w(3));
        X2.Putij(i, 2, 5 * w(3));
    }
    EXPECT_EQ(RVCoefficient(X1, X2), 0.0);

    // Random blocks: the definition by traces, and the symmetry of RV.
    const double rv = RVCoefficient(*b.Block1, *b.Block2);
    EXPECT_GT(rv, 0.0);
    EXPECT_LT(rv, 1.0);
    EXPECT_THAT(rv, NearRel(RVByTraces(*b.Block1, *b.Block2), 1e-13));
    EXPECT_THAT(RVCoefficient(*b.Block2, *b.Block1), NearRel(rv, 1e-14));
    const RVParts parts = RVCoefficientParts(*b.Block1, *b.Block2);
    EXPECT_THAT(parts.rv(), NearRel(rv, 1e-15));
}

TEST(RVTest, CountEqualsAStraightforwardLoopOverTheSamePermutations)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    // A weak link, so that the count falls strictly between 1 and N + 1.
    const BlockPair pair = CorrelatedBlocks(rng, 16, 3, 8, 1, 3.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    const int nPerms = 199;

    // The loop: the same permutations from the same generator, the RV of
    // every permuted block 1 against block 2, counted by the tables' rule.
    RandomGenerator generator(0);
    pls_detail::PermutationSource source(16, generator, pls_detail::PermutationSource::Sort::Heap);
    std::vector<std::int32_t> perm(16);
    std::vector<double> rvs;
    for (int t = 0; t <= nPerms; ++t) {
        source.Next(perm.data());
        rvs.push_back(RVCoefficient(*RowsOf(*b.Block1, perm), *b.Block2));
    }
    int expected = 0;
    for (double v : rvs)
        expected += ReachesObserved(v, rvs[0]) ? 1 : 0;
    ASSERT_GT(expected, 1);
    ASSERT_LT(expected, nPerms + 1);

    for (auto route : {PermutationOptions::Route::Fast, PermutationOptions::Route::Straightforward}) {
        const PermutationResult test = RunPermutations(b, nPerms, route);
        const auto stats = ComputeExtendedStatistics(BlocksOf(b), &test, NoBootstrap(), NoProgress());
        ASSERT_TRUE(stats && stats->permutations);
        const PermutationFigures& f = *stats->permutations;
        EXPECT_EQ(f.rvTest.count, expected);
        EXPECT_THAT(f.rvTest.observed, NearRel(rvs[0], 1e-12));
        EXPECT_THAT(stats->rv, NearRel(rvs[0], 1e-14));
        // The RV effect size is that of the permuted RVs of the loop.
        const EffectSize z = EffectSizeOf(rvs[0], std::vector<double>(rvs.begin() + 1, rvs.end()));
        EXPECT_THAT(f.rv.z, NearRel(z.z, 1e-9));
        EXPECT_EQ(f.rv.used, nPerms);
        // The tables' lines carry over with their counts.
        ASSERT_EQ(f.correlations.size(), test.correlations.size());
        for (std::size_t l = 0; l < f.correlations.size(); ++l)
            EXPECT_EQ(f.correlations[l].count, test.correlations[l].count);
    }
}

TEST(EffectSize, HandMadeDistributionLeavesOutValuesThatAreNotPositive)
{
    // ln of the usable permuted values: 0, 1, 2, 3, 4 -> mean 2, sd sqrt(2.5);
    // ln observed = 5, so Z = 3 / sqrt(2.5).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> permuted = {1.0, std::exp(1.0), 0.0, std::exp(2.0), -0.5, std::exp(3.0), nan,
                                          std::exp(4.0)};
    const EffectSize e = EffectSizeOf(std::exp(5.0), permuted);
    EXPECT_THAT(e.z, NearRel(3.0 / std::sqrt(2.5), 1e-14));
    EXPECT_EQ(e.used, 5);
    EXPECT_EQ(e.leftOut, 3);
    EXPECT_EQ(e.observed, std::exp(5.0));
    // Observed below the mean gives a negative Z.
    EXPECT_THAT(EffectSizeOf(1.0, permuted).z, NearRel(-2.0 / std::sqrt(2.5), 1e-14));
    // Undefined: an observed value that is not positive, fewer than two values, no spread.
    EXPECT_TRUE(std::isnan(EffectSizeOf(0.0, permuted).z));
    EXPECT_TRUE(std::isnan(EffectSizeOf(2.0, {3.0, 0.0}).z));
    EXPECT_TRUE(std::isnan(EffectSizeOf(2.0, {3.0, 3.0, 3.0}).z));
    EXPECT_EQ(EffectSizeOf(2.0, {}).used, 0);
}

TEST(PValueLine, StandardErrorAndExactIntervalFromTheTablesCount)
{
    // Count 1 of 99 + 1: no permutation reached the observed value.
    const PValueLine none = PValueLineOf(0.5, 1, 99);
    EXPECT_DOUBLE_EQ(none.p, 0.01);
    EXPECT_DOUBLE_EQ(none.standardError, std::sqrt(0.01 * 0.99 / 99));
    EXPECT_EQ(none.interval.lower, 0.0);
    EXPECT_NEAR(none.interval.upper, 0.0366, 0.00005);
    // Count 6 of 100 + 1: five permutations reached it.
    const PValueLine five = PValueLineOf(0.5, 6, 100);
    EXPECT_DOUBLE_EQ(five.p, 6.0 / 101);
    EXPECT_NEAR(five.interval.lower, 0.0164, 0.00005);
    EXPECT_NEAR(five.interval.upper, 0.1128, 0.00005);
    // Every permutation reached it.
    const PValueLine all = PValueLineOf(0.5, 100, 99);
    EXPECT_EQ(all.p, 1.0);
    EXPECT_EQ(all.standardError, 0.0);
    EXPECT_EQ(all.interval.upper, 1.0);
    EXPECT_TRUE(std::isnan(PValueLineOf(0.5, 0, 99).p));
}

TEST(ExtendedStatistics, WithoutATestOfAtLeastTwoPermutationsOnlyRVAndTheBootstrapAreGiven)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 14, 3, 6, 2, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 2);
    BootstrapOptions options;
    options.replicates = 49;
    const PermutationResult one = RunPermutations(b, 1, PermutationOptions::Route::Fast);
    for (const PermutationResult* test : {static_cast<const PermutationResult*>(nullptr), &one}) {
        const auto stats = ComputeExtendedStatistics(BlocksOf(b), test, options, NoProgress());
        ASSERT_TRUE(stats);
        EXPECT_FALSE(stats->permutations);
        EXPECT_EQ(stats->lastTestPermutations, test ? 1 : -1);
        EXPECT_EQ(stats->bootstrap.replicates, 49);
        const auto lines = ExtendedStatisticsReport(*stats, TAnalysisMode::VarShape);
        EXPECT_EQ(lines.front(), "@H..... Extended statistics .....");
        EXPECT_EQ(lines[4], test ? "The last permutation test drew 1 permutation: the RV test, the effect"
                                 : "No permutation test has been run on this PLS result: the RV test, the effect");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Monte-Carlo uncertainty of the permutation p-values"), 0);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "--- Bootstrap with 49 resamples of the specimens ---"),
                  lines.end());
    }
    // A permutation result of another analysis is refused.
    const PreparedBlocks other = Prepare(*pair.block1, *pair.block2, 3);
    const PermutationResult foreign = RunPermutations(other, 20, PermutationOptions::Route::Fast);
    EXPECT_THROW(ComputeExtendedStatistics(BlocksOf(b), &foreign, options, NoProgress()), EzelException);
}

// The whole section for a fixed small analysis against a reviewed reference.
// To regenerate it on purpose, run with KORVANE_REGENERATE=1 (see
// reference_report_test.cpp) and review the difference before committing.
TEST(ExtendedStatistics, ReportSectionMatchesTheReviewedReference)
{
    std::mt19937_64 rng(20240611u); // fixed: the reference does not follow KORVANE_TEST_SEED
    const BlockPair pair = CorrelatedBlocks(rng, 20, 3, 8, 2, 0.8);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    const PermutationResult test = RunPermutations(b, 199, PermutationOptions::Route::Straightforward);
    BootstrapOptions options;
    options.replicates = 199;
    const auto stats = ComputeExtendedStatistics(BlocksOf(b), &test, options, NoProgress());
    ASSERT_TRUE(stats);
    std::vector<std::string> lines = ExtendedStatisticsReport(*stats, TAnalysisMode::VarShape);
    for (const auto& line : lines)
        EXPECT_LE(line.size(), 76u) << line;
    ExpectMatchesReference(lines, "pls/extended_report.txt");

    BootstrapOptions skip = NoBootstrap();
    const auto noBootstrap = ComputeExtendedStatistics(BlocksOf(b), &test, skip, NoProgress());
    ASSERT_TRUE(noBootstrap);
    const auto skipped = ExtendedStatisticsReport(*noBootstrap, TAnalysisMode::ShapeShape);
    EXPECT_NE(std::find(skipped.begin(), skipped.end(), "--- Bootstrap skipped (0 resamples) ---"), skipped.end());
}

// A percentile interval that leaves out its observed value is marked, and a
// note under the tables says what that means; nothing is marked otherwise.
TEST(ExtendedStatistics, BootstrapLinesOutsideTheirLimitsAreMarked)
{
    ExtendedStatistics x;
    x.k = 2;
    x.rv = 0.5;
    x.totalSquaredCovariance = 1.0;
    x.bootstrap.replicates = 99;
    x.bootstrap.singularValues = {{0.9, {0.8, 1.0}}, {0.2, {0.25, 0.4}}};
    x.bootstrap.percentCovariance = {{95.0, {90.0, 97.0}}, {5.0, {3.0, 10.0}}};
    x.bootstrap.correlations = {{0.8, {0.7, 0.9}}, {0.9, {0.4, 0.85}}};
    x.bootstrap.rv = {0.5, {0.4, 0.6}};
    const std::string note = "* The observed value lies outside its percentile limits: resampling shifts";
    auto lines = ExtendedStatisticsReport(x, TAnalysisMode::VarShape);
    auto has = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("     1     0.900000     0.800000     1.000000"));
    EXPECT_TRUE(has("     2     0.200000     0.250000     0.400000 *"));
    EXPECT_TRUE(has("     2     0.900000     0.400000     0.850000 *"));
    EXPECT_TRUE(has("     2       5.0000       3.0000      10.0000"));
    EXPECT_TRUE(has(note));
    for (const auto& line : lines)
        EXPECT_LE(line.size(), 76u) << line;

    x.bootstrap.singularValues[1].limits.lower = 0.2; // on the limit is inside
    x.bootstrap.correlations[1].observed = 0.6;
    lines = ExtendedStatisticsReport(x, TAnalysisMode::VarShape);
    EXPECT_FALSE(has(note));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with(" *"); }), 0);
}
