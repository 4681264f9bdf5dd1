#pragma once
// One PLS ordination plot: the specimens' scores of one block on the pair of
// dimensions (XVect, YVect) with equal units on both axes, the axes through
// the origin, the optional biplot of the block's singular vectors and, on
// the screen, the picked position or the path of a sequence.
//
// With XVect = YVect the plot is one-dimensional: the specimens lie on a
// line whose height is a twentieth of its length.

#include "drawing/plotcolouring.h"
#include "drawing/plotgeometry.h"
#include "drawing/plotoptions.h"
#include "model/coords.h"
#include "pls/ordination.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace korvane {

// How a plot maps scores to pixels, as drawn: the pixel of the origin, the
// scaling and the extent of the picture with both margins.
struct OrdinationPixels {
    Ticoords origin;
    PlotScaling scaling;
    QSize extent;

    Ticoords PixelOf(Tcoords pos) const;
    // The score position of a pixel (the inverse of PixelOf, unrounded).
    Tcoords PositionOf(int px, int py) const;
};

// What the screen adds to a plot.
struct OrdinationOverlay {
    // Point mode: the picked position, marked by a red circle of radius 5
    // when its pixel lies on the canvas.
    std::optional<Tcoords> pick;
    // While the pick is dragged: the focus rectangle around it.
    bool focus = false;
    // Sequence mode, shape block: the frames' positions joined by arrows.
    const TVisSeqList* sequence = nullptr;
};

struct OrdinationPlotResult {
    OrdinationPixels pixels;
    // The pixel of the picked position, when there is one.
    std::optional<Ticoords> pick;
    // "Invalid floating point operation in PLSOrd" when a point or vector
    // had no pixel (those were left out); empty otherwise.
    QString failure;
};

// Draws the ordination of `block` (1 or 2) on width x height and returns how
// it mapped scores to pixels. A dimension whose scores are all 0 raises EzelException
// "Range of x = 0 when scaling to screen." before anything is drawn. With
// groups in `colouring`, each specimen takes its group's colour and mark and
// the legend stands right of the plot, within width (the extent holds it).
OrdinationPlotResult DrawOrdination(QPainter& painter, int width, int height, const PlotCanvas& canvas, const TOrdination& ord, int block,
                                    const TOptions_YX& o, bool biplot, const OrdinationOverlay& overlay = {},
                                    const PlotColouring& colouring = {});

// The pixels of the specimens' points of `block` as `pixels` maps them (a
// specimen without a pixel gets one far off the canvas).
std::vector<Ticoords> SpecimenPixels(const TOrdination& ord, int block, const OrdinationPixels& pixels);

// The caption of a plot's group box: "Variables, r=  0.812 " with the
// correlation of the two plotted scores, or the block's name alone in a
// one-dimensional plot (Shape/Shape: "Shape1, r=...", "Shape2, r=...",
// "Shape1", "Shapes2"; blocks of one configuration: "Block 3, r=..." by the
// block's number in the partition).
QString OrdinationCaption(const TOrdination& ord, int block, char decimal);

} // namespace korvane
