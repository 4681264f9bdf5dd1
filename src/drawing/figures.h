#pragma once
// The figures of an analysis, for the command line: every plot a user would
// otherwise open, save and name by hand, drawn by the windows' own drawing
// routines with the default plot settings and rendered in memory.
//
// The figures of one run:
//   consensus.EXT                       Var/Shape; in Shape/Shape
//                                       consensus-shape1.EXT, consensus-shape2.EXT
//   correlation-plsD.EXT                block-2 against block-1 scores, each D
//   ordination-variables.EXT,           dimensions 1 and 2 (1 alone with one
//   ordination-shape.EXT                dimension); Shape/Shape: ...-shape1, ...-shape2
//   plsD-shape-min.EXT, -max            the deformation grid of the shape
//   plsD-shape-min-vectors.EXT, ...     predicted at the smallest and largest
//                                       block-2 score of D, and its vectors
//   plsD-variables-min.EXT, -max        Var/Shape: the profile of the variables
//                                       there; Shape/Shape: plsD-shape1-min.EXT ...
//                                       and the block-2 files named shape2
// Blocks of one configuration (RenderWithinFigures), the whole configuration
// drawn in each:
//   consensus.EXT                       the consensus with the aligned specimens
//   ordination-block1.EXT, -block2      the scores of the pair's two blocks, named by
//                                       their numbers (--pair 2,3: -block2, -block3)
//   plsD-blocks-min.EXT, -max           the deformation grid of the whole configuration
//   plsD-blocks-min-vectors.EXT, ...    predicted at the smallest and largest score of
//                                       the second block on D (the first block at the
//                                       position carried across), and its vectors
// A position on one dimension is the one-dimensional position on (D, D);
// block 1 takes the position carried across, as the ordination window does.
//
// A QGuiApplication (offscreen will do) must exist: text needs its fonts.

#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "pls/ordination.h"
#include "pls/within_configuration.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

enum class FigureFormat { SVG, PDF, PNG, TIFF };

// "svg", "pdf", "png" or "tiff" in any case; nothing for any other name.
std::optional<FigureFormat> FigureFormatNamed(std::string_view name);

// How the figures are drawn: the style's default settings, and the size on
// paper. Without a width and a resolution the Classic style keeps the sizes
// the figures always had (PNG at twice the plot's size); otherwise (and
// always in the Annotated style and in TIFF) a figure is widthMm wide
// (default 85, a journal's single column) and PNG and TIFF have dpi pixels
// per inch (default 300).
struct FigureOptions {
    FigureFormat format = FigureFormat::SVG;
    FigureStyle style = FigureStyle::Annotated;
    std::optional<double> widthMm;
    std::optional<int> dpi;
};

struct AnalysisFigures {
    ConsensusPlotInput consensus;
    LRcorrPlotInput correlations;
    OrdinationData ordination;
    // The groups of the specimens and the blocks of the landmarks, for every
    // figure that shows them (a consensus pane keeps a colouring of its own);
    // none: the figures as without groups.
    PlotColouring colouring;
    // The predicted shapes' deformation from the consensus, this many times.
    double magnify = 1.0;
};

struct FigureFile {
    std::string name; // the file's name, no folder
    QByteArray bytes;
};

// Every figure of the analysis, in the order listed above. The consensus
// figures need a consensus, the others Complete() PLS results; what the
// input lacks is left out. A figure that cannot be drawn raises the
// program's exception naming it, and nothing is returned.
std::vector<FigureFile> RenderAnalysisFigures(const AnalysisFigures& input, const FigureOptions& options);
// The Classic figures at their usual sizes.
std::vector<FigureFile> RenderAnalysisFigures(const AnalysisFigures& input, FigureFormat format);

struct WithinFigures {
    const WithinAnalysis* analysis = nullptr;
    const Tmatrix* links = nullptr; // rows of two landmark numbers of the whole configuration
    int nLinks = 0;
    // The blocks of the landmarks (and the groups of the specimens, if any),
    // for the pictures that tell them apart.
    PlotColouring colouring;
    // The predicted shapes' deformation from the consensus, this many times.
    double magnify = 1.0;
};

// The figures of blocks of one configuration, in the order listed above;
// raises as RenderAnalysisFigures does.
std::vector<FigureFile> RenderWithinFigures(const WithinFigures& input, const FigureOptions& options);
std::vector<FigureFile> RenderWithinFigures(const WithinFigures& input, FigureFormat format);

} // namespace korvane
