/*
 * Prepares the two blocks of a two-block PLS, measures their columns and prints the result.
 * PrepareBlocks copies the sources and settles the widths and the number of dimensions;
 * BlockStatistics is then meant to run on those copies, because it centres and scales its
 * arguments in place. It records each column as soon as it is finished, so that a run stopped part
 * way still hands over what it had. ReportBlockStatistics reads only those records and ends at the
 * first part that was not reached.
 */
#include "pls/block_statistics.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/covariances.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korvane {

namespace {

void Add(const AddProc& report, const std::string& line)
{
    // An empty report callback drops the line, so the report code can call this without checking
    // first.
    if (report)
        report(line);
}

// A copy of the source under a new comment, labels included.
std::unique_ptr<Tmatrix> CopyUnder(const Tmatrix& source, const char* comment)
{
    // The pointer starts out null and CopyTo has to fill it, since the copy is dereferenced two
    // lines below.
    std::unique_ptr<Tmatrix> copy;
    source.CopyTo(copy);
    copy->setComment(comment);
    return copy;
}

struct ColumnRange {
    double min, max;
};

// Minimum and maximum of a column, scanned from its first value.
ColumnRange RangeOf(const double* x, int n)
{
    // Reads x[0] unconditionally, so the column needs at least one value.
    ColumnRange r{x[0], x[0]};
    for (int i = 1; i < n; ++i) {
        r.min = std::min(r.min, x[i]);
        r.max = std::max(r.max, x[i]);
    }
    return r;
}

// True when every value of the column is the same number. The centred
// values of such a column are exact zeros in theory, but the rounding of
// the mean can leave tiny nonzero deviations that must not pass for
// variation.
bool AllEqual(const double* x, int n)
{
    // The comparison is exact, and a column of a single value counts as all equal.
    for (int i = 1; i < n; ++i)
        if (x[i] != x[0])
            return false;
    return true;
}

// The message of a partial-warp column without variation. When no column
// of the block varies at all, the specimens have one and the same shape
// (the partial-warps step has set scores that were only rounding noise to
// zero), and a second line says so.
std::string InvariantWarp(const char* format, const std::string& label, const Tmatrix& block)
{
    std::string message = Format(format, label);
    for (int c = 1; c <= block.nCols(); ++c) {
        const double* x = block.col(c);
        // One nonzero score anywhere in the block withholds the second line. Columns of block 1
        // that were already centred still count correctly, because they varied and so keep nonzero
        // values.
        for (int i = 0; i < block.nRows(); ++i)
            if (x[i] != 0.0)
                return message;
    }
    return message + "\nAll specimens have the same shape: their differences are no more than rounding.";
}

// A column whose sum of squares leaves the range of doubles: its variance,
// and everything computed from it, would be infinite or not a number.
[[noreturn]] void TooLarge(const char* kind, const std::string& label)
{
    throw EzelException(Format("%s %s is too large: its variance is beyond the range of numbers.\nRescale it (for "
                               "example to other units) and run the analysis again.",
                               kind, label));
}

} // namespace

std::string BlockColumnLabel(const Tmatrix& block, int c)
{
    // Columns are numbered from 1 and the list from 0, so column 3 takes entry 2. A column beyond
    // the end of a short list falls back to its number, as in a block without labels.
    if (block.ColLabs && c >= 1 && c <= static_cast<int>(block.ColLabs->size()))
        return (*block.ColLabs)[static_cast<std::size_t>(c - 1)];
    return Format("%d", c);
}

BlockPreparation PrepareBlocks(const BlockSources& sources, const PlsOptions& options)
{
    BlockPreparation out;
    out.p = sources.block1.nCols();
    out.q = sources.block2.nCols();
    if (options.ShapeShape()) {
        // Both blocks hold partial warps in this mode, so one option governs the two of them.
        out.standardize = {options.standardizePartialWarps, options.standardizePartialWarps};
        out.Block1 = CopyUnder(sources.block1, "partial warp scores 1");
        out.Block2 = CopyUnder(sources.block2, "partial warp scores 2");
    } else {
        out.standardize = {options.standardizeVariables, options.standardizePartialWarps};
        out.Block1 = CopyUnder(sources.block1, "variables");
        out.Block2 = CopyUnder(sources.block2, "partial warp scores");
    }
    out.nLargerBlock = std::max(out.p, out.q);
    out.nSmallerBlock = std::min(out.p, out.q);
    // Centred data on n specimens have at most n - 1 independent directions, which caps the larger
    // width. With 10 specimens and blocks of 12 and 20 columns, the larger width drops from 20 to
    // 9, and the next step lowers the smaller one from 12 to 9.
    if (out.nLargerBlock >= sources.nSpecimens)
        out.nLargerBlock = sources.nSpecimens - 1;
    if (out.nSmallerBlock > out.nLargerBlock)
        out.nSmallerBlock = out.nLargerBlock;
    out.nDims = sources.nDims;
    // Must follow both caps above. With a smaller width of 9, a choice of 0 or 15 gives 9 and a
    // choice of 3 stays 3.
    if (out.nDims == 0 || out.nDims > out.nSmallerBlock)
        out.nDims = out.nSmallerBlock;
    return out;
}

BlockStatisticsOut BlockStatistics(Tmatrix& Block1, Tmatrix& Block2, const BlockStandardization& standardize,
                                   const PlsOptions& options, Progress& progress)
{
    const bool shapeShape = options.ShapeShape();
    const int n = Block1.nRows();
    const int p = Block1.nCols();
    const int q = Block2.nCols();
    if (Block2.nRows() != n)
        throw EzelException(Format("Blocks 1 and 2 differ in their number of specimens (%d and %d)", n,
                                   Block2.nRows()));
    const int nAllCols = p + q;

    // Declared outside the try block so that the handler can still pass on what was gathered
    // before a stop.
    BlockStatisticsOut stats;
    if (shapeShape) {
        stats.PWStdDev1 = std::make_unique<TVect>(p);
    } else {
        stats.VarMeans = std::make_unique<TVect>(p);
        stats.VarStdDevs = std::make_unique<TVect>(p);
        stats.VarMins = std::make_unique<TVect>(p);
        stats.VarMaxs = std::make_unique<TVect>(p);
    }

    GaugeGuard gauge(progress);
    BusyGuard busy(progress);
    progress.SetGauge(0);

    const double divisor = static_cast<double>(n - 1);
    try {
        // Block 1: centred, optionally standardised.
        auto labels = std::make_unique<LabelList>();
        labels->reserve(static_cast<std::size_t>(nAllCols));
        for (int c = 1; c <= p; ++c)
            labels->push_back(BlockColumnLabel(Block1, c));

        double sum = 0.0;
        for (int c = 1; c <= p; ++c) {
            double* x = Block1.col(c);
            double total = 0.0;
            for (int i = 0; i < n; ++i)
                total += x[i];
            const double mean = total / n;
            // Has to come before the invariance test: a column holding an infinity or a NaN would
            // give a NaN sum of squares, which fails ss > 0 and would be reported as invariant.
            if (!std::isfinite(mean))
                TooLarge(shapeShape ? "Partial warp1" : "Variable", (*labels)[static_cast<std::size_t>(c - 1)]);
            double ss = 0.0;
            for (int i = 0; i < n; ++i)
                ss += (x[i] - mean) * (x[i] - mean);
            // Written as a negated comparison so that NaN is caught too. Passing it guarantees a
            // positive sum of squares for the divisions below. A single specimen also stops here,
            // with ss = 0, before the divisor n - 1 = 0 is used.
            if (!(ss > 0.0) || AllEqual(x, n)) {
                const std::string& label = (*labels)[static_cast<std::size_t>(c - 1)];
                throw EzelException(shapeShape ? InvariantWarp("Partial warp1 %s is invariant!", label, Block1)
                                               : Format("Variable %s is invariant!", label));
            }
            // For the values 2, 4, 6 the mean is 4, ss is 8, the variance 8 / 2 = 4 and the
            // deviation 2; the column becomes -1, 0, 1 when standardised and -2, 0, 2 when only
            // centred.
            const double var = ss / divisor;
            sum += var;
            // The running total is tested as well, because variances that are each finite can
            // still overflow when added up.
            if (!std::isfinite(ss) || !std::isfinite(sum))
                TooLarge(shapeShape ? "Partial warp1" : "Variable", (*labels)[static_cast<std::size_t>(c - 1)]);
            const double sd = std::sqrt(var);
            // Taken before the loops below overwrite the column, so the report shows the range in
            // the original units.
            const ColumnRange range = RangeOf(x, n);
            if (standardize.block1) {
                for (int i = 0; i < n; ++i)
                    x[i] = (x[i] - mean) / sd;
            } else {
                for (int i = 0; i < n; ++i)
                    x[i] = x[i] - mean;
            }
            const std::string& label = (*labels)[static_cast<std::size_t>(c - 1)];
            if (shapeShape) {
                stats.PWStdDev1->Puti(c, sd);
            } else {
                stats.VarMeans->Puti(c, mean);
                stats.VarStdDevs->Puti(c, sd);
                stats.VarMins->Puti(c, range.min);
                stats.VarMaxs->Puti(c, range.max);
            }
            stats.columns1.push_back({label, mean, sd, range.min, range.max});
        }
        // Set only after the last column, and before the cancel point, so a cancel here still
        // reports block 1 complete with its sum.
        stats.sum1 = sum;
        CancelPoint(progress);
        progress.SetGauge(5);

        // Block 2: partial-warp scores have mean 0 by construction and are not centred.
        stats.PWStdDev2 = std::make_unique<TVect>(q);
        // Raised before the first column is examined, so a stop at that column still prints the
        // heading of the second table.
        stats.block2Begun = true;
        sum = 0.0;
        for (int c = 1; c <= q; ++c) {
            labels->push_back(BlockColumnLabel(Block2, c));
            const std::string& label = labels->back();
            double* x = Block2.col(c);
            // With a mean of 0 the plain sum of squares is already the sum of squared deviations,
            // so no mean is subtracted.
            double ss = 0.0;
            for (int i = 0; i < n; ++i)
                ss += x[i] * x[i];
            if (!(ss > 0.0))
                throw EzelException(InvariantWarp(
                    shapeShape ? "Partial warp2 %s is invariant!" : "Partial warp %s is invariant!", label, Block2));
            const double var = ss / divisor;
            sum += var;
            if (!std::isfinite(ss) || !std::isfinite(sum))
                TooLarge(shapeShape ? "Partial warp2" : "Partial warp", label);
            const double sd = std::sqrt(var);
            stats.PWStdDev2->Puti(c, sd);
            // As for block 1, the range is that of the scores before any scaling.
            const ColumnRange range = RangeOf(x, n);
            if (standardize.block2) {
                for (int i = 0; i < n; ++i)
                    x[i] = x[i] / sd;
            }
            stats.columns2.push_back({label, 0.0, sd, range.min, range.max});
        }
        stats.sum2 = sum;
        CancelPoint(progress);
        progress.SetGauge(10);

        // Covariances of all columns of the transformed blocks, lower triangle.
        auto R = std::make_unique<Tmatrix>("Covariances among all variables", Tkind::HalfsSymmetric, nAllCols,
                                           nAllCols);
        // The matrix takes over the label list here; the column summaries hold their own copies of
        // the strings and are unaffected.
        R->RowLabs = std::move(labels);
        // Needs both blocks in their final, transformed state. A standardised column then has a
        // covariance of 1 with itself, up to rounding.
        pls_detail::FillCovariances(Block1, Block2, n, divisor, *R);
        CancelPoint(progress);
        progress.SetGauge(20);
        stats.AllCovariances = std::move(R);
    } catch (...) {
        // Runs inside the handler, while the failure or cancel is still the current exception, and
        // gives up the partial statistics along with it.
        StopStage(std::move(stats));
    }
    return stats;
}

void ReportBlockStatistics(const BlockStatisticsOut& stats, const PlsOptions& options, const AddProc& report)
{
    const bool shapeShape = options.ShapeShape();
    if (shapeShape) {
        Add(report, "Statistics for partial warps 1 (mean=0):");
        Add(report, Format("%15s %12s %10s %10s", "Warp", "StdDev", "Min", "Max"));
    } else {
        Add(report, "Statistics for variables:");
        Add(report, "");
        Add(report, Format("%15s %12s %12s %10s %10s", "Variable", "Mean", "StdDev", "Min", "Max"));
    }
    for (const ColumnSummary& c : stats.columns1) {
        if (shapeShape)
            Add(report, Format("%15s %12.6f %10.6f %10.6f", TableLabel(c.label), c.sd, c.min, c.max));
        else
            Add(report, Format("%15s %12.6f %12.6f %10.6f %10.6f", TableLabel(c.label), c.mean, c.sd, c.min, c.max));
    }
    // Tests whether the sum was recorded, not whether it is zero. Without it the run stopped
    // within block 1, and the rows above are all there is to list.
    if (!stats.sum1)
        return;
    Add(report, Format("Sum of variances = %12.6f", *stats.sum1));
    if (!stats.block2Begun)
        return;
    Add(report, " ");
    Add(report, shapeShape ? "Statistics for partial warps 2 (mean=0):" : "Statistics for partial warps (mean=0):");
    Add(report, Format("%15s %12s %10s %10s", "Warp", "StdDev", "Min", "Max"));
    for (const ColumnSummary& c : stats.columns2)
        Add(report, Format("%15s %12.6f %10.6f %10.6f", c.label, c.sd, c.min, c.max));
    if (!stats.sum2)
        return;
    Add(report, Format("Sum of variances = %12.6f", *stats.sum2));
    // The covariances are filled in last, so a run stopped after block 2 was summed can arrive
    // here without them.
    if (options.detailedListing && stats.AllCovariances)
        stats.AllCovariances->print(report, 8, 5);
}

} // namespace korvane
