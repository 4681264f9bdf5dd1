// The whole account of one fixed small analysis -- block statistics, vectors,
// cross-set table, correlations, projection statistics and permutation tables
// -- against a reviewed reference report.
//
// To regenerate the reference on purpose (after a deliberate change of the
// report), run the test with KORVANE_REGENERATE=1 in the environment, e.g.
//     KORVANE_REGENERATE=1 build/tests/test_pls --gtest_filter='ReferenceReport.*'
// then review the difference of tests/data/pls/reference_report.txt by eye
// before committing it.
#include "common/test_support.h"
#include "pls/block_statistics.h"
#include "pls/permutation_tests.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace korvane;
using namespace korvane::test;

namespace {

const char* kReference = "pls/reference_report.txt";

// Var/Shape, 12 specimens, 3 variables (standardised) and 6 partial-warp
// columns sharing two latent directions, 2 dimensions, detailed listing,
// 99 permutations from a fresh generator.
std::vector<std::string> Analysis(PermutationOptions::Route route)
{
    std::mt19937_64 rng(20240611u); // fixed: the reference does not follow KORVANE_TEST_SEED
    const BlockPair pair = CorrelatedBlocks(rng, 12, 3, 6, 2, 0.7);
    ReportLines report;
    const AddProc add = report.proc();

    add("@H..... Compute PLS .....");
    PlsOptions plsOptions;
    plsOptions.mode = TAnalysisMode::VarShape;
    plsOptions.standardizeVariables = true;
    plsOptions.standardizePartialWarps = false;
    plsOptions.includeUniform = false;
    plsOptions.detailedListing = true;
    const BlockPreparation blocks = PrepareBlocks({*pair.block1, *pair.block2, 12, 2}, plsOptions);
    Tmatrix& block1 = *blocks.Block1;
    Tmatrix& block2 = *blocks.Block2;
    const int nDims = blocks.nDims, larger = blocks.nLargerBlock;
    const BlockStatisticsOut stats = BlockStatistics(block1, block2, blocks.standardize, plsOptions, NoProgress());
    ReportBlockStatistics(stats, plsOptions, add);
    const Tmatrix& all = *stats.AllCovariances;
    const TwoBlockPLSResult pls = TwoBlockPLS(all, {blocks.p, blocks.q, nDims, larger}, plsOptions, NoProgress());
    ReportTwoBlockPLS(pls, plsOptions, add);
    ReportScoreStatistics(
        ComputeScores(block1, block2, *pls.Vectors1, *pls.Vectors2, TAnalysisMode::VarShape, NoProgress()),
        TAnalysisMode::VarShape, add);

    add("@H..... Permutation tests .....");
    RandomGenerator generator(0);
    PermutationOptions options;
    options.route = route;
    ReportPermutationTests(PermutationTests({block1, block2, all, blocks.p, blocks.q, larger}, nDims, 99, generator,
                                            NoProgress(), options),
                           add);
    return report.lines;
}

} // namespace

TEST(ReferenceReport, FixedAnalysisMatchesTheReviewedReport)
{
    const std::vector<std::string> lines = Analysis(PermutationOptions::Route::Fast);
    ExpectMatchesReference(lines, kReference);
}

TEST(ReferenceReport, TheStraightforwardRouteWritesTheSameReport)
{
    EXPECT_EQ(Analysis(PermutationOptions::Route::Straightforward), Analysis(PermutationOptions::Route::Fast));
}
