#pragma once
// korvane-cli's figures and predicted shapes: the options, and the files
// they add to the run's results.
//
// --figures DIR [--figure-format svg|pdf|png] writes every figure of the
// analysis (see drawing/figures.h for the names) into DIR, drawn by the
// windows' own routines (drawing/, Qt Gui without Widgets). It needs Qt;
// the figures are rendered with an offscreen QGuiApplication created only
// for them, so no display is needed.
//
// --predict X,Y [--predict-axes I,J] --save-predicted FILE
// [--save-predicted1 FILE] writes the configuration predicted at block-2
// score position (X, Y) on PLS dimensions I and J (default 1,2; I = J is
// the one-dimensional position X on I), superimposed on the consensus as the
// visualisation window saves it; block 1 (Shape/Shape) at the position
// carried across. The JSON results gain "prediction". In the within mode
// the prediction is the whole configuration ("shape"), with the pair's
// first block at the position carried across and the pair named ("blocks").

#include "cli/cli_app.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane {

class Session;

// Takes the option `a` (reading its value with `value`) when it is one of
// these; false for any other option.
bool ParseFigureOption(CliOptions& o, const std::string& a, const std::function<const std::string&()>& value);
// Contradictions and bad values among these options (UsageError).
void CheckFigureOptions(const CliOptions& o);
std::string FigureUsage();
// Refuses, before the analysis, predicted-shape names that can never be
// written and a figures folder that is no folder (or whose parent is
// missing); raises the writer's EInOutError or EzelException.
void CheckFigureTargets(const CliOptions& o);

// After the analysis, inside the run's result set: writes the predicted
// configurations and the figures through the safe writer, and returns the
// JSON member for the prediction ("" when there is none). Raises UsageError
// for a dimension the analysis does not have, EzelException (or the
// writer's errors) otherwise.
std::string WriteFiguresAndPredictions(const Session& session, const CliOptions& o);
// The same for blocks of one configuration: the prediction is the whole
// configuration (PredictWithin), the figures those of RenderWithinFigures,
// the specimens in the colours of `groups` (may be null).
struct WithinAnalysis;
struct SpecimenGroups;
class Tmatrix;
std::string WriteWithinFiguresAndPredictions(const WithinAnalysis& analysis, const Tmatrix* links, int nLinks,
                                             const CliOptions& o, const SpecimenGroups* groups);
// Adds the member (`"key": value`) to the end of the JSON object `json`.
JsonText WithMember(JsonText json, const std::string& member);

// Whether this program was built with its windows and can draw figures.
bool FiguresAvailable();
// The files of every figure of the session's results, as name and bytes.
struct RenderedFigure {
    std::string name;
    std::string bytes;
};
// The session's groups and blocks colour the figures; options.magnify
// exaggerates the predicted shapes' deformation from the consensus.
std::vector<RenderedFigure> RenderFigures(const Session& session, const CliOptions& options);

} // namespace korvane
