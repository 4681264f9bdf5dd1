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

#include <memory>

namespace korvane {

// The options that the report of the analysis names (they do not change the numbers).
struct PlsReportOptions {
    bool shapeShape;
    bool standardizeVariables;
    bool standardizePartialWarps;
    bool includeUniform;
    bool detailedListing;
    double alpha;
};

// k = nDims dimensions. Replaces every output:
//  - Vectors1, Vectors2: the block-1 and block-2 singular vectors. Both are
//    s x s (s = max(p, q)) as the decomposition fills them, presenting p (or
//    q) rows and k columns "D1".."Dk"; the further columns stay in the
//    storage. Column signs follow AlignVectorSigns.
//  - CorrWithVectors1/2: (p + q) x k, every column of both blocks against
//    each block-1 (block-2) score, divided by the score's standard deviation.
//  - VectorCorrs: k correlations between the paired scores (never negative).
//  - CorrAmongVectors1/2: k x k packed symmetric correlations among the scores.
//  - singularValues: all s singular values, non-increasing;
//    totalSquaredCovariance: the sum of the first nLargerBlock squared values.
// Reports the analysis header, C, the vectors, the cross-set table, the score
// correlations, the correlations with the scores, and with detailedListing
// the combined score correlations and the residual covariances.
void TwoBlockPLS(const Tmatrix& AllCovariances, int p, int q, int k, int nLargerBlock,
                 const PlsReportOptions& options, std::unique_ptr<Tmatrix>& Vectors1,
                 std::unique_ptr<Tmatrix>& Vectors2, std::unique_ptr<Tmatrix>& CorrWithVectors1,
                 std::unique_ptr<Tmatrix>& CorrWithVectors2, std::unique_ptr<TVect>& VectorCorrs,
                 std::unique_ptr<Tmatrix>& CorrAmongVectors1, std::unique_ptr<Tmatrix>& CorrAmongVectors2,
                 std::unique_ptr<TVect>& singularValues, double& totalSquaredCovariance, const AddProc& report,
                 Progress& progress);

// For each presented column c of A: when the sum of its presented rows is
// below 0, column c of A and column c of B change sign (B over its presented
// rows). A sum of exactly 0 leaves both as they are.
void AlignVectorSigns(Tmatrix& A, Tmatrix& B);

} // namespace korvane
