#pragma once
// Blocks of specimens that fall into groups (species, populations, sexes,
// treatments), and blocks of shape that carry the effect of size.
//
// Group differences in the means of both blocks make a covariation of their
// own between the blocks: a PLS of the whole sample then finds the groups'
// mean differences as much as the integration within them. Centring each
// block on its group means removes them and leaves the pooled within-group
// covariation (the covariances keep the divisor n - 1, as geomorph's are;
// n - k dimensions at most, k the number of groups).
//
// Most integration studies remove allometry before a PLS of shape: the shape
// block is replaced by its residuals from the multivariate regression on log
// centroid size, with the slope pooled within groups when the groups are
// removed as well.

#include "model/dataset.h"
#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "pls/block_statistics.h"
#include "pls/pls_result.h"

#include <vector>

namespace korvane {

// The mean of each column over the rows of each group: nGroups x nCols,
// group g's row at g * nCols. groupOf holds, per row, its group (0-based).
std::vector<double> GroupMeans(const Tmatrix& m, const std::vector<int>& groupOf, int nGroups);

// Subtracts from every value the mean of its column over the rows of its
// row's group. With keepGrandMean the column's mean over all rows is added
// back, so that the column keeps its mean while its groups lose their
// differences.
void CentreOnGroupMeans(Tmatrix& m, const std::vector<int>& groupOf, int nGroups, bool keepGrandMean = false);

// Replaces each column y of m by its residuals from the regression on x (one
// value per row): y_i - b (x_i - mean x), b = sum (x - mean x)(y - mean y) /
// sum (x - mean x)^2. With groups (nGroups > 0) the means are those of each
// row's group and the slope is pooled within the groups. x that does not vary
// (within the groups) leaves m as it is.
void RemoveRegression(Tmatrix& m, const std::vector<double>& x, const std::vector<int>& groupOf, int nGroups);

// The natural logarithm of each specimen's centroid size: the square root of
// the summed squared distances of its first nLM landmarks from their centroid.
std::vector<double> LogCentroidSizes(const TdataList& data, int nLM);

// What is done to the blocks before the PLS of the PLS command.
struct BlockAdjustment {
    // Centre both blocks on their group means (nGroups > 0; per specimen
    // its group, 0-based).
    std::vector<int> groupOf;
    int nGroups = 0;
    // The log centroid sizes a shape block is corrected for (empty: none):
    // block 1 in Shape/Shape, block 2 in every mode.
    std::vector<double> logSize1, logSize2;

    bool WithinGroups() const { return nGroups > 0; }
};

// The PLS command's computation on the adjusted blocks: the blocks of
// sources copied (PrepareBlocks), the shape blocks size-corrected, both
// blocks centred on their group means (block 1 keeping its grand mean, so
// that its statistics list the means of the data), at most n - k dimensions,
// then the statistics, the decomposition and the scores with their report
// sections, as the PLS command writes them. A stop comes as the stages'
// own exceptions, after the report of what was computed.
PlsResult AdjustedPls(const BlockSources& sources, const PlsOptions& options, const BlockAdjustment& adjustment,
                      Progress& progress, const AddProc& report);

} // namespace korvane
