#pragma once
// The drawing primitives every plot shares, on any QPainter: the screen, a
// printer, an image, an SVG or PDF file and our metafile writer.
//
// Positions are whole pixels, as ToScreen gives them. When the painter
// anti-aliases, strokes that are an odd number of device pixels wide are
// drawn through the centres of the device pixels (half a device pixel to the
// right and down), so that a one-pixel line covers one row of pixels instead
// of smearing over two; without anti-aliasing the pixel grid takes the
// positions as they are. `pixelRatio` is the canvas's device pixel ratio
// (PlotCanvas::devicePixelRatio): 1 on paper and in files.

#include "drawing/plotgeometry.h"
#include "drawing/plotoptions.h"
#include "model/dataset.h"
#include "model/matrix.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

namespace korvane {

// What a drawing routine drew: the extent of the plot (its rectangle with
// both margins) and the scaling that mapped its data to pixels.
struct DrawnPlot {
    QSize extent;
    PlotScaling scaling;
};

// The font of plot texts: "Arial" at `pointSize` (Liberation Sans, its
// metric twin, where Arial is not installed).
QFont PlotFont(int pointSize);

// A pen of the plots: colour, width (0 = the thinnest line) and style;
// round caps and joins.
QPen PlotPen(std::int32_t packedColor, int width, TPenStyle style);
QPen PlotPen(const QColor& color, int width, TPenStyle style);

// The point to stroke through for the pixel (x, y) with the painter's pen.
QPointF StrokePoint(const QPainter& painter, int x, int y, double pixelRatio = 1.0);

// A line between two pixels with the painter's pen.
void DrawPixelLine(QPainter& painter, int x1, int y1, int x2, int y2, double pixelRatio = 1.0);

// A circle of radius r around the pixel (x, y) with pen `color`, solid,
// width 1; filled with `color` when `filled`.
void DrawPointCircle(QPainter& painter, int x, int y, int r, const QColor& color, bool filled,
                     double pixelRatio = 1.0);

// `text` with its top left corner at (x, y), in the painter's font and pen
// colour, on a transparent background.
void DrawTextAt(QPainter& painter, int x, int y, const QString& text);

// The links between landmarks with the painter's pen: a line between the
// pixels `at` of the two landmarks that each of the first nLinks rows of
// `links` names (its two values rounded to integers). A row that names a
// landmark outside 1..n (n = at.size()) is left out.
void DrawLinkLines(QPainter& painter, const Tmatrix& links, int nLinks, const std::vector<Ticoords>& at,
                   double pixelRatio = 1.0);
// The same, each link with the pen `penOf` gives for its two landmarks
// (1-based).
void DrawLinkLines(QPainter& painter, const Tmatrix& links, int nLinks, const std::vector<Ticoords>& at,
                   const std::function<QPen(int, int)>& penOf, double pixelRatio = 1.0);

// The number of a point of radius r at (x, y): its top left corner at
// (x + r, y - 2 r), black, on a transparent background; a label that would
// run past `rightEdge` (the right edge of the picture) goes to the left of
// the point instead, so that it stays readable.
void DrawPointLabel(QPainter& painter, int x, int y, int r, const QString& text, int rightEdge);

// The axes through the origin (ordinations): the background of width x
// height in the settings' background colour, then, when the x range holds 0,
// the vertical axis x = 0 from ymin to ymax, and when the y range holds 0,
// the horizontal axis y = 0 from xmin to xmax, with tick marks, mapped with
// `scaling`.
void DrawAxes(QPainter& painter, const TOptions_YX& s, const PlotScaling& scaling, int width, int height, double xmin,
              double ymin, double xmax, double ymax, double pixelRatio = 1.0);

// The axes of the correlation plots: through the origin where a range holds
// 0, otherwise along the left (x = xmin) and lower (y = ymin) edge.
void DrawFramedAxes(QPainter& painter, const TOptions_YX& s, const PlotScaling& scaling, int width, int height,
                    double xmin, double ymin, double xmax, double ymax, double pixelRatio = 1.0);

// The frame of a figure in the Annotated style: an axis along the lower and
// the left edge of the data rectangle, each with tick values at round steps
// (RoundTickValues) and a title saying what it shows, a note above the plot
// (a correlation, a share of covariance) and dotted lines through 0 where
// the data's range holds it. Sizes are in points: texts at LabelSize (at
// least 7 pt), ticks 3 pt long, lines at least 0.5 pt, so that they come
// out at their size on paper at any resolution of the painter's device.
struct FigureTitles {
    QString x, y, note; // the note may have several lines
    // Names at x = 1, 2, ... instead of the x axis's tick values.
    QStringList categories;
    bool yAxis = true; // false: no vertical axis (a one-dimensional plot)
};
class AnnotatedFrame {
public:
    // The margins the texts need on the painter's device, for the data
    // rectangle xmin..xmax, ymin..ymax.
    AnnotatedFrame(const QPainter& painter, const TOptions& o, const FigureTitles& titles, double xmin, double ymin,
                   double xmax, double ymax);
    // The scaling of the data into width x height less the frame's margins;
    // `equalUnits` keeps shapes' proportions (ScreenScale), otherwise each
    // axis fills its length (IndependentScale).
    PlotScaling Scale(const TOptions& o, bool equalUnits, int width, int height) const;
    // The plot's extent under `s`: the data rectangle and the margins.
    QSize Extent(const PlotScaling& s) const;
    // The axes, ticks, tick values, titles and the note, with the axes' pen
    // of `o`.
    void Draw(QPainter& painter, const TOptions_YX& o, const PlotScaling& s) const;

private:
    FigureTitles titles_;
    double xmin_, ymin_, xmax_, ymax_;
    RoundTicks xTicks_, yTicks_;
    QFont tickFont_, titleFont_;
    double pt_; // device pixels per point
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    int xMargin_ = 0;
};

// Device pixels per point on the painter's device.
double PixelsPerPoint(const QPainter& painter);
// The text size of a figure in the Annotated style: `labelSize`, at least 7 pt.
int FigureTextSize(int labelSize);

// The deformation grid of the rectangle xmin..xmax, ymin..ymax: every line
// of the grid traced through the thin-plate spline of `reference` with
// `coefficients` and mapped to pixels with `scaling`.
void DrawSplineGrid(const TOptionsGrid& grid, const PlotScaling& scaling, const TSpecimen& reference, const Txy* coefficients, double xmin,
                    double ymin, double xmax, double ymax, QPainter& painter, double pixelRatio = 1.0);

// A line from (x1, y1) to (x2, y2) with its head at (x2, y2): the head is
// `headLength` pixels long, at most a quarter of the line, and not drawn
// when that is 3 pixels or less.
void DrawArrow(QPainter& painter, int penWidth, TPenStyle penStyle, std::int32_t packedColor, double headLength,
               int x1, int y1, int x2, int y2, double pixelRatio = 1.0);

} // namespace korvane
