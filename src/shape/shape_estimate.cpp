// Predicted shapes and the spline coefficients of a prediction.
#include "shape/shape_estimate.h"

#include "shape/internal.h"
#include "shape/procrustes.h"
#include "shape/thin_plate_spline.h"

#include <cmath>
#include <vector>

namespace korvane {

using shape_detail::Points2D;
using shape_detail::RequireFull;
using shape_detail::RequirePoints;

// Turns partial-warp scores into landmark positions and handles the spline coefficients that
// express such a change. EstimateShape adds warp and uniform displacements to the consensus, the
// latter along the directions MakeUvec builds. Its landmarks can serve as the target of
// SplineCoefficients, whose output MagnifySplineCoefficients can rescale in place before
// FittedSplineImage carries the reference through it. Nothing is kept between calls, and a
// coefficient array holds the n kernel weights first and the three affine entries last.
std::unique_ptr<Tmatrix> MakeUvec(const TSpecimen& consensus)
{
    const int n = consensus.nLM();
    const Tcoords* p = Points2D(consensus, n);
    auto uvec = std::make_unique<Tmatrix>("Uvec", Tkind::Rectangular, 2 * n, 2);
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += p[i].x * p[i].x;
        sy += p[i].y * p[i].y;
    }
    // All landmarks on the x axis: the directions degenerate, but stay finite.
    if (sy == 0.0)
        sy = 1e-20;
    // This ratio gives both columns the squared length Sx + Sy, and their dot product cancels term
    // by term. With Sx = 4 and Sy = 1, c is 2 and each column sums to 4 * 1 + 4 / 4 = 5.
    const double c = std::sqrt(sx / sy);
    double* col1 = uvec->col(1);
    double* col2 = uvec->col(2);
    for (int i = 0; i < n; ++i) {
        col1[i] = c * p[i].y;
        col1[n + i] = p[i].x / c;
        col2[i] = -p[i].x / c;
        col2[n + i] = c * p[i].y;
    }
    return uvec;
}

std::unique_ptr<TSpecimen> EstimateShape(const TSpecimen& consensus, const TVect& pw, const Tmatrix& warps,
                                         double alpha, const TVect& energies, const Tmatrix* uvec)
{
    const int n = consensus.nLM();
    const int m = n - 3;
    const Tcoords* ref = Points2D(consensus, n);
    // With three landmarks m is 0: there are no warps, so neither warps nor energies is read.
    if (m > 0) {
        RequireFull(warps, n, m);
        (void)pw.geti(2 * m);       // raises when the scores are too few
        (void)energies.geti(m);
    }
    const bool uniform = alpha == 0.0 && uvec != nullptr;
    if (uniform) {
        RequireFull(*uvec, 2 * n, 2);
        (void)pw.geti(2 * m + 2);
    }

    // The x and y score of each warp, back on the scale of the raw
    // projections.
    std::vector<double> sx(static_cast<std::size_t>(std::max(m, 0))), sy(sx.size());
    for (int j = 1; j <= m; ++j) {
        // Skipping the power at alpha 0 keeps an energy of 0 from producing 0 * -inf, a NaN.
        // Otherwise alpha 1 and energy 4 give exp(0.5 ln 4) = 2.
        double w = 1.0;
        if (alpha != 0.0)
            w = std::exp((alpha / 2.0) * std::log(energies.geti(j)));
        sx[static_cast<std::size_t>(j - 1)] = w * pw.geti(2 * j - 1);
        sy[static_cast<std::size_t>(j - 1)] = w * pw.geti(2 * j);
    }

    auto out = std::make_unique<TSpecimen>(n, 2);
    Tcoords* est = out->xy()->data();
    for (int i = 0; i < n; ++i) {
        double dx = 0.0, dy = 0.0;
        for (int j = 0; j < m; ++j) {
            const double v = warps.col(j + 1)[i];
            dx += v * sx[static_cast<std::size_t>(j)];
            dy += v * sy[static_cast<std::size_t>(j)];
        }
        if (uniform) {
            const double u1 = pw.geti(2 * m + 1), u2 = pw.geti(2 * m + 2);
            dx += u1 * uvec->col(1)[i] + u2 * uvec->col(2)[i];
            dy += u1 * uvec->col(1)[n + i] + u2 * uvec->col(2)[n + i];
        }
        est[i] = Tcoords{ref[i].x + dx, ref[i].y + dy};
    }
    // The coordinates went in through a raw pointer, so these wait until every landmark is in
    // place.
    out->Centroids();
    out->MinMax();
    return out;
}

void SplineCoefficients(const Txy& target, const Tmatrix& Linv, Txy& coeffs)
{
    const int n = target.n();
    const int size = n + 3;
    RequireFull(Linv, size, size);
    RequirePoints(coeffs, size);
    const Tcoords* t = target.data();
    Tcoords* c = coeffs.data();
    for (int b = 1; b <= size; ++b) {
        const double* column = Linv.col(b); // Linv[i][b], i = 1..n+3
        double x = 0.0, y = 0.0;
        // Three zero rows follow the target in the spline system, so rows beyond n add nothing.
        // Reading down column b instead of along row b relies on the inverse of the symmetric L
        // being symmetric.
        for (int i = 0; i < n; ++i) {
            x += t[i].x * column[i];
            y += t[i].y * column[i];
        }
        c[b - 1] = Tcoords{x, y};
    }
}

void IdentitySplineCoefficients(int n, Txy& coeffs)
{
    RequirePoints(coeffs, n + 3);
    Tcoords* c = coeffs.data();
    for (int b = 0; b < n + 3; ++b)
        c[b] = Tcoords{};
    c[n + 1].x = 1.0;
    c[n + 2].y = 1.0;
}

void MagnifySplineCoefficients(int n, double factor, Txy& coeffs)
{
    RequirePoints(coeffs, n + 3);
    // Returning early matters because id + (c - id) can round to something other than c.
    if (factor == 1.0)
        return;
    Txy identity(n + 3);
    IdentitySplineCoefficients(n, identity);
    Tcoords* c = coeffs.data();
    const Tcoords* id = identity.data();
    for (int b = 0; b < n + 3; ++b) {
        // A coefficient of 1.5 whose identity value is 1 becomes 1 + 2 * 0.5 = 2 at factor 2;
        // factor 0 gives the identity back.
        c[b].x = id[b].x + factor * (c[b].x - id[b].x);
        c[b].y = id[b].y + factor * (c[b].y - id[b].y);
    }
}

SplineImage FittedSplineImage(const TSpecimen& reference, const Txy& coefficients)
{
    const int n = reference.nLM();
    const Tcoords* p = Points2D(reference, n);
    SplineImage out;
    out.images = std::make_unique<Txy>(n);
    Tcoords* image = out.images->data();
    for (int i = 0; i < n; ++i) {
        // SplineMap writes nothing when there are no coefficient points, so this leaves the
        // landmark as its own image.
        image[i] = p[i];
        SplineMap(reference, &coefficients, p[i].x, p[i].y, image[i].x, image[i].y);
    }
    out.fitted = FitToReference(*out.images, reference);
    return out;
}

} // namespace korvane
