// The two uniform (affine) columns of the weight matrix, by the four methods.
#include "shape/partial_warps.h"

#include "model/ezel_exception.h"
#include "numeric/decompositions.h"
#include "numeric/matrix_algebra.h"
#include "shape/internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvane {

using shape_detail::Points2D;
using shape_detail::RequireFull;

namespace {

std::unique_ptr<Tmatrix> NewMatrix(const char* comment, int rows, int cols)
{
    return std::make_unique<Tmatrix>(comment, Tkind::Rectangular, rows, cols);
}

void CreateCoefficients(std::unique_ptr<Tmatrix>& coeffs, const char* comment, int n)
{
    if (!coeffs)
        coeffs = NewMatrix(comment, 2 * n, 2);
    RequireFull(*coeffs, 2 * n, 2);
}

// Calls f(s, dx, dy) for each specimen s (1-based) with its displacements
// from the consensus, dx[i-1] = x_i - X_i and dy[i-1] = y_i - Y_i.
template <class F>
void EachDisplacement(const TdataList& aligned, const TSpecimen& consensus, F&& f)
{
    const int n = consensus.nLM();
    const Tcoords* ref = Points2D(consensus, n);
    std::vector<double> dx(static_cast<std::size_t>(n)), dy(static_cast<std::size_t>(n));
    int s = 0;
    for (const auto& specimen : aligned) {
        const Tcoords* x = Points2D(*specimen, n);
        for (int i = 0; i < n; ++i) {
            dx[static_cast<std::size_t>(i)] = x[i].x - ref[i].x;
            dy[static_cast<std::size_t>(i)] = x[i].y - ref[i].y;
        }
        f(++s, dx.data(), dy.data());
    }
}

// W[s][d+1] := U[s][1] w[1], W[s][d+2] := U[s][2] w[2]: the specimens' scores
// on the two leading singular directions.
void LeadingScores(const Tmatrix& u, const TVect& w, int nSpecimens, Tmatrix& W, int d)
{
    for (int s = 1; s <= nSpecimens; ++s) {
        W.Putij(s, d + 1, u.Getij(s, 1) * w.geti(1));
        W.Putij(s, d + 2, u.Getij(s, 2) * w.geti(2));
    }
}

// Linearised Procrustes estimate of the uniform component.
void Bookstein96(int n, std::unique_ptr<Tmatrix>& coeffs, Tmatrix& W, const TSpecimen& consensus,
                 const TdataList& aligned, int d)
{
    const Tcoords* ref = Points2D(consensus, n);
    double alpha = 0.0, beta = 0.0;
    for (int i = 0; i < n; ++i) {
        alpha += ref[i].x * ref[i].x;
        beta += ref[i].y * ref[i].y;
    }
    const double gamma = std::sqrt(alpha * beta);
    CreateCoefficients(coeffs, "uni coeffs", n);
    double* c1 = coeffs->col(1);
    double* c2 = coeffs->col(2);
    for (int i = 0; i < n; ++i) {
        c1[i] = alpha * ref[i].y / gamma;
        c2[i] = -beta * ref[i].x / gamma;
        c1[n + i] = beta * ref[i].x / gamma;
        c2[n + i] = alpha * ref[i].y / gamma;
    }
    EachDisplacement(aligned, consensus, [&](int s, const double* dx, const double* dy) {
        double u1 = 0.0, u2 = 0.0;
        for (int i = 0; i < n; ++i) {
            u1 += c1[i] * dx[i] + c1[n + i] * dy[i];
            u2 += c2[i] * dx[i] + c2[n + i] * dy[i];
        }
        W.Putij(s, d + 1, u1);
        W.Putij(s, d + 2, u2);
    });
}

// The displacements projected onto the complement of the non-affine warps
// (the span of 1, X and Y), then their two leading singular directions.
void Complement(int n, std::unique_ptr<Tmatrix>& coeffs, Tmatrix& W, Tmatrix& warps, const TSpecimen& consensus,
                const TdataList& aligned, int d, Progress& progress)
{
    const int m = aligned.Count();
    warps.setNCols(n - 3);
    std::unique_ptr<Tmatrix> sweep;
    Sweep(warps, sweep, progress);
    auto i2 = NewMatrix("I2", 2, 2);
    i2->Putij(1, 1, 1.0);
    i2->Putij(2, 2, 1.0);
    std::unique_ptr<Tmatrix> k;
    Kron(*sweep, *i2, k);
    sweep.reset();

    // Displacements interleaved as x_1, y_1, x_2, y_2, ... to match the
    // Kronecker product with I2.
    auto v = NewMatrix("V", m, 2 * n);
    EachDisplacement(aligned, consensus, [&](int s, const double* dx, const double* dy) {
        for (int i = 1; i <= n; ++i) {
            v->col(2 * i - 1)[s - 1] = dx[i - 1];
            v->col(2 * i)[s - 1] = dy[i - 1];
        }
    });
    std::unique_ptr<Tmatrix> h;
    MultAB(*v, *k, h, progress);
    v.reset();
    k.reset();

    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> r;
    SVD(h, m, 2 * n, w, r);
    CreateCoefficients(coeffs, "unifcoeffs", n);
    for (int i = 1; i <= n; ++i) {
        coeffs->Putij(i, 1, r->Getij(2 * i - 1, 1));
        coeffs->Putij(i, 2, r->Getij(2 * i - 1, 2));
        coeffs->Putij(n + i, 1, r->Getij(2 * i, 1));
        coeffs->Putij(n + i, 2, r->Getij(2 * i, 2));
    }
    LeadingScores(*h, *w, m, W, d);
}

// The displacements regressed (without intercept) on the consensus
// coordinates, then the two leading singular directions of the fitted values.
void Regression(int n, std::unique_ptr<Tmatrix>& coeffs, Tmatrix& W, const TSpecimen& consensus,
                const TdataList& aligned, int d, Progress& progress)
{
    const int m = aligned.Count();
    const Tcoords* ref = Points2D(consensus, n);
    auto refMx = NewMatrix("RefMx", 2, n);
    for (int i = 1; i <= n; ++i) {
        refMx->Putij(1, i, ref[i - 1].x);
        refMx->Putij(2, i, ref[i - 1].y);
    }
    auto xtx = NewMatrix("XtX", 2, 2);
    MultAAt(*refMx, xtx, progress);
    std::unique_ptr<Tmatrix> xtxInverse;
    Inverse(*xtx, xtxInverse, progress);
    auto qq = NewMatrix("QQ", 2, n);
    MultAB(*xtxInverse, *refMx, qq, progress);
    xtx.reset();
    xtxInverse.reset();

    auto b = NewMatrix("B", m, 4);
    EachDisplacement(aligned, consensus, [&](int s, const double* dx, const double* dy) {
        double b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double q1 = qq->Getij(1, i), q2 = qq->Getij(2, i);
            b1 += q1 * dx[i - 1];
            b2 += q2 * dx[i - 1];
            b3 += q1 * dy[i - 1];
            b4 += q2 * dy[i - 1];
        }
        b->Putij(s, 1, b1);
        b->Putij(s, 2, b2);
        b->Putij(s, 3, b3);
        b->Putij(s, 4, b4);
    });
    qq.reset();

    auto yhat = NewMatrix("Yhat", m, 2 * n);
    for (int s = 1; s <= m; ++s)
        for (int i = 1; i <= n; ++i) {
            const double x = ref[i - 1].x, y = ref[i - 1].y;
            yhat->Putij(s, i, b->Getij(s, 1) * x + b->Getij(s, 2) * y);
            yhat->Putij(s, n + i, b->Getij(s, 3) * x + b->Getij(s, 4) * y);
        }
    b.reset();
    refMx.reset();

    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> r;
    SVD(yhat, m, 2 * n, w, r);
    CreateCoefficients(coeffs, "unifcoeffs", n);
    for (int i = 1; i <= 2 * n; ++i) {
        coeffs->Putij(i, 1, r->Getij(i, 1));
        coeffs->Putij(i, 2, r->Getij(i, 2));
    }
    LeadingScores(*yhat, *w, m, W, d);
}

} // namespace

std::unique_ptr<Tmatrix> UniformComponent(TUniformMethod method, const TSpecimen& consensus, const TdataList& aligned,
                                          int d, Tmatrix& W, Tmatrix& warps, Progress& progress)
{
    const int n = consensus.nLM();
    std::unique_ptr<Tmatrix> coeffs;
    switch (method) {
    case TUniformMethod::uni_Bookstein96:
        Bookstein96(n, coeffs, W, consensus, aligned, d);
        break;
    case TUniformMethod::uni_complement:
        Complement(n, coeffs, W, warps, consensus, aligned, d, progress);
        break;
    case TUniformMethod::uni_regression:
        Regression(n, coeffs, W, consensus, aligned, d, progress);
        break;
    case TUniformMethod::uni_none:
    case TUniformMethod::uni_Affine:
        break;
    }
    return coeffs;
}

void ReportUniformMethod(TUniformMethod method, const AddProc& report)
{
    const std::vector<const char*> lines = [method]() -> std::vector<const char*> {
        switch (method) {
        case TUniformMethod::uni_Affine:
            return {"Uniform estimation method: zel affine", " "};
        case TUniformMethod::uni_Bookstein96:
            return {"", "Bookstein (1996) linearized Procrustes estimate of uniform",
                    "component using specimens fitted by least-squares to reference.",
                    "Reference must have been rotated to its principal axes."};
        case TUniformMethod::uni_complement:
            return {"", "Uniform component estimated by sweeping the partial warps",
                    "from the projections of the aligned coordinates into the",
                    "tangent space and then using SVD to extract the non-singular", "dimensions.", " "};
        case TUniformMethod::uni_regression:
            return {"", "Uniform component estimated by regression of the",
                    "projections of the aligned coordinates into the",
                    "tangent space and then using SVD to extract the ", "non-singular dimensions.", " "};
        case TUniformMethod::uni_none:
            break;
        }
        return {};
    }();
    if (report)
        for (const char* line : lines)
            report(line);
}

void AffineStrain(double a11, double a12, double a21, double a22, double& ratio, double& direction)
{
    const double t = a11 * a11 + a12 * a12 + a21 * a21 + a22 * a22;
    const double p = a11 * a11 + a21 * a21;
    const double q = a12 * a12 + a22 * a22;
    const double e = a11 * a12 + a21 * a22;
    // lambda = (t + sqrt(t^2 - 4(pq - e^2)))/2, the larger eigenvalue of J'J,
    // with the root written as sqrt((p - q)^2 + 4e^2): the same number,
    // without the cancellation of t^2 against 4pq and never the root of a
    // negative one.
    const double root = std::hypot(p - q, 2.0 * e);
    const double lambda = (t + root) / 2.0;
    // direction = e/(lambda - p) = (lambda - q)/e is the cotangent of the
    // angle of the axis of greatest stretch, (e, lambda - p) being its
    // eigenvector. Of the two equal quotients the one whose difference does
    // not cancel is formed: lambda - p = (q - p + root)/2 vanishes for a
    // stretch along x, where lambda - q = (p - q + root)/2 does not. When e
    // is 0 as well: a similarity (p = q) strains in no direction and takes 0;
    // a stretch along x (p > q) takes the limit +infinity, whose 2 arctan is
    // pi; a stretch along y (p < q) gives 0 by the formula.
    if (p >= q)
        direction = e != 0.0 ? (p - q + root) / (2.0 * e)
                             : (p == q ? 0.0 : std::numeric_limits<double>::infinity());
    else
        direction = 2.0 * e / (q - p + root);
    const double sigma1 = std::sqrt(lambda);
    const double sigma2 = std::sqrt(std::max(0.0, t - lambda));
    ratio = sigma2 > 0.0 ? std::sqrt(sigma1 / sigma2) : 99.0;
}

void AffineUniform(const TdataList& aligned, const Tmatrix& Linv21, const TSpecimen& consensus, Tmatrix& W)
{
    const int n = consensus.nLM();
    const int d = 2 * std::max(n - 3, 0);
    RequireFull(Linv21, 3, n);
    int s = 0;
    for (const auto& specimen : aligned) {
        ++s;
        const Tcoords* x = Points2D(*specimen, n);
        // Rows 2 and 3 of the affine part: the coefficients of x and of y.
        double a11 = 0.0, a12 = 0.0, a21 = 0.0, a22 = 0.0;
        for (int j = 1; j <= n; ++j) {
            const double* c = Linv21.col(j);
            a11 += c[1] * x[j - 1].x;
            a12 += c[2] * x[j - 1].x;
            a21 += c[1] * x[j - 1].y;
            a22 += c[2] * x[j - 1].y;
        }
        double ratio = 0.0, direction = 0.0;
        AffineStrain(a11, a12, a21, a22, ratio, direction);
        const double angle = 2.0 * std::atan(direction);
        W.Putij(s, d + 1, std::log(ratio) * std::cos(angle));
        W.Putij(s, d + 2, std::log(ratio) * std::sin(angle));
    }
}

} // namespace korvane
