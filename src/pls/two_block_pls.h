#pragma once
// Two-block partial least squares: the singular value decomposition of the
// cross-covariance matrix C (p x q) between the columns of block 1 and those
// of block 2, taken from the covariance matrix of all columns R (p + q
// square). The pairs of singular vectors are the PLS dimensions; the squared
// singular values as shares of their total say how much of the squared
// cross-covariance each pair accounts for.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "model/vectors.h"
#include "pls/pls_options.h"

#include <memory>

namespace korvane {

// The widths of the decomposition: p columns in block 1, q in block 2, k =
// nDims dimensions, nLargerBlock as PrepareBlocks worked it out. warps1 and
// warps2 say whether a block holds partial-warp (shape) columns: only such a
// block wider than kWideBlockColumns comes from a configuration large enough
// for the blocked spline routines, and only then is the decomposition thin.
// A block of measured variables (Var/Shape block 1) never makes it thin, so
// that an analysis of a configuration within the exact routines' reach keeps
// their results bit for bit however many variables it has.
struct PlsDimensions {
    int p, q, k, nLargerBlock;
    bool warps1 = true, warps2 = true;
};

struct TwoBlockPLSResult {
    //  Vectors1, Vectors2: the block-1 and block-2 singular vectors. Both are
    //  s x s (s = max(p, q)) as the decomposition fills them, presenting p (or
    //  q) rows and k columns "D1".."Dk"; the further columns stay in the
    //  storage (a block of partial warps wider than kWideBlockColumns,
    //  without the detailed listing, is decomposed thin: p x min(p, q) and
    //  q x min(p, q)). Column signs follow AlignVectorSigns.
    std::unique_ptr<Tmatrix> Vectors1, Vectors2;
    //  (p + q) x k, every column of both blocks against each block-1 (block-2)
    //  score, divided by the score's standard deviation.
    std::unique_ptr<Tmatrix> CorrWithVectors1, CorrWithVectors2;
    //  k correlations between the paired scores (never negative).
    std::unique_ptr<TVect> VectorCorrs;
    //  k x k packed symmetric correlations among the scores.
    std::unique_ptr<Tmatrix> CorrAmongVectors1, CorrAmongVectors2;
    //  All s singular values, non-increasing.
    std::unique_ptr<TVect> SingularValues;
    //  The sum of the first nLargerBlock squared singular values.
    double TotalSquaredCovariance = 0.0;

    // What the report shows besides the values above: the p x q
    // cross-covariance of the blocks and, with the detailed listing, the 2k
    // square correlations among all scores and the residual covariances.
    std::unique_ptr<Tmatrix> CrossCovariance, CorrAmongBoth, Residuals;
    int dimensions = 0; // k
    // How far the decomposition got, in the order the report lists its
    // parts; a run stopped part way (StageStopped) tells up to where.
    enum class Part { CrossCovariance, Vectors, CrossSet, ScoreCorrelations, CorrelationsWithScores, Complete };
    Part reached = Part::CrossCovariance;
};

// The decomposition of the cross-covariances in AllCovariances (the
// covariances of all p + q columns, block 1's first). The options only choose
// the titles and what is kept for the report (detailedListing); the numbers
// do not depend on them. A stop once the arguments are checked (a failure or
// a cancel) comes as StageStopped with the parts computed so far.
TwoBlockPLSResult TwoBlockPLS(const Tmatrix& AllCovariances, const PlsDimensions& dims, const PlsOptions& options,
                              Progress& progress);

// The report section of the decomposition, up to the part it reached: the
// analysis header, C, the vectors, the cross-set table, the score
// correlations, the correlations with the scores, and with detailedListing
// the combined score correlations and the residual covariances.
void ReportTwoBlockPLS(const TwoBlockPLSResult& result, const PlsOptions& options, const AddProc& report);

// For each presented column c of A: when the sum of its presented rows is
// below 0, column c of A and column c of B change sign (B over its presented
// rows). A sum of exactly 0 leaves both as they are.
void AlignVectorSigns(Tmatrix& A, Tmatrix& B);

} // namespace korvane
