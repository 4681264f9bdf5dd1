#include "drawing/plotgeometry.h"

#include "model/ezel_exception.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <numbers>

namespace korvane {

namespace {

PlotScaling Limits(const TOptions& o, double xmin, double ymin, double xmax, double ymax)
{
    PlotScaling s;
    s.xMargin = o.xMargin;
    s.yMargin = o.yMargin;
    s.min_x = xmin;
    s.min_y = ymin;
    s.max_x = xmax;
    s.max_y = ymax;
    s.range_x = xmax - xmin;
    s.range_y = ymax - ymin;
    return s;
}

double AvailableWidth(const PlotScaling& s, int width) { return width - 2.0 * s.xMargin; }
double AvailableHeight(const PlotScaling& s, int height) { return height - 2.0 * s.yMargin; }

// Both factors become the one that fits: the area's proportions against the
// data's decide which axis limits the picture.
void EqualiseFactors(PlotScaling& s, int width, int height)
{
    if (AvailableHeight(s, height) / AvailableWidth(s, width) >= s.range_y / s.range_x)
        s.FactY = s.FactX;
    else
        s.FactX = s.FactY;
}

void FactorsOrOne(PlotScaling& s, int width, int height)
{
    s.FactX = s.range_x > 0 ? AvailableWidth(s, width) / s.range_x : 1.0;
    s.FactY = s.range_y > 0 ? AvailableHeight(s, height) / s.range_y : 1.0;
}

} // namespace

Ticoords ToScreen(const PlotScaling& s, double x, double y)
{
    return {RoundHalfEven((x - s.min_x) * s.FactX) + s.xMargin, RoundHalfEven((s.max_y - y) * s.FactY) + s.yMargin};
}

PlotScaling ScreenScale(const TOptions& o, int width, int height, double xmin, double ymin, double xmax, double ymax)
{
    PlotScaling s = Limits(o, xmin, ymin, xmax, ymax);
    FactorsOrOne(s, width, height);
    if (s.range_x == 0)
        throw EzelException("Range of x = 0 when scaling to screen.");
    EqualiseFactors(s, width, height);
    return s;
}

PlotScaling ConsensusScale(const TOptions& o, int width, int height, double xmin, double ymin, double xmax,
                           double ymax)
{
    PlotScaling s = Limits(o, xmin, ymin, xmax, ymax);
    FactorsOrOne(s, width, height);
    // With no x range the comparison sees an infinite (or undefined) data
    // proportion and takes FactY for both: the picture is scaled by its
    // height, and all points stand on one vertical line.
    EqualiseFactors(s, width, height);
    return s;
}

PlotScaling IndependentScale(const TOptions& o, int width, int height, double xmin, double ymin, double xmax,
                             double ymax)
{
    PlotScaling s = Limits(o, xmin, ymin, xmax, ymax);
    FactorsOrOne(s, width, height);
    return s;
}

double AxesTickStep(double xRange, double yRange)
{
    double step = 0.01;
    if (xRange > 0.3 || yRange > 0.3)
        step = 0.1;
    if (xRange > 3 || yRange > 3)
        step = 1;
    if (xRange > 30 || yRange > 30)
        step = 10;
    if (xRange > 300 || yRange > 300)
        step = 100;
    return step;
}

FramedAxesSteps FramedAxesTickSteps(double xRange, double yRange)
{
    // Each threshold a range exceeds sets the step of the next decade.
    auto raise = [](double step, double range, std::initializer_list<std::pair<double, double>> rules) {
        for (const auto& [limit, value] : rules)
            if (range > limit)
                step = value;
        return step;
    };
    const double v = raise(0.0001, yRange, {{0.003, 0.001}, {0.03, 0.01}, {0.3, 0.1}, {3, 1}, {30, 10}, {300, 100}});
    const double h = raise(v, xRange, {{0.3, 0.1}, {3, 1}, {30, 10}, {300, 100}});
    return {v, h};
}

std::vector<Tick> TickMarks(double step, double min, double max)
{
    std::vector<Tick> ticks;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max))
        return ticks;
    // Outwards from 0 by repeated addition, as the axis is read. Ticks below
    // the visible part of the axis are skipped by jumping to it: a range far
    // from 0 must not cost one step per multiple on the way.
    auto side = [&](double from, double to, double sign) {
        long long k = 1;
        double v = step;
        if (from > step) {
            k = static_cast<long long>(std::floor(from / step));
            v = static_cast<double>(k) * step;
            if (k < 1) {
                k = 1;
                v = step;
            }
        }
        for (; v <= to; v += step, ++k) {
            if (v >= from)
                ticks.push_back({sign * v, k % 10 == 0});
        }
    };
    // Positive side: values in [max(min, 0+), max]; negative side mirrored.
    if (max > 0)
        side(std::max(min, 0.0), max, 1.0);
    if (min < 0)
        side(std::max(-max, 0.0), -min, -1.0);
    return ticks;
}

RoundTicks RoundTickValues(double min, double max)
{
    RoundTicks t;
    if (!std::isfinite(min) || !std::isfinite(max))
        return t;
    if (min > max)
        std::swap(min, max);
    const double range = max - min;
    if (!(range > 0) || range < 1e-300) {
        // One tick at the value, printed to a few significant digits.
        t.values.push_back(min);
        const double mag = min == 0 ? 0 : std::floor(std::log10(std::abs(min)));
        t.decimals = static_cast<int>(std::clamp(2.0 - mag, 0.0, 12.0));
        t.step = 0;
        return t;
    }
    // The smallest round step that leaves at most six intervals; a round
    // step is at most 2.5 times range / 6, which leaves at least two ticks.
    const double raw = range / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (const double f : {1.0, 2.0, 5.0}) {
        if (f * power >= raw * (1 - 1e-9)) {
            step = f * power;
            break;
        }
    }
    t.step = step;
    const double first = std::ceil(min / step - 1e-9);
    const double last = std::floor(max / step + 1e-9);
    for (double k = first; k <= last; ++k)
        t.values.push_back(k == 0 ? 0.0 : k * step);
    t.decimals = static_cast<int>(std::clamp(-std::floor(std::log10(step) + 1e-9), 0.0, 15.0));
    return t;
}

double ReadableTickStep(double step, double range, double pixels)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(range) || !(pixels > 0))
        return step;
    while (std::abs(range) / step > pixels / 2)
        step *= 10;
    return step;
}

double ArrowAngle(double a, double b)
{
    constexpr double pi = std::numbers::pi;
    if (b == 0)
        return a > 0 ? pi / 2 : -pi / 2;
    if (b > 0)
        return std::atan(a / b);
    if (a > 0)
        return std::atan(a / b) + pi;
    if (a < 0)
        return std::atan(a / b) - pi;
    return pi;
}

std::optional<ArrowHead> ArrowHeadFor(int x1, int y1, int x2, int y2, double headLength)
{
    constexpr double pi = std::numbers::pi;
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const double L = std::min(headLength, std::sqrt(dx * dx + dy * dy) / 4);
    if (!(L > 3))
        return std::nullopt;
    // The line's direction with y pointing up.
    const double theta = ArrowAngle(static_cast<double>(y1) - y2, dx);
    double h = theta + pi + pi / 7;
    double m = theta + pi - pi / 7;
    if (h > 2 * pi)
        h -= 2 * pi;
    if (m > 2 * pi)
        m -= 2 * pi;
    ArrowHead head;
    head.length = L;
    head.tip = {x2, y2};
    head.left = {x2 + RoundHalfEven(L * std::cos(h)), y2 - RoundHalfEven(L * std::sin(h))};
    head.right = {x2 + RoundHalfEven(L * std::cos(m)), y2 - RoundHalfEven(L * std::sin(m))};
    return head;
}

SplineGridLayout SplineGridLines(int nX, int nY, bool square, double dx, double dy)
{
    // One line would give no cell (and a division by zero).
    nX = std::max(nX, 2);
    nY = std::max(nY, 2);
    auto fitted = [](double length, double cell) {
        const double cells = cell > 0 ? length / cell : 0.0;
        return std::max(2, (std::isfinite(cells) ? RoundHalfEven(cells) : 0) + 2);
    };
    SplineGridLayout g{};
    if (square) {
        if (dx <= dy) {
            const double cell = dy / (nX - 1);
            g = {fitted(dx, cell), nX, cell, cell};
        } else {
            const double cell = dx / (nX - 1);
            g = {nX, fitted(dy, cell), cell, cell};
        }
    } else {
        g = {nX, nY, dx / (nX - 1), dy / (nY - 1)};
    }
    return g;
}

} // namespace korvane
