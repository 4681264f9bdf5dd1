#pragma once
// The value of the PLS command: the two prepared blocks, their statistics,
// the decomposition of their cross-covariance and the scores of every
// specimen, as one result that is computed, kept and replaced together.

#include "pls/block_statistics.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"

namespace korvane {

struct PlsResult {
    // Block1 and Block2 centred (and standardised as `blocks.standardize`
    // says), the widths and the number of dimensions used.
    BlockPreparation blocks;
    // The column statistics, PWStdDev1/2 and AllCovariances.
    BlockStatisticsOut statistics;
    // Vectors, singular values, score correlations.
    TwoBlockPLSResult decomposition;
    // Scores1/2 and their spread.
    ScoreStatistics scores;
};

} // namespace korvane
