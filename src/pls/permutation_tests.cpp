/*
 * Turns the statistics of all iterations into three tables of permutation counts. PermutationTests
 * checks the arguments and hands Count a description of the blocks; Count picks how an iteration
 * is evaluated and where its order of specimens comes from, has the engine fill one row of
 * statistics per iteration, and compares the later rows with the first, the observed one.
 * ReachesObserved decides those comparisons and the ones of CountReaching. Reporting is a separate
 * step that needs only the result.
 */
#include "pls/permutation_tests.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/grouped_permutation_source.h"
#include "pls/permutation_engine.h"

#include <algorithm>
#include <cmath>

namespace korvane {

using pls_detail::PermutationProblem;

namespace {

void Add(const AddProc& report, const std::string& line)
{
    if (report)
        report(line);
}

constexpr double kTieTolerance = 1e-11;

// The format strings must fit the arguments passed here: four strings for header; an int, a
// double, an int and a double for line.
void ReportTable(const std::vector<PermutationRow>& rows, const char* header, const char* line,
                 const AddProc& report)
{
    Add(report, Format(header, "Dim.", "Observed", "Count", "Percent"));
    for (std::size_t l = 0; l < rows.size(); ++l)
        Add(report, Format(line, static_cast<int>(l + 1), rows[l].observed, rows[l].count, rows[l].percent));
}

// Runs the permutations of `problem` and fills the three tables and the
// draws kept.
void Count(const PermutationProblem& problem, int nPerms, RandomGenerator& generator, Progress& progress,
           const PermutationOptions& options, PermutationResult& result)
{
    const int k = problem.k, G = problem.G;
    const int iterations = nPerms + 1;
    pls_detail::RunSettings settings;
    settings.threads = pls_detail::ThreadCount(options.threads, iterations);
    settings.beforeEvaluate = options.beforeEvaluate;

    // Declared outside the branch because the fast factory keeps a reference to the setup while
    // the permutations run. Testing the pointer rather than the route also sends a null from
    // MakeFastSetup to the straightforward evaluator.
    pls_detail::FastSetupPtr fast;
    if (options.route == PermutationOptions::Route::Fast)
        fast = pls_detail::MakeFastSetup(problem);
    pls_detail::EvaluatorFactory factory;
    if (fast) {
        const pls_detail::FastSetup& setup = *fast;
        factory = [&setup, &problem] { return pls_detail::MakeFastEvaluator(setup, problem); };
        pls_detail::SizeBatches(pls_detail::FastEvaluationCost(setup), settings);
    } else {
        factory = [&problem] { return pls_detail::MakeStraightforwardEvaluator(problem); };
        settings.batch = settings.threads;
        settings.sort = pls_detail::PermutationSource::Sort::Heap;
    }
    // One row of width() values per iteration, laid end to end: G proportions from 0, G cumulative
    // proportions from G, k correlations from 2 * G; the problem gives the positions of the first
    // singular value and the total.
    std::vector<double> stats;
    if (options.groupOf.empty()) {
        stats = pls_detail::RunPermutations(problem, nPerms, generator, factory, settings, progress);
    } else {
        if (static_cast<int>(options.groupOf.size()) != problem.n)
            throw EzelException("The groups do not cover the specimens of the permutation test.");
        pls_detail::GroupedPermutationSource source(options.groupOf, generator);
        pls_detail::RunDraws(problem.n, problem.width(), iterations, source, factory, settings, progress, stats);
    }

    // Counts start at 1: the observed data count themselves.
    const int width = problem.width();
    const int counted = problem.counted();
    const double* observed = stats.data();
    std::vector<int> counts(static_cast<std::size_t>(counted), 1);
    // Starts at 2 because row 1 is the observed one. The cast precedes the multiplication so that
    // the offset of a long run is not computed in int.
    for (int t = 2; t <= iterations; ++t) {
        const double* x = stats.data() + static_cast<std::ptrdiff_t>(t - 1) * width;
        for (int j = 0; j < counted; ++j)
            if (ReachesObserved(x[j], observed[j]))
                ++counts[static_cast<std::size_t>(j)];
    }

    result.kept.reserve(static_cast<std::size_t>(iterations));
    for (int t = 1; t <= iterations; ++t) {
        const double* x = stats.data() + static_cast<std::ptrdiff_t>(t - 1) * width;
        result.kept.push_back({x[problem.firstSingularValue()], x[2 * G], x[problem.totalSquared()]});
    }
    // The divisor includes the observed iteration: with 999 permutations a count of 50 gives 50 *
    // 100.0 / 1000 = 5 percent.
    auto row = [&](int j) {
        const int count = counts[static_cast<std::size_t>(j)];
        return PermutationRow{observed[j], count, count * 100.0 / iterations};
    };
    for (int l = 0; l < G; ++l) {
        result.proportions.push_back(row(l));
        result.cumulative.push_back(row(G + l));
    }
    for (int l = 0; l < k; ++l)
        result.correlations.push_back(row(2 * G + l));
}

} // namespace

bool ReachesObserved(double permuted, double observed)
{
    // Has to be tested explicitly, as comparisons with a NaN are false and would leave the
    // iteration uncounted.
    if (std::isnan(permuted) || std::isnan(observed))
        return true;
    if (permuted >= observed)
        return true;
    // The larger magnitude scales the tolerance: against an observed 0.5 it is 5e-12, so a
    // permuted value 4e-12 lower still counts and one 6e-12 lower does not.
    return std::fabs(permuted - observed) <= kTieTolerance * std::max(std::fabs(permuted), std::fabs(observed));
}

int CountReaching(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    int count = 1;
    for (std::size_t t = 1; t < values.size(); ++t)
        if (ReachesObserved(values[t], values[0]))
            ++count;
    return count;
}

PermutationResult PermutationTests(const PermutationBlocks& blocks, int k, int nPerms, RandomGenerator& generator,
                                   Progress& progress, const PermutationOptions& options)
{
    const Tmatrix& Block1 = blocks.Block1;
    const Tmatrix& Block2 = blocks.Block2;
    const Tmatrix& AllCovariances = blocks.AllCovariances;
    const int p = blocks.p, q = blocks.q, nLargerBlock = blocks.nLargerBlock;
    const int n = Block1.nRows();
    if (Block2.nRows() != n || Block1.nCols() < p || Block2.nCols() < q || p < 1 || q < 1 ||
        AllCovariances.nRows() < p + q || AllCovariances.nCols() < p + q)
        throw EzelException("The blocks of the permutation tests do not match the PLS analysis");
    if (n < 2)
        throw EzelException("The permutation tests need at least two specimens");
    // The limit is the larger width: p = 3 and q = 5 allow k = 5, although the cross-covariance
    // then has rank 3 at most.
    if (k < 1 || k > std::max(p, q))
        throw EzelException(Format("Number of dimensions %d is outside 1 to %d", k, std::max(p, q)));
    // A negative number becomes 0, which leaves the observed iteration alone: counts of 1 and
    // percentages of 100.
    nPerms = std::max(nPerms, 0);
    // With nLargerBlock = 4, both k = 3 and k = 4 give 3 rows of proportions; k = nLargerBlock = 1
    // gives none.
    const int G = k < nLargerBlock ? k : k - 1;

    GaugeGuard gauge(progress);
    BusyGuard busy(progress);
    GaugeFinish finish(progress);
    progress.SetGauge(0);
    PermutationResult result;
    // Set before the try block so that a stopped run still carries the number for its header.
    // Count appends to the tables only after the engine has returned, so a stop during the run
    // leaves them empty.
    result.nPerms = nPerms;
    try {
        PermutationProblem problem{Block1,
                                   Block2,
                                   n,
                                   p,
                                   q,
                                   k,
                                   G,
                                   {AllCovariances, 0, p},
                                   {AllCovariances, p, q},
                                   blocks.warps1,
                                   blocks.warps2};
        Count(problem, nPerms, generator, progress, options, result);
    } catch (...) {
        // The header is in the report already; the tables are not.
        StopStage(std::move(result));
    }
    return result;
}

void ReportPermutationTests(const PermutationResult& result, const AddProc& report)
{
    Add(report, " ");
    Add(report, Format("--- Permutation tests with %d random permutations ---", result.nPerms));
    Add(report, "");
    // The correlations tell whether the test has run: a finished one has at least one row of them,
    // as k >= 1, while its proportions may be empty because G can be 0.
    if (result.correlations.empty())
        return;
    Add(report, "(Note: counts include observed and small percentages imply \"significance\")");
    Add(report, "");
    Add(report, "Number and percent of squared singular values >= observed");
    Add(report, "(Expressed as a proportion of the total.)");
    Add(report, "");
    ReportTable(result.proportions, " %5s %9s %6s %8s", " %5d %9.6f %6d %8.2f%%", report);
    Add(report, " ");
    Add(report, "Number and percent of cumulative squared singular values >= observed");
    Add(report, "(Expressed as a proportion of the total.)");
    Add(report, "");
    ReportTable(result.cumulative, " %5s %9s %6s %8s", " %5d %9.6f %6d %8.2f%%", report);
    Add(report, " ");
    Add(report, "Number and percent of correlations >= observed:");
    Add(report, "");
    ReportTable(result.correlations, " %5s %9s %5s %8s", " %5d %9.6f %5d %8.2f%%", report);
    Add(report, " ");
}

} // namespace korvane
