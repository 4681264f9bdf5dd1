#pragma once
// How a plot tells its points apart: the groups of specimens (species,
// populations, sexes) and the blocks of landmarks of one configuration.
//
// Every drawing routine that shows specimens or landmarks takes one; an empty
// colouring draws as if there were neither, pixel for pixel. The colours and
// marks come from the plot's settings (GroupColors, GroupMarkers,
// BlockColors), and a legend beside the plot names every group and block.

#include "drawing/plotoptions.h"
#include "io/groupsfile.h"
#include "model/coords.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace korvane {

struct PlotColouring {
    // The group of every specimen, in data order; none when null.
    std::shared_ptr<const SpecimenGroups> groups;
    // The specimens' identifiers, in data order, for the pointer's tips
    // (may be empty: the specimens are named by number).
    std::vector<std::string> specimenIds;
    // Per landmark (0-based): its block 1..K, 0 for a landmark in no block;
    // empty when the configuration is not split.
    std::vector<int> blocks;

    bool HasGroups() const { return groups && groups->nGroups() > 0; }
    bool HasBlocks() const;
    bool Empty() const { return !HasGroups() && !HasBlocks(); }
    // The group (0-based) of specimen i (0-based), or nothing.
    std::optional<int> GroupOf(int specimen) const;
    // The block of landmark i (0-based), 0 when it is in none.
    int BlockOf(int landmark) const;
    int nBlocks() const;
};

// The colour and mark of group g (0-based) and the colour of block k
// (1-based; 0 = no block: `none`).
QColor GroupColour(const PaletteColours& colours, int g);
MarkerShape GroupMarker(const PaletteMarkers& markers, int g);
QColor BlockColour(const PaletteColours& colours, int k, const QColor& none);

// More groups than colour-and-mark pairs: the legend says that they repeat.
constexpr int kDistinctGroupStyles = kPaletteColours * kMarkerShapes;
extern const char* const kRepeatedStylesNote;

// A mark of "radius" r around the pixel (x, y) with pen `color`, solid,
// width 1, filled with `color` when `filled`. A circle is DrawPointCircle's.
void DrawMarker(QPainter& painter, int x, int y, int r, MarkerShape shape, const QColor& color, bool filled,
                double pixelRatio = 1.0);

// Specimen i's point: its group's colour and mark, or a circle in `plain`
// without a group.
void DrawSpecimenMark(QPainter& painter, int x, int y, int r, const PlotColouring& colouring, int specimen,
                      const PaletteColours& colours, const PaletteMarkers& markers, const QColor& plain, bool filled,
                      double pixelRatio = 1.0);

// The pen of the link between landmarks a and b (1-based): `plain` in the
// colour of their block when both lie in the same block.
QPen LinkPen(const PlotColouring& colouring, const PaletteColours& blockColours, int a, int b, const QPen& plain);

struct LegendEntry {
    QString text;
    QColor color;
    MarkerShape marker = MarkerShape::Circle;
    bool line = false; // a block: a stroke of its links behind its mark
};

struct Legend {
    std::vector<LegendEntry> entries;
    // A line of text above the entries (that styles repeat), or empty.
    QString note;
    bool Empty() const { return entries.empty(); }
};

// The legend of a colouring: the blocks (and "No block" when a landmark is
// in none), then the groups in their order, and the note when there are
// more than 40 groups. `groupColours` / `blockColours` null: that part is
// not shown by the plot.
Legend MakeLegend(const PlotColouring& colouring, const PaletteColours* groupColours, const PaletteMarkers* groupMarkers,
                  const PaletteColours* blockColours, const QColor& noBlock);

// The legend's column(s) beside a plot of `height` pixels: the width it
// takes (0 for an empty legend). The note runs across the top, the entries
// down in as many columns as they need.
struct LegendLayout {
    int width = 0;
    int height = 0;
    int rowHeight = 0;
    int rowsPerColumn = 0;
    int columnWidth = 0;
    int markerRadius = 0;
};
// Texts are measured on `device` (null: the screen).
LegendLayout LayOutLegend(const Legend& legend, const QFont& font, int radius, int height,
                          const QPaintDevice* device = nullptr);

// Draws the legend in `area` (its left part as wide as the layout), on the
// settings' background colour.
void DrawLegend(QPainter& painter, const Legend& legend, const LegendLayout& layout, const QFont& font, QRect area,
                const QColor& background, bool filled, double pixelRatio = 1.0);

// The legend's font: the plots' font at `labelSize` points of a 96 dpi
// screen, sized in pixels.
QFont LegendFont(int labelSize);

// A legend beside a plot on width x height: the plot gets the width less
// the legend's, and the legend is drawn right of the plot's extent, as high
// as the extent. A legend that would take more than half the width is left
// out, so that a small window still shows its plot.
struct LegendBeside {
    Legend legend;
    QFont font;
    LegendLayout layout;
    LegendBeside(const QPainter& painter, Legend l, int labelSize, int radius, int width, int height);
    // Measured on the screen.
    LegendBeside(Legend l, int labelSize, int radius, int width, int height);
    int PlotWidth(int width) const { return std::max(1, width - layout.width); }
    // Draws the legend and returns the extent with the legend: as high as
    // the plot's extent, or as the legend where it runs below the plot (the
    // room below the plot then in the background colour).
    QSize Draw(QPainter& painter, QSize plotExtent, const QColor& background, bool filled,
               double pixelRatio = 1.0) const;
};

// The tip of specimen i (0-based): its identifier (or "Specimen N") and,
// with groups, "column: group" on a second line.
QString SpecimenTip(const PlotColouring& colouring, int specimen);

// The point of `at` nearest to `pointer` within radius + 3 pixels, the last
// drawn winning a tie (it lies on top); nothing when none is that near.
std::optional<int> PointUnder(const std::vector<Ticoords>& at, QPoint pointer, int radius);

} // namespace korvane
