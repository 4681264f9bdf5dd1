/*
 * Collects what the ordination reads from the analysis state as raw pointers, so no matrix is
 * copied. The vectors and scores of both blocks are passed on as they are, null where absent. The
 * drawing items are added only for a block that holds shapes and has its spline, which leaves
 * block 1 without them in Var/Shape mode.
 */
#include "app/ordination_input.h"

namespace korvane {

namespace {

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
void FillShape(OrdinationBlock& b, const ShapeBlock& shape, bool standardized)
{
    // All or nothing: if one of the four is missing, the block keeps its defaults.
    if (!shape.Consensus || !shape.LInverse || !shape.PrincipalWarps || !shape.BendingEnergies)
        return;
    b.Consensus = shape.Consensus.get();
    b.LInverse = shape.LInverse.get();
    b.PrincipalWarps = shape.PrincipalWarps.get();
    b.BendingEnergies = shape.BendingEnergies.get();
    b.PWStdDev = shape.PWStdDev.get();
    b.standardized = standardized;
    b.Links = shape.Links.get();
    b.nLinks = shape.Links ? shape.nLinks : 0;
    b.UniformCoeffs = shape.UniformCoeffs.get();
}

} // namespace

OrdinationData OrdinationInput(const AnalysisState& s)
{
    OrdinationData d;
    d.shapeShape = s.options.mode == TAnalysisMode::ShapeShape;
    d.nDims = s.options.dimensions;
    d.nSpecimens = s.nSpecimens;
    d.nVars = d.shapeShape ? 0 : s.nVars;
    d.Alpha = s.options.alpha;
    // The weight matrices end with the two uniform columns when they have
    // more than the two scores of each non-affine warp.
    if (s.Shape2.W && s.Shape2.Consensus)
        d.includeUniform = s.Shape2.W->nCols() > 2 * (s.Shape2.Consensus->nLM() - 3);
    // With 10 landmarks the non-affine scores fill 2 * (10 - 3) = 14 columns, so a W of 16 sets
    // includeUniform and one of 14 does not.
    d.affineStrainUniform = d.includeUniform && s.options.uniformMethod == TUniformMethod::uni_Affine;
    FillScores(d.block1, s.Vectors1.get(), s.Scores1.get(), s.Scores1Min.get(), s.Scores1Max.get(),
               s.Scores1StdDev.get(), s.CorrAmongVectors1.get());
    FillScores(d.block2, s.Vectors2.get(), s.Scores2.get(), s.Scores2Min.get(), s.Scores2Max.get(),
               s.Scores2StdDev.get(), s.CorrAmongVectors2.get());
    if (d.shapeShape)
        FillShape(d.block1, s.Shape1, s.StandardizeBlock1);
    FillShape(d.block2, s.Shape2, s.StandardizeBlock2);
    return d;
}

} // namespace korvane
