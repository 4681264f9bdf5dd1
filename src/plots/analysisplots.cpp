/*
 * Fills the plot windows' and figures' input structures from one AnalysisState by copying raw
 * pointers, counts and ranges rather than array contents; ScoresInput is nested in both the
 * correlation and the variables input, so a change there reaches both.
 */
#include "plots/analysisplots.h"

#include "app/ordination_input.h"

namespace korvane {

namespace {

ConsensusPaneData ShapeOf(const ShapeBlock& b)
{
    // The count goes out as 0 when there is no links array, so a null pointer is not paired with a
    // positive nLinks.
    return {b.Consensus.get(), b.Aligned.get(), b.Links.get(), b.Links ? b.nLinks : 0, b.AlignedRange};
}

} // namespace

ConsensusPlotInput ConsensusInput(const AnalysisState& s)
{
    ConsensusPlotInput in;
    // In any other mode shape1 keeps its default value, even if s.Shape1 still holds results.
    in.shapeShape = s.options.mode == TAnalysisMode::ShapeShape;
    if (in.shapeShape)
        in.shape1 = ShapeOf(s.Shape1);
    in.shape2 = ShapeOf(s.Shape2);
    return in;
}

PlsScoresData ScoresInput(const AnalysisState& s)
{
    return PlsScoresData{s.options.dimensions,          s.nSpecimens,       s.Scores1.get(),    s.Scores2.get(),
                         s.Scores1Min.get(), s.Scores1Max.get(), s.Scores2Min.get(), s.Scores2Max.get(),
                         s.Scores1AllMin,  s.Scores1AllMax,    s.Scores2AllMin,    s.Scores2AllMax};
}

LRcorrPlotInput LRcorrInput(const AnalysisState& s)
{
    return LRcorrPlotInput{s.options.mode == TAnalysisMode::ShapeShape, ScoresInput(s), s.VectorCorrs.get()};
}

VarVectPlotInput VarVectInput(const AnalysisState& s)
{
    return VarVectPlotInput{ScoresInput(s),     s.nVars,           s.Variables.get(),
                            s.VarMeans.get(),   s.VarStdDevs.get(), s.VarMins.get(),
                            s.VarMaxs.get(),    s.CorrWithVectors1.get(), s.CorrWithVectors2.get(),
                            s.options.standardizeVariables};
}

AnalysisFigures FiguresInput(const AnalysisState& s)
{
    return AnalysisFigures{ConsensusInput(s), LRcorrInput(s), OrdinationInput(s)};
}

} // namespace korvane
