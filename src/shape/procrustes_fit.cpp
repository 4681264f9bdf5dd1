// The fits of one configuration onto another, the principal-axes rotation of
// the consensus and the two tangent projections.
#include "shape/procrustes.h"

#include "model/ezel_exception.h"
#include "numeric/decompositions.h"
#include "numeric/matrix_algebra.h"
#include "shape/internal.h"

#include <cmath>

namespace korvane {

using shape_detail::Points2D;
using shape_detail::RequirePoints;

// --- two dimensions: similarity fit -------------------------------------------------

void FitToReference(const Txy& configuration, const TSpecimen& reference, Txy& result)
{
    const int n = reference.nLM();
    const Tcoords* ref = Points2D(reference, n);
    RequirePoints(configuration, n);
    RequirePoints(result, n);
    const Tcoords* src = configuration.data();

    double meanX = 0.0, meanY = 0.0;
    for (int i = 0; i < n; ++i)
        meanX += src[i].x, meanY += src[i].y;
    meanX /= n, meanY /= n;

    // With z = x + iy (the centred configuration) and w = u + iv (the
    // reference about its stored centroid), g + ih = sum(conj(z) w) / sum|z|^2
    // is the complex regression coefficient of w on z.
    const double cx = reference.Centroid().x, cy = reference.Centroid().y;
    double b = 0.0, gSum = 0.0, hSum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = src[i].x - meanX, y = src[i].y - meanY;
        const double u = ref[i].x - cx, v = ref[i].y - cy;
        b += x * x + y * y;
        gSum += u * x + v * y;
        hSum += v * x - u * y;
    }
    // Points that all coincide have no direction to fit: 0/0.
    if (b == 0.0)
        throw EPlatformError("Invalid floating point operation");
    const double g = gSum / b, h = hSum / b;

    Tcoords* out = result.data();
    for (int i = 0; i < n; ++i) {
        const double x = src[i].x - meanX, y = src[i].y - meanY;
        out[i] = Tcoords{g * x - h * y + cx, h * x + g * y + cy};
    }
}

std::unique_ptr<Txy> FitToReference(const Txy& configuration, const TSpecimen& reference)
{
    auto result = std::make_unique<Txy>(reference.nLM());
    FitToReference(configuration, reference, *result);
    return result;
}

// --- three dimensions: rotation -----------------------------------------------------

namespace {

double Det3(const Tmatrix& m)
{
    auto a = [&](int i, int j) { return m.Getij(i, j); };
    return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) - a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
           a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

double Det(const Tmatrix& m) // 2 x 2 or 3 x 3
{
    if (m.nRows() == 2)
        return m.Getij(1, 1) * m.Getij(2, 2) - m.Getij(1, 2) * m.Getij(2, 1);
    return Det3(m);
}

void NegateColumn(Tmatrix& m, int j)
{
    for (int i = 1; i <= m.nRows(); ++i)
        m.Putij(i, j, -m.Getij(i, j));
}

double Coordinate(const Tcoords3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }

// The rotation H minimising |Y - X H|. With Y'X = U W V', X'Y = V W U' and
// H = V U'. Should either factor be improper, its third column (that of the
// smallest singular value, as the values come sorted) is negated; when both
// are, H is already proper and nothing changes.
std::unique_ptr<Tmatrix> OptimalRotation(int n, const Txyz& X, const Txyz& Y)
{
    RequirePoints(X, n);
    RequirePoints(Y, n);
    auto ytx = std::make_unique<Tmatrix>("YtX", Tkind::Rectangular, 3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double s = 0.0;
            for (int p = 0; p < n; ++p)
                s += Coordinate(Y.data()[p], i) * Coordinate(X.data()[p], j);
            ytx->Putij(i, j, s);
        }
    std::unique_ptr<TVect> w;
    auto v = std::make_unique<Tmatrix>("V", Tkind::Rectangular, 3, 3);
    SVD(ytx, 3, 3, w, v);
    if (Det3(*ytx) < 0.0)
        NegateColumn(*ytx, 3);
    if (Det3(*v) < 0.0)
        NegateColumn(*v, 3);
    auto h = std::make_unique<Tmatrix>("H", Tkind::Rectangular, 3, 3);
    MultABt(*v, *ytx, h);
    return h;
}

// result := X H, row by row, so that result may be X.
void Rotate(int n, const Txyz& X, const Tmatrix& H, Txyz& result)
{
    double h[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h[i][j] = H.Getij(i + 1, j + 1);
    for (int p = 0; p < n; ++p) {
        const Tcoords3 x = X.data()[p];
        result.data()[p] = Tcoords3{x.x * h[0][0] + x.y * h[1][0] + x.z * h[2][0],
                                    x.x * h[0][1] + x.y * h[1][1] + x.z * h[2][1],
                                    x.x * h[0][2] + x.y * h[1][2] + x.z * h[2][2]};
    }
}

} // namespace

void RotateOnto(int n, const Txyz& X, const Txyz& Y, Txyz& result)
{
    RequirePoints(result, n);
    const auto h = OptimalRotation(n, X, Y);
    Rotate(n, X, *h, result);
}

std::unique_ptr<Txyz> RotateOnto(int n, const Txyz& X, const Txyz& Y)
{
    auto result = std::make_unique<Txyz>(n);
    RotateOnto(n, X, Y, *result);
    return result;
}

void ProcrustesDistance(int n, const Txyz& X, const Txyz& Y, double& rho, double& d)
{
    Txyz rotated(n);
    RotateOnto(n, X, Y, rotated);
    double sum = 0.0;
    for (int p = 0; p < n; ++p) {
        const Tcoords3 a = Y.data()[p], b = rotated.data()[p];
        sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    }
    d = std::sqrt(sum);
    rho = 2.0 * std::asin(d / 2.0);
}

// --- principal axes ---------------------------------------------------------------------

std::unique_ptr<Tmatrix> PrincipalAxes(TSpecimen& consensus)
{
    std::unique_ptr<Tmatrix> right;
    const int n = consensus.nLM(), dims = consensus.nDims();
    // The centred coordinates scaled to unit total sum of squares.
    auto left = std::make_unique<Tmatrix>("left", Tkind::Rectangular, n, dims);
    double total = 0.0;
    for (int l = 1; l <= dims; ++l) {
        double mean = 0.0;
        for (int m = 1; m <= n; ++m)
            mean += consensus.getXY3(m, l);
        mean /= n;
        for (int m = 1; m <= n; ++m) {
            const double c = consensus.getXY3(m, l) - mean;
            left->Putij(m, l, c);
            total += c * c;
        }
    }
    // A configuration collapsed to a point has no axes: 0/0.
    if (total == 0.0)
        throw EPlatformError("Invalid floating point operation");
    left->ScalarMult(1.0 / std::sqrt(total));

    std::unique_ptr<TVect> w;
    right = std::make_unique<Tmatrix>("right", Tkind::Rectangular, dims, dims);
    SVD(left, n, dims, w, right);
    Tmatrix& u = *left;
    Tmatrix& v = *right;
    // The signs of a singular pair are arbitrary; fix them so that the first
    // axis points along +x of the old frame as far as it can, and never let
    // the rotation become a reflection.
    if (v.Getij(1, 1) < 0.0) {
        NegateColumn(v, 1);
        NegateColumn(u, 1);
    }
    if (v.Getij(2, 2) < 0.0) {
        NegateColumn(v, 2);
        NegateColumn(u, 2);
    }
    if (Det(v) < 0.0)
        NegateColumn(u, 2);
    for (int m = 1; m <= n; ++m)
        for (int l = 1; l <= dims; ++l)
            consensus.putXY3(m, l, u.Getij(m, l) * w->geti(l));
    return right;
}

// --- tangent projections -------------------------------------------------------------

namespace {

// Calls f(x, c) for every coordinate x of the specimen and the matching
// coordinate c of the consensus.
template <class F>
void EachCoordinatePair(TSpecimen& s, const TSpecimen& consensus, F&& f)
{
    const int n = consensus.nLM();
    if (consensus.nDims() == 2) {
        const Tcoords* c = Points2D(consensus, n);
        Tcoords* x = Points2D(s, n);
        for (int i = 0; i < n; ++i) {
            f(x[i].x, c[i].x);
            f(x[i].y, c[i].y);
        }
    } else {
        for (int i = 1; i <= n; ++i)
            for (int l = 1; l <= 3; ++l) {
                double x = s.getXY3(i, l);
                f(x, consensus.getXY3(i, l));
                s.putXY3(i, l, x);
            }
    }
}

} // namespace

void ProjectOrthogonal(TdataList& aligned, const TSpecimen& consensus)
{
    for (const auto& specimen : aligned) {
        double s = 0.0;
        EachCoordinatePair(*specimen, consensus, [&](double& x, double c) { s += x * c; });
        const double f = 1.0 - s;
        EachCoordinatePair(*specimen, consensus, [&](double& x, double c) { x += f * c; });
    }
}

void ProjectStereographic(TdataList& aligned, const TSpecimen& consensus)
{
    for (const auto& specimen : aligned) {
        double sum = 0.0;
        EachCoordinatePair(*specimen, consensus, [&](double& x, double c) { sum += (x - c) * (x - c); });
        const double rho = 2.0 * std::asin(std::sqrt(sum) / 2.0);
        const double cosRho = std::cos(rho);
        if (cosRho > 0.0)
            EachCoordinatePair(*specimen, consensus, [&](double& x, double) { x /= cosRho; });
    }
}

} // namespace korvane
