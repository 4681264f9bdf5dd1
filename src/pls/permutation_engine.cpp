#include "pls/permutation_engine.h"

#include "model/ezel_exception.h"
#include "numeric/decompositions.h"
#include "pls/symmetric_eigen.h"
#include "pls/two_block_pls.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace korvane::pls_detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t Size(long long n) { return static_cast<std::size_t>(n); }

// u' R u for the leading len x len block of a dense symmetric R.
double QuadraticForm(const Dense& R, const double* u, int len)
{
    double total = 0.0;
    for (int j = 0; j < len; ++j) {
        const double* rj = R.col(j + 1);
        double s = 0.0;
        for (int i = 0; i < len; ++i)
            s += rj[i] * u[i];
        total += s * u[j];
    }
    return total;
}

// 1/sqrt(q), or 0 when q is not positive: the inverse standard deviation of a score.
double InverseDeviation(double q) { return q > 0.0 ? 1.0 / std::sqrt(q) : 0.0; }

// ---------------------------------------------------------------------------
// The straightforward route.

class StraightforwardEvaluator final : public PermutationEvaluator {
public:
    explicit StraightforwardEvaluator(const PermutationProblem& problem)
        : pr_(problem), s_(std::max(problem.p, problem.q)), R12_("working R12", Tkind::Rectangular, problem.p, problem.q),
          w_(std::make_unique<TVect>(s_)), e_(Size(2LL * problem.k), 0.0)
    {
        // Named after the block whose cross-covariance is decomposed in place.
        const bool block1Left = pr_.q < pr_.p;
        L1_ = std::make_unique<Tmatrix>(block1Left ? "working Left1" : "working Right2", Tkind::Rectangular, s_, s_);
        L2_ = std::make_unique<Tmatrix>(block1Left ? "working Right1" : "working Left2", Tkind::Rectangular, s_, s_);
    }

    void Evaluate(const std::int32_t* perm, double* stats) override
    {
        const int n = pr_.n, p = pr_.p, q = pr_.q, k = pr_.k, G = pr_.G;
        const double divisor = static_cast<double>(n - 1);
        for (int b = 1; b <= q; ++b) {
            const double* y = pr_.Block2.col(b);
            double* out = R12_.col(b);
            for (int a = 1; a <= p; ++a) {
                const double* x = pr_.Block1.col(a);
                double sum = 0.0;
                for (int i = 0; i < n; ++i)
                    sum += x[perm[i]] * y[i];
                out[a - 1] = sum / divisor;
            }
        }
        // The block with fewer columns is padded into an s x s matrix.
        if (p < q) {
            L2_->fill(0.0);
            for (int a = 1; a <= p; ++a) {
                double* col = L2_->col(a);
                for (int b = 1; b <= q; ++b)
                    col[b - 1] = R12_.col(b)[a - 1];
            }
            SVD(L2_, s_, s_, w_, L1_);
        } else {
            L1_->fill(0.0);
            for (int b = 1; b <= q; ++b)
                std::copy_n(R12_.col(b), p, L1_->col(b));
            SVD(L1_, s_, s_, w_, L2_);
        }
        const double* w = w_->data();
        double total = 0.0;
        for (int l = 0; l < s_; ++l)
            total += w[l] * w[l];
        AlignVectorSigns(*L1_, *L2_);
        for (int l = 1; l <= k; ++l) {
            e_[Size(l - 1)] = InverseDeviation(QuadraticForm(pr_.R11, L1_->col(l), p));
            e_[Size(k + l - 1)] = InverseDeviation(QuadraticForm(pr_.R22, L2_->col(l), q));
        }
        double cumulative = 0.0;
        for (int l = 0; l < G; ++l) {
            const double x = w[l] * w[l] / total;
            cumulative += x;
            stats[l] = x;
            stats[G + l] = cumulative;
        }
        for (int l = 0; l < k; ++l)
            stats[2 * G + l] = e_[Size(l)] * w[l] * e_[Size(k + l)];
    }

private:
    const PermutationProblem& pr_;
    int s_;
    Tmatrix R12_;
    std::unique_ptr<Tmatrix> L1_, L2_;
    std::unique_ptr<TVect> w_;
    std::vector<double> e_;
};

} // namespace

std::unique_ptr<PermutationEvaluator> MakeStraightforwardEvaluator(const PermutationProblem& problem)
{
    return std::make_unique<StraightforwardEvaluator>(problem);
}

// ---------------------------------------------------------------------------
// The fast route.
//
// With X1 (n x p) and X2 (n x q) the blocks and P the permutation, the
// statistics depend on C = (P X1)' X2 / (n - 1) only through its singular
// values, the first k singular vector pairs and the quadratic forms of those
// vectors with the within-block covariances. Both survive two changes:
//  - a block with more columns than specimens is replaced by its coordinates
//    Z = X U in an orthonormal basis U (columns x n) of its row space, since
//    X = Z U': C keeps its singular values, a singular vector u becomes U'u,
//    and u'R u becomes (U'u)'(U'R U)(U'u);
//  - the singular values and vectors come from the eigen decomposition of
//    the Gram matrix C C' (or C'C) of the smaller side, and the partner
//    vectors from C' x / w.
// "A" is the side with fewer (reduced) columns; its rows are gathered in
// the order of the permutation (block 2's by the inverse permutation when A
// is block 2, which gives the same C), "B" is the other side, packed once.

constexpr int kPanel = 4; // columns per packed panel, the width of the kernel's tile

class FastSetup {
public:
    int n = 0, k = 0, G = 0;
    bool aIsBlock1 = true;
    int ma = 0, mb = 0;       // reduced widths of the A and B sides
    int panelsA = 0, panelsB = 0;
    double divisor = 1.0;
    std::vector<double> rowsA; // n rows of panelsA * kPanel values (zero padded), unpermuted
    std::vector<double> packedB; // panelsB panels, each n rows of kPanel values
    Dense covA, covB;            // within-side covariances in the reduced coordinates
};

void FastSetupDeleter::operator()(FastSetup* setup) const { delete setup; }

namespace {

struct ReducedBlock {
    Dense Z;   // n x r coordinates of the rows
    Dense cov; // r x r covariances of those coordinates
};

// The block as it is, or -- with more columns than specimens -- its
// coordinates in an orthonormal basis of its row space.
ReducedBlock Reduce(const Tmatrix& X, int n, int cols, const Dense& R)
{
    ReducedBlock out;
    if (cols <= n) {
        out.Z = Dense(n, cols);
        for (int j = 1; j <= cols; ++j)
            std::copy_n(X.col(j), n, out.Z.col(j));
        out.cov = R;
        return out;
    }
    // The left singular vectors of X' (cols x n) are orthonormal and span the
    // row space of X whether or not every singular value is non-zero.
    auto basis = std::make_unique<Tmatrix>("row space", Tkind::Rectangular, cols, n);
    for (int j = 1; j <= cols; ++j) {
        const double* x = X.col(j);
        for (int i = 1; i <= n; ++i)
            basis->col(i)[j - 1] = x[i - 1];
    }
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    SVD(basis, cols, n, w, v);
    const Tmatrix& U = *basis;
    out.Z = Dense(n, n);
    for (int c = 1; c <= n; ++c) {
        const double* u = U.col(c);
        double* z = out.Z.col(c);
        for (int j = 1; j <= cols; ++j) {
            const double f = u[j - 1];
            const double* x = X.col(j);
            for (int i = 0; i < n; ++i)
                z[i] += x[i] * f;
        }
    }
    // cov = U' R U
    Dense RU(cols, n);
    for (int c = 1; c <= n; ++c) {
        const double* u = U.col(c);
        double* out2 = RU.col(c);
        for (int t = 1; t <= cols; ++t) {
            const double f = u[t - 1];
            const double* rt = R.col(t);
            for (int r = 0; r < cols; ++r)
                out2[r] += rt[r] * f;
        }
    }
    out.cov = Dense(n, n);
    for (int b = 1; b <= n; ++b)
        for (int a = 1; a <= n; ++a) {
            const double* u = U.col(a);
            const double* m = RU.col(b);
            double s = 0.0;
            for (int r = 0; r < cols; ++r)
                s += u[r] * m[r];
            out.cov(a, b) = s;
        }
    return out;
}

// Out(a, b) = sum over i of A(i, a) * B(i, b) / divisor for the padded widths;
// A and B packed in panels of kPanel columns, each panel n rows of kPanel
// contiguous values; Out column-major with leading dimension panelsA*kPanel.
// Every element adds its n terms in order of i.
void CrossProducts(const double* __restrict A, int panelsA, const double* __restrict B, int panelsB, int n,
                   double divisor, double* __restrict out)
{
    const int ld = panelsA * kPanel;
    const std::ptrdiff_t panelSize = static_cast<std::ptrdiff_t>(n) * kPanel;
    for (int pb = 0; pb < panelsB; ++pb) {
        const double* bp = B + pb * panelSize;
        for (int pa = 0; pa < panelsA; ++pa) {
            const double* ap = A + pa * panelSize;
            double acc[kPanel][kPanel] = {};
            for (int i = 0; i < n; ++i) {
                const double* x = ap + i * kPanel;
                const double* y = bp + i * kPanel;
                for (int c2 = 0; c2 < kPanel; ++c2)
                    for (int c1 = 0; c1 < kPanel; ++c1)
                        acc[c2][c1] += x[c1] * y[c2];
            }
            for (int c2 = 0; c2 < kPanel; ++c2) {
                double* o = out + static_cast<std::ptrdiff_t>(pb * kPanel + c2) * ld + pa * kPanel;
                for (int c1 = 0; c1 < kPanel; ++c1)
                    o[c1] = acc[c2][c1] / divisor;
            }
        }
    }
}

class FastEvaluator final : public PermutationEvaluator {
public:
    FastEvaluator(const FastSetup& setup, const PermutationProblem& problem)
        : s_(setup), problem_(problem), inverse_(Size(setup.n)),
          packedA_(Size(static_cast<long long>(setup.panelsA) * kPanel * setup.n)),
          out_(Size(static_cast<long long>(setup.panelsA) * kPanel * setup.panelsB * kPanel)),
          gram_(Size(static_cast<long long>(setup.ma) * setup.ma)), d_(Size(setup.ma)), e_(Size(setup.ma)),
          y_(Size(setup.mb)), order_(Size(setup.ma))
    {
    }

    void Evaluate(const std::int32_t* perm, double* stats) override
    {
        const FastSetup& s = s_;
        const int n = s.n, ma = s.ma, mb = s.mb, k = s.k, G = s.G;
        const int ldA = s.panelsA * kPanel;

        // Gather the A rows in permuted order into panels.
        const std::int32_t* source = perm;
        if (!s.aIsBlock1) {
            for (int i = 0; i < n; ++i)
                inverse_[Size(perm[i])] = i;
            source = inverse_.data();
        }
        const std::ptrdiff_t panelSize = static_cast<std::ptrdiff_t>(n) * kPanel;
        for (int i = 0; i < n; ++i) {
            const double* row = s.rowsA.data() + static_cast<std::ptrdiff_t>(source[i]) * ldA;
            for (int pa = 0; pa < s.panelsA; ++pa)
                std::copy_n(row + pa * kPanel, kPanel, packedA_.data() + pa * panelSize + i * kPanel);
        }
        CrossProducts(packedA_.data(), s.panelsA, s.packedB.data(), s.panelsB, n, s.divisor, out_.data());

        // Gram matrix of the A side and the total of the squared singular values.
        std::fill(gram_.begin(), gram_.end(), 0.0);
        for (int b = 0; b < mb; ++b) {
            const double* col = out_.data() + static_cast<std::ptrdiff_t>(b) * ldA;
            for (int c = 0; c < ma; ++c) {
                const double f = col[c];
                double* g = gram_.data() + static_cast<std::ptrdiff_t>(c) * ma;
                for (int a = 0; a < ma; ++a)
                    g[a] += col[a] * f;
            }
        }
        double total = 0.0;
        for (int a = 0; a < ma; ++a)
            total += gram_[Size(static_cast<long long>(a) * ma + a)];
        if (!std::isfinite(total)) {
            std::fill(stats, stats + problem_.width(), kNaN);
            return;
        }
        if (!SymmetricEigen(gram_.data(), ma, ma, d_.data(), e_.data())) {
            // Never seen in practice; the other route has no convergence limit to fail.
            if (!fallback_)
                fallback_ = MakeStraightforwardEvaluator(problem_);
            fallback_->Evaluate(perm, stats);
            return;
        }

        // The k largest eigenvalues in non-increasing order.
        for (int a = 0; a < ma; ++a)
            order_[Size(a)] = a;
        for (int l = 0; l < k; ++l) {
            int best = l;
            for (int a = l + 1; a < ma; ++a)
                if (d_[Size(order_[Size(a)])] > d_[Size(order_[Size(best)])])
                    best = a;
            std::swap(order_[Size(l)], order_[Size(best)]);
        }

        double cumulative = 0.0;
        for (int l = 0; l < G; ++l) {
            const double x = std::max(d_[Size(order_[Size(l)])], 0.0) / total;
            cumulative += x;
            stats[l] = x;
            stats[G + l] = cumulative;
        }
        for (int l = 0; l < k; ++l) {
            const int j = order_[Size(l)];
            const double w = std::sqrt(std::max(d_[Size(j)], 0.0));
            if (!(w > 0.0)) {
                stats[2 * G + l] = 0.0 * w;
                continue;
            }
            const double* x = gram_.data() + static_cast<std::ptrdiff_t>(j) * ma;
            for (int b = 0; b < mb; ++b) {
                const double* col = out_.data() + static_cast<std::ptrdiff_t>(b) * ldA;
                double sum = 0.0;
                for (int a = 0; a < ma; ++a)
                    sum += col[a] * x[a];
                y_[Size(b)] = sum / w;
            }
            const double eA = InverseDeviation(QuadraticForm(s.covA, x, ma));
            const double eB = InverseDeviation(QuadraticForm(s.covB, y_.data(), mb));
            stats[2 * G + l] = eA * w * eB;
        }
    }

private:
    const FastSetup& s_;
    const PermutationProblem& problem_;
    std::vector<std::int32_t> inverse_;
    std::vector<double> packedA_, out_, gram_, d_, e_, y_;
    std::vector<int> order_;
    std::unique_ptr<PermutationEvaluator> fallback_;
};

} // namespace

FastSetupPtr MakeFastSetup(const PermutationProblem& pr)
{
    const int n = pr.n;
    ReducedBlock b1 = Reduce(pr.Block1, n, pr.p, pr.R11);
    ReducedBlock b2 = Reduce(pr.Block2, n, pr.q, pr.R22);
    const int r1 = b1.Z.cols, r2 = b2.Z.cols;
    if (pr.k > std::min(r1, r2))
        return nullptr;

    FastSetupPtr setup(new FastSetup);
    FastSetup& s = *setup;
    s.n = n;
    s.k = pr.k;
    s.G = pr.G;
    s.divisor = static_cast<double>(n - 1);
    s.aIsBlock1 = r1 <= r2;
    ReducedBlock& A = s.aIsBlock1 ? b1 : b2;
    ReducedBlock& B = s.aIsBlock1 ? b2 : b1;
    s.ma = A.Z.cols;
    s.mb = B.Z.cols;
    s.panelsA = (s.ma + kPanel - 1) / kPanel;
    s.panelsB = (s.mb + kPanel - 1) / kPanel;
    const int ldA = s.panelsA * kPanel;
    s.rowsA.assign(Size(static_cast<long long>(n) * ldA), 0.0);
    for (int c = 1; c <= s.ma; ++c) {
        const double* z = A.Z.col(c);
        for (int i = 0; i < n; ++i)
            s.rowsA[Size(static_cast<long long>(i) * ldA + c - 1)] = z[i];
    }
    const std::ptrdiff_t panelSize = static_cast<std::ptrdiff_t>(n) * kPanel;
    s.packedB.assign(Size(static_cast<long long>(s.panelsB) * panelSize), 0.0);
    for (int c = 1; c <= s.mb; ++c) {
        const double* z = B.Z.col(c);
        const int panel = (c - 1) / kPanel, within = (c - 1) % kPanel;
        for (int i = 0; i < n; ++i)
            s.packedB[Size(panel * panelSize + i * kPanel + within)] = z[i];
    }
    s.covA = std::move(A.cov);
    s.covB = std::move(B.cov);
    return setup;
}

std::unique_ptr<PermutationEvaluator> MakeFastEvaluator(const FastSetup& setup, const PermutationProblem& problem)
{
    return std::make_unique<FastEvaluator>(setup, problem);
}

double FastEvaluationCost(const FastSetup& s)
{
    const double ma = s.ma, mb = s.mb, n = s.n;
    return n * s.panelsA * kPanel * s.panelsB * kPanel + ma * ma * mb + 8.0 * ma * ma * ma +
           s.k * (ma * mb + ma * ma + mb * mb);
}

// ---------------------------------------------------------------------------
// The driver.

namespace {

// Worker threads that evaluate the permutations of one batch at a time,
// together with the calling thread. A batch is published, evaluated, and
// closed by a barrier before the next one is published, so no thread ever
// holds a stale batch.
class WorkerPool {
public:
    WorkerPool(int workers, const PermutationProblem& problem, const EvaluatorFactory& factory,
               const std::function<void(int)>& hook)
        : problem_(problem), factory_(factory), hook_(hook)
    {
        threads_.reserve(Size(workers));
        for (int w = 0; w < workers; ++w)
            threads_.emplace_back([this] { Work(); });
    }

    ~WorkerPool()
    {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Makes a batch available to the workers: `count` permutations of n
    // values from `perms`, the first being iteration `firstT`.
    void Publish(const std::int32_t* perms, int firstT, int count, double* stats)
    {
        {
            std::lock_guard lock(mutex_);
            batch_ = {perms, firstT, count, stats};
            next_.store(0);
            finished_ = 0;
            ++generation_;
        }
        wake_.notify_all();
    }

    // The calling thread's share of the published batch, then the barrier.
    void HelpAndWait(PermutationEvaluator& own)
    {
        Drain(batch_, own);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_ == static_cast<int>(threads_.size()); });
    }

    bool failed() const { return failed_.load(); }

    void RethrowIfFailed()
    {
        std::lock_guard lock(mutex_);
        if (error_)
            std::rethrow_exception(error_);
    }

    void Fail(std::exception_ptr error)
    {
        std::lock_guard lock(mutex_);
        if (!error_)
            error_ = error;
        failed_.store(true);
    }

private:
    struct Batch {
        const std::int32_t* perms = nullptr;
        int firstT = 0, count = 0;
        double* stats = nullptr;
    };

    void Drain(const Batch& batch, PermutationEvaluator& evaluator)
    {
        const int n = problem_.n;
        const int width = problem_.width();
        for (;;) {
            const int j = next_.fetch_add(1);
            if (j >= batch.count || failed_.load())
                return;
            try {
                if (hook_)
                    hook_(batch.firstT + j);
                evaluator.Evaluate(batch.perms + static_cast<std::ptrdiff_t>(j) * n,
                                   batch.stats + static_cast<std::ptrdiff_t>(j) * width);
            } catch (...) {
                Fail(std::current_exception());
                return;
            }
        }
    }

    void Work()
    {
        std::unique_ptr<PermutationEvaluator> evaluator;
        try {
            evaluator = factory_();
        } catch (...) {
            Fail(std::current_exception());
        }
        long long seen = 0;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return shutdown_ || generation_ != seen; });
                if (shutdown_)
                    return;
                seen = generation_;
                batch = batch_;
            }
            if (evaluator)
                Drain(batch, *evaluator);
            {
                std::lock_guard lock(mutex_);
                ++finished_;
            }
            done_.notify_all();
        }
    }

    const PermutationProblem& problem_;
    const EvaluatorFactory& factory_;
    const std::function<void(int)>& hook_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Batch batch_;
    std::atomic<int> next_{0};
    std::atomic<bool> failed_{false};
    int finished_ = 0;
    long long generation_ = 0;
    bool shutdown_ = false;
    std::exception_ptr error_;
};

} // namespace

std::vector<double> RunPermutations(const PermutationProblem& problem, int nPerms, RandomGenerator& generator,
                                    const EvaluatorFactory& factory, const RunSettings& settings, Progress& progress)
{
    const int n = problem.n;
    const int width = problem.width();
    const int iterations = nPerms + 1;
    std::vector<double> stats(Size(static_cast<long long>(iterations) * width), 0.0);

    // The permutation evolves: each new one is the previous one reordered by
    // sorting fresh keys into non-increasing order.
    TiVect perm(n);
    TVect keys(n);
    for (int i = 0; i < n; ++i)
        perm.data()[i] = i;
    auto draw = [&](std::int32_t* dst, int firstT, int count) {
        for (int j = 0; j < count; ++j) {
            if (firstT + j > 1) {
                for (int i = 0; i < n; ++i)
                    keys.data()[i] = generator.Next();
                SortDescending(keys, perm, n);
            }
            std::copy_n(perm.data(), n, dst + static_cast<std::ptrdiff_t>(j) * n);
        }
    };

    const int batch = std::clamp(settings.batch, 1, iterations);
    const int threads = std::max(1, settings.threads);
    auto own = factory();
    auto progressAt = [&](int completed) {
        progress.ProcessMessages();
        progress.SetGauge(static_cast<int>(static_cast<long long>(completed) * 100 / iterations));
    };

    if (threads == 1) {
        std::vector<std::int32_t> buffer(Size(static_cast<long long>(batch) * n));
        for (int first = 1; first <= iterations; first += batch) {
            const int count = std::min(batch, iterations - first + 1);
            draw(buffer.data(), first, count);
            for (int j = 0; j < count; ++j) {
                if (settings.beforeEvaluate)
                    settings.beforeEvaluate(first + j);
                own->Evaluate(buffer.data() + static_cast<std::ptrdiff_t>(j) * n,
                              stats.data() + static_cast<std::ptrdiff_t>(first - 1 + j) * width);
            }
            progressAt(first + count - 1);
        }
        return stats;
    }

    // Two buffers: the calling thread draws the next batch while the workers
    // evaluate the current one, then joins them.
    std::vector<std::int32_t> buffers[2] = {std::vector<std::int32_t>(Size(static_cast<long long>(batch) * n)),
                                            std::vector<std::int32_t>(Size(static_cast<long long>(batch) * n))};
    WorkerPool pool(threads - 1, problem, factory, settings.beforeEvaluate);
    int first = 1;
    int count = std::min(batch, iterations);
    draw(buffers[0].data(), first, count);
    for (int b = 0;; ++b) {
        pool.Publish(buffers[b % 2].data(), first, count, stats.data() + static_cast<std::ptrdiff_t>(first - 1) * width);
        const int nextFirst = first + count;
        const int nextCount = std::min(batch, iterations - nextFirst + 1);
        if (nextCount > 0) {
            try {
                draw(buffers[(b + 1) % 2].data(), nextFirst, nextCount);
            } catch (...) {
                pool.Fail(std::current_exception());
            }
        }
        pool.HelpAndWait(*own);
        if (pool.failed())
            pool.RethrowIfFailed();
        progressAt(nextFirst - 1);
        if (nextCount <= 0)
            break;
        first = nextFirst;
        count = nextCount;
    }
    return stats;
}

} // namespace korvane::pls_detail
