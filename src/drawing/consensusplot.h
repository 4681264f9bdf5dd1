#pragma once
// The consensus plot: the consensus configuration of one shape dataset, with
// the landmarks of every aligned specimen as points or as arrows from the
// consensus landmark, and the links between landmarks.
//
// The plot reads only what its input names; the main window fills the input
// from the analysis and the plot never changes it.

#include "drawing/plotcolouring.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotoptions.h"
#include "model/dataset.h"
#include "model/matrix.h"

#include <QSize>

#include <array>
#include <memory>

class QPainter;

namespace korvane {

// One pane: the dataset's consensus, its aligned specimens, its links (rows
// of two landmark numbers; nLinks of them are drawn) and the extent of the
// aligned data (minimum x, maximum y, maximum x, minimum y).
struct ConsensusPaneData {
    const TSpecimen* consensus = nullptr;
    const TdataList* aligned = nullptr;
    const Tmatrix* links = nullptr;
    int nLinks = 0;
    std::array<double, 4> extent{};
    // The groups of the aligned specimens and the blocks of the landmarks.
    PlotColouring colouring;

    bool HasConsensus() const { return consensus && consensus->xy(); }
    bool HasLinks() const { return links && nLinks > 0; }
};

// Both panes and the analysis mode: "Shape 1" is dataset 1 (Shape/Shape
// only), "Shape 2" dataset 2.
struct ConsensusPlotInput {
    bool shapeShape = false;
    ConsensusPaneData shape1;
    ConsensusPaneData shape2;
    // The values the panes point into, kept alive as long as the input is.
    std::shared_ptr<const void> held;
};

// The three Options items that change the drawing.
struct ConsensusView {
    bool points = false;
    bool vectors = false;
    bool showLinks = false;
};

// The extent the plot of `pane` gets on width x height, its legend included;
// an empty size without a consensus.
QSize ConsensusPlotExtent(int width, int height, const ConsensusPaneData& pane, const TOptionsConsen& options,
                          const ConsensusView& view = {});

// Draws one pane on width x height: the canvas in its background colour,
// the plot rectangle in the settings' background colour, the links, then per
// landmark its consensus point followed by that landmark of every aligned
// specimen as a point or an arrow, and the landmarks' numbers last. With
// blocks, each consensus landmark and each link within one block takes the
// block's colour; with groups, each specimen's points and arrows take its
// group's colour (and its points the group's mark); a legend of both stands
// right of the plot, within width. Returns the plot's extent,
// the size of its pictures and copies, and its scaling. A links row that
// names a landmark outside 1..n is left out. Nothing is drawn (an empty
// extent) without a consensus.
DrawnPlot DrawConsensusPlot(QPainter& painter, int width, int height, const PlotCanvas& canvas,
                            const ConsensusPaneData& pane, const TOptionsConsen& options, const ConsensusView& view);

} // namespace korvane
