#pragma once
// The pictures of a predicted shape and a predicted profile.
//
// A shape prediction is given as the thin-plate spline from the consensus to
// the predicted configuration. The grid picture draws a grid over the
// consensus carried through that spline -- the deformation grid -- with the
// mapped landmarks, links and curves. The vector picture draws the consensus
// landmarks with an arrow to each landmark of the prediction superimposed on
// the consensus. The profile draws the predicted value of every variable as
// a stick from zero.

#include "drawing/plotcolouring.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotoptions.h"
#include "model/coords.h"
#include "model/dataset.h"
#include "model/matrix.h"
#include "model/vectors.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace korvane {

// A data rectangle: xmin, ymin, xmax, ymax.
struct PictureRegion {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // The smallest rectangle holding both.
    PictureRegion United(const PictureRegion& other) const;
};

struct ShapePicture {
    const TSpecimen* consensus = nullptr; // its extent up to date
    const Txy* coeffs = nullptr;          // the spline from the consensus to the prediction
    const Tmatrix* links = nullptr;
    int nLinks = 0;
    bool showLinks = false;
    // The data rectangle to show in place of the picture's own (frames of
    // an exported sequence share one, so that the shape moves and the
    // picture stands still).
    std::optional<PictureRegion> region;
    // The blocks of the configuration: each block's landmarks, links and
    // arrows in its colour, with a legend right of the picture.
    PlotColouring colouring;
};

struct PictureResult {
    QSize extent;
    PlotScaling scaling;
    // The prediction superimposed on the consensus (what "Save estimated
    // shape" writes).
    std::unique_ptr<Txy> fitted;
    // "Invalid floating point operation" when a landmark, link or curve had
    // no pixel; empty otherwise.
    QString failure;
};

// The region each picture shows by itself: the image of the grid `o` draws
// (its border followed through the spline; with square cells the grid
// reaches past the consensus's extent on one side), and the consensus's
// extent widened by the fitted prediction.
PictureRegion WarpRegion(const ShapePicture& picture, const TOptionsGrid& o);
PictureRegion VectorsRegion(const ShapePicture& picture);

// The grid picture on width x height. A region with no width raises
// EzelException "Range of x = 0 when scaling to screen." before anything is
// drawn.
PictureResult plot_Warp(QPainter& painter, int width, int height, const PlotCanvas& canvas, const ShapePicture& picture,
                        const TOptionsGrid& o);

// The vector picture: arrowheads are width x MaxArrowProp pixels long, at
// most a quarter of their arrow.
PictureResult plot_Vectors(QPainter& painter, int width, int height, const PlotCanvas& canvas, const ShapePicture& picture,
                           const TOptionsGrid& o);

// The profile of the first nVars values of `estimate` (Var/Shape): x runs
// from 0 to nVars + 1, y over 1.4 times the range of 0 and the values
// (-0.14..0.14 when they are all 0); the axes scale on their own. The
// Annotated style adds a value axis with round ticks and names each bar
// (`names`, the variables' numbers where there are none).
DrawnPlot plot_VarProfile(QPainter& painter, int width, int height, const PlotCanvas& canvas, const TVect& estimate,
                          int nVars, const TOptionsGrid& o, const QStringList& names = {});

} // namespace korvane
