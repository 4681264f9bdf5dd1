#pragma once
// Statistics beside the PLS analysis and its permutation test, computed from
// what those left:
//  - the RV coefficient of the two blocks and its permutation test (the
//    total squared covariance of every permutation against the observed
//    one: the RV's denominator does not change under a permutation);
//  - effect sizes Z of the first singular value, the first PLS correlation
//    and the RV coefficient against their permutation distributions;
//  - the Monte-Carlo uncertainty of every permutation p-value: its standard
//    error and the exact (Clopper-Pearson) 95 % interval;
//  - bootstrap percentile intervals of the singular values, their shares of
//    the squared covariance, the PLS correlations and the RV coefficient.
// No permutation is drawn here: the permutation figures come from the
// result of the last permutation test, and the bootstrap has a generator of
// its own, so the permutation tests' generator is never touched.

#include "model/matrix.h"
#include "model/progress.h"
#include "numeric/beta_distribution.h"
#include "pls/permutation_tests.h"
#include "pls/pls_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// --- the RV coefficient ------------------------------------------------------

// RV = ||X1'X2||^2 / sqrt(||X1'X1||^2 ||X2'X2||^2) (Frobenius norms) of two
// blocks with the same rows whose columns are centred, as PLS prepared them;
// the parts are formed from the covariances (cross products over n - 1),
// which leaves the ratio unchanged.
struct RVParts {
    double crossSquares; // ||X1'X2||^2 / (n - 1)^2: the total squared covariance
    double denominator;  // sqrt(||X1'X1||^2 ||X2'X2||^2) / (n - 1)^2
    double rv() const { return crossSquares / denominator; }
};
RVParts RVCoefficientParts(const Tmatrix& Block1, const Tmatrix& Block2);
double RVCoefficient(const Tmatrix& Block1, const Tmatrix& Block2);

// --- effect sizes ------------------------------------------------------------

// Z = (ln observed - mean of ln permuted) / sd of ln permuted, the standard
// deviation with N - 1 over the N permuted values that are positive; values
// that are not (0, negative, not a number) are left out and counted. z is
// not a number when the observed value is not positive, fewer than two
// values are used or they are all equal.
struct EffectSize {
    double observed;
    double z;
    int used;
    int leftOut;
};
EffectSize EffectSizeOf(double observed, const std::vector<double>& permuted);

// --- the uncertainty of a permutation p-value --------------------------------

// For a count c out of N + 1 as the permutation tables print it (the observed
// value included): p = c / (N + 1), its Monte-Carlo standard error
// sqrt(p (1 - p) / N), and the exact 95 % interval for the probability that a
// permuted value reaches the observed one, from c - 1 successes in N trials.
struct PValueLine {
    double observed;
    int count;
    double p;
    double standardError;
    ProportionInterval interval;
};
PValueLine PValueLineOf(double observed, int count, int nPerms);

// --- the bootstrap -----------------------------------------------------------

// The bootstrap's own fixed seed: the same inputs give the same intervals on
// every run, and the permutation tests' generator is not involved.
inline constexpr std::uint32_t kBootstrapSeed = 0x9E3779B9u;

struct BootstrapOptions {
    int replicates = 999; // 0 skips the bootstrap
    int threads = 0;      // the calling thread included; 0 uses every core. The results do not depend on it.
    std::uint32_t seed = kBootstrapSeed;
};

// The blocks as the PLS command left them (n x p and n x q, centred, and
// standardised when the flags say so) and the number of dimensions k.
struct PlsBlocks {
    const Tmatrix& Block1;
    const Tmatrix& Block2;
    bool StandardizeBlock1, StandardizeBlock2;
    int k;
};

struct PercentileLimits {
    double lower, upper; // 2.5 % and 97.5 %; not a number without replicates
};
struct BootstrapStatistic {
    double observed;
    PercentileLimits limits;
};

// Per dimension l = 1..k (index l - 1): the singular value, its share of the
// total squared covariance in percent, and the PLS correlation; and the RV
// coefficient. `observed` is the original sample evaluated as a resample.
struct BootstrapResult {
    int replicates = 0;
    int redrawn = 0; // resamples drawn again because a column was invariant
    std::uint32_t seed = kBootstrapSeed; // the generator's seed at the start
    std::vector<BootstrapStatistic> singularValues, percentCovariance, correlations;
    BootstrapStatistic rv{};
    // Every replicate in drawing order, 3k + 1 values each: the k singular
    // values, the k percentages, the k correlations, the RV coefficient.
    std::vector<double> values;
};

// B = options.replicates resamples of the specimens with replacement from
// the bootstrap's generator; each re-prepares both blocks from the resampled
// rows (every column centred on the resample's mean, standardised again
// where PLS standardised; the superimposition behind the partial-warp scores
// is kept as computed) and recomputes the statistics above. A resample in
// which a column is invariant is drawn again and counted. The resamples run
// on options.threads threads with the same results for any number; progress,
// pending messages and the cancel request go through `progress` on the
// calling thread once per batch. Returns nothing when cancelled.
std::optional<BootstrapResult> Bootstrap(const PlsBlocks& blocks, const BootstrapOptions& options, Progress& progress);

// The percentile of prob (0..1) of values (sorted in place): the order
// statistic at position (B + 1) prob, interpolated linearly between its
// neighbours and held at the extremes -- for B = 999 the 25th and 975th
// values give the 2.5 % and 97.5 % limits exactly. Not a number when values
// is empty or holds a value that is not a number.
double Percentile(std::vector<double>& values, double prob);

// The observed value of column `column` with the 2.5 % and 97.5 %
// percentiles of that column of `values` (replicates rows of width values,
// in drawing order); the limits are not a number without replicates.
BootstrapStatistic BootstrapLimits(double observed, const std::vector<double>& values, int width, int column,
                                   int replicates);

// --- everything together -----------------------------------------------------

// The figures drawn from the last permutation test (at least 2 permutations).
struct PermutationFigures {
    int nPerms;
    PValueLine rvTest; // total squared covariance >= observed
    std::vector<PValueLine> proportions, cumulative, correlations;
    EffectSize firstSingularValue, firstCorrelation, rv;
};

// The figures of a test whose rounds each have their own RV coefficient
// (a test that superimposes the configurations again changes the blocks'
// own covariances, the RV's denominator, from round to round): rvs holds
// the RV of every round of test.kept, the observed one first, and rvCount
// how many of them reach the observed one.
PermutationFigures PermutationFiguresOf(const PermutationResult& test, const std::vector<double>& rvs, int rvCount);

struct ExtendedStatistics {
    int nSpecimens = 0, p = 0, q = 0, k = 0;
    double rv = 0.0;
    double totalSquaredCovariance = 0.0;
    // Permutations of the last permutation test: -1 when none was run.
    int lastTestPermutations = -1;
    std::optional<PermutationFigures> permutations; // with at least 2 permutations
    BootstrapResult bootstrap;
};

// Everything above for the blocks of the current PLS result and its last
// permutation test (null when none was run). Draws no permutation; cancelled
// (through progress.Canceled()), it returns nothing and has changed nothing.
std::optional<ExtendedStatistics> ComputeExtendedStatistics(const PlsBlocks& blocks,
                                                            const PermutationResult* lastTest,
                                                            const BootstrapOptions& options, Progress& progress);

// The report section: the heading "@H..... Extended statistics ....." and
// its lines, ready for the report in this order.
std::vector<std::string> ExtendedStatisticsReport(const ExtendedStatistics& stats, TAnalysisMode mode);

} // namespace korvane
