#pragma once
// The plot windows' and the figures' inputs, read from an analysis: plain
// pointers into the state's stage values, which each input keeps alive
// (its `held` member) for as long as it exists.

#include "app/analysis_state.h"
#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "drawing/figures.h"

namespace korvane {

// Blocks of one configuration: every landmark's block as the partition read
// gives it (while it fits the data), for the plots that colour the blocks;
// empty in the other modes.
PlotColouring BlockColouring(const AnalysisState& s);
// The specimens' identifiers, and their groups when a groups file was read.
PlotColouring GroupColouring(const AnalysisState& s);
// Both: the blocks colour the landmarks and links, the groups the
// specimens' points.
PlotColouring AnalysisColouring(const AnalysisState& s);
// With the blocks coloured in the mode of blocks of one configuration.
ConsensusPlotInput ConsensusInput(const AnalysisState& s);
PlsScoresData ScoresInput(const AnalysisState& s);
LRcorrPlotInput LRcorrInput(const AnalysisState& s);
// Marked standardized when the option "Standarize variables" is on (the
// plot is offered only while the PLS computed with it is current).
VarVectPlotInput VarVectInput(const AnalysisState& s);
AnalysisFigures FiguresInput(const AnalysisState& s);

} // namespace korvane
