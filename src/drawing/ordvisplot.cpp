/*
 * Draws a predicted shape as a deformed grid or as arrows from the consensus landmarks, and
 * predicted variables as a profile of lines rising or falling from zero. Both shape pictures
 * reserve room for the legend, settle the region to show unless the caller gives one, scale it,
 * fill the backgrounds, draw, and add the legend last. They share the spline mapping of the
 * landmarks, but plot_Warp draws the spline's images and plot_Vectors the fitted positions. An
 * EPlatformError while landmarks, links or curves are drawn ends that part, keeps what is already
 * painted and sets a failure text.
 */
#include "drawing/ordvisplot.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"
#include "model/ezel_exception.h"
#include "shape/shape_estimate.h"
#include "shape/thin_plate_spline.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

const QString kInvalidOperation = QStringLiteral("Invalid floating point operation");

PictureRegion ConsensusBox(const TSpecimen& consensus)
{
    return {consensus.xMin(), consensus.yMin(), consensus.xMax(), consensus.yMax()};
}

// The images of the consensus landmarks and the prediction superimposed on
// the consensus.
struct MappedLandmarks {
    std::unique_ptr<Txy> images, fitted;
};

// Both consensus and coeffs are dereferenced, so they must be set. The two point sets are moved
// out of the spline result, and the caller owns them.
MappedLandmarks MapLandmarks(const ShapePicture& p)
{
    SplineImage image = FittedSplineImage(*p.consensus, *p.coeffs);
    return {std::move(image.images), std::move(image.fitted)};
}

// Fills the canvas and the plot area and returns the extent of the plot.
QSize BeginPicture(QPainter& painter, int width, int height, const PlotCanvas& canvas, const TOptions& o,
                   const PlotScaling& s)
{
    painter.fillRect(0, 0, width, height, canvas.background);
    // The corner comes from the scaling's own limits, so the extent matches the region as scaled,
    // and the second margin is added on the right and at the bottom.
    const Ticoords corner = ToScreen(s, s.max_x, s.min_y);
    const QSize extent(corner.x + s.xMargin, corner.y + s.yMargin);
    painter.fillRect(0, 0, extent.width(), extent.height(), ColorFromPacked(o.BackgroundColor));
    return extent;
}

// Maps the first n points, which must exist. One point that cannot be mapped raises before any
// pixel is returned, so the callers never work with half a list.
std::vector<Ticoords> Pixels(const PlotScaling& s, const Txy& points, int n)
{
    std::vector<Ticoords> at(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        at[static_cast<std::size_t>(i)] = ToScreen(s, points.data()[i].x, points.data()[i].y);
    return at;
}

void DrawLinksOf(QPainter& painter, const ShapePicture& p, const TOptionsGrid& o, const std::vector<Ticoords>& at,
                 double ratio)
{
    if (!p.showLinks || !p.links || p.nLinks <= 0)
        return;
    const QPen plain = PlotPen(o.LinksColor, o.LinksWidth, o.LinksStyle);
    painter.setPen(plain);
    // With blocks, the pen is chosen anew for each link from its two landmarks, and the plain pen
    // is passed along to that choice; without blocks the pen set above serves for every link.
    if (p.colouring.HasBlocks())
        DrawLinkLines(painter, *p.links, p.nLinks, at,
                      [&](int a, int b) { return LinkPen(p.colouring, o.BlockColors, a, b, plain); }, ratio);
    else
        DrawLinkLines(painter, *p.links, p.nLinks, at, ratio);
}

QColor LandmarkColour(const ShapePicture& p, const TOptionsGrid& o, int landmark)
{
    return BlockColour(o.BlockColors, p.colouring.BlockOf(landmark), ColorFromPacked(o.PointColor));
}

// Only the block colours are passed on: the specimens' groups play no part in a picture of one
// shape.
LegendBeside BlockLegend(const QPainter& painter, const ShapePicture& p, const TOptionsGrid& o, int width, int height)
{
    return LegendBeside(painter, MakeLegend(p.colouring, nullptr, nullptr, &o.BlockColors, ColorFromPacked(o.PointColor)),
                        o.LabelSize, o.radius, width, height);
}

// A landmark: its circle (filled with the point colour, or with the
// background so that grid lines do not run through it) and its number.
void DrawLandmark(QPainter& painter, Ticoords at, int number, const TOptionsGrid& o, int rightEdge,
                  const QColor& color, double ratio)
{
    // A radius of 0 drops the circle but leaves the number.
    if (o.radius > 0) {
        if (o.PointFill) {
            DrawPointCircle(painter, at.x, at.y, o.radius, color, true, ratio);
        } else {
            painter.setPen(PlotPen(color, 1, TPenStyle::psSolid));
            // The hollow circle is painted with the background colour, so it must come after the
            // grid to cover the lines beneath it.
            painter.setBrush(ColorFromPacked(o.BackgroundColor));
            painter.drawEllipse(StrokePoint(painter, at.x, at.y, ratio), o.radius, o.radius);
        }
    }
    if (o.LabelPoints) {
        painter.setFont(PlotFont(o.LabelSize));
        DrawPointLabel(painter, at.x, at.y, o.radius, QString::number(number), rightEdge);
    }
}

// The consensus's curves, each point carried through the spline when
// `coeffs` is given.
void DrawCurves(QPainter& painter, const TSpecimen& consensus, const Txy* coeffs, const TOptionsGrid& o,
                const PlotScaling& s, double ratio)
{
    // Leaves before Curves() is dereferenced when the consensus has none.
    if (consensus.nCurves() == 0)
        return;
    painter.setPen(PlotPen(o.CurveColor, o.CurveWidth, o.CurveStyle));
    painter.setBrush(Qt::NoBrush);
    for (const auto& curve : *consensus.Curves()) {
        QPolygonF line;
        for (int j = 0; j < curve->n(); ++j) {
            // Local copies, which the spline overwrites below; the consensus keeps its own points.
            double x = curve->data()[j].x, y = curve->data()[j].y;
            if (coeffs)
                SplineMap(consensus, coeffs, x, y, x, y);
            const Ticoords p = ToScreen(s, x, y);
            line << StrokePoint(painter, p.x, p.y, ratio);
        }
        // Each curve is a line of its own and stays open: the last point is not joined to the
        // first.
        painter.drawPolyline(line);
    }
}

} // namespace

// The smallest region holding both: x from 0 to 4 and x from -1 to 3 give -1 to 4. Set as the
// region of two pictures, it shows both within the same limits.
PictureRegion PictureRegion::United(const PictureRegion& other) const
{
    return {std::min(xmin, other.xmin), std::min(ymin, other.ymin), std::max(xmax, other.xmax),
            std::max(ymax, other.ymax)};
}

PictureRegion WarpRegion(const ShapePicture& p, const TOptionsGrid& o)
{
    // The grid drawn: from the consensus's lower left corner, its lines a
    // whole number of cells apart -- with square cells it reaches past the
    // consensus on one side.
    const PictureRegion extent = ConsensusBox(*p.consensus);
    const SplineGridLayout g = SplineGridLines(o.nX, o.nY, o.Square, extent.xmax - extent.xmin,
                                               extent.ymax - extent.ymin);
    const PictureRegion box{extent.xmin, extent.ymin, extent.xmin + (g.nVertical - 1) * g.xStep,
                            extent.ymin + (g.nHorizontal - 1) * g.yStep};
    const SplineBox images = SplineExtent(*p.consensus, p.coeffs, {box.xmin, box.ymin, box.xmax, box.ymax});
    PictureRegion r{images.xmin, images.ymin, images.xmax, images.ymax};
    // The border bends between the corners and midpoints sampled above:
    // follow it along each side, or a bulging grid is cut off at the
    // picture's edge.
    constexpr int kSteps = 24;
    // Steps 0 and 24 would be the corners, which are already covered, so 23 positions on each of
    // the four sides are added.
    for (int k = 1; k < kSteps; ++k) {
        const double t = static_cast<double>(k) / kSteps;
        const double x = box.xmin + t * (box.xmax - box.xmin), y = box.ymin + t * (box.ymax - box.ymin);
        const Tcoords border[4] = {{x, box.ymin}, {x, box.ymax}, {box.xmin, y}, {box.xmax, y}};
        for (const Tcoords& b : border) {
            double mx = b.x, my = b.y;
            // The region grows by where the spline sends the border point, not by the point
            // itself; it can only widen here.
            SplineMap(*p.consensus, p.coeffs, b.x, b.y, mx, my);
            r.xmin = std::min(r.xmin, mx);
            r.xmax = std::max(r.xmax, mx);
            r.ymin = std::min(r.ymin, my);
            r.ymax = std::max(r.ymax, my);
        }
    }
    return r;
}

// Holds both ends of every arrow: the consensus box covers the starts, and each fitted landmark
// outside it pushes a side outwards. A box from 0 to 4 with a fitted x of 4.5 becomes 0 to 4.5.
PictureRegion VectorsRegion(const ShapePicture& p)
{
    PictureRegion r = ConsensusBox(*p.consensus);
    const MappedLandmarks m = MapLandmarks(p);
    for (int i = 0; i < m.fitted->n(); ++i) {
        const Tcoords f = m.fitted->data()[i];
        // The box's minimum does not exceed its maximum, so a value below the one cannot also be
        // above the other, and else is enough.
        if (f.x < r.xmin)
            r.xmin = f.x;
        else if (f.x > r.xmax)
            r.xmax = f.x;
        if (f.y < r.ymin)
            r.ymin = f.y;
        else if (f.y > r.ymax)
            r.ymax = f.y;
    }
    return r;
}

namespace {

// The picture's scaling of `region` into the width the legend leaves, and
// its background and extent.
PictureResult StartPicture(QPainter& painter, int width, int height, const PlotCanvas& canvas, const TOptionsGrid& o,
                           const LegendBeside& legend, const PictureRegion& region)
{
    PictureResult result;
    // The scaling has to come first, since the background's extent is worked out from it.
    result.scaling =
        ScreenScale(o, legend.PlotWidth(width), height, region.xmin, region.ymin, region.xmax, region.ymax);
    result.extent = BeginPicture(painter, width, height, canvas, o, result.scaling);
    return result;
}

} // namespace

PictureResult plot_Warp(QPainter& painter, int width, int height, const PlotCanvas& canvas, const ShapePicture& p,
                        const TOptionsGrid& o)
{
    const LegendBeside legend = BlockLegend(painter, p, o, width, height);
    // A region given by the caller replaces the computed one and is not widened, so it must itself
    // be large enough for the grid.
    PictureResult result = StartPicture(painter, width, height, canvas, o, legend,
                                        p.region ? *p.region : WarpRegion(p, o));
    const PlotScaling& s = result.scaling;

    const double ratio = canvas.devicePixelRatio;
    const PictureRegion box = ConsensusBox(*p.consensus);
    // The same box and options from which WarpRegion lays out its grid, so the computed region
    // fits what is drawn here. The grid goes first so that links, landmarks and curves lie over
    // it.
    DrawSplineGrid(o, s, *p.consensus, p.coeffs, box.xmin, box.ymin, box.xmax, box.ymax, painter, ratio);
    try {
        MappedLandmarks m = MapLandmarks(p);
        const int n = p.consensus->nLM();
        // The images lie on the deformed grid, where the spline carries the consensus landmarks;
        // the fitted positions are only handed back.
        const std::vector<Ticoords> at = Pixels(s, *m.images, n);
        DrawLinksOf(painter, p, o, at, ratio);
        for (int i = 0; i < n; ++i)
            DrawLandmark(painter, at[static_cast<std::size_t>(i)], i + 1, o, result.extent.width(),
                         LandmarkColour(p, o, i), ratio);
        DrawCurves(painter, *p.consensus, p.coeffs, o, s, ratio);
        // Moved at the very end, so after a failure the result holds no fitted landmarks.
        result.fitted = std::move(m.fitted);
    } catch (const EPlatformError&) {
        result.failure = kInvalidOperation;
    }
    // The legend comes last because it replaces the extent, whose width served as the right edge
    // for the landmark numbers.
    result.extent = legend.Draw(painter, result.extent, ColorFromPacked(o.BackgroundColor), true, ratio);
    return result;
}

PictureResult plot_Vectors(QPainter& painter, int width, int height, const PlotCanvas& canvas, const ShapePicture& p,
                           const TOptionsGrid& o)
{
    MappedLandmarks m = MapLandmarks(p);
    const LegendBeside legend = BlockLegend(painter, p, o, width, height);
    PictureResult result =
        StartPicture(painter, width, height, canvas, o, legend, p.region ? *p.region : VectorsRegion(p));
    const PlotScaling& s = result.scaling;
    const double ratio = canvas.devicePixelRatio;
    try {
        const int n = p.consensus->nLM();
        // Both ends of all arrows are mapped before anything is drawn, so a landmark without a
        // pixel leaves the background rather than a part of the arrows.
        const std::vector<Ticoords> from = Pixels(s, *p.consensus->xy(), n);
        const std::vector<Ticoords> to = Pixels(s, *m.fitted, n);
        DrawLinksOf(painter, p, o, from, ratio);
        // Measured on the full canvas width, legend included, so a legend does not change the size
        // of the heads.
        const double head = o.MaxArrowProp.PixelsOn(width);
        for (int i = 0; i < n; ++i) {
            const Ticoords a = from[static_cast<std::size_t>(i)], b = to[static_cast<std::size_t>(i)];
            const QColor colour = LandmarkColour(p, o, i);
            // The landmark goes before its arrow; a filled circle drawn afterwards would hide the
            // arrow's start.
            DrawLandmark(painter, a, i + 1, o, result.extent.width(), colour, ratio);
            DrawArrow(painter, 1, TPenStyle::psSolid, PackedFromColor(colour), head, a.x, a.y, b.x, b.y, ratio);
        }
        // Without coefficients the curves stay where the consensus has them, in keeping with the
        // landmarks at the arrows' starts.
        DrawCurves(painter, *p.consensus, nullptr, o, s, ratio);
    } catch (const EPlatformError&) {
        result.failure = kInvalidOperation;
    }
    result.extent = legend.Draw(painter, result.extent, ColorFromPacked(o.BackgroundColor), true, ratio);
    // Outside the try, unlike in plot_Warp: the fitted landmarks are handed back even when the
    // drawing failed.
    result.fitted = std::move(m.fitted);
    return result;
}

namespace {

DrawnPlot AnnotatedProfile(QPainter& painter, int width, int height, const PlotCanvas& canvas, const TVect& estimate,
                           int nVars, const TOptionsGrid& o, const QStringList& names, double lo, double hi)
{
    FigureTitles titles;
    titles.y = QStringLiteral("Predicted value");
    // A variable whose name is missing or empty is shown by its number, so there is one category
    // for each variable drawn.
    for (int i = 1; i <= nVars; ++i)
        titles.categories << (i <= names.size() && !names[i - 1].isEmpty() ? names[i - 1] : QString::number(i));
    titles.x = QStringLiteral("Variable");
    // Leaves 40 percent beyond the extremes: values from -0.5 to 1 give an axis from -0.7 to 1.4.
    // A side without values stays at 0.
    const double ymin = 1.4 * lo, ymax = 1.4 * hi;
    // The variables stand at 1, 2 and so on, and half a step is kept free at either end: three
    // variables span 0.5 to 3.5.
    const AnnotatedFrame frame(painter, o, titles, 0.5, ymin, nVars + 0.5, ymax);
    const PlotScaling s = frame.Scale(o, false, width, height);
    const QSize extent = frame.Extent(s);
    painter.fillRect(0, 0, width, height, canvas.background);
    painter.fillRect(QRect(QPoint(0, 0), extent), ColorFromPacked(o.BackgroundColor));
    // The frame is drawn from plot options of another type than the grid's, so a set is built from
    // the same settings file and given this picture's label size.
    TOptions_YX axes(o.iniFile(), std::string(), FigureStyle::Annotated);
    axes.LabelSize = o.LabelSize;
    frame.Draw(painter, axes, s);

    const QColor color = ColorFromPacked(o.PointColor);
    const double pt = PixelsPerPoint(painter);
    // One and a half points wide, but at least one pixel. The flat cap ends the line exactly at
    // zero and at the value, where another cap would lengthen it.
    const QPen pen(color, std::max(1.0, 1.5 * pt), Qt::SolidLine, Qt::FlatCap);
    for (int i = 1; i <= nVars; ++i) {
        const double v = estimate.geti(i);
        const Ticoords a = ToScreen(s, i, 0), tip = ToScreen(s, i, v);
        painter.setPen(pen);
        DrawPixelLine(painter, a.x, a.y, tip.x, tip.y);
        if (o.radius > 0)
            DrawPointCircle(painter, tip.x, tip.y, o.radius, color, true);
    }
    return {extent, s};
}

} // namespace

DrawnPlot plot_VarProfile(QPainter& painter, int width, int height, const PlotCanvas& canvas, const TVect& estimate,
                          int nVars, const TOptionsGrid& o, const QStringList& names)
{
    // The estimate may hold fewer values than asked for; the smaller count keeps the reads within
    // it.
    nVars = std::min(nVars, estimate.n());
    // Starting at 0 keeps the zero line in the picture even when all values have the same sign.
    double lo = 0, hi = 0;
    for (int i = 1; i <= nVars; ++i) {
        lo = std::min(lo, estimate.geti(i));
        hi = std::max(hi, estimate.geti(i));
    }
    // With every value 0 the height would be 0 and give no scale, so it is set to 0.2, which the
    // factor 1.4 below turns into -0.14 to 0.14.
    if (!(hi - lo > 0)) {
        lo = -0.1;
        hi = 0.1;
    }
    if (o.Style == FigureStyle::Annotated)
        return AnnotatedProfile(painter, width, height, canvas, estimate, nVars, o, names, lo, hi);
    // Variable numbers and predicted values have no common unit, so each axis is scaled by itself.
    // One free step is left on both sides: three variables span 0 to 4.
    const PlotScaling s = IndependentScale(o, width, height, 0, 1.4 * lo, nVars + 1, 1.4 * hi);
    const QSize extent = BeginPicture(painter, width, height, canvas, o, s);
    const double ratio = canvas.devicePixelRatio;

    const QColor color = ColorFromPacked(o.PointColor);
    const QPen pen = PlotPen(color, 1, TPenStyle::psSolid);
    if (o.LabelPoints)
        painter.setFont(PlotFont(o.LabelSize));
    auto line = [&](double x1, double y1, double x2, double y2) {
        const Ticoords a = ToScreen(s, x1, y1), b = ToScreen(s, x2, y2);
        painter.setPen(pen);
        DrawPixelLine(painter, a.x, a.y, b.x, b.y, ratio);
    };
    line(0, 0, nVars + 1, 0);
    for (int i = 1; i <= nVars; ++i) {
        const double v = estimate.geti(i);
        line(i, 0, i, v);
        const Ticoords tip = ToScreen(s, i, v);
        if (o.radius > 0)
            DrawPointCircle(painter, tip.x, tip.y, o.radius, color, o.PointFill, ratio);
        if (o.LabelPoints) {
            painter.setPen(QPen(Qt::black));
            // The number stands beyond the tip, clear of the line: with a radius of 4 it moves 24
            // pixels up for a positive value, and 4 pixels down for a negative one or 0.
            const int y = v > 0 ? tip.y - 6 * o.radius : tip.y + o.radius;
            DrawTextAt(painter, tip.x - 3, y, QString::number(i));
        }
    }
    return {extent, s};
}

} // namespace korvane
