// Groups of specimens in the PLS: centring on group means and the
// regression on size against direct computations, permutations restricted
// to groups (a property over random group structures), the PLS of the
// group-centred blocks, and the comparison of integration between groups
// against an r-PLS worked out here without the program's routines.
#include "model/ezel_exception.h"
#include "pls/group_blocks.h"
#include "pls/group_comparison.h"
#include "pls/grouped_permutation_source.h"
#include "pls/permutation_source.h"
#include "pls/permutation_tests.h"
#include "pls/pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace korvane;
using namespace korvane::test;

namespace {

// Groups 0..k-1 in a scrambled order, each at least `least` rows.
std::vector<int> RandomGroups(std::mt19937_64& rng, int n, int k, int least)
{
    std::vector<int> g;
    // The first k * least rows take the labels in rotation, which guarantees the minimum; the rest
    // are random. With n = 23, k = 3 and least = 2, rows 0 to 5 get 0, 1, 2, 0, 1, 2 and the other
    // 17 fall anywhere. The guarantee needs k * least <= n.
    for (int i = 0; i < n; ++i)
        g.push_back(i < k * least ? i % k : static_cast<int>(rng() % static_cast<std::uint64_t>(k)));
    // A Fisher-Yates shuffle from the end: it only swaps labels, so the group sizes fixed above
    // survive while the rotation pattern is broken up.
    for (int i = n - 1; i > 0; --i)
        std::swap(g[static_cast<std::size_t>(i)], g[static_cast<std::size_t>(rng() % static_cast<std::uint64_t>(i + 1))]);
    return g;
}

// The mean of column c over the rows of group g, summed here directly.
double DirectGroupMean(const Tmatrix& m, const std::vector<int>& groupOf, int g, int c)
{
    double sum = 0.0;
    int n = 0;
    // Matrix rows count from 1 and groupOf from 0, hence the i - 1.
    for (int i = 1; i <= m.nRows(); ++i)
        if (groupOf[static_cast<std::size_t>(i - 1)] == g) {
            sum += m.Getij(i, c);
            ++n;
        }
    // A group without rows would give 0.0 / 0, a NaN, so callers must pass a group that has at
    // least one.
    return sum / n;
}

// Pearson's r from plain sums of products: the divisors of the covariance and of the two variances
// would cancel, so none is applied. A constant vector makes the denominator zero and the result
// undefined.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / n, mb = std::accumulate(b.begin(), b.end(), 0.0) / n;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

// Checks the centred values one by one against the raw data, and then the group means that remain,
// both with and without the grand mean added back.
TEST(GroupBlocks, CentringOnGroupMeansEqualsADirectComputation)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    for (bool keepGrandMean : {false, true}) {
        const auto raw = RandomBlock(rng, 23, 4, "V");
        const std::vector<int> groupOf = RandomGroups(rng, 23, 3, 2);
        std::unique_ptr<Tmatrix> m;
        // The centring works in place, so it is given a copy; raw must stay untouched because the
        // expected values are computed from it.
        raw->CopyTo(m);
        CentreOnGroupMeans(*m, groupOf, 3, keepGrandMean);
        for (int c = 1; c <= 4; ++c) {
            double grand = 0.0;
            for (int i = 1; i <= 23; ++i)
                grand += raw->Getij(i, c);
            // The grand mean is taken over rows, not over group means, so larger groups weigh more
            // in it.
            grand /= 23;
            for (int i = 1; i <= 23; ++i) {
                const int g = groupOf[static_cast<std::size_t>(i - 1)];
                // A value of 5 in a group of mean 3, with a grand mean of 4, becomes 2, or 6 when
                // the grand mean is kept.
                EXPECT_NEAR(m->Getij(i, c),
                            raw->Getij(i, c) - DirectGroupMean(*raw, groupOf, g, c) + (keepGrandMean ? grand : 0.0),
                            1e-14);
            }
            // Centring moves the groups to one common mean: zero, or the grand mean of the column
            // when that is kept.
            for (int g = 0; g < 3; ++g)
                EXPECT_NEAR(DirectGroupMean(*m, groupOf, g, c), keepGrandMean ? grand : 0.0, 1e-14);
        }
    }
}

// Adds a known dependence on size to random columns, removes it with RemoveRegression, and checks
// that no linear relation to size is left, once over the whole sample and once pooled within
// groups.
TEST(GroupBlocks, SizeResidualsAreUncorrelatedWithSizeOverallOrWithinEveryGroup)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    const int n = 30;
    const std::vector<int> groupOf = RandomGroups(rng, n, 3, 4);
    std::vector<double> x;
    // Adding the group number sets the groups' mean sizes apart, so deviations from group means
    // differ from deviations from the overall mean and the two passes test different things.
    for (int i = 0; i < n; ++i)
        x.push_back(Uniform(rng) + groupOf[static_cast<std::size_t>(i)]);
    for (int pooled = 0; pooled <= 1; ++pooled) {
        auto m = RandomBlock(rng, n, 5, "W");
        // Column c gets slope c on size: a specimen with x = 2 gains 2 in column 1 and 10 in
        // column 5.
        for (int i = 1; i <= n; ++i) // a strong allometry
            for (int c = 1; c <= 5; ++c)
                m->Putij(i, c, m->Getij(i, c) + c * x[static_cast<std::size_t>(i - 1)]);
        // The overall regression is asked for with an empty group list and a count of 0, the
        // pooled one with the labels and their number.
        RemoveRegression(*m, x, pooled ? groupOf : std::vector<int>{}, pooled ? 3 : 0);
        for (int c = 1; c <= 5; ++c) {
            if (pooled) {
                // Summed over the groups, each about its own means.
                double sxy = 0.0;
                // One slope shared by the groups makes the cross-products vanish in their total,
                // not in a single group: contributions of +0.2 and -0.2 from two groups would
                // cancel. That is why sxy is tested only after the loop.
                for (int g = 0; g < 3; ++g) {
                    double mx = 0.0;
                    int ng = 0;
                    for (int i = 0; i < n; ++i)
                        if (groupOf[static_cast<std::size_t>(i)] == g) {
                            mx += x[static_cast<std::size_t>(i)];
                            ++ng;
                        }
                    // RandomGroups was asked for at least four rows per group, so ng cannot be
                    // zero here.
                    mx /= ng;
                    const double my = DirectGroupMean(*m, groupOf, g, c);
                    for (int i = 0; i < n; ++i)
                        if (groupOf[static_cast<std::size_t>(i)] == g)
                            sxy += (x[static_cast<std::size_t>(i)] - mx) * (m->Getij(i + 1, c) - my);
                }
                EXPECT_NEAR(sxy, 0.0, 1e-12);
            } else {
                std::vector<double> y;
                for (int i = 1; i <= n; ++i)
                    y.push_back(m->Getij(i, c));
                EXPECT_NEAR(Correlation(x, y), 0.0, 1e-12);
            }
        }
    }
}

// A property test over 50 random group structures with 30 draws in each: a draw must contain each
// index once and may only exchange rows that share a group.
TEST(GroupedPermutations, NeverMoveASpecimenAcrossGroupsAndAreTruePermutations)
{
    const std::uint64_t seed = PlsTestSeed();
    std::mt19937_64 rng(seed);
    SCOPED_TRACE(SeedNote());
    for (int round = 0; round < 50; ++round) {
        const int n = 2 + static_cast<int>(rng() % 60);
        // k is at most n, so that RandomGroups can give each group its one row; n runs from 2 to
        // 61 and k from 1 to 6.
        const int k = 1 + static_cast<int>(rng() % static_cast<std::uint64_t>(std::min(n, 6)));
        const std::vector<int> groupOf = RandomGroups(rng, n, k, 1);
        // Seeded from the test's own engine, so the seed in the trace reproduces the permutations
        // as well as the groups.
        RandomGenerator generator(static_cast<std::uint32_t>(rng()));
        pls_detail::GroupedPermutationSource source(groupOf, generator);
        std::vector<std::int32_t> perm(static_cast<std::size_t>(n));
        bool moved = false;
        for (int draw = 0; draw < 30; ++draw) {
            source.Next(perm.data());
            std::vector<std::int32_t> sorted = perm;
            // A sorted copy equal to 0, 1, ..., n - 1 rules out both repeated and missing indices.
            // The copy is needed because perm itself is read by position below.
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i) << "round " << round << ", draw " << draw;
                // perm[i] is the row placed at position i, and its label must equal the label that
                // belongs there.
                ASSERT_EQ(groupOf[static_cast<std::size_t>(perm[static_cast<std::size_t>(i)])],
                          groupOf[static_cast<std::size_t>(i)])
                    << "round " << round << ", draw " << draw << ", position " << i;
                moved = moved || perm[static_cast<std::size_t>(i)] != i;
            }
        }
        // Thirty draws of a group of four or more cannot all be the identity.
        if (n >= 8 && k <= 2) {
            // Eight or more rows in at most two groups leave one group with at least four, so some
            // movement can be expected. Smaller cases are exempt: groups of a single row can only
            // give the identity.
            EXPECT_TRUE(moved) << "round " << round;
        }
    }
}

// Runs the plain and the grouped source side by side from equal generators and requires the same
// permutations, draw by draw, when there is only one group.
TEST(GroupedPermutations, OneGroupGivesTheUnrestrictedPermutationsAndDrawsNKeysEach)
{
    for (int n : {2, 7, 41}) {
        // Two separate generators with one seed: a shared one would hand the second source
        // different keys and the sequences could not match.
        RandomGenerator a(12345), b(12345);
        pls_detail::PermutationSource plain(n, a, pls_detail::PermutationSource::Sort::Heap);
        pls_detail::GroupedPermutationSource grouped(std::vector<int>(static_cast<std::size_t>(n), 0), b);
        std::vector<std::int32_t> p1(static_cast<std::size_t>(n)), p2(static_cast<std::size_t>(n));
        for (int draw = 0; draw < 20; ++draw) {
            plain.Next(p1.data());
            grouped.Next(p2.data());
            ASSERT_EQ(p1, p2) << "n = " << n << ", draw " << draw;
        }
        // Equal end states show that both sources took the same number of keys, so anything drawn
        // afterwards would agree too.
        EXPECT_EQ(a.seed(), b.seed());
    }
}

// Carries the one-group equivalence up to the whole permutation test: the counts for the
// correlations and the final generator state must match those of a run without options.
TEST(GroupedPermutations, TestWithinOneGroupCountsAsTheUnrestrictedTest)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    const BlockPair pair = CorrelatedBlocks(rng, 17, 3, 6, 1, 1.5);
    const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, 3);
    const PermutationBlocks blocks{*b.Block1, *b.Block2, *b.AllCovariances, b.p, b.q, b.nLargerBlock, false, true};
    RandomGenerator g1(0), g2(0);
    PermutationOptions one;
    // All 17 specimens get label 0, which turns on the grouped path without restricting any
    // exchange.
    one.groupOf.assign(17, 0);
    const PermutationResult plain = PermutationTests(blocks, 3, 60, g1, NoProgress());
    const PermutationResult within = PermutationTests(blocks, 3, 60, g2, NoProgress(), one);
    for (std::size_t l = 0; l < plain.correlations.size(); ++l)
        EXPECT_EQ(plain.correlations[l].count, within.correlations[l].count);
    EXPECT_EQ(g1.seed(), g2.seed());
}

// Recomputes the standard deviations, cross-covariances and means of a group-centred PLS from the
// raw blocks and compares them with what AdjustedPls reports.
TEST(GroupCentredPls, CovariancesArePooledWithinGroupsWithDivisorNMinusOneAndAtMostNMinusKDimensions)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    // Four group means take four degrees of freedom from 12 rows, leaving rank 8 at most. The 14
    // warp columns exceed that, so the limit n - k applies to the larger block.
    const int n = 12, k = 4;
    const BlockPair pair = CorrelatedBlocks(rng, n, 3, 14, 2, 1.0);
    const std::vector<int> groupOf = RandomGroups(rng, n, k, 2);
    BlockAdjustment adj;
    adj.groupOf = groupOf;
    adj.nGroups = k;
    PlsOptions options;
    const PlsResult r = AdjustedPls({*pair.block1, *pair.block2, n, 0}, options, adj, NoProgress(), AddProc());
    EXPECT_EQ(r.blocks.nLargerBlock, n - k);
    EXPECT_LE(r.blocks.nDims, n - k);
    const Tmatrix& R = *r.statistics.AllCovariances;
    // Direct: standardised variables about their group means, warps about
    // theirs, divisor n - 1.
    auto centred = [&](const Tmatrix& m, int i, int c) {
        // The centring is repeated here from the raw data, on each call, so the expected values
        // owe nothing to the routine under test.
        return m.Getij(i, c) - DirectGroupMean(m, groupOf, groupOf[static_cast<std::size_t>(i - 1)], c);
    };
    std::vector<double> sd1(3);
    for (int a = 1; a <= 3; ++a) {
        double ss = 0.0;
        for (int i = 1; i <= n; ++i)
            ss += centred(*pair.block1, i, a) * centred(*pair.block1, i, a);
        // The squares are taken about the group means, but the divisor is n - 1 = 11, not n - k =
        // 8. The covariances below use the same divisor, and the two must stay consistent.
        sd1[static_cast<std::size_t>(a - 1)] = std::sqrt(ss / (n - 1));
        EXPECT_NEAR(r.statistics.VarStdDevs->geti(a), sd1[static_cast<std::size_t>(a - 1)], 1e-13);
    }
    for (int a = 1; a <= 3; ++a)
        for (int c = 1; c <= 14; ++c) {
            double s = 0.0;
            // Only block 1 is divided by its standard deviations; the warps are centred but keep
            // their scale.
            for (int i = 1; i <= n; ++i)
                s += centred(*pair.block1, i, a) / sd1[static_cast<std::size_t>(a - 1)] * centred(*pair.block2, i, c);
            // The matrix covers both blocks, the three variables first, so warp c is in row 3 + c:
            // warp 2 against variable 1 is element (5, 1).
            EXPECT_NEAR(R.Getij(3 + c, a), s / (n - 1), 1e-13) << a << "," << c;
        }
    // The listed means are those of the data.
    for (int a = 1; a <= 3; ++a) {
        double mean = 0.0;
        for (int i = 1; i <= n; ++i)
            mean += pair.block1->Getij(i, a);
        // The reported means are the overall ones from before the centring; taken afterwards they
        // would be zero.
        EXPECT_NEAR(r.statistics.VarMeans->geti(a), mean / n, 1e-14);
    }
}

namespace {

// Two groups of 12 and one of `third` specimens: one variable and six warp
// columns, the variable tied to the warps more or less in each group.
struct ThreeGroups {
    std::unique_ptr<Tmatrix> block1, block2;
    std::vector<int> groupOf;
    // Indexed by the group numbers in groupOf, so the order matters: gamma is group 2, the one
    // whose size varies.
    std::vector<std::string> names{"alpha", "beta", "gamma"};
};

ThreeGroups MakeThreeGroups(std::mt19937_64& rng, int third)
{
    ThreeGroups t;
    const int n = 24 + third;
    t.block1 = RandomBlock(rng, n, 1, "V");
    t.block2 = RandomBlock(rng, n, 6, "W");
    for (int i = 1; i <= n; ++i) {
        // The groups are contiguous: rows 1 to 12, 13 to 24, and 25 onwards. Tests that pick out a
        // group by row number rely on this.
        const int g = i <= 12 ? 0 : i <= 24 ? 1 : 2;
        t.groupOf.push_back(g);
        // Group means apart, and a covariation of its own in each group.
        t.block1->Putij(i, 1, t.block1->Getij(i, 1) + 3.0 * g);
        // The variable is read back after its shift, so the warps follow the shifted value. The
        // slope is (g + 1) * 0.5 * c: for column 4 it is 2 in alpha and 6 in gamma.
        for (int c = 1; c <= 6; ++c)
            t.block2->Putij(i, c, t.block2->Getij(i, c) + (g + 1) * 0.5 * c * t.block1->Getij(i, 1) - g);
    }
    return t;
}

// The r-PLS of one variable x against the columns Y, each about its mean:
// the first block-2 vector is the covariances of x with Y's columns (divided
// by their sd when standardised), and the r-PLS the correlation of x with
// the score.
double DirectRpls(const ThreeGroups& t, int g, bool standardize2)
{
    // Kept as matrix row numbers, from 1, so they can go straight to Getij.
    std::vector<int> rows;
    for (std::size_t i = 0; i < t.groupOf.size(); ++i)
        if (t.groupOf[i] == g)
            rows.push_back(static_cast<int>(i) + 1);
    std::vector<double> x, score(rows.size(), 0.0);
    for (int r : rows)
        x.push_back(t.block1->Getij(r, 1));
    for (int c = 1; c <= 6; ++c) {
        std::vector<double> y;
        for (int r : rows)
            y.push_back(t.block2->Getij(r, c));
        const double my = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
        const double mx = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
        double sxy = 0.0, syy = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            sxy += (x[i] - mx) * (y[i] - my);
            syy += (y[i] - my) * (y[i] - my);
        }
        // The root of the sum of squares stands in for the sd. They differ by a factor common to
        // the six columns, which scales the whole score and leaves its correlation with x
        // unchanged.
        const double scale = standardize2 ? 1.0 / std::sqrt(syy) : 1.0;
        // The scale enters twice, once to standardise the y value and once in the weight, which is
        // the covariance of x with the standardised column. With a single variable this weight
        // vector needs no decomposition.
        for (std::size_t i = 0; i < y.size(); ++i)
            score[i] += (y[i] - my) * scale * sxy * scale;
    }
    // The sign of a singular vector is arbitrary, so the r-PLS is compared as a magnitude.
    return std::fabs(Correlation(x, score));
}

} // namespace

// Checks the complete comparison with the second block standardised and not: each group's r-PLS
// and p, the keys drawn, the pairwise z values and their Holm adjustment.
TEST(GroupComparison, EachGroupsRplsIsItsOwnCentredPlsAndItsEffectTheBoxCoxOfItsDistribution)
{
    std::mt19937_64 rng(PlsTestSeed());
    SCOPED_TRACE(SeedNote());
    const ThreeGroups t = MakeThreeGroups(rng, 9);
    for (bool standardize2 : {false, true}) {
        GroupComparisonInput input{*t.block1, *t.block2, true, {true, standardize2}, t.groupOf, t.names, 49, false};
        RandomGenerator generator(0);
        const GroupComparison c = CompareGroupIntegration(input, generator, NoProgress());
        ASSERT_EQ(c.groups.size(), 3u);
        for (const GroupIntegration& g : c.groups) {
            EXPECT_NEAR(g.rpls, DirectRpls(t, g.group, standardize2), 1e-12) << g.name;
            // Block 1 has a single column, so there can be only one dimension.
            EXPECT_EQ(g.dims, 1);
            // The observed arrangement counts along with the 49 permutations, so the count runs
            // from 1 to 50 and p cannot fall below 0.02; a count of 3 gives 0.06.
            EXPECT_GE(g.count, 1);
            EXPECT_LE(g.count, 50);
            EXPECT_DOUBLE_EQ(g.p, g.count / 50.0);
        }
        // The groups drew one after another: 49 permutations of 12, 12, 9 keys.
        RandomGenerator expected(0);
        // One key per specimen and permutation: 49 * 33 = 1617 draws. The end state would differ
        // if a group drew more or fewer keys than it has specimens.
        for (int i = 0; i < 49 * (12 + 12 + 9); ++i)
            expected.Next();
        EXPECT_EQ(generator.seed(), expected.seed());
        ASSERT_EQ(c.pairs.size(), 3u);
        std::vector<double> ps;
        for (const GroupPair& pair : c.pairs) {
            // a and b are positions in c.groups.
            const TwoSampleZ direct = CompareEffects(c.groups[static_cast<std::size_t>(pair.a)].effect,
                                                     c.groups[static_cast<std::size_t>(pair.b)].effect);
            EXPECT_DOUBLE_EQ(pair.test.z, direct.z);
            ps.push_back(pair.test.p);
        }
        // Holm needs the three p-values together and answers in their order: 0.01, 0.04, 0.03
        // become 0.03, 0.06, 0.06, the middle one raised to stay no smaller than the adjusted
        // 0.03.
        const std::vector<double> holm = HolmAdjusted(ps);
        for (std::size_t i = 0; i < c.pairs.size(); ++i)
            EXPECT_DOUBLE_EQ(c.pairs[i].pHolm, holm[i]);
    }
}

// Rebuilds the test of group alpha from its raw rows and compares effect and count. Only the first
// group can be repeated so simply, since later ones start where the generator was left.
TEST(GroupComparison, TheEffectOfAGroupIsTheBoxCoxEffectOfItsOwnPermutationTest)
{
    std::mt19937_64 rng(PlsTestSeed());
    const ThreeGroups t = MakeThreeGroups(rng, 10);
    GroupComparisonInput input{*t.block1, *t.block2, true, {true, false}, t.groupOf, t.names, 30, false};
    RandomGenerator generator(0);
    const GroupComparison c = CompareGroupIntegration(input, generator, NoProgress());
    // The first group's test again, by hand: its rows centred, one
    // dimension, the same generator start.
    const int n = 12;
    Tmatrix b1("x", Tkind::Rectangular, n, 1), b2("y", Tkind::Rectangular, n, 6);
    // One loop serves both blocks: c2 = 1 is the variable, and 2 to 7 are warp columns 1 to 6.
    for (int c2 = 1; c2 <= 7; ++c2) {
        const Tmatrix& src = c2 == 1 ? *t.block1 : *t.block2;
        const int col = c2 == 1 ? 1 : c2 - 1;
        double mean = 0.0;
        for (int i = 1; i <= n; ++i)
            mean += src.Getij(i, col);
        mean /= n;
        double ss = 0.0;
        for (int i = 1; i <= n; ++i)
            ss += (src.Getij(i, col) - mean) * (src.Getij(i, col) - mean);
        // Matches the {true, false} of the input: the variable is standardised with divisor n - 1,
        // the warps are only centred.
        for (int i = 1; i <= n; ++i) {
            if (c2 == 1)
                b1.Putij(i, 1, (src.Getij(i, col) - mean) / std::sqrt(ss / (n - 1)));
            else
                b2.Putij(i, col, src.Getij(i, col) - mean);
        }
    }
    const PreparedBlocks prepared = Prepare(b1, b2, 1, false, false);
    // The same start as the generator above, so both tests see the same permutations; otherwise
    // the counts could not be compared exactly.
    RandomGenerator g(0);
    const PermutationResult test = PermutationTests({*prepared.Block1, *prepared.Block2, *prepared.AllCovariances, 1,
                                                     6, prepared.nLargerBlock, false, true},
                                                    1, 30, g, NoProgress());
    std::vector<double> permuted;
    // Starts at 1 to pass over the first kept entry; the observed correlation goes to the effect
    // size as an argument of its own and must not be among the permuted values.
    for (std::size_t i = 1; i < test.kept.size(); ++i)
        permuted.push_back(test.kept[i].firstCorrelation);
    const BoxCoxEffect direct = BoxCoxEffectSize(test.correlations[0].observed, permuted);
    EXPECT_NEAR(c.groups[0].effect.z, direct.z, 1e-9);
    EXPECT_EQ(c.groups[0].count, test.correlations[0].count);
}

// Runs each unusable group twice: by default the comparison throws with a message naming the
// group, and with skipRefused it goes on without it and reports the same message.
TEST(GroupComparison, GroupsThatCannotBeAnalysedAreRefusedByNameOrLeftOut)
{
    std::mt19937_64 rng(PlsTestSeed());
    struct Case {
        const char* what;
        int third;             // specimens of group "gamma"
        bool constantVariable; // the variable does not vary in gamma
        // Expected word for word, both from the exception and as the reason in leftOut.
        const char* message;
    };
    const Case cases[] = {
        {"two specimens", 2, false, "Group gamma has 2 specimens; each group's PLS needs at least 3."},
        {"one specimen", 1, false, "Group gamma has 1 specimen; each group's PLS needs at least 3."},
        {"a constant variable", 5, true, "In group gamma, variable V1 does not vary."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeGroups t = MakeThreeGroups(rng, c.third);
        // Gamma starts at row 25. The variable is overwritten after the warps were derived from
        // it, so they still vary and only the variable is at fault.
        if (c.constantVariable)
            for (int i = 25; i <= 24 + c.third; ++i)
                t.block1->Putij(i, 1, 7.0);
        GroupComparisonInput input{*t.block1, *t.block2, true, {true, false}, t.groupOf, t.names, 9, false};
        RandomGenerator generator(0);
        try {
            CompareGroupIntegration(input, generator, NoProgress());
            // Reached only if nothing was thrown; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const EzelException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        input.skipRefused = true;
        const GroupComparison left = CompareGroupIntegration(input, generator, NoProgress());
        ASSERT_EQ(left.groups.size(), 2u);
        ASSERT_EQ(left.leftOut.size(), 1u);
        EXPECT_EQ(left.leftOut[0].first, "gamma");
        EXPECT_EQ(left.leftOut[0].second, c.message);
        // Alpha and beta remain, which makes a single pair.
        EXPECT_EQ(left.pairs.size(), 1u);
    }
}

// Compares two groups holding the same data, whose r-PLS must coincide, and then one effect with
// itself, for which the difference must vanish exactly.
TEST(GroupComparison, IdenticalGroupsHaveTheSameRplsAndAnEffectAgainstItselfHasZOfZero)
{
    std::mt19937_64 rng(PlsTestSeed());
    ThreeGroups t = MakeThreeGroups(rng, 12);
    // beta is a copy of alpha; drawn from the same generator state, their
    // tests are the same.
    for (int i = 1; i <= 12; ++i) {
        // Rows 13 to 24 are overwritten with rows 1 to 12, removing the shift and the separate
        // slope that beta was given.
        t.block1->Putij(12 + i, 1, t.block1->Getij(i, 1));
        for (int c = 1; c <= 6; ++c)
            t.block2->Putij(12 + i, c, t.block2->Getij(i, c));
    }
    // The labels must be cut to 24 like the rows of the blocks below, so that gamma is gone from
    // both.
    std::vector<int> onlyTwo(t.groupOf.begin(), t.groupOf.begin() + 24);
    std::unique_ptr<Tmatrix> b1, b2;
    t.block1->CopyTo(b1);
    t.block2->CopyTo(b2);
    b1->setNRows(24);
    b2->setNRows(24);
    GroupComparisonInput input{*b1, *b2, true, {true, false}, onlyTwo, {"alpha", "beta"}, 40, false};
    RandomGenerator generator(0);
    const GroupComparison c = CompareGroupIntegration(input, generator, NoProgress());
    ASSERT_EQ(c.groups.size(), 2u);
    EXPECT_DOUBLE_EQ(c.groups[0].rpls, c.groups[1].rpls);
    ASSERT_EQ(c.pairs.size(), 1u);
    // Different permutations, the same data: z is small but need not be 0;
    // the same permuted values give exactly 0.
    const TwoSampleZ same = CompareEffects(c.groups[0].effect, c.groups[0].effect);
    // Exact equality is right here: a number minus itself is exactly zero, and a z of zero gives a
    // two-sided p of 1.
    EXPECT_EQ(same.z, 0.0);
    EXPECT_EQ(same.p, 1.0);
}
