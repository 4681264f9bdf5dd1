/*
 * Gathers from the analysis state what the ordination plots need, as raw pointers into results
 * that the state shares. OrdinationInput picks one of two paths: blocks of one configuration, or
 * two separate datasets. Each path also fills held with shared pointers to the owners of those
 * results, so the pointers stay valid while held is kept, even if the state moves on to newer
 * results. When results are missing, the data comes back partly filled, with the general settings
 * but without scores.
 */
#include "app/ordination_input.h"

#include "shape/thin_plate_spline.h"

#include <memory>
#include <string>
#include <tuple>

namespace korvane {

namespace {

// Stores the pointers as given and takes no ownership; the caller must keep their owners alive
// through the held member.
void FillScores(OrdinationBlock& b, const Tmatrix* vectors, const Tmatrix* scores, const TVect* min, const TVect* max,
                const TVect* stdDev, const Tmatrix* corrAmong)
{
    b.Vectors = vectors;
    b.Scores = scores;
    b.ScoresMin = min;
    b.ScoresMax = max;
    b.ScoresStdDev = stdDev;
    b.CorrAmongVectors = corrAmong;
}

// The drawing items of a shape dataset whose spline is computed.
void FillShape(OrdinationBlock& b, const ShapeBlock& shape, const TVect* pwStdDev, bool standardized)
{
    // Without both results the block keeps its initial drawing items, so nothing is set halfway.
    if (!shape.superimposition || !shape.warps)
        return;
    const PartialWarpsResult& warps = *shape.warps;
    b.Consensus = shape.superimposition->consensus.get();
    b.LInverse = warps.Linv.get();
    b.PrincipalWarps = warps.warps.get();
    b.BendingEnergies = warps.energies.get();
    b.PWStdDev = pwStdDev;
    b.standardized = standardized;
    b.Links = shape.Links.get();
    // The count is forced to 0 when there is no link matrix, so that it never promises links the
    // pointer cannot give.
    b.nLinks = shape.Links ? shape.nLinks : 0;
    b.UniformCoeffs = warps.uniformCoeffs.get();
}

// Blocks of one configuration: both blocks draw the whole consensus, whose
// spline carries the prediction; the vectors are tangent coordinates of the
// block's landmarks.
OrdinationData WithinOrdinationInput(const AnalysisState& s)
{
    OrdinationData d;
    d.shapeShape = true;
    d.within = true;
    d.nDims = s.options.dimensions;
    d.nSpecimens = s.nSpecimens;
    // Only the mode flags, dimensions and specimen count are set in this case; no block points to
    // anything.
    if (!s.within || !s.joint)
        return d;
    const WithinAnalysis& a = *s.within;
    d.blockTitle1 = "block " + std::to_string(a.pair1);
    d.blockTitle2 = "block " + std::to_string(a.pair2);
    const TSpecimen& consensus = *s.joint->superimposition.consensus;
    const LFactors factors = BuildLMatrix(consensus);
    // This inverse is computed here and belongs to no result in the state, so held below is what
    // keeps it alive after the return.
    std::shared_ptr<const Tmatrix> linv = ComputeLInverse(consensus.nLM(), *factors.L, *factors.indx);
    // The consensus, the scores and the tangent blocks all live inside s.within and s.joint, so
    // holding those two covers every pointer taken from them.
    d.held = std::make_shared<const std::tuple<std::shared_ptr<const WithinAnalysis>,
                                               std::shared_ptr<const JointSuperimposition>,
                                               std::shared_ptr<const Tmatrix>, std::shared_ptr<const Tmatrix>>>(
        s.within, s.joint, linv, s.Shape2.Links);
    const TwoBlockPLSResult& v = a.pls.decomposition;
    const ScoreStatistics& sc = a.pls.scores;
    FillScores(d.block1, v.Vectors1.get(), sc.Scores1.get(), sc.Scores1Min.get(), sc.Scores1Max.get(),
               sc.Scores1StdDev.get(), v.CorrAmongVectors1.get());
    FillScores(d.block2, v.Vectors2.get(), sc.Scores2.get(), sc.Scores2Min.get(), sc.Scores2Max.get(),
               sc.Scores2StdDev.get(), v.CorrAmongVectors2.get());
    for (int b : {1, 2}) {
        OrdinationBlock& ob = b == 1 ? d.block1 : d.block2;
        ob.Consensus = &consensus;
        ob.LInverse = linv.get();
        ob.Links = s.Shape2.Links.get();
        ob.nLinks = s.Shape2.Links ? s.Shape2.nLinks : 0;
        ob.blockNumber = b == 1 ? a.pair1 : a.pair2;
        // Block numbers count from 1 and the vector from 0: for the pair 1 and 3, the entries used
        // are blocks[0] and blocks[2].
        ob.TangentLandmarks = &a.blocks[static_cast<std::size_t>(ob.blockNumber - 1)];
    }
    return d;
}

} // namespace

OrdinationData OrdinationInput(const AnalysisState& s)
{
    if (s.options.Within())
        return WithinOrdinationInput(s);
    OrdinationData d;
    d.shapeShape = s.options.mode == TAnalysisMode::ShapeShape;
    d.nDims = s.options.dimensions;
    d.nSpecimens = s.nSpecimens;
    // In the Shape/Shape mode the first block is a shape too, so there are no variables to count.
    d.nVars = d.shapeShape ? 0 : s.nVars;
    d.Alpha = s.options.alpha;
    // The weight matrices end with the two uniform columns when they have
    // more than the two scores of each non-affine warp.
    if (s.Shape2.warps && s.Shape2.superimposition)
        d.includeUniform = s.Shape2.warps->W->nCols() > 2 * (s.Shape2.superimposition->consensus->nLM() - 3);
    // Needs includeUniform from the test above. For example, with 10 landmarks the non-affine
    // warps take 2 * (10 - 3) = 14 columns: a W of 16 columns includes the uniform part, one of 14
    // does not.
    d.affineStrainUniform = d.includeUniform && s.options.uniformMethod == TUniformMethod::uni_Affine;
    // Everything the blocks point into.
    using Held = std::tuple<std::shared_ptr<const PlsResult>, std::shared_ptr<const Superimposition>,
                            std::shared_ptr<const Superimposition>, std::shared_ptr<const PartialWarpsResult>,
                            std::shared_ptr<const PartialWarpsResult>, std::shared_ptr<const Tmatrix>,
                            std::shared_ptr<const Tmatrix>>;
    // Filled before the PLS check, with null members where a result does not exist yet. A new
    // pointer in the blocks needs its owner added to this tuple.
    d.held = std::make_shared<const Held>(
        s.pls, s.Shape1.superimposition, s.Shape2.superimposition, s.Shape1.warps, s.Shape2.warps, s.Shape1.Links,
        s.Shape2.Links);
    if (!s.pls)
        return d;
    const PlsResult& pls = *s.pls;
    const TwoBlockPLSResult& v = pls.decomposition;
    const ScoreStatistics& sc = pls.scores;
    d.SingularValues = v.SingularValues.get();
    d.TotalSquaredCovariance = v.TotalSquaredCovariance;
    FillScores(d.block1, v.Vectors1.get(), sc.Scores1.get(), sc.Scores1Min.get(), sc.Scores1Max.get(),
               sc.Scores1StdDev.get(), v.CorrAmongVectors1.get());
    FillScores(d.block2, v.Vectors2.get(), sc.Scores2.get(), sc.Scores2Min.get(), sc.Scores2Max.get(),
               sc.Scores2StdDev.get(), v.CorrAmongVectors2.get());
    // The first block gets drawing items only when it is a shape; otherwise it carries scores and
    // vectors alone. The second block is a shape in both modes.
    if (d.shapeShape)
        FillShape(d.block1, s.Shape1, pls.statistics.PWStdDev1.get(), pls.blocks.standardize.block1);
    FillShape(d.block2, s.Shape2, pls.statistics.PWStdDev2.get(), pls.blocks.standardize.block2);
    return d;
}

} // namespace korvane
