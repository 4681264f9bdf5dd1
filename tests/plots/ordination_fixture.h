#pragma once
// What the ordination and visualisation windows' tests add to the plot
// tests' helpers: the inputs of the ordination and of the figures made from
// an analysed example, dialogs that also answer the visualisation's
// questions, and a reader of GIF frames.

#include "drawing/figures.h"
#include "drawing/plotsettings.h"
#include "plots/ordvisf.h"
#include "plots_test_support.h"
#include "pls/ordination.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane::test::ordination {

using Example = ExampleAnalysis;
using Host = FakeHost;
using test::ReadAll;

inline const Example& VarShape() { return VarShapeExample(); }
inline const Example& ShapeShape() { return ShapeShapeExample(); }

// What the main window will hand the ordination window and the figures
// (uniform component included, alpha 0, warps not standardised).
OrdinationData OrdinationOf(const Example& example);
AnalysisFigures FiguresOf(const Example& example);

// Dialogs that answer from prepared values, the estimate's file and the
// export's choice too.
struct Answers : ScriptedDialogs {
    std::optional<QString> estimateFile;
    std::optional<SequenceExportChoice> exportChoice;
    QString lastTitle;

    PlotDialogs Plot() { return Dialogs(); }
    VisDialogs Vis();
};

// The number of images in a GIF file, counted by walking its blocks; -1
// when the file is no well-formed GIF. `loops` tells whether it carries the
// looping extension, `firstDelay` the first frame's delay in hundredths of
// a second.
int GifFrameCount(const QByteArray& gif, bool* loops = nullptr, int* firstDelay = nullptr);

} // namespace korvane::test::ordination
