#pragma once
// Projections: every specimen's score on each PLS dimension of both blocks
// (the ordination coordinates), and the spread of the scores.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "model/vectors.h"
#include "pls/pls_options.h"

#include <memory>

namespace korvane {

// Per dimension: minimum and maximum of the scores, both counted from 0 (so
// the minimum is never above 0 and the maximum never below), and their
// standard deviation; the overall extremes over all dimensions, also counted
// from 0, give the plot ranges.
struct ScoreStatistics {
    // n x k each: the scores of every specimen, column labels from the
    // vectors, no row labels.
    std::unique_ptr<Tmatrix> Scores1, Scores2;
    std::unique_ptr<TVect> Scores1Min, Scores1Max, Scores1StdDev, Scores2Min, Scores2Max, Scores2StdDev;
    double Scores1AllMin = 0, Scores1AllMax = 0, Scores2AllMin = 0, Scores2AllMax = 0;
};

// Scores1 = Block1 * Vectors1 and Scores2 = Block2 * Vectors2 with their
// statistics; the blocks are the centred (possibly standardised) ones of
// BlockStatistics.
ScoreStatistics ComputeScores(const Tmatrix& Block1, const Tmatrix& Block2, const Tmatrix& Vectors1,
                              const Tmatrix& Vectors2, TAnalysisMode mode, Progress& progress);

// The report section of the scores: the statistics of both score sets, not
// the scores themselves.
void ReportScoreStatistics(const ScoreStatistics& stats, TAnalysisMode mode, const AddProc& report);

} // namespace korvane
