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

void FillShape(OrdinationBlock& b, const TSpecimen* consensus, const Tmatrix* linv, const Tmatrix* warps,
               const TVect* energies, const TVect* pwStdDev, bool standardized, const Tmatrix* links, int nLinks,
               const Tmatrix* uniformCoeffs)
{
    b.Consensus = consensus;
    b.LInverse = linv;
    b.PrincipalWarps = warps;
    b.BendingEnergies = energies;
    b.PWStdDev = pwStdDev;
    b.standardized = standardized;
    b.Links = links;
    b.nLinks = links ? nLinks : 0;
    b.UniformCoeffs = uniformCoeffs;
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
    if (s.W2 && s.Consensus2)
        d.includeUniform = s.W2->nCols() > 2 * (s.Consensus2->nLM() - 3);
    d.affineStrainUniform = d.includeUniform && s.options.uniformMethod == TUniformMethod::uni_Affine;
    FillScores(d.block1, s.Vectors1.get(), s.Scores1.get(), s.Scores1Min.get(), s.Scores1Max.get(),
               s.Scores1StdDev.get(), s.CorrAmongVectors1.get());
    FillScores(d.block2, s.Vectors2.get(), s.Scores2.get(), s.Scores2Min.get(), s.Scores2Max.get(),
               s.Scores2StdDev.get(), s.CorrAmongVectors2.get());
    if (d.shapeShape && s.Consensus1 && s.LInverse1 && s.PrincipalWarps1 && s.BendingEnergies1)
        FillShape(d.block1, s.Consensus1.get(), s.LInverse1.get(), s.PrincipalWarps1.get(), s.BendingEnergies1.get(),
                  s.PWStdDev1.get(), s.StandardizeBlock1, s.Links1.get(), s.nLinks1, s.UniformCoeffs1.get());
    if (s.Consensus2 && s.LInverse2 && s.PrincipalWarps2 && s.BendingEnergies2)
        FillShape(d.block2, s.Consensus2.get(), s.LInverse2.get(), s.PrincipalWarps2.get(), s.BendingEnergies2.get(),
                  s.PWStdDev2.get(), s.StandardizeBlock2, s.Links2.get(), s.nLinks2, s.UniformCoeffs2.get());
    return d;
}

} // namespace korvane
