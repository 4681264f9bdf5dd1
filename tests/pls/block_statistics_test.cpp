// Block preparation and block statistics: the counts, the copies, the report
// lines on a hand-checkable example, the transformation of the blocks, the
// covariance matrix of all columns, and the four invariant messages.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "pls/block_statistics.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvane;
using namespace korvane::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The inner vectors are the columns, counted from 0, while Tmatrix counts from 1, hence the two
// subtractions below. Each column must hold at least n values, since the element access is not
// checked. The labels are stored as given and not compared with the number of columns: the last
// test passes two labels for a single column.
std::unique_ptr<Tmatrix> Columns(int n, std::vector<std::vector<double>> cols, std::vector<std::string> labels,
                                 const std::string& comment = "source")
{
    auto m = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, n, static_cast<int>(cols.size()));
    for (int j = 1; j <= m->nCols(); ++j)
        for (int i = 1; i <= n; ++i)
            m->Putij(i, j, cols[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)]);
    m->ColLabs = std::make_unique<LabelList>(std::move(labels));
    return m;
}

// Three specimens with round statistics: v1 (1, 2, 3) has mean 2 and standard
// deviation 1, v2 (2, 4, 6) mean 4 and 2; the warp scores PW1 (1, 0, -1) and
// PW2 (2, 0, -2) have standard deviations 1 and 2.
struct Example {
    std::unique_ptr<Tmatrix> variables = Columns(3, {{1, 2, 3}, {2, 4, 6}}, {"v1", "v2"}, "Variables");
    std::unique_ptr<Tmatrix> warps = Columns(3, {{1, 0, -1}, {2, 0, -2}}, {"PW1", "PW2"}, "W2");
};

} // namespace

TEST(PrepareBlocks, CountsFollowTheBlockWidthsAndTheSpecimens)
{
    // The expected counts cap each block width at n - 1. With n = 12 the limit is 11, so widths 5
    // and 16 give a smaller block of 5 and a larger one of 11. With n = 8 the limit is 7, so 12
    // and 9 both become 7. The number of dimensions is the user's choice, held at the smaller
    // count, and 0 asks for that count itself.
    struct Case {
        int p, q, n, nDimsIn;
        int larger, smaller, nDims;
    } cases[] = {
        {5, 16, 12, 3, 11, 5, 3}, // a smaller choice of the user stays
        {5, 16, 12, 8, 11, 5, 5}, // a larger one is cut down
        {5, 16, 12, 0, 11, 5, 5}, // 0 takes the smaller block
        {3, 10, 30, 0, 10, 3, 3},
        {4, 6, 2, 0, 1, 1, 1},    // two specimens: one dimension
        {12, 6, 8, 0, 7, 6, 6},
        {12, 9, 8, 0, 7, 7, 7},   // the smaller block is cut to the larger
        {6, 6, 20, 0, 6, 6, 6},
    };
    std::mt19937_64 rng(PlsTestSeed());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " x " << c.q << ", n = " << c.n);
        const auto v = RandomBlock(rng, c.n, c.p, "v");
        const auto w = RandomBlock(rng, c.n, c.q, "PW");
        const BlockPreparation b = PrepareBlocks({*v, *w, c.n, c.nDimsIn}, PlsOptions{});
        EXPECT_EQ(b.p, c.p);
        EXPECT_EQ(b.q, c.q);
        EXPECT_EQ(b.nLargerBlock, c.larger);
        EXPECT_EQ(b.nSmallerBlock, c.smaller);
        EXPECT_EQ(b.nDims, c.nDims);
    }
}

TEST(PrepareBlocks, CopiesCarryTheirCommentsLabelsAndFlags)
{
    Example ex;
    // In the variable mode each option governs its own block. In the shape-shape mode the
    // partial-warp option governs both, which the third row shows: standardizeVariables is true
    // there and both flags still come out false.
    struct Case {
        bool shapeShape, standardizeVariables, standardizePartialWarps;
        const char *comment1, *comment2;
        bool flag1, flag2;
    } cases[] = {
        {false, true, false, "variables", "partial warp scores", true, false},
        {false, false, true, "variables", "partial warp scores", false, true},
        {true, true, false, "partial warp scores 1", "partial warp scores 2", false, false},
        {true, false, true, "partial warp scores 1", "partial warp scores 2", true, true},
    };
    for (const Case& c : cases) {
        PlsOptions options;
        options.mode = c.shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape;
        options.standardizeVariables = c.standardizeVariables;
        options.standardizePartialWarps = c.standardizePartialWarps;
        const BlockPreparation prepared = PrepareBlocks({*ex.variables, *ex.warps, 3}, options);
        const std::unique_ptr<Tmatrix>& b1 = prepared.Block1;
        const std::unique_ptr<Tmatrix>& b2 = prepared.Block2;
        EXPECT_EQ(b1->comment(), c.comment1);
        EXPECT_EQ(b2->comment(), c.comment2);
        EXPECT_EQ(prepared.standardize.block1, c.flag1);
        EXPECT_EQ(prepared.standardize.block2, c.flag2);
        EXPECT_THAT(*b1->ColLabs, ElementsAre("v1", "v2"));
        EXPECT_THAT(*b2->ColLabs, ElementsAre("PW1", "PW2"));
        // Read before the copy is written to: the copy must start with the source's 6. Only then
        // does finding 6 in the source after 99 went into the copy show that the two have separate
        // storage.
        EXPECT_EQ(b1->Getij(3, 2), 6.0);
        b1->Putij(3, 2, 99.0); // the sources are never changed
        EXPECT_EQ(ex.variables->Getij(3, 2), 6.0);
        // Block 1 was given a new comment during the preparation, so this also checks that the
        // renaming touched the copy alone.
        EXPECT_EQ(ex.variables->comment(), "Variables");
    }
}

TEST(BlockStatistics, ReportsTheVariableAndWarpStatistics)
{
    Example ex;
    ReportLines report;
    // PrepareOnly leaves the values as they are. RunStatistics then transforms the blocks inside b
    // and fills b.stats and b.AllCovariances, so everything below has to be read after that call.
    PreparedBlocks b = PrepareOnly(*ex.variables, *ex.warps, 0);
    RunStatistics(b, false, false, report.proc());
    const BlockStatisticsOut& stats = b.stats;
    // These pointers are taken after the run because the covariance matrix does not exist before
    // it. Taken earlier, the last one would stay null.
    const Tmatrix *b1 = b.Block1.get(), *b2 = b.Block2.get(), *all = b.AllCovariances.get();
    // The figures describe the columns before they are standardised: the sum of variances is 1 * 1
    // + 2 * 2 = 5, where standardised variables would give 2. ElementsAre fixes the number of
    // lines as well, so a covariance listing printed without being asked for would fail here. The
    // separator between the parts is one space, while the line under the first title is empty.
    EXPECT_THAT(report.lines, ElementsAre("Statistics for variables:",
                                          "",
                                          "       Variable         Mean       StdDev        Min        Max",
                                          "             v1     2.000000     1.000000   1.000000   3.000000",
                                          "             v2     4.000000     2.000000   2.000000   6.000000",
                                          "Sum of variances =     5.000000",
                                          " ",
                                          "Statistics for partial warps (mean=0):",
                                          "           Warp       StdDev        Min        Max",
                                          "            PW1     1.000000  -1.000000   1.000000",
                                          "            PW2     2.000000  -2.000000   2.000000",
                                          "Sum of variances =     5.000000"));
    EXPECT_THAT(std::vector<double>(stats.VarMeans->data(), stats.VarMeans->data() + 2), ElementsAre(2.0, 4.0));
    EXPECT_THAT(std::vector<double>(stats.VarStdDevs->data(), stats.VarStdDevs->data() + 2), ElementsAre(1.0, 2.0));
    EXPECT_THAT(std::vector<double>(stats.VarMins->data(), stats.VarMins->data() + 2), ElementsAre(1.0, 2.0));
    EXPECT_THAT(std::vector<double>(stats.VarMaxs->data(), stats.VarMaxs->data() + 2), ElementsAre(3.0, 6.0));
    EXPECT_THAT(std::vector<double>(stats.PWStdDev2->data(), stats.PWStdDev2->data() + 2), ElementsAre(1.0, 2.0));
    // The deviations of block 1 go to PWStdDev1 only when that block holds partial warps. In the
    // variable mode the pointer stays null and must not be followed.
    EXPECT_FALSE(stats.PWStdDev1);

    // Standardised variables, warp scores as they were.
    for (int j = 1; j <= 2; ++j)
        EXPECT_THAT((std::vector<double>{b1->Getij(1, j), b1->Getij(2, j), b1->Getij(3, j)}),
                    ElementsAre(-1.0, 0.0, 1.0));
    EXPECT_THAT((std::vector<double>{b2->Getij(1, 2), b2->Getij(2, 2), b2->Getij(3, 2)}), ElementsAre(2.0, 0.0, -2.0));

    // Covariances of the transformed columns, packed, labelled v1 v2 PW1 PW2.
    EXPECT_EQ(all->comment(), "Covariances among all variables");
    EXPECT_EQ(all->kind(), Tkind::HalfsSymmetric);
    EXPECT_THAT(*all->RowLabs, ElementsAre("v1", "v2", "PW1", "PW2"));
    // After the transformation v1 and v2 are both (-1, 0, 1), while PW1 and PW2 keep their values.
    // The entry for v2 and PW2 is therefore (-1 * 2 + 0 + 1 * -2) / 2 = -2, and the variance of
    // PW2 is (4 + 0 + 4) / 2 = 4. The loop asks for both (i, j) and (j, i), so reading across the
    // diagonal of the packed matrix is checked too.
    const double expected[4][4] = {{1, 1, -1, -2}, {1, 1, -1, -2}, {-1, -1, 1, 2}, {-2, -2, 2, 4}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_DOUBLE_EQ(all->Getij(i, j), expected[i - 1][j - 1]) << i << ", " << j;
}

TEST(BlockStatistics, ShapeShapeReportsWarpsOfBothBlocksWithoutMeans)
{
    Example ex;
    ReportLines report;
    // The three flags are standardise variables, standardise partial warps and shape-shape mode.
    // The first is false on purpose: block 1 must be standardised all the same, because the second
    // one counts for both blocks in this mode.
    PreparedBlocks b = PrepareOnly(*ex.variables, *ex.warps, 0, false, true, true);
    RunStatistics(b, true, false, report.proc());
    const BlockStatisticsOut& stats = b.stats;
    const Tmatrix* all = b.AllCovariances.get();
    // The deviations are taken about each column's own mean even where the title says mean=0. For
    // v1 (1, 2, 3) that gives 1, whereas deviations from zero would give the square root of 14 /
    // 2, about 2.65.
    EXPECT_THAT(report.lines, ElementsAre("Statistics for partial warps 1 (mean=0):",
                                          "           Warp       StdDev        Min        Max",
                                          "             v1     1.000000   1.000000   3.000000",
                                          "             v2     2.000000   2.000000   6.000000",
                                          "Sum of variances =     5.000000",
                                          " ",
                                          "Statistics for partial warps 2 (mean=0):",
                                          "           Warp       StdDev        Min        Max",
                                          "            PW1     1.000000  -1.000000   1.000000",
                                          "            PW2     2.000000  -2.000000   2.000000",
                                          "Sum of variances =     5.000000"));
    EXPECT_FALSE(stats.VarMeans);
    EXPECT_THAT(std::vector<double>(stats.PWStdDev1->data(), stats.PWStdDev1->data() + 2), ElementsAre(1.0, 2.0));
    // Both blocks standardised: the covariances are correlations.
    EXPECT_DOUBLE_EQ(all->Getij(4, 4), 1.0);
    // Row 4 is PW2 and column 1 is v1. Standardised they are (1, 0, -1) and (-1, 0, 1), so the
    // entry is -2 / 2 = -1.
    EXPECT_DOUBLE_EQ(all->Getij(4, 1), -1.0);
}

TEST(BlockStatistics, RandomBlocksAreCentredStandardisedAndTheirCovariancesFormed)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 17, 4, 6, 2, 0.5);
    auto warps = RandomBlock(rng, 17, 6, "PW"); // not centred: stays so
    const PreparedBlocks b = Prepare(*pair.block1, *warps, 0);
    const int n = 17;
    for (int j = 1; j <= 4; ++j) {
        double sum = 0.0, ss = 0.0, mean = 0.0;
        for (int i = 1; i <= n; ++i) {
            sum += b.Block1->Getij(i, j);
            ss += b.Block1->Getij(i, j) * b.Block1->Getij(i, j);
            // The mean comes from the source block, since the column in b is already centred and
            // its mean is gone.
            mean += pair.block1->Getij(i, j) / n;
        }
        EXPECT_NEAR(sum, 0.0, 1e-12);
        EXPECT_NEAR(ss / (n - 1), 1.0, 1e-12);
        EXPECT_THAT(b.stats.VarMeans->geti(j), NearRel(mean, 1e-13));
    }
    // Exact equality is meant: warp scores that are not standardised must pass through without any
    // arithmetic, not even the subtraction of a mean.
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(b.Block2->Getij(i, j), warps->Getij(i, j));
    // The index runs through block 1 first and then block 2, so 1 to 4 are the variables and 7,
    // for example, is column 3 of the warps. No mean is subtracted here. For the uncentred warps
    // the expected entry is thus the plain sum of products over n - 1, which fixes that
    // AllCovariances takes the columns as they stand.
    for (int a = 1; a <= 10; ++a)
        for (int c = 1; c <= 10; ++c) {
            const Tmatrix& x = a <= 4 ? *b.Block1 : *b.Block2;
            const Tmatrix& y = c <= 4 ? *b.Block1 : *b.Block2;
            double s = 0.0;
            for (int i = 1; i <= n; ++i)
                s += x.Getij(i, a <= 4 ? a : a - 4) * y.Getij(i, c <= 4 ? c : c - 4);
            EXPECT_THAT(b.AllCovariances->Getij(a, c), NearRel(s / (n - 1), 1e-13));
        }
}

TEST(BlockStatistics, AConstantColumnStopsTheRunWithItsMessage)
{
    struct Case {
        bool shapeShape;
        bool inBlock1;
        const char* message;
    } cases[] = {
        {false, true, "Variable v2 is invariant!"},
        {false, false, "Partial warp PW2 is invariant!"},
        {true, true, "Partial warp1 v2 is invariant!"},
        {true, false, "Partial warp2 PW2 is invariant!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Built anew for each case, because the constant column is written into the example itself
        // and would otherwise carry over into the next case.
        Example ex;
        if (c.inBlock1)
            for (int i = 1; i <= 3; ++i)
                ex.variables->Putij(i, 2, 7.5); // constant, not zero
        else
            for (int i = 1; i <= 3; ++i)
                ex.warps->Putij(i, 2, 0.0);
        // A constant column passes the preparation without complaint. It is RunStatistics that
        // examines the columns and throws, so this call can stay outside the try block.
        PreparedBlocks b = PrepareOnly(*ex.variables, *ex.warps, 0, true, true, c.shapeShape);
        ReportLines report;
        RecordingProgress progress;
        try {
            RunStatistics(b, c.shapeShape, true, report.proc(), progress);
            // FAIL returns from the whole test, so the checks below and the remaining cases are
            // skipped when no exception comes.
            FAIL() << "no exception";
        } catch (const EzelException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(b.AllCovariances);
        // The progress display must be closed again and the busy count brought back to 0 although
        // the run ends by an exception.
        EXPECT_EQ(progress.shows, 1);
        EXPECT_EQ(progress.hides, 1);
        EXPECT_EQ(progress.busy, 0);
        // A constant variable stops before block 2 is examined.
        const bool block2Reported =
            std::any_of(report.lines.begin(), report.lines.end(),
                        [](const std::string& l) { return l.find("Statistics for partial warps") == 0 &&
                                                          l.find("warps 1") == std::string::npos; });
        EXPECT_EQ(block2Reported, !c.inBlock1);
    }
}

TEST(BlockStatistics, DetailedListingPrintsTheCovariancesAndProgressAdvances)
{
    Example ex;
    PreparedBlocks b = PrepareOnly(*ex.variables, *ex.warps, 0);
    ReportLines report;
    RecordingProgress progress;
    RunStatistics(b, false, true, report.proc(), progress);
    const auto title = std::find(report.lines.begin(), report.lines.end(), "Covariances among all variables");
    // Has to be an ASSERT: the lines below are reached by offsets from this iterator, which must
    // not be the end.
    ASSERT_NE(title, report.lines.end());
    // Width 8, 5 decimals, lower triangle, rows labelled.
    EXPECT_EQ(*(title + 2), "         |       1        2        3        4 ");
    EXPECT_EQ(*(title + 4), "      v1 | 1.00000 ");
    // The matrix rows start at title + 4, one for each column of the two blocks, so the fourth,
    // PW2, is at title + 7.
    EXPECT_EQ(*(title + 7), "     PW2 |-2.00000 -2.00000  2.00000  4.00000 ");
    EXPECT_THAT(progress.gauge, ElementsAre(0, 5, 10, 20));
    EXPECT_EQ(progress.cancelChecks, 3);
    EXPECT_EQ(progress.shows, 1);
    EXPECT_EQ(progress.hides, 1);
    EXPECT_EQ(progress.busy, 0);
}

TEST(BlockStatistics, NumbersUseTheProgramsDecimalCharacterAndUnlabelledColumnsTheirNumbers)
{
    // The scope has to last until the report is written, since the numbers become text during
    // RunStatistics.
    DecimalCharScope comma(',');
    Example ex;
    // Must come before the preparation, which copies the labels along with the block. The numbers
    // that replace them are those within the block, and block 2 keeps its own labels.
    ex.variables->ColLabs.reset();
    PreparedBlocks b = PrepareOnly(*ex.variables, *ex.warps, 0);
    ReportLines report;
    RunStatistics(b, false, false, report.proc());
    EXPECT_EQ(report.lines[3], "              1     2,000000     1,000000   1,000000   3,000000");
    EXPECT_THAT(*b.AllCovariances->RowLabs, ElementsAre("1", "2", "PW1", "PW2"));
}

TEST(BlockStatistics, RoundingIsNoVariationAndAnOverflowNamesItsColumn)
{
    // Ten times 0.1: the mean rounds to a number just below 0.1, which must
    // not make the deviations from it pass for variation.
    const std::vector<double> tenths(10, 0.1);
    // With 1 to 10 as factors the deviations from the mean reach 4.5. For huge even the smallest
    // one, 0.5e160, has a square of 2.5e319, beyond the largest double of about 1.8e308. For large
    // the greatest square is (9e153) * (9e153) = 8.1e307 and still fits, but the ten squares add
    // up to 82.5 * 4e306 = 3.3e308, which does not.
    std::vector<double> ramp, zeros(10, 0.0), huge, large;
    for (int i = 0; i < 10; ++i) {
        ramp.push_back(i + 1.0);
        huge.push_back((i + 1.0) * 1e160);  // its squares leave the range of doubles
        large.push_back((i + 1.0) * 2e153); // its squares do not, their sum does
    }
    // This sentence follows the message only when every column of a warp block is invariant. The
    // message itself names the first such column, so two zero columns report PW1 and not PW2.
    const std::string same = "\nAll specimens have the same shape: their differences are no more than rounding.";
    struct Case {
        bool shapeShape;
        std::vector<std::vector<double>> block1, block2;
        std::string message;
    };
    const Case cases[] = {
        {false, {ramp, tenths}, {ramp}, "Variable v2 is invariant!"},
        {false, {ramp, huge}, {ramp}, "Variable v2 is too large: its variance is beyond the range of numbers.\n"
                                      "Rescale it (for example to other units) and run the analysis again."},
        {false, {large, ramp}, {ramp}, "Variable v1 is too large: its variance is beyond the range of numbers.\n"
                                       "Rescale it (for example to other units) and run the analysis again."},
        // Warp scores that the partial-warps step has found to be rounding noise are zeros.
        {false, {ramp}, {zeros, zeros}, "Partial warp PW1 is invariant!" + same},
        {false, {ramp}, {ramp, zeros}, "Partial warp PW2 is invariant!"}, // one warp varies: no one shape
        {true, {zeros, zeros}, {ramp}, "Partial warp1 v1 is invariant!" + same},
        {true, {ramp}, {zeros, zeros}, "Partial warp2 PW1 is invariant!" + same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto block1 = Columns(10, c.block1, {"v1", "v2"}, "Variables");
        auto block2 = Columns(10, c.block2, {"PW1", "PW2"}, "W2");
        PreparedBlocks b = PrepareOnly(*block1, *block2, 0, true, false, c.shapeShape);
        EXPECT_EQ(MessageOf([&] { RunStatistics(b, c.shapeShape); }), c.message);
    }
}
