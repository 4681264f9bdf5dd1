/*
 * Turns a specimen's group and a landmark's block into colours and marks, and builds, measures and
 * draws the legend that explains them. The plot's points and links and the legend's entries get
 * their styles from the same colour and mark functions, so the two agree. A legend is made by
 * MakeLegend, measured by LayOutLegend and painted by DrawLegend, and the last step relies on the
 * layout of that same legend. LegendBeside keeps legend, font and layout together, so that the
 * width taken off the plot is the width later drawn. SpecimenTip and PointUnder serve the pointer
 * instead of the painter.
 */
#include "drawing/plotcolouring.h"

#include "drawing/plotdrawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace korvane {

const char* const kRepeatedStylesNote = "Beyond 40 groups colours and marks repeat";

bool PlotColouring::HasBlocks() const
{
    // A list of zeros counts as having no blocks, just like an empty list.
    return std::any_of(blocks.begin(), blocks.end(), [](int b) { return b > 0; });
}

std::optional<int> PlotColouring::GroupOf(int specimen) const
{
    // A specimen beyond the end of groupOf has no group, so a group list shorter than the data is
    // accepted.
    if (!HasGroups() || specimen < 0 || specimen >= static_cast<int>(groups->groupOf.size()))
        return std::nullopt;
    const int g = groups->groupOf[static_cast<std::size_t>(specimen)];
    // A negative entry means no group; one past the last group is treated the same, because
    // callers index names with the result.
    if (g < 0 || g >= groups->nGroups())
        return std::nullopt;
    return g;
}

int PlotColouring::BlockOf(int landmark) const
{
    if (landmark < 0 || landmark >= static_cast<int>(blocks.size()))
        return 0;
    // Negative entries read as 0, so callers need only test for a block above 0.
    return std::max(0, blocks[static_cast<std::size_t>(landmark)]);
}

int PlotColouring::nBlocks() const
{
    // This is the highest block number, not a count of distinct blocks: {1, 3, 0} gives 3.
    int k = 0;
    for (int b : blocks)
        k = std::max(k, b);
    return k;
}

QColor GroupColour(const PaletteColours& colours, int g)
{
    // Colour and mark each wrap at their own count, so group kPaletteColours has the first colour
    // again but, where the counts differ, another mark. Pairs stay distinct for kPaletteColours *
    // kMarkerShapes groups only while the two counts share no factor.
    return ColorFromPacked(colours[static_cast<std::size_t>(std::max(0, g) % kPaletteColours)]);
}

MarkerShape GroupMarker(const PaletteMarkers& markers, int g)
{
    return MarkerShapeOf(markers[static_cast<std::size_t>(std::max(0, g) % kMarkerShapes)]);
}

QColor BlockColour(const PaletteColours& colours, int k, const QColor& none)
{
    if (k <= 0)
        return none;
    // Blocks count from 1, so block 1 takes the first colour and block kPaletteColours + 1 takes
    // it again.
    return ColorFromPacked(colours[static_cast<std::size_t>((k - 1) % kPaletteColours)]);
}

void DrawMarker(QPainter& painter, int x, int y, int r, MarkerShape shape, const QColor& color, bool filled,
                double pixelRatio)
{
    if (shape == MarkerShape::Circle) {
        DrawPointCircle(painter, x, y, r, color, filled, pixelRatio);
        return;
    }
    // The pen has to be set before StrokePoint, which reads its width from the painter to decide
    // on the half-pixel shift.
    painter.setPen(PlotPen(color, 1, TPenStyle::psSolid));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    const QPointF c = StrokePoint(painter, x, y, pixelRatio);
    // The corners lie a little further out than a circle's edge, so that
    // every mark covers about the same area.
    const double d = r * 1.3;
    QPolygonF p;
    switch (shape) {
    case MarkerShape::Square:
        // The square is 2r wide and uses r, not d, since its corners already reach about 1.41r
        // from the centre.
        painter.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        return;
    case MarkerShape::TriangleUp:
        // 0.866 and 0.5 are the sine and cosine of 60 degrees: the three corners lie at distance d
        // from the centre and form an equilateral triangle. With r = 4, d is 5.2 and the base lies
        // 2.6 below the centre.
        p << QPointF(c.x(), c.y() - d) << QPointF(c.x() + 0.866 * d, c.y() + 0.5 * d)
          << QPointF(c.x() - 0.866 * d, c.y() + 0.5 * d);
        break;
    case MarkerShape::TriangleDown:
        p << QPointF(c.x(), c.y() + d) << QPointF(c.x() + 0.866 * d, c.y() - 0.5 * d)
          << QPointF(c.x() - 0.866 * d, c.y() - 0.5 * d);
        break;
    case MarkerShape::Diamond:
        p << QPointF(c.x(), c.y() - d) << QPointF(c.x() + d, c.y()) << QPointF(c.x(), c.y() + d)
          << QPointF(c.x() - d, c.y());
        break;
    // Circles have returned at the top; this case only completes the switch.
    case MarkerShape::Circle:
        break;
    }
    painter.drawPolygon(p);
}

Legend MakeLegend(const PlotColouring& colouring, const PaletteColours* groupColours, const PaletteMarkers* groupMarkers,
                  const PaletteColours* blockColours, const QColor& noBlock)
{
    Legend legend;
    if (blockColours && colouring.HasBlocks()) {
        // Numbers run without gaps up to the highest, so a block number that no landmark uses
        // still gets an entry.
        for (int k = 1; k <= colouring.nBlocks(); ++k)
            legend.entries.push_back(
                {QStringLiteral("Block %1").arg(k), BlockColour(*blockColours, k, noBlock), MarkerShape::Circle, true});
        if (std::find(colouring.blocks.begin(), colouring.blocks.end(), 0) != colouring.blocks.end())
            legend.entries.push_back({QStringLiteral("No block"), noBlock, MarkerShape::Circle, true});
    }
    if (groupColours && groupMarkers && colouring.HasGroups()) {
        const SpecimenGroups& g = *colouring.groups;
        // These entries leave `line` at false, so their marks follow the plot's filled setting,
        // while block marks do not.
        for (int k = 0; k < g.nGroups(); ++k)
            legend.entries.push_back({QString::fromStdString(g.names[static_cast<std::size_t>(k)]),
                                      GroupColour(*groupColours, k), GroupMarker(*groupMarkers, k)});
        if (g.nGroups() > kDistinctGroupStyles)
            legend.note = QString::fromUtf8(kRepeatedStylesNote);
    }
    return legend;
}

namespace {

constexpr int kPad = 8; // around the legend and between its columns

// Room for a mark of 2r with a stroke showing on both sides of it; radius 5 gives 26 pixels.
// Layout and drawing both use this, so texts start where they were measured to.
int SwatchWidth(const LegendLayout& l) { return 4 * l.markerRadius + 6; }

} // namespace

LegendLayout LayOutLegend(const Legend& legend, const QFont& font, int radius, int height, const QPaintDevice* device)
{
    LegendLayout l;
    // The all-zero layout has width 0, which leaves the plot its full width.
    if (legend.Empty())
        return l;
    const QFontMetrics m = device ? QFontMetrics(font, device) : QFontMetrics(font);
    // The mark grows with the text but stays within 3 to 8 pixels: radius 2 with a font 20 high
    // gives max(2, 5) = 5.
    l.markerRadius = std::clamp(std::max(radius, m.height() / 4), 3, 8);
    l.rowHeight = std::max(m.height(), 2 * l.markerRadius + 4) + 2;
    int textWidth = 0;
    for (const LegendEntry& e : legend.entries)
        textWidth = std::max(textWidth, m.horizontalAdvance(e.text));
    l.columnWidth = SwatchWidth(l) + textWidth + kPad;
    const int noteRows = legend.note.isEmpty() ? 0 : 1;
    // The note costs one row of every column. For height 240 and rows of 22, (240 - 16) / 22 gives
    // 10 rows, or 9 with a note. The minimum of 1 keeps the divisions by rowsPerColumn valid in a
    // very low plot.
    l.rowsPerColumn = std::max(1, (height - 2 * kPad) / l.rowHeight - noteRows);
    const int n = static_cast<int>(legend.entries.size());
    // Rounded up: 25 entries at 10 rows need (25 + 9) / 10 = 3 columns.
    const int columns = (n + l.rowsPerColumn - 1) / l.rowsPerColumn;
    // columnWidth already holds the pad to its right, so only the left pad is added. A note wider
    // than all columns sets the width instead.
    l.width = kPad + std::max(columns * l.columnWidth, noteRows ? m.horizontalAdvance(legend.note) + kPad : 0);
    // The first column is the fullest, so it gives the height. This can exceed the height asked
    // for when rowsPerColumn was raised to 1; LegendBeside::Draw makes room for that.
    l.height = 2 * kPad + (noteRows + std::min(n, l.rowsPerColumn)) * l.rowHeight;
    return l;
}

void DrawLegend(QPainter& painter, const Legend& legend, const LegendLayout& l, const QFont& font, QRect area,
                const QColor& background, bool filled, double pixelRatio)
{
    if (legend.Empty())
        return;
    // Fills the whole height of the area, not just the legend's rows, so no unpainted strip is
    // left beside the plot.
    painter.fillRect(QRect(area.left(), area.top(), l.width, area.height()), background);
    painter.setFont(font);
    const QFontMetrics m(font, painter.device());
    int top = area.top() + kPad;
    if (!legend.note.isEmpty()) {
        painter.setPen(QPen(Qt::black));
        DrawTextAt(painter, area.left() + kPad, top + (l.rowHeight - m.height()) / 2, legend.note);
        top += l.rowHeight;
    }
    for (std::size_t i = 0; i < legend.entries.size(); ++i) {
        const LegendEntry& e = legend.entries[i];
        // Entries run down a column before starting the next: with 10 rows, entry 12 is in column
        // 1, row 2. A default-made layout would divide by zero here, so `l` must come from
        // LayOutLegend for this non-empty legend.
        const int column = static_cast<int>(i) / l.rowsPerColumn, row = static_cast<int>(i) % l.rowsPerColumn;
        const int x = area.left() + kPad + column * l.columnWidth;
        const int cy = top + row * l.rowHeight + l.rowHeight / 2;
        // The stroke goes first so that the mark lies on top of it.
        if (e.line) {
            painter.setPen(PlotPen(e.color, 1, TPenStyle::psSolid));
            DrawPixelLine(painter, x, cy, x + SwatchWidth(l) - 4, cy, pixelRatio);
        }
        DrawMarker(painter, x + SwatchWidth(l) / 2, cy, l.markerRadius, e.marker, e.color, filled || e.line,
                   pixelRatio);
        painter.setPen(QPen(Qt::black));
        DrawTextAt(painter, x + SwatchWidth(l), cy - m.height() / 2, e.text);
    }
}

void DrawSpecimenMark(QPainter& painter, int x, int y, int r, const PlotColouring& colouring, int specimen,
                      const PaletteColours& colours, const PaletteMarkers& markers, const QColor& plain, bool filled,
                      double pixelRatio)
{
    // A specimen without a valid group falls back to the plain circle, so an empty colouring needs
    // no separate path.
    if (const auto g = colouring.GroupOf(specimen))
        DrawMarker(painter, x, y, r, GroupMarker(markers, *g), GroupColour(colours, *g), filled, pixelRatio);
    else
        DrawPointCircle(painter, x, y, r, plain, filled, pixelRatio);
}

QFont LegendFont(int labelSize)
{
    // Sized in pixels, not points: a legend then takes the same room on
    // every device (a picture's pixels may stand for more than one of the
    // device's), so a plot laid out on one device fits when drawn on another.
    QFont font = PlotFont(labelSize);
    // Replaces the point size PlotFont has set: 9 points become 9 * 96 / 72 = 12 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::max(1, labelSize) * 96.0 / 72.0))));
    return font;
}

// Members are initialised in the order they are declared, and the layout is measured from the
// members `legend` and `font`. Keep `layout` declared last; `l` has been moved from by then.
LegendBeside::LegendBeside(const QPainter& painter, Legend l, int labelSize, int radius, int width, int height)
    : legend(std::move(l)), font(LegendFont(labelSize)),
      layout(LayOutLegend(legend, font, radius, height, painter.device()))
{
    // Both resets are needed: without entries Draw does nothing, and with a zero layout PlotWidth
    // gives the plot the whole width. At width 400 a legend of 200 stays and one of 201 goes.
    if (layout.width > width / 2) {
        legend.entries.clear();
        layout = {};
    }
}

LegendBeside::LegendBeside(Legend l, int labelSize, int radius, int width, int height)
    : legend(std::move(l)), font(LegendFont(labelSize)), layout(LayOutLegend(legend, font, radius, height))
{
    // The same limit as in the constructor with a painter, so both leave a legend out by one rule.
    if (layout.width > width / 2) {
        legend.entries.clear();
        layout = {};
    }
}

QPen LinkPen(const PlotColouring& colouring, const PaletteColours& blockColours, int a, int b, const QPen& plain)
{
    // Links name landmarks from 1, BlockOf counts from 0. Two landmarks that are both in no block
    // do not count as sharing one, so their link stays plain.
    const int k = colouring.BlockOf(a - 1);
    if (k <= 0 || colouring.BlockOf(b - 1) != k)
        return plain;
    QPen pen = plain;
    pen.setColor(BlockColour(blockColours, k, plain.color()));
    return pen;
}

QSize LegendBeside::Draw(QPainter& painter, QSize plotExtent, const QColor& background, bool filled,
                         double pixelRatio) const
{
    if (legend.Empty())
        return plotExtent;
    const int height = std::max(plotExtent.height(), layout.height);
    // A legend taller than the plot leaves a strip below the plot, which is filled here. A plot of
    // 400 x 300 with a legend of 90 x 340 gets a strip of 400 x 40, and 490 x 340 is returned.
    if (height > plotExtent.height())
        painter.fillRect(QRect(0, plotExtent.height(), plotExtent.width(), height - plotExtent.height()), background);
    DrawLegend(painter, legend, layout, font, QRect(plotExtent.width(), 0, layout.width, height), background, filled,
               pixelRatio);
    return {plotExtent.width() + layout.width, height};
}

QString SpecimenTip(const PlotColouring& colouring, int specimen)
{
    QString tip;
    if (specimen >= 0 && specimen < static_cast<int>(colouring.specimenIds.size()) &&
        !colouring.specimenIds[static_cast<std::size_t>(specimen)].empty())
        tip = QString::fromStdString(colouring.specimenIds[static_cast<std::size_t>(specimen)]);
    else
        tip = QStringLiteral("Specimen %1").arg(specimen + 1);
    if (const auto g = colouring.GroupOf(specimen)) {
        const SpecimenGroups& groups = *colouring.groups;
        const QString column = groups.column.empty() ? QStringLiteral("Group") : QString::fromStdString(groups.column);
        // Both values go into one arg() call, which replaces them in a single pass; chained calls
        // would also expand a "%2" inside a column name.
        tip += QStringLiteral("\n%1: %2").arg(column, QString::fromStdString(groups.names[static_cast<std::size_t>(*g)]));
    }
    return tip;
}

std::optional<int> PointUnder(const std::vector<Ticoords>& at, QPoint pointer, int radius)
{
    const double reach = std::max(0, radius) + 3;
    std::optional<int> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const double d = std::hypot(at[i].x - pointer.x(), at[i].y - pointer.y());
        // The <= lets a later point at the same distance replace an earlier one, so `at` must be
        // in drawing order. With radius 4 a point 7 pixels away still counts.
        if (d <= reach && (!best || d <= bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

} // namespace korvane
