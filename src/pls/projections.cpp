/*
 * Computes the scores as block times vectors, one dimension at a time, and derives their spread
 * from the column just written. ComputeScores checks the sizes, allocates the result and calls
 * Project for both blocks in each dimension, widening the overall extremes as it goes.
 * ReportScoreStatistics later prints the spreads from that result without touching the blocks or
 * vectors.
 */
#include "pls/projections.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

void Add(const AddProc& report, const std::string& line)
{
    if (report)
        report(line);
}

struct Spread {
    double min, max, stdDev;
};

// Column l of scores := block * column l of vectors; returns the spread.
Spread Project(const Tmatrix& block, const Tmatrix& vectors, int l, Tmatrix& scores)
{
    const int n = block.nRows();
    const int width = block.nCols();
    // col() counts columns from 1, but the pointer it returns is indexed from 0, so the weight of
    // block column j is v[j - 1].
    const double* v = vectors.col(l);
    double* out = scores.col(l);
    // The products are added up over the block's columns, so the sum must start from zero.
    for (int i = 0; i < n; ++i)
        out[i] = 0.0;
    // Goes column by column rather than specimen by specimen, so the inner loop runs along
    // adjacent elements of one column.
    for (int j = 1; j <= width; ++j) {
        const double f = v[j - 1];
        const double* x = block.col(j);
        for (int i = 0; i < n; ++i)
            out[i] += x[i] * f;
    }
    // Starting both extremes at 0 keeps the origin inside the range. Scores 1, 2, 3 give min 0 and
    // max 3; their sum is 6 and their sum of squares 14, so the variance is (14 - 36 / 3) / 2 = 1.
    // Subtracting the mean's share means the formula does not rely on centred scores.
    double min = 0.0, max = 0.0, sum = 0.0, sq = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s = out[i];
        sum += s;
        sq += s * s;
        min = std::min(min, s);
        max = std::max(max, s);
    }
    // The one-pass formula can give a variance a rounding below zero for
    // scores that are all alike; that variance is zero, not a NaN.
    return {min, max, std::sqrt(std::max(0.0, (sq - sum * sum / n) / (n - 1)))};
}

void ReportSpread(const char* title, const TVect& sd, const TVect& min, const TVect& max, const AddProc& report)
{
    Add(report, " ");
    Add(report, title);
    Add(report, Format("%4s %12s %10s %10s", "Dim", "StdDev", "Min", "Max"));
    // The number of rows comes from sd alone; min and max must be as long.
    for (int l = 1; l <= sd.n(); ++l)
        Add(report, Format("%4d %12.6f %10.6f %10.6f", l, sd.geti(l), min.geti(l), max.geti(l)));
}

std::unique_ptr<LabelList> CopyLabels(const std::unique_ptr<LabelList>& labels)
{
    // Gives the scores a label list of their own, as a unique_ptr cannot be shared with the
    // vectors; no labels stay no labels.
    return labels ? std::make_unique<LabelList>(*labels) : nullptr;
}

} // namespace

ScoreStatistics ComputeScores(const Tmatrix& Block1, const Tmatrix& Block2, const Tmatrix& Vectors1,
                              const Tmatrix& Vectors2, TAnalysisMode mode, Progress& progress)
{
    const bool shapeShape = mode == TAnalysisMode::ShapeShape;
    const int n = Block1.nRows();
    const int k = Vectors1.nCols();
    // Project reads one weight per block column through raw pointers without checking, so a
    // mismatch has to be caught here, before the gauge is touched.
    if (Block2.nRows() != n || Vectors1.nRows() != Block1.nCols() || Vectors2.nRows() != Block2.nCols() ||
        Vectors2.nCols() != k)
        throw EzelException("Blocks and vectors of the projections do not match in size");

    GaugeGuard gauge(progress);
    BusyGuard busy(progress);
    GaugeFinish finish(progress);

    ScoreStatistics stats;
    // References to the members of stats, so the assignments below fill the result itself.
    std::unique_ptr<Tmatrix>& Scores1 = stats.Scores1;
    std::unique_ptr<Tmatrix>& Scores2 = stats.Scores2;
    Scores1 = std::make_unique<Tmatrix>(shapeShape ? "Shape1 projections for each specimen:"
                                                   : "Variable projections for each specimen:",
                                        Tkind::Rectangular, n, k);
    Scores2 = std::make_unique<Tmatrix>(shapeShape ? "Shape2 projections for each specimen:"
                                                   : "Shape projections for each specimen:",
                                        Tkind::Rectangular, n, k);
    Scores1->ColLabs = CopyLabels(Vectors1.ColLabs);
    Scores2->ColLabs = CopyLabels(Vectors2.ColLabs);
    stats.Scores1Min = std::make_unique<TVect>(k);
    stats.Scores1Max = std::make_unique<TVect>(k);
    stats.Scores1StdDev = std::make_unique<TVect>(k);
    stats.Scores2Min = std::make_unique<TVect>(k);
    stats.Scores2Max = std::make_unique<TVect>(k);
    stats.Scores2StdDev = std::make_unique<TVect>(k);

    for (int l = 1; l <= k; ++l) {
        const Spread s1 = Project(Block1, Vectors1, l, *Scores1);
        const Spread s2 = Project(Block2, Vectors2, l, *Scores2);
        stats.Scores1Min->Puti(l, s1.min);
        stats.Scores1Max->Puti(l, s1.max);
        stats.Scores1StdDev->Puti(l, s1.stdDev);
        stats.Scores2Min->Puti(l, s2.min);
        stats.Scores2Max->Puti(l, s2.max);
        stats.Scores2StdDev->Puti(l, s2.stdDev);
        stats.Scores1AllMin = std::min(stats.Scores1AllMin, s1.min);
        stats.Scores1AllMax = std::max(stats.Scores1AllMax, s1.max);
        stats.Scores2AllMin = std::min(stats.Scores2AllMin, s2.min);
        stats.Scores2AllMax = std::max(stats.Scores2AllMax, s2.max);
    }
    // Reached once, after all dimensions; if it throws, the scores are discarded with the local
    // stats.
    CancelPoint(progress);
    progress.SetGauge(95);
    return stats;
}

// Dereferences the spread vectors, so stats must come from ComputeScores; in a default-constructed
// one they are null. The "mean=0" in the titles is fixed text that holds for centred blocks and is
// not computed here.
void ReportScoreStatistics(const ScoreStatistics& stats, TAnalysisMode mode, const AddProc& report)
{
    const bool shapeShape = mode == TAnalysisMode::ShapeShape;
    ReportSpread(shapeShape ? "Statistics for shape1 projections (mean=0):"
                            : "Statistics for variable projections (mean=0):",
                 *stats.Scores1StdDev, *stats.Scores1Min, *stats.Scores1Max, report);
    ReportSpread(shapeShape ? "Statistics for shape2 projections (mean=0):"
                            : "Statistics for shape projections (mean=0):",
                 *stats.Scores2StdDev, *stats.Scores2Min, *stats.Scores2Max, report);
}

} // namespace korvane
