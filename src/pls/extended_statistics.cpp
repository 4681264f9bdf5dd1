/*
 * Turns prepared PLS blocks and a finished permutation test into an RV coefficient, log-scale
 * effect sizes, p-values with their uncertainty, and bootstrap percentile limits.
 * ComputeExtendedStatistics drives the work: it checks the blocks, forms the RV parts once for
 * both the observed RV and the RVs of the kept permutations, and runs the bootstrap last. The
 * permutation figures are read from stored draws, while the bootstrap seeds a generator of its
 * own, so neither disturbs the other. Inputs that do not fit together throw, a figure that cannot
 * be computed becomes not a number, and a cancelled run returns nothing.
 */
#include "pls/extended_statistics.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "pls/bootstrap_engine.h"
#include "pls/permutation_engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace korvane {

namespace {

// Marks a figure that cannot be computed, so that one undefined statistic does not stop the
// others.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The parameter is long long so that a row offset can be multiplied out in 64 bits before it
// becomes an index. The argument must not be negative.
std::size_t Size(long long n) { return static_cast<std::size_t>(n); }

// Sum of the squares of the cross products of the columns of X and Y
// (divided by `divisor` each), over all pairs.
double SquaredCrossProducts(const Tmatrix& X, const Tmatrix& Y, double divisor, bool symmetric)
{
    const int n = X.nRows();
    double total = 0.0;
    for (int a = 1; a <= X.nCols(); ++a) {
        const double* x = X.col(a);
        // With symmetric set, X and Y must be the same matrix: only pairs with b >= a are formed,
        // 6 instead of 9 for three columns.
        for (int b = symmetric ? a : 1; b <= Y.nCols(); ++b) {
            const double* y = Y.col(b);
            double s = 0.0;
            for (int i = 0; i < n; ++i)
                s += x[i] * y[i];
            // The division comes before the squaring, so with centred columns and a divisor of n -
            // 1 each term is a squared covariance.
            s /= divisor;
            // Off the diagonal of X'X every element appears twice.
            total += (symmetric && b != a ? 2.0 : 1.0) * s * s;
        }
    }
    return total;
}

// Guards the arithmetic further down: n - 1 serves as a divisor, and two blocks of p and q columns
// have at most min(p, q) dimensions, so k = 4 with 3 and 10 columns is refused.
void CheckBlocks(const PlsBlocks& blocks)
{
    const int n = blocks.Block1.nRows();
    const int p = blocks.Block1.nCols(), q = blocks.Block2.nCols();
    if (blocks.Block2.nRows() != n || p < 1 || q < 1)
        throw EzelException("The blocks of the extended statistics do not match the PLS analysis");
    if (n < 2)
        throw EzelException("The extended statistics need at least two specimens");
    if (blocks.k < 1 || blocks.k > std::min(p, q))
        throw EzelException(Format("Number of dimensions %d is outside 1 to %d", blocks.k, std::min(p, q)));
}

} // namespace

// --- RV ----------------------------------------------------------------------

RVParts RVCoefficientParts(const Tmatrix& Block1, const Tmatrix& Block2)
{
    if (Block1.nRows() != Block2.nRows() || Block1.nRows() < 2)
        throw EzelException("The RV coefficient needs two blocks of the same specimens, at least two");
    // All three sums must use the same divisor; only then does it cancel in the RV.
    const double divisor = static_cast<double>(Block1.nRows() - 1);
    const double cross = SquaredCrossProducts(Block1, Block2, divisor, false);
    const double within1 = SquaredCrossProducts(Block1, Block1, divisor, true);
    const double within2 = SquaredCrossProducts(Block2, Block2, divisor, true);
    return {cross, std::sqrt(within1 * within2)};
}

double RVCoefficient(const Tmatrix& Block1, const Tmatrix& Block2) { return RVCoefficientParts(Block1, Block2).rv(); }

// --- effect sizes and p-values ------------------------------------------------

EffectSize EffectSizeOf(double observed, const std::vector<double>& permuted)
{
    // Works on logarithms, so only positive finite values can enter. Permuted values 0, 1, 10 and
    // 100 give used = 3 and leftOut = 1; the logs have mean 2.303 and standard deviation 2.303,
    // and an observed 1000 (log 6.908) gets z = 2.
    std::vector<double> logs;
    logs.reserve(permuted.size());
    for (double x : permuted)
        if (x > 0.0 && std::isfinite(x))
            logs.push_back(std::log(x));
    EffectSize e{observed, kNaN, static_cast<int>(logs.size()), static_cast<int>(permuted.size() - logs.size())};
    // The counts are already filled in, so a caller still learns how many values were usable when
    // z stays undefined.
    if (!(observed > 0.0 && std::isfinite(observed)) || logs.size() < 2)
        return e;
    const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / static_cast<double>(logs.size());
    double ss = 0.0;
    for (double l : logs)
        ss += (l - mean) * (l - mean);
    const double sd = std::sqrt(ss / static_cast<double>(logs.size() - 1));
    if (sd > 0.0)
        e.z = (std::log(observed) - mean) / sd;
    return e;
}

// A count of 50 with 999 permutations gives p = 50 / 1000 = 0.05, a standard error of sqrt(0.05 *
// 0.95 / 999), about 0.0069, and an interval from 49 successes in 999 trials.
PValueLine PValueLineOf(double observed, int count, int nPerms)
{
    PValueLine line{observed, count, kNaN, kNaN, {kNaN, kNaN}};
    // The observed value counts itself, so a valid count runs from 1 to nPerms + 1. Outside that
    // range only observed and count are kept.
    if (nPerms < 1 || count < 1 || count > nPerms + 1)
        return line;
    line.p = static_cast<double>(count) / (nPerms + 1);
    line.standardError = std::sqrt(line.p * (1.0 - line.p) / nPerms);
    line.interval = ClopperPearsonInterval(count - 1, nPerms);
    return line;
}

// --- the bootstrap -------------------------------------------------------------

double Percentile(std::vector<double>& values, double prob)
{
    // Values that are not numbers must be caught before the sort, because they break the ordering
    // std::sort relies on.
    if (values.empty() || std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); }))
        return kNaN;
    std::sort(values.begin(), values.end());
    const double b = static_cast<double>(values.size());
    // For 100 values and prob 0.025, h is 2.525: the result lies 0.525 of the way from the 2nd to
    // the 3rd smallest value. With 9 values h is 0.25, which falls before the first value, so the
    // smallest one is returned.
    const double h = (b + 1.0) * prob; // 1-based position
    if (h <= 1.0)
        return values.front();
    if (h >= b)
        return values.back();
    // Here 1 < h < b, so below lies between 1 and b - 1 and both neighbours exist. The subscripts
    // are one lower than the 1-based positions.
    const auto below = static_cast<std::size_t>(std::floor(h));
    const double fraction = h - std::floor(h);
    const double lo = values[below - 1], hi = values[below];
    return fraction == 0.0 ? lo : lo + fraction * (hi - lo);
}

// The column index is 0-based and values is row-major: with width 7, replicate 2 of column 3 sits
// at 2 * 7 + 3 = 17.
BootstrapStatistic BootstrapLimits(double observed, const std::vector<double>& values, int width, int column,
                                   int replicates)
{
    BootstrapStatistic s{observed, {kNaN, kNaN}};
    if (replicates <= 0)
        return s;
    // A copy of the column is needed because Percentile sorts its argument, and sorting values
    // itself would mix the replicates.
    std::vector<double> column_values(Size(replicates));
    for (int r = 0; r < replicates; ++r)
        column_values[Size(r)] = values[Size(static_cast<long long>(r) * width + column)];
    s.limits.lower = Percentile(column_values, 0.025);
    s.limits.upper = Percentile(column_values, 0.975);
    return s;
}

std::optional<BootstrapResult> Bootstrap(const PlsBlocks& blocks, const BootstrapOptions& options, Progress& progress)
{
    CheckBlocks(blocks);
    const int n = blocks.Block1.nRows();
    const pls_detail::BootstrapProblem problem{blocks.Block1,
                                               blocks.Block2,
                                               n,
                                               blocks.Block1.nCols(),
                                               blocks.Block2.nCols(),
                                               blocks.k,
                                               blocks.StandardizeBlock1,
                                               blocks.StandardizeBlock2};
    const int width = problem.width();
    const int replicates = std::max(0, options.replicates);

    const pls_detail::BootstrapSetup setup = pls_detail::MakeBootstrapSetup(problem);
    // The original sample, evaluated as the resample that takes every specimen once.
    std::vector<double> observed(Size(width));
    {
        // The 0-based row numbers 0 to n - 1. Sending the original sample through the same
        // evaluator as the resamples makes the observed figures directly comparable with the
        // replicates.
        std::vector<std::int32_t> identity(Size(n));
        std::iota(identity.begin(), identity.end(), 0);
        pls_detail::MakeBootstrapEvaluator(problem, setup)->Evaluate(identity.data(), observed.data());
    }

    BootstrapResult result;
    result.replicates = replicates;
    result.seed = options.seed;
    if (replicates > 0) {
        // These objects live to the end of the block, so they are destroyed, last one first, on
        // normal completion, on cancellation and when an exception passes through.
        GaugeGuard gauge(progress);
        BusyGuard busy(progress);
        GaugeFinish finish(progress);
        progress.SetGauge(0);
        RandomGenerator generator(options.seed);
        pls_detail::ResampleSource source(problem, generator);
        pls_detail::RunSettings settings;
        settings.threads = pls_detail::ThreadCount(options.threads, replicates);
        settings.cancellable = true;
        // The thread count is set before this call, which receives the whole settings object
        // together with the cost of one evaluation.
        pls_detail::SizeBatches(pls_detail::BootstrapEvaluationCost(problem, setup), settings);
        // Each call makes a new evaluator. The captures are references, so problem and setup must
        // outlive the run, as they do here.
        const pls_detail::EvaluatorFactory factory = [&problem, &setup] {
            return pls_detail::MakeBootstrapEvaluator(problem, setup);
        };
        if (!pls_detail::RunDraws(n, width, replicates, source, factory, settings, progress, result.values))
            return std::nullopt;
        // Read only after the run, when the source has made all its draws.
        result.redrawn = source.redrawn();
    }
    // Stands outside the branch so that the observed figures are summarised even when no
    // replicates were asked for.
    pls_detail::SummariseReplicates(problem, observed, replicates, result);
    return result;
}

// --- everything together -----------------------------------------------------

namespace {

std::vector<PValueLine> LinesOf(const std::vector<PermutationRow>& rows, int nPerms)
{
    std::vector<PValueLine> lines;
    for (const PermutationRow& row : rows)
        lines.push_back(PValueLineOf(row.observed, row.count, nPerms));
    return lines;
}

// The route for tests whose RV denominator is constant: every kept total is divided by the
// observed denominator. Tests in which it changes from round to round pass their own RVs to
// PermutationFiguresOf.
PermutationFigures FiguresOf(const PermutationResult& test, const RVParts& rv)
{
    // A permutation of the rows leaves the RV's denominator as it is, so
    // the total squared covariance decides the count.
    std::vector<double> totals, rvs;
    for (const PermutationDraw& d : test.kept) {
        totals.push_back(d.totalSquaredCovariance);
        rvs.push_back(d.totalSquaredCovariance / rv.denominator);
    }
    return PermutationFiguresOf(test, rvs, CountReaching(totals));
}

} // namespace

PermutationFigures PermutationFiguresOf(const PermutationResult& test, const std::vector<double>& rvs, int rvCount)
{
    const int nPerms = test.nPerms;
    // Besides matching lengths, this ensures that there is a first element, which the calls to
    // front() below depend on.
    if (rvs.size() != test.kept.size() || rvs.empty())
        throw EzelException("The RV values do not belong to this permutation test");
    PermutationFigures f;
    f.nPerms = nPerms;
    f.proportions = LinesOf(test.proportions, nPerms);
    f.cumulative = LinesOf(test.cumulative, nPerms);
    f.correlations = LinesOf(test.correlations, nPerms);

    // Index 0 holds the observed data, as the tables count.
    std::vector<double> singular, correlation;
    for (const PermutationDraw& d : test.kept) {
        singular.push_back(d.firstSingularValue);
        correlation.push_back(d.firstCorrelation);
    }
    f.rvTest = PValueLineOf(rvs.front(), rvCount, nPerms);
    // Splits the observed value at index 0 from the permuted ones, so that it does not contribute
    // to the mean and deviation it is measured against.
    auto effect = [](const std::vector<double>& values) {
        return EffectSizeOf(values.front(), std::vector<double>(values.begin() + 1, values.end()));
    };
    f.firstSingularValue = effect(singular);
    f.firstCorrelation = effect(correlation);
    f.rv = effect(rvs);
    return f;
}

std::optional<ExtendedStatistics> ComputeExtendedStatistics(const PlsBlocks& blocks,
                                                            const PermutationResult* lastTest,
                                                            const BootstrapOptions& options, Progress& progress)
{
    CheckBlocks(blocks);
    ExtendedStatistics s;
    s.nSpecimens = blocks.Block1.nRows();
    s.p = blocks.Block1.nCols();
    s.q = blocks.Block2.nCols();
    s.k = blocks.k;
    const RVParts rv = RVCoefficientParts(blocks.Block1, blocks.Block2);
    s.rv = rv.rv();
    s.totalSquaredCovariance = rv.crossSquares;
    if (lastTest) {
        s.lastTestPermutations = lastTest->nPerms;
        // The kept rounds include the observed one, so 999 permutations must come with 1000
        // entries. One correlation per dimension ties the test to the same k.
        if (lastTest->kept.size() != Size(lastTest->nPerms + 1) ||
            lastTest->correlations.size() != Size(blocks.k))
            throw EzelException("The permutation test does not belong to this PLS result");
        // An effect size needs at least two permuted values for its standard deviation. A shorter
        // test is still recorded in lastTestPermutations, with no figures.
        if (lastTest->nPerms >= 2)
            s.permutations = FiguresOf(*lastTest, rv);
    }
    // On cancellation the figures gathered so far are dropped with the local s, so a caller never
    // receives a partly filled result.
    std::optional<BootstrapResult> bootstrap = Bootstrap(blocks, options, progress);
    if (!bootstrap)
        return std::nullopt;
    s.bootstrap = std::move(*bootstrap);
    return s;
}

} // namespace korvane
