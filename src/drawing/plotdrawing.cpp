/*
 * Draws the building blocks of the plots: axes with ticks, links, points, labels, arrows, the
 * warped spline grid and the annotated frame of a figure. Data coordinates pass through a
 * PlotScaling and ToScreen to whole pixels, and StrokePoint then shifts them to suit the pen under
 * anti-aliasing. The pen therefore has to be on the painter before a position is converted.
 * AnnotatedFrame works in steps: its constructor measures the margins, Scale turns them into a
 * scaling, and Extent and Draw take that scaling. It paints at fractional positions and does not
 * use StrokePoint.
 */
#include "drawing/plotdrawing.h"

#include "drawing/plotgeometry.h"
#include "shape/thin_plate_spline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <optional>

namespace korvane {

namespace {

// The tick marks of one axis, across it: `vertical` axes get horizontal
// ticks. `at` is the axis's other coordinate in data units.
void DrawTicks(QPainter& painter, const TOptions& o, const PlotScaling& s, bool vertical, double at, double step,
               double min, double max, double pixelRatio)
{
    // The axis's length on the screen, so that the tick step can depend on the room there is as
    // well as on the data range.
    const double pixels = std::abs((max - min) * (vertical ? s.FactY : s.FactX));
    for (const Tick& t : TickMarks(ReadableTickStep(step, max - min, pixels), min, max)) {
        // Half the tick's length, as it reaches to both sides of the axis: with radius 4 a short
        // tick is 8 pixels long and a long one 16.
        const int half = t.isLong ? 2 * o.radius : o.radius;
        const Ticoords p = vertical ? ToScreen(s, at, t.value) : ToScreen(s, t.value, at);
        if (vertical)
            DrawPixelLine(painter, p.x - half, p.y, p.x + half, p.y, pixelRatio);
        else
            DrawPixelLine(painter, p.x, p.y - half, p.x, p.y + half, pixelRatio);
    }
}

void DrawVerticalAxis(QPainter& painter, const TOptions& o, const PlotScaling& s, double x, double ymin, double ymax,
                      double step, double pixelRatio)
{
    const Ticoords a = ToScreen(s, x, ymin);
    const Ticoords b = ToScreen(s, x, ymax);
    DrawPixelLine(painter, a.x, a.y, b.x, b.y, pixelRatio);
    DrawTicks(painter, o, s, true, x, step, ymin, ymax, pixelRatio);
}

void DrawHorizontalAxis(QPainter& painter, const TOptions& o, const PlotScaling& s, double y, double xmin,
                        double xmax, double step, double pixelRatio)
{
    const Ticoords a = ToScreen(s, xmin, y);
    const Ticoords b = ToScreen(s, xmax, y);
    DrawPixelLine(painter, a.x, a.y, b.x, b.y, pixelRatio);
    DrawTicks(painter, o, s, false, y, step, xmin, xmax, pixelRatio);
}

// The landmark a links cell names, or 0 when it names none of 1..n.
int LinkedLandmark(double cell, int n)
{
    // Tested before rounding, because NaN, infinity or a huge value cannot be converted to int;
    // 1e9 still fits.
    if (!std::isfinite(cell) || std::abs(cell) > 1e9)
        return 0;
    const int i = RoundHalfEven(cell);
    // Landmarks count from 1, which leaves 0 free to mean none.
    return i >= 1 && i <= n ? i : 0;
}

// Clears the picture and sets the pen that the axis helpers draw with; they set none themselves,
// so this has to run first.
void BeginAxes(QPainter& painter, const TOptions_YX& s, int width, int height)
{
    painter.fillRect(0, 0, width, height, ColorFromPacked(s.BackgroundColor));
    painter.setPen(PlotPen(s.AxesColor, s.AxesWidth, s.AxesStyle));
    painter.setBrush(Qt::NoBrush);
}

} // namespace

QFont PlotFont(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    // Fontconfig maps Arial to Liberation Sans; naming the twin as well keeps
    // the metrics where no such alias is configured.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    // Qt refuses point sizes of 0 or less.
    font.setPointSize(std::max(1, pointSize));
    return font;
}

QPen PlotPen(const QColor& color, int width, TPenStyle style)
{
    QPen pen(color);
    // Negative widths become 0, which Qt draws one device pixel wide at any scale.
    pen.setWidth(std::max(0, width));
    pen.setStyle(QtPenStyle(style));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPen PlotPen(std::int32_t packedColor, int width, TPenStyle style)
{
    return PlotPen(ColorFromPacked(packedColor), width, style);
}

QPointF StrokePoint(const QPainter& painter, int x, int y, double pixelRatio)
{
    // Without anti-aliasing whole positions already hit whole pixels, so nothing is shifted.
    if (!painter.testRenderHint(QPainter::Antialiasing))
        return {static_cast<double>(x), static_cast<double>(y)};
    // A pen of width 0 is one device pixel wide at any ratio.
    const int w = painter.pen().width();
    // The width that counts is the one on the device: a pen of width 1 at ratio 2 covers 2 device
    // pixels.
    const long devicePixels = w <= 0 ? 1 : std::lround(w * pixelRatio);
    // A stroke an odd number of pixels wide is sharp when centred on a pixel's middle, an even one
    // when centred on the edge between two. At ratio 1 a pen of width 1 moves x = 3 to 3.5, and a
    // pen of width 2 leaves it at 3.
    const double half = devicePixels % 2 == 1 ? 0.5 : 0.0;
    if (pixelRatio == 1.0)
        return {x + half, y + half};
    // The device pixel the position falls in, then its centre or its edge.
    const auto snapped = [&](int v) { return (std::floor(v * pixelRatio) + half) / pixelRatio; };
    // At ratio 1.5 with a pen of width 1, lround(1.5) = 2 is even, so half is 0 and x = 3 becomes
    // floor(4.5) / 1.5 = 2.67, the left edge of device pixel 4.
    return {snapped(x), snapped(y)};
}

void DrawPixelLine(QPainter& painter, int x1, int y1, int x2, int y2, double pixelRatio)
{
    // Uses the painter's current pen both for the stroke and for the shift, so callers set the pen
    // first.
    painter.drawLine(StrokePoint(painter, x1, y1, pixelRatio), StrokePoint(painter, x2, y2, pixelRatio));
}

void DrawPointCircle(QPainter& painter, int x, int y, int r, const QColor& color, bool filled, double pixelRatio)
{
    // Set before StrokePoint is called below, which reads the pen's width. The pen and brush stay
    // on the painter afterwards.
    painter.setPen(PlotPen(color, 1, TPenStyle::psSolid));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawEllipse(StrokePoint(painter, x, y, pixelRatio), r, r);
}

void DrawTextAt(QPainter& painter, int x, int y, const QString& text)
{
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetricsF metrics(painter.font(), painter.device());
    // y is the top of the text, while drawText expects the baseline, so the ascent is added. It is
    // measured on the painter's own device, whose resolution may differ from the screen's.
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

void DrawLinkLines(QPainter& painter, const Tmatrix& links, int nLinks, const std::vector<Ticoords>& at,
                   double pixelRatio)
{
    // An empty function keeps the painter's current pen for all links.
    DrawLinkLines(painter, links, nLinks, at, {}, pixelRatio);
}

void DrawLinkLines(QPainter& painter, const Tmatrix& links, int nLinks, const std::vector<Ticoords>& at,
                   const std::function<QPen(int, int)>& penOf, double pixelRatio)
{
    if (links.nCols() < 2)
        return;
    const int n = static_cast<int>(at.size());
    // nLinks may be larger than the matrix; the rows that exist set the limit.
    const int rows = std::min(nLinks, links.nRows());
    for (int r = 1; r <= rows; ++r) {
        const int a = LinkedLandmark(links.Getij(r, 1), n);
        const int b = LinkedLandmark(links.Getij(r, 2), n);
        // A link with an end that names no landmark is skipped, which also keeps the indexes a - 1
        // and b - 1 within `at`.
        if (!a || !b)
            continue;
        // Must come before DrawPixelLine, which takes its shift from the pen. The last link's pen
        // stays on the painter.
        if (penOf)
            painter.setPen(penOf(a, b));
        DrawPixelLine(painter, at[a - 1].x, at[a - 1].y, at[b - 1].x, at[b - 1].y, pixelRatio);
    }
}

void DrawPointLabel(QPainter& painter, int x, int y, int r, const QString& text, int rightEdge)
{
    painter.setPen(QPen(Qt::black));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
    // The label moves to the left of the point when it would cross the right edge. With x = 95, r
    // = 4 and a text 20 wide, 119 exceeds an edge at 110, so it starts at 71.
    const int left = x + r + width > rightEdge ? x - r - width : x + r;
    DrawTextAt(painter, left, y - 2 * r, text);
}

void DrawAxes(QPainter& painter, const TOptions_YX& s, const PlotScaling& scaling, int width, int height, double xmin,
              double ymin, double xmax, double ymax, double pixelRatio)
{
    BeginAxes(painter, s, width, height);
    // One step serves both axes, so their ticks mark equal distances in data units.
    const double step = AxesTickStep(xmax - xmin, ymax - ymin);
    // The product is zero or less just when the range contains 0 or ends at it. A range of 2 to 5
    // gives 10, and no axis is drawn.
    if (xmin * xmax <= 0)
        DrawVerticalAxis(painter, s, scaling, 0.0, ymin, ymax, step, pixelRatio);
    if (ymin * ymax <= 0)
        DrawHorizontalAxis(painter, s, scaling, 0.0, xmin, xmax, step, pixelRatio);
}

void DrawFramedAxes(QPainter& painter, const TOptions_YX& s, const PlotScaling& scaling, int width, int height,
                    double xmin, double ymin, double xmax, double ymax, double pixelRatio)
{
    BeginAxes(painter, s, width, height);
    const FramedAxesSteps steps = FramedAxesTickSteps(xmax - xmin, ymax - ymin);
    // Unlike DrawAxes, both axes are drawn in any case: an axis whose zero lies outside the range
    // moves to the lower end, so 2 to 5 puts it at 2. The steps are separate, as the two ranges
    // may differ greatly.
    DrawVerticalAxis(painter, s, scaling, xmin * xmax <= 0 ? 0.0 : xmin, ymin, ymax, steps.vertical, pixelRatio);
    DrawHorizontalAxis(painter, s, scaling, ymin * ymax <= 0 ? 0.0 : ymin, xmin, xmax, steps.horizontal, pixelRatio);
}

void DrawSplineGrid(const TOptionsGrid& grid, const PlotScaling& scaling, const TSpecimen& reference, const Txy* coefficients, double xmin,
                    double ymin, double xmax, double ymax, QPainter& painter, double pixelRatio)
{
    const SplineGridLayout g = SplineGridLines(grid.nX, grid.nY, grid.Square, xmax - xmin, ymax - ymin);
    // Set before any point is mapped, since `mapped` calls StrokePoint, which reads this pen.
    painter.setPen(PlotPen(grid.GridColor, grid.GridWidth, grid.GridStyle));
    painter.setBrush(Qt::NoBrush);
    auto mapped = [&](double x, double y) {
        double mx = x, my = y;
        // The spline works in data units, so the point is warped first and scaled to the screen
        // afterwards.
        SplineMap(reference, coefficients, x, y, mx, my);
        const Ticoords p = ToScreen(scaling, mx, my);
        return StrokePoint(painter, p.x, p.y, pixelRatio);
    };
    QPolygonF line;
    // A vertical line has one point per horizontal line, so it bends only at the crossings and
    // runs straight between them.
    for (int i = 0; i < g.nVertical; ++i) {
        line.clear();
        const double x = xmin + i * g.xStep;
        for (int k = 0; k < g.nHorizontal; ++k)
            line << mapped(x, ymin + k * g.yStep);
        painter.drawPolyline(line);
    }
    // Uses the same crossings in the other direction, so the two sets of lines meet exactly at
    // their corners.
    for (int k = 0; k < g.nHorizontal; ++k) {
        line.clear();
        const double y = ymin + k * g.yStep;
        for (int i = 0; i < g.nVertical; ++i)
            line << mapped(xmin + i * g.xStep, y);
        painter.drawPolyline(line);
    }
}

double PixelsPerPoint(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // A painter without a device counts as a 96 dpi screen, 1.33 pixels to the point.
    return device ? device->logicalDpiY() / 72.0 : 96.0 / 72.0;
}

// A figure's text is not drawn below 7 points, however small the plot's labels are set.
int FigureTextSize(int labelSize) { return std::max(7, labelSize); }

namespace {

QString TickText(double value, int decimals) { return QString::number(value, 'f', decimals); }

RoundTicks CategoryTicks(int n)
{
    // Category k stands at the value k, counted from 1; Draw turns the value back into an index.
    RoundTicks t;
    for (int i = 1; i <= n; ++i)
        t.values.push_back(i);
    t.step = 1;
    return t;
}

double WidestText(const QFontMetricsF& m, const RoundTicks& t)
{
    // Stays 0 without ticks, so a frame without a y axis reserves no room for its values.
    double w = 0;
    for (double v : t.values)
        w = std::max(w, m.horizontalAdvance(TickText(v, t.decimals)));
    return w;
}

} // namespace

AnnotatedFrame::AnnotatedFrame(const QPainter& painter, const TOptions& o, const FigureTitles& titles, double xmin,
                               double ymin, double xmax, double ymax)
    : titles_(titles), xmin_(xmin), ymin_(ymin), xmax_(xmax), ymax_(ymax),
      xTicks_(titles.categories.isEmpty() ? RoundTickValues(xmin, xmax) : CategoryTicks(int(titles.categories.size()))),
      yTicks_(titles.yAxis ? RoundTickValues(ymin, ymax) : RoundTicks{}), tickFont_(PlotFont(FigureTextSize(o.LabelSize))),
      titleFont_(PlotFont(FigureTextSize(o.LabelSize) + 1)), pt_(PixelsPerPoint(painter))
{
    // Kept apart from left_, because the note starts at the outer margin and not at the frame.
    xMargin_ = o.xMargin;
    QPaintDevice* device = painter.device();
    const QFontMetricsF tick(tickFont_, device);
    const QFontMetricsF title(titleFont_, device);
    const double tickLength = 3 * pt_, gap = 2 * pt_;
    // Adds up, from the axis outwards, what Draw puts there: tick, gap, widest value, gap and
    // title. With pt_ = 1, values 20 wide and a title 16 high this is 3 + 2 + 20 + 2 + 18 = 45. A
    // change to the spacing has to be made in both places.
    left_ = o.xMargin + static_cast<int>(std::ceil(tickLength + gap + WidestText(tick, yTicks_) + gap +
                                                   (titles_.y.isEmpty() ? 0 : title.height() + gap)));
    bottom_ = o.yMargin + static_cast<int>(std::ceil(tickLength + gap + tick.height() +
                                                     (titles_.x.isEmpty() ? 0 : gap + title.height())));
    const auto noteLines = titles_.note.isEmpty() ? 0 : titles_.note.count(QLatin1Char('\n')) + 1;
    // Without a note half a text height is enough, for the topmost y value is centred on its tick.
    // Two note lines with a spacing of 14 need 28 + 4 = 32 at pt_ = 1.
    top_ = o.yMargin + static_cast<int>(std::ceil(noteLines == 0 ? tick.height() / 2
                                                                 : noteLines * tick.lineSpacing() + 2 * gap));
    double lastX = 0;
    if (!titles_.categories.isEmpty())
        lastX = tick.horizontalAdvance(titles_.categories.back());
    else if (!xTicks_.values.empty())
        lastX = tick.horizontalAdvance(TickText(xTicks_.values.back(), xTicks_.decimals));
    // The last x text is centred on its tick, so at most half of it sticks out to the right of the
    // axis.
    right_ = o.xMargin + static_cast<int>(std::ceil(lastX / 2));
}

PlotScaling AnnotatedFrame::Scale(const TOptions& o, bool equalUnits, int width, int height) const
{
    // The scalings take one margin for both sides: shifted by the difference
    // of the two sides, the same rules give the frame's unequal margins.
    TOptions m = o;
    m.xMargin = left_;
    m.yMargin = top_;
    // With width 400, left 45 and right 10, w is 435; less 45 on both sides that leaves 345, which
    // is 400 - 45 - 10. The lower limit keeps at least one pixel for the plot when the margins are
    // wider than the picture.
    const int w = std::max(2 * left_ + 1, width + left_ - right_);
    const int h = std::max(2 * top_ + 1, height + top_ - bottom_);
    return equalUnits ? ScreenScale(m, w, h, xmin_, ymin_, xmax_, ymax_)
                      : IndependentScale(m, w, h, xmin_, ymin_, xmax_, ymax_);
}

QSize AnnotatedFrame::Extent(const PlotScaling& s) const
{
    // Measured from the scaling's lower right corner and not from the size asked for, since the
    // scaled plot need not fill it.
    const Ticoords corner = ToScreen(s, s.max_x, s.min_y);
    return {corner.x + right_, corner.y + bottom_};
}

void AnnotatedFrame::Draw(QPainter& painter, const TOptions_YX& o, const PlotScaling& s) const
{
    // The same lengths as in the constructor; the margins only fit while the two agree.
    const double tickLength = 3 * pt_, gap = 2 * pt_;
    const QColor axes = ColorFromPacked(o.AxesColor);
    // The line is at least half a point thick, so it keeps its weight at high resolutions. Flat
    // caps end the ticks at their exact length.
    QPen pen(axes, std::max(double(o.AxesWidth), 0.5 * pt_), QtPenStyle(o.AxesStyle), Qt::FlatCap, Qt::MiterJoin);
    const QPointF lowLeft(s.xMargin, ToScreen(s, s.min_x, s.min_y).y);
    const QPointF lowRight(ToScreen(s, s.max_x, s.min_y).x, lowLeft.y());
    const QPointF topLeft(lowLeft.x(), ToScreen(s, s.min_x, s.max_y).y);
    painter.setBrush(Qt::NoBrush);

    // Dotted lines through the origin, under everything else.
    QPen zero(QColor(150, 150, 150), 0.5 * pt_, Qt::DotLine);
    painter.setPen(zero);
    // Strict on both sides: an origin on the edge of the range would only put a dotted line over
    // the frame.
    if (xmin_ < 0 && xmax_ > 0) {
        const double x = ToScreen(s, 0, 0).x;
        painter.drawLine(QPointF(x, topLeft.y()), QPointF(x, lowLeft.y()));
    }
    if (ymin_ < 0 && ymax_ > 0) {
        const double y = ToScreen(s, 0, 0).y;
        painter.drawLine(QPointF(lowLeft.x(), y), QPointF(lowRight.x(), y));
    }

    painter.setPen(pen);
    painter.drawLine(lowLeft, lowRight);
    if (titles_.yAxis)
        painter.drawLine(lowLeft, topLeft);
    painter.setFont(tickFont_);
    const QFontMetricsF tick(tickFont_, painter.device());
    for (double v : xTicks_.values) {
        // Worked out here instead of through ToScreen, which gives whole pixels; ticks thus keep
        // their exact spacing at any resolution.
        const double x = s.xMargin + (v - s.min_x) * s.FactX;
        painter.setPen(pen);
        painter.drawLine(QPointF(x, lowLeft.y()), QPointF(x, lowLeft.y() + tickLength));
        // The value 1 is category 0. A tick outside the list gets an empty text.
        const int k = static_cast<int>(std::lround(v)) - 1;
        const QString text = titles_.categories.isEmpty() ? TickText(v, xTicks_.decimals)
                             : k >= 0 && k < titles_.categories.size() ? titles_.categories[k]
                                                                       : QString();
        // Text takes only the axis colour; the line pen with its width and style is set again for
        // the next tick.
        painter.setPen(axes);
        painter.drawText(QPointF(x - tick.horizontalAdvance(text) / 2, lowLeft.y() + tickLength + gap + tick.ascent()),
                         text);
    }
    for (double v : yTicks_.values) {
        const double y = s.yMargin + (s.max_y - v) * s.FactY;
        painter.setPen(pen);
        painter.drawLine(QPointF(lowLeft.x() - tickLength, y), QPointF(lowLeft.x(), y));
        const QString text = TickText(v, yTicks_.decimals);
        painter.setPen(axes);
        // Right-aligned against the tick. With an ascent of 11 and a descent of 3 the baseline
        // lies 4 below the tick, so the text reaches 7 to either side of it.
        painter.drawText(QPointF(lowLeft.x() - tickLength - gap - tick.horizontalAdvance(text),
                                 y + (tick.ascent() - tick.descent()) / 2),
                         text);
    }
    painter.setFont(titleFont_);
    const QFontMetricsF title(titleFont_, painter.device());
    painter.setPen(axes);
    const double midX = (lowLeft.x() + lowRight.x()) / 2;
    if (!titles_.x.isEmpty())
        painter.drawText(QPointF(midX - title.horizontalAdvance(titles_.x) / 2,
                                 lowLeft.y() + tickLength + gap + tick.height() + gap + title.ascent()),
                         titles_.x);
    if (!titles_.y.isEmpty()) {
        // This is the title's baseline. Turned by -90 degrees, the descent points right towards
        // the values, so it is taken off as well.
        const double x = lowLeft.x() - tickLength - gap - WidestText(tick, yTicks_) - gap - title.descent();
        const double midY = (lowLeft.y() + topLeft.y()) / 2;
        painter.save();
        // The turned text runs upwards, so it starts half its length below the middle of the axis.
        painter.translate(x, midY + title.horizontalAdvance(titles_.y) / 2);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), titles_.y);
        painter.restore();
    }
    if (!titles_.note.isEmpty()) {
        // In the tick values' size, from the left edge of the picture: the
        // note may be wider than the plot.
        painter.setFont(tickFont_);
        const QStringList lines = titles_.note.split(QLatin1Char('\n'));
        // The last line's descent ends one gap above the frame, and the first line starts higher
        // by the spacing of the others: three lines at 14 begin 28 further up.
        double y = topLeft.y() - gap - tick.descent() - (lines.size() - 1) * tick.lineSpacing();
        for (const QString& line : lines) {
            painter.drawText(QPointF(xMargin_, y), line);
            y += tick.lineSpacing();
        }
    }
}

void DrawArrow(QPainter& painter, int penWidth, TPenStyle penStyle, std::int32_t packedColor, double headLength,
               int x1, int y1, int x2, int y2, double pixelRatio)
{
    painter.setPen(PlotPen(packedColor, penWidth, penStyle));
    DrawPixelLine(painter, x1, y1, x2, y2, pixelRatio);
    // When no head results, the arrow is just its shaft.
    if (const std::optional<ArrowHead> head = ArrowHeadFor(x1, y1, x2, y2, headLength)) {
        const QPointF points[3] = {StrokePoint(painter, head->left.x, head->left.y, pixelRatio),
                                   StrokePoint(painter, head->tip.x, head->tip.y, pixelRatio),
                                   StrokePoint(painter, head->right.x, head->right.y, pixelRatio)};
        // An open line from one barb over the tip to the other, drawn with the shaft's pen and not
        // filled.
        painter.drawPolyline(points, 3);
    }
}

} // namespace korvane
