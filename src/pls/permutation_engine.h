#pragma once
// The machinery of the permutation tests (not part of the public interface):
// the evaluators of one permutation on either route, and the driver that
// draws the permutations on the calling thread and evaluates them on a
// number of threads.

#include "model/matrix.h"
#include "model/progress.h"
#include "pls/cross_products.h"
#include "pls/dense.h"
#include "pls/permutation_source.h"
#include "pls/random_generator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::pls_detail {

// What every evaluation needs. The statistics of one iteration are stored as
// proportion[0..G-1], cumulative[0..G-1], correlation[0..k-1].
struct PermutationProblem {
    const Tmatrix& Block1; // n x p
    const Tmatrix& Block2; // n x q
    int n, p, q, k, G;
    Dense R11, R22; // within-block covariances, from the covariances of all columns

    int width() const { return 2 * G + k; }
};

class PermutationEvaluator {
public:
    virtual ~PermutationEvaluator() = default;
    // perm[i] (0-based) is the row of block 1 that meets row i of block 2.
    virtual void Evaluate(const std::int32_t* perm, double* stats) = 0;
};

using EvaluatorFactory = std::function<std::unique_ptr<PermutationEvaluator>()>;

// One s x s SVD per permutation (s = max(p, q)), exactly as the test is written.
std::unique_ptr<PermutationEvaluator> MakeStraightforwardEvaluator(const PermutationProblem& problem);

// Read-only data the fast evaluators of all threads share.
class FastSetup;
struct FastSetupDeleter {
    void operator()(FastSetup* setup) const;
};
using FastSetupPtr = std::unique_ptr<FastSetup, FastSetupDeleter>;

// Null when the fast route cannot serve the problem (k beyond the reduced
// widths, which the PLS command never asks for).
FastSetupPtr MakeFastSetup(const PermutationProblem& problem, KernelChoice choice = KernelChoice::Best);
std::unique_ptr<PermutationEvaluator> MakeFastEvaluator(const FastSetup& setup, const PermutationProblem& problem);
// The multiply-adds of one fast evaluation, for the batch size.
double FastEvaluationCost(const FastSetup& setup);
// The cross-product kernel the setup chose ("avx512", "avx2" or "baseline").
const char* FastKernelName(const FastSetup& setup);

struct RunSettings {
    int threads = 1;   // the calling thread included
    int batch = 1;     // permutations drawn at a time, between two progress points
    int grain = 1;     // permutations a thread takes at a time
    std::function<void(int)> beforeEvaluate;
    // How the keys of a permutation are sorted; both give the same permutations.
    PermutationSource::Sort sort = PermutationSource::Sort::Bucket;
};

// Evaluates iterations t = 1 .. nPerms + 1 (t = 1 the identity) and returns
// their statistics, width values per iteration in the order of t. Draws the
// n keys of every further permutation from `generator` on the calling thread,
// in order, whatever the number of threads; progress and pending messages go
// through `progress` on the calling thread only. An exception of any
// evaluation stops the run and is raised again here.
std::vector<double> RunPermutations(const PermutationProblem& problem, int nPerms, RandomGenerator& generator,
                                    const EvaluatorFactory& factory, const RunSettings& settings, Progress& progress);

} // namespace korvane::pls_detail
