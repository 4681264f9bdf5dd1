// Two-block PLS: the decomposition and its presentation, the cross-set table
// in both number formats, the sign rule, the titles by mode and options, the
// score correlations checked against the scores themselves, and the residual
// covariances of the detailed listing against their defining double sum.
#include "common/test_support.h"
#include "model/numfmt.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

using namespace korvane;
using namespace korvane::test;
using ::testing::ElementsAre;

namespace {

// Everything one run leaves behind, owned here so that a test can compare the vectors with the
// blocks they came from. The lines hold the report of the decomposition only, since Prepare runs
// without a report.
struct PlsRun {
    PreparedBlocks b;
    std::unique_ptr<Tmatrix> V1, V2, corrWith1, corrWith2, among1, among2;
    std::unique_ptr<TVect> vectorCorrs, w;
    double total = 0.0;
    std::vector<std::string> lines;
};

// Prepares the sources, decomposes their covariances and reports the result, all under one set of
// options. Only TwoBlockPLS gets the caller's progress, so a recorded gauge shows that step and
// not the preparation.
PlsRun RunPls(const Tmatrix& source1, const Tmatrix& source2, int nDims, PlsOptions options,
              Progress& progress = NoProgress())
{
    PlsRun r;
    r.b = Prepare(source1, source2, nDims, options.standardizeVariables, options.standardizePartialWarps,
                  options.ShapeShape());
    ReportLines report;
    // The dimensions come from the prepared blocks, not from the nDims argument, so the
    // decomposition follows what the preparation settled on.
    TwoBlockPLSResult pls = TwoBlockPLS(*r.b.AllCovariances, {r.b.p, r.b.q, r.b.nDims, r.b.nLargerBlock}, options,
                                        progress);
    // The report has to be written before the moves below, which empty the result of its matrices.
    ReportTwoBlockPLS(pls, options, report.proc());
    r.V1 = std::move(pls.Vectors1);
    r.V2 = std::move(pls.Vectors2);
    r.corrWith1 = std::move(pls.CorrWithVectors1);
    r.corrWith2 = std::move(pls.CorrWithVectors2);
    r.vectorCorrs = std::move(pls.VectorCorrs);
    r.among1 = std::move(pls.CorrAmongVectors1);
    r.among2 = std::move(pls.CorrAmongVectors2);
    r.w = std::move(pls.SingularValues);
    r.total = pls.TotalSquaredCovariance;
    r.lines = report.lines;
    return r;
}

TAnalysisMode Mode(bool shapeShape) { return shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape; }

// The options are filled by position: mode, the two standardisation flags, uniform component,
// detailed listing, alpha. Swapping two neighbouring flags would still compile.
PlsOptions VarShape(bool standardizeVariables = true, bool detailed = false)
{
    return {TAnalysisMode::VarShape, standardizeVariables, false, false, detailed, 0.0};
}

// Matches a whole line exactly and returns the first hit, or end() if there is none. Callers step
// on from the result to reach the rows below a title, so they first assert that it is not end().
// The iterator is valid only as long as the vector it points into.
std::vector<std::string>::const_iterator Find(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line);
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return Find(lines, line) != lines.end();
}

// Pearson correlation of column ca of a with column cb of b, written independently of the library
// as a check on it. Means are subtracted here, so the columns need not be centred, and the n - 1
// divisors cancel out. A constant column would give 0 / 0. Both matrices need the same number of
// rows, because n is taken from a.
double Correlation(const Tmatrix& a, int ca, const Tmatrix& b, int cb)
{
    const int n = a.nRows();
    double ma = 0, mb = 0;
    for (int i = 1; i <= n; ++i) {
        ma += a.Getij(i, ca) / n;
        mb += b.Getij(i, cb) / n;
    }
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 1; i <= n; ++i) {
        const double x = a.Getij(i, ca) - ma, y = b.Getij(i, cb) - mb;
        sab += x * y;
        saa += x * x;
        sbb += y * y;
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

TEST(TwoBlockPLS, ThreeVariablesAgainstTenWarpsExplainEverythingInThreeDimensions)
{
    std::mt19937_64 rng(PlsTestSeed());
    // Three variables against ten warps: the cross-covariances have rank 3 at most, so three
    // dimensions account for all of them.
    const BlockPair pair = CorrelatedBlocks(rng, 30, 3, 10, 2, 0.8);
    const PlsRun r = RunPls(*pair.block1, *pair.block2, 3, VarShape());
    // The decomposition worked on a 10 x 10 matrix; the vectors present 3 and 10 rows.
    EXPECT_EQ(r.V1->nRows(), 3);
    EXPECT_EQ(r.V2->nRows(), 10);
    EXPECT_EQ(r.V1->nCols(), 3);
    EXPECT_EQ(r.V2->nCols(), 3);
    // The leading dimension is the distance between columns in storage. It stays at the larger
    // block's 10 even where only 3 rows are presented, so code walking the raw storage must step
    // by ld() and not by nRows().
    EXPECT_EQ(r.V1->ld(), 10);
    EXPECT_EQ(r.V2->ld(), 10);
    // The singular values keep their full count of 10. Those past the third are zero up to
    // rounding, hence the bound relative to the first one.
    EXPECT_EQ(r.w->n(), 10);
    for (int l = 4; l <= 10; ++l)
        EXPECT_LT(r.w->geti(l), 1e-12 * r.w->geti(1));
    EXPECT_THAT(*r.V1->ColLabs, ElementsAre("D1", "D2", "D3"));
    EXPECT_THAT(*r.V1->RowLabs, ElementsAre("v1", "v2", "v3"));
    EXPECT_EQ(r.V2->RowLabs->front(), "PW1");
    const auto table = Find(r.lines, "Cross set analysis:");
    ASSERT_NE(table, r.lines.end());
    EXPECT_EQ(*(table + 1), "  i  Covariance     Covar^2     Percent  Cumulative");
    // Three characters for the index and four columns of 12: 3 + 4 * 12 = 51.
    EXPECT_EQ((table + 1)->size(), 51u);
    // The header is one line below the title and the rows start at two, so the third row is at 4
    // and the sum line at 5.
    const std::string last = *(table + 4);
    EXPECT_EQ(last.substr(0, 3), "  3");
    // The last 12 characters are the cumulative column, which must reach 100 once the three
    // dimensions are used up.
    EXPECT_EQ(last.substr(last.size() - 12), "    100.0000");
    EXPECT_EQ(*(table + 5), Format("Sum of squared covariances = %10.7f", r.total));
}

TEST(TwoBlockPLS, ATinyCrossCovarianceSwitchesToTheExponentFormats)
{
    std::mt19937_64 rng(PlsTestSeed());
    const auto variables = RandomBlock(rng, 20, 3, "v");
    auto warps = RandomBlock(rng, 20, 4, "PW");
    // Scaling the warps scales the covariances by 1e-4 and their squares by 1e-8. Both
    // standardisations must be off for this run, as standardising the warps would undo the
    // scaling.
    warps->ScalarMult(1e-4);
    const PlsRun r = RunPls(*variables, *warps, 2, VarShape(false));
    // Checks the premise first: if the total were not this small, the format checks below would
    // test nothing.
    ASSERT_LE(r.total, 0.0001);
    const auto table = Find(r.lines, "Cross set analysis:");
    ASSERT_NE(table, r.lines.end());
    EXPECT_EQ(*(table + 1), "  i     Covariance        Covar^2     Percent  Cumulative");
    // The program's %e: seven significant digits and a three-digit exponent.
    const std::regex line(R"(  [12] +[0-9]\.[0-9]{6}E-[0-9]{3} +[0-9]\.[0-9]{6}E-[0-9]{3} +[0-9]+\.[0-9]{4} +[0-9]+\.[0-9]{4})");
    for (int l = 1; l <= 2; ++l) {
        EXPECT_TRUE(std::regex_match(*(table + 1 + l), line)) << *(table + 1 + l);
        // Two number columns of 15 in place of 12 widen the line to 3 + 2 * 15 + 2 * 12 = 57.
        EXPECT_EQ((table + 1 + l)->size(), 57u);
    }
    EXPECT_EQ(*(table + 4), Format("Sum of squared covariances = %15.7e", r.total));
    // The line above builds its expectation with Format itself; this one checks separately for the
    // capital E and the three-digit exponent.
    EXPECT_NE((table + 4)->find("E-0"), std::string::npos);
}

TEST(TwoBlockPLS, DecompositionReconstructsTheCrossCovariancesWithNonNegativeColumnSums)
{
    std::mt19937_64 rng(PlsTestSeed());
    // Covers block 1 smaller, larger and equal in width. The roles of smaller and larger block
    // change between the first two, while V1 must still belong to block 1.
    for (auto [p, q] : {std::pair{4, 7}, std::pair{7, 4}, std::pair{5, 5}}) {
        SCOPED_TRACE(testing::Message() << p << " x " << q);
        const BlockPair pair = CorrelatedBlocks(rng, 25, p, q, 2, 1.0);
        // No more than min(p, q) singular values can differ from zero, so k terms rebuild the
        // cross-covariances in full; fewer would leave a remainder.
        const int k = std::min(p, q);
        const PlsRun r = RunPls(*pair.block1, *pair.block2, k, VarShape(false));
        for (int i = 1; i <= p; ++i)
            for (int j = 1; j <= q; ++j) {
                double c = 0.0;
                for (int l = 1; l <= k; ++l)
                    c += r.V1->Getij(i, l) * r.w->geti(l) * r.V2->Getij(j, l);
                // AllCovariances covers the columns of both blocks side by side, so the cross part
                // starts after column p. With p = 4, variable 2 against warp 3 is element (2, 7).
                EXPECT_NEAR(c, r.b.AllCovariances->Getij(i, p + j), 1e-13);
            }
        for (int l = 1; l <= k; ++l) {
            double sum = 0.0;
            for (int i = 1; i <= p; ++i)
                sum += r.V1->Getij(i, l);
            // Only the sums of V1 are held to this rule. V2 turns along with its partner, which
            // leaves each product in the reconstruction unchanged, so its own sums may be
            // negative.
            EXPECT_GE(sum, 0.0);
        }
    }
}

TEST(TwoBlockPLS, CorrelationsAgreeWithTheScoresAndAreNeverNegative)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(PlsTestSeed());
    // The trials vary several things at once: the mode alternates, block 1 grows from 3 to 8
    // columns until it equals block 2, and the remainders by 3 and 4 switch the standardisations
    // on in different trials.
    for (int trial = 0; trial < 6; ++trial) {
        const bool shapeShape = trial % 2 == 1;
        const BlockPair pair = CorrelatedBlocks(rng, 18, 3 + trial, 8, 2, 1.5);
        PlsOptions options{Mode(shapeShape), trial % 3 == 0, trial % 4 == 1, false, false, 0.0};
        const PlsRun r = RunPls(*pair.block1, *pair.block2, 3, options);
        const ScoreStatistics stats =
            ComputeScores(*r.b.Block1, *r.b.Block2, *r.V1, *r.V2, options.mode, NoProgress());
        const std::unique_ptr<Tmatrix>& s1 = stats.Scores1;
        const std::unique_ptr<Tmatrix>& s2 = stats.Scores2;
        const int n = 18, p = r.b.p, q = r.b.q;
        for (int l = 1; l <= 3; ++l) {
            // The covariance of two paired scores is their singular value, which is not negative,
            // so neither is their correlation.
            EXPECT_GE(r.vectorCorrs->geti(l), 0.0);
            EXPECT_THAT(r.vectorCorrs->geti(l), NearRel(Correlation(*s1, l, *s2, l), 1e-12));
            // Only the lower half with the diagonal is visited, in line with the half-symmetric
            // kind checked below.
            for (int m = 1; m <= l; ++m) {
                EXPECT_THAT(r.among1->Getij(l, m), NearRel(Correlation(*s1, l, *s1, m), 1e-12));
                EXPECT_THAT(r.among2->Getij(l, m), NearRel(Correlation(*s2, l, *s2, m), 1e-12));
            }
            // Covariance of every column with the score over the score's deviation.
            for (int c = 1; c <= p + q; ++c) {
                // Rows of the correlation table run through block 1 and then block 2. With p = 3,
                // c = 5 means column 2 of block 2.
                const Tmatrix& block = c <= p ? *r.b.Block1 : *r.b.Block2;
                const int col = c <= p ? c : c - p;
                double c1 = 0, c2 = 0, v1 = 0, v2 = 0;
                for (int i = 1; i <= n; ++i) {
                    // The products are summed without subtracting means, which is right only
                    // because the prepared blocks, and so the scores, are centred.
                    c1 += block.Getij(i, col) * s1->Getij(i, l);
                    c2 += block.Getij(i, col) * s2->Getij(i, l);
                    v1 += s1->Getij(i, l) * s1->Getij(i, l);
                    v2 += s2->Getij(i, l) * s2->Getij(i, l);
                }
                // The covariance c1 / (n - 1) over the deviation sqrt(v1 / (n - 1)) simplifies to
                // c1 / sqrt(v1 * (n - 1)). The column's own deviation is not divided out, so for
                // an unstandardised column this is not a true correlation, despite the title.
                EXPECT_THAT(r.corrWith1->Getij(c, l), NearRel(c1 / std::sqrt(v1 * (n - 1)), 1e-12));
                EXPECT_THAT(r.corrWith2->Getij(c, l), NearRel(c2 / std::sqrt(v2 * (n - 1)), 1e-12));
            }
        }
        EXPECT_EQ(r.among1->kind(), Tkind::HalfsSymmetric);
        EXPECT_EQ(r.corrWith1->nRows(), p + q);
        EXPECT_EQ(*r.corrWith1->RowLabs, *r.b.AllCovariances->RowLabs);
        EXPECT_THAT(*r.corrWith2->ColLabs, ElementsAre("D1", "D2", "D3"));
    }
}

TEST(AlignVectorSigns, NegativeColumnSumsTurnBothPartnersAround)
{
    Tmatrix A("A", Tkind::Rectangular, 2, 3), B("B", Tkind::Rectangular, 3, 3);
    const double a[2][3] = {{-1, 1, 0.5}, {0.5, -2, -0.5}}; // sums -0.5, -1, 0
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            A.Putij(i, j, a[i - 1][j - 1]);
    // Each value of B spells its own row and column, so a wrong column turned around would show.
    // All sums of B are positive, which proves that the signs of A alone decide: columns 1 and 2
    // turn, and 31 at (3, 1) becomes -31.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            B.Putij(i, j, 10 * i + j);
    AlignVectorSigns(A, B);
    EXPECT_EQ(A.Getij(1, 1), 1.0);
    EXPECT_EQ(A.Getij(2, 1), -0.5);
    EXPECT_EQ(A.Getij(2, 2), 2.0);
    EXPECT_EQ(A.Getij(1, 3), 0.5); // a sum of exactly 0 keeps the signs
    EXPECT_EQ(B.Getij(3, 1), -31.0);
    EXPECT_EQ(B.Getij(1, 2), -12.0);
    EXPECT_EQ(B.Getij(2, 3), 23.0);
}

TEST(TwoBlockPLS, TitlesFollowTheModeAndTheStandardisationOptions)
{
    // One row for each combination of options with the texts it must produce. A null variablesLine
    // means that the line is left out, as in Shape/Shape mode, where no variables exist. The width
    // is 11 when neither standardisation is on and 9 as soon as one is.
    struct Case {
        bool shapeShape, standardizeVariables, standardizePartialWarps;
        const char *variablesLine, *warpsLine, *cross, *vectors1, *vectors2, *vectorCorrs, *with1, *with2, *among;
        int width;
    } cases[] = {
        {false, true, false, "    Variables standardized.", "    Partial warp scores not standardized.",
         "Covariances between standardized variables and partial warps:", "Coefficients for standardized variables:",
         "Coefficients for weight matrix:", "Correlations between variable and shape vectors",
         "Correlations with variables vectors:", "Correlations with shape vectors:",
         "Correlations among variable and shape vectors:", 9},
        {false, false, false, "    Variables not standardized.", "    Partial warp scores not standardized.",
         "Covariances between variables and partial warps:", "Coefficients for unstandardized variables:",
         "Coefficients for weight matrix:", "Correlations between variable and shape vectors",
         "Correlations with variables vectors:", "Correlations with shape vectors:",
         "Correlations among variable and shape vectors:", 11},
        {false, true, true, "    Variables standardized.", "    Partial warp scores standardized.",
         "Correlations between variables and partial warps:", "Coefficients for standardized variables:",
         "Coefficients for standardized weight matrix:", "Correlations between variable and shape vectors",
         "Correlations with variables vectors:", "Correlations with shape vectors:",
         "Correlations among variable and shape vectors:", 9},
        {false, false, true, "    Variables not standardized.", "    Partial warp scores standardized.",
         "Covariances between variables and standardized partial warps:",
         "Coefficients for unstandardized variables:", "Coefficients for standardized weight matrix:",
         "Correlations between variable and shape vectors", "Correlations with variables vectors:",
         "Correlations with shape vectors:", "Correlations among variable and shape vectors:", 9},
        {true, false, true, nullptr, "    Partial warp scores standardized.",
         "Correlations between partial warps 1 and 2:", "Coefficients for standardized weight matrix 1:",
         "Coefficients for standardized weight matrix 2:", "Correlations between shape1 and shape2 vectors",
         "Correlations with shape1 vectors:", "Correlations with shape2 vectors:",
         "Correlations among shape1 and shape2 vectors:", 9},
        {true, false, false, nullptr, "    Partial warp scores not standardized.",
         "Covariance between partial warps 1 and 2:", "Coefficients for weight matrix 1:",
         "Coefficients for weight matrix 2:", "Correlations between shape1 and shape2 vectors",
         "Correlations with shape1 vectors:", "Correlations with shape2 vectors:",
         "Correlations among shape1 and shape2 vectors:", 11},
    };
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 12, 3, 4, 1, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cross);
        // The uniform flag follows the mode, so both of its header lines get exercised. The
        // detailed listing is on because the combined correlations named in c.among are printed
        // only then, and 0.25 makes the alpha line differ from its zero default in the other
        // tests.
        PlsOptions options{Mode(c.shapeShape), c.standardizeVariables, c.standardizePartialWarps, c.shapeShape, true,
                           0.25};
        const PlsRun r = RunPls(*pair.block1, *pair.block2, 2, options);
        std::vector<std::string> header{" ", "--- Partial least-squares analysis for 2 dimensions. ---",
                                        "    Alpha =  0.25000",
                                        c.shapeShape ? "    Uniform component included (linearized Procrustes estimate)."
                                                     : "    Uniform component not included."};
        if (c.variablesLine)
            header.push_back(c.variablesLine);
        header.push_back(c.warpsLine);
        header.push_back("");
        header.push_back(c.cross);
        // The slice below takes header.size() lines, so a shorter report must stop the test here.
        ASSERT_GE(r.lines.size(), header.size());
        EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + static_cast<long>(header.size())),
                  header);
        // C is printed with width 9 (6 decimals) or 11 (8 decimals).
        EXPECT_EQ(r.lines[header.size() + 1], std::string(static_cast<std::size_t>(c.width + 1), ' ') + "|" +
                                                   Format("%*s ", c.width, "PW1") + Format("%*s ", c.width, "PW2") +
                                                   Format("%*s ", c.width, "PW3") + Format("%*s ", c.width, "PW4"));
        for (const char* title : {c.vectors1, c.vectors2, c.vectorCorrs, c.with1, c.with2, c.among})
            EXPECT_TRUE(Contains(r.lines, title)) << title;
        EXPECT_TRUE(Contains(r.lines, "Linear combinations (normalized column vectors):"));
        // The matrices themselves carry the titles as their comments, so the titles are checked
        // there as well as in the printed lines.
        EXPECT_EQ(r.V1->comment(), c.vectors1);
        EXPECT_EQ(r.V2->comment(), c.vectors2);
        EXPECT_EQ(r.among1->comment(), c.shapeShape ? "Correlations among shape1 vectors:"
                                                    : "Correlations among variable vectors:");
        EXPECT_EQ(r.among2->comment(), c.shapeShape ? "Correlations among shape2 vectors:"
                                                    : "Correlations among shape vectors:");
        EXPECT_EQ(r.corrWith1->comment(), c.with1);
    }
}

TEST(TwoBlockPLS, ResidualCovariancesOfTheDetailedListingFollowTheirDoubleSum)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 15, 3, 5, 2, 1.0);
    for (bool standardized : {false, true}) {
        PlsOptions options{TAnalysisMode::VarShape, true, standardized, false, true, 0.0};
        const PlsRun r = RunPls(*pair.block1, *pair.block2, 2, options);
        // The larger block has 5 columns and 2 dimensions are kept, so 5 - 2 = 3 vectors are left
        // over to make the residual.
        const int p = 3, q = 5, nAll = 8, extra = r.b.nLargerBlock - 2;
        ASSERT_EQ(extra, 3);
        // Resid = T R T with T = X X', X the vectors beyond the first k.
        std::vector<double> X(static_cast<std::size_t>(nAll * extra), 0.0);
        // X is stored column by column with 8 rows each, block 1 in the first 3 and block 2 in the
        // other 5. The left-over vectors are numbers 3 to 5, read through col() because they lie
        // beyond the dimensions asked for.
        for (int c = 1; c <= extra; ++c) {
            const int l = 2 + c;
            // Block 1 has just 3 vectors of its own, so it contributes only for l = 3; for l = 4
            // and 5 its rows in X stay 0 while block 2 still fills rows 4 to 8.
            for (int i = 1; i <= p && l <= p; ++i)
                X[static_cast<std::size_t>((c - 1) * nAll + i - 1)] = r.V1->col(l)[i - 1];
            for (int i = 1; i <= q && l <= q; ++i)
                X[static_cast<std::size_t>((c - 1) * nAll + p + i - 1)] = r.V2->col(l)[i - 1];
        }
        // One element of X X', with a and b counted from 1. It is recomputed on every call, which
        // is affordable at 8 x 8.
        auto T = [&](int a, int b) {
            double s = 0;
            for (int c = 0; c < extra; ++c)
                s += X[static_cast<std::size_t>(c * nAll + a - 1)] * X[static_cast<std::size_t>(c * nAll + b - 1)];
            return s;
        };
        Tmatrix expected("Residual covariances:", Tkind::HalfsSymmetric, nAll, nAll);
        expected.RowLabs = std::make_unique<LabelList>(*r.b.AllCovariances->RowLabs);
        // Only the lower half is filled; the matrix is half-symmetric and T R T is symmetric when
        // R is.
        for (int a = 1; a <= nAll; ++a)
            for (int b = 1; b <= a; ++b) {
                double s = 0;
                for (int i = 1; i <= nAll; ++i)
                    for (int t = 1; t <= nAll; ++t)
                        s += T(a, i) * r.b.AllCovariances->Getij(i, t) * T(t, b);
                expected.Putij(a, b, s);
            }
        ReportLines printed;
        // The expected matrix goes through the same print as the report, so the comparison is of
        // text. With both blocks standardised the numbers take 8 characters and 4 decimals,
        // otherwise 11 and 8.
        expected.print(printed.proc(), standardized ? 8 : 11, standardized ? 4 : 8);
        const auto at = Find(r.lines, "Residual covariances:");
        ASSERT_NE(at, r.lines.end());
        // The printed matrix starts with one line ahead of its title, so the slice of the report
        // begins at the line before the match.
        EXPECT_EQ(std::vector<std::string>(at - 1, at - 1 + static_cast<long>(printed.lines.size())), printed.lines);
        // The combined score correlations come before, rows labelled D1 D2 D1 D2.
        const auto s = Find(r.lines, "Correlations among variable and shape vectors:");
        ASSERT_NE(s, r.lines.end());
        // Data rows start four lines below the title. The first holds only its diagonal, a score's
        // correlation with itself; the fourth, at 7, is the second D2, belonging to block 2.
        EXPECT_EQ(*(s + 4), "      D1 | 1.00000 ");
        EXPECT_EQ((s + 7)->substr(0, 10), "      D2 |");
    }
}

TEST(TwoBlockPLS, AsManyDimensionsAsTheLargerBlockLeaveNoResidual)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 10, 3, 3, 2, 1.0);
    // Three dimensions out of a larger block of 3 leave 3 - 3 = 0 vectors for the residual, so the
    // table is still printed but holds zeros.
    const PlsRun r = RunPls(*pair.block1, *pair.block2, 3, {TAnalysisMode::VarShape, true, true, false, true, 0.0});
    ASSERT_EQ(r.b.nLargerBlock, 3);
    const auto at = Find(r.lines, "Residual covariances:");
    ASSERT_NE(at, r.lines.end());
    EXPECT_EQ(*(at + 4), "      v1 |  0.0000 ");
    // Sixth and last row of the table, after v1 to v3, PW1 and PW2. Being the last row of a lower
    // half, it shows all six columns.
    EXPECT_EQ(*(at + 9), "     PW3 |  0.0000   0.0000   0.0000   0.0000   0.0000   0.0000 ");
}

TEST(TwoBlockPLS, WithoutDetailedListingNeitherCombinedCorrelationsNorResidualsArePrinted)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 10, 3, 4, 2, 1.0);
    RecordingProgress progress;
    const PlsRun r = RunPls(*pair.block1, *pair.block2, 2, VarShape(), progress);
    EXPECT_FALSE(Contains(r.lines, "Residual covariances:"));
    EXPECT_FALSE(Contains(r.lines, "Correlations among variable and shape vectors:"));
    // The correlations with each set of vectors do not depend on the detailed listing.
    EXPECT_TRUE(Contains(r.lines, "Correlations with shape vectors:"));
    // The exact steps are pinned down, so adding or moving a gauge update in TwoBlockPLS means
    // changing this list. It ends at 90, leaving the rest to ComputeScores.
    EXPECT_THAT(progress.gauge, ElementsAre(35, 45, 50, 55, 60, 70, 90));
    EXPECT_EQ(progress.shows, 1);
    EXPECT_EQ(progress.hides, 1);
    EXPECT_EQ(progress.busy, 0);
}
