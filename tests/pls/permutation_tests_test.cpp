// Permutation tests: the fast route against the straightforward one (one
// padded SVD per permutation) on blocks of several shapes, independence of
// the thread count, the generator's continuation and reproduction, the tie
// rule, the edge cases of the tables, and failures raised in worker threads.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "model/stage.h"
#include "pls/permutation_tests.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

using Route = PermutationOptions::Route;

// Keeps what two runs are compared by: the numbers, the generator's state afterwards and the
// printed report.
struct Outcome {
    PermutationResult result;
    std::uint32_t seedAfter = 0;
    std::vector<std::string> lines;
};

// Builds a new generator from the seed on each call, so two calls with equal seeds draw the same
// permutations whatever the route or thread count. Tests that need one generator to continue
// across calls do not use it.
Outcome RunTests(const PreparedBlocks& b, int nPerms, Route route, int threads, std::uint32_t seed = 0)
{
    RandomGenerator generator(seed);
    ReportLines report;
    PermutationOptions options;
    options.route = route;
    options.threads = threads;
    Outcome run;
    run.result = PermutationTests({*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q, b.nLargerBlock}, b.nDims, nPerms,
                                  generator, NoProgress(), options);
    ReportPermutationTests(run.result, report.proc());
    // Read after the tests have run, so it reflects the draws they made.
    run.seedAfter = generator.seed();
    run.lines = report.lines;
    return run;
}

// Pulls the counts into a plain vector, so that one comparison covers both the number of rows and
// their values and prints both lists on failure.
std::vector<int> Counts(const std::vector<PermutationRow>& rows)
{
    std::vector<int> c;
    for (const auto& r : rows)
        c.push_back(r.count);
    return c;
}

// Counts are compared exactly. A single permutation judged differently by two runs changes a count
// by one and shows up here, even when the underlying values agree to many digits.
void ExpectSameCounts(const PermutationResult& a, const PermutationResult& b)
{
    EXPECT_EQ(Counts(a.proportions), Counts(b.proportions));
    EXPECT_EQ(Counts(a.cumulative), Counts(b.cumulative));
    EXPECT_EQ(Counts(a.correlations), Counts(b.correlations));
}

// The routes reach the observed values by different arithmetic, so these may differ by a relative
// tolerance. The sizes are asserted first because the loop indexes both vectors.
void ExpectSameObserved(const std::vector<PermutationRow>& a, const std::vector<PermutationRow>& b, double tol)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t l = 0; l < a.size(); ++l)
        EXPECT_THAT(a[l].observed, NearRel(b[l].observed, tol)) << "row " << l + 1;
}

// Every count a permuted value could reach, with at least one row strictly
// between the extremes, so that a route that miscounted could not pass.
bool HasIntermediateCount(const PermutationResult& r)
{
    // Counts run from 1, the observed analysis alone, to nPerms + 1, when each permutation reaches
    // it. With 150 permutations, a count from 2 to 150 is what this looks for.
    for (const auto* rows : {&r.proportions, &r.cumulative, &r.correlations})
        for (const auto& row : *rows)
            if (row.count > 1 && row.count < r.nPerms + 1)
                return true;
    return false;
}

// One case of the route comparison. The name becomes part of the test's name, and the noise is
// handed to the generator of the blocks.
struct Shape {
    const char* name;
    int n, p, q, k, nPerms;
    double noise;
};

// Needs no set-up of its own; it only gives the parameterised test its parameter type.
class RoutesAgree : public ::testing::TestWithParam<Shape> {};

} // namespace

TEST(ReachesObserved, LargerOrWithinARelativeTieToleranceOrNotANumber)
{
    // The cases bracket the tolerance: a shortfall of 5e-12 still counts as a tie and one of 1e-10
    // does not. Being relative, it vanishes at an observed 0, so -1e-300 is not reached. It
    // follows the magnitude, so it also works for negative values. A NaN on either side counts as
    // reached, which a plain comparison would deny.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double permuted, observed;
        bool reached;
    } cases[] = {
        {2.0, 1.0, true},          {1.0, 1.0, true},       {1.0 - 1e-13, 1.0, true}, {1.0 - 5e-12, 1.0, true},
        {1.0 - 1e-10, 1.0, false}, {0.5, 1.0, false},      {0.0, 0.0, true},         {-1e-300, 0.0, false},
        {nan, 1.0, true},          {1.0, nan, true},       {-2.0, -1.0, false},      {-1.0 - 1e-14, -1.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReachesObserved(c.permuted, c.observed), c.reached) << c.permuted << " vs " << c.observed;
}

TEST_P(RoutesAgree, SameCountsObservedValuesAndGeneratorState)
{
    const Shape s = GetParam();
    SCOPED_TRACE(SeedNote());
    // Each shape gets its own data from the common seed. For 24, 3 and 8 the offset is 24000 + 111
    // + 8 = 24119.
    std::mt19937_64 rng(PlsTestSeed() + static_cast<std::uint64_t>(s.n * 1000 + s.p * 37 + s.q));
    const BlockPair pair = CorrelatedBlocks(rng, s.n, s.p, s.q, 2, s.noise);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, s.k);
    // The number of dimensions after preparation has to be the one the case asked for, otherwise
    // the case would test another shape than its name says.
    ASSERT_EQ(b.nDims, s.k);

    // Both runs start from seed 0. The plain route on one thread is the reference, and the fast
    // one runs on two, so route and threading are tested together.
    const Outcome plain = RunTests(b, s.nPerms, Route::Straightforward, 1);
    const Outcome fast = RunTests(b, s.nPerms, Route::Fast, 2);
    ExpectSameCounts(plain.result, fast.result);
    ExpectSameObserved(plain.result.proportions, fast.result.proportions, 1e-10);
    ExpectSameObserved(plain.result.cumulative, fast.result.cumulative, 1e-10);
    ExpectSameObserved(plain.result.correlations, fast.result.correlations, 1e-9);
    // Equal states mean that both routes took their keys from the generator in the same amount, so
    // a later test continues alike after either.
    EXPECT_EQ(plain.seedAfter, fast.seedAfter);
    // If all counts were at an extreme, a route that miscounted could still agree, so such a case
    // is reported as a failure.
    EXPECT_TRUE(HasIntermediateCount(plain.result)) << "the case does not exercise the counting";
}

// The shapes put either block on the wider side, make them equal, and let one or both exceed the
// number of specimens. The last argument names each instance after its shape; test names must be
// unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RoutesAgree,
    ::testing::Values(Shape{"FewerVariablesThanWarps", 24, 3, 8, 3, 150, 1.0},
                      Shape{"MoreVariablesThanWarps", 20, 9, 4, 3, 150, 1.0},
                      Shape{"EqualWidths", 16, 5, 5, 5, 150, 1.5},
                      Shape{"FewSpecimens", 6, 3, 5, 2, 200, 1.0},
                      Shape{"MoreWarpsThanSpecimens", 9, 3, 14, 3, 150, 1.0},
                      Shape{"BothBlocksWiderThanSpecimens", 8, 11, 13, 3, 150, 1.0},
                      Shape{"MoreVariablesThanSpecimens", 10, 15, 6, 4, 150, 1.0}),
    [](const ::testing::TestParamInfo<Shape>& param) { return std::string(param.param.name); });

TEST(PermutationTests, ResultsDoNotDependOnTheNumberOfThreads)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 30, 4, 12, 2, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    // The single-threaded run is the reference. The printed lines, the counts and the generator
    // state must all equal it exactly.
    const Outcome one = RunTests(b, 300, Route::Fast, 1);
    for (int threads : {2, 5}) {
        SCOPED_TRACE(threads);
        const Outcome many = RunTests(b, 300, Route::Fast, threads);
        EXPECT_EQ(many.lines, one.lines);
        EXPECT_EQ(many.seedAfter, one.seedAfter);
        ExpectSameCounts(many.result, one.result);
    }
    // The straightforward route on several threads too.
    const Outcome plain = RunTests(b, 300, Route::Straightforward, 3);
    ExpectSameCounts(plain.result, one.result);
    EXPECT_EQ(plain.seedAfter, one.seedAfter);
}

TEST(PermutationTests, DrawsNKeysPerPermutationFromTheCallersGenerator)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 13, 3, 6, 1, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 2);
    // The expected state comes from calling Next 13 * 40 = 520 times: one key per specimen and
    // permutation. The observed analysis therefore draws nothing, and two threads must not draw
    // extra keys.
    RandomGenerator expected(0);
    for (int i = 0; i < 13 * 40; ++i)
        expected.Next();
    for (Route route : {Route::Fast, Route::Straightforward})
        EXPECT_EQ(RunTests(b, 40, route, 2).seedAfter, expected.seed());
}

TEST(PermutationTests, SecondTestContinuesTheGeneratorAndAFreshOneReproducesTheFirst)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 15, 3, 6, 1, 2.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    // Takes the generator by reference, so its state carries over from one call to the next.
    auto run = [&](RandomGenerator& generator) {
        ReportLines report;
        ReportPermutationTests(PermutationTests({*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q, b.nLargerBlock},
                                                b.nDims, 99, generator, NoProgress()),
                               report.proc());
        return report.lines;
    };
    RandomGenerator session(0);
    const auto first = run(session);
    const auto second = run(session);
    // The second run continues where the first stopped and so sees other permutations. The
    // restarted generator below must give both reports again, in the same order.
    EXPECT_NE(first, second);
    RandomGenerator restarted(0);
    EXPECT_EQ(run(restarted), first);
    EXPECT_EQ(run(restarted), second);
}

TEST(PermutationTests, OnePermutationGivesFiftyOrHundredPercent)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 12, 3, 6, 1, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    for (Route route : {Route::Fast, Route::Straightforward}) {
        // The observed analysis counts as one iteration, so a single permutation makes two. A
        // count of 1 is 50 percent and a count of 2 is 100 percent.
        const Outcome run = RunTests(b, 1, route, 1);
        for (const auto* rows : {&run.result.proportions, &run.result.cumulative, &run.result.correlations})
            for (const auto& row : *rows) {
                EXPECT_TRUE(row.count == 1 || row.count == 2);
                EXPECT_EQ(row.percent, row.count == 1 ? 50.0 : 100.0);
            }
        int percentLines = 0;
        // Only lines ending in a percent sign are table rows. The length test comes first because
        // the subtraction in substr is unsigned and would wrap on a shorter line.
        for (const auto& line : run.lines)
            if (line.size() > 8 && line.back() == '%') {
                const std::string tail = line.substr(line.size() - 8);
                EXPECT_TRUE(tail == "  50.00%" || tail == " 100.00%") << line;
                ++percentLines;
            }
        // Three dimensions give three rows in each of the three tables; none is dropped here
        // because the dimensions stay below nLargerBlock.
        EXPECT_EQ(percentLines, 3 + 3 + 3);
    }
}

TEST(PermutationTests, DimensionsEqualToTheLargerBlockLeaveOneRowOutOfTheSingularValueTables)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 10, 3, 3, 2, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    ASSERT_EQ(b.nLargerBlock, 3);
    const Outcome run = RunTests(b, 20, Route::Fast, 1);
    // With as many dimensions as nLargerBlock, the two singular-value tables stop one row early,
    // at 2, while the correlations keep all 3.
    EXPECT_EQ(run.result.proportions.size(), 2u);
    EXPECT_EQ(run.result.cumulative.size(), 2u);
    EXPECT_EQ(run.result.correlations.size(), 3u);
}

TEST(PermutationTests, ValuesEqualInExactArithmeticAreReachedOnEveryRoute)
{
    // One variable: the cross-covariance has rank 1, so the first squared
    // singular value is the whole total for every permutation.
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 14, 1, 6, 1, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 1);
    ASSERT_EQ(b.nDims, 1);
    for (Route route : {Route::Fast, Route::Straightforward}) {
        const Outcome run = RunTests(b, 120, route, 2);
        ASSERT_EQ(run.result.proportions.size(), 1u);
        // All 120 permutations plus the observed analysis. Rounding puts some permuted shares
        // slightly below the observed one, and only the tie tolerance keeps them counted.
        EXPECT_EQ(run.result.proportions[0].count, 121);
        EXPECT_EQ(run.result.cumulative[0].count, 121);
        EXPECT_EQ(run.result.cumulative[0].percent, 100.0);
    }
}

TEST(PermutationTests, CountsLieBetweenOneAndAllIterations)
{
    std::mt19937_64 rng(PlsTestSeed());
    // The low noise of 0.05 makes the link between the blocks strong, which the last check depends
    // on.
    const BlockPair pair = CorrelatedBlocks(rng, 30, 4, 7, 1, 0.05);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    const Outcome run = RunTests(b, 50, Route::Fast, 2);
    for (const auto* rows : {&run.result.proportions, &run.result.cumulative, &run.result.correlations})
        for (const auto& row : *rows) {
            EXPECT_GE(row.count, 1);
            EXPECT_LE(row.count, 51);
            // The smallest possible percentage is 1 of 51 iterations, about 1.96, because the
            // observed analysis counts itself. A result of zero percent cannot occur.
            EXPECT_GE(row.percent, 100.0 / 51);
        }
    // A strong link between the blocks: no permutation reaches the first
    // correlation. (The proportions need not be extreme: with variables that
    // share one latent direction, every permutation has one dominant pair.)
    EXPECT_EQ(run.result.correlations[0].count, 1);
}

TEST(PermutationTests, AFailureInAWorkerIsRaisedOnTheCallingThread)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 12, 3, 5, 1, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 2);
    const auto caller = std::this_thread::get_id();
    PermutationOptions options;
    options.threads = 3;
    // The hook runs on whichever thread evaluates, the calling one included. It throws only on the
    // others, so the exception has to cross threads to be caught below. The caller's id is
    // captured by value before any worker exists.
    options.beforeEvaluate = [caller](int) {
        if (std::this_thread::get_id() == caller) {
            // Leave the work to the workers.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Without the pause the calling thread might finish the permutations itself, and no
            // worker would get to throw.
            return;
        }
        throw EzelException("worker failed");
    };
    RecordingProgress progress;
    RandomGenerator generator(0);
    try {
        // The computation goes through RunReported with an empty report step, so the handling of
        // the progress display around a failure is tested as well.
        RunReported<PermutationResult>(
            [&] {
                return PermutationTests({*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q, b.nLargerBlock}, b.nDims,
                                        200, generator, progress, options);
            },
            [](const PermutationResult&) {});
        FAIL() << "no exception";
    } catch (const EzelException& e) {
        EXPECT_STREQ(e.what(), "worker failed");
    }
    // Even when the work fails, the display is shown once, hidden once and left with nothing busy.
    EXPECT_EQ(progress.shows, 1);
    EXPECT_EQ(progress.hides, 1);
    EXPECT_EQ(progress.busy, 0);
}

TEST(PermutationTests, ProgressRunsOnTheCallingThreadUpToHundred)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 12, 3, 5, 1, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 2);
    struct CallerOnly : RecordingProgress {
        // Set when the object is constructed, which happens on the test's own thread, the one that
        // later calls PermutationTests.
        std::thread::id caller = std::this_thread::get_id();
        bool foreign = false;
        void SetGauge(int percent) override
        {
            // The flag accumulates, so one call from another thread stays recorded whatever
            // follows. The base class is still called because the checks at the end read what it
            // records.
            foreign |= std::this_thread::get_id() != caller;
            RecordingProgress::SetGauge(percent);
        }
        bool Canceled() override
        {
            foreign |= std::this_thread::get_id() != caller;
            return RecordingProgress::Canceled();
        }
    } progress;
    PermutationOptions options;
    options.threads = 4;
    RandomGenerator generator(0);
    PermutationTests({*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q, b.nLargerBlock}, b.nDims, 500, generator,
                     progress, options);
    EXPECT_FALSE(progress.foreign);
    // Without this check the thread test on Canceled would also pass if it had not been called at
    // all.
    EXPECT_GT(progress.cancelChecks, 0);
    ExpectGaugeRanToHundred(progress);
}

TEST(PermutationTests, TwoSpecimensLeaveOnlyTheCorrelationTable)
{
    // n = 2: one dimension, which equals nLargerBlock, so the singular-value
    // tables are empty; two centred points always correlate perfectly.
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 2, 2, 3, 1, 1.0);
    // Zero dimensions are asked for and one is returned, so the number is settled by the
    // preparation; the assertions below pin it to nLargerBlock.
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 0);
    ASSERT_EQ(b.nLargerBlock, 1);
    ASSERT_EQ(b.nDims, 1);
    for (Route route : {Route::Fast, Route::Straightforward}) {
        const Outcome run = RunTests(b, 9, route, 2);
        EXPECT_TRUE(run.result.proportions.empty());
        EXPECT_TRUE(run.result.cumulative.empty());
        ASSERT_EQ(run.result.correlations.size(), 1u);
        EXPECT_THAT(run.result.correlations[0].observed, NearRel(1.0, 1e-12));
        // Nine permutations plus the observed analysis. Swapping two points leaves the size of a
        // perfect correlation unchanged, so each permutation ties with the observed value of 1.
        EXPECT_EQ(run.result.correlations[0].count, 10);
    }
}

TEST(PermutationTests, BlocksThatDoNotMatchAreRefused)
{
    std::mt19937_64 rng(PlsTestSeed());
    const BlockPair pair = CorrelatedBlocks(rng, 10, 3, 4, 1, 1.0);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 2);
    // Nine rows against the ten of the other block, so the specimens do not pair up.
    const auto shorter = RandomBlock(rng, 9, 4, "PW");
    RandomGenerator generator(0);
    EXPECT_THROW(PermutationTests({*b.Block1, *shorter, *b.AllCovariances, b.p, b.q, b.nLargerBlock}, 2, 9, generator,
                                  NoProgress()),
                 EzelException);
    // Here the specimens agree but the stated width of the second block is one more than the
    // matrix has.
    EXPECT_THROW(PermutationTests({*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q + 1, b.nLargerBlock}, 2, 9,
                                  generator, NoProgress()),
                 EzelException);
    // Both refusals come before the first draw, so a rejected call leaves the caller's random
    // sequence where it was.
    EXPECT_EQ(generator.seed(), 0u);
}

TEST(PermutationTests, AnEmptyDimensionIsNotDecidedByRoundingNoise)
{
    // The third variable is the sum of the other two: the cross-covariance has
    // rank 2, so the third singular value is zero in exact arithmetic for
    // every permutation. Its proportion and correlation are 0, reached by all.
    std::mt19937_64 rng(PlsTestSeed());
    auto variables = RandomBlock(rng, 20, 3, "v");
    // The dependence is built into the raw columns, row by row, before the blocks are prepared.
    for (int i = 1; i <= 20; ++i)
        variables->Putij(i, 3, variables->Getij(i, 1) + variables->Getij(i, 2));
    const auto warps = RandomBlock(rng, 20, 6, "PW");
    const PreparedBlocks b = Prepare(*variables, *warps, 3, false);
    ASSERT_EQ(b.nDims, 3);
    const Outcome plain = RunTests(b, 199, Route::Straightforward, 1);
    const Outcome fast = RunTests(b, 199, Route::Fast, 2);
    ExpectSameCounts(plain.result, fast.result);
    for (const Outcome* run : {&plain, &fast}) {
        // Compared with exactly 0.0, not with a tolerance: a singular value that is only rounding
        // noise must be turned into zero before it is used. Otherwise noise would be compared with
        // noise, and the count would vary with the route.
        EXPECT_EQ(run->result.proportions[2].observed, 0.0);
        EXPECT_EQ(run->result.proportions[2].count, 200);
        EXPECT_EQ(run->result.correlations[2].observed, 0.0);
        EXPECT_EQ(run->result.correlations[2].count, 200);
        // The cumulative share over all three dimensions is the whole total in each iteration, so
        // it too is reached 200 times out of 199 + 1.
        EXPECT_EQ(run->result.cumulative[2].count, 200);
    }
    // The first two dimensions still have to give ordinary counts, so that the agreement of the
    // routes is not merely a matter of ties.
    EXPECT_TRUE(HasIntermediateCount(plain.result));
}

TEST(PermutationTests, KeepTheFirstSingularValueCorrelationAndTotalOfEveryIteration)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    // One pair has the second block wider and the other the first, so both orientations of the
    // problem are covered.
    for (const auto& [p, q] : {std::pair{3, 9}, std::pair{8, 4}}) {
        const BlockPair pair = CorrelatedBlocks(rng, 18, p, q, 2, 1.0);
        const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
        const Outcome plain = RunTests(b, 150, Route::Straightforward, 1);
        const Outcome fast = RunTests(b, 150, Route::Fast, 1);
        const Outcome threaded = RunTests(b, 150, Route::Fast, 3);
        // One entry per permutation and one for the observed analysis at index 0, so 150 + 1 =
        // 151.
        ASSERT_EQ(plain.result.kept.size(), 151u);
        ASSERT_EQ(fast.result.kept.size(), 151u);
        for (std::size_t t = 0; t < 151; ++t) {
            // The same index is the same permutation in all three runs, since each starts from
            // seed 0, so the entries can be compared one by one.
            const PermutationDraw &a = plain.result.kept[t], &f = fast.result.kept[t], &h = threaded.result.kept[t];
            EXPECT_THAT(f.firstSingularValue, NearRel(a.firstSingularValue, 1e-10)) << t;
            EXPECT_THAT(f.firstCorrelation, NearRel(a.firstCorrelation, 1e-9)) << t;
            EXPECT_THAT(f.totalSquaredCovariance, NearRel(a.totalSquaredCovariance, 1e-10)) << t;
            // Any number of threads gives the very same values.
            EXPECT_EQ(h.firstSingularValue, f.firstSingularValue) << t;
            EXPECT_EQ(h.firstCorrelation, f.firstCorrelation) << t;
            EXPECT_EQ(h.totalSquaredCovariance, f.totalSquaredCovariance) << t;
        }
        // The first entry is the observed analysis, as the tables have it.
        for (const Outcome* run : {&plain, &fast}) {
            // Exact equality, because the kept entry and the table row have to be the same number,
            // not two computations of it.
            EXPECT_EQ(run->result.kept[0].firstCorrelation, run->result.correlations[0].observed);
            // total squared covariance = first squared singular value / its share
            const PermutationDraw& o = run->result.kept[0];
            // A first singular value of 3 with a total of 12, for example, is a share of 9 / 12 =
            // 0.75, which the first proportion row must show.
            EXPECT_THAT(o.firstSingularValue * o.firstSingularValue / o.totalSquaredCovariance,
                        NearRel(run->result.proportions[0].observed, 1e-12));
        }
        // The routes may differ in the last digits, but the printed reports, with their rounded
        // figures, must be the same text.
        EXPECT_EQ(plain.lines, fast.lines);
    }
}
