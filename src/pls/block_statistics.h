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
#include "pls/pls_options.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the blocks are copied from. The sources are never changed.
struct BlockSources {
    const Tmatrix& block1; // the selected variables (Var/Shape) or W1 (Shape/Shape)
    const Tmatrix& block2; // W2
    int nSpecimens;
    // The dimensions the user chose; 0 for as many as the blocks allow.
    int nDims = 0;
};

// Whether each block is divided by its column standard deviations.
struct BlockStandardization {
    bool block1 = false, block2 = false;
};

struct BlockPreparation {
    // Block1 ("variables" / "partial warp scores 1") and Block2 ("partial
    // warp scores" / "partial warp scores 2"): copies with their labels.
    std::unique_ptr<Tmatrix> Block1, Block2;
    BlockStandardization standardize;
    int p = 0, q = 0; // columns of block 1 and block 2
    // The larger and smaller width, the larger one at most nSpecimens - 1 and
    // the smaller at most the larger.
    int nLargerBlock = 0, nSmallerBlock = 0;
    // nSmallerBlock when the user's choice was 0 or larger; else the choice.
    int nDims = 0;
};

// Copies the block sources and works out the standardisation and the counts
// (Var/Shape: the variables follow options.standardizeVariables; the
// partial-warp blocks follow options.standardizePartialWarps).
BlockPreparation PrepareBlocks(const BlockSources& sources, const PlsOptions& options);

// One column of a block as the report lists it: the mean (of the variables
// only, taken before centring), the standard deviation, minimum and maximum.
struct ColumnSummary {
    std::string label;
    double mean = 0.0, sd = 0.0, min = 0.0, max = 0.0;
};

// Statistics of the columns. Var/Shape fills the four variable vectors (taken
// before centring) and PWStdDev2; Shape/Shape fills PWStdDev1 and PWStdDev2.
// Vectors that the mode does not use stay empty.
// AllCovariances is the (p + q)-square packed symmetric matrix "Covariances
// among all variables" of the transformed columns (divisor n - 1), labelled
// by block 1's column labels followed by block 2's.
struct BlockStatisticsOut {
    std::unique_ptr<TVect> VarMeans, VarStdDevs, VarMins, VarMaxs, PWStdDev1, PWStdDev2;
    std::unique_ptr<Tmatrix> AllCovariances;
    // What the report lists: the columns of each block in order and each
    // block's sum of variances. A run stopped part way holds the columns it
    // had summarised; the sum of a block is there once all its columns are.
    std::vector<ColumnSummary> columns1, columns2;
    std::optional<double> sum1, sum2;
    bool block2Begun = false;
};

// Works out the statistics of both blocks and transforms them in place: block
// 1 is centred (and divided by its standard deviations when
// standardize.block1 is set); block 2 holds partial-warp scores, which have
// mean 0 already, and is only divided by its standard deviations when
// standardize.block2 is set. The mode comes from options, the
// standardisation from `standardize` (see PrepareBlocks).
// A constant column stops the run with EzelException ("Variable %s is
// invariant!" and its three siblings); the blocks may then already be partly
// transformed. Every stop after the first column is examined (a failure or a
// cancel) comes as StageStopped with the columns summarised so far.
BlockStatisticsOut BlockStatistics(Tmatrix& Block1, Tmatrix& Block2, const BlockStandardization& standardize,
                                   const PlsOptions& options, Progress& progress);

// The report section of the statistics: both blocks' tables and, when
// options.detailedListing is set, the covariances.
void ReportBlockStatistics(const BlockStatisticsOut& stats, const PlsOptions& options, const AddProc& report);

// The label of column c of a block: its column label, or the column number
// when the block carries no labels.
std::string BlockColumnLabel(const Tmatrix& block, int c);

} // namespace korvane
