// The bootstrap: every replicate against a straightforward single-threaded
// loop (resampled blocks built row by row, prepared again, one padded SVD of
// the cross-covariance), the same results for any number of threads and
// every cross-product kernel, redrawn resamples, the observed sample as PLS
// computed it, and cancellation.
#include "common/test_support.h"
#include "numeric/decompositions.h"
#include "pls/bootstrap_engine.h"
#include "pls/extended_statistics.h"
#include "pls/two_block_pls.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Each replicate fills one row: k singular values, k percentages of the squared covariance, k
// correlations, then one RV value. With k = 3 a row has 10 values, and the correlation of
// dimension 2 sits at offset 2 * 3 + 1 = 7.
struct PlainBootstrap {
    std::vector<double> values; // replicates x (3k + 1), as BootstrapResult::values
    // Counts rejected resamples, not replicates, so one replicate can add several.
    int redrawn = 0;
};

// Exact comparison is enough here: resampled rows are copies of stored values, so a repeated
// specimen gives identical doubles. A matrix of a single row counts as invariant, because the
// inner loop never runs.
bool HasInvariantColumn(const Tmatrix& m)
{
    for (int j = 1; j <= m.nCols(); ++j) {
        bool invariant = true;
        for (int i = 2; i <= m.nRows() && invariant; ++i)
            invariant = m.Getij(i, j) == m.Getij(1, j);
        if (invariant)
            return true;
    }
    return false;
}

// Centres every column and divides it by its standard deviation (n - 1) when asked.
void Prepare(Tmatrix& m, bool standardize)
{
    const int n = m.nRows();
    for (int j = 1; j <= m.nCols(); ++j) {
        double mean = 0.0;
        for (int i = 1; i <= n; ++i)
            mean += m.Getij(i, j);
        mean /= n;
        double ss = 0.0;
        for (int i = 1; i <= n; ++i)
            ss += (m.Getij(i, j) - mean) * (m.Getij(i, j) - mean);
        // An invariant column would give sd = 0 and a division by zero, which is why PlainLoop
        // rejects such resamples before it calls this. Values 1, 2, 3 have mean 2, ss 2 and sd 1,
        // and become -1, 0, 1.
        const double sd = standardize ? std::sqrt(ss / (n - 1)) : 1.0;
        for (int i = 1; i <= n; ++i)
            m.Putij(i, j, (m.Getij(i, j) - mean) / sd);
    }
}

// A' B / (n - 1).
std::vector<std::vector<double>> Covariances(const Tmatrix& A, const Tmatrix& B)
{
    // The result is a covariance only if the columns of both matrices are centred already, as
    // Prepare leaves them; nothing is subtracted here. Both matrices must hold the same specimens
    // in the same rows.
    std::vector<std::vector<double>> S(static_cast<std::size_t>(A.nCols()),
                                       std::vector<double>(static_cast<std::size_t>(B.nCols()), 0.0));
    for (int a = 1; a <= A.nCols(); ++a)
        for (int b = 1; b <= B.nCols(); ++b) {
            double s = 0.0;
            for (int i = 1; i <= A.nRows(); ++i)
                s += A.Getij(i, a) * B.Getij(i, b);
            S[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)] = s / (A.nRows() - 1);
        }
    return S;
}

// The squared Frobenius norm. PlainLoop builds the RV coefficient from it: the norm of R12 over
// the root of the product of those of R11 and R22.
double SumOfSquares(const std::vector<std::vector<double>>& S)
{
    double s = 0.0;
    for (const auto& row : S)
        for (double x : row)
            s += x * x;
    return s;
}

// u' S u for column c of the matrix V (its first S.size() rows).
double Quadratic(const std::vector<std::vector<double>>& S, const Tmatrix& V, int c)
{
    // With S the covariance matrix of a block, this is the variance of that block's scores along
    // the vector. V comes from the padded decomposition and may have more rows than S; the extra
    // rows are not read.
    double s = 0.0;
    for (std::size_t a = 0; a < S.size(); ++a)
        for (std::size_t b = 0; b < S.size(); ++b)
            s += V.Getij(static_cast<int>(a) + 1, c) * S[a][b] * V.Getij(static_cast<int>(b) + 1, c);
    return s;
}

// The bootstrap written out plainly: each specimen number is floor(x * n)
// for the generator's next x; resamples with an invariant column are drawn again.
PlainBootstrap PlainLoop(const PreparedBlocks& b, int replicates, std::uint32_t seed)
{
    const int n = b.Block1->nRows(), p = b.p, q = b.q, k = b.nDims, s = std::max(p, q);
    RandomGenerator generator(seed);
    PlainBootstrap out;
    // A replicate is drawn, prepared, decomposed and appended before the next one starts, so the
    // rows of the result follow the order of the generator's stream.
    for (int r = 0; r < replicates; ++r) {
        Tmatrix X1("x1", Tkind::Rectangular, n, p), X2("x2", Tkind::Rectangular, n, q);
        for (;;) {
            for (int i = 1; i <= n; ++i) {
                // One number is taken per specimen and used for both blocks, which keeps the two
                // halves of a specimen together. With n = 25, x = 0.5 gives floor(12.5) + 1 = row
                // 13. Drawing in another order, or once per block, would give resamples other than
                // those of the engine.
                const int row = static_cast<int>(std::floor(generator.Next() * n)) + 1;
                for (int j = 1; j <= p; ++j)
                    X1.Putij(i, j, b.Block1->Getij(row, j));
                for (int j = 1; j <= q; ++j)
                    X2.Putij(i, j, b.Block2->Getij(row, j));
            }
            // A rejected resample has used up its n numbers, and the next attempt goes on from
            // there in the stream. The loop has no limit of its own, so it needs blocks in which
            // every column varies.
            if (!HasInvariantColumn(X1) && !HasInvariantColumn(X2))
                break;
            ++out.redrawn;
        }
        // Means and standard deviations are taken anew from the resample; those of the full sample
        // no longer fit once specimens are repeated or left out.
        Prepare(X1, b.standardize1);
        Prepare(X2, b.standardize2);
        const auto R11 = Covariances(X1, X1), R22 = Covariances(X2, X2), R12 = Covariances(X1, X2);
        // The cross-covariance (or its transpose when p < q) padded into s x s, as PLS decomposes it.
        auto A = std::make_unique<Tmatrix>("C", Tkind::Rectangular, s, s);
        // The larger block always supplies the rows. With p = 4 and q = 9, the covariance of
        // variable 2 of block 1 with variable 7 of block 2 goes to A(7, 2), and columns 5 to 9 are
        // padding.
        for (int a = 1; a <= p; ++a)
            for (int c = 1; c <= q; ++c) {
                const double v = R12[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(c - 1)];
                if (p < q)
                    A->Putij(c, a, v);
                else
                    A->Putij(a, c, v);
            }
        std::unique_ptr<TVect> w;
        std::unique_ptr<Tmatrix> V;
        // A is overwritten with the left vectors and V receives the right ones. After a transposed
        // input the left vectors belong to block 2, hence the swap below.
        SVD(A, s, s, w, V);
        const Tmatrix& U1 = p < q ? *V : *A; // block-1 vectors
        const Tmatrix& U2 = p < q ? *A : *V; // block-2 vectors
        // The sum runs over all s singular values, not just the k reported ones, so the
        // percentages are shares of the whole squared covariance and need not add up to 100.
        double total = 0.0;
        for (int l = 1; l <= s; ++l)
            total += w->geti(l) * w->geti(l);
        std::vector<double> row(static_cast<std::size_t>(3 * k + 1));
        for (int l = 1; l <= k; ++l) {
            const double wl = w->geti(l), share = wl * wl / total;
            // A dimension with practically no covariance has arbitrary vectors, and its
            // correlation could become 0 / 0. Its percentage and correlation are set to zero,
            // while the singular value itself is kept as computed.
            const bool empty = share <= 1e-12;
            row[static_cast<std::size_t>(l - 1)] = wl;
            row[static_cast<std::size_t>(k + l - 1)] = empty ? 0.0 : 100.0 * share;
            // The singular value is the covariance of the two score vectors, so dividing it by the
            // root of the product of their variances gives their correlation.
            row[static_cast<std::size_t>(2 * k + l - 1)] =
                empty ? 0.0 : wl / std::sqrt(Quadratic(R11, U1, l) * Quadratic(R22, U2, l));
        }
        row[static_cast<std::size_t>(3 * k)] = SumOfSquares(R12) / std::sqrt(SumOfSquares(R11) * SumOfSquares(R22));
        out.values.insert(out.values.end(), row.begin(), row.end());
    }
    return out;
}

PlsBlocks BlocksOf(const PreparedBlocks& b) { return {*b.Block1, *b.Block2, b.standardize1, b.standardize2, b.nDims}; }

// Leaves the seed at its default, which the comparison with PlainLoop relies on. A cancelled run
// becomes an exception, so callers can use the result without checking for an empty one.
BootstrapResult RunBootstrap(const PreparedBlocks& b, int replicates, int threads, Progress& progress = NoProgress())
{
    BootstrapOptions options;
    options.replicates = replicates;
    options.threads = threads;
    std::optional<BootstrapResult> r = Bootstrap(BlocksOf(b), options, progress);
    if (!r)
        throw std::runtime_error("cancelled");
    return *r;
}

// One shape of the problem: n specimens, p and q columns in the two blocks, and k dimensions to
// report.
struct Case {
    const char* name;
    int n, p, q, k;
    bool standardize1, standardize2;
    bool discrete; // block 1's first column takes two values, one of them on two specimens only
};

class BootstrapAgrees : public ::testing::TestWithParam<Case> {};

PreparedBlocks BlocksFor(const Case& c)
{
    // The shape is added to the seed so that the cases get different data; 25 specimens with 4 and
    // 9 columns add 2549.
    std::mt19937_64 rng(PlsTestSeed() + static_cast<std::uint64_t>(c.n * 100 + c.p * 10 + c.q));
    BlockPair pair = CorrelatedBlocks(rng, c.n, c.p, c.q, 2, 1.0);
    // Set before the preparation, so the column is standardised like the others. With n = 12, a
    // resample misses both specimens with value 1 with probability (10/12)^12, about 0.11, so 120
    // replicates should meet several redraws.
    if (c.discrete)
        for (int i = 1; i <= c.n; ++i)
            pair.block1->Putij(i, 1, i <= 2 ? 1.0 : 0.0);
    // True only when both blocks are standardised.
    const bool shapeShape = c.standardize1 == c.standardize2 && c.standardize2;
    return test::Prepare(*pair.block1, *pair.block2, c.k, c.standardize1, c.standardize2, shapeShape);
}

} // namespace

// The single-threaded run is held to PlainLoop within rounding, and the runs with more threads are
// then held to that run exactly. A result that depends on how the work is shared out therefore
// fails even when the difference is tiny.
TEST_P(BootstrapAgrees, WithAStraightforwardLoopForEveryThreadCount)
{
    const Case c = GetParam();
    SCOPED_TRACE(SeedNote());
    const PreparedBlocks b = BlocksFor(c);
    // PlainLoop lays out its rows by b.nDims but the indices below use c.k; if the two differed,
    // values would be read from the wrong columns.
    ASSERT_EQ(b.nDims, c.k);
    const int replicates = 120;
    const PlainBootstrap plain = PlainLoop(b, replicates, kBootstrapSeed);
    const BootstrapResult one = RunBootstrap(b, replicates, 1);
    EXPECT_EQ(one.seed, kBootstrapSeed);
    ASSERT_EQ(one.values.size(), plain.values.size());
    EXPECT_EQ(one.redrawn, plain.redrawn);
    if (c.discrete) {
        EXPECT_GT(one.redrawn, 0) << "the case does not exercise the redrawing";
    }
    const int width = 3 * c.k + 1;
    // With k = 3 the width is 10, so i = 27 is replicate 2, column 7: the correlation of dimension
    // 2.
    for (std::size_t i = 0; i < plain.values.size(); ++i) {
        const std::size_t replicate = i / static_cast<std::size_t>(width);
        const int column = static_cast<int>(i % static_cast<std::size_t>(width));
        // Singular values are compared on the scale of the first one.
        const double scale = column < c.k ? plain.values[replicate * static_cast<std::size_t>(width)] : 1.0;
        EXPECT_NEAR(one.values[i], plain.values[i], 1e-9 * std::max(scale, std::fabs(plain.values[i])))
            << "replicate " << replicate << " value " << column;
    }
    for (int threads : {2, 5}) {
        SCOPED_TRACE(threads);
        const BootstrapResult more = RunBootstrap(b, replicates, threads);
        EXPECT_EQ(more.values, one.values);
        EXPECT_EQ(more.redrawn, one.redrawn);
        for (int l = 0; l < c.k; ++l) {
            EXPECT_EQ(more.correlations[static_cast<std::size_t>(l)].limits.lower,
                      one.correlations[static_cast<std::size_t>(l)].limits.lower);
            EXPECT_EQ(more.singularValues[static_cast<std::size_t>(l)].limits.upper,
                      one.singularValues[static_cast<std::size_t>(l)].limits.upper);
        }
        EXPECT_EQ(more.rv.limits.lower, one.rv.limits.lower);
        EXPECT_EQ(more.rv.limits.upper, one.rv.limits.upper);
    }
    // The limits are the percentiles of the loop's replicates.
    auto limitsOf = [&](int column) {
        // Percentile gets a separate vector for each call, so the second does not depend on what
        // the first leaves behind.
        std::vector<double> v;
        for (int r = 0; r < replicates; ++r)
            v.push_back(plain.values[static_cast<std::size_t>(r * width + column)]);
        std::vector<double> w = v;
        return std::pair{Percentile(v, 0.025), Percentile(w, 0.975)};
    };
    for (int l = 0; l < c.k; ++l) {
        const auto [lo, hi] = limitsOf(2 * c.k + l);
        EXPECT_NEAR(one.correlations[static_cast<std::size_t>(l)].limits.lower, lo, 1e-9);
        EXPECT_NEAR(one.correlations[static_cast<std::size_t>(l)].limits.upper, hi, 1e-9);
        const auto [plo, phi] = limitsOf(c.k + l);
        // Percentages run up to 100, so their absolute tolerance is wider than that of the
        // correlations.
        EXPECT_NEAR(one.percentCovariance[static_cast<std::size_t>(l)].limits.lower, plo, 1e-7);
        EXPECT_NEAR(one.percentCovariance[static_cast<std::size_t>(l)].limits.upper, phi, 1e-7);
    }
    const auto [rlo, rhi] = limitsOf(3 * c.k);
    EXPECT_NEAR(one.rv.limits.lower, rlo, 1e-12);
    EXPECT_NEAR(one.rv.limits.upper, rhi, 1e-12);
}

// The shapes cover p < q and p > q, k equal to the smaller block, and blocks with more columns
// than specimens, where the covariance has less than full rank. The names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BootstrapAgrees,
    ::testing::Values(Case{"VariablesAgainstWarps", 25, 4, 9, 3, true, false, false},
                      Case{"MoreVariablesThanWarpsAllStandardised", 20, 9, 5, 4, true, true, false},
                      Case{"UnstandardisedVariables", 18, 5, 7, 5, false, false, false},
                      Case{"ADiscreteVariableForcesRedraws", 12, 3, 5, 2, true, false, true},
                      Case{"BothBlocksWiderThanSpecimens", 9, 12, 14, 3, false, true, false},
                      Case{"WideBlocksOfManyPanels", 40, 11, 37, 6, true, false, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(Bootstrap, EveryKernelVariantAndBothWaysToTheBlockTotalsGiveTheSameReplicates)
{
    // Block 2 is wide and not standardised, so its squared total may be
    // taken through its specimens; block 1 (not standardised) is narrow.
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 30, 6, 21, 2, 1.0);
    const PreparedBlocks b = test::Prepare(*pair.block1, *pair.block2, 4, false);
    const pls_detail::BootstrapProblem problem{*b.Block1, *b.Block2, 30, b.p, b.q, b.nDims, b.standardize1,
                                               b.standardize2};
    // Guards the premise of the test: by default this problem takes the way through the specimens,
    // while the reference below is pinned to the other way.
    ASSERT_TRUE(pls_detail::MakeBootstrapSetup(problem).throughSpecimens2);
    const pls_detail::BootstrapSetup plainSetup =
        pls_detail::MakeBootstrapSetup(problem, pls_detail::KernelChoice::Baseline, false);
    ASSERT_FALSE(plainSetup.throughSpecimens2);
    const auto reference = pls_detail::MakeBootstrapEvaluator(problem, plainSetup);
    RandomGenerator generator(kBootstrapSeed);
    // The source goes on through one generator, so the ten draws are successive resamples, and
    // every variant evaluates the same rows within a draw.
    pls_detail::ResampleSource source(problem, generator);
    std::vector<std::int32_t> rows(30);
    for (int draw = 0; draw < 10; ++draw) {
        source.Next(rows.data());
        std::vector<double> expected(static_cast<std::size_t>(problem.width()));
        reference->Evaluate(rows.data(), expected.data());
        for (auto choice : {pls_detail::KernelChoice::Best, pls_detail::KernelChoice::Avx2,
                            pls_detail::KernelChoice::Baseline})
            for (bool throughSpecimens : {false, true}) {
                // Setup and evaluator are built anew for each combination, so no working storage
                // passes from one variant to the next.
                const pls_detail::BootstrapSetup setup = pls_detail::MakeBootstrapSetup(problem, choice, throughSpecimens);
                std::vector<double> got(expected.size());
                pls_detail::MakeBootstrapEvaluator(problem, setup)->Evaluate(rows.data(), got.data());
                for (std::size_t i = 0; i < got.size(); ++i)
                    EXPECT_THAT(got[i], NearRel(expected[i], 1e-11))
                        << setup.kernel.name << (throughSpecimens ? " specimens" : "") << " draw " << draw
                        << " value " << i;
            }
    }
}

TEST(Bootstrap, TheObservedSampleGivesThePlsResult)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 22, 4, 10, 2, 1.0);
    const PreparedBlocks b = test::Prepare(*pair.block1, *pair.block2, 3);
    const TwoBlockPLSResult pls =
        TwoBlockPLS(*b.AllCovariances, {b.p, b.q, b.nDims, b.nLargerBlock},
                    {TAnalysisMode::VarShape, true, false, false, false, 0.0}, NoProgress());
    const TVect& w = *pls.SingularValues;
    const TVect& corrs = *pls.VectorCorrs;
    const double total = pls.TotalSquaredCovariance;
    // With zero replicates only the observed statistics are filled in: there are no replicate
    // values, and the limits are NaN.
    const BootstrapResult r = RunBootstrap(b, 0, 1);
    EXPECT_TRUE(r.values.empty());
    for (int l = 1; l <= 3; ++l) {
        const auto i = static_cast<std::size_t>(l - 1);
        EXPECT_THAT(r.singularValues[i].observed, NearRel(w.geti(l), 1e-12));
        EXPECT_THAT(r.percentCovariance[i].observed, NearRel(100.0 * w.geti(l) * w.geti(l) / total, 1e-10));
        EXPECT_THAT(r.correlations[i].observed, NearRel(corrs.geti(l), 1e-10));
        EXPECT_TRUE(std::isnan(r.correlations[i].limits.lower));
    }
    EXPECT_THAT(r.rv.observed, NearRel(RVCoefficient(*b.Block1, *b.Block2), 1e-12));
}

TEST(Bootstrap, ACancelledRunReturnsNothingAndChangesNothing)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 30, 4, 12, 2, 1.0);
    const PreparedBlocks b = test::Prepare(*pair.block1, *pair.block2, 3);
    std::unique_ptr<Tmatrix> before1, before2;
    b.Block1->CopyTo(before1);
    b.Block2->CopyTo(before2);
    // Run before any cancellation, as the reference for the last check of the test.
    const BootstrapResult uncancelled = RunBootstrap(b, 5000, 2);

    // Cancelled at the first progress point, and after a few batches (of
    // at most 1024 resamples each).
    for (int allowed : {0, 3}) {
        SCOPED_TRACE(allowed);
        struct Cancelling : RecordingProgress {
            // The asked-th call returns true once asked exceeds allowed: with 0 the first call
            // cancels, with 3 the fourth does. 5000 resamples need at least five batches of 1024,
            // so the run is still under way then. The thread that creates the object is
            // remembered, and a call from any other sets foreign.
            int allowed = 0, asked = 0;
            std::thread::id caller = std::this_thread::get_id();
            bool foreign = false;
            bool Canceled() override
            {
                foreign |= std::this_thread::get_id() != caller;
                return ++asked > allowed;
            }
        } progress;
        progress.allowed = allowed;
        BootstrapOptions options;
        options.replicates = 5000;
        options.threads = 2;
        EXPECT_FALSE(Bootstrap(BlocksOf(b), options, progress));
        // The progress object is shared and asked is not reset, so this second run is cancelled
        // the first time it asks.
        EXPECT_FALSE(ComputeExtendedStatistics(BlocksOf(b), nullptr, options, progress));
        EXPECT_FALSE(progress.foreign);
        // A cancelled run must still close what it opened: each show is matched by a hide, and the
        // busy count is back at zero.
        EXPECT_EQ(progress.shows, progress.hides);
        EXPECT_EQ(progress.busy, 0);
        EXPECT_GT(progress.asked, allowed);
    }
    for (int j = 1; j <= b.p; ++j)
        for (int i = 1; i <= 30; ++i)
            ASSERT_EQ(b.Block1->Getij(i, j), before1->Getij(i, j));
    for (int j = 1; j <= b.q; ++j)
        for (int i = 1; i <= 30; ++i)
            ASSERT_EQ(b.Block2->Getij(i, j), before2->Getij(i, j));
    // Nothing carried over: the next run gives the results of the first.
    EXPECT_EQ(RunBootstrap(b, 5000, 2).values, uncancelled.values);
}

TEST(Bootstrap, ProgressRunsOnTheCallingThreadUpToHundred)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 30, 4, 12, 2, 1.0);
    const PreparedBlocks b = test::Prepare(*pair.block1, *pair.block2, 3);
    RecordingProgress progress;
    RunBootstrap(b, 300, 3, progress);
    ExpectGaugeRanToHundred(progress);
}

TEST(Bootstrap, BlocksWithTooFewDistinctValuesStopWithAMessage)
{
    // A column with one value on every specimen is invariant in every
    // resample: the run stops with its message instead of drawing for ever.
    // (PLS refuses such a column; here it is set after the preparation.)
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 6, 2, 3, 1, 1.0);
    PreparedBlocks b = test::Prepare(*pair.block1, *pair.block2, 1);
    for (int i = 1; i <= 6; ++i)
        b.Block2->Putij(i, 2, 0.25);
    BootstrapOptions options;
    options.replicates = 5;
    EXPECT_THAT(MessageOf([&] { Bootstrap(BlocksOf(b), options, NoProgress()); }),
                ::testing::HasSubstr("resamples in a row in which a column takes a single value"));
}

TEST(Percentile, OrderStatisticAtBPlusOneTimesTheProbability)
{
    // Filled in descending order, so the function has to order the values itself. With 999 values
    // the positions are 1000 * 0.025 = 25 and 1000 * 0.975 = 975, both whole, so no interpolation
    // takes place and exact equality holds.
    std::vector<double> values;
    for (int i = 999; i >= 1; --i)
        values.push_back(i);
    std::vector<double> copy = values;
    EXPECT_EQ(Percentile(values, 0.025), 25.0);
    EXPECT_EQ(Percentile(copy, 0.975), 975.0);
    std::vector<double> ninetyNine;
    for (int i = 1; i <= 99; ++i)
        ninetyNine.push_back(i * 10.0);
    EXPECT_DOUBLE_EQ(Percentile(ninetyNine, 0.025), 25.0); // position 2.5: halfway between 20 and 30
    // The positions would be 4 * 0.025 = 0.1 and 4 * 0.975 = 3.9, outside 1 to 3, so the smallest
    // and largest values are returned.
    std::vector<double> few = {3.0, 1.0, 2.0};
    EXPECT_EQ(Percentile(few, 0.025), 1.0); // held at the extremes
    EXPECT_EQ(Percentile(few, 0.975), 3.0);
    std::vector<double> none;
    EXPECT_TRUE(std::isnan(Percentile(none, 0.5)));
    // NaN has no place in an ordering, so a single one makes the whole percentile NaN instead of
    // an arbitrary number.
    std::vector<double> withNan = {1.0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_TRUE(std::isnan(Percentile(withNan, 0.5)));
}
