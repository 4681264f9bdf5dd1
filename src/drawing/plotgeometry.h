#pragma once
// The arithmetic of the plots, free of any window or painter: the mapping of
// data to pixels, the scale factors, the steps and places of tick marks, the
// direction of an arrow and its head, and the lines of a deformation grid.
//
// Pixels count from the top left corner, y pointing down; data y points up.
// "Nearest integer" is RoundHalfEven: halves go to the even neighbour, and a
// value with no integer (not a number, out of range) raises EPlatformError
// "Invalid floating point operation".

#include "drawing/plotoptions.h"
#include "model/coords.h"

#include <optional>
#include <vector>

namespace korvane {

// How a plot maps data to pixels: the data limits and their ranges, one
// factor per axis and the settings' margins. A drawing routine makes it from
// its data and returns it, so that a window maps pixels back to data with
// the scaling that drew them.
struct PlotScaling {
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    double FactX = 1, FactY = 1, range_x = 0, range_y = 0;
    int xMargin = 0, yMargin = 0;
};

// The pixel of the data point (x, y) under the scaling `s`:
// (N((x - min_x) FactX) + xMargin, N((max_y - y) FactY) + yMargin).
Ticoords ToScreen(const PlotScaling& s, double x, double y);

// The limits and ranges, the margins of `o`, and one factor for both axes
// that fits the data rectangle into width x height less the margins (shapes
// keep their proportions). An empty x range raises EzelException
// "Range of x = 0 when scaling to screen.".
PlotScaling ScreenScale(const TOptions& o, int width, int height, double xmin, double ymin, double xmax, double ymax);

// As ScreenScale, but a range that is not positive gives the factor 1
// without failing before the factors are made equal; a data rectangle with no
// width thus takes the factor of its height.
PlotScaling ConsensusScale(const TOptions& o, int width, int height, double xmin, double ymin, double xmax,
                           double ymax);

// The scatter plots' scaling: each axis fills its length on its own (no equal
// units). A range that is not positive gives the factor 1, so that a
// degenerate plot draws its points on the axis instead of failing.
PlotScaling IndependentScale(const TOptions& o, int width, int height, double xmin, double ymin, double xmax,
                             double ymax);

// The tick step of the axes through the origin: 0.01, raised to 0.1, 1, 10 or
// 100 when either range exceeds 0.3, 3, 30 or 300.
double AxesTickStep(double xRange, double yRange);

// The tick steps of the framed axes. Vertical: 0.0001, raised to 0.001 ...
// 100 when the y range exceeds 0.003 ... 300. Horizontal: the vertical step,
// set to 0.1, 1, 10 or 100 when the x range exceeds 0.3, 3, 30 or 300 (each
// rule that holds replaces the one before, so a wide y range does not decide
// the ticks of a narrow x range).
struct FramedAxesSteps {
    double vertical;
    double horizontal;
};
FramedAxesSteps FramedAxesTickSteps(double xRange, double yRange);

// One tick mark: its value and whether it is long (every tenth tick, counted
// outwards from 0 on each side).
struct Tick {
    double value;
    bool isLong;
};
// The ticks at the multiples of `step` between `min` and `max`, outwards from
// 0 (step, 2 step, ... by repeated addition; -step, -2 step, ...), never at 0.
// Nothing for a step that is not positive and finite.
std::vector<Tick> TickMarks(double step, double min, double max);

// `step`, made ten times larger as often as needed so that an axis of
// `pixels` length gets at most one tick every two pixels: only very long
// ranges are affected, whose ticks would otherwise merge into a bar (and take
// long to draw).
double ReadableTickStep(double step, double range, double pixels);

// The tick values of a figure's axis (the Annotated style): the multiples
// of a round step (1, 2 or 5 times a power of ten) between min and max, at
// least two and at most seven of them, 0 among them when the range
// holds it, each printed with `decimals` digits after the point. An empty
// range gets one tick at its value; limits that are not finite get none.
struct RoundTicks {
    std::vector<double> values;
    double step = 0;
    int decimals = 0;
};
RoundTicks RoundTickValues(double min, double max);

// The direction of the vector with horizontal component b and vertical
// component a, in radians, in (-pi, pi].
double ArrowAngle(double a, double b);

// The head of an arrow from (x1, y1) to (x2, y2), in pixels: `headLength`, at
// most a quarter of the arrow's length; no head when that is 3 pixels or
// less. The head is the polyline left -> tip -> right, each side pi/7 off the
// shaft.
struct ArrowHead {
    Ticoords left, tip, right;
    double length;
};
std::optional<ArrowHead> ArrowHeadFor(int x1, int y1, int x2, int y2, double headLength);

// The lines of a deformation grid over a data rectangle dx wide and dy high:
// `nVertical` lines at xmin + i xStep and `nHorizontal` at ymin + k yStep.
// With `square`, the cells are square: the longer side is cut into nX - 1
// cells and the shorter side gets as many cells as fit, rounded, plus two
// lines (at least two). Counts below 2 in the settings count as 2.
struct SplineGridLayout {
    int nVertical;
    int nHorizontal;
    double xStep;
    double yStep;
};
SplineGridLayout SplineGridLines(int nX, int nY, bool square, double dx, double dy);

} // namespace korvane
