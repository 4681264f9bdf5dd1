// The partial-warps driver and the weighted partial-warp scores.
#include "shape/partial_warps.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "shape/internal.h"
#include "shape/thin_plate_spline.h"
#include "shape/warp_scores.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace korvane {

using shape_detail::Points2D;
using shape_detail::RequireFull;
using shape_detail::RequirePoints;

double PartialWarpWeight(double lambda, double alpha)
{
    if (alpha == 0.0)
        return 1.0;
    if (alpha == 1.0)
        return 1.0 / std::sqrt(lambda);
    if (alpha == -1.0)
        return std::sqrt(lambda);
    return std::exp((-alpha / 2.0) * std::log(lambda));
}

std::unique_ptr<Txy> PartialWarpScores(const TSpecimen& specimen, const TSpecimen& consensus, const TVect& energies,
                                       const Tmatrix& warps, double alpha)
{
    const int n = consensus.nLM();
    auto scores = std::make_unique<Txy>(n);
    if (n < 4)
        return scores;
    const int nWarps = n - 3;
    const Tcoords* ref = Points2D(consensus, n);
    const Tcoords* x = Points2D(specimen, n);
    RequireFull(warps, n, nWarps);
    RequirePoints(*scores, nWarps);
    if (energies.n() < nWarps)
        (void)energies.geti(nWarps); // raises

    std::vector<double> dx(static_cast<std::size_t>(n)), dy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        dx[static_cast<std::size_t>(i)] = x[i].x - ref[i].x;
        dy[static_cast<std::size_t>(i)] = x[i].y - ref[i].y;
    }
    for (int j = 1; j <= nWarps; ++j) {
        const double* warp = warps.col(j);
        double sx = 0.0, sy = 0.0;
        for (int i = 0; i < n; ++i) {
            sx += warp[i] * dx[static_cast<std::size_t>(i)];
            sy += warp[i] * dy[static_cast<std::size_t>(i)];
        }
        const double lambda = energies.data()[j - 1];
        const double weight = PartialWarpWeight(lambda, alpha);
        if (!std::isfinite(weight) || !std::isfinite(weight * sx) || !std::isfinite(weight * sy))
            throw EzelException(Format("Partial warp %d cannot be weighted: its bending energy %.5e to the power "
                                       "-alpha/2\n(alpha = %g) is not a finite number.",
                                       j, lambda, alpha));
        scores->data()[j - 1] = Tcoords{weight * sx, weight * sy};
    }
    return scores;
}

namespace {

// "Weight matrix (rows are specimens, cols are x,y pairs)" with the
// specimens' IDs as row labels and 1X, 1Y, ..., (n-3)X, (n-3)Y[, UniX, UniY]
// as column labels.
std::unique_ptr<Tmatrix> NewWeightMatrix(const TdataList& aligned, int n, bool withUniform)
{
    const int nWarps = std::max(n - 3, 0);
    const int cols = 2 * nWarps + (withUniform ? 2 : 0);
    auto W = std::make_unique<Tmatrix>("Weight matrix (rows are specimens, cols are x,y pairs)", Tkind::Rectangular,
                                       aligned.Count(), cols);
    W->RowLabs = std::make_unique<LabelList>();
    for (const auto& s : aligned)
        W->RowLabs->push_back(s->ID());
    W->ColLabs = std::make_unique<LabelList>();
    for (int i = 1; i <= cols; ++i) {
        const int warp = (i + 1) / 2;
        W->ColLabs->push_back((warp > nWarps ? std::string("Uni") : Format("%d", warp)) + (i % 2 ? "X" : "Y"));
    }
    return W;
}

// Relative size of a variation that can only be rounding noise: far above
// the rounding of the superimposition (about 1e-15 of the configurations'
// size), far below any precision landmarks are measured with.
constexpr double kNoiseLevel = 1e-10;

// Sets to exact zeros every column of W whose scores are rounding noise
// around zero for all specimens: identical shapes (or shapes that differ
// only where a column does not look) give scores of about 1e-17 instead of
// 0, which would pass for variation, be standardised into numbers of unit
// size and lead to results that are not numbers. The size of the noise
// follows the weights of the columns: the warps are unit vectors scaled by
// their bending-energy weights; the uniform scores are projections of the
// displacements on directions of the configuration's size, except the
// affine ones, which are logarithms of a strain ratio (no unit). A column
// with any score above its noise level is left exactly as it is.
void ZeroRoundingNoise(Tmatrix& W, const TSpecimen& consensus, const TVect& energies, double alpha,
                       TUniformMethod method)
{
    const int n = consensus.nLM();
    const Tcoords* ref = Points2D(consensus, n);
    double size = 0.0;
    for (int i = 0; i < n; ++i)
        size += ref[i].x * ref[i].x + ref[i].y * ref[i].y;
    size = std::sqrt(size);
    const int nWarpColumns = 2 * std::max(n - 3, 0);
    for (int c = 1; c <= W.nCols(); ++c) {
        double scale = 1.0;
        if (c <= nWarpColumns)
            scale = PartialWarpWeight(energies.geti((c + 1) / 2), alpha) * size;
        else if (method != TUniformMethod::uni_Affine)
            scale = size * std::max(1.0, size);
        double* x = W.col(c);
        bool noise = true;
        for (int s = 0; s < W.nRows() && noise; ++s)
            noise = std::abs(x[s]) <= kNoiseLevel * scale;
        if (noise)
            std::fill(x, x + W.nRows(), 0.0);
    }
}

void ReportEnergies(const AddProc& report, int n, const TVect& energies)
{
    report(" ");
    if (n < 4) {
        report("No principal warps because only 3 landmarks.");
        return;
    }
    report("Eigenvalues for each principal warp:");
    report(Format("%3s %12s", "i", "Lambda"));
    for (int j = 1; j <= n - 3; ++j)
        report(Format("%3d %12.5e", j, energies.geti(j)));
    report("");
}

void Compute(const TdataList& aligned, const TSpecimen& consensus, Progress& gauge, TUniformMethod method,
             double alpha, PartialWarpsResult& out)
{
    const int n = consensus.nLM();
    out.nLM = n;

    LFactors factors = BuildLMatrix(consensus);
    out.L = std::move(factors.L);
    const std::unique_ptr<TiVect>& indx = factors.indx;
    out.Linv = std::make_unique<Tmatrix>("L inverse matrix", Tkind::dSymmetric, n + 3, n + 3);
    ComputeLInverse(n, *out.L, *indx, *out.Linv, gauge);
    gauge.SetGauge(40);

    BendingEigen eigen = SymmetricEigen(n, *out.Linv, gauge);
    out.warps = std::move(eigen.warps);
    out.energies = std::move(eigen.energies);
    gauge.SetGauge(60);

    out.W = NewWeightMatrix(aligned, n, method != TUniformMethod::uni_none);
    Tmatrix& W = *out.W;
    out.reached = PartialWarpsResult::Part::Energies;

    if (n > 3)
        shape_detail::WeightedWarpScores(aligned, consensus, *out.energies, *out.warps, alpha, W);
    gauge.SetGauge(90);

    if (method == TUniformMethod::uni_complement && n == 3) {
        // Nothing is left to sweep: the complement of no warps is everything.
        out.uniformChangedToRegression = true;
        method = TUniformMethod::uni_regression;
    }
    out.uniformMethod = method;
    out.reached = PartialWarpsResult::Part::Uniform;
    const int d = 2 * std::max(n - 3, 0);
    switch (method) {
    case TUniformMethod::uni_Affine: {
        const std::unique_ptr<Tmatrix> linv21 = ComputeLinv21(n, *out.L, *indx, gauge);
        AffineUniform(aligned, *linv21, consensus, W);
        break;
    }
    case TUniformMethod::uni_Bookstein96:
    case TUniformMethod::uni_complement:
    case TUniformMethod::uni_regression:
        out.uniformCoeffs = UniformComponent(method, consensus, aligned, d, W, *out.warps, gauge);
        break;
    case TUniformMethod::uni_none:
        break;
    }
    ZeroRoundingNoise(W, consensus, *out.energies, alpha, method);
    gauge.SetGauge(100);
}

} // namespace

PartialWarpsResult ComputePartialWarps(const TdataList& aligned, const TSpecimen& consensus,
                                       const PartialWarpsOptions& options, Progress& gauge)
{
    GaugeGuard gaugeShown(gauge);
    BusyGuard busy(gauge);
    gauge.SetGauge(0);
    PartialWarpsResult out;
    try {
        Compute(aligned, consensus, gauge, options.uniformMethod, options.alpha, out);
    } catch (const std::bad_alloc&) {
        try {
            throw EzelException("Out of memory allocating matrices");
        } catch (...) {
            StopStage(std::move(out));
        }
    } catch (...) {
        StopStage(std::move(out));
    }
    return out;
}

void ReportPartialWarps(const PartialWarpsResult& result, const AddProc& report)
{
    if (!report || result.reached < PartialWarpsResult::Part::Energies)
        return;
    ReportEnergies(report, result.nLM, *result.energies);
    if (result.reached < PartialWarpsResult::Part::Uniform)
        return;
    if (result.uniformChangedToRegression)
        report("Uniform method changed to regression because nLM=3");
    ReportUniformMethod(result.uniformMethod, report);
}

} // namespace korvane
