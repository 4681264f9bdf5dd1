/*
 * Measures how strongly blocks of landmarks of one configuration vary together, and tests it by
 * resampling. The specimens are superimposed once as whole configurations, the coordinates of each
 * block become a centred matrix, and a chosen pair goes through the two-block PLS while all pairs
 * get a first-axis correlation and an RV. The tests, group comparisons and bootstrap start from
 * that analysis, draw their random rows in advance on one thread and evaluate the rounds on
 * several. The analysis must therefore stay alive and unchanged while they run.
 */
#include "pls/within_configuration.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/bootstrap_engine.h"
#include "pls/dense.h"
#include "pls/effect_size.h"
#include "pls/group_blocks.h"
#include "pls/group_comparison.h"
#include "pls/grouped_permutation_source.h"
#include "pls/permutation_engine.h"
#include "pls/permutation_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>

namespace korvane {

namespace {

using pls_detail::Dense;
using pls_detail::PermutationProblem;
using pls_detail::DrawSource;
using pls_detail::GroupedPermutationSource;
using pls_detail::PermutationSource;

// The stages this analysis runs stop with what they had computed; the
// analysis reports only complete values, so it passes on the cause alone.
template <class F>
auto Unwrapped(F&& f)
{
    // Failures that are not wrapped, such as an EzelException from a check, pass through
    // untouched. StageStopped is a template, so a stage with another result type needs a handler
    // of its own here, or its wrapper would reach the caller.
    try {
        return f();
    } catch (const StageStopped<Superimposition>& stopped) {
        stopped.RaiseCause();
    } catch (const StageStopped<BlockStatisticsOut>& stopped) {
        stopped.RaiseCause();
    } catch (const StageStopped<TwoBlockPLSResult>& stopped) {
        stopped.RaiseCause();
    }
}

void Add(const AddProc& report, const std::string& line)
{
    if (report)
        report(line);
}

// The covariances X'X / (n - 1) of a centred block.
Dense Covariances(const Tmatrix& X)
{
    // The columns must already have mean zero, as no mean is subtracted here, and n must be at
    // least 2 for the divisor. Both triangles are filled, which SquaredNorm counts on.
    const int n = X.nRows(), p = X.nCols();
    Dense R(p, p);
    for (int a = 1; a <= p; ++a) {
        const double* xa = X.col(a);
        for (int b = 1; b <= a; ++b) {
            const double* xb = X.col(b);
            double s = 0.0;
            for (int i = 0; i < n; ++i)
                s += xa[i] * xb[i];
            R(a, b) = R(b, a) = s / (n - 1);
        }
    }
    return R;
}

// Off-diagonal elements count twice, once from each triangle: variances 1 and 3 with covariance 2
// give 1 + 4 + 4 + 9 = 18.
double SquaredNorm(const Dense& R)
{
    double s = 0.0;
    for (double x : R.v)
        s += x * x;
    return s;
}

// The widths a pair's tests count: k dimensions, G proportion rows.
struct PairWidths {
    int k, G;
};

// Zero for nDims asks for as many dimensions as the blocks allow. With p = 4, q = 6 and n = 20,
// larger is 6 and smaller 4, so k = 4 and G = 4. With n = 4 both shrink to 3, k becomes 3, and
// since it reaches larger, G is 2.
PairWidths WidthsOf(int p, int q, int n, int nDims)
{
    int larger = std::min(std::max(p, q), n - 1);
    int smaller = std::min(std::min(p, q), larger);
    int k = nDims == 0 || nDims > smaller ? smaller : nDims;
    return {k, k < larger ? k : k - 1};
}

// The statistics the tests count for one pair of centred blocks, by the
// permutation tests' own evaluator on the identity (so that every round is
// judged exactly as the PLS tests judge theirs), followed by the RV.
std::vector<double> PairStatistics(const Tmatrix& X1, const Tmatrix& X2, PairWidths w)
{
    const int n = X1.nRows();
    PermutationProblem problem{X1, X2, n, X1.nCols(), X2.nCols(), w.k, w.G, Covariances(X1), Covariances(X2),
                               true, true};
    // One slot more than the evaluator fills: the last one is for the RV, which callers read with
    // back().
    std::vector<double> stats(static_cast<std::size_t>(problem.width()) + 1);
    std::vector<std::int32_t> identity(static_cast<std::size_t>(n));
    std::iota(identity.begin(), identity.end(), 0);
    // The identity makes the evaluator take the blocks as they are. The exchange of rows has
    // already happened in the matrices passed in, because a re-fitted round has coordinates that
    // no reordering of the observed ones could give.
    pls_detail::MakeStraightforwardEvaluator(problem)->Evaluate(identity.data(), stats.data());
    const double total = stats[static_cast<std::size_t>(problem.totalSquared())];
    // The total squared covariance divided by the geometric mean of the squared norms of the two
    // within-block matrices; RVCoefficient computes the same ratio from the joint covariance
    // matrix.
    stats.back() = total / std::sqrt(SquaredNorm(problem.R11.get()) * SquaredNorm(problem.R22.get()));
    return stats;
}

// The values come in the order G proportions, G cumulative proportions, k correlations, two
// further figures, and the RV at the end. For k = 4 and G = 3 the correlations start at index 6
// and end at 9. WithinPermutationTest reads the same layout by hand, so a change has to be made in
// both places.
int FirstCorrelationIndex(PairWidths w) { return 2 * w.G; }

// Runs body(0) .. body(count - 1) on `threads` threads (0: every core), in
// chunks; after each chunk the gauge moves and the cancel request is
// honoured (OperationCanceled). The first exception a round raises stops
// the run and is raised again here. What a round computes must not depend
// on the thread that runs it.
void RunRounds(int count, int threadsOption, Progress& progress, const std::function<void(int)>& body)
{
    // hardware_concurrency may return 0 when the number of cores is unknown; the clamp below turns
    // that into one thread.
    int threads = threadsOption > 0 ? threadsOption : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, std::max(1, count));
    // A chunk is at least four rounds per thread, so that joining costs little, and at least a
    // fiftieth of the run. With 8 threads, 1000 rounds go in chunks of 32 and 10000 in chunks of
    // 200. A count of 0 gives a chunk of 1 and the loop does not start.
    const int chunk = std::max(1, std::min(count, std::max(threads * 4, count / 50)));
    for (int start = 0; start < count; start += chunk) {
        const int end = std::min(count, start + chunk);
        std::atomic<int> next{start};
        std::exception_ptr failure;
        std::mutex failureLock;
        auto work = [&] {
            // Threads claim rounds from a shared counter, so slow rounds do not hold up the
            // others. The counter may run past `end`; a thread that draws such a number just
            // leaves.
            for (int t = next++; t < end; t = next++) {
                try {
                    body(t);
                } catch (...) {
                    std::lock_guard lock(failureLock);
                    // The exception kept is the first to get the lock, which need not be that of
                    // the lowest round. Moving the counter to `end` stops new claims, while rounds
                    // already claimed run to their end.
                    if (!failure)
                        failure = std::current_exception();
                    next = end;
                }
            }
        };
        std::vector<std::thread> pool;
        try {
            // The loop starts at 1 because the calling thread takes part as well, which is also
            // why the run goes on when no thread can be started.
            for (int i = 1; i < std::min(threads, end - start); ++i)
                pool.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and this one do the work.
        }
        work();
        for (auto& th : pool)
            th.join();
        // Raising has to wait for the joins: the workers use locals of this loop by reference, and
        // destroying a joinable std::thread ends the program.
        if (failure)
            std::rethrow_exception(failure);
        // The gauge and the cancel request are handled between chunks on the calling thread, so
        // the workers do not touch `progress`. A cancel takes effect once the current chunk is
        // finished.
        progress.SetGauge(static_cast<int>(100.0 * end / std::max(1, count)));
        CancelPoint(progress);
    }
}

// The centred coordinates of every block of one round.
using RoundBlocks = std::vector<std::unique_ptr<Tmatrix>>;

// The overall centring comes first because it also refuses a coordinate that does not vary; group
// centring then removes the differences between group means. The number is 1-based and is used for
// the error message.
std::unique_ptr<Tmatrix> CentredBlock(const TdataList& aligned, const std::vector<int>& landmarks, int number,
                                      const WithinOptions& options)
{
    auto X = BlockCoordinates(aligned, landmarks);
    CenterBlock(*X, number);
    if (options.nGroups > 0)
        CentreOnGroupMeans(*X, options.groupOf, options.nGroups);
    return X;
}

// The rounds of one test: which blocks are permuted, and what each round
// yields.
struct TestPlan {
    std::vector<int> permuted; // 0-based block indexes, in block order
    std::vector<int> needed;   // 0-based block indexes the evaluation reads
    // Called from several threads at once, so it may read what it captures but must not change it.
    // The vector it returns becomes one row of RoundRunner::Run.
    std::function<std::vector<double>(const RoundBlocks&)> evaluate;
};

// Produces the rounds of any test on one analysis. The constructor prepares the observed blocks
// once, and Run can then be called for several plans, each continuing the generator where the
// previous one stopped. The object keeps references to its three arguments, so they have to
// outlive it.
class RoundRunner {
public:
    RoundRunner(const WithinAnalysis& a, const WithinOptions& o, const WithinTestOptions& t)
        : analysis_(a), options_(o), test_(t)
    {
        const int K = static_cast<int>(a.blocks.size());
        for (int b = 0; b < K; ++b)
            observed_.push_back(CentredBlock(*a.joint.superimposition.aligned, a.blocks[Index(b)], b + 1, o));
    }

    const RoundBlocks& Observed() const { return observed_; }

    // Rows 1 .. nPerms of the test's values (round 0, the observed data, is
    // the caller's). The permutations stay within the groups of `restrict`
    // when given, else within those of the options (if any).
    std::vector<std::vector<double>> Run(const TestPlan& plan, RandomGenerator& generator, Progress& progress,
                                         const std::vector<int>* restrict = nullptr)
    {
        // Without a grouping from the caller, the permutations fall back on the groups of the
        // analysis, because blocks centred on group means allow exchanges only within those
        // groups.
        if (!restrict && options_.nGroups > 0)
            restrict = &options_.groupOf;
        const int n = analysis_.joint.unprojected->Count();
        const int nPerms = std::max(test_.nPerms, 0);
        const int nb = static_cast<int>(plan.permuted.size());
        // Every permutation is drawn here, in round and block order, before
        // any is evaluated: the numbers do not depend on the threads.
        std::vector<std::unique_ptr<DrawSource>> sources;
        std::vector<std::int32_t> first(static_cast<std::size_t>(n));
        // Each permuted block has a source of its own, but all of them draw from the one
        // generator, so the order of the calls decides which numbers a block gets. The first draw
        // is discarded, as the observed data are the caller's round 0.
        for (int b = 0; b < nb; ++b) {
            if (restrict)
                sources.push_back(std::make_unique<GroupedPermutationSource>(*restrict, generator));
            else
                sources.push_back(std::make_unique<PermutationSource>(n, generator, PermutationSource::Sort::Bucket));
            sources.back()->Next(first.data()); // the identity, which draws nothing
        }
        // Laid out by round, then by permuted block, then by specimen. With 2 permuted blocks and
        // 10 specimens, round 3 of the second block (t = 3, b = 1) starts at (3 * 2 + 1) * 10 =
        // 70.
        std::vector<std::int32_t> perms(static_cast<std::size_t>(nPerms) * static_cast<std::size_t>(nb) *
                                        static_cast<std::size_t>(n));
        for (int t = 0; t < nPerms; ++t)
            for (int b = 0; b < nb; ++b)
                sources[Index(b)]->Next(perms.data() + (static_cast<std::size_t>(t) * nb + b) * n);

        std::vector<std::vector<double>> values(static_cast<std::size_t>(nPerms));
        // Each round writes to its own element of a vector that is already at full size, so no
        // lock is needed and the rows keep the order of the rounds.
        RunRounds(nPerms, test_.threads, progress, [&](int t) {
            values[Index(t)] = plan.evaluate(Round(plan, perms.data() + static_cast<std::size_t>(t) * nb * n));
        });
        return values;
    }

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

    // The blocks of one round: perms holds one permutation per permuted
    // block (row i of the round takes that block from specimen perm[i]).
    RoundBlocks Round(const TestPlan& plan, const std::int32_t* perms) const
    {
        const TdataList& A = *analysis_.joint.unprojected;
        const int n = A.Count();
        const int K = static_cast<int>(analysis_.blocks.size());
        RoundBlocks out(Index(K));
        // Without a re-fit, exchanging the rows of a centred column leaves its mean and sum of
        // squares as they are, so nothing has to be centred again. Group means survive too as long
        // as the permutation stays within those groups.
        if (!test_.refit) {
            for (int b : plan.needed) {
                const Tmatrix& X = *observed_[Index(b)];
                auto it = std::find(plan.permuted.begin(), plan.permuted.end(), b);
                if (it == plan.permuted.end()) {
                    // An empty slot tells BlockOf to take the observed block, which saves copying
                    // a matrix that does not change.
                    out[Index(b)] = nullptr;
                    continue;
                }
                // The position of the block within plan.permuted, not its number, selects its
                // permutation.
                const std::int32_t* perm = perms + (it - plan.permuted.begin()) * n;
                auto Y = std::make_unique<Tmatrix>("block", Tkind::Rectangular, n, X.nCols());
                for (int c = 1; c <= X.nCols(); ++c)
                    for (int i = 0; i < n; ++i)
                        Y->col(c)[i] = X.col(c)[perm[i]];
                out[Index(b)] = std::move(Y);
            }
            return out;
        }
        TdataList round;
        std::unique_ptr<TdataList> work;
        // The rounds work on a copy, since the unprojected specimens are shared by all threads.
        A.CopyTo(work);
        for (std::size_t e = 0; e < plan.permuted.size(); ++e) {
            const std::int32_t* perm = perms + e * static_cast<std::size_t>(n);
            // Both coordinates of all landmarks of a block move together, so the covariation
            // inside the block is kept and only its link to the rest is broken. The values are
            // read from A and not from the copy, which is being overwritten. Landmarks outside the
            // permuted blocks stay with their specimen.
            for (int l : analysis_.blocks[Index(plan.permuted[e])])
                for (int i = 0; i < n; ++i)
                    for (int d = 1; d <= 2; ++d)
                        work->Item(i + 1).putXY3(l, d, A.Item(perm[i] + 1).getXY3(l, d));
        }
        // The superimposition runs on a worker thread, hence no progress object. It applies the
        // projection of the options directly, whereas the exchanged coordinates came from before
        // the projection.
        Superimposition s = Unwrapped([&] { return ComputeConsensus(*work, options_.consensus, NoProgress()); });
        // After a re-fit the blocks that were not permuted have new coordinates too. A plan must
        // list every block its evaluation reads: BlockOf would silently give the observed block
        // for one left out.
        for (int b : plan.needed)
            out[Index(b)] = CentredBlock(*s.aligned, analysis_.blocks[Index(b)], b + 1, options_);
        return out;
    }

    const WithinAnalysis& analysis_;
    const WithinOptions& options_;
    const WithinTestOptions& test_;
    RoundBlocks observed_;
};

// The block of a round: the permuted one, or (without a re-fit, for a
// block that is not permuted) the observed one.
const Tmatrix& BlockOf(const RoundBlocks& round, const RoundBlocks& observed, int b)
{
    const auto i = static_cast<std::size_t>(b);
    return round[i] ? *round[i] : *observed[i];
}

} // namespace

// Superimposes a copy of the data without projection, keeps those coordinates, and only then
// projects. The copy to `unprojected` has to come before ProjectAligned, which works on the
// aligned specimens in place. Later rounds exchange the unprojected landmarks and project after
// their own superimposition.
JointSuperimposition SuperimposeJointly(const TdataList& data, const ConsensusOptions& options, Progress& progress)
{
    std::unique_ptr<TdataList> work;
    data.CopyTo(work);
    ConsensusOptions unprojected = options;
    unprojected.projection = TProjectionMethod::None;
    JointSuperimposition out;
    out.superimposition = ComputeConsensus(*work, unprojected, progress);
    out.superimposition.aligned->CopyTo(out.unprojected);
    ProjectAligned(out.superimposition, options.projection);
    return out;
}

// Rows are specimens, and each landmark gives two neighbouring columns: landmarks 3 and 7 become
// x3, y3, x7, y7. PredictWithinConfiguration depends on this order when it turns rows of the
// vectors back into landmarks. Landmark numbers are not checked here; CheckBlocks does that for an
// analysis.
std::unique_ptr<Tmatrix> BlockCoordinates(const TdataList& aligned, const std::vector<int>& landmarks)
{
    const int n = aligned.Count();
    const int m = static_cast<int>(landmarks.size());
    auto X = std::make_unique<Tmatrix>("tangent coordinates", Tkind::Rectangular, n, 2 * m);
    X->ColLabs = std::make_unique<LabelList>();
    for (int l = 0; l < m; ++l) {
        const int lm = landmarks[static_cast<std::size_t>(l)];
        X->ColLabs->push_back(Format("x%d", lm));
        X->ColLabs->push_back(Format("y%d", lm));
        for (int i = 1; i <= n; ++i) {
            const TSpecimen& s = aligned.Item(i);
            if (s.nDims() != 2)
                throw EzelException("Blocks of one configuration need two-dimensional landmarks");
            X->Putij(i, 2 * l + 1, s.getXY3(lm, 1));
            X->Putij(i, 2 * l + 2, s.getXY3(lm, 2));
        }
    }
    return X;
}

// Centres in place and refuses a column without variation. The block number serves the message
// alone. When it raises, the columns up to the offending one have already been centred, so the
// block should be discarded.
void CenterBlock(Tmatrix& block, int blockNumber)
{
    const int n = block.nRows();
    for (int c = 1; c <= block.nCols(); ++c) {
        double* x = block.col(c);
        double mean = 0.0;
        for (int i = 0; i < n; ++i)
            mean += x[i];
        mean /= n;
        double ss = 0.0;
        for (int i = 0; i < n; ++i) {
            x[i] -= mean;
            ss += x[i] * x[i];
        }
        // Rounding of a constant column leaves at most ~1e-30 of unit-size
        // coordinates; a real difference among specimens is far above.
        if (!(ss > 1e-24 * n))
            throw EzelException(Format("Coordinate %s of block %d does not vary", BlockColumnLabel(block, c),
                                       blockNumber));
    }
}

// Runs the four PLS stages in their fixed order: preparation, covariances, decomposition, scores,
// each taking the result of those before it. Standardisation is switched off, so blocks enter with
// their own variances and coordinates of larger spread weigh more.
PlsResult BlockPairPLS(const Tmatrix& centred1, const Tmatrix& centred2, int nDims, bool detailedListing,
                       Progress& progress)
{
    PlsOptions options;
    options.mode = TAnalysisMode::ShapeShape;
    options.standardizeVariables = false;
    options.standardizePartialWarps = false;
    options.detailedListing = detailedListing;
    PlsResult r;
    r.blocks = PrepareBlocks({centred1, centred2, centred1.nRows(), nDims}, options);
    BlockPreparation& b = r.blocks;
    r.statistics = BlockStatistics(*b.Block1, *b.Block2, b.standardize, options, progress);
    // Tangent coordinates count as shape columns: a block of them wider than
    // kWideBlockColumns is decomposed thin, as a block of partial warps is.
    r.decomposition =
        TwoBlockPLS(*r.statistics.AllCovariances, {b.p, b.q, b.nDims, b.nLargerBlock, true, true}, options, progress);
    r.scores = ComputeScores(*b.Block1, *b.Block2, *r.decomposition.Vectors1, *r.decomposition.Vectors2,
                             TAnalysisMode::ShapeShape, progress);
    return r;
}

// The within-block sums a and b run over full squares, while c takes the cross block once:
// elements with i > p and j <= p match no branch. With one column per block, variances 4 and 9 and
// covariance 3, this gives 9 / sqrt(16 * 81) = 0.25, the square of the correlation 0.5.
double RVCoefficient(const PlsResult& pls)
{
    const Tmatrix& R = *pls.statistics.AllCovariances;
    const int p = pls.blocks.p, q = pls.blocks.q;
    double c = 0.0, a = 0.0, b = 0.0;
    for (int i = 1; i <= p + q; ++i)
        for (int j = 1; j <= p + q; ++j) {
            const double x = R.Getij(i, j);
            if (i <= p && j <= p)
                a += x * x;
            else if (i > p && j > p)
                b += x * x;
            else if (i <= p)
                c += x * x;
        }
    return c / std::sqrt(a * b);
}

// The blocks must be disjoint but need not cover the configuration; a landmark in no block still
// takes part in the superimposition. The pair may be given in either order.
void CheckBlocks(const LandmarkBlocks& blocks, int nLandmarks, int pair1, int pair2)
{
    const int K = static_cast<int>(blocks.size());
    if (K < 2)
        throw EzelException("A partition needs at least two blocks");
    std::vector<int> owner(static_cast<std::size_t>(nLandmarks) + 1, 0);
    for (int b = 0; b < K; ++b) {
        const auto& block = blocks[static_cast<std::size_t>(b)];
        if (block.size() < 2)
            throw EzelException(Format("Block %d has fewer than two landmarks", b + 1));
        for (int l : block) {
            if (l < 1 || l > nLandmarks)
                throw EzelException(
                    Format("Landmark %d of block %d is beyond the %d landmarks of the data", l, b + 1, nLandmarks));
            // The owner is stored 1-based, with 0 for a free landmark. A landmark listed twice in
            // the same block is refused here too, with that block named twice.
            if (owner[static_cast<std::size_t>(l)] != 0)
                throw EzelException(Format("Landmark %d is in blocks %d and %d", l, owner[static_cast<std::size_t>(l)],
                                           b + 1));
            owner[static_cast<std::size_t>(l)] = b + 1;
        }
    }
    if (pair1 < 1 || pair2 < 1 || pair1 > K || pair2 > K || pair1 == pair2)
        throw EzelException(Format("The pair %d,%d is not two different blocks of 1 to %d", pair1, pair2, K));
}

namespace {

// What both forms of the analysis check before the superimposition.
void CheckInputs(int nSpecimens, int nLandmarks, const LandmarkBlocks& blocks, const WithinOptions& options)
{
    if (nSpecimens < 3)
        throw EzelException("Blocks of one configuration need at least three specimens");
    CheckBlocks(blocks, nLandmarks, options.pair1, options.pair2);
}

WithinAnalysis AnalyseJointStages(JointSuperimposition joint, const LandmarkBlocks& blocks,
                                  const WithinOptions& options, Progress& progress);

} // namespace

// The inputs are checked before the superimposition, so that a bad partition is refused without
// that work. An empty data list counts as having no landmarks and is refused for having too few
// specimens.
WithinAnalysis AnalyseWithin(const TdataList& data, const LandmarkBlocks& blocks, const WithinOptions& options,
                             Progress& progress)
{
    return Unwrapped([&] {
        CheckInputs(data.Count(), data.Count() > 0 ? data.Item(1).nLM() : 0, blocks, options);
        JointSuperimposition joint = SuperimposeJointly(data, options.consensus, progress);
        CancelPoint(progress);
        return AnalyseJointStages(std::move(joint), blocks, options, progress);
    });
}

// Starts from a superimposition that already exists and takes it over. options.consensus is not
// applied here, but later re-fits use it, so it should be the options the superimposition was made
// with; otherwise the rounds are not comparable with the observed values.
WithinAnalysis AnalyseWithin(JointSuperimposition joint, const LandmarkBlocks& blocks, const WithinOptions& options,
                             Progress& progress)
{
    const TdataList& aligned = *joint.superimposition.aligned;
    return Unwrapped([&] {
        CheckInputs(aligned.Count(), aligned.Count() > 0 ? aligned.Item(1).nLM() : 0, blocks, options);
        return AnalyseJointStages(std::move(joint), blocks, options, progress);
    });
}

// A deep copy, field by field, with unset parts left unset. A field added to either structure has
// to be added here as well.
JointSuperimposition CopyOf(const JointSuperimposition& joint)
{
    JointSuperimposition out;
    const Superimposition& from = joint.superimposition;
    Superimposition& to = out.superimposition;
    if (from.consensus)
        from.consensus->CopyTo(to.consensus);
    if (from.aligned)
        from.aligned->CopyTo(to.aligned);
    to.extent = from.extent;
    to.changes = from.changes;
    to.complete = from.complete;
    if (joint.unprojected)
        joint.unprojected->CopyTo(out.unprojected);
    return out;
}

namespace {

WithinAnalysis AnalyseJointStages(JointSuperimposition joint, const LandmarkBlocks& blocks,
                                  const WithinOptions& options, Progress& progress)
{
    WithinAnalysis a;
    a.blocks = blocks;
    // The pair is put in ascending order because `pairwise` lists i < j and the permutation test
    // finds the chosen pair by comparing both numbers. The summaries rely on it too: the first
    // belongs to pair1 and the second to pair2.
    a.pair1 = std::min(options.pair1, options.pair2);
    a.pair2 = std::max(options.pair1, options.pair2);
    a.joint = std::move(joint);
    const TdataList& aligned = *a.joint.superimposition.aligned;
    const int K = static_cast<int>(blocks.size());
    RoundBlocks centred;
    for (int b = 0; b < K; ++b) {
        auto X = BlockCoordinates(aligned, blocks[static_cast<std::size_t>(b)]);
        // The summary has to be taken before CenterBlock, which removes the means it reports. Its
        // variances are those about the overall mean, even when the blocks are centred on group
        // means afterwards.
        const bool inPair = b + 1 == a.pair1 || b + 1 == a.pair2;
        if (inPair) {
            WithinBlockSummary summary;
            const int n = X->nRows();
            for (int c = 1; c <= X->nCols(); ++c) {
                const double* x = X->col(c);
                double mean = 0.0, lo = x[0], hi = x[0];
                for (int i = 0; i < n; ++i) {
                    mean += x[i];
                    lo = std::min(lo, x[i]);
                    hi = std::max(hi, x[i]);
                }
                mean /= n;
                double ss = 0.0;
                for (int i = 0; i < n; ++i)
                    ss += (x[i] - mean) * (x[i] - mean);
                summary.columns.push_back({BlockColumnLabel(*X, c), mean, std::sqrt(ss / (n - 1)), lo, hi});
                summary.sumOfVariances += ss / (n - 1);
            }
            a.summaries.push_back(std::move(summary));
        }
        CenterBlock(*X, b + 1);
        if (options.nGroups > 0)
            CentreOnGroupMeans(*X, options.groupOf, options.nGroups);
        centred.push_back(std::move(X));
    }
    CancelPoint(progress);
    int nDims = options.nDims;
    if (options.nGroups > 0) {
        // Blocks centred on the means of k groups have rank n - k at most.
        const Tmatrix& X1 = *centred[static_cast<std::size_t>(a.pair1 - 1)];
        const Tmatrix& X2 = *centred[static_cast<std::size_t>(a.pair2 - 1)];
        // With 8 and 10 columns, 12 specimens and 5 groups the limit is min(8, 10, 7) = 7, so a
        // request for 0 or for 9 dimensions becomes 7. The lower bound of 1 keeps the PLS from
        // being asked for no dimension when there are as many groups as specimens.
        const int most = std::max(1, std::min({X1.nCols(), X2.nCols(), X1.nRows() - options.nGroups}));
        nDims = nDims > 0 ? std::min(nDims, most) : most;
    }
    a.pls = BlockPairPLS(*centred[static_cast<std::size_t>(a.pair1 - 1)], *centred[static_cast<std::size_t>(a.pair2 - 1)],
                         nDims, options.detailedListing, progress);
    double sum = 0.0;
    for (int i = 0; i < K; ++i)
        for (int j = i + 1; j < K; ++j) {
            const Tmatrix& X1 = *centred[static_cast<std::size_t>(i)];
            const Tmatrix& X2 = *centred[static_cast<std::size_t>(j)];
            // One dimension is enough here, as the table needs the first correlation and the RV,
            // and the RV does not depend on the number of dimensions. The chosen pair is included,
            // so the mean covers all pairs.
            const PairWidths w = WidthsOf(X1.nCols(), X2.nCols(), X1.nRows(), 1);
            const std::vector<double> s = PairStatistics(X1, X2, w);
            a.pairwise.push_back({i + 1, j + 1, s[static_cast<std::size_t>(FirstCorrelationIndex(w))], s.back()});
            sum += a.pairwise.back().rpls;
        }
    a.meanRpls = sum / static_cast<double>(a.pairwise.size());
    CancelPoint(progress);
    return a;
}

} // namespace

void ReportWithinHeading(const ConsensusOptions& options, const AddProc& report, int nGroups,
                         const std::string& groupColumn)
{
    if (nGroups > 0) {
        Add(report, "@H..... Blocks of one configuration, within groups .....");
        Add(report, Format("Every block centred on the means of the %d groups of column \"%s\"; the", nGroups,
                           groupColumn.c_str()));
        Add(report, "permutations stay within the groups.");
    } else {
        Add(report, "@H..... Blocks of one configuration .....");
    }
    Add(report, ScalingMethodText(options.scaling));
    Add(report, ProjectionMethodText(options.projection));
}

void ReportWithinTestHeading(const AddProc& report, bool withinGroups)
{
    Add(report, withinGroups ? "@H..... Permutation tests within groups ....." : "@H..... Permutation tests .....");
}

void ReportWithinAnalysis(const WithinAnalysis& a, const WithinOptions& options, const AddProc& report)
{
    ReportConsensus(a.joint.superimposition, options.consensus, report);
    ReportWithinBlocks(a, options, report);
}

// Prints what comes after the consensus. The PLS sections come from the reports of the shape modes
// and pass through `retitled`, which works on finished lines and therefore depends on their exact
// wording.
void ReportWithinBlocks(const WithinAnalysis& a, const WithinOptions& options, const AddProc& report)
{
    Add(report, " ");
    Add(report, "--- Blocks of one configuration ---");
    Add(report, "");
    for (std::size_t b = 0; b < a.blocks.size(); ++b) {
        std::string line = Format("Block %d (%d landmarks):", static_cast<int>(b) + 1,
                                  static_cast<int>(a.blocks[b].size()));
        for (int l : a.blocks[b])
            line += Format(" %d", l);
        Add(report, line);
    }
    Add(report, "Variables: tangent coordinates of each block's landmarks, each block centred on its own means,");
    Add(report, "covariances with divisor n - 1, not standardised.");
    for (std::size_t s = 0; s < a.summaries.size(); ++s) {
        Add(report, " ");
        Add(report, Format("Statistics for block %d:", s == 0 ? a.pair1 : a.pair2));
        Add(report, "");
        Add(report, Format("%15s %12s %12s %10s %10s", "Coordinate", "Mean", "StdDev", "Min", "Max"));
        for (const ColumnSummary& c : a.summaries[s].columns)
            Add(report, Format("%15s %12.6f %12.6f %10.6f %10.6f", c.label, c.mean, c.sd, c.min, c.max));
        Add(report, Format("Sum of variances = %12.6f", a.summaries[s].sumOfVariances));
    }
    if (a.blocks.size() > 2) {
        Add(report, " ");
        Add(report, Format("--- PLS of blocks %d and %d ---", a.pair1, a.pair2));
    }
    PlsOptions plsOptions;
    plsOptions.mode = TAnalysisMode::ShapeShape;
    plsOptions.standardizeVariables = false;
    plsOptions.detailedListing = options.detailedListing;
    // The PLS sections are those of two shape datasets; here their blocks
    // are blocks of tangent coordinates, with no spline, alpha or uniform
    // component, so their titles say so.
    const std::string block1 = Format("block %d", a.pair1), block2 = Format("block %d", a.pair2);
    const AddProc retitled = [&](const std::string& line) {
        if (line.rfind("    Alpha =", 0) == 0 || line.rfind("    Uniform component", 0) == 0)
            return;
        if (line == "    Partial warp scores not standardized.") {
            Add(report, "    Tangent coordinates, each block centred on its own means, not standardized.");
            return;
        }
        std::string out = line;
        auto replace = [&](const std::string& from, const std::string& to) {
            // The search resumes after the inserted text, so a replacement that contains the
            // searched words is not replaced again.
            for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
                out.replace(at, from.size(), to);
        };
        // For blocks 2 and 4, "Coefficients for weight matrix 1:" becomes "Coefficients for the
        // coordinates of block 2:" and "Correlations with shape2 vectors:" becomes "Correlations
        // with block 4 vectors:".
        replace("partial warps 1 and 2", Format("blocks %d and %d", a.pair1, a.pair2));
        replace("weight matrix 1", "the coordinates of " + block1);
        replace("weight matrix 2", "the coordinates of " + block2);
        replace("shape1", block1);
        replace("shape2", block2);
        replace("Shape1", "Block " + std::to_string(a.pair1));
        replace("Shape2", "Block " + std::to_string(a.pair2));
        Add(report, out);
    };
    ReportTwoBlockPLS(a.pls.decomposition, plsOptions, retitled);
    ReportScoreStatistics(a.pls.scores, TAnalysisMode::ShapeShape, retitled);
    Add(report, " ");
    Add(report, Format("RV coefficient of blocks %d and %d = %10.6f", a.pair1, a.pair2, RVCoefficient(a.pls)));
    if (a.blocks.size() > 2) {
        Add(report, " ");
        Add(report, "--- r-PLS of every pair of blocks ---");
        Add(report, "");
        Add(report, Format(" %6s %10s %10s", "Blocks", "r-PLS", "RV"));
        for (const PairStatistic& s : a.pairwise)
            Add(report, Format(" %3d,%-2d %10.6f %10.6f", s.i, s.j, s.rpls, s.rv));
        Add(report, Format("Mean r-PLS = %10.6f", a.meanRpls));
    }
}

WithinPermutationResult WithinPermutationTest(const WithinAnalysis& a, const WithinOptions& options,
                                              const WithinTestOptions& test, RandomGenerator& generator,
                                              Progress& progress)
{
    // All drawing is done on a copy of the generator, which is written back at the very end. A
    // cancel or failure thus leaves the caller's generator where it was, and the same test can be
    // repeated with the same numbers.
    RandomGenerator g = generator;
    RoundRunner runner(a, options, test);
    const RoundBlocks& observed = runner.Observed();
    const int K = static_cast<int>(a.blocks.size());
    const int nPerms = std::max(test.nPerms, 0);
    WithinPermutationResult r;
    r.refit = test.refit;
    r.nPerms = nPerms;
    GaugeGuard gauge(progress);
    BusyGuard busy(progress);
    progress.SetGauge(0);

    // The observed value is put among the permuted ones before counting, so it counts as a round
    // of its own. If 4 of 999 permuted values reach it, the count is 5 and p = 5 / 1000 = 0.005.
    auto count = [](double observedValue, const std::vector<double>& permuted) {
        std::vector<double> all{observedValue};
        all.insert(all.end(), permuted.begin(), permuted.end());
        return CountReaching(all);
    };

    // Each pair's own test; the chosen pair's gives the per-axis tables.
    for (const PairStatistic& pair : a.pairwise) {
        const int bi = pair.i - 1, bj = pair.j - 1;
        const bool chosen = pair.i == a.pair1 && pair.j == a.pair2;
        const Tmatrix& X1 = *observed[static_cast<std::size_t>(bi)];
        const Tmatrix& X2 = *observed[static_cast<std::size_t>(bj)];
        // The chosen pair uses the widths of its PLS, which may have been limited by the groups in
        // a way WidthsOf does not know, so that the tables have a row for each dimension of the
        // analysis. The other pairs need the first correlation alone.
        const PairWidths w = chosen ? PairWidths{a.pls.blocks.nDims, a.pls.blocks.nDims < a.pls.blocks.nLargerBlock
                                                                          ? a.pls.blocks.nDims
                                                                          : a.pls.blocks.nDims - 1}
                                    : WidthsOf(X1.nCols(), X2.nCols(), X1.nRows(), 1);
        // Permuting one block of the pair is enough to break its link to the other. The lambda
        // refers to locals of this loop pass, which is fine because Run has finished with it
        // before the pass ends.
        TestPlan plan{{bj}, {bi, bj}, [&](const RoundBlocks& round) {
                          return PairStatistics(BlockOf(round, observed, bi), BlockOf(round, observed, bj), w);
                      }};
        PairTest t;
        t.observed = pair;
        // The pairs are tested one after another with the same generator, so this seed is what is
        // needed to repeat one pair's test alone.
        t.seedBefore = g.seed();
        const std::vector<double> obs = PairStatistics(X1, X2, w);
        const auto rounds = runner.Run(plan, g, progress);
        const int first = FirstCorrelationIndex(w);
        std::vector<double> rpls, rv;
        for (const auto& v : rounds) {
            rpls.push_back(v[static_cast<std::size_t>(first)]);
            rv.push_back(v.back());
        }
        t.count = count(obs[static_cast<std::size_t>(first)], rpls);
        t.p = static_cast<double>(t.count) / (nPerms + 1);
        t.z = BoxCoxEffectSize(obs[static_cast<std::size_t>(first)], rpls).z;
        if (chosen) {
            PermutationResult& axes = r.axes;
            axes.nPerms = nPerms;
            // Builds a table row for one statistic: the observed value, its count, and the count
            // as a percentage of all rounds including the observed one.
            auto row = [&](int index) {
                std::vector<double> values;
                for (const auto& v : rounds)
                    values.push_back(v[static_cast<std::size_t>(index)]);
                const int c = count(obs[static_cast<std::size_t>(index)], values);
                return PermutationRow{obs[static_cast<std::size_t>(index)], c, c * 100.0 / (nPerms + 1)};
            };
            for (int l = 0; l < w.G; ++l)
                axes.proportions.push_back(row(l));
            for (int l = 0; l < w.G; ++l)
                axes.cumulative.push_back(row(w.G + l));
            for (int l = 0; l < w.k; ++l)
                axes.correlations.push_back(row(2 * w.G + l));
            const int sv = 2 * w.G + w.k;
            // Entry 0 is the observed round, followed by the permuted ones, nPerms + 1 in all.
            // WithinExtendedStatistics checks that length, and rvValues follows the same order.
            axes.kept.push_back({obs[static_cast<std::size_t>(sv)], obs[static_cast<std::size_t>(first)],
                                 obs[static_cast<std::size_t>(sv + 1)]});
            for (const auto& v : rounds)
                axes.kept.push_back({v[static_cast<std::size_t>(sv)], v[static_cast<std::size_t>(first)],
                                     v[static_cast<std::size_t>(sv + 1)]});
            r.rvValues.push_back(obs.back());
            r.rvValues.insert(r.rvValues.end(), rv.begin(), rv.end());
            r.rvCount = count(obs.back(), rv);
            r.rvP = static_cast<double>(r.rvCount) / (nPerms + 1);
        }
        r.pairs.push_back(t);
    }

    // With two blocks the mean is the single pair's value, so a test of its own would add nothing.
    // Otherwise the first block stays fixed and the others are permuted independently, which
    // already breaks the link within each pair.
    if (K > 2) {
        std::vector<int> permuted, needed;
        for (int b = 0; b < K; ++b) {
            needed.push_back(b);
            if (b > 0)
                permuted.push_back(b);
        }
        TestPlan plan{permuted, needed, [&](const RoundBlocks& round) {
                          double sum = 0.0;
                          for (const PairStatistic& pair : a.pairwise) {
                              const Tmatrix& X1 = BlockOf(round, observed, pair.i - 1);
                              const Tmatrix& X2 = BlockOf(round, observed, pair.j - 1);
                              const PairWidths w = WidthsOf(X1.nCols(), X2.nCols(), X1.nRows(), 1);
                              sum += PairStatistics(X1, X2, w)[static_cast<std::size_t>(FirstCorrelationIndex(w))];
                          }
                          return std::vector<double>{sum / static_cast<double>(a.pairwise.size())};
                      }};
        const auto rounds = runner.Run(plan, g, progress);
        std::vector<double> means;
        for (const auto& v : rounds)
            means.push_back(v[0]);
        r.meanCount = count(a.meanRpls, means);
        r.meanP = static_cast<double>(r.meanCount) / (nPerms + 1);
        r.meanZ = BoxCoxEffectSize(a.meanRpls, means).z;
    }
    // Reached only when all the tests have run; the generator moves on together with the result.
    r.complete = true;
    generator = g;
    return r;
}

void ReportWithinPermutationTest(const WithinPermutationResult& r, const WithinAnalysis& a, const AddProc& report)
{
    Add(report, " ");
    Add(report, r.refit ? Format("--- Permutation tests with %d random permutations, each re-fitted ---", r.nPerms)
                        : Format("--- Permutation tests with %d random permutations, without re-fit ---", r.nPerms));
    Add(report, r.refit ? "(In each round the aligned coordinates of every permuted block are exchanged among the"
                        : "(In each round the rows of the permuted block's tangent coordinates of the common");
    Add(report, r.refit ? "specimens and the whole configuration is superimposed again.)"
                        : "superimposition are exchanged among the specimens; no new superimposition.)");
    if (a.blocks.size() > 2)
        Add(report, Format("Per-axis tests of blocks %d and %d:", a.pair1, a.pair2));
    ReportPermutationTests(r.axes, [&](const std::string& line) {
        // The table header is written above with the scheme.
        if (line.rfind("--- Permutation tests", 0) != 0)
            report(line);
    });
    // The denominator is nPerms + 1 because the observed data count as a round.
    Add(report, Format("RV coefficient: %d of %d rounds >= observed (p = %.4f)", r.rvCount, r.nPerms + 1, r.rvP));
    if (a.blocks.size() > 2) {
        Add(report, " ");
        Add(report, "r-PLS of every pair, each tested by its own permutations (block j against block i):");
        Add(report, "");
        Add(report, Format(" %6s %10s %6s %8s %8s", "Blocks", "r-PLS", "Count", "p", "Z"));
        for (const PairTest& t : r.pairs)
            Add(report, Format(" %3d,%-2d %10.6f %6d %8.4f %8.3f", t.observed.i, t.observed.j, t.observed.rpls, t.count,
                               t.p, t.z));
        Add(report, " ");
        Add(report, Format("Mean r-PLS = %10.6f: %d of %d rounds >= observed, p = %.4f, Z = %.3f", a.meanRpls,
                           r.meanCount, r.nPerms + 1, r.meanP, r.meanZ));
    }
}

namespace {

// The rows of `group` of a centred block, centred again on the group's
// means; sumSquares receives each column's sum of squares.
std::unique_ptr<Tmatrix> GroupRows(const Tmatrix& X, const std::vector<int>& groupOf, int group)
{
    // The group is counted first to size the matrix, and its rows keep their order. The centring
    // is needed even though X is centred, since a group's mean generally differs from that of the
    // whole sample. An empty group gives a matrix without rows, which the caller has to refuse.
    int n = 0;
    for (int g : groupOf)
        n += g == group ? 1 : 0;
    auto Y = std::make_unique<Tmatrix>("block", Tkind::Rectangular, n, X.nCols());
    if (X.ColLabs)
        Y->ColLabs = std::make_unique<LabelList>(*X.ColLabs);
    for (int c = 1; c <= X.nCols(); ++c) {
        int r = 0;
        double mean = 0.0;
        for (std::size_t i = 0; i < groupOf.size(); ++i)
            if (groupOf[i] == group) {
                Y->col(c)[r++] = X.col(c)[i];
                mean += X.col(c)[i];
            }
        mean /= n;
        for (int i = 0; i < n; ++i)
            Y->col(c)[i] -= mean;
    }
    return Y;
}

// Takes the group's rows out of both blocks in the same order, so the pairing of specimens is
// kept, and returns the first correlation of a PLS on those specimens alone.
double GroupRpls(const Tmatrix& X1, const Tmatrix& X2, const std::vector<int>& groupOf, int group)
{
    const auto Y1 = GroupRows(X1, groupOf, group);
    const auto Y2 = GroupRows(X2, groupOf, group);
    const PairWidths w = WidthsOf(Y1->nCols(), Y2->nCols(), Y1->nRows(), 1);
    return PairStatistics(*Y1, *Y2, w)[static_cast<std::size_t>(FirstCorrelationIndex(w))];
}

} // namespace

// --- extended statistics -----------------------------------------------------------------

namespace {

std::size_t Size(long long n) { return static_cast<std::size_t>(n); }

// The statistics of the bootstrap for two blocks (not necessarily centred):
// the evaluator of the other modes' bootstrap on the resample that takes
// every specimen once.
std::vector<double> ResampleStatistics(const Tmatrix& X1, const Tmatrix& X2, int k)
{
    const int n = X1.nRows();
    const pls_detail::BootstrapProblem problem{X1, X2, n, X1.nCols(), X2.nCols(), k, false, false};
    const pls_detail::BootstrapSetup setup = pls_detail::MakeBootstrapSetup(problem);
    std::vector<double> out(Size(problem.width()));
    std::vector<std::int32_t> identity(Size(n));
    std::iota(identity.begin(), identity.end(), 0);
    pls_detail::MakeBootstrapEvaluator(problem, setup)->Evaluate(identity.data(), out.data());
    return out;
}

// Resamples whole specimens of the unprojected configurations, superimposes each resample again
// and evaluates the chosen pair. Returns nothing when cancelled; other failures are raised. It has
// a generator of its own seeded from the options, so it does not disturb the sequence of the
// permutation tests.
std::optional<BootstrapResult> RefittedBootstrap(const WithinAnalysis& a, const WithinOptions& options,
                                                 const BootstrapOptions& bo, Progress& progress)
{
    const Tmatrix& B1 = *a.pls.blocks.Block1;
    const Tmatrix& B2 = *a.pls.blocks.Block2;
    const int n = B1.nRows(), k = a.pls.blocks.nDims;
    const pls_detail::BootstrapProblem problem{B1, B2, n, B1.nCols(), B2.nCols(), k, false, false};
    const int width = problem.width();
    const int replicates = std::max(0, bo.replicates);
    const std::vector<double> observed = ResampleStatistics(B1, B2, k);

    BootstrapResult result;
    result.replicates = replicates;
    result.seed = bo.seed;
    if (replicates > 0) {
        GaugeGuard gauge(progress);
        BusyGuard busy(progress);
        progress.SetGauge(0);
        // Every resample is drawn first, in order, from the bootstrap's own
        // generator (a resample in which an observed column would not vary
        // is drawn again, as in the other modes).
        RandomGenerator generator(bo.seed);
        pls_detail::ResampleSource source(problem, generator);
        // One row of specimen indexes per replicate, drawn before the threads start, so that the
        // values depend on the seed and not on the number of threads.
        std::vector<std::int32_t> rows(Size(static_cast<long long>(replicates) * n));
        for (int r = 0; r < replicates; ++r)
            source.Next(rows.data() + Size(static_cast<long long>(r) * n));
        result.redrawn = source.redrawn();
        result.values.assign(Size(static_cast<long long>(replicates) * width), 0.0);
        const TdataList& A = *a.joint.unprojected;
        const std::vector<int>& l1 = a.blocks[Size(a.pair1 - 1)];
        const std::vector<int>& l2 = a.blocks[Size(a.pair2 - 1)];
        try {
            RunRounds(replicates, bo.threads, progress, [&](int r) {
                const std::int32_t* take = rows.data() + Size(static_cast<long long>(r) * n);
                std::unique_ptr<TdataList> work;
                A.CopyTo(work);
                const int nLM = A.Item(1).nLM();
                // Unlike a permutation round, all landmarks of a specimen come from the same
                // source specimen, blocks or not, because the bootstrap has to keep the
                // association it measures. A specimen may be drawn several times and then simply
                // occurs as several copies.
                for (int i = 0; i < n; ++i)
                    for (int l = 1; l <= nLM; ++l)
                        for (int d = 1; d <= 2; ++d)
                            work->Item(i + 1).putXY3(l, d, A.Item(take[i] + 1).getXY3(l, d));
                const Superimposition s =
                    Unwrapped([&] { return ComputeConsensus(*work, options.consensus, NoProgress()); });
                const auto X1 = BlockCoordinates(*s.aligned, l1);
                const auto X2 = BlockCoordinates(*s.aligned, l2);
                const std::vector<double> v = ResampleStatistics(*X1, *X2, k);
                // Each replicate writes its own stretch of `width` values, so the threads do not
                // overlap: with a width of 12, replicate 3 fills elements 36 to 47.
                std::copy(v.begin(), v.end(), result.values.begin() + static_cast<std::ptrdiff_t>(r) * width);
            });
        } catch (const OperationCanceled&) {
            return std::nullopt;
        }
        progress.SetGauge(100);
    }
    pls_detail::SummariseReplicates(problem, observed, replicates, result);
    return result;
}

} // namespace

// Computes the first correlation within each group and tests it by permuting rows inside that
// group. The groups given here are separate from those in the options. Refused groups are either
// listed with the reason or raise, depending on skipRefused, and at least two have to remain.
GroupComparison CompareGroupsWithin(const WithinAnalysis& a, const WithinOptions& options,
                                    const WithinTestOptions& test, const std::vector<int>& groupOf,
                                    const std::vector<std::string>& names, bool skipRefused,
                                    RandomGenerator& generator, Progress& progress)
{
    RandomGenerator g = generator;
    RoundRunner runner(a, options, test);
    const RoundBlocks& observed = runner.Observed();
    const int bi = a.pair1 - 1, bj = a.pair2 - 1;
    const Tmatrix& X1 = *observed[static_cast<std::size_t>(bi)];
    const Tmatrix& X2 = *observed[static_cast<std::size_t>(bj)];
    // The grouping is read by specimen index throughout, so a list of another length would pair
    // rows with the wrong group.
    if (static_cast<int>(groupOf.size()) != X1.nRows())
        throw EzelException("The groups do not cover the specimens of the data.");
    const int nPerms = std::max(test.nPerms, 0);
    GroupComparison out;
    out.nPerms = nPerms;
    std::vector<int> compared;
    for (int k = 0; k < static_cast<int>(names.size()); ++k) {
        const std::string& name = names[static_cast<std::size_t>(k)];
        std::string why;
        const auto Y1 = GroupRows(X1, groupOf, k);
        const auto Y2 = GroupRows(X2, groupOf, k);
        // The checks run in order and the first reason found ends them, so a group that is too
        // small is not also reported for a constant coordinate.
        if (Y1->nRows() < 3)
            why = Format("Group %s has %d specimen%s; each group's PLS needs at least 3.", name.c_str(), Y1->nRows(),
                         Y1->nRows() == 1 ? "" : "s");
        for (int b = 0; b < 2 && why.empty(); ++b) {
            const Tmatrix& Y = b == 0 ? *Y1 : *Y2;
            for (int c = 1; c <= Y.nCols() && why.empty(); ++c) {
                double ss = 0.0;
                for (int i = 0; i < Y.nRows(); ++i)
                    ss += Y.col(c)[i] * Y.col(c)[i];
                if (!(ss > 0.0))
                    why = Format("In group %s, coordinate %s of block %d does not vary.", name.c_str(),
                                 BlockColumnLabel(Y, c).c_str(), b == 0 ? a.pair1 : a.pair2);
            }
        }
        if (why.empty())
            compared.push_back(k);
        else if (skipRefused)
            out.leftOut.emplace_back(name, why);
        else
            throw EzelException(why);
    }
    if (compared.size() < 2)
        throw EzelException(TooFewGroupsMessage(compared.size(), out.leftOut));
    GaugeGuard gauge(progress);
    BusyGuard busy(progress);
    progress.SetGauge(0);
    for (int k : compared) {
        // Only the group's rows move: every other specimen is a group of its own.
        std::vector<int> restrict(groupOf.size());
        int next = 1;
        for (std::size_t i = 0; i < groupOf.size(); ++i)
            restrict[i] = groupOf[i] == k ? 0 : next++;
        // With a re-fit the whole sample is superimposed again, not just the group, so the group's
        // rows come from the same kind of joint superimposition as the observed ones.
        TestPlan plan{{bj}, {bi, bj}, [&](const RoundBlocks& round) {
                          return std::vector<double>{
                              GroupRpls(BlockOf(round, observed, bi), BlockOf(round, observed, bj), groupOf, k)};
                      }};
        GroupIntegration gi;
        gi.group = k;
        gi.name = names[static_cast<std::size_t>(k)];
        gi.n = static_cast<int>(std::count(groupOf.begin(), groupOf.end(), k));
        // Centring costs one degree of freedom: 6 specimens with blocks of 8 and 10 columns leave
        // 5 dimensions.
        gi.dims = std::min({X1.nCols(), X2.nCols(), gi.n - 1});
        gi.rpls = GroupRpls(X1, X2, groupOf, k);
        std::vector<double> permuted;
        for (const auto& v : runner.Run(plan, g, progress, &restrict))
            permuted.push_back(v[0]);
        std::vector<double> all{gi.rpls};
        all.insert(all.end(), permuted.begin(), permuted.end());
        gi.count = CountReaching(all);
        gi.p = static_cast<double>(gi.count) / (nPerms + 1);
        gi.effect = BoxCoxEffectSize(gi.rpls, permuted);
        out.groups.push_back(gi);
    }
    // Comes after the loop because it compares the groups with each other and needs all of their
    // results.
    AddPairwiseTests(out);
    generator = g;
    return out;
}

// The permutation test is optional; without one the RV and the bootstrap are still given. A
// cancelled bootstrap yields no result at all, even though the RV was already known.
std::optional<ExtendedStatistics> WithinExtendedStatistics(const WithinAnalysis& a, const WithinOptions& options,
                                                           const WithinPermutationResult* test,
                                                           const BootstrapOptions& bootstrap, Progress& progress)
{
    const Tmatrix& B1 = *a.pls.blocks.Block1;
    const Tmatrix& B2 = *a.pls.blocks.Block2;
    ExtendedStatistics s;
    s.nSpecimens = B1.nRows();
    s.p = B1.nCols();
    s.q = B2.nCols();
    s.k = a.pls.blocks.nDims;
    const RVParts rv = RVCoefficientParts(B1, B2);
    s.rv = rv.rv();
    s.totalSquaredCovariance = rv.crossSquares;
    if (test) {
        s.lastTestPermutations = test->nPerms;
        // Guards against a test kept from an earlier analysis: the number of rounds and the number
        // of correlations have to fit this PLS. A test of another analysis with equal dimensions
        // would still pass.
        if (test->axes.kept.size() != Size(test->nPerms + 1) || test->axes.correlations.size() != Size(s.k))
            throw EzelException("The permutation test does not belong to this PLS result");
        if (test->nPerms >= 2)
            s.permutations = PermutationFiguresOf(test->axes, test->rvValues, test->rvCount);
    }
    std::optional<BootstrapResult> b = RefittedBootstrap(a, options, bootstrap, progress);
    if (!b)
        return std::nullopt;
    s.bootstrap = std::move(*b);
    return s;
}

// Rewords the finished lines of the shared report by comparing text. The RV line is matched by its
// beginning, as its value follows, and the others have to match completely, so a changed wording
// in the shared report passes through without being renamed.
std::vector<std::string> WithinExtendedReport(const ExtendedStatistics& stats, const WithinAnalysis& a)
{
    std::vector<std::string> lines = ExtendedStatisticsReport(stats, TAnalysisMode::ShapeShape);
    const std::string pair = Format("blocks %d and %d", a.pair1, a.pair2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (line.rfind("RV coefficient of the two blocks as prepared for PLS", 0) == 0)
            line.replace(0, std::string("RV coefficient of the two blocks as prepared for PLS").size(),
                         "RV coefficient of " + pair);
        else if (line == "(total squared covariance >= observed; counts include observed)")
            line = "(RV of each re-fitted or permuted round >= observed; counts include observed)";
        else if (line == "RV coefficient (total squared covariance):")
            line = "RV coefficient:";
        else if (line == "(Specimens drawn with replacement; the superimposition is kept as computed,")
            line = "(Specimens drawn with replacement; each resample's whole configuration is";
        else if (line == " each resample's blocks are centred and standardised again as for PLS;")
            line = " superimposed again and its blocks centred on their own means;";
        else if (line == "Correlations between shape1 and shape2 vectors:")
            line = "Correlations between the vectors of " + pair + ":";
    }
    return lines;
}

// --- predictions -------------------------------------------------------------------------

std::vector<int> LandmarkBlockNumbers(const LandmarkBlocks& blocks, int nLandmarks)
{
    // Landmarks in no block get 0 and numbers outside the range are skipped. Blocks {1, 2} and {4,
    // 5} of five landmarks give 1, 1, 0, 2, 2. Should a landmark occur twice, the later block
    // wins.
    std::vector<int> owner(Size(std::max(nLandmarks, 0)), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (int l : blocks[b])
            if (l >= 1 && l <= nLandmarks)
                owner[Size(l - 1)] = static_cast<int>(b) + 1;
    return owner;
}

// Gives the plotting and prediction code a view of the analysis. The members are plain pointers
// into `a`, so the returned value must not outlive the analysis or be used after it has been
// replaced.
OrdinationData WithinOrdinationData(const WithinAnalysis& a)
{
    OrdinationData d;
    d.shapeShape = true;
    d.nDims = a.pls.blocks.nDims;
    d.nSpecimens = a.joint.superimposition.aligned->Count();
    const TwoBlockPLSResult& v = a.pls.decomposition;
    const ScoreStatistics& sc = a.pls.scores;
    d.SingularValues = v.SingularValues.get();
    d.TotalSquaredCovariance = v.TotalSquaredCovariance;
    auto fill = [](OrdinationBlock& b, const Tmatrix* vectors, const Tmatrix* scores, const TVect* min,
                   const TVect* max, const TVect* sd, const Tmatrix* corr) {
        b.Vectors = vectors;
        b.Scores = scores;
        b.ScoresMin = min;
        b.ScoresMax = max;
        b.ScoresStdDev = sd;
        b.CorrAmongVectors = corr;
    };
    fill(d.block1, v.Vectors1.get(), sc.Scores1.get(), sc.Scores1Min.get(), sc.Scores1Max.get(),
         sc.Scores1StdDev.get(), v.CorrAmongVectors1.get());
    fill(d.block2, v.Vectors2.get(), sc.Scores2.get(), sc.Scores2Min.get(), sc.Scores2Max.get(),
         sc.Scores2StdDev.get(), v.CorrAmongVectors2.get());
    d.block1.blockNumber = a.pair1;
    d.block2.blockNumber = a.pair2;
    return d;
}

// Starts from the consensus and shifts the landmarks of both blocks by their vectors times the
// position; landmarks in neither block stay at the consensus. The shifts are added, so the
// starting values have to be in place before the two calls of `move`.
std::unique_ptr<Txy> PredictWithinConfiguration(const TSpecimen& consensus, const std::vector<int>& landmarks1,
                                                const Tmatrix& vectors1, Tcoords pos1,
                                                const std::vector<int>& landmarks2, const Tmatrix& vectors2,
                                                Tcoords pos2, int xVect, int yVect)
{
    const int nLM = consensus.nLM();
    auto out = std::make_unique<Txy>(nLM);
    for (int l = 1; l <= nLM; ++l)
        out->data()[l - 1] = {consensus.getXY3(l, 1), consensus.getXY3(l, 2)};
    auto move = [&](const std::vector<int>& landmarks, const Tmatrix& V, Tcoords pos) {
        if (V.nRows() != 2 * static_cast<int>(landmarks.size()))
            throw EzelException("The vectors do not belong to the landmarks of the block");
        for (std::size_t m = 0; m < landmarks.size(); ++m) {
            const int l = landmarks[m];
            if (l < 1 || l > nLM)
                throw EzelException(Format("Landmark %d is beyond the %d landmarks of the consensus", l, nLM));
            // The third landmark of a block (m = 2) takes rows 5 and 6, x before y, as
            // BlockCoordinates laid the columns out.
            const int row = 2 * static_cast<int>(m) + 1;
            for (int d = 0; d < 2; ++d) {
                double shift = V.Getij(row + d, xVect) * pos.x;
                // When both axes show the same dimension, its shift is taken once, from the x
                // position. With two dimensions, elements 0.5 and 0.2 at position (0.1, -0.2) give
                // 0.05 - 0.04 = 0.01.
                if (xVect != yVect)
                    shift += V.Getij(row + d, yVect) * pos.y;
                Tcoords& c = out->data()[l - 1];
                (d == 0 ? c.x : c.y) += shift;
            }
        }
    };
    move(landmarks1, vectors1, pos1);
    move(landmarks2, vectors2, pos2);
    return out;
}

// Takes a position in block 2's scores and derives block 1's from it, so that both blocks move
// together. The dimensions are checked first, as they index columns of the vectors. A
// magnification of 1 gives the prediction itself and 0 the consensus.
std::unique_ptr<Txy> PredictWithin(const WithinAnalysis& a, Tcoords pos2, int xVect, int yVect, double magnify)
{
    const OrdinationData d = WithinOrdinationData(a);
    for (int dim : {xVect, yVect})
        if (dim < 1 || dim > d.nDims)
            throw EzelException(Format("There is no PLS dimension %d (1 to %d).", dim, d.nDims));
    const Tcoords pos1 = CarryToBlock1(d, pos2, xVect, yVect);
    // The deformation is linear in the positions: magnifying it is moving
    // both positions that many times as far from the origin.
    return PredictWithinConfiguration(*a.joint.superimposition.consensus, a.blocks[Size(a.pair1 - 1)],
                                      *a.pls.decomposition.Vectors1, {pos1.x * magnify, pos1.y * magnify},
                                      a.blocks[Size(a.pair2 - 1)], *a.pls.decomposition.Vectors2,
                                      {pos2.x * magnify, pos2.y * magnify}, xVect, yVect);
}

} // namespace korvane
