#pragma once
// Permutation tests of the two-block PLS: the specimens (rows) of block 1 are
// permuted against those of block 2 nPerms times; each time the
// cross-covariance is decomposed again, and for every dimension the test
// counts how often the permuted data reach the observed value of three
// statistics: the squared singular value as a proportion of the total, the
// cumulative proportion, and the correlation between the paired scores.
//
// The permutations come from the caller's generator: n keys per permutation,
// the current permutation reordered by sorting the keys into non-increasing
// order (it is not reset to the identity first). The first iteration uses the
// identity and reproduces the observed analysis; the counts start at 1, so
// the observed data count themselves.
//
// A dimension whose squared singular value is at most 1e-12 of the total is
// empty -- zero in exact arithmetic, as when the cross-covariance has a lower
// rank than the dimension -- and its proportion and correlation are 0, so that
// no count is decided by rounding noise.
//
// Two routes give the same counts and leave the generator in the same state:
//  - Straightforward: per permutation, the p x q cross-covariance padded into
//    an s x s matrix (s = max(p, q)) and one SVD of it.
//  - Fast (the default): a block with more columns than specimens is first
//    expressed in an orthonormal basis of its row space (the singular values
//    and the statistics do not change); per permutation the cross products
//    come from a cache-blocked kernel, and the singular values and the first
//    k singular vectors from the eigen decomposition of the small Gram
//    matrix. The permutations are drawn on the calling thread in their order
//    and evaluated in parallel.

#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "pls/random_generator.h"

#include <functional>
#include <vector>

namespace korvane {

struct PermutationRow {
    double observed;
    int count;      // permutations reaching the observed value, the observed one included
    double percent; // count * 100 / (nPerms + 1)
};

// What each iteration left besides the values the tables count (the
// correlation of the first dimension is the first value of the correlation
// table). Squared singular values and their total are of the
// cross-covariance matrix, as the PLS analysis reports them.
struct PermutationDraw {
    double firstSingularValue;
    double firstCorrelation;
    double totalSquaredCovariance;
};

// proportions and cumulative: G rows (k when k < nLargerBlock, else k - 1);
// correlations: k rows.
struct PermutationResult {
    int nPerms = 0;
    std::vector<PermutationRow> proportions, cumulative, correlations;
    // nPerms + 1 entries in the order of the iterations: the observed data
    // first, then every permutation as it was drawn. The values agree between
    // the routes to rounding and do not depend on the number of threads.
    std::vector<PermutationDraw> kept;
};

struct PermutationOptions {
    enum class Route { Fast, Straightforward };
    Route route = Route::Fast;
    // Threads evaluating permutations, the calling thread included; 0 uses
    // every core. The results do not depend on it.
    int threads = 0;
    // Called before each iteration t (1 = the observed data) is evaluated, on
    // whichever thread evaluates it; an exception it raises stops the run and
    // is raised again on the calling thread. For tests and diagnostics.
    std::function<void(int t)> beforeEvaluate;
    // Per specimen its group (0-based): the specimens are permuted only
    // within their groups (pls/grouped_permutation_source.h). Empty: every
    // specimen may meet every other.
    std::vector<int> groupOf;
};

// The blocks and covariances left by the PLS command: Block1 n x p, Block2
// n x q, AllCovariances (p + q) square (its within-block parts serve as the
// score covariances, which a permutation does not change); nLargerBlock as
// PrepareBlocks worked it out.
struct PermutationBlocks {
    const Tmatrix& Block1;
    const Tmatrix& Block2;
    const Tmatrix& AllCovariances;
    int p, q, nLargerBlock;
    // Whether each block holds partial-warp columns (see PlsDimensions).
    bool warps1 = true, warps2 = true;
};

// Runs nPerms permutations of the tests of k dimensions on the blocks.
// Progress and pending messages go through `progress` on the calling thread
// only. The inputs are not changed. A stop once the arguments are checked (a
// failure or a cancel) comes as StageStopped with nPerms and no tables.
PermutationResult PermutationTests(const PermutationBlocks& blocks, int k, int nPerms, RandomGenerator& generator,
                                   Progress& progress, const PermutationOptions& options = {});

// The report section of a test: its header and, once it has run, the three
// tables.
void ReportPermutationTests(const PermutationResult& result, const AddProc& report);

// Whether a permuted value reaches the observed one: it is larger, or lies
// within a relative 1e-11 of it (so that values equal in exact arithmetic --
// such as a cumulative proportion that is 1 for every permutation -- are not
// decided by rounding), or either value is not a number.
bool ReachesObserved(double permuted, double observed);

// How many of values[0..] reach values[0] by the rule above, values[0] (the
// observed one) included, as the tables count: 0 for no values.
int CountReaching(const std::vector<double>& values);

} // namespace korvane
