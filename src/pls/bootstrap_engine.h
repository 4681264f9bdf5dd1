#pragma once
// The machinery of the bootstrap (not part of the public interface): the
// resamples of the specimens, drawn in order from the bootstrap's own
// generator, and the evaluator of one resample, which the permutation tests'
// driver runs on every core.

#include "model/matrix.h"
#include "pls/cross_products.h"
#include "pls/draw_source.h"
#include "pls/extended_statistics.h"
#include "pls/permutation_engine.h"
#include "pls/random_generator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane::pls_detail {

// The blocks as the PLS command prepared them (n x p and n x q, their
// columns centred, standardised when the flags say so) and the number of
// dimensions k. The statistics of one resample are stored as
// singularValue[0..k-1], percentCovariance[0..k-1], correlation[0..k-1], rv.
struct BootstrapProblem {
    const Tmatrix& Block1;
    const Tmatrix& Block2;
    int n, p, q, k;
    bool standardize1, standardize2;

    int width() const { return 3 * k + 1; }
    int singularValue(int l) const { return l; } // l 0-based
    int percentCovariance(int l) const { return k + l; }
    int correlation(int l) const { return 2 * k + l; }
    int rv() const { return 3 * k; }
};

// result's singular values, percentages, correlations and RV: the observed
// values (the original sample evaluated as a resample) with the percentile
// limits of result.values, `replicates` rows of problem.width() values.
void SummariseReplicates(const BootstrapProblem& problem, const std::vector<double>& observed, int replicates,
                         BootstrapResult& result);

// Draws resamples of n specimens with replacement: each specimen number is
// the top of the product of the generator's new 32-bit seed and n,
// floor(seed * n / 2^32), n numbers per resample. A resample in which a
// column of either block takes one value only (PLS could not standardise it
// or would refuse it) is drawn again and counted; after maxAttempts such
// resamples in a row the run stops with EzelException.
class ResampleSource final : public DrawSource {
public:
    ResampleSource(const BootstrapProblem& problem, RandomGenerator& generator, int maxAttempts = 1000);
    void Next(std::int32_t* dst) override;
    int redrawn() const { return redrawn_; }

private:
    bool HasInvariantColumn(const std::int32_t* rows) const;

    const BootstrapProblem& pr_;
    RandomGenerator& generator_;
    int maxAttempts_;
    int redrawn_ = 0;
};

// What the evaluators of all threads share: the cross-product kernel and,
// for a block whose squared covariances are taken through its specimens
// (below), the cross products of its specimens, n x n.
struct BootstrapSetup {
    CrossKernel kernel{};
    std::vector<double> rows1, rows2; // the blocks row by row (n x p, n x q)
    bool throughSpecimens1 = false, throughSpecimens2 = false;
    std::vector<double> specimens1, specimens2;
};

// The total of the squared covariances of a block (the RV coefficient's
// denominator) comes from the covariances of its columns, or -- for a wide
// block that is not standardised -- from the cross products of its
// specimens, which is far cheaper (see the evaluator). allowThroughSpecimens
// false keeps the first way for every block (for tests).
BootstrapSetup MakeBootstrapSetup(const BootstrapProblem& problem, KernelChoice choice = KernelChoice::Best,
                                  bool allowThroughSpecimens = true);

// One resample: its blocks prepared again from the resampled rows (every
// column centred on the resample's mean, and standardised by its standard
// deviation when its block was), the singular values of their
// cross-covariance in non-increasing order, each one's share of the squared
// total in percent, the correlation of the paired scores and the RV
// coefficient. A dimension that is empty by the rule of the permutation
// tests has share and correlation 0.
std::unique_ptr<PermutationEvaluator> MakeBootstrapEvaluator(const BootstrapProblem& problem,
                                                             const BootstrapSetup& setup);

// The multiply-adds of one evaluation, for the batch size.
double BootstrapEvaluationCost(const BootstrapProblem& problem, const BootstrapSetup& setup);

} // namespace korvane::pls_detail
