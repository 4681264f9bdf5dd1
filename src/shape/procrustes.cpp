// The consensus driver: GPA passes, the final turn and projection, the report
// and the extent of the aligned data.
#include "shape/procrustes.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace korvane {

namespace {

constexpr double kConvergence = 1e-7;
constexpr int kMaxPasses = 16;
constexpr int kPassesPerBreath = 10;

} // namespace

std::string ScalingMethodText(TScaleAlignedMethod method)
{
    switch (method) {
    case TScaleAlignedMethod::CosRho:
        return "Alignment scaling method = cos(rho)";
    case TScaleAlignedMethod::UnitCentroidSize:
        return "Alignment scaling method = unit centroid size";
    case TScaleAlignedMethod::None:
        break;
    }
    return "Alignment scaling method = none";
}

std::string ProjectionMethodText(TProjectionMethod method)
{
    switch (method) {
    case TProjectionMethod::Orthogonal:
        return "Alignment projection method = orthogonal";
    case TProjectionMethod::Stereographic:
        return "Alignment projection method = stereographic";
    case TProjectionMethod::None:
        break;
    }
    return "Alignment projection method = none";
}

namespace {

// A new aligned specimen for input specimen k (1-based), appended to the list.
TSpecimen& AddAligned(TdataList& aligned, const TSpecimen& input, int k)
{
    auto s = std::make_unique<TSpecimen>(input.nLM(), input.nDims());
    s->setID(input.ID().empty() ? Format("Aligned %d", k) : input.ID());
    s->setComment(input.comment());
    s->setOrigScale(input.OrigScale());
    return aligned.Add(std::move(s));
}

// The aligned specimen := the input fitted onto the consensus. In 2-D the
// similarity fit leaves the size cos(rho), which unit centroid size then sets
// to 1; in 3-D the rotation keeps the input's unit size, which is scaled to
// cos(rho) for the other methods.
void Align(const TSpecimen& input, const TSpecimen& consensus, TScaleAlignedMethod scaling, TSpecimen& result)
{
    if (input.nDims() != consensus.nDims())
        (void)input.getXY3(1, consensus.nDims()); // raises the index error of the missing axis
    if (consensus.nDims() == 2) {
        if (!input.xy() || !result.xy())
            (void)input.GetXY(1); // raises
        FitToReference(*input.xy(), consensus, *result.xy());
        if (scaling == TScaleAlignedMethod::UnitCentroidSize)
            result.Normalize();
        else
            result.Center();
    } else {
        const int n = consensus.nLM();
        if (!input.xyz() || !consensus.xyz() || !result.xyz())
            (void)input.getXY3(1, 3); // raises
        RotateOnto(n, *input.xyz(), *consensus.xyz(), *result.xyz());
        if (scaling != TScaleAlignedMethod::UnitCentroidSize) {
            // d = |Y - X H| of the rotation just found: ProcrustesDistance
            // without a second decomposition.
            double sum = 0.0;
            for (int p = 0; p < n; ++p) {
                const Tcoords3 a = consensus.xyz()->data()[p], b = result.xyz()->data()[p];
                sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
            }
            const double rho = 2.0 * std::asin(std::sqrt(sum) / 2.0);
            result.Mult(std::cos(rho));
        }
    }
    result.Centroids();
}

// Turns a specimen by 180 degrees about the axis normal to its first two
// axes: x and y change sign (in 2-D, every coordinate); a 3-D specimen keeps
// its handedness.
void Turn180(TSpecimen& s)
{
    for (int i = 1; i <= s.nLM(); ++i)
        for (int l = 1; l <= 2; ++l)
            s.putXY3(i, l, -s.getXY3(i, l));
}

// Minimum x, maximum y, maximum x, minimum y over the consensus and the
// aligned specimens.
std::array<double, 4> Extent(const TSpecimen& consensus, TdataList& aligned)
{
    std::array<double, 4> e{consensus.xMin(), consensus.yMax(), consensus.xMax(), consensus.yMin()};
    for (const auto& s : aligned) {
        s->MinMax();
        s->Centroids();
        e[0] = std::min(e[0], s->xMin());
        e[1] = std::max(e[1], s->yMax());
        e[2] = std::max(e[2], s->xMax());
        e[3] = std::min(e[3], s->yMin());
    }
    return e;
}

// A specimen whose landmarks all lie at one point has no size and no
// orientation, so there is nothing to fit; the fit would divide 0 by 0 part
// way through the passes. Say which specimen it is before any work.
void RequireExtent(const TdataList& data)
{
    int k = 0;
    for (const auto& s : data) {
        ++k;
        bool onePoint = true;
        for (int i = 2; i <= s->nLM() && onePoint; ++i)
            for (int l = 1; l <= s->nDims() && onePoint; ++l)
                onePoint = s->getXY3(i, l) == s->getXY3(1, l);
        if (onePoint) {
            // A one-word identifier read from a file ends with a blank.
            std::string id = s->ID();
            id.erase(id.find_last_not_of(' ') + 1);
            throw EzelException(Format("Specimen %d (ID=%s) has all its landmarks at one point:\n"
                                       "it has no size or orientation to superimpose.",
                                       k, id));
        }
    }
}

// The passes, the final turn and the projection, filling `out` as they go so
// that a stop leaves the passes done.
void FullComputation(TdataList& data, const ConsensusOptions& options, Progress& gauge, Superimposition& out)
{
    // The first specimen's coordinates only: the consensus carries none of
    // its curves, which would not follow the normalisation.
    const TSpecimen& first = data.Item(1);
    const int nLM = first.nLM(), nDims = first.nDims();
    out.consensus = std::make_unique<TSpecimen>(nLM, nDims);
    TSpecimen& consensus = *out.consensus;
    consensus.Copy(first);
    consensus.setID("Consensus configuration");
    consensus.Normalize();
    TSpecimen mean(nLM, nDims);
    out.aligned = std::make_unique<TdataList>();
    TdataList& aligned = *out.aligned;

    int pass = 0;
    double change = 0.0;
    do {
        if (options.alignReference)
            PrincipalAxes(consensus);
        ++pass;
        mean.clear();
        int k = 0;
        for (const auto& input : data) {
            ++k;
            if (pass == 1) {
                input->Normalize();
                AddAligned(aligned, *input, k);
            }
            TSpecimen& result = aligned.Item(k);
            Align(*input, consensus, options.scaling, result);
            mean.Sum(result);
        }
        mean.Normalize();
        change = mean.Diff(consensus);
        gauge.SetGauge(static_cast<int>(std::lround((1.0 - change) * 100.0)));
        out.changes.push_back(change);
        consensus.Copy(mean);
        if (pass % kPassesPerBreath == 0)
            CancelPoint(gauge);
    } while (change >= kConvergence && pass < kMaxPasses);

    if (options.flip180) {
        Turn180(consensus);
        consensus.MinMax();
        for (const auto& s : aligned)
            Turn180(*s);
    }
    out.complete = true;
    ProjectAligned(out, options.projection);
}

} // namespace

void ProjectAligned(Superimposition& fit, TProjectionMethod projection)
{
    TdataList& aligned = *fit.aligned;
    const TSpecimen& consensus = *fit.consensus;
    switch (projection) {
    case TProjectionMethod::Orthogonal:
        ProjectOrthogonal(aligned, consensus);
        break;
    case TProjectionMethod::Stereographic:
        ProjectStereographic(aligned, consensus);
        break;
    case TProjectionMethod::None:
        break;
    }
    fit.extent = Extent(consensus, aligned);
}

Superimposition ComputeConsensus(TdataList& data, const ConsensusOptions& options, Progress& gauge)
{
    RequireExtent(data);
    GaugeGuard gaugeShown(gauge);
    BusyGuard busy(gauge);
    gauge.SetGauge(0);
    Superimposition out;
    try {
        FullComputation(data, options, gauge, out);
    } catch (const std::bad_alloc&) {
        try {
            throw EzelException("Out of memory allocating arrays");
        } catch (...) {
            StopStage(std::move(out));
        }
    } catch (...) {
        StopStage(std::move(out));
    }
    return out;
}

Superimposition Realign(const TSpecimen& consensus, TdataList& data, TScaleAlignedMethod scaling)
{
    RequireExtent(data);
    Superimposition out;
    out.aligned = std::make_unique<TdataList>();
    int k = 0;
    for (const auto& input : data) {
        TSpecimen& result = AddAligned(*out.aligned, *input, ++k);
        Align(*input, consensus, scaling, result);
    }
    out.extent = Extent(consensus, *out.aligned);
    return out;
}

void ReportConsensus(const Superimposition& s, const ConsensusOptions& options, const AddProc& report)
{
    if (!report)
        return;
    report("@H.....GPA iterations .....");
    report(Format("%5s %10s", "iter", "change"));
    for (std::size_t pass = 0; pass < s.changes.size(); ++pass)
        report(Format("%5d %10.8f", static_cast<int>(pass + 1), s.changes[pass]));
    if (!s.complete)
        return;
    if (options.alignReference)
        report("Reference aligned with its PCA axes.");
    report(" ");
    report("Consensus configuration:");
    report(" ");
    s.consensus->print(report, 10, 5);
}

} // namespace korvane
