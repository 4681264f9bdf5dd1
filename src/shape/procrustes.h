#pragma once
// Generalized least-squares Procrustes superimposition (GPA) and the tangent
// projection.
//
// ComputeConsensus finds the mean shape of a dataset by iterating: every
// specimen (centred, unit centroid size) is fitted onto the current
// consensus by the least-squares similarity (2-D) or rotation (3-D), and the
// normalised sum of the fitted specimens becomes the next consensus. The
// change between successive consensus configurations (sum of squared
// coordinate differences) stops the loop below 1e-7, after 16 passes at the
// latest. The aligned specimens are then projected into the space tangent to
// shape space at the consensus.
//
// The options of the superimposition are the scaling of the aligned
// specimens, their projection into the tangent space, and the turns of the
// consensus (ConsensusOptions).

#include "model/coords.h"
#include "model/error_sink.h"
#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "model/dataset.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

// How the aligned specimens are sized. The numbers are those stored in
// settings and reports of earlier versions.
enum class TScaleAlignedMethod {
    CosRho = 0,           // the fitted size cos(rho) is kept
    UnitCentroidSize = 1, // every aligned specimen has centroid size 1
    None = 2,             // named by the report; sized as CosRho
};

// How the aligned specimens are projected into the space tangent to shape
// space at the consensus.
enum class TProjectionMethod {
    Orthogonal = 0,
    Stereographic = 1,
    None = 2, // left where the fit put them
};

struct ConsensusOptions {
    TProjectionMethod projection = TProjectionMethod::Orthogonal;
    TScaleAlignedMethod scaling = TScaleAlignedMethod::UnitCentroidSize;
    // Turn the consensus to its principal axes before every pass.
    bool alignReference = true;
    // Turn the consensus and every aligned specimen by 180 degrees once after
    // the last pass.
    bool flip180 = false;
};

// The report lines the consensus command writes before the superimposition.
std::string ScalingMethodText(TScaleAlignedMethod method);
std::string ProjectionMethodText(TProjectionMethod method);

// Least-squares similarity fit of `configuration` onto `reference` (the
// complex-regression form): the configuration is centred on its own mean and
// mapped by the scale-and-rotation g + ih that minimises the squared
// distances to the reference points taken about the reference's stored
// centroid, then moved to that centroid. For unit-size configurations the
// fitted size is cos(rho). `result` may be the configuration itself.
// A configuration whose points all coincide has no fit: 0/0 raises
// EPlatformError "Invalid floating point operation".
void FitToReference(const Txy& configuration, const TSpecimen& reference, Txy& result);
// As above, into a new configuration of the reference's nLM points.
std::unique_ptr<Txy> FitToReference(const Txy& configuration, const TSpecimen& reference);

// The 3-D configuration X (n points) rotated onto Y by the rotation H that
// minimises |Y - X H| (never a reflection): result := X H. `result` may be X.
void RotateOnto(int n, const Txyz& X, const Txyz& Y, Txyz& result);
std::unique_ptr<Txyz> RotateOnto(int n, const Txyz& X, const Txyz& Y);

// d := |Y - X H| after RotateOnto and rho := 2 arcsin(d/2), the Procrustes
// distance of two unit-size configurations.
void ProcrustesDistance(int n, const Txyz& X, const Txyz& Y, double& rho, double& d);

// Rotates the consensus to its principal axes: the first axis is the
// direction of largest spread, pointing so that V[1][1] >= 0, and the
// configuration is never reflected. Returns the nDims x nDims right
// singular vectors. The stored centroid, size and extent of the consensus
// are not touched.
std::unique_ptr<Tmatrix> PrincipalAxes(TSpecimen& consensus);

// X := X + (1 - X.C) C for every aligned specimen X: the orthogonal
// projection onto the plane tangent to shape space at the unit-size C.
void ProjectOrthogonal(TdataList& aligned, const TSpecimen& consensus);
// X := X / cos(rho) with rho = 2 arcsin(|X - C|/2), where cos(rho) > 0.
void ProjectStereographic(TdataList& aligned, const TSpecimen& consensus);

// The superimposition of one dataset.
struct Superimposition {
    // ID "Consensus configuration", centred, unit size (empty for a
    // re-alignment, which keeps the consensus it was given).
    std::unique_ptr<TSpecimen> consensus;
    // One aligned specimen per input specimen, in order.
    std::unique_ptr<TdataList> aligned;
    // Minimum x, maximum y, maximum x and minimum y over the consensus and all
    // aligned specimens.
    std::array<double, 4> extent{};
    // The change of every pass (empty for a re-alignment).
    std::vector<double> changes;
    // The passes have ended (a run stopped part way has only some of them).
    bool complete = false;
};

// Projects the aligned specimens of a finished fit into the tangent space at
// its consensus as `projection` says, and sets the extent of what is left.
void ProjectAligned(Superimposition& fit, TProjectionMethod projection);

// The full superimposition of `data`: every specimen of `data` is normalised
// in place; the aligned specimens are projected as options.projection says.
// With options.alignReference the consensus is turned to its principal axes
// before every pass; with options.flip180 the consensus and every aligned
// specimen are turned by 180 degrees in the plane of the first two axes once
// after the last pass (before the projection).
//
// A specimen whose landmarks all lie at one point is refused before anything
// is computed (EzelException naming it). Any later stop -- a failure, out of
// memory (EzelException "Out of memory allocating arrays") or a cancel --
// comes as StageStopped with the passes done so far.
Superimposition ComputeConsensus(TdataList& data, const ConsensusOptions& options, Progress& gauge);

// Re-alignment onto a given consensus: the specimens are fitted onto it with
// `scaling`; no passes, no projection. The collapsed specimen is refused as
// above.
Superimposition Realign(const TSpecimen& consensus, TdataList& data, TScaleAlignedMethod scaling);

// The report section of a superimposition: the iteration table and, once the
// passes have ended, the consensus.
void ReportConsensus(const Superimposition& superimposition, const ConsensusOptions& options,
                     const AddProc& report);

} // namespace korvane
