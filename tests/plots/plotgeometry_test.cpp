// The arithmetic of the plots: scale factors, pixel positions, tick steps
// and places, arrow directions and heads, deformation-grid lines; and the
// drawing primitives that rest on it, counted in a recorded metafile.
#include "common/test_support.h"
#include "drawing/emfdevice.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"
#include "model/ezel_exception.h"
#include "plots_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvane {
namespace {

using test::TempIni;
using test::WalkEmf;

constexpr double pi = std::numbers::pi;

// Options for one plot over their own settings file. t comes first because s is constructed from
// it.
struct Scaled {
    TempIni t;
    TOptions_YX s{t.ini(), "LRcorr"};
};

TEST(ScreenScale, FitsTheDataWithOneFactorForBothAxes)
{
    struct Case {
        int width, height;
        double xmin, ymin, xmax, ymax;
        double factX, factY;        // each axis on its own
        double equalised;
    };
    // The margins take 30 pixels off each side. In the first row x gets (400 - 30) / 2 = 185 and y
    // (300 - 30) / 1 = 270; the smaller one, 185, then serves both axes so that the data fits and
    // keeps its shape.
    const Case cases[] = {
        {400, 300, 0, 0, 2, 1, 185, 270, 185},     // wide data: the width decides
        {400, 300, -1, -1, 0, 1, 370, 135, 135},   // tall data: the height decides
        {400, 300, 0, 0, 2, 0, 185, 1, 185},       // no y range: factor 1, then the x factor
        {230, 230, 0, 0, 1, 1, 200, 200, 200},
    };
    for (const Case& c : cases) {
        Scaled o;
        const PlotScaling a = IndependentScale(o.s, c.width, c.height, c.xmin, c.ymin, c.xmax, c.ymax);
        EXPECT_DOUBLE_EQ(a.FactX, c.factX);
        EXPECT_DOUBLE_EQ(a.FactY, c.factY);
        const PlotScaling b = ScreenScale(o.s, c.width, c.height, c.xmin, c.ymin, c.xmax, c.ymax);
        EXPECT_DOUBLE_EQ(b.FactX, c.equalised);
        EXPECT_DOUBLE_EQ(b.FactY, c.equalised);
        // The scaling keeps the lowest x but the highest y, because screen rows count downwards
        // from the top while data values grow upwards.
        EXPECT_EQ(b.min_x, c.xmin);
        EXPECT_EQ(b.max_y, c.ymax);
        EXPECT_EQ(b.range_x, c.xmax - c.xmin);
        EXPECT_EQ(b.range_y, c.ymax - c.ymin);
        EXPECT_EQ(b.xMargin, o.s.xMargin);
        EXPECT_EQ(b.yMargin, o.s.yMargin);
    }
}

TEST(ScreenScale, AnEmptyXRangeFails)
{
    Scaled a;
    // x runs from 1 to 1 here. An empty y range is accepted in the table above, but an empty x
    // range raises this message.
    EXPECT_EQ(test::MessageOf([&] { ScreenScale(a.s, 400, 300, 1, 0, 1, 2); }),
              "Range of x = 0 when scaling to screen.");
}

TEST(ConsensusScale, NoWidthTakesTheHeightsFactorAndDoesNotFail)
{
    Scaled o;
    // All x are 0.5, so only the height decides: (300 - 30) / 2 = 135 for both axes. With no range
    // in either direction, as in the next call, both factors are 1.
    const PlotScaling a = ConsensusScale(o.s, 400, 300, 0.5, -1, 0.5, 1);
    EXPECT_DOUBLE_EQ(a.FactX, 135);
    EXPECT_DOUBLE_EQ(a.FactY, 135);
    const PlotScaling b = ConsensusScale(o.s, 400, 300, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(b.FactX, 1);
    EXPECT_DOUBLE_EQ(b.FactY, 1);
}

TEST(ToScreen, MapsDataToPixelsRoundingHalvesToEven)
{
    PlotScaling s;
    s.min_x = 0;
    s.max_y = 0;
    s.FactX = 1;
    s.FactY = 2;
    s.xMargin = 15;
    s.yMargin = 15;
    struct Case {
        double x, y;
        int sx, sy;
    };
    // The scaled distance is rounded before the margin is added: x = 2.5 gives 2 and then 17,
    // whereas rounding 17.5 would give 18. For y = -1.25 the distance from max_y is 1.25 * 2 =
    // 2.5, which again gives 2 and then 17.
    const Case cases[] = {{2.5, -1.25, 17, 17}, {3.5, -0.75, 19, 17}, {0.5, 0.25, 15, 15}, {-2.5, 1.25, 13, 13}};
    for (const Case& c : cases) {
        const Ticoords p = ToScreen(s, c.x, c.y);
        EXPECT_EQ(p.x, c.sx) << c.x;
        EXPECT_EQ(p.y, c.sy) << c.y;
    }
    // A value that is not a number has no pixel, so the call throws instead of returning some
    // arbitrary position.
    EXPECT_THROW(ToScreen(s, std::nan(""), 0), EPlatformError);
}

TEST(TickSteps, FollowTheRangesOfTheData)
{
    struct Case {
        double xRange, yRange;
        double axes, vertical, horizontal;
    };
    // AxesTickStep gives one step for both axes, FramedAxesTickSteps one for each. For ranges of
    // 1000 by 1 the shared step is 100, while the framed axes take 0.1 on the vertical and 100 on
    // the horizontal one.
    const Case cases[] = {
        {2, 0.5, 0.1, 0.1, 0.1},
        {0.2, 50, 10, 10, 10},        // the narrow x range keeps the vertical step
        {5, 50, 10, 10, 1},           // a wider x range sets its own step
        {0.2, 0.002, 0.01, 0.0001, 0.0001},
        {0.25, 0.02, 0.01, 0.001, 0.001},
        {1000, 1, 100, 0.1, 100},
        {0.3, 0.3, 0.01, 0.01, 0.01}, // the limits themselves do not raise the step
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(AxesTickStep(c.xRange, c.yRange), c.axes) << c.xRange << " " << c.yRange;
        const FramedAxesSteps f = FramedAxesTickSteps(c.xRange, c.yRange);
        EXPECT_DOUBLE_EQ(f.vertical, c.vertical) << c.xRange << " " << c.yRange;
        EXPECT_DOUBLE_EQ(f.horizontal, c.horizontal) << c.xRange << " " << c.yRange;
    }
}

// Takes the values out in the order they were made and drops the long marks, so that the tests can
// compare the order as well.
std::vector<double> Values(const std::vector<Tick>& ticks)
{
    std::vector<double> v;
    for (const Tick& t : ticks)
        v.push_back(t.value);
    return v;
}

TEST(TickMarks, GoOutwardsFromZeroWithEveryTenthLong)
{
    // The ticks above 0 come first, then those below it, each going away from 0. There is no tick
    // at 0 itself.
    EXPECT_EQ(Values(TickMarks(1, -2.5, 3.5)), (std::vector<double>{1, 2, 3, -1, -2}));
    const std::vector<Tick> fine = TickMarks(0.1, -1.05, 2.05);
    // Steps of 0.1 give 20 ticks up to 2.0 and 10 down to -1.0. The limits lie half a step further
    // out, so that a rounding error in the last tick cannot push it past the end.
    ASSERT_EQ(fine.size(), 30u);
    int longTicks = 0;
    for (const Tick& t : fine) {
        EXPECT_NE(t.value, 0);
        if (t.isLong) {
            ++longTicks;
            EXPECT_NEAR(std::abs(t.value), std::round(std::abs(t.value)), 1e-9) << t.value;
        }
    }
    EXPECT_EQ(longTicks, 3); // 1, 2 and -1
    // All data on one side of 0: only the ticks on the axis, counted from 0.
    const std::vector<Tick> positive = TickMarks(1, 5, 10);
    EXPECT_EQ(Values(positive), (std::vector<double>{5, 6, 7, 8, 9, 10}));
    // Long ticks are counted from 0 and not from the start of the data: 10 is the tenth step of 1,
    // though only the sixth tick in this list.
    EXPECT_TRUE(positive.back().isLong);
    EXPECT_EQ(Values(TickMarks(1, -7.5, -5)), (std::vector<double>{-5, -6, -7}));
    // A step of 0 gives no ticks rather than a division by zero or an endless loop. In the next
    // call the nearest ticks, 1 and -1, both lie outside the data.
    EXPECT_TRUE(TickMarks(0, -1, 1).empty());
    EXPECT_TRUE(TickMarks(1, -0.5, 0.5).empty());
    // Far from 0 costs no steps on the way.
    EXPECT_EQ(TickMarks(1, 1e12, 1e12 + 2.5).size(), 3u);
}

TEST(TickMarks, VeryLongRangesGetAReadableStep)
{
    EXPECT_DOUBLE_EQ(ReadableTickStep(0.1, 2, 370), 0.1);
    EXPECT_DOUBLE_EQ(ReadableTickStep(100, 5000, 370), 100);
    // A step of 100 over a range of 1e6 would put 10000 ticks on 600 pixels. With 10000 there are
    // 100 ticks, 6 pixels apart. The calls above leave 18.5 and 7.4 pixels between ticks and keep
    // their step.
    EXPECT_DOUBLE_EQ(ReadableTickStep(100, 1e6, 600), 10000);
}

TEST(ArrowAngle, EveryQuadrantAndTheAxes)
{
    struct Case {
        double a, b, angle;
    };
    // The angles are those of atan2(a, b), measured from the direction of positive b, with one
    // exception: for 0, 0 the result is -pi / 2, where atan2 gives 0.
    const Case cases[] = {
        {1, 1, pi / 4},   {1, -1, 3 * pi / 4}, {-1, -1, -3 * pi / 4}, {-1, 1, -pi / 4},
        {1, 0, pi / 2},   {-1, 0, -pi / 2},    {0, 0, -pi / 2},       {0, 1, 0},
        {0, -1, pi},      {2, 1, std::atan(2.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ArrowAngle(c.a, c.b), c.angle, 1e-15) << c.a << " " << c.b;
    }
}

TEST(ArrowHead, IsAQuarterOfTheArrowAtMostAndNotDrawnAtThreePixelsOrLess)
{
    struct Case {
        int x1, y1, x2, y2;
        double head;
        bool drawn;
        double length;
    };
    // The head is the smaller of the length asked for and a quarter of the arrow. The last arrow
    // is 50 pixels long (30, 40), so 50 / 4 = 12.5 wins over 100; the one of 16 pixels gets 4,
    // just above the limit.
    const Case cases[] = {
        {0, 0, 10, 0, 15, false, 0}, // 2.5 pixels
        {0, 0, 12, 0, 30, false, 0}, // 3 pixels
        {0, 0, 16, 0, 30, true, 4},
        {0, 0, 100, 0, 15, true, 15},
        {5, 5, 5, 105, 15, true, 15},
        {0, 0, 30, 40, 100, true, 12.5},
    };
    for (const Case& c : cases) {
        const auto h = ArrowHeadFor(c.x1, c.y1, c.x2, c.y2, c.head);
        ASSERT_EQ(h.has_value(), c.drawn) << c.x2 << " " << c.y2;
        if (h) {
            EXPECT_DOUBLE_EQ(h->length, c.length);
        }
    }
    // A horizontal arrow to the right: the two barbs behind the tip, mirrored.
    const auto h = ArrowHeadFor(0, 0, 100, 0, 15);
    EXPECT_EQ(h->tip, (Ticoords{100, 0}));
    // Both barbs end 14 pixels behind the tip and 7 to either side. The vertical arrow below has
    // the same shape turned by a quarter, so left and right follow the arrow and not the screen.
    EXPECT_EQ(h->left, (Ticoords{86, 7}));
    EXPECT_EQ(h->right, (Ticoords{86, -7}));
    // Pointing down the screen (up in data terms is negative y).
    const auto d = ArrowHeadFor(5, 5, 5, 105, 15);
    EXPECT_EQ(d->left, (Ticoords{-2, 91}));
    EXPECT_EQ(d->right, (Ticoords{12, 91}));
}

TEST(SplineGrid, LineCountsWithAndWithoutSquareCells)
{
    struct Case {
        int nX, nY;
        bool square;
        double dx, dy;
        int vertical, horizontal;
    };
    // With square cells one direction sets the cell size and the other gets as many cells as fit,
    // plus two lines. For 3 by 1, ten lines across make cells of 3 / 9, of which 3 fit into the
    // height: 5 lines. For 2 by 2 the height gives 2 / 9, and 9 cells fit across: 11 lines.
    const Case cases[] = {
        {10, 10, true, 3, 1, 10, 5},  // three times as wide as high
        {10, 10, true, 1, 3, 5, 10},  // three times as high as wide
        {10, 10, true, 2, 2, 11, 10}, // square data: the height is cut
        {10, 6, false, 3, 1, 10, 6},
        {1, 1, false, 3, 1, 2, 2},    // one line gives no cell
        {10, 10, true, 0, 0, 2, 10},
    };
    for (const Case& c : cases) {
        const SplineGridLayout g = SplineGridLines(c.nX, c.nY, c.square, c.dx, c.dy);
        EXPECT_EQ(g.nVertical, c.vertical) << c.dx << "x" << c.dy << " square " << c.square;
        EXPECT_EQ(g.nHorizontal, c.horizontal) << c.dx << "x" << c.dy << " square " << c.square;
    }
    const SplineGridLayout g = SplineGridLines(10, 10, true, 3, 1);
    EXPECT_DOUBLE_EQ(g.xStep, 3.0 / 9);
    EXPECT_DOUBLE_EQ(g.yStep, 3.0 / 9);
}

// Records a drawing as a metafile and walks it.
template <class F>
test::EmfFile Record(int w, int h, F draw)
{
    TEmfDevice device(w, h);
    {
        // The inner block ends the painter before the data is read: a QPainter finishes its device
        // when it is destroyed, and the walk needs a finished metafile.
        QPainter p(&device);
        draw(p);
    }
    return WalkEmf(device.data());
}

TEST(SplineGrid, DrawsOneTracedLinePerGridLine)
{
    TempIni t;
    TOptionsGrid grid(t.ini(), "OrdVis");
    const PlotScaling s = ScreenScale(grid, 400, 300, 0, 0, 3, 1);
    TSpecimen reference(4, 2);
    const test::EmfFile f = Record(400, 300, [&](QPainter& p) {
        DrawSplineGrid(grid, s, reference, nullptr, 0, 0, 3, 1, p);
    });
    ASSERT_TRUE(f.valid) << f.problem.toStdString();
    // The same 3 by 1 case as in the table above: 10 lines one way and 5 the other. Each is a
    // polyline, since a deformed grid line bends, so there must be no plain line among them.
    EXPECT_EQ(f.polylines, 10 + 5);
    EXPECT_EQ(f.lines, 0);
}

TEST(Axes, AxesThroughTheOriginOnlyWhereARangeHoldsZero)
{
    struct Case {
        double xmin, ymin, xmax, ymax;
        int axesThroughOrigin; // DrawAxes
    };
    const Case cases[] = {{-1, -1, 1, 1, 2}, {1, 1, 2, 2, 0}, {-1, 1, 1, 2, 1}, {1, -1, 2, 1, 1}};
    for (const Case& c : cases) {
        Scaled a;
        const PlotScaling s = ScreenScale(a.s, 400, 300, c.xmin, c.ymin, c.xmax, c.ymax);
        const double step = AxesTickStep(c.xmax - c.xmin, c.ymax - c.ymin);
        // The product is zero or negative just when the range contains 0 or touches it. x limits
        // that hold 0 bring the vertical axis, whose ticks run over y, and y limits that hold 0
        // bring the horizontal one. An axis that is left out takes its ticks with it.
        const size_t ticks = (c.xmin * c.xmax <= 0 ? TickMarks(step, c.ymin, c.ymax).size() : 0) +
                             (c.ymin * c.ymax <= 0 ? TickMarks(step, c.xmin, c.xmax).size() : 0);
        const test::EmfFile f = Record(400, 300, [&](QPainter& p) {
            DrawAxes(p, a.s, s, 400, 300, c.xmin, c.ymin, c.xmax, c.ymax);
        });
        ASSERT_TRUE(f.valid);
        EXPECT_EQ(f.lines, c.axesThroughOrigin + static_cast<int>(ticks)) << c.xmin << " " << c.ymin;
        // Framed axes are always both drawn.
        const FramedAxesSteps fs = FramedAxesTickSteps(c.xmax - c.xmin, c.ymax - c.ymin);
        const test::EmfFile g = Record(400, 300, [&](QPainter& p) {
            DrawFramedAxes(p, a.s, s, 400, 300, c.xmin, c.ymin, c.xmax, c.ymax);
        });
        // Two axes plus the ticks of each, counted with that axis's own step. Unlike above, no
        // range has to hold 0.
        EXPECT_EQ(g.lines, 2 + static_cast<int>(TickMarks(fs.vertical, c.ymin, c.ymax).size() +
                                                TickMarks(fs.horizontal, c.xmin, c.xmax).size()));
    }
}

} // namespace
} // namespace korvane
