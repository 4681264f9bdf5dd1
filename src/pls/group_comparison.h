#pragma once
// The strength of integration compared between groups of specimens (Adams &
// Collyer 2016, Evolution 70:2623), as geomorph's compare.pls computes it, so
// that the numbers can be set beside published ones.
//
// Each group has a two-block PLS of its own on the common superimposition:
// both of its blocks are centred on the group's own means (centring a group
// on the whole sample's mean would put the group's mean shape into its
// covariances) and, when the analysis standardises a block, divided by the
// group's own standard deviations. Its statistic is the r-PLS, the
// correlation of the first pair of scores; its permutation test permutes the
// group's rows of block 1 against those of block 2, p = the count of i =
// 0..N with v_i >= v_0 over N + 1, and its effect size is the Box-Cox
// standard deviate of pls/effect_size.h. Every pair of groups gets the
// two-sample z-test of their effects, its p-value uncorrected and
// Holm-adjusted over all pairs.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "pls/block_statistics.h"
#include "pls/effect_size.h"
#include "pls/random_generator.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct GroupComparisonInput {
    // The blocks of every specimen, as the PLS command copies them (not
    // centred): the variables or shape 1, and shape 2.
    const Tmatrix& block1;
    const Tmatrix& block2;
    bool variables1 = true; // block 1 holds measured variables (Var/Shape)
    BlockStandardization standardize;
    std::vector<int> groupOf; // per specimen its group, 0-based
    std::vector<std::string> names;
    int nPerms = 99;
    // Leave out the groups that cannot be analysed (too small, or something
    // that does not vary in them) instead of refusing the comparison.
    bool skipRefused = false;
};

struct GroupIntegration {
    int group = 0; // index into the input's names
    std::string name;
    int n = 0;
    int dims = 0; // min(p, q, n - 1)
    double rpls = 0.0;
    int count = 0; // permutations reaching the observed r-PLS, the observed one included
    double p = 0.0;
    BoxCoxEffect effect{};
};

struct GroupPair {
    int a = 0, b = 0; // indices into GroupComparison::groups
    TwoSampleZ test{};
    double pHolm = 0.0;
};

struct GroupComparison {
    int nPerms = 0;
    std::vector<GroupIntegration> groups; // the groups compared, in the order of the input
    // The groups left out, each with why ("too few specimens", ...).
    std::vector<std::pair<std::string, std::string>> leftOut;
    std::vector<GroupPair> pairs; // (0,1), (0,2), ..., (1,2), ...
};

// The refusal when fewer than two groups can be compared, with the reason
// the first group was left out (often the reason for all of them).
std::string TooFewGroupsMessage(std::size_t compared,
                                const std::vector<std::pair<std::string, std::string>>& leftOut);

// Why a group cannot be analysed (empty: it can): fewer than 3 specimens, a
// variable of block 1 that does not vary in it, a column that does not vary
// in a block that is standardised, or a block that does not vary at all.
std::string GroupRefusal(const GroupComparisonInput& input, int group);

// The comparison. A group that cannot be analysed raises EzelException
// naming it, unless input.skipRefused leaves it out; fewer than two groups
// to compare raise EzelException as well. The groups' tests draw from
// `generator` one after another, in the order of the groups.
GroupComparison CompareGroupIntegration(const GroupComparisonInput& input, RandomGenerator& generator,
                                        Progress& progress);

// Fills c.pairs from c.groups: every pair's two-sample z-test, and the
// Holm-adjusted p-values over all pairs.
void AddPairwiseTests(GroupComparison& c);

// The report section: the groups' r-PLS, p-values and effect sizes, the
// pairwise tests, and how the statistic was computed.
void ReportGroupComparison(const GroupComparison& comparison, const AddProc& report);

} // namespace korvane
