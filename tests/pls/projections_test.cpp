// Projections: the scores are the blocks times the vectors, their spread is
// counted from 0, and only their statistics reach the report.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvane;
using namespace korvane::test;
using ::testing::ElementsAre;

namespace {

// Fills the matrix from values written row by row, as they read on the page. In a 2 x 2 matrix,
// element (2, 1) comes from index (2 - 1) * 2 + 1 - 1 = 2. The list must hold at least rows * cols
// numbers, since its length is not checked.
std::unique_ptr<Tmatrix> Literal(int rows, int cols, std::vector<double> values, const char* comment = "m")
{
    auto m = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m->Putij(i, j, values[static_cast<std::size_t>((i - 1) * cols + j - 1)]);
    return m;
}

} // namespace

TEST(ComputeScores, ScoresAreTheBlocksTimesTheVectorsWithTheirSpread)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 21, 4, 6, 2, 1.0);
    // Prepare also computes AllCovariances, which TwoBlockPLS needs; the prepared blocks, not the
    // raw pair, are what the scores are built from.
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    const TwoBlockPLSResult pls =
        TwoBlockPLS(*b.AllCovariances, {b.p, b.q, 3, b.nLargerBlock},
                    {TAnalysisMode::VarShape, true, false, false, false, 0.0}, NoProgress());
    const std::unique_ptr<Tmatrix>& V1 = pls.Vectors1;
    const std::unique_ptr<Tmatrix>& V2 = pls.Vectors2;
    const ScoreStatistics stats =
        ComputeScores(*b.Block1, *b.Block2, *V1, *V2, TAnalysisMode::VarShape, NoProgress());
    const std::unique_ptr<Tmatrix>& s1 = stats.Scores1;
    const std::unique_ptr<Tmatrix>& s2 = stats.Scores2;
    EXPECT_EQ(s1->comment(), "Variable projections for each specimen:");
    EXPECT_EQ(s2->comment(), "Shape projections for each specimen:");
    EXPECT_EQ(s1->nRows(), 21);
    EXPECT_EQ(s1->nCols(), 3);
    EXPECT_THAT(*s1->ColLabs, ElementsAre("D1", "D2", "D3"));
    EXPECT_FALSE(s1->RowLabs);
    // The extremes start at 0 rather than at the first score, so a minimum cannot end above 0 nor
    // a maximum below it. The expected values must start the same way to match the library's.
    double allMin1 = 0, allMax2 = 0;
    for (int l = 1; l <= 3; ++l) {
        double sum = 0, sq = 0, mn = 0, mx = 0;
        for (int i = 1; i <= 21; ++i) {
            // Each score is recomputed from its definition, row i of the block times column l of
            // the vectors, so the library's product is checked against a plain loop.
            double x = 0;
            for (int j = 1; j <= b.p; ++j)
                x += b.Block1->Getij(i, j) * V1->Getij(j, l);
            EXPECT_THAT(s1->Getij(i, l), NearRel(x, 1e-13));
            double y = 0;
            for (int j = 1; j <= b.q; ++j)
                y += b.Block2->Getij(i, j) * V2->Getij(j, l);
            EXPECT_THAT(s2->Getij(i, l), NearRel(y, 1e-13));
            sum += x;
            sq += x * x;
            mn = std::min(mn, x);
            mx = std::max(mx, x);
            allMax2 = std::max(allMax2, y);
        }
        EXPECT_NEAR(sum, 0.0, 1e-12); // centred blocks give centred scores
        EXPECT_LE(stats.Scores1Min->geti(l), 0.0);
        EXPECT_GE(stats.Scores1Max->geti(l), 0.0);
        EXPECT_THAT(stats.Scores1Min->geti(l), NearRel(mn, 1e-13));
        EXPECT_THAT(stats.Scores1Max->geti(l), NearRel(mx, 1e-13));
        // Sum of squares less the squared sum over n, divided by n - 1: with 21 specimens the
        // divisors are 21 and 20.
        EXPECT_THAT(stats.Scores1StdDev->geti(l), NearRel(std::sqrt((sq - sum * sum / 21) / 20), 1e-12));
        allMin1 = std::min(allMin1, mn);
    }
    // The overall extremes span the three dimensions; one end is checked for each block.
    EXPECT_THAT(stats.Scores1AllMin, NearRel(allMin1, 1e-13));
    EXPECT_THAT(stats.Scores2AllMax, NearRel(allMax2, 1e-13));
}

TEST(ComputeScores, ReportsTheStatisticsOfBothScoreSetsByMode)
{
    // Two specimens: the standard deviation divides by 1. The second
    // dimension's vectors are zero, so its scores are all 0.
    const auto block1 = Literal(2, 2, {1, -1, -1, 1});
    // Times the 2 in V2 this gives the scores 1 and -1, the same as block 1 gives with V1, so both
    // tables carry the same numbers.
    const auto block2 = Literal(2, 1, {0.5, -0.5});
    // Row by row, so the first vector is (1, 0) and the second (0, 0). The first picks column 1 of
    // block1: scores 1 and -1, squares summing to 2, and a deviation of sqrt(2 / 1) = 1.414214.
    auto V1 = Literal(2, 2, {1, 0, 0, 0});
    auto V2 = Literal(1, 2, {2, 0});
    // The mode changes titles only; the numbers expected are the same in both passes.
    for (bool shapeShape : {false, true}) {
        ReportLines report;
        RecordingProgress progress;
        const ScoreStatistics stats =
            ComputeScores(*block1, *block2, *V1, *V2, shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape,
                          progress);
        ReportScoreStatistics(stats, shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape, report.proc());
        const std::unique_ptr<Tmatrix>& s1 = stats.Scores1;
        const std::unique_ptr<Tmatrix>& s2 = stats.Scores2;
        EXPECT_THAT(report.lines,
                    ElementsAre(" ",
                                shapeShape ? "Statistics for shape1 projections (mean=0):"
                                           : "Statistics for variable projections (mean=0):",
                                " Dim       StdDev        Min        Max",
                                "   1     1.414214  -1.000000   1.000000",
                                "   2     0.000000   0.000000   0.000000",
                                " ",
                                shapeShape ? "Statistics for shape2 projections (mean=0):"
                                           : "Statistics for shape projections (mean=0):",
                                " Dim       StdDev        Min        Max",
                                "   1     1.414214  -1.000000   1.000000",
                                "   2     0.000000   0.000000   0.000000"));
        EXPECT_EQ(s1->comment(), shapeShape ? "Shape1 projections for each specimen:"
                                            : "Variable projections for each specimen:");
        EXPECT_EQ(s2->comment(), shapeShape ? "Shape2 projections for each specimen:"
                                            : "Shape projections for each specimen:");
        // Exact comparison works because the products and sums here, such as 0.5 * 2, have exact
        // binary values.
        EXPECT_EQ(stats.Scores2AllMin, -1.0);
        EXPECT_EQ(stats.Scores2AllMax, 1.0);
        // ComputeScores takes the gauge over the last stretch, after the 90 at which TwoBlockPLS
        // stops, and hides it at the end.
        EXPECT_THAT(progress.gauge, ElementsAre(95, 100));
        EXPECT_EQ(progress.hides, 1);
        EXPECT_EQ(progress.busy, 0);
    }
}
