#include "pls/within_configuration.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/dense.h"
#include "pls/effect_size.h"
#include "pls/permutation_engine.h"
#include "pls/permutation_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

namespace korvane {

namespace {

using pls_detail::Dense;
using pls_detail::PermutationProblem;
using pls_detail::PermutationSource;

// The stages this analysis runs stop with what they had computed; the
// analysis reports only complete values, so it passes on the cause alone.
template <class F>
auto Unwrapped(F&& f)
{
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
    std::vector<double> stats(static_cast<std::size_t>(problem.width()) + 1);
    std::vector<std::int32_t> identity(static_cast<std::size_t>(n));
    std::iota(identity.begin(), identity.end(), 0);
    pls_detail::MakeStraightforwardEvaluator(problem)->Evaluate(identity.data(), stats.data());
    const double total = stats[static_cast<std::size_t>(problem.totalSquared())];
    stats.back() = total / std::sqrt(SquaredNorm(problem.R11) * SquaredNorm(problem.R22));
    return stats;
}

int FirstCorrelationIndex(PairWidths w) { return 2 * w.G; }

// The centred coordinates of every block of one round.
using RoundBlocks = std::vector<std::unique_ptr<Tmatrix>>;

std::unique_ptr<Tmatrix> CentredBlock(const TdataList& aligned, const std::vector<int>& landmarks, int number)
{
    auto X = BlockCoordinates(aligned, landmarks);
    CenterBlock(*X, number);
    return X;
}

// The rounds of one test: which blocks are permuted, and what each round
// yields.
struct TestPlan {
    std::vector<int> permuted; // 0-based block indexes, in block order
    std::vector<int> needed;   // 0-based block indexes the evaluation reads
    std::function<std::vector<double>(const RoundBlocks&)> evaluate;
};

class RoundRunner {
public:
    RoundRunner(const WithinAnalysis& a, const WithinOptions& o, const WithinTestOptions& t)
        : analysis_(a), options_(o), test_(t)
    {
        const int K = static_cast<int>(a.blocks.size());
        for (int b = 0; b < K; ++b)
            observed_.push_back(CentredBlock(*a.joint.superimposition.aligned, a.blocks[Index(b)], b + 1));
    }

    const RoundBlocks& Observed() const { return observed_; }

    // Rows 1 .. nPerms of the test's values (round 0, the observed data, is
    // the caller's).
    std::vector<std::vector<double>> Run(const TestPlan& plan, RandomGenerator& generator, Progress& progress)
    {
        const int n = analysis_.joint.unprojected->Count();
        const int nPerms = std::max(test_.nPerms, 0);
        const int nb = static_cast<int>(plan.permuted.size());
        // Every permutation is drawn here, in round and block order, before
        // any is evaluated: the numbers do not depend on the threads.
        std::vector<std::unique_ptr<PermutationSource>> sources;
        std::vector<std::int32_t> first(static_cast<std::size_t>(n));
        for (int b = 0; b < nb; ++b) {
            sources.push_back(std::make_unique<PermutationSource>(n, generator, PermutationSource::Sort::Bucket));
            sources.back()->Next(first.data()); // the identity, which draws nothing
        }
        std::vector<std::int32_t> perms(static_cast<std::size_t>(nPerms) * static_cast<std::size_t>(nb) *
                                        static_cast<std::size_t>(n));
        for (int t = 0; t < nPerms; ++t)
            for (int b = 0; b < nb; ++b)
                sources[Index(b)]->Next(perms.data() + (static_cast<std::size_t>(t) * nb + b) * n);

        std::vector<std::vector<double>> values(static_cast<std::size_t>(nPerms));
        int threads = test_.threads > 0 ? test_.threads : static_cast<int>(std::thread::hardware_concurrency());
        threads = std::clamp(threads, 1, std::max(1, nPerms));
        const int chunk = std::max(1, std::min(nPerms, std::max(threads * 4, nPerms / 50)));
        for (int start = 0; start < nPerms; start += chunk) {
            const int end = std::min(nPerms, start + chunk);
            std::atomic<int> next{start};
            std::exception_ptr failure;
            std::mutex failureLock;
            auto work = [&] {
                for (int t = next++; t < end; t = next++) {
                    try {
                        values[Index(t)] = plan.evaluate(Round(plan, perms.data() + static_cast<std::size_t>(t) * nb * n));
                    } catch (...) {
                        std::lock_guard lock(failureLock);
                        if (!failure)
                            failure = std::current_exception();
                        next = end;
                    }
                }
            };
            std::vector<std::thread> pool;
            for (int i = 1; i < std::min(threads, end - start); ++i)
                pool.emplace_back(work);
            work();
            for (auto& th : pool)
                th.join();
            if (failure)
                std::rethrow_exception(failure);
            progress.SetGauge(static_cast<int>(100.0 * end / std::max(1, nPerms)));
            CancelPoint(progress);
        }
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
        if (!test_.refit) {
            for (int b : plan.needed) {
                const Tmatrix& X = *observed_[Index(b)];
                auto it = std::find(plan.permuted.begin(), plan.permuted.end(), b);
                if (it == plan.permuted.end()) {
                    out[Index(b)] = nullptr;
                    continue;
                }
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
        A.CopyTo(work);
        for (std::size_t e = 0; e < plan.permuted.size(); ++e) {
            const std::int32_t* perm = perms + e * static_cast<std::size_t>(n);
            for (int l : analysis_.blocks[Index(plan.permuted[e])])
                for (int i = 0; i < n; ++i)
                    for (int d = 1; d <= 2; ++d)
                        work->Item(i + 1).putXY3(l, d, A.Item(perm[i] + 1).getXY3(l, d));
        }
        Superimposition s = Unwrapped([&] { return ComputeConsensus(*work, options_.consensus, NoProgress()); });
        for (int b : plan.needed)
            out[Index(b)] = CentredBlock(*s.aligned, analysis_.blocks[Index(b)], b + 1);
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

WithinAnalysis AnalyseWithin(JointSuperimposition joint, const LandmarkBlocks& blocks, const WithinOptions& options,
                             Progress& progress)
{
    const TdataList& aligned = *joint.superimposition.aligned;
    return Unwrapped([&] {
        CheckInputs(aligned.Count(), aligned.Count() > 0 ? aligned.Item(1).nLM() : 0, blocks, options);
        return AnalyseJointStages(std::move(joint), blocks, options, progress);
    });
}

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
    a.pair1 = std::min(options.pair1, options.pair2);
    a.pair2 = std::max(options.pair1, options.pair2);
    a.joint = std::move(joint);
    const TdataList& aligned = *a.joint.superimposition.aligned;
    const int K = static_cast<int>(blocks.size());
    RoundBlocks centred;
    for (int b = 0; b < K; ++b) {
        auto X = BlockCoordinates(aligned, blocks[static_cast<std::size_t>(b)]);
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
        centred.push_back(std::move(X));
    }
    CancelPoint(progress);
    a.pls = BlockPairPLS(*centred[static_cast<std::size_t>(a.pair1 - 1)], *centred[static_cast<std::size_t>(a.pair2 - 1)],
                         options.nDims, options.detailedListing, progress);
    double sum = 0.0;
    for (int i = 0; i < K; ++i)
        for (int j = i + 1; j < K; ++j) {
            const Tmatrix& X1 = *centred[static_cast<std::size_t>(i)];
            const Tmatrix& X2 = *centred[static_cast<std::size_t>(j)];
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

void ReportWithinHeading(const ConsensusOptions& options, const AddProc& report)
{
    Add(report, "@H..... Blocks of one configuration .....");
    Add(report, ScalingMethodText(options.scaling));
    Add(report, ProjectionMethodText(options.projection));
}

void ReportWithinTestHeading(const AddProc& report) { Add(report, "@H..... Permutation tests ....."); }

void ReportWithinAnalysis(const WithinAnalysis& a, const WithinOptions& options, const AddProc& report)
{
    ReportConsensus(a.joint.superimposition, options.consensus, report);
    ReportWithinBlocks(a, options, report);
}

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
            for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
                out.replace(at, from.size(), to);
        };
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
        const PairWidths w = chosen ? PairWidths{a.pls.blocks.nDims, a.pls.blocks.nDims < a.pls.blocks.nLargerBlock
                                                                          ? a.pls.blocks.nDims
                                                                          : a.pls.blocks.nDims - 1}
                                    : WidthsOf(X1.nCols(), X2.nCols(), X1.nRows(), 1);
        TestPlan plan{{bj}, {bi, bj}, [&](const RoundBlocks& round) {
                          return PairStatistics(BlockOf(round, observed, bi), BlockOf(round, observed, bj), w);
                      }};
        PairTest t;
        t.observed = pair;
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
            axes.kept.push_back({obs[static_cast<std::size_t>(sv)], obs[static_cast<std::size_t>(first)],
                                 obs[static_cast<std::size_t>(sv + 1)]});
            for (const auto& v : rounds)
                axes.kept.push_back({v[static_cast<std::size_t>(sv)], v[static_cast<std::size_t>(first)],
                                     v[static_cast<std::size_t>(sv + 1)]});
            r.rvCount = count(obs.back(), rv);
            r.rvP = static_cast<double>(r.rvCount) / (nPerms + 1);
        }
        r.pairs.push_back(t);
    }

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

} // namespace korvane
