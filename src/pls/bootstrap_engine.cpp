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
// The columns of both blocks are gathered over the distinct resampled
// specimens only, each carrying its multiplicity as a weight (about 63 % of
// the specimens appear, so this saves a third of the work against repeating
// rows), centred on the weighted mean and standardised by the weighted
// standard deviation where PLS standardised. The cross-covariance
// Y1' M Y2 / (n - 1), M the multiplicities, comes from the cross-product
// kernel of the permutation tests; so do the covariances within a block --
// the lower triangle, one panel of four columns against the panels from its
// diagonal on -- unless its squared total is taken through its specimens:
// with S = sum of m_i x_i x_i' over the specimens' rows x_i as PLS prepared
// them and mu = sum of m_i x_i / n, the centred total is
//     ||S - n mu mu'||^2 = sum m_i m_j K_ij^2 - 2n sum m_i g_i^2 + n^2 (mu'mu)^2
// with K = X X' (n x n, formed once), g_i = x_i'mu = sum_j m_j K_ij / n and
// mu'mu = sum m_i g_i / n: u^2 terms instead of u q^2 / 2 for u distinct
// specimens and q columns. The variance of a score on such a block then
// comes from the scores themselves.
// The singular values and the first k vector pairs of the cross-covariance
// come from the eigen decomposition of its Gram matrix on the smaller side;
// each singular value is then taken as the length of the partner vector,
// which keeps small values accurate to the rounding of the covariances.

namespace {

constexpr double kShareOfSpecimensDrawn = 0.632; // 1 - 1/e, the expected share of distinct specimens
constexpr long long kMaxSpecimenProducts = 1LL << 22; // n x n products kept for a block: 32 MB

bool UseSpecimens(int n, int width, bool standardized)
{
    const double distinct = kShareOfSpecimensDrawn * n;
    return !standardized && static_cast<long long>(n) * n <= kMaxSpecimenProducts &&
           static_cast<double>(width) * width > 4.0 * distinct;
}

// K = X X' over the n specimens (rows) of X, n x n column-major, formed by
// the kernel with the columns of X as its rows.
std::vector<double> SpecimenProducts(const Tmatrix& X, int n, const CrossKernel& kernel)
{
    const int cols = X.nCols();
    const int panelsA = (n + kPanelA - 1) / kPanelA, panelsB = (n + kernel.widthB - 1) / kernel.widthB;
    const int ld = panelsB * kernel.widthB;
    std::vector<double> A(Size(static_cast<long long>(panelsA) * kPanelA * cols), 0.0);
    std::vector<double> B(Size(static_cast<long long>(ld) * cols), 0.0);
    for (int c = 0; c < cols; ++c) {
        const double* x = X.col(c + 1);
        for (int i = 0; i < n; ++i) {
            A[Size((i / kPanelA) * static_cast<long long>(cols) * kPanelA + c * kPanelA + i % kPanelA)] = x[i];
            B[Size((i / kernel.widthB) * static_cast<long long>(cols) * kernel.widthB + c * kernel.widthB +
                   i % kernel.widthB)] = x[i];
        }
    }
    std::vector<double> out(Size(static_cast<long long>(panelsA) * kPanelA * ld));
    kernel.run(A.data(), panelsA, B.data(), panelsB, cols, out.data());
    std::vector<double> K(Size(static_cast<long long>(n) * n));
    for (int j = 0; j < n; ++j)
        std::copy_n(out.data() + static_cast<std::ptrdiff_t>(j) * ld, n, K.data() + static_cast<std::ptrdiff_t>(j) * n);
    return K;
}

// The working storage of one block in one evaluator.
struct BlockWork {
    const double* rows = nullptr; // n x width, row by row
    int width = 0;
    bool standardized = false;
    bool throughSpecimens = false;
    const std::vector<double>* K = nullptr; // n x n, when throughSpecimens
    bool packA = false, packB = false;
    int panelsA = 0, panelsB = 0;
    std::vector<double> packedA, packedB; // weight * value / value, for the kernel
    std::vector<double> mean, deviation;  // of the columns over the resample
    Dense cov;                            // width x width, unless throughSpecimens
    double squares = 0.0;                  // total of the squared covariances
};

class BootstrapEvaluator final : public PermutationEvaluator {
public:
    BootstrapEvaluator(const BootstrapProblem& problem, const BootstrapSetup& setup)
        : pr_(problem), kernel_(setup.kernel), multiplicity_(Size(problem.n)), rows_(Size(problem.n)),
          weights_(Size(problem.n)),
          gathered_(Size(std::max(problem.n, std::max(problem.p, problem.q) + 64))), cross_(problem.p, problem.q),
          small_(std::min(problem.p, problem.q)), large_(std::max(problem.p, problem.q)),
          gram_(Size(static_cast<long long>(small_) * small_)), eigenvalues_(Size(small_)), work_(Size(small_)),
          order_(Size(small_)), partner_(Size(large_)), scratch_(Size(std::max(large_, problem.n))),
          partnerWork_(Size(problem.n)), multiplicities_(Size(problem.n))
    {
        Init(b1_, setup.rows1, problem.p, problem.standardize1, setup.throughSpecimens1, setup.specimens1, true);
        Init(b2_, setup.rows2, problem.q, problem.standardize2, setup.throughSpecimens2, setup.specimens2, false);
        out_.resize(Size(static_cast<long long>(std::max({b1_.panelsA, b2_.panelsA, 1})) * kPanelA *
                         std::max({b1_.panelsB, b2_.panelsB, 1}) * kernel_.widthB));
    }

    void Evaluate(const std::int32_t* rows, double* stats) override
    {
        u_ = Distinct(rows);
        Gather(b1_, u_);
        Gather(b2_, u_);
        Cross(u_);
        Within(b1_, u_);
        Within(b2_, u_);
        Decompose(stats);
    }

private:
    void Init(BlockWork& b, const std::vector<double>& rows, int width, bool standardized, bool throughSpecimens,
              const std::vector<double>& K, bool aSide)
    {
        const int n = pr_.n;
        b.rows = rows.data();
        b.width = width;
        b.standardized = standardized;
        b.throughSpecimens = throughSpecimens;
        b.K = &K;
        // Block 1 is the A side of the cross-covariance, block 2 its B side;
        // the covariances within a block need both.
        b.packA = aSide || !throughSpecimens;
        b.packB = !aSide || !throughSpecimens;
        b.panelsA = (width + kPanelA - 1) / kPanelA;
        b.panelsB = (width + kernel_.widthB - 1) / kernel_.widthB;
        if (b.packA)
            b.packedA.resize(Size(static_cast<long long>(b.panelsA) * kPanelA * n));
        if (b.packB)
            b.packedB.resize(Size(static_cast<long long>(b.panelsB) * kernel_.widthB * n));
        b.mean.resize(Size(b.panelsB * kernel_.widthB));
        b.deviation.resize(b.mean.size());
        if (!throughSpecimens)
            b.cov = Dense(width, width);
    }

    // Multiplicities and the distinct specimens in increasing order; returns their number.
    int Distinct(const std::int32_t* rows)
    {
        const int n = pr_.n;
        std::fill(multiplicity_.begin(), multiplicity_.end(), 0);
        for (int i = 0; i < n; ++i)
            ++multiplicity_[Size(rows[i])];
        for (int i = 0; i < n; ++i)
            multiplicities_[Size(i)] = multiplicity_[Size(i)];
        int u = 0;
        for (int i = 0; i < n; ++i)
            if (multiplicity_[Size(i)] > 0) {
                rows_[Size(u)] = i;
                weights_[Size(u)] = multiplicity_[Size(i)];
                ++u;
            }
        return u;
    }

    // The block's columns over the distinct specimens, prepared again, into
    // the kernel's panels, row by row: the weighted means, the weighted sums
    // of squared deviations, then the prepared values. (Each column's sums
    // run over the specimens in increasing order, as a loop down the column
    // would.) The padding columns of the last panels are written as zeros.
    void Gather(BlockWork& b, int u)
    {
        const int n = pr_.n, width = b.width, widthB = kernel_.widthB;
        const int paddedA = b.panelsA * kPanelA, paddedB = b.panelsB * widthB;
        const double* w = weights_.data();
        double* mean = b.mean.data();
        double* deviation = b.deviation.data();
        std::fill(mean, mean + paddedB, 0.0);
        for (int j = 0; j < u; ++j) {
            const double* __restrict x = b.rows + static_cast<std::ptrdiff_t>(rows_[Size(j)]) * width;
            double* __restrict sums = mean;
            const double wj = w[j];
            for (int c = 0; c < width; ++c)
                sums[c] += wj * x[c];
        }
        for (int c = 0; c < width; ++c)
            mean[c] /= n;
        if (b.standardized) {
            std::fill(deviation, deviation + paddedB, 0.0);
            for (int j = 0; j < u; ++j) {
                const double* __restrict x = b.rows + static_cast<std::ptrdiff_t>(rows_[Size(j)]) * width;
                const double* __restrict centre = mean;
                double* __restrict sums = deviation;
                const double wj = w[j];
                for (int c = 0; c < width; ++c) {
                    const double y = x[c] - centre[c];
                    sums[c] += wj * y * y;
                }
            }
            const double divisor = static_cast<double>(n - 1);
            for (int c = 0; c < width; ++c)
                deviation[c] = std::sqrt(deviation[c] / divisor);
        }
        double* y = gathered_.data();
        std::fill(y + width, y + std::max(paddedA, paddedB), 0.0);
        const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(u) * kPanelA;
        const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(u) * widthB;
        for (int j = 0; j < u; ++j) {
            const double* x = b.rows + static_cast<std::ptrdiff_t>(rows_[Size(j)]) * width;
            if (b.standardized)
                for (int c = 0; c < width; ++c)
                    y[c] = (x[c] - mean[c]) / deviation[c];
            else
                for (int c = 0; c < width; ++c)
                    y[c] = x[c] - mean[c];
            if (b.packA)
                for (int pa = 0; pa < b.panelsA; ++pa) {
                    double* a = b.packedA.data() + pa * panelSizeA + j * kPanelA;
                    for (int c = 0; c < kPanelA; ++c)
                        a[c] = w[j] * y[pa * kPanelA + c];
                }
            for (int pb = 0; b.packB && pb < b.panelsB; ++pb) {
                double* dst = b.packedB.data() + pb * panelSizeB + j * widthB;
                const double* src = y + pb * widthB;
                for (int c = 0; c < widthB; ++c)
                    dst[c] = src[c];
            }
        }
    }

    // cross_ := Y1' M Y2 / (n - 1).
    void Cross(int u)
    {
        const int widthB = kernel_.widthB;
        const int ld = b2_.panelsB * widthB;
        kernel_.run(b1_.packedA.data(), b1_.panelsA, b2_.packedB.data(), b2_.panelsB, u, out_.data());
        const double divisor = static_cast<double>(pr_.n - 1);
        for (int a = 0; a < pr_.p; ++a) {
            const double* o = out_.data() + static_cast<std::ptrdiff_t>(a) * ld;
            for (int b = 0; b < pr_.q; ++b)
                cross_(a + 1, b + 1) = o[b] / divisor;
        }
    }

    // The covariances within the block (both triangles) and their squared
    // total, or the squared total alone through the specimens.
    void Within(BlockWork& b, int u)
    {
        if (b.throughSpecimens) {
            b.squares = SquaresThroughSpecimens(*b.K, u);
            return;
        }
        const int widthB = kernel_.widthB;
        const double divisor = static_cast<double>(pr_.n - 1);
        const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(u) * kPanelA;
        const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(u) * widthB;
        for (int pa = 0; pa < b.panelsA; ++pa) {
            const int firstA = pa * kPanelA;
            const int firstPanelB = firstA / widthB;
            const int firstB = firstPanelB * widthB;
            const int ld = (b.panelsB - firstPanelB) * widthB;
            kernel_.run(b.packedA.data() + pa * panelSizeA, 1, b.packedB.data() + firstPanelB * panelSizeB,
                        b.panelsB - firstPanelB, u, out_.data());
            for (int c = 0; c < kPanelA && firstA + c < b.width; ++c) {
                const int a = firstA + c;
                const double* o = out_.data() + static_cast<std::ptrdiff_t>(c) * ld;
                for (int r = a; r < b.width; ++r) {
                    const double value = o[r - firstB] / divisor;
                    b.cov(r + 1, a + 1) = value;
                    b.cov(a + 1, r + 1) = value;
                }
            }
        }
        double squares = 0.0;
        for (double v : b.cov.v)
            squares += v * v;
        b.squares = squares;
    }

    // The squared total of the covariances of a block that is centred again
    // on the resample, from the products K of its specimens (see above). K
    // is symmetric: each drawn specimen i takes the part of its row up to
    // the diagonal, against the multiplicities of all n specimens (0 for
    // those not drawn), which is contiguous where gathering the drawn ones
    // would not be, and hands the same products to the others' sums g.
    double SquaresThroughSpecimens(const std::vector<double>& K, int u)
    {
        const int n = pr_.n;
        const double* __restrict m = multiplicities_.data();
        double* __restrict g = partnerWork_.data(); // n sums, one per specimen
        std::fill(g, g + n, 0.0);
        double offDiagonal = 0.0, diagonal = 0.0;
        for (int i = 0; i < u; ++i) {
            const int r = rows_[Size(i)];
            const double* __restrict Kr = K.data() + static_cast<std::ptrdiff_t>(r) * n;
            const double mr = m[r];
            constexpr int kLanes = 8;
            double squares[kLanes] = {}, sums[kLanes] = {};
            int j = 0;
            for (; j + kLanes <= r; j += kLanes)
                for (int l = 0; l < kLanes; ++l) {
                    const double kv = Kr[j + l], mk = m[j + l] * kv;
                    squares[l] += mk * kv;
                    sums[l] += mk;
                    g[j + l] += mr * kv;
                }
            for (int l = 0; j < r; ++j, ++l) {
                const double kv = Kr[j], mk = m[j] * kv;
                squares[l] += mk * kv;
                sums[l] += mk;
                g[j] += mr * kv;
            }
            const double kd = Kr[r];
            offDiagonal += mr * (((squares[0] + squares[1]) + (squares[2] + squares[3])) +
                                 ((squares[4] + squares[5]) + (squares[6] + squares[7])));
            diagonal += mr * mr * kd * kd;
            g[r] += ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7])) +
                    mr * kd;
        }
        const double all = 2.0 * offDiagonal + diagonal;
        double gg = 0.0, mumu = 0.0;
        for (int i = 0; i < u; ++i) {
            const int r = rows_[Size(i)];
            const double gr = g[r] / n;
            gg += m[r] * gr * gr;
            mumu += m[r] * gr;
        }
        mumu /= n;
        const double centred = all - 2.0 * n * gg + static_cast<double>(n) * n * mumu * mumu;
        const double divisor = static_cast<double>(n - 1);
        return centred / (divisor * divisor);
    }

    // v' S v for the covariances S of the block: from the covariances, or as
    // the variance of the scores of the resample's specimens (a block taken
    // through its specimens is not standardised, so a score is the dot of
    // the specimen's row with v less that of the mean).
    double Variance(const BlockWork& b, const double* v, int u)
    {
        if (!b.throughSpecimens)
            return QuadraticForm(b.cov.col(1), b.width, v, b.width, scratch_.data());
        const double centre = Dot(b.mean.data(), v, b.width);
        double s = 0.0;
        for (int j = 0; j < u; ++j) {
            const double t = Dot(b.rows + static_cast<std::ptrdiff_t>(rows_[Size(j)]) * b.width, v, b.width) - centre;
            s += weights_[Size(j)] * t * t;
        }
        return s / (pr_.n - 1);
    }

    const double* CrossColumn(int j) const { return cross_.col(j + 1); } // 0-based, p values

    void Decompose(double* stats)
    {
        const int p = pr_.p, q = pr_.q, k = pr_.k;
        double total = 0.0;
        for (double v : cross_.v)
            total += v * v;
        stats[pr_.rv()] = total / std::sqrt(b1_.squares * b2_.squares);

        // The vectors on the smaller side (block 1 when p <= q): eigenvectors
        // of C C' (or C' C), the largest k first.
        const bool smallIsBlock1 = p <= q;
        SmallSideVectors(smallIsBlock1);
        const BlockWork& smallBlock = smallIsBlock1 ? b1_ : b2_;
        const BlockWork& largeBlock = smallIsBlock1 ? b2_ : b1_;
        for (int l = 0; l < k; ++l) {
            const double* x = gram_.data() + static_cast<std::ptrdiff_t>(order_[Size(l)]) * small_;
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
            const double eSmall = InverseDeviation(Variance(smallBlock, x, u_));
            const double eLarge = InverseDeviation(Variance(largeBlock, y, u_));
            stats[pr_.correlation(l)] = eSmall * w * eLarge;
        }
    }

    // Fills gram_ with the small_ x small_ eigenvectors (column-major) and order_, whose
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
    const CrossKernel kernel_;
    BlockWork b1_, b2_;
    int u_ = 0; // distinct specimens of the resample
    std::vector<int> multiplicity_, rows_;
    std::vector<double> weights_, gathered_, out_;
    Dense cross_; // p x q
    const int small_, large_;
    std::vector<double> gram_, eigenvalues_, work_;
    std::vector<int> order_;
    std::vector<double> partner_, scratch_, partnerWork_;
    std::vector<double> multiplicities_; // multiplicity_ of all n specimens as numbers
};

} // namespace

BootstrapSetup MakeBootstrapSetup(const BootstrapProblem& problem, KernelChoice choice, bool allowThroughSpecimens)
{
    BootstrapSetup setup;
    setup.kernel = SelectCrossKernel(choice);
    auto byRows = [n = problem.n](const Tmatrix& X, int width) {
        std::vector<double> rows(Size(static_cast<long long>(n) * width));
        for (int c = 0; c < width; ++c) {
            const double* x = X.col(c + 1);
            for (int i = 0; i < n; ++i)
                rows[Size(static_cast<long long>(i) * width + c)] = x[i];
        }
        return rows;
    };
    setup.rows1 = byRows(problem.Block1, problem.p);
    setup.rows2 = byRows(problem.Block2, problem.q);
    if (allowThroughSpecimens && UseSpecimens(problem.n, problem.p, problem.standardize1)) {
        setup.throughSpecimens1 = true;
        setup.specimens1 = SpecimenProducts(problem.Block1, problem.n, setup.kernel);
    }
    if (allowThroughSpecimens && UseSpecimens(problem.n, problem.q, problem.standardize2)) {
        setup.throughSpecimens2 = true;
        setup.specimens2 = SpecimenProducts(problem.Block2, problem.n, setup.kernel);
    }
    return setup;
}

std::unique_ptr<PermutationEvaluator> MakeBootstrapEvaluator(const BootstrapProblem& problem,
                                                             const BootstrapSetup& setup)
{
    return std::make_unique<BootstrapEvaluator>(problem, setup);
}

double BootstrapEvaluationCost(const BootstrapProblem& pr, const BootstrapSetup& setup)
{
    const double u = kShareOfSpecimensDrawn * pr.n, p = pr.p, q = pr.q;
    const double small = std::min(p, q), large = std::max(p, q);
    // The cross-covariance, each block's squared total, the Gram matrix and
    // its eigen decomposition, and the k partner vectors with their variances.
    const double within1 = setup.throughSpecimens1 ? 2 * u * u + pr.k * u * p : u * p * p / 2 + pr.k * p * p;
    const double within2 = setup.throughSpecimens2 ? 2 * u * u + pr.k * u * q : u * q * q / 2 + pr.k * q * q;
    return u * p * q + within1 + within2 + small * small * large / 2 + 8 * small * small * small +
           pr.k * small * large;
}

void SummariseReplicates(const BootstrapProblem& problem, const std::vector<double>& observed, int replicates,
                         BootstrapResult& result)
{
    const int width = problem.width();
    const auto limits = [&](int column) {
        return BootstrapLimits(observed[static_cast<std::size_t>(column)], result.values, width, column, replicates);
    };
    for (int l = 0; l < problem.k; ++l) {
        result.singularValues.push_back(limits(problem.singularValue(l)));
        result.percentCovariance.push_back(limits(problem.percentCovariance(l)));
        result.correlations.push_back(limits(problem.correlation(l)));
    }
    result.rv = limits(problem.rv());
}

} // namespace korvane::pls_detail
