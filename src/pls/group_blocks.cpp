/*
 * Runs a two-block PLS after optionally removing the regression on log size and the differences
 * between group means from the blocks. AdjustedPls prepares the blocks, changes them in place in
 * that order, lowers the dimension counts to the rank that is left, and passes them on to the
 * statistics, the decomposition and the scores. The helpers share one convention: groupOf holds a
 * 0-based group number for each row, while matrix rows and columns count from 1.
 */
#include "pls/group_blocks.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvane {

namespace {

// Every entry of groupOf must lie between 0 and nGroups - 1, since it is used as an index without
// a check.
std::vector<int> GroupSizes(const std::vector<int>& groupOf, int nGroups)
{
    std::vector<int> sizes(static_cast<std::size_t>(nGroups), 0);
    for (int g : groupOf)
        ++sizes[static_cast<std::size_t>(g)];
    return sizes;
}

void RequireRows(const Tmatrix& m, const std::vector<int>& groupOf)
{
    if (static_cast<int>(groupOf.size()) != m.nRows())
        throw EzelException("The groups do not cover the rows of the block.");
}

} // namespace

// Returns the means row by row, one row of nCols values per group: the mean of group 1 in column 2
// of a three-column block is at 1 * 3 + 1 = 4.
std::vector<double> GroupMeans(const Tmatrix& m, const std::vector<int>& groupOf, int nGroups)
{
    RequireRows(m, groupOf);
    const int nCols = m.nCols();
    std::vector<double> means(static_cast<std::size_t>(nGroups) * static_cast<std::size_t>(nCols), 0.0);
    const std::vector<int> sizes = GroupSizes(groupOf, nGroups);
    for (int i = 1; i <= m.nRows(); ++i) {
        const std::size_t row = static_cast<std::size_t>(groupOf[static_cast<std::size_t>(i - 1)]) * nCols;
        for (int c = 1; c <= nCols; ++c)
            means[row + static_cast<std::size_t>(c - 1)] += m.Getij(i, c);
    }
    // A group without rows keeps its means at 0, as dividing by its size would give 0 / 0.
    for (int g = 0; g < nGroups; ++g)
        for (int c = 0; c < nCols; ++c)
            if (sizes[static_cast<std::size_t>(g)] > 0)
                means[static_cast<std::size_t>(g) * nCols + static_cast<std::size_t>(c)] /=
                    sizes[static_cast<std::size_t>(g)];
    return means;
}

// Subtracts from each value the mean of its group and, with keepGrandMean, adds back the mean of
// the whole column. The column 1, 3, 10, 14 in groups 0, 0, 1, 1 has group means 2 and 12 and
// grand mean 7, and becomes 6, 8, 5, 9; without the grand mean it becomes -1, 1, -2, 2.
void CentreOnGroupMeans(Tmatrix& m, const std::vector<int>& groupOf, int nGroups, bool keepGrandMean)
{
    const std::vector<double> means = GroupMeans(m, groupOf, nGroups);
    const int n = m.nRows(), nCols = m.nCols();
    for (int c = 1; c <= nCols; ++c) {
        double grand = 0.0;
        // The grand mean has to be complete before the loop below starts to overwrite the column.
        if (keepGrandMean) {
            for (int i = 1; i <= n; ++i)
                grand += m.Getij(i, c);
            grand /= n;
        }
        for (int i = 1; i <= n; ++i) {
            const std::size_t g = static_cast<std::size_t>(groupOf[static_cast<std::size_t>(i - 1)]);
            m.Putij(i, c, m.Getij(i, c) - means[g * nCols + static_cast<std::size_t>(c - 1)] + grand);
        }
    }
}

// Fits one slope per column, pooled over the groups, and subtracts only slope times centred x, so
// the column's group means stay as they were. With x = 1, 3, 10, 14 in two groups of two, dx is
// -1, 1, -2, 2 and sxx is 10; y = 2, 4, 5, 9 gives sxy = 10 and a slope of 1, leaving 3, 3, 7, 7.
void RemoveRegression(Tmatrix& m, const std::vector<double>& x, const std::vector<int>& groupOf, int nGroups)
{
    const int n = m.nRows();
    if (static_cast<int>(x.size()) != n)
        throw EzelException("The sizes do not cover the rows of the block.");
    // x about its (group) means.
    std::vector<double> dx(static_cast<std::size_t>(n));
    // With nGroups at 0, groupOf is not read and x is centred on its overall mean.
    if (nGroups > 0) {
        RequireRows(m, groupOf);
        std::vector<double> sum(static_cast<std::size_t>(nGroups), 0.0);
        const std::vector<int> sizes = GroupSizes(groupOf, nGroups);
        for (int i = 0; i < n; ++i)
            sum[static_cast<std::size_t>(groupOf[static_cast<std::size_t>(i)])] += x[static_cast<std::size_t>(i)];
        for (int i = 0; i < n; ++i) {
            const std::size_t g = static_cast<std::size_t>(groupOf[static_cast<std::size_t>(i)]);
            // The divisor is at least 1, because row i itself belongs to group g.
            dx[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] - sum[g] / sizes[g];
        }
    } else {
        double sum = 0.0;
        for (double v : x)
            sum += v;
        for (int i = 0; i < n; ++i)
            dx[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] - sum / n;
    }
    double sxx = 0.0;
    for (double d : dx)
        sxx += d * d;
    // When x does not vary about its means there is no slope to fit, and the block is left
    // unchanged. The negated test also catches a sum that is not a number.
    if (!(sxx > 0.0))
        return;
    for (int c = 1; c <= m.nCols(); ++c) {
        // sum dx (y - mean y) = sum dx y, dx summing to 0 (within each group).
        double sxy = 0.0;
        for (int i = 1; i <= n; ++i)
            sxy += dx[static_cast<std::size_t>(i - 1)] * m.Getij(i, c);
        const double b = sxy / sxx;
        for (int i = 1; i <= n; ++i)
            m.Putij(i, c, m.Getij(i, c) - b * dx[static_cast<std::size_t>(i - 1)]);
    }
}

// Gives one value per specimen, in the order of data: the log of the root of the summed squared
// distances of the first nLM points from their centroid, in the first two coordinates. Points (0,
// 0) and (2, 0) have centroid (1, 0) and a sum of 2, so the value is ln 1.414 = 0.347.
std::vector<double> LogCentroidSizes(const TdataList& data, int nLM)
{
    std::vector<double> sizes;
    sizes.reserve(static_cast<std::size_t>(data.Count()));
    for (const auto& s : data) {
        double cx = 0.0, cy = 0.0;
        for (int i = 1; i <= nLM; ++i) {
            cx += s->getXY3(i, 1);
            cy += s->getXY3(i, 2);
        }
        cx /= nLM;
        cy /= nLM;
        double ss = 0.0;
        for (int i = 1; i <= nLM; ++i) {
            const double dx = s->getXY3(i, 1) - cx, dy = s->getXY3(i, 2) - cy;
            ss += dx * dx + dy * dy;
        }
        sizes.push_back(std::log(std::sqrt(ss)));
    }
    return sizes;
}

PlsResult AdjustedPls(const BlockSources& sources, const PlsOptions& options, const BlockAdjustment& adjustment,
                      Progress& progress, const AddProc& report)
{
    if (sources.block1.nRows() != sources.block2.nRows())
        throw EzelException(options.ShapeShape() ? "Number of specimens in data1\nand data2 do not match!"
                                                  : "Number of specimens in data\nand in variables do not match!");
    PlsResult r;
    r.blocks = PrepareBlocks(sources, options);
    // A reference into the result, so the adjusted blocks and the lowered counts are what the
    // later stages and the caller see.
    BlockPreparation& b = r.blocks;
    const std::vector<int>& groupOf = adjustment.groupOf;
    const int k = adjustment.nGroups;
    // Block 1 is corrected for size only when both blocks are shapes; otherwise its columns are
    // variables and logSize1 is ignored.
    if (!adjustment.logSize1.empty() && options.ShapeShape())
        RemoveRegression(*b.Block1, adjustment.logSize1, groupOf, k);
    if (!adjustment.logSize2.empty())
        RemoveRegression(*b.Block2, adjustment.logSize2, groupOf, k);
    if (adjustment.WithinGroups()) {
        // Block 1 is centred by its statistics, which then list its means;
        // block 2's scores are taken as centred already.
        // A variable with one value in every group (a 0/1 column of the
        // grouping itself, say) has nothing left once the groups' means are
        // removed; say so rather than only that it is invariant.
        if (!options.ShapeShape())
            for (int c = 1; c <= b.Block1->nCols(); ++c) {
                const double* x = b.Block1->col(c);
                // Holds the last value met in each group, empty until its first row. Values 0, 0,
                // 1, 1 in groups 0, 0, 1, 1 never differ from their predecessor in the group, so
                // the column is refused; 0, 1, 1, 1 differs at the second row and passes. The test
                // must precede the centring, after which rounding could hide such a column.
                std::vector<std::optional<double>> seen(static_cast<std::size_t>(k));
                bool varies = false;
                for (int i = 0; i < b.Block1->nRows() && !varies; ++i) {
                    std::optional<double>& v = seen[static_cast<std::size_t>(groupOf[static_cast<std::size_t>(i)])];
                    varies = v && *v != x[i];
                    v = x[i];
                }
                if (!varies)
                    throw EzelException(Format("Variable %s does not vary within the groups: removing the group "
                                               "differences leaves nothing of it.",
                                               BlockColumnLabel(*b.Block1, c).c_str()));
            }
        CentreOnGroupMeans(*b.Block1, groupOf, k, true);
        CentreOnGroupMeans(*b.Block2, groupOf, k, false);
        // The group-centred blocks have rank n - k at most.
        const int most = std::max(1, sources.nSpecimens - k);
        // The limits are applied in sequence, so that nDims <= nSmallerBlock <= nLargerBlock holds
        // afterwards. Ten specimens in three groups leave at most 7; the floor of 1 keeps the
        // counts from reaching 0 when there are as many groups as specimens.
        b.nLargerBlock = std::min(b.nLargerBlock, most);
        b.nSmallerBlock = std::min(b.nSmallerBlock, b.nLargerBlock);
        b.nDims = std::min(b.nDims, b.nSmallerBlock);
    }
    CancelPoint(progress);
    r.statistics = RunReported<BlockStatisticsOut>(
        [&] { return BlockStatistics(*b.Block1, *b.Block2, b.standardize, options, progress); },
        [&](const BlockStatisticsOut& v) { ReportBlockStatistics(v, options, report); });
    CancelPoint(progress);
    r.decomposition = RunReported<TwoBlockPLSResult>(
        [&] {
            // Takes the counts from b after they were lowered, so the decomposition is asked for
            // no more dimensions than the group-centred blocks can have.
            return TwoBlockPLS(*r.statistics.AllCovariances,
                               {b.p, b.q, b.nDims, b.nLargerBlock, options.ShapeShape(), true}, options, progress);
        },
        [&](const TwoBlockPLSResult& v) { ReportTwoBlockPLS(v, options, report); });
    CancelPoint(progress);
    // The scores come from the adjusted blocks, the same data the covariances were computed from,
    // and not from the sources.
    r.scores = ComputeScores(*b.Block1, *b.Block2, *r.decomposition.Vectors1, *r.decomposition.Vectors2, options.mode,
                             progress);
    ReportScoreStatistics(r.scores, options.mode, report);
    return r;
}

} // namespace korvane
