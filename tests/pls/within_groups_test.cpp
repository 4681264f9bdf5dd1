// Groups in the blocks of one configuration: one group of every specimen
// changes nothing; each group compared is its own rows' r-PLS, whether the
// rounds superimpose again or not; refusals name the group.
#include "model/ezel_exception.h"
#include "pls/group_blocks.h"
#include "pls/group_comparison.h"
#include "pls/within_configuration.h"
#include "block_configurations.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace korvane;
using namespace korvane::test;

// Both analyses see the same data and both tests start from the same seed, so the counts have to
// agree exactly, while the correlation, a floating-point result, is compared within 1e-12.
TEST(WithinConfigurationGroups, OneGroupOfEverySpecimenGivesTheAnalysisAndTestWithoutGroups)
{
    std::mt19937_64 rng(PlsTestSeed() + 5);
    auto data = Configurations(rng, 18, 9, {1, 2, 6, 7}, 0.04, 0.03);
    const LandmarkBlocks blocks{{1, 2, 3, 4}, {5, 6, 7, 8, 9}};
    WithinOptions plain, grouped;
    // One entry per specimen, holding a zero-based group number below nGroups; 18 zeros put all 18
    // specimens in group 0.
    grouped.groupOf.assign(18, 0);
    grouped.nGroups = 1;
    const WithinAnalysis a = AnalyseWithin(*data, blocks, plain, NoProgress());
    const WithinAnalysis b = AnalyseWithin(*data, blocks, grouped, NoProgress());
    EXPECT_NEAR(a.pls.decomposition.VectorCorrs->geti(1), b.pls.decomposition.VectorCorrs->geti(1), 1e-12);
    for (bool refit : {false, true}) {
        RandomGenerator g1(0), g2(0);
        const WithinPermutationResult t1 = WithinPermutationTest(a, plain, {refit, 30, 1}, g1, NoProgress());
        const WithinPermutationResult t2 = WithinPermutationTest(b, grouped, {refit, 30, 1}, g2, NoProgress());
        // Equal end states show that grouping leaves the generator where the plain test does; a
        // different way of drawing could otherwise pass on matching counts alone.
        EXPECT_EQ(g1.seed(), g2.seed());
        for (std::size_t k = 0; k < t1.axes.correlations.size(); ++k)
            EXPECT_EQ(t1.axes.correlations[k].count, t2.axes.correlations[k].count) << "refit " << refit;
    }
}

TEST(WithinConfigurationGroups, EachGroupComparedIsTheRplsOfItsOwnRowsCentredOnItsMeans)
{
    std::mt19937_64 rng(PlsTestSeed() + 6);
    auto data = Configurations(rng, 24, 9, {1, 2, 6, 7}, 0.04, 0.03);
    const LandmarkBlocks blocks{{1, 2, 3, 4}, {5, 6, 7, 8, 9}};
    std::vector<int> groupOf;
    // Groups are interleaved as 0, 1, 2, 0, 1, 2 and so on, so 24 specimens give 8 in each, the
    // row count of Y1 and Y2 below.
    for (int i = 0; i < 24; ++i)
        groupOf.push_back(i % 3);
    const std::vector<std::string> names{"a", "b", "c"};
    WithinOptions options;
    const WithinAnalysis a = AnalyseWithin(*data, blocks, options, NoProgress());
    // The direct value does not depend on refit: the scheme may change the rounds and their
    // counts, but not a group's observed r-PLS.
    for (bool refit : {false, true}) {
        RandomGenerator generator(0);
        const GroupComparison c =
            CompareGroupsWithin(a, options, {refit, 20, 1}, groupOf, names, false, generator, NoProgress());
        ASSERT_EQ(c.groups.size(), 3u);
        for (const GroupIntegration& g : c.groups) {
            // Direct: the group's specimens of the joint fit, each block
            // centred on the group's means, by the program's two-block PLS.
            auto X1 = BlockCoordinates(*a.joint.superimposition.aligned, blocks[0]);
            auto X2 = BlockCoordinates(*a.joint.superimposition.aligned, blocks[1]);
            Tmatrix Y1("1", Tkind::Rectangular, 8, X1->nCols()), Y2("2", Tkind::Rectangular, 8, X2->nCols());
            int r = 0;
            // Matrix rows count from 1 and groupOf from 0, hence i - 1. Both blocks are copied
            // under the same r, so row r of Y1 and of Y2 stays the same specimen.
            for (int i = 1; i <= 24; ++i)
                if (groupOf[static_cast<std::size_t>(i - 1)] == g.group) {
                    ++r;
                    for (int col = 1; col <= X1->nCols(); ++col)
                        Y1.Putij(r, col, X1->Getij(i, col));
                    for (int col = 1; col <= X2->nCols(); ++col)
                        Y2.Putij(r, col, X2->Getij(i, col));
                }
            // Centring comes after the rows are picked, because the means of 8 specimens differ
            // from those of all 24.
            CenterBlock(Y1, 1);
            CenterBlock(Y2, 2);
            const PlsResult direct = BlockPairPLS(Y1, Y2, 1, false, NoProgress());
            EXPECT_NEAR(g.rpls, direct.decomposition.VectorCorrs->geti(1), 1e-10) << g.name << " refit " << refit;
            EXPECT_GE(g.count, 1);
            // The observed value counts as one round, so 20 permutations give 1 to 21.
            EXPECT_LE(g.count, 21);
        }
        EXPECT_EQ(c.pairs.size(), 3u);
    }
    // Too few specimens in a group: refused by name, or left out.
    std::vector<int> small = groupOf;
    // Specimens 1 and 2 leave groups a and b for d, making the sizes 7, 7, 8 and 2; only d falls
    // below the minimum of 3.
    small[0] = 3;
    small[1] = 3;
    const std::vector<std::string> four{"a", "b", "c", "d"};
    RandomGenerator generator(0);
    try {
        CompareGroupsWithin(a, options, {false, 5, 1}, small, four, false, generator, NoProgress());
        ADD_FAILURE() << "not refused";
    } catch (const EzelException& e) {
        EXPECT_EQ(std::string(e.what()), "Group d has 2 specimens; each group's PLS needs at least 3.");
    }
    // The same groups with the flag set to true: d is now listed in leftOut instead of stopping
    // the comparison.
    const GroupComparison left = CompareGroupsWithin(a, options, {false, 5, 1}, small, four, true, generator, NoProgress());
    ASSERT_EQ(left.leftOut.size(), 1u);
    EXPECT_EQ(left.leftOut[0].first, "d");
}
