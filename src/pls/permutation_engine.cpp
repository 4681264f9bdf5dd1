#include "pls/permutation_engine.h"

#include "model/ezel_exception.h"
#include "numeric/decompositions.h"
#include "numeric/large_matrices.h"
#include "numeric/parallel.h"
#include "numeric/plain_product.h"
#include "pls/cross_products.h"
#include "pls/evaluation_helpers.h"
#include "pls/permutation_source.h"
#include "pls/symmetric_eigen.h"
#include "pls/symmetric_eigen_inline.h"
#include "pls/two_block_pls.h"
#include "shape/thin_plate_spline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvane::pls_detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t Size(long long n) { return static_cast<std::size_t>(n); }

// ---------------------------------------------------------------------------
// The straightforward route.

class StraightforwardEvaluator final : public PermutationEvaluator {
public:
    explicit StraightforwardEvaluator(const PermutationProblem& problem)
        : pr_(problem), s_(std::max(problem.p, problem.q)), R12_("working R12", Tkind::Rectangular, problem.p, problem.q),
          w_(std::make_unique<TVect>(s_)), e_(Size(2LL * problem.k), 0.0), Ru_(Size(s_))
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
            e_[Size(l - 1)] = InverseDeviation(QuadraticForm(pr_.R11.get(), L1_->col(l), p, Ru_.data()));
            e_[Size(k + l - 1)] = InverseDeviation(QuadraticForm(pr_.R22.get(), L2_->col(l), q, Ru_.data()));
        }
        double cumulative = 0.0;
        for (int l = 0; l < G; ++l) {
            double x = w[l] * w[l] / total;
            if (EmptyDimension(x))
                x = 0.0;
            cumulative += x;
            stats[l] = x;
            stats[G + l] = cumulative;
        }
        for (int l = 0; l < k; ++l)
            stats[2 * G + l] = EmptyDimension(w[l] * w[l] / total) ? 0.0 : e_[Size(l)] * w[l] * e_[Size(k + l)];
        stats[pr_.firstSingularValue()] = w[0];
        stats[pr_.totalSquared()] = total;
    }

private:
    const PermutationProblem& pr_;
    int s_;
    Tmatrix R12_;
    std::unique_ptr<Tmatrix> L1_, L2_;
    std::unique_ptr<TVect> w_;
    std::vector<double> e_, Ru_;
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
// values, the first k singular vector pairs and the quadratic forms u'R u of
// those vectors with the within-block covariances. All of them survive a
// change of coordinates X -> Z = X W with orthonormal columns W whose span
// holds the rows of X (X = Z W'): C keeps its singular values, a singular
// vector u becomes W'u, and u'R u becomes (W'u)'(W'R W)(W'u). Each block gets
//  - W = U V, U an orthonormal basis of its row space when it has more
//    columns than specimens (at most n coordinates instead of its columns;
//    U = I otherwise), V the eigenvectors of U'R U, so that W'R W is the
//    diagonal of its eigenvalues and a quadratic form costs one product per
//    coordinate. (A wide block of partial warps of a large configuration
//    gets the same kind of W from the eigen vectors of its Gram matrix
//    instead, see GramCoordinates.)
// Per permutation the singular values and vectors come from the eigen
// decomposition of the Gram matrix of the smaller side, the partner vectors
// from C' x / w.
// "A" is the side with fewer coordinates; its rows are gathered in the order
// of the permutation (block 2's by the inverse permutation when A is block
// 2, which gives the same C), "B" is the other side, packed once. The kernel
// forms C' (B coordinates down, A coordinates across), so that the long side
// runs along the vector registers.

class FastSetup {
public:
    int n = 0, k = 0, G = 0;
    bool aIsBlock1 = true;
    int ma = 0, mb = 0; // coordinates of the A and B sides
    int panelsA = 0, panelsB = 0;
    int ldOut = 0;      // panelsB * kernel.widthB
    double divisor = 1.0;
    CrossKernel kernel{};
    std::vector<double> rowsA;      // n rows of panelsA * kPanelA values (zero padded), unpermuted
    std::vector<double> packedB;    // panelsB panels, each n rows of kernel.widthB values
    std::vector<double> varA, varB; // covariances of the coordinates: diagonal
};

void FastSetupDeleter::operator()(FastSetup* setup) const { delete setup; }

namespace {

struct Coordinates {
    Dense Z;                 // n x r
    std::vector<double> var; // r variances; the coordinates are uncorrelated
};

// W' R W for a matrix W with orthonormal columns (cols x r).
Dense Congruence(const Dense& R, const Dense& W)
{
    const int cols = W.rows, r = W.cols;
    Dense RW(cols, r);
    PlainProduct(cols, cols, r, R.v.data(), R.rows, W.v.data(), W.rows, RW.v.data(), RW.rows);
    Dense result(r, r);
    // Every element is its own dot product: the columns share the threads.
    ForEachPiece(
        r,
        [&](int column) {
            const int b = column + 1;
            for (int a = 1; a <= r; ++a)
                result(a, b) = Dot(W.col(a), RW.col(b), cols);
        },
        static_cast<double>(r) * r * cols);
    return result;
}

// The coordinates of a block of partial warps wider than kWideBlockColumns
// and than it has specimens, from the eigen decomposition of its Gram matrix
// X X' = U L U' (n x n) instead of its covariances (cols x cols): Z = U L^1/2
// is X W for W = X' U L^-1/2, orthonormal columns that span the row space,
// and its covariances are L / (n - 1) since the covariances of the block are
// X'X / (n - 1). The n x n problem takes a small part of the work of the
// cols x cols one, and the covariances of the block are never read. (The
// directions of the smallest eigenvalues are less sharply determined than
// a decomposition of X itself would give them, but only to the rounding of
// the largest: the coordinates reproduce X X', and hence every statistic, to
// that rounding.) Eigenvalues that rounding leaves below zero are zero.
// False when the eigen decomposition does not converge.
bool GramCoordinates(const Tmatrix& X, int n, int cols, Coordinates& out)
{
    const std::size_t ldt = Size(cols);
    std::vector<double> transposed(ldt * Size(n)); // X': column i holds specimen i
    for (int j = 1; j <= cols; ++j) {
        const double* x = X.col(j);
        for (int i = 0; i < n; ++i)
            transposed[Size(i) * ldt + Size(j - 1)] = x[i];
    }
    Tmatrix gram("Gram matrix", Tkind::Rectangular, n, n);
    LargeProductAtB(n, n, cols, transposed.data(), cols, transposed.data(), cols, gram.data(),
                    static_cast<int>(gram.ld()));
    TVect values(n);
    Tmatrix vectors("Gram eigenvectors", Tkind::Rectangular, n, n);
    try {
        LargeSymmetricEigen(gram, n, values, vectors);
    } catch (const EzelException&) {
        return false;
    }
    out.Z = Dense(n, n);
    out.var.assign(Size(n), 0.0);
    const double divisor = static_cast<double>(n - 1);
    for (int c = 1; c <= n; ++c) {
        const double lambda = std::max(values.geti(c), 0.0);
        const double root = std::sqrt(lambda);
        const double* u = vectors.col(c);
        double* z = out.Z.col(c);
        for (int i = 0; i < n; ++i)
            z[i] = u[i] * root;
        out.var[Size(c - 1)] = lambda / divisor;
    }
    return true;
}

// The coordinates of a block described above; false when the eigen
// decomposition of the covariances does not converge. A block of partial
// warps (`warps`) wider than kWideBlockColumns and than its specimens takes
// GramCoordinates.
bool CoordinatesOf(const Tmatrix& X, int n, int cols, bool warps, const BlockCovariances& covariances,
                   Coordinates& out)
{
    if (warps && cols > kWideBlockColumns && cols > n)
        return GramCoordinates(X, n, cols, out);
    const Dense& R = covariances.get();
    Dense U; // orthonormal basis of the row space; empty for the identity
    Dense cov;
    if (cols > n) {
        // The left singular vectors of X' (cols x n) are orthonormal and span
        // the row space of X whether or not every singular value is non-zero.
        auto basis = std::make_unique<Tmatrix>("row space", Tkind::Rectangular, cols, n);
        for (int j = 1; j <= cols; ++j) {
            const double* x = X.col(j);
            for (int i = 1; i <= n; ++i)
                basis->col(i)[j - 1] = x[i - 1];
        }
        std::unique_ptr<TVect> w;
        std::unique_ptr<Tmatrix> v;
        SVD(basis, cols, n, w, v);
        U = Dense(cols, n);
        for (int c = 1; c <= n; ++c)
            std::copy_n(basis->col(c), cols, U.col(c));
        cov = Congruence(R, U);
    } else {
        cov = R;
    }
    const int r = cov.rows;
    std::vector<double> work(Size(r));
    out.var.assign(Size(r), 0.0);
    Dense& V = cov; // replaced by the eigenvectors
    if (!SymmetricEigen(V.v.data(), r, r, out.var.data(), work.data()))
        return false;
    Dense W = V;
    if (!U.v.empty()) {
        W = Dense(cols, r);
        PlainProduct(cols, r, r, U.v.data(), U.rows, V.v.data(), V.rows, W.v.data(), W.rows);
    }
    out.Z = Dense(n, r);
    PlainProduct(n, cols, r, X.col(1), X.ld(), W.v.data(), W.rows, out.Z.v.data(), out.Z.rows);
    return true;
}

// sum of var[i] * u[i]^2: a quadratic form with uncorrelated coordinates.
KORVANE_PLS_INLINE double DiagonalForm(const double* __restrict var, const double* __restrict u, int len)
{
    double s0 = 0.0, s1 = 0.0;
    int i = 0;
    for (; i + 2 <= len; i += 2) {
        s0 += var[i] * u[i] * u[i];
        s1 += var[i + 1] * u[i + 1] * u[i + 1];
    }
    for (; i < len; ++i)
        s0 += var[i] * u[i] * u[i];
    return s0 + s1;
}

class FastEvaluator;
using FastBody = void (*)(FastEvaluator&, const std::int32_t*, double*);
FastBody SelectBody(Isa isa);

class FastEvaluator final : public PermutationEvaluator {
public:
    FastEvaluator(const FastSetup& setup, const PermutationProblem& problem)
        : s_(setup), problem_(problem), body_(SelectBody(setup.kernel.isa)), inverse_(Size(setup.n)),
          packedA_(Size(static_cast<long long>(setup.panelsA) * kPanelA * setup.n)),
          out_(Size(static_cast<long long>(setup.panelsA) * kPanelA * setup.ldOut)),
          gram_(Size(static_cast<long long>(setup.ma) * setup.ma)), d_(Size(setup.ma)), e_(Size(setup.ma)),
          y_(Size(setup.mb)), order_(Size(setup.ma))
    {
    }

    void Evaluate(const std::int32_t* perm, double* stats) override { body_(*this, perm, stats); }

    // The evaluation, inlined into one function per instruction set.
    KORVANE_PLS_INLINE void Body(const std::int32_t* perm, double* stats)
    {
        const FastSetup& s = s_;
        const int n = s.n, ma = s.ma, mb = s.mb, k = s.k, G = s.G;
        const int ldA = s.panelsA * kPanelA;
        const std::ptrdiff_t ldOut = s.ldOut;

        // Gather the A rows in permuted order into panels.
        const std::int32_t* source = perm;
        if (!s.aIsBlock1) {
            for (int i = 0; i < n; ++i)
                inverse_[Size(perm[i])] = i;
            source = inverse_.data();
        }
        const std::ptrdiff_t panelSize = static_cast<std::ptrdiff_t>(n) * kPanelA;
        for (int i = 0; i < n; ++i) {
            const double* row = s.rowsA.data() + static_cast<std::ptrdiff_t>(source[i]) * ldA;
            for (int pa = 0; pa < s.panelsA; ++pa) {
                double* dst = packedA_.data() + pa * panelSize + i * kPanelA;
                const double* src = row + pa * kPanelA;
                for (int c = 0; c < kPanelA; ++c)
                    dst[c] = src[c];
            }
        }

        // (n - 1) C' (mb x ma): column a holds the cross products of A column
        // a. The divisor n - 1 only scales the singular values; the
        // proportions and the singular vectors do not depend on it.
        s.kernel.run(packedA_.data(), s.panelsA, s.packedB.data(), s.panelsB, n, out_.data());

        // Gram matrix of the A side; its trace is the total of the squared
        // singular values.
        for (int a = 0; a < ma; ++a)
            for (int c = 0; c <= a; ++c)
                gram_[Size(static_cast<long long>(c) * ma + a)] =
                    Dot(out_.data() + a * ldOut, out_.data() + c * ldOut, mb);
        double total = 0.0;
        for (int a = 0; a < ma; ++a)
            total += gram_[Size(static_cast<long long>(a) * ma + a)];
        if (!std::isfinite(total)) {
            std::fill(stats, stats + problem_.width(), kNaN);
            return;
        }
        // The eigen decomposition below overwrites the Gram matrix.
        const double squaredDivisor = s.divisor * s.divisor;
        if (!eigen_detail::SymmetricEigenInline(gram_.data(), ma, ma, d_.data(), e_.data())) {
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
            double x = std::max(d_[Size(order_[Size(l)])], 0.0) / total;
            if (EmptyDimension(x))
                x = 0.0;
            cumulative += x;
            stats[l] = x;
            stats[G + l] = cumulative;
        }
        for (int l = 0; l < k; ++l) {
            const int j = order_[Size(l)];
            const double squared = std::max(d_[Size(j)], 0.0);
            const double scaled = std::sqrt(squared); // (n - 1) times the singular value
            if (EmptyDimension(squared / total)) {
                stats[2 * G + l] = 0.0;
                continue;
            }
            if (!(scaled > 0.0)) {
                stats[2 * G + l] = 0.0 * scaled; // not a number stays so
                continue;
            }
            // The partner vector y = C' x / w on the B side.
            const double* x = gram_.data() + static_cast<std::ptrdiff_t>(j) * ma;
            double* y = y_.data();
            std::fill(y, y + mb, 0.0);
            for (int a = 0; a < ma; ++a) {
                const double f = x[a] / scaled;
                const double* col = out_.data() + a * ldOut;
                for (int b = 0; b < mb; ++b)
                    y[b] += col[b] * f;
            }
            const double eA = InverseDeviation(DiagonalForm(s.varA.data(), x, ma));
            const double eB = InverseDeviation(DiagonalForm(s.varB.data(), y, mb));
            stats[2 * G + l] = eA * (scaled / s.divisor) * eB;
        }
        stats[problem_.firstSingularValue()] = std::sqrt(std::max(d_[Size(order_[0])], 0.0)) / s.divisor;
        stats[problem_.totalSquared()] = total / squaredDivisor;
    }

private:
    const FastSetup& s_;
    const PermutationProblem& problem_;
    FastBody body_;
    std::vector<std::int32_t> inverse_;
    std::vector<double> packedA_, out_, gram_, d_, e_, y_;
    std::vector<int> order_;
    std::unique_ptr<PermutationEvaluator> fallback_;
};

void BodyBaseline(FastEvaluator& e, const std::int32_t* perm, double* stats) { e.Body(perm, stats); }

#ifdef KORVANE_PLS_X86_VARIANTS
__attribute__((target("avx2,fma"))) void BodyAvx2(FastEvaluator& e, const std::int32_t* perm, double* stats)
{
    e.Body(perm, stats);
}

__attribute__((target("avx512f"))) void BodyAvx512(FastEvaluator& e, const std::int32_t* perm, double* stats)
{
    e.Body(perm, stats);
}
#endif

FastBody SelectBody(Isa isa)
{
#ifdef KORVANE_PLS_X86_VARIANTS
    if (isa == Isa::Avx512)
        return BodyAvx512;
    if (isa == Isa::Avx2)
        return BodyAvx2;
#else
    (void)isa;
#endif
    return BodyBaseline;
}

} // namespace

FastSetupPtr MakeFastSetup(const PermutationProblem& pr, KernelChoice choice)
{
    const int n = pr.n;
    Coordinates b1, b2;
    if (!CoordinatesOf(pr.Block1, n, pr.p, pr.warps1, pr.R11, b1) ||
        !CoordinatesOf(pr.Block2, n, pr.q, pr.warps2, pr.R22, b2))
        return nullptr;
    const int r1 = b1.Z.cols, r2 = b2.Z.cols;
    if (pr.k > std::min(r1, r2))
        return nullptr;

    FastSetupPtr setup(new FastSetup);
    FastSetup& s = *setup;
    s.n = n;
    s.k = pr.k;
    s.G = pr.G;
    s.divisor = static_cast<double>(n - 1);
    s.kernel = SelectCrossKernel(choice);
    s.aIsBlock1 = r1 <= r2;
    Coordinates& A = s.aIsBlock1 ? b1 : b2;
    Coordinates& B = s.aIsBlock1 ? b2 : b1;
    s.ma = A.Z.cols;
    s.mb = B.Z.cols;
    const int widthB = s.kernel.widthB;
    s.panelsA = (s.ma + kPanelA - 1) / kPanelA;
    s.panelsB = (s.mb + widthB - 1) / widthB;
    s.ldOut = s.panelsB * widthB;
    const int ldA = s.panelsA * kPanelA;
    s.rowsA.assign(Size(static_cast<long long>(n) * ldA), 0.0);
    for (int c = 1; c <= s.ma; ++c) {
        const double* z = A.Z.col(c);
        for (int i = 0; i < n; ++i)
            s.rowsA[Size(static_cast<long long>(i) * ldA + c - 1)] = z[i];
    }
    const std::ptrdiff_t panelSize = static_cast<std::ptrdiff_t>(n) * widthB;
    s.packedB.assign(Size(static_cast<long long>(s.panelsB) * panelSize), 0.0);
    for (int c = 1; c <= s.mb; ++c) {
        const double* z = B.Z.col(c);
        const int panel = (c - 1) / widthB, within = (c - 1) % widthB;
        for (int i = 0; i < n; ++i)
            s.packedB[Size(panel * panelSize + i * widthB + within)] = z[i];
    }
    s.varA = std::move(A.var);
    s.varB = std::move(B.var);
    return setup;
}

std::unique_ptr<PermutationEvaluator> MakeFastEvaluator(const FastSetup& setup, const PermutationProblem& problem)
{
    return std::make_unique<FastEvaluator>(setup, problem);
}

double FastEvaluationCost(const FastSetup& s)
{
    const double ma = s.ma, mb = s.mb, n = s.n;
    return n * s.panelsA * kPanelA * s.ldOut + ma * ma * mb / 2 + 8.0 * ma * ma * ma + s.k * ma * mb;
}

const char* FastKernelName(const FastSetup& setup) { return setup.kernel.name; }

// ---------------------------------------------------------------------------
// The driver.

namespace {

// The calling thread draws the permutations batch by batch into a ring of
// slots; the worker threads and the calling thread take single iterations
// in order of t from the batches drawn so far. A slot is drawn again only
// when every iteration of the batch it held has been evaluated. There is no
// barrier between batches: a thread that the system holds back delays
// nothing but the reuse of its slot.
class Pipeline {
public:
    Pipeline(int n, int width, int iterations, int batch, int grain, int workers, const EvaluatorFactory& factory,
             const std::function<void(int)>& hook, double* stats)
        : n_(n), width_(width), iterations_(iterations), batch_(batch), grain_(grain),
          batches_((iterations + batch - 1) / batch), slots_(std::min(kSlots, batches_)),
          perms_(static_cast<std::size_t>(slots_) * static_cast<std::size_t>(batch) * static_cast<std::size_t>(n_)),
          slotDone_(static_cast<std::size_t>(slots_), 0), factory_(factory), hook_(hook), stats_(stats)
    {
        threads_.reserve(Size(workers));
        try {
            for (int w = 0; w < workers; ++w)
                threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No more threads to be had (a limit on the program's memory or
            // threads): the ones started and the calling thread do the work.
        }
    }

    ~Pipeline()
    {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        workCv_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // The calling thread's loop: draws whenever a slot is free, otherwise
    // evaluates, otherwise waits. Returns true when every iteration is
    // evaluated, false as soon as atProgress asks to stop; raises the first
    // failure of any thread.
    bool Run(DrawSource& source, PermutationEvaluator& own, const std::function<bool(int)>& atProgress)
    {
        for (;;) {
            int drawBatch = -1, first = -1, last = -1;
            {
                std::unique_lock lock(mutex_);
                if (failed_)
                    break;
                if (CanDrawLocked())
                    drawBatch = drawn_;
                else if (next_ < available_)
                    TakeLocked(first, last);
                else if (completed_ == iterations_)
                    break;
                else
                    mainCv_.wait(lock, [this] {
                        return failed_ || completed_ == iterations_ || CanDrawLocked() || next_ < available_;
                    });
            }
            if (drawBatch >= 0) {
                try {
                    const int start = drawBatch * batch_;
                    const int count = std::min(batch_, iterations_ - start);
                    std::int32_t* dst = SlotOf(start);
                    for (int j = 0; j < count; ++j)
                        source.Next(dst + static_cast<std::ptrdiff_t>(j) * n_);
                    {
                        std::lock_guard lock(mutex_);
                        slotDone_[Size(drawBatch % slots_)] = 0;
                        ++drawn_;
                        available_ += count;
                    }
                    workCv_.notify_all();
                } catch (...) {
                    Fail(std::current_exception());
                }
                if (!atProgress(CompletedSnapshot())) {
                    Fail(nullptr);
                    return false;
                }
            } else if (first >= 0) {
                Evaluate(own, first, last);
            }
        }
        std::lock_guard lock(mutex_);
        if (error_)
            std::rethrow_exception(error_);
        return true;
    }

private:
    static constexpr int kSlots = 4;

    std::int32_t* SlotOf(int task)
    {
        const int slot = (task / batch_) % slots_;
        return perms_.data() + (static_cast<std::ptrdiff_t>(slot) * batch_ + task % batch_) * n_;
    }

    bool CanDrawLocked() const
    {
        if (drawn_ >= batches_)
            return false;
        if (drawn_ < slots_)
            return true;
        // The batch that held the slot must be evaluated completely.
        const int previous = drawn_ - slots_;
        const int count = std::min(batch_, iterations_ - previous * batch_);
        return slotDone_[Size(drawn_ % slots_)] == count;
    }

    int CompletedSnapshot()
    {
        std::lock_guard lock(mutex_);
        return completed_;
    }

    // Stops every thread; error is raised by Run (none when the run is cancelled).
    void Fail(std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex_);
            if (!error_)
                error_ = error;
            failed_ = true;
            stop_.store(true);
        }
        workCv_.notify_all();
        mainCv_.notify_all();
    }

    // Takes the next run of at most grain_ drawn iterations, tasks first .. last - 1.
    void TakeLocked(int& first, int& last)
    {
        first = next_;
        last = std::min(available_, next_ + grain_);
        next_ = last;
    }

    void Evaluate(PermutationEvaluator& evaluator, int first, int last)
    {
        try {
            for (int task = first; task < last; ++task) {
                if (stop_.load(std::memory_order_relaxed))
                    return; // another thread failed: the run is over
                if (hook_)
                    hook_(task + 1);
                evaluator.Evaluate(SlotOf(task), stats_ + static_cast<std::ptrdiff_t>(task) * width_);
            }
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
        {
            std::lock_guard lock(mutex_);
            completed_ += last - first;
            for (int task = first; task < last; ++task)
                ++slotDone_[Size((task / batch_) % slots_)];
        }
        mainCv_.notify_one();
    }

    void Work()
    {
        std::unique_ptr<PermutationEvaluator> evaluator;
        try {
            evaluator = factory_();
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
        for (;;) {
            int first, last;
            {
                std::unique_lock lock(mutex_);
                workCv_.wait(lock, [this] { return shutdown_ || failed_ || next_ < available_; });
                if (shutdown_ || failed_)
                    return;
                TakeLocked(first, last);
            }
            Evaluate(*evaluator, first, last);
        }
    }

    const int n_, width_, iterations_, batch_, grain_, batches_, slots_;
    std::vector<std::int32_t> perms_;
    std::vector<int> slotDone_;
    const EvaluatorFactory& factory_;
    const std::function<void(int)>& hook_;
    double* stats_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable workCv_, mainCv_;
    int drawn_ = 0;     // batches drawn
    int available_ = 0; // iterations drawn (tasks 0 .. available_ - 1)
    int next_ = 0;      // next task to take
    int completed_ = 0;
    bool failed_ = false, shutdown_ = false;
    std::atomic<bool> stop_{false}; // failed_, readable without the lock
    std::exception_ptr error_;
};

} // namespace

int ThreadCount(int requested, int iterations)
{
    int threads = requested;
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(threads, 1, std::max(1, iterations));
}

void SizeBatches(double cost, RunSettings& settings)
{
    cost = std::max(1.0, cost);
    settings.batch = std::max(static_cast<int>(std::clamp(8e6 / cost, 1.0, 1024.0)), 2 * settings.threads);
    settings.grain = std::clamp(static_cast<int>(2e5 / cost), 1, std::max(1, settings.batch / (2 * settings.threads)));
}

bool RunDraws(int n, int width, int iterations, DrawSource& source, const EvaluatorFactory& factory,
              const RunSettings& settings, Progress& progress, std::vector<double>& stats)
{
    stats.assign(Size(static_cast<long long>(iterations) * width), 0.0);
    if (iterations <= 0)
        return true;
    const int batch = std::clamp(settings.batch, 1, iterations);
    auto own = factory();
    int lastPercent = -1;
    auto atProgress = [&](int completed) {
        const int percent = static_cast<int>(static_cast<long long>(completed) * 100 / iterations);
        if (percent != lastPercent)
            progress.SetGauge(percent);
        lastPercent = percent;
        // Once per batch, after its progress is shown: a cancelled run stops
        // before the next batch is drawn (the pipeline stops its threads as
        // this leaves it).
        if (!settings.cancellable)
            CancelPoint(progress);
        return !(settings.cancellable && progress.Canceled());
    };
    {
        Pipeline pipeline(n, width, iterations, batch, std::clamp(settings.grain, 1, batch),
                          std::max(0, settings.threads - 1), factory, settings.beforeEvaluate, stats.data());
        if (!pipeline.Run(source, *own, atProgress))
            return false;
    }
    return atProgress(iterations);
}

std::vector<double> RunPermutations(const PermutationProblem& problem, int nPerms, RandomGenerator& generator,
                                    const EvaluatorFactory& factory, const RunSettings& settings, Progress& progress)
{
    PermutationSource source(problem.n, generator, settings.sort);
    std::vector<double> stats;
    RunDraws(problem.n, problem.width(), nPerms + 1, source, factory, settings, progress, stats);
    return stats;
}

} // namespace korvane::pls_detail
