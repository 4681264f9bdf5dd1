#include "pls/bootstrap_engine.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "numeric/decompositions.h"
#include "pls/evaluation_helpers.h"
#include "pls/symmetric_eigen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korvane::pls_detail {

namespace {

std::size_t Size(long long n) { return static_cast<std::size_t>(n); }

} // namespace

// ---------------------------------------------------------------------------
// The resamples.

ResampleSource::ResampleSource(const BootstrapProblem& problem, RandomGenerator& generator, int maxAttempts)
    : pr_(problem), generator_(generator), maxAttempts_(std::max(1, maxAttempts))
{
}

void ResampleSource::Next(std::int32_t* dst)
{
    const auto n = static_cast<std::uint64_t>(pr_.n);
    for (int attempt = 1;; ++attempt) {
        for (int i = 0; i < pr_.n; ++i) {
            generator_.Next();
            dst[i] = static_cast<std::int32_t>((static_cast<std::uint64_t>(generator_.seed()) * n) >> 32);
        }
        if (!HasInvariantColumn(dst))
            return;
        ++redrawn_;
        if (attempt == maxAttempts_)
            throw EzelException(Format("The bootstrap drew %d resamples in a row in which a column takes a single "
                                       "value; the blocks have too few distinct values for it",
                                       maxAttempts_));
    }
}

bool ResampleSource::HasInvariantColumn(const std::int32_t* rows) const
{
    auto invariant = [&](const double* x) {
        const double first = x[rows[0]];
        for (int i = 1; i < pr_.n; ++i)
            if (x[rows[i]] != first)
                return false;
        return true;
    };
    for (int c = 1; c <= pr_.p; ++c)
        if (invariant(pr_.Block1.col(c)))
            return true;
    for (int c = 1; c <= pr_.q; ++c)
        if (invariant(pr_.Block2.col(c)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// One resample.
//
// The m = p + q columns of both blocks are gathered over the distinct
// resampled specimens only, each carrying its multiplicity as a weight (about
// 63 % of the specimens appear, so this saves a third of the work against
// repeating rows), centred on the weighted mean and standardised by the
// weighted standard deviation where PLS standardised. The covariances of all
// columns -- the lower triangle of Y' M Y / (n - 1), M the multiplicities --
// come from the cross-product kernel of the permutation tests, one panel of
// four columns against the panels from its diagonal on. The singular values
// and the first k vector pairs of the cross-covariance come from the eigen
// decomposition of its Gram matrix on the smaller side; each singular value
// is then taken as the length of the partner vector, which keeps small
// values accurate to the rounding of the covariances.

namespace {

class BootstrapEvaluator final : public PermutationEvaluator {
public:
    BootstrapEvaluator(const BootstrapProblem& problem, KernelChoice choice)
        : pr_(problem), m_(problem.p + problem.q), kernel_(SelectCrossKernel(choice)),
          panelsA_((m_ + kPanelA - 1) / kPanelA), panelsB_((m_ + kernel_.widthB - 1) / kernel_.widthB),
          multiplicity_(Size(problem.n)), rows_(Size(problem.n)), weights_(Size(problem.n)),
          gathered_(Size(problem.n)),
          packedA_(Size(static_cast<long long>(panelsA_) * kPanelA * problem.n)),
          packedB_(Size(static_cast<long long>(panelsB_) * kernel_.widthB * problem.n)),
          out_(Size(static_cast<long long>(kPanelA) * panelsB_ * kernel_.widthB)), cov_(m_, m_),
          small_(std::min(problem.p, problem.q)), large_(std::max(problem.p, problem.q)),
          gram_(Size(static_cast<long long>(small_) * small_)), eigenvalues_(Size(small_)), work_(Size(small_)),
          order_(Size(small_)), partner_(Size(large_)), scratch_(Size(large_))
    {
        for (int c = 1; c <= problem.p; ++c)
            columns_.push_back(problem.Block1.col(c));
        for (int c = 1; c <= problem.q; ++c)
            columns_.push_back(problem.Block2.col(c));
    }

    void Evaluate(const std::int32_t* rows, double* stats) override
    {
        const int u = Gather(rows);
        Covariances(u);
        Decompose(stats);
    }

private:
    // Multiplicities, the distinct specimens in increasing order, and the
    // prepared columns packed for the kernel: A holds weight * value, B the
    // value. Returns the number of distinct specimens.
    int Gather(const std::int32_t* rows)
    {
        const int n = pr_.n;
        std::fill(multiplicity_.begin(), multiplicity_.end(), 0);
        for (int i = 0; i < n; ++i)
            ++multiplicity_[Size(rows[i])];
        int u = 0;
        for (int i = 0; i < n; ++i)
            if (multiplicity_[Size(i)] > 0) {
                rows_[Size(u)] = i;
                weights_[Size(u)] = multiplicity_[Size(i)];
                ++u;
            }
        const int widthB = kernel_.widthB;
        const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(u) * kPanelA;
        const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(u) * widthB;
        // The padding columns of the last panels stay zero.
        std::fill_n(packedA_.begin(), panelsA_ * panelSizeA, 0.0);
        std::fill_n(packedB_.begin(), panelsB_ * panelSizeB, 0.0);
        const double divisor = static_cast<double>(n - 1);
        double* y = gathered_.data();
        const double* w = weights_.data();
        for (int c = 0; c < m_; ++c) {
            const double* x = columns_[Size(c)];
            double sum = 0.0;
            for (int j = 0; j < u; ++j) {
                y[j] = x[rows_[Size(j)]];
                sum += w[j] * y[j];
            }
            const double mean = sum / n;
            double ss = 0.0;
            for (int j = 0; j < u; ++j) {
                y[j] -= mean;
                ss += w[j] * y[j] * y[j];
            }
            if (c < pr_.p ? pr_.standardize1 : pr_.standardize2) {
                const double sd = std::sqrt(ss / divisor);
                for (int j = 0; j < u; ++j)
                    y[j] /= sd;
            }
            double* a = packedA_.data() + (c / kPanelA) * panelSizeA + c % kPanelA;
            double* b = packedB_.data() + (c / widthB) * panelSizeB + c % widthB;
            for (int j = 0; j < u; ++j) {
                a[j * kPanelA] = w[j] * y[j];
                b[j * widthB] = y[j];
            }
        }
        return u;
    }

    // cov_ := Y' M Y / (n - 1), both triangles.
    void Covariances(int u)
    {
        const int widthB = kernel_.widthB;
        const double divisor = static_cast<double>(pr_.n - 1);
        const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(u) * kPanelA;
        const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(u) * widthB;
        for (int pa = 0; pa < panelsA_; ++pa) {
            const int firstA = pa * kPanelA;
            const int firstPanelB = firstA / widthB;
            const int firstB = firstPanelB * widthB;
            const int ld = (panelsB_ - firstPanelB) * widthB;
            kernel_.run(packedA_.data() + pa * panelSizeA, 1, packedB_.data() + firstPanelB * panelSizeB,
                        panelsB_ - firstPanelB, u, out_.data());
            for (int c = 0; c < kPanelA && firstA + c < m_; ++c) {
                const int a = firstA + c;
                const double* o = out_.data() + static_cast<std::ptrdiff_t>(c) * ld;
                for (int b = a; b < m_; ++b) {
                    const double value = o[b - firstB] / divisor;
                    cov_(b + 1, a + 1) = value;
                    cov_(a + 1, b + 1) = value;
                }
            }
        }
    }

    // Sum of the squares of the r x c block of cov_ from (r0, c0), 0-based.
    double SquaresOf(int r0, int c0, int r, int c) const
    {
        double s = 0.0;
        for (int j = 0; j < c; ++j) {
            const double* col = cov_.col(c0 + j + 1) + r0;
            for (int i = 0; i < r; ++i)
                s += col[i] * col[i];
        }
        return s;
    }

    // Element (i, j), 0-based, of the p x q cross-covariance.
    const double* CrossColumn(int j) const { return cov_.col(pr_.p + j + 1); }

    void Decompose(double* stats)
    {
        const int p = pr_.p, q = pr_.q, k = pr_.k;
        const double total = SquaresOf(0, p, p, q);
        stats[pr_.rv()] = total / std::sqrt(SquaresOf(0, 0, p, p) * SquaresOf(p, p, q, q));

        // The vectors on the smaller side (block 1 when p <= q): eigenvectors
        // of C C' (or C' C), the largest k first.
        const bool smallIsBlock1 = p <= q;
        SmallSideVectors(smallIsBlock1);
        const std::ptrdiff_t ld = m_;
        const double* sigmaSmall = smallIsBlock1 ? cov_.col(1) : cov_.col(p + 1) + p;
        const double* sigmaLarge = smallIsBlock1 ? cov_.col(p + 1) + p : cov_.col(1);
        for (int l = 0; l < k; ++l) {
            const double* x = smallVectors_ + static_cast<std::ptrdiff_t>(order_[Size(l)]) * small_;
            double* y = partner_.data();
            if (smallIsBlock1) {
                for (int j = 0; j < q; ++j)
                    y[j] = Dot(CrossColumn(j), x, p);
            } else {
                std::fill(y, y + p, 0.0);
                for (int j = 0; j < q; ++j) {
                    const double f = x[j];
                    const double* cj = CrossColumn(j);
                    for (int i = 0; i < p; ++i)
                        y[i] += cj[i] * f;
                }
            }
            const double w = std::sqrt(Dot(y, y, large_));
            stats[pr_.singularValue(l)] = w;
            const double share = w * w / total;
            if (!(total > 0.0) || EmptyDimension(share)) {
                stats[pr_.percentCovariance(l)] = 0.0;
                stats[pr_.correlation(l)] = 0.0;
                continue;
            }
            stats[pr_.percentCovariance(l)] = 100.0 * share;
            for (int i = 0; i < large_; ++i)
                y[i] /= w;
            const double eSmall = InverseDeviation(QuadraticForm(sigmaSmall, ld, x, small_, scratch_.data()));
            const double eLarge = InverseDeviation(QuadraticForm(sigmaLarge, ld, y, large_, scratch_.data()));
            stats[pr_.correlation(l)] = eSmall * w * eLarge;
        }
    }

    // Fills smallVectors_ (small_ x small_, column-major) and order_, whose
    // first k entries name the columns of the k largest values.
    void SmallSideVectors(bool smallIsBlock1)
    {
        const int p = pr_.p, q = pr_.q, r = small_;
        if (smallIsBlock1) {
            // C C' = sum over the columns c_j of C of c_j c_j'.
            std::fill(gram_.begin(), gram_.end(), 0.0);
            for (int j = 0; j < q; ++j) {
                const double* cj = CrossColumn(j);
                for (int b = 0; b < r; ++b) {
                    const double f = cj[b];
                    double* g = gram_.data() + static_cast<std::ptrdiff_t>(b) * r;
                    for (int a = b; a < r; ++a)
                        g[a] += cj[a] * f;
                }
            }
        } else {
            for (int b = 0; b < r; ++b)
                for (int a = b; a < r; ++a)
                    gram_[Size(static_cast<long long>(b) * r + a)] = Dot(CrossColumn(a), CrossColumn(b), p);
        }
        for (int a = 0; a < r; ++a)
            order_[Size(a)] = a;
        smallVectors_ = gram_.data();
        if (!SymmetricEigen(gram_.data(), r, r, eigenvalues_.data(), work_.data())) {
            // Never seen in practice: the program's SVD has no convergence limit to fail.
            SvdFallback(smallIsBlock1);
            return;
        }
        for (int l = 0; l < pr_.k; ++l) {
            int best = l;
            for (int a = l + 1; a < r; ++a)
                if (eigenvalues_[Size(order_[Size(a)])] > eigenvalues_[Size(order_[Size(best)])])
                    best = a;
            std::swap(order_[Size(l)], order_[Size(best)]);
        }
    }

    // The right singular vectors of the cross-covariance arranged with the
    // larger side down, in non-increasing order of their values.
    void SvdFallback(bool smallIsBlock1)
    {
        const int p = pr_.p, q = pr_.q;
        auto a = std::make_unique<Tmatrix>("bootstrap cross-covariance", Tkind::Rectangular, large_, small_);
        for (int j = 0; j < q; ++j)
            for (int i = 0; i < p; ++i) {
                const double value = CrossColumn(j)[i];
                if (smallIsBlock1)
                    a->col(i + 1)[j] = value;
                else
                    a->col(j + 1)[i] = value;
            }
        std::unique_ptr<TVect> w;
        std::unique_ptr<Tmatrix> v;
        SVD(a, large_, small_, w, v);
        for (int c = 0; c < small_; ++c)
            std::copy_n(v->col(c + 1), small_, gram_.data() + static_cast<std::ptrdiff_t>(c) * small_);
        for (int l = 0; l < small_; ++l)
            order_[Size(l)] = l;
    }

    const BootstrapProblem& pr_;
    const int m_;
    const CrossKernel kernel_;
    const int panelsA_, panelsB_;
    std::vector<const double*> columns_;
    std::vector<int> multiplicity_, rows_;
    std::vector<double> weights_, gathered_, packedA_, packedB_, out_;
    Dense cov_;
    const int small_, large_;
    std::vector<double> gram_, eigenvalues_, work_;
    std::vector<int> order_;
    const double* smallVectors_ = nullptr;
    std::vector<double> partner_, scratch_;
};

} // namespace

std::unique_ptr<PermutationEvaluator> MakeBootstrapEvaluator(const BootstrapProblem& problem, KernelChoice choice)
{
    return std::make_unique<BootstrapEvaluator>(problem, choice);
}

double BootstrapEvaluationCost(const BootstrapProblem& pr)
{
    const double m = pr.p + pr.q, n = pr.n;
    const double small = std::min(pr.p, pr.q), large = std::max(pr.p, pr.q);
    // Covariances over about 63 % of the specimens, the Gram matrix, its
    // eigen decomposition and the k partner vectors with their quadratic forms.
    return 0.632 * n * m * m / 2 + small * small * large / 2 + 8 * small * small * small +
           pr.k * (small * large + small * small + large * large);
}

} // namespace korvane::pls_detail
