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
    std::unique_ptr<Tmatrix> block1, block2, all;
    bool standardize1 = false, standardize2 = false;
    int larger = 0, smaller = 0, nDims = 2;
    const BlockPreparation widths = PrepareBlocks(false, *pair.block1, *pair.block2, true, false, 12, block1, block2,
                                                  standardize1, standardize2, larger, smaller, nDims);
    BlockStatisticsOut stats;
    BlockStatistics(*block1, *block2, standardize1, standardize2, false, true, all, stats, add, NoProgress());
    std::unique_ptr<Tmatrix> V1, V2, with1, with2, among1, among2, scores1, scores2;
    std::unique_ptr<TVect> corrs, w;
    double total = 0;
    TwoBlockPLS(*all, widths.p, widths.q, nDims, larger, {false, true, false, false, true, 0.0}, V1, V2, with1, with2,
                corrs, among1, among2, w, total, add, NoProgress());
    ScoreStatistics scoreStats;
    ComputeScores(*block1, *block2, *V1, *V2, false, scores1, scores2, scoreStats, add, NoProgress());

    add("@H..... Permutation tests .....");
    RandomGenerator generator(0);
    PermutationOptions options;
    options.route = route;
    PermutationTests(widths.p, widths.q, nDims, larger, 99, *block1, *block2, *all, generator, add, NoProgress(),
                     options);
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
