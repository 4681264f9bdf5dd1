#pragma once
// The first stage of the PLS command: the two blocks that the two-block
// partial least squares relates, their column statistics, their centring and
// optional standardisation, and the covariance matrix of all their columns.
//
// Block 1 is the selected variables (Var/Shape) or the partial-warp scores of
// shape dataset 1 (Shape/Shape); block 2 is always the partial-warp scores of
// shape dataset 2. Rows are specimens.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "model/vectors.h"

#include <memory>

namespace korvane {

// The block widths that PrepareBlocks worked out: p columns in block 1, q in block 2.
struct BlockPreparation {
    int p, q;
};

// Copies the block sources into Block1 ("variables" / "partial warp scores 1")
// and Block2 ("partial warp scores" / "partial warp scores 2") with their
// labels, sets the two standardisation flags from the options, and the counts:
// nLargerBlock and nSmallerBlock are the larger and smaller width, the larger
// one at most nSpecimens - 1 and the smaller at most the larger; nDims becomes
// nSmallerBlock when it is 0 or larger (a smaller choice of the user stays).
// The sources are never changed; earlier blocks are released.
BlockPreparation PrepareBlocks(bool shapeShape, const Tmatrix& block1Source /*Variables or W1*/, const Tmatrix& W2,
                               bool standardizeVariables, bool standardizePartialWarps, int nSpecimens,
                               std::unique_ptr<Tmatrix>& Block1, std::unique_ptr<Tmatrix>& Block2,
                               bool& StandardizeBlock1, bool& StandardizeBlock2, int& nLargerBlock,
                               int& nSmallerBlock, int& nDims);

// Statistics of the columns. Var/Shape fills the four variable vectors (taken
// before centring) and PWStdDev2; Shape/Shape fills PWStdDev1 and PWStdDev2.
// Vectors that the mode does not use are released.
struct BlockStatisticsOut {
    std::unique_ptr<TVect> VarMeans, VarStdDevs, VarMins, VarMaxs, PWStdDev1, PWStdDev2;
};

// Reports the statistics of both blocks and transforms them in place: block 1
// is centred (and divided by its standard deviations when StandardizeBlock1
// is set); block 2 holds partial-warp scores, which have mean 0 already, and
// is only divided by its standard deviations when StandardizeBlock2 is set.
// AllCovariances is replaced by the (p + q)-square packed symmetric matrix
// "Covariances among all variables" of the transformed columns (divisor
// n - 1), labelled by block 1's column labels followed by block 2's; it is
// printed when detailedListing is set.
// A constant column raises EzelException ("Variable %s is invariant!" and its
// three siblings); the blocks may then already be partly transformed.
void BlockStatistics(Tmatrix& Block1, Tmatrix& Block2, bool StandardizeBlock1, bool StandardizeBlock2,
                     bool shapeShape, bool detailedListing, std::unique_ptr<Tmatrix>& AllCovariances,
                     BlockStatisticsOut& stats, const AddProc& report, Progress& progress);

// The label of column c of a block: its column label, or the column number
// when the block carries no labels.
std::string BlockColumnLabel(const Tmatrix& block, int c);

} // namespace korvane
