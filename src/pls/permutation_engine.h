#pragma once
// The machinery of the permutation tests (not part of the public interface):
// the evaluators of one permutation on either route, and the driver that
// draws the permutations on the calling thread and evaluates them on a
// number of threads. The bootstrap uses the same driver: a draw is then a
// resample of the specimens instead of a permutation.

#include "model/matrix.h"
#include "model/progress.h"
#include "pls/cross_products.h"
#include "pls/dense.h"
#include "pls/draw_source.h"
#include "pls/permutation_source.h"
#include "pls/random_generator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane::pls_detail {

// The covariances of one block's columns, X'X / (n - 1) of the block as the
// evaluators get it: formed already, or copied out of the covariances of all
// columns when first asked for. (The copy of a block thousands of columns
// wide takes tens of megabytes, and the fast route does without it.) Safe to
// ask from several threads at once.
class BlockCovariances {
public:
    // (Not explicit: a problem is written with the covariances it has.)
    BlockCovariances(Dense formed) : dense_(std::move(formed)) {}
    // Columns offset + 1 .. offset + width of `all` (kept by reference).
    BlockCovariances(const Tmatrix& all, int offset, int width) : all_(&all), offset_(offset), width_(width) {}
    BlockCovariances(const BlockCovariances&) = delete;
    BlockCovariances& operator=(const BlockCovariances&) = delete;

    const Dense& get() const
    {
        if (!all_)
            return dense_;
        std::call_once(once_, [this] { dense_ = DenseBlock(*all_, offset_, offset_, width_, width_); });
        return dense_;
    }

private:
    const Tmatrix* all_ = nullptr;
    int offset_ = 0, width_ = 0;
    mutable std::once_flag once_;
    mutable Dense dense_;
};

// What every evaluation needs. The statistics of one iteration are stored as
// proportion[0..G-1], cumulative[0..G-1], correlation[0..k-1] -- the values
// the tables count -- followed by the first singular value and the total of
// the squared singular values (the squared cross-covariances), which are kept
// for the statistics built on the permutation distribution.
struct PermutationProblem {
    const Tmatrix& Block1; // n x p
    const Tmatrix& Block2; // n x q
    int n, p, q, k, G;
    BlockCovariances R11, R22; // within-block covariances
    // Whether a block holds partial-warp (shape) columns: only such a block
    // wider than kWideBlockColumns and than it has specimens has its
    // coordinates formed from its Gram matrix by the LAPACK routines of large
    // configurations (see PlsDimensions), without its covariances.
    bool warps1 = true, warps2 = true;

    int counted() const { return 2 * G + k; }
    int firstSingularValue() const { return counted(); }
    int totalSquared() const { return counted() + 1; }
    int width() const { return counted() + 2; }
};

// Evaluates one draw of n row numbers (0-based) into a fixed number of
// statistics. For the permutation tests perm[i] is the row of block 1 that
// meets row i of block 2.
class PermutationEvaluator {
public:
    virtual ~PermutationEvaluator() = default;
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
    // Whether Progress::Canceled() is asked at every progress point.
    bool cancellable = false;
};

// The threads for a run of `iterations` draws when `requested` are asked for
// (0 = every core), the calling thread included.
int ThreadCount(int requested, int iterations);

// Batch and grain for evaluations of `cost` multiply-adds each on
// settings.threads threads: about 8 million multiply-adds between two
// progress points, and at least 200,000 per take of a thread, which keeps
// the locking cheap.
void SizeBatches(double cost, RunSettings& settings);

// The driver: draws `iterations` draws of n row numbers from `source` on the
// calling thread, batch by batch in order, and evaluates them on
// settings.threads threads; stats receives `width` values per draw in the
// order of the draws. Progress, pending messages and the cancel request go
// through `progress` on the calling thread only, once per batch. Returns
// false when the run was cancelled (stats then incomplete); an exception of
// any evaluation stops the run and is raised again here. The values do not
// depend on the number of threads.
bool RunDraws(int n, int width, int iterations, DrawSource& source, const EvaluatorFactory& factory,
              const RunSettings& settings, Progress& progress, std::vector<double>& stats);

// Evaluates iterations t = 1 .. nPerms + 1 (t = 1 the identity) and returns
// their statistics, width values per iteration in the order of t. Draws the
// n keys of every further permutation from `generator` on the calling thread,
// in order, whatever the number of threads; progress and pending messages go
// through `progress` on the calling thread only. An exception of any
// evaluation stops the run and is raised again here.
std::vector<double> RunPermutations(const PermutationProblem& problem, int nPerms, RandomGenerator& generator,
                                    const EvaluatorFactory& factory, const RunSettings& settings, Progress& progress);

} // namespace korvane::pls_detail
