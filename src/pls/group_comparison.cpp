/*
 * Runs a two-block PLS permutation test separately in each group of specimens and then compares
 * the groups' effect sizes pair by pair. CompareGroupIntegration first asks GroupRefusal about
 * each group, so refusals are settled before the generator is drawn from. Each remaining group
 * then gets its own centred copies of both blocks, their joint covariances, a test and an effect
 * size. AddPairwiseTests works on the finished groups alone, and ReportGroupComparison prints the
 * result without computing further statistics. The groups share one generator, so their order
 * decides which random numbers each receives.
 */
#include "pls/group_comparison.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/covariances.h"
#include "pls/permutation_tests.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvane {

namespace {

// Row numbers count from 1, as Tmatrix::Getij expects, while groupOf is indexed from 0: groupOf =
// {0, 1, 0} and group 0 give {1, 3}. A group without specimens gives an empty list.
std::vector<int> RowsOf(const std::vector<int>& groupOf, int group)
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < groupOf.size(); ++i)
        if (groupOf[i] == group)
            rows.push_back(static_cast<int>(i) + 1);
    return rows;
}

// The group's rows of `block`, each column centred on the group's mean and,
// when `standardize`, divided by its standard deviation in the group
// (divisor n - 1). sumSquares receives each column's sum of squares about
// the mean.
std::unique_ptr<Tmatrix> GroupBlock(const Tmatrix& block, const std::vector<int>& rows, bool standardize,
                                    std::vector<double>& sumSquares)
{
    // The mean divides by n and the standard deviation by n - 1, so rows needs at least two
    // entries. Both callers ensure it: GroupRefusal returns first for groups under 3, and
    // CompareGroupIntegration passes only groups it accepted.
    const int n = static_cast<int>(rows.size()), cols = block.nCols();
    auto m = std::make_unique<Tmatrix>(block.comment(), Tkind::Rectangular, n, cols);
    if (block.ColLabs)
        m->ColLabs = std::make_unique<LabelList>(*block.ColLabs);
    sumSquares.assign(static_cast<std::size_t>(cols), 0.0);
    for (int c = 1; c <= cols; ++c) {
        double mean = 0.0;
        for (int r : rows)
            mean += block.Getij(r, c);
        mean /= n;
        double ss = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double d = block.Getij(rows[static_cast<std::size_t>(i - 1)], c) - mean;
            m->Putij(i, c, d);
            ss += d * d;
        }
        sumSquares[static_cast<std::size_t>(c - 1)] = ss;
        // A constant column stays at zeros instead of being divided by a zero deviation. For
        // values 1, 2, 3 the sum of squares is 2, the deviation sqrt(2 / 2) = 1, and the column
        // becomes -1, 0, 1.
        if (standardize && ss > 0.0) {
            const double sd = std::sqrt(ss / (n - 1));
            for (int i = 1; i <= n; ++i)
                m->Putij(i, c, m->Getij(i, c) / sd);
        }
    }
    return m;
}

void Add(const AddProc& report, const std::string& line)
{
    if (report)
        report(line);
}

} // namespace

std::string GroupRefusal(const GroupComparisonInput& input, int group)
{
    const std::string& name = input.names[static_cast<std::size_t>(group)];
    const std::vector<int> rows = RowsOf(input.groupOf, group);
    const int n = static_cast<int>(rows.size());
    if (n < 3)
        return Format("Group %s has %d specimen%s; each group's PLS needs at least 3.", name.c_str(), n,
                      n == 1 ? "" : "s");
    for (int b = 1; b <= 2; ++b) {
        const Tmatrix& block = b == 1 ? input.block1 : input.block2;
        const bool standardized = b == 1 ? input.standardize.block1 : input.standardize.block2;
        std::vector<double> ss;
        GroupBlock(block, rows, false, ss);
        double total = 0.0;
        for (int c = 1; c <= block.nCols(); ++c) {
            total += ss[static_cast<std::size_t>(c - 1)];
            if (ss[static_cast<std::size_t>(c - 1)] > 0.0)
                continue;
            const std::string label = BlockColumnLabel(block, c);
            // A measured variable must vary even when block 1 is not standardized; a constant warp
            // column matters only when it would have to be divided by its deviation.
            if (b == 1 && input.variables1)
                return Format("In group %s, variable %s does not vary.", name.c_str(), label.c_str());
            // The prefix tells two shape blocks apart: block 1 gets "1 " and block 2 "2 ", but in
            // Var/Shape mode the only shape block needs none.
            if (standardized)
                return Format("In group %s, partial warp %s%s does not vary.", name.c_str(),
                              b == 1 ? "1 " : (input.variables1 ? "" : "2 "), label.c_str());
        }
        // Constant columns can get this far in an unstandardized shape block; one varying column
        // is enough to pass. The negated test also refuses a total that is not a number.
        if (!(total > 0.0))
            return Format("In group %s, block %d does not vary.", name.c_str(), b);
    }
    return {};
}

std::string TooFewGroupsMessage(std::size_t compared, const std::vector<std::pair<std::string, std::string>>& leftOut)
{
    return Format("Only %d group%s can be analysed; comparing groups needs two.", static_cast<int>(compared),
                  compared == 1 ? "" : "s") +
           (leftOut.empty() ? std::string() : "\n" + leftOut.front().second);
}

GroupComparison CompareGroupIntegration(const GroupComparisonInput& input, RandomGenerator& generator,
                                        Progress& progress)
{
    const int nSpecimens = input.block1.nRows();
    if (input.block2.nRows() != nSpecimens || static_cast<int>(input.groupOf.size()) != nSpecimens)
        throw EzelException("The groups and the blocks do not cover the same specimens.");
    const int nGroups = static_cast<int>(input.names.size());
    GroupComparison out;
    out.nPerms = std::max(0, input.nPerms);
    std::vector<int> compared;
    for (int g = 0; g < nGroups; ++g) {
        const std::string why = GroupRefusal(input, g);
        if (why.empty())
            compared.push_back(g);
        else if (input.skipRefused)
            out.leftOut.emplace_back(input.names[static_cast<std::size_t>(g)], why);
        else
            throw EzelException(why);
    }
    if (compared.size() < 2)
        throw EzelException(TooFewGroupsMessage(compared.size(), out.leftOut));
    const int p = input.block1.nCols(), q = input.block2.nCols();
    for (int g : compared) {
        const std::vector<int> rows = RowsOf(input.groupOf, g);
        const int n = static_cast<int>(rows.size());
        std::vector<double> ss;
        const std::unique_ptr<Tmatrix> b1 = GroupBlock(input.block1, rows, input.standardize.block1, ss);
        const std::unique_ptr<Tmatrix> b2 = GroupBlock(input.block2, rows, input.standardize.block2, ss);
        Tmatrix R("Covariances among all variables", Tkind::HalfsSymmetric, p + q, p + q);
        // The divisor is the group's own n - 1, the same one GroupBlock uses for its standard
        // deviations, so a standardized column has variance 1 within the group.
        pls_detail::FillCovariances(*b1, *b2, n, n - 1.0, R);
        // nLarger takes the larger block's column count, held to n - 1: with p = 4, q = 30 and n =
        // 12 it is 11, while gi.dims, which follows the smaller block, is 4.
        const int nLarger = std::min(std::max(p, q), n - 1);
        // The comparison reports nothing of a group's test stopped part way:
        // only the cause (a cancel, a failure) goes on.
        const PermutationResult test = [&] {
            try {
                return PermutationTests({*b1, *b2, R, p, q, nLarger, !input.variables1, true}, 1, out.nPerms,
                                        generator, progress);
            } catch (const StageStopped<PermutationResult>& stopped) {
                stopped.RaiseCause();
            }
        }();
        GroupIntegration gi;
        gi.group = g;
        gi.name = input.names[static_cast<std::size_t>(g)];
        gi.n = n;
        gi.dims = std::min({p, q, n - 1});
        gi.rpls = test.correlations[0].observed;
        gi.count = test.correlations[0].count;
        // The count already includes the observed value, so nothing is added to it: count 5 with
        // 99 permutations gives 5 / 100 = 0.05.
        gi.p = static_cast<double>(gi.count) / (out.nPerms + 1);
        std::vector<double> permuted;
        // Starts at 1 because entry 0 is the observed arrangement, whose value goes to
        // BoxCoxEffectSize separately as gi.rpls.
        for (std::size_t t = 1; t < test.kept.size(); ++t)
            permuted.push_back(test.kept[t].firstCorrelation);
        gi.effect = BoxCoxEffectSize(gi.rpls, permuted);
        out.groups.push_back(gi);
    }
    AddPairwiseTests(out);
    return out;
}

void AddPairwiseTests(GroupComparison& out)
{
    out.pairs.clear();
    std::vector<double> ps;
    for (std::size_t a = 0; a < out.groups.size(); ++a)
        for (std::size_t b = a + 1; b < out.groups.size(); ++b) {
            GroupPair pair;
            // These index out.groups, not the input's names: the two differ once a group has been
            // left out.
            pair.a = static_cast<int>(a);
            pair.b = static_cast<int>(b);
            pair.test = CompareEffects(out.groups[a].effect, out.groups[b].effect);
            out.pairs.push_back(pair);
            ps.push_back(pair.test.p);
        }
    // ps was filled in step with out.pairs, so holm[i] belongs to pairs[i]. The adjustment needs
    // the whole set of p-values, hence the second pass.
    const std::vector<double> holm = HolmAdjusted(ps);
    for (std::size_t i = 0; i < out.pairs.size(); ++i)
        out.pairs[i].pHolm = holm[i];
}

void ReportGroupComparison(const GroupComparison& c, const AddProc& report)
{
    Add(report, " ");
    Add(report, Format("--- Integration compared between groups, %d random permutations in each ---", c.nPerms));
    Add(report, "Each group's own two-block PLS of its specimens, both blocks centred on the");
    Add(report, "group's own means (and standardized by the group's own standard deviations");
    Add(report, "where the analysis standardizes). The statistic is the r-PLS, the correlation of");
    Add(report, "the first pair of scores, and the effect size Z and the pairwise test are");
    Add(report, "computed as geomorph's compare.pls computes them (Adams & Collyer 2016), so that");
    Add(report, "they can be set beside published values. p = permuted r-PLS >= observed, the");
    Add(report, "observed one included, over the permutations plus one.");
    Add(report, "");
    // The names' column is as wide as the longest name.
    std::size_t width = 8;
    for (const GroupIntegration& g : c.groups)
        width = std::max(width, g.name.size());
    // The inner min keeps the unsigned subtraction from wrapping when a string is longer than
    // width. With width 8, "North" gets three blanks.
    auto pad = [&](const std::string& s) { return s + std::string(width - std::min(width, s.size()), ' '); };
    Add(report, pad("Group") + Format(" %5s %5s %9s %6s %8s %9s", "n", "Dims", "r-PLS", "Count", "p", "Z"));
    for (const GroupIntegration& g : c.groups)
        Add(report, pad(g.name) + Format(" %5d %5d %9.6f %6d %8.4f %9.4f", g.n, g.dims, g.rpls, g.count, g.p,
                                         g.effect.z));
    for (const auto& [name, why] : c.leftOut)
        Add(report, Format("Left out: %s (%s)", name.c_str(), why.c_str()));
    Add(report, " ");
    Add(report, "Pairwise tests of the effect sizes (two-sample z, Holm-adjusted p over all pairs):");
    Add(report, "");
    Add(report, pad("Group") + " " + pad("Group") + Format(" %9s %9s %9s", "z", "p", "p (Holm)"));
    for (const GroupPair& pair : c.pairs)
        Add(report, pad(c.groups[static_cast<std::size_t>(pair.a)].name) + " " +
                        pad(c.groups[static_cast<std::size_t>(pair.b)].name) +
                        Format(" %9.4f %9.4f %9.4f", pair.test.z, pair.test.p, pair.pHolm));
    Add(report, " ");
}

} // namespace korvane
