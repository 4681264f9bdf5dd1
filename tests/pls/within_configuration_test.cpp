// Blocks of one configuration: the PLS of two blocks against a direct
// computation on the same jointly aligned coordinates, the pairwise
// statistics of three blocks against three two-block runs, the refusals, the
// re-fit test's independence of the thread count and its null distribution,
// and a cancelled test.
#include "model/ezel_exception.h"
#include "numeric/decompositions.h"
#include "pls/bootstrap_engine.h"
#include "pls/within_configuration.h"
#include "block_configurations.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

// The tangent coordinates of `landmarks`, each column centred on its mean:
// a block's variables computed directly.
std::unique_ptr<Tmatrix> CentredBlock(const TdataList& aligned, const std::vector<int>& landmarks)
{
    auto X = BlockCoordinates(aligned, landmarks);
    const int n = X->nRows();
    for (int c = 1; c <= X->nCols(); ++c) {
        double m = 0.0;
        for (int i = 1; i <= n; ++i)
            m += X->Getij(i, c);
        for (int i = 1; i <= n; ++i)
            X->Putij(i, c, X->Getij(i, c) - m / n);
    }
    return X;
}

class CancelAfter : public Progress {
public:
    explicit CancelAfter(int points) : left_(points) {}
    bool Canceled() override { return --left_ < 0; }

private:
    int left_;
};

} // namespace

TEST(WithinConfiguration, PlsOfTwoBlocksEqualsTheDirectPlsOfTheJointlyAlignedCoordinates)
{
    std::mt19937_64 rng(PlsTestSeed());
    auto data = Configurations(rng, 40, 12, {1, 2, 3, 7, 8}, 0.05, 0.02);
    const LandmarkBlocks blocks{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11, 12}};
    WithinOptions options;
    const WithinAnalysis a = AnalyseWithin(*data, blocks, options, NoProgress());

    // Directly: the superimposition of the whole configuration, the tangent
    // coordinates of each block centred, C = X1'X2 / (n - 1), its SVD.
    std::unique_ptr<TdataList> copy;
    data->CopyTo(copy);
    const Superimposition s = ComputeConsensus(*copy, options.consensus, NoProgress());
    const int n = 40, p = 10, q = 14;
    auto X1 = CentredBlock(*s.aligned, blocks[0]);
    auto X2 = CentredBlock(*s.aligned, blocks[1]);
    auto C = std::make_unique<Tmatrix>("C", Tkind::Rectangular, q, q);
    for (int a1 = 1; a1 <= p; ++a1)
        for (int b = 1; b <= q; ++b) {
            double sum = 0.0;
            for (int i = 1; i <= n; ++i)
                sum += X1->Getij(i, a1) * X2->Getij(i, b);
            C->Putij(a1, b, sum / (n - 1));
        }
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> V;
    SVD(C, q, q, w, V);
    ASSERT_EQ(a.pls.blocks.nDims, 10) << SeedNote();
    for (int k = 1; k <= 10; ++k)
        EXPECT_NEAR(a.pls.decomposition.SingularValues->geti(k), w->geti(k), 1e-12 * w->geti(1)) << k << SeedNote();
    // The first pair of scores, correlated directly.
    std::vector<double> s1(n), s2(n);
    for (int i = 1; i <= n; ++i) {
        for (int c = 1; c <= p; ++c)
            s1[static_cast<std::size_t>(i - 1)] += X1->Getij(i, c) * C->Getij(c, 1);
        for (int c = 1; c <= q; ++c)
            s2[static_cast<std::size_t>(i - 1)] += X2->Getij(i, c) * V->Getij(c, 1);
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        sxy += s1[static_cast<std::size_t>(i)] * s2[static_cast<std::size_t>(i)];
        sxx += s1[static_cast<std::size_t>(i)] * s1[static_cast<std::size_t>(i)];
        syy += s2[static_cast<std::size_t>(i)] * s2[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(a.pls.decomposition.VectorCorrs->geti(1), std::abs(sxy) / std::sqrt(sxx * syy), 1e-10) << SeedNote();
    EXPECT_NEAR(a.pairwise.at(0).rpls, a.pls.decomposition.VectorCorrs->geti(1), 1e-12);
    // The labels name the landmarks.
    EXPECT_EQ(a.pls.blocks.Block1->ColLabel(1), "x1");
    EXPECT_EQ(a.pls.blocks.Block2->ColLabel(4), "y7");
    // The aligned blocks do not have mean 0, so the centring matters.
    EXPECT_GT(std::abs(a.summaries[0].columns[0].mean), 0.01);
}

TEST(WithinConfiguration, PairwiseStatisticsOfThreeBlocksEqualThreeTwoBlockRuns)
{
    std::mt19937_64 rng(PlsTestSeed() + 1);
    auto data = Configurations(rng, 25, 10, {1, 2, 5, 6}, 0.05, 0.03);
    const LandmarkBlocks blocks{{1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}};
    WithinOptions options;
    for (bool refit : {true, false}) {
        const WithinAnalysis three = AnalyseWithin(*data, blocks, options, NoProgress());
        RandomGenerator generator(7);
        const WithinTestOptions test{refit, 49, 2};
        const WithinPermutationResult r = WithinPermutationTest(three, options, test, generator, NoProgress());
        ASSERT_EQ(r.pairs.size(), 3u);
        double sum = 0.0;
        for (const PairTest& t : r.pairs) {
            const LandmarkBlocks two{blocks[static_cast<std::size_t>(t.observed.i - 1)],
                                     blocks[static_cast<std::size_t>(t.observed.j - 1)]};
            const WithinAnalysis pair = AnalyseWithin(*data, two, options, NoProgress());
            EXPECT_NEAR(pair.pairwise.at(0).rpls, t.observed.rpls, 1e-12);
            EXPECT_NEAR(pair.pairwise.at(0).rv, t.observed.rv, 1e-12);
            RandomGenerator replay(t.seedBefore);
            const WithinPermutationResult one = WithinPermutationTest(pair, options, test, replay, NoProgress());
            EXPECT_EQ(one.pairs.at(0).count, t.count) << "refit " << refit << " pair " << t.observed.i << t.observed.j;
            EXPECT_NEAR(one.pairs.at(0).z, t.z, 1e-12);
            sum += t.observed.rpls;
        }
        EXPECT_NEAR(three.meanRpls, sum / 3, 1e-15);
        EXPECT_GE(r.meanCount, 1);
        EXPECT_NEAR(r.meanP, r.meanCount / 50.0, 1e-15);
    }
}

TEST(WithinConfiguration, RefusesBlocksThatDoNotFitAndCoordinatesThatDoNotVary)
{
    struct Case {
        LandmarkBlocks blocks;
        int pair1, pair2;
        const char* message;
    } cases[] = {
        {{{1, 2, 3}}, 1, 2, "A partition needs at least two blocks"},
        {{{1, 2}, {3}}, 1, 2, "Block 2 has fewer than two landmarks"},
        {{{1, 2}, {3, 9}}, 1, 2, "Landmark 9 of block 2 is beyond the 8 landmarks of the data"},
        {{{1, 2}, {2, 3}}, 1, 2, "Landmark 2 is in blocks 1 and 2"},
        {{{1, 2}, {3, 4}}, 1, 3, "The pair 1,3 is not two different blocks of 1 to 2"},
    };
    for (const Case& c : cases) {
        try {
            CheckBlocks(c.blocks, 8, c.pair1, c.pair2);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const EzelException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    Tmatrix X("b", Tkind::Rectangular, 3, 4);
    X.ColLabs = std::make_unique<LabelList>(LabelList{"x2", "y2", "x3", "y3"});
    for (int i = 1; i <= 3; ++i) {
        X.Putij(i, 1, i);
        X.Putij(i, 2, i * i);
        X.Putij(i, 3, 0.25);
        X.Putij(i, 4, -i);
    }
    try {
        CenterBlock(X, 2);
        ADD_FAILURE() << "a constant coordinate was accepted";
    } catch (const EzelException& e) {
        EXPECT_EQ(std::string(e.what()), "Coordinate x3 of block 2 does not vary");
    }
}

TEST(WithinConfiguration, TestCountsAreReproducibleAndIndependentOfTheThreads)
{
    std::mt19937_64 rng(PlsTestSeed() + 2);
    auto data = Configurations(rng, 20, 9, {1, 2, 6, 7}, 0.04, 0.03);
    const LandmarkBlocks blocks{{1, 2, 3, 4}, {5, 6, 7, 8, 9}};
    WithinOptions options;
    const WithinAnalysis a = AnalyseWithin(*data, blocks, options, NoProgress());
    auto run = [&](int threads, std::uint32_t& seedAfter) {
        RandomGenerator generator(0);
        WithinPermutationResult r = WithinPermutationTest(a, options, {true, 99, threads}, generator, NoProgress());
        seedAfter = generator.seed();
        return r;
    };
    std::uint32_t s1 = 0, s4 = 0;
    const WithinPermutationResult one = run(1, s1), four = run(4, s4);
    EXPECT_EQ(s1, s4);
    EXPECT_NE(s1, 0u);
    ASSERT_EQ(one.axes.correlations.size(), four.axes.correlations.size());
    for (std::size_t k = 0; k < one.axes.correlations.size(); ++k)
        EXPECT_EQ(one.axes.correlations[k].count, four.axes.correlations[k].count);
    for (std::size_t t = 0; t < one.axes.kept.size(); ++t)
        EXPECT_EQ(one.axes.kept[t].firstCorrelation, four.axes.kept[t].firstCorrelation);
    EXPECT_EQ(one.rvCount, four.rvCount);
    // Round 0 is the observed analysis.
    EXPECT_NEAR(one.axes.kept[0].firstCorrelation, a.pls.decomposition.VectorCorrs->geti(1), 1e-12);
    EXPECT_EQ(one.axes.correlations.size(), static_cast<std::size_t>(a.pls.blocks.nDims));
}

TEST(WithinConfiguration, ACancelledTestLeavesTheGeneratorAsItWas)
{
    std::mt19937_64 rng(PlsTestSeed() + 3);
    auto data = Configurations(rng, 15, 8, {}, 0.0, 0.05);
    WithinOptions options;
    const WithinAnalysis a = AnalyseWithin(*data, {{1, 2, 3, 4}, {5, 6, 7, 8}}, options, NoProgress());
    RandomGenerator generator(12345);
    CancelAfter cancel(1);
    EXPECT_THROW(WithinPermutationTest(a, options, {true, 999, 1}, generator, cancel), OperationCanceled);
    EXPECT_EQ(generator.seed(), 12345u);
    CancelAfter early(0);
    EXPECT_THROW(AnalyseWithin(*data, {{1, 2, 3, 4}, {5, 6, 7, 8}}, options, early), OperationCanceled);
}

struct NullSummary {
    double D;     // Kolmogorov-Smirnov distance of the p-values from the uniform
    int rejected; // data sets with p <= 0.05
};

// The r-PLS test of `sets` seeded data sets of independent blocks (30
// specimens, nLM landmarks, the first half one block), 99 rounds each.
NullSummary NullPValues(bool refit, int nLM, int sets)
{
    const int rounds = 99;
    std::vector<int> counts;
    std::mt19937_64 rng(PlsTestSeed() + 4);
    LandmarkBlocks blocks(2);
    for (int l = 1; l <= nLM; ++l)
        blocks[l <= nLM / 2 ? 0 : 1].push_back(l);
    WithinOptions options;
    for (int d = 0; d < sets; ++d) {
        auto data = Configurations(rng, 30, nLM, {}, 0.0, 0.05);
        const WithinAnalysis a = AnalyseWithin(*data, blocks, options, NoProgress());
        RandomGenerator generator(static_cast<std::uint32_t>(d) * 7919u + 1u);
        counts.push_back(WithinPermutationTest(a, options, {refit, rounds, 0}, generator, NoProgress()).pairs.at(0).count);
    }
    // P(count <= c) = c / (rounds + 1) under the null.
    NullSummary out{0.0, 0};
    for (int c = 1; c <= rounds + 1; ++c) {
        const auto below = std::count_if(counts.begin(), counts.end(), [c](int x) { return x <= c; });
        out.D = std::max(out.D, std::abs(static_cast<double>(below) / sets - static_cast<double>(c) / (rounds + 1)));
        if (c == 5)
            out.rejected = static_cast<int>(below);
    }
    return out;
}

// Under independent blocks the joint fit alone makes the blocks covary, so
// permuting the rows of the common superimposition's coordinates rejects far
// too often on a small configuration; the re-fit in every round carries most
// of that share into the null distribution. (On 30 specimens x 8 landmarks
// neither scheme's p-values are uniform: the aligned coordinates a round
// permutes have lost the part of their variation that the first fit
// removed.)
TEST(WithinConfiguration, RefitTestIsCloserToUniformThanRowPermutationUnderIndependentBlocks)
{
    const NullSummary refit = NullPValues(true, 8, 150), rows = NullPValues(false, 8, 150);
    EXPECT_LT(refit.D, rows.D) << SeedNote();
    EXPECT_LT(refit.rejected, rows.rejected) << SeedNote();
    // Many landmarks dilute the share of the fit: the re-fit test comes near
    // the nominal 5 %.
    const NullSummary many = NullPValues(true, 24, 100);
    EXPECT_LE(many.rejected, 10) << "of 100; " << SeedNote();
}

// The prediction of the whole configuration against a direct computation:
// every landmark of the pair's blocks moved by the position's combination of
// its block's vectors, found through the vectors' row labels ("x3", "y3"),
// the landmarks in no block left exactly at the consensus.
TEST(WithinConfiguration, PredictionMovesEachBlockByItsOwnEstimateAndLeavesTheOtherLandmarks)
{
    std::mt19937_64 rng(PlsTestSeed() + 5);
    auto data = Configurations(rng, 30, 12, {1, 2, 7, 8}, 0.05, 0.02);
    // Landmarks 6 and 12 are in no block, 7 and 8 in the block outside the pair.
    const LandmarkBlocks blocks{{1, 2, 3, 4, 5}, {9, 10, 11}, {7, 8}};
    WithinOptions options;
    options.pair1 = 1;
    options.pair2 = 2;
    const WithinAnalysis a = AnalyseWithin(*data, blocks, options, NoProgress());
    const TSpecimen& consensus = *a.joint.superimposition.consensus;
    const Tmatrix& V1 = *a.pls.decomposition.Vectors1;
    const Tmatrix& V2 = *a.pls.decomposition.Vectors2;
    const Tmatrix& S1 = *a.pls.scores.Scores1;
    const Tmatrix& S2 = *a.pls.scores.Scores2;
    auto sd = [](const Tmatrix& S, int d) {
        double m = 0, ss = 0;
        for (int i = 1; i <= S.nRows(); ++i)
            m += S.Getij(i, d);
        m /= S.nRows();
        for (int i = 1; i <= S.nRows(); ++i)
            ss += (S.Getij(i, d) - m) * (S.Getij(i, d) - m);
        return std::sqrt(ss / (S.nRows() - 1));
    };
    struct Case {
        int x, y;
        Tcoords pos2;
    } cases[] = {{1, 2, {0.03, -0.02}}, {2, 1, {-0.01, 0.04}}, {1, 1, {0.05, 0.0}}, {3, 2, {0.02, 0.02}}};
    for (const Case& c : cases) {
        const std::unique_ptr<Txy> predicted = PredictWithin(a, c.pos2, c.x, c.y);
        ASSERT_EQ(predicted->n(), 12);
        // Block 1 sits at the position carried across by the scores' spreads.
        const Tcoords pos1{c.pos2.x * sd(S1, c.x) / sd(S2, c.x),
                           c.x == c.y ? 0.0 : c.pos2.y * sd(S1, c.y) / sd(S2, c.y)};
        std::vector<double> expected(24);
        for (int l = 1; l <= 12; ++l) {
            expected[static_cast<std::size_t>(2 * l - 2)] = consensus.getXY3(l, 1);
            expected[static_cast<std::size_t>(2 * l - 1)] = consensus.getXY3(l, 2);
        }
        for (const auto& [V, pos] : {std::pair{&V1, pos1}, std::pair{&V2, c.pos2}})
            for (int r = 1; r <= V->nRows(); ++r) {
                const std::string label = V->RowLabel(r);
                const int l = std::stoi(label.substr(1));
                double shift = V->Getij(r, c.x) * pos.x;
                if (c.x != c.y)
                    shift += V->Getij(r, c.y) * pos.y;
                expected[static_cast<std::size_t>(2 * l - (label[0] == 'x' ? 2 : 1))] += shift;
            }
        for (int l = 1; l <= 12; ++l) {
            EXPECT_NEAR(predicted->data()[l - 1].x, expected[static_cast<std::size_t>(2 * l - 2)], 1e-14)
                << "landmark " << l << " axes " << c.x << "," << c.y << SeedNote();
            EXPECT_NEAR(predicted->data()[l - 1].y, expected[static_cast<std::size_t>(2 * l - 1)], 1e-14)
                << "landmark " << l << SeedNote();
        }
        for (int l : {6, 7, 8, 12}) {
            EXPECT_EQ(predicted->data()[l - 1].x, consensus.getXY3(l, 1)) << l;
            EXPECT_EQ(predicted->data()[l - 1].y, consensus.getXY3(l, 2)) << l;
        }
        // The vectors are orthonormal: the displacement of block 2 has the
        // position itself as its scores.
        double along = 0.0;
        for (int m = 0; m < 3; ++m) {
            const int l = blocks[1][static_cast<std::size_t>(m)];
            along += (predicted->data()[l - 1].x - consensus.getXY3(l, 1)) * V2.Getij(2 * m + 1, c.x) +
                     (predicted->data()[l - 1].y - consensus.getXY3(l, 2)) * V2.Getij(2 * m + 2, c.x);
        }
        EXPECT_NEAR(along, c.pos2.x, 1e-14);
    }
    EXPECT_THROW(PredictWithin(a, {0.0, 0.0}, 1, a.pls.blocks.nDims + 1), EzelException);
    // Each landmark's block, for drawing the blocks apart.
    EXPECT_EQ(LandmarkBlockNumbers(blocks, 12), (std::vector<int>{1, 1, 1, 1, 1, 0, 3, 3, 2, 2, 2, 0}));
}

// The bootstrap of this mode superimposes every resample again: one
// resample, redone by hand (the specimens the bootstrap's generator draws,
// a new superimposition of them, the pair's blocks centred, the SVD of their
// cross-covariance), gives its singular values; and the intervals do not
// depend on the threads.
TEST(WithinConfiguration, ExtendedStatisticsSuperimposeEveryBootstrapResampleAgain)
{
    std::mt19937_64 rng(PlsTestSeed() + 6);
    auto data = Configurations(rng, 25, 10, {1, 2, 6, 7}, 0.05, 0.03);
    const LandmarkBlocks blocks{{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}};
    WithinOptions options;
    const WithinAnalysis a = AnalyseWithin(*data, blocks, options, NoProgress());
    RandomGenerator generator(0);
    const WithinPermutationResult test = WithinPermutationTest(a, options, {true, 49, 2}, generator, NoProgress());
    BootstrapOptions bo;
    bo.replicates = 40;
    bo.threads = 1;
    const std::optional<ExtendedStatistics> one = WithinExtendedStatistics(a, options, &test, bo, NoProgress());
    bo.threads = 3;
    const std::optional<ExtendedStatistics> three = WithinExtendedStatistics(a, options, &test, bo, NoProgress());
    ASSERT_TRUE(one && three);
    EXPECT_EQ(one->bootstrap.values, three->bootstrap.values);
    EXPECT_NEAR(one->rv, RVCoefficient(a.pls), 1e-12);
    ASSERT_TRUE(one->permutations);
    EXPECT_EQ(one->permutations->rvTest.count, test.rvCount);
    EXPECT_EQ(one->permutations->rv.used, 49);
    EXPECT_EQ(one->permutations->correlations.size(), test.axes.correlations.size());
    const int k = a.pls.blocks.nDims, width = 3 * k + 1;
    ASSERT_EQ(one->bootstrap.values.size(), static_cast<std::size_t>(40 * width));
    EXPECT_NEAR(one->bootstrap.singularValues[0].observed, a.pls.decomposition.SingularValues->geti(1),
                1e-12 * a.pls.decomposition.SingularValues->geti(1));

    // The first resample by hand.
    const int n = 25;
    const pls_detail::BootstrapProblem problem{*a.pls.blocks.Block1, *a.pls.blocks.Block2, n, 8, 12, k, false, false};
    RandomGenerator draws(kBootstrapSeed);
    pls_detail::ResampleSource source(problem, draws);
    std::vector<std::int32_t> rows(n);
    source.Next(rows.data());
    auto resample = std::make_unique<TdataList>();
    for (int i = 0; i < n; ++i) {
        auto s = std::make_unique<TSpecimen>(10, 2);
        for (int l = 1; l <= 10; ++l)
            for (int d = 1; d <= 2; ++d)
                s->putXY3(l, d, a.joint.unprojected->Item(rows[static_cast<std::size_t>(i)] + 1).getXY3(l, d));
        s->Centroids();
        resample->Add(std::move(s));
    }
    const Superimposition fit = ComputeConsensus(*resample, options.consensus, NoProgress());
    auto X1 = CentredBlock(*fit.aligned, blocks[0]);
    auto X2 = CentredBlock(*fit.aligned, blocks[1]);
    auto C = std::make_unique<Tmatrix>("C", Tkind::Rectangular, 12, 12);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 12; ++c) {
            double sum = 0.0;
            for (int i = 1; i <= n; ++i)
                sum += X1->Getij(i, r) * X2->Getij(i, c);
            C->Putij(r, c, sum / (n - 1));
        }
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> V;
    SVD(C, 12, 12, w, V);
    for (int l = 1; l <= 3; ++l)
        EXPECT_NEAR(one->bootstrap.values[static_cast<std::size_t>(l - 1)], w->geti(l), 1e-10 * w->geti(1))
            << "singular value " << l << SeedNote();
    // Keeping the first superimposition (the other modes' bootstrap) gives
    // other values: the re-fit is what this mode's resamples vary.
    const std::optional<BootstrapResult> kept =
        Bootstrap({*a.pls.blocks.Block1, *a.pls.blocks.Block2, false, false, k}, bo, NoProgress());
    ASSERT_TRUE(kept);
    EXPECT_GT(std::abs(kept->values[0] - one->bootstrap.values[0]), 1e-9 * w->geti(1));

    // The report names the scheme and the blocks.
    const std::vector<std::string> lines = WithinExtendedReport(*one, a);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("(Specimens drawn with replacement; each resample's whole configuration is"));
    EXPECT_TRUE(has(" superimposed again and its blocks centred on their own means;"));
    EXPECT_TRUE(has("Correlations between the vectors of blocks 1 and 2:"));
    EXPECT_TRUE(has("(RV of each re-fitted or permuted round >= observed; counts include observed)"));
    EXPECT_FALSE(has("(Specimens drawn with replacement; the superimposition is kept as computed,"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("RV coefficient of blocks 1 and 2 =", 0) == 0; }));

    // Cancelled, it gives nothing.
    CancelAfter cancel(0);
    bo.replicates = 999;
    EXPECT_FALSE(WithinExtendedStatistics(a, options, &test, bo, cancel));
}
