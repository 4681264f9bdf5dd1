/*
 * Builds the inputs of the plots and figures from one analysis state by taking plain pointers into
 * its shared results instead of copying matrices. Small helpers fill the panes, scores and
 * colourings, and the builders for the windows and figures combine them. A raw pointer does not
 * keep its target alive, so each finished plot input also shares ownership of the targets through
 * `held`. A stage without a result leaves null pointers, which the drawing code tests for.
 */
#include "drawing/analysisplots.h"

#include "app/ordination_input.h"
#include "io/textinput.h"

#include <memory>
#include <tuple>
#include <utility>

namespace korvane {

namespace {

// The returned pane only borrows: its caller has to hold b.superimposition and b.Links for as long
// as the pane is used, as ConsensusInput does.
ConsensusPaneData ShapeOf(const ShapeBlock& b)
{
    ConsensusPaneData pane;
    pane.links = b.Links.get();
    pane.nLinks = b.Links ? b.nLinks : 0;
    if (const Superimposition* s = b.superimposition.get()) {
        pane.consensus = s->consensus.get();
        pane.aligned = s->aligned.get();
        pane.extent = s->extent;
    }
    return pane;
}

} // namespace

PlotColouring BlockColouring(const AnalysisState& s)
{
    PlotColouring colouring;
    if (s.options.Within() && s.PartitionFits())
        colouring.blocks = s.partition->blockOf;
    return colouring;
}

PlotColouring GroupColouring(const AnalysisState& s)
{
    PlotColouring colouring;
    if (s.groups) {
        // This shared pointer points at the inner groups but shares the count of the whole
        // s.groups object, so the colouring keeps that object alive without copying it.
        colouring.groups = std::shared_ptr<const SpecimenGroups>(s.groups, &s.groups->groups);
        colouring.specimenIds = s.groups->ids;
    } else if (const TdataList* data = s.Shape2.Data.get()) {
        // The identifiers name the points where points are labelled, and
        // the pointer's tips.
        for (int i = 1; i <= data->Count(); ++i)
            colouring.specimenIds.push_back(Trim(data->Item(i).ID()));
    }
    return colouring;
}

PlotColouring AnalysisColouring(const AnalysisState& s)
{
    PlotColouring colouring = GroupColouring(s);
    colouring.blocks = BlockColouring(s).blocks;
    return colouring;
}

ConsensusPlotInput ConsensusInput(const AnalysisState& s)
{
    ConsensusPlotInput in;
    in.shapeShape = s.options.mode == TAnalysisMode::ShapeShape;
    // In the other modes shape1 stays empty, so its HasConsensus is false and drawing it gives an
    // empty extent.
    if (in.shapeShape) {
        in.shape1 = ShapeOf(s.Shape1);
        in.shape1.colouring = GroupColouring(s);
    }
    in.shape2 = ShapeOf(s.Shape2);
    in.shape2.colouring = AnalysisColouring(s);
    // One tuple holds all four owners behind a single untyped pointer. A new raw pointer in
    // ShapeOf with another owner needs a place here too.
    in.held = std::make_shared<const std::tuple<std::shared_ptr<const Superimposition>,
                                                std::shared_ptr<const Superimposition>, std::shared_ptr<const Tmatrix>,
                                                std::shared_ptr<const Tmatrix>>>(
        s.Shape1.superimposition, s.Shape2.superimposition, s.Shape1.Links, s.Shape2.Links);
    return in;
}

PlsScoresData ScoresInput(const AnalysisState& s)
{
    PlsScoresData d;
    d.nDims = s.options.dimensions;
    d.nSpecimens = s.nSpecimens;
    // Leaving the score pointers null makes PlsScoresData::Complete false, and the correlation
    // plots then draw nothing.
    if (!s.pls)
        return d;
    const ScoreStatistics& sc = s.pls->scores;
    d.Scores1 = sc.Scores1.get();
    d.Scores2 = sc.Scores2.get();
    d.Scores1Min = sc.Scores1Min.get();
    d.Scores1Max = sc.Scores1Max.get();
    d.Scores2Min = sc.Scores2Min.get();
    d.Scores2Max = sc.Scores2Max.get();
    d.Scores1AllMin = sc.Scores1AllMin;
    d.Scores1AllMax = sc.Scores1AllMax;
    d.Scores2AllMin = sc.Scores2AllMin;
    d.Scores2AllMax = sc.Scores2AllMax;
    return d;
}

LRcorrPlotInput LRcorrInput(const AnalysisState& s)
{
    LRcorrPlotInput in;
    in.shapeShape = s.options.mode == TAnalysisMode::ShapeShape;
    if (s.options.Within() && s.within) {
        // Outside this case both numbers stay 0, which LRcorrCaption reads as no block pair.
        in.pair1 = s.within->pair1;
        in.pair2 = s.within->pair2;
    }
    in.scores = ScoresInput(s);
    in.VectorCorrs = s.pls ? s.pls->decomposition.VectorCorrs.get() : nullptr;
    if (s.pls) {
        in.SingularValues = s.pls->decomposition.SingularValues.get();
        in.TotalSquaredCovariance = s.pls->decomposition.TotalSquaredCovariance;
    }
    // Holding the PLS result alone is enough, because the scores, correlations and singular values
    // are all reached through it.
    in.held = s.pls;
    in.colouring = GroupColouring(s);
    return in;
}

VarVectPlotInput VarVectInput(const AnalysisState& s)
{
    VarVectPlotInput in;
    in.scores = ScoresInput(s);
    in.nVars = s.nVars;
    in.Variables = s.Variables.get();
    in.standardized = s.options.standardizeVariables;
    in.colouring = GroupColouring(s);
    // The variables matrix has an owner apart from the PLS result, so both are held. This comes
    // before the early return because Variables is already set by then.
    in.held = std::make_shared<const std::pair<std::shared_ptr<const PlsResult>, std::shared_ptr<const Tmatrix>>>(
        s.pls, s.Variables);
    if (!s.pls)
        return in;
    const BlockStatisticsOut& st = s.pls->statistics;
    const TwoBlockPLSResult& v = s.pls->decomposition;
    in.VarMeans = st.VarMeans.get();
    in.VarStdDevs = st.VarStdDevs.get();
    in.VarMins = st.VarMins.get();
    in.VarMaxs = st.VarMaxs.get();
    in.CorrWithVectors1 = v.CorrWithVectors1.get();
    in.CorrWithVectors2 = v.CorrWithVectors2.get();
    return in;
}

AnalysisFigures FiguresInput(const AnalysisState& s)
{
    return AnalysisFigures{ConsensusInput(s), LRcorrInput(s), OrdinationInput(s), AnalysisColouring(s)};
}

} // namespace korvane
