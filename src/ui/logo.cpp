/*
 * Paints the logo as vector graphics scaled to the requested size. Shapes are defined in a unit
 * square, bent by Warp where needed, and mapped into the tile inside a margin. The painting order
 * matters, since later layers cover earlier ones: tile, grid, dashed original outline, warped
 * outline, then the landmark dots.
 */
#include "ui/logo.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <array>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// A smooth bend of the unit square, strongest in the middle and zero on its
// border, standing in for the spline between the two configurations.
QPointF Warp(QPointF p)
{
    // The bump is 1 at the centre and falls to 0 at the edges. The centre (0.5, 0.5) therefore
    // moves to (0.524, 0.48).
    const double bump = std::sin(std::numbers::pi * p.x()) * std::sin(std::numbers::pi * p.y());
    return {p.x() + 0.16 * bump * (p.y() - 0.35), p.y() - 0.20 * bump * (0.6 - p.x())};
}

} // namespace

void DrawKorvaneLogo(QPainter& painter, int size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double s = size;

    // Rounded tile in cool blue-greys.
    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0.0, QColor("#2f5f8c"));
    tile.setColorAt(1.0, QColor("#17324d"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.14, s * 0.14);

    const double margin = s * 0.12;
    const double span = s - 2 * margin;
    // For size 150 the margin is 18 and the span 114, so the unit centre lands at (75, 75).
    auto toTile = [&](QPointF unit) { return QPointF(margin + unit.x() * span, margin + unit.y() * span); };

    // The deformation grid.
    constexpr int kLines = 9;
    // Each grid line is drawn as 32 short segments so that it looks curved; the nine lines lie 1/8
    // apart.
    constexpr int kSteps = 32;
    QPen gridPen(QColor(210, 228, 245, 170), std::max(1.0, s / 150.0));
    painter.setPen(gridPen);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < kLines; ++i) {
        const double t = double(i) / (kLines - 1);
        QPainterPath vertical, horizontal;
        for (int k = 0; k <= kSteps; ++k) {
            const double u = double(k) / kSteps;
            const QPointF v = toTile(Warp({t, u}));
            const QPointF h = toTile(Warp({u, t}));
            if (k == 0) {
                vertical.moveTo(v);
                horizontal.moveTo(h);
            } else {
                vertical.lineTo(v);
                horizontal.lineTo(h);
            }
        }
        painter.drawPath(vertical);
        painter.drawPath(horizontal);
    }

    // The landmarks, joined by their links, and their displacement arrows.
    static constexpr std::array<QPointF, 7> kLandmarks{{
        {0.18, 0.55}, {0.34, 0.27}, {0.62, 0.22}, {0.84, 0.42}, {0.78, 0.72}, {0.50, 0.82}, {0.30, 0.76},
    }};
    QPolygonF before, after;
    for (const QPointF& lm : kLandmarks) {
        before << toTile(lm);
        after << toTile(Warp(lm));
    }
    // The brush is still empty from the grid, so both polygons are closed outlines and the grid
    // shows through.
    painter.setPen(QPen(QColor(255, 255, 255, 150), std::max(1.0, s / 110.0), Qt::DashLine));
    painter.drawPolygon(before);
    painter.setPen(QPen(QColor("#9be15d"), std::max(1.5, s / 60.0)));
    painter.drawPolygon(after);

    // The lower limits on radius and pen widths keep the marks visible at small sizes. At 150 the
    // radius is 5.
    const double r = std::max(2.0, s / 30.0);
    painter.setPen(QPen(QColor("#0d2238"), std::max(1.0, s / 150.0)));
    painter.setBrush(QColor("#f6fbff"));
    for (const QPointF& p : before)
        painter.drawEllipse(p, r * 0.55, r * 0.55);
    painter.setBrush(QColor("#ffd166"));
    for (const QPointF& p : after)
        painter.drawEllipse(p, r, r);
    painter.restore();
}

QPixmap KorvaneLogo(int size, qreal devicePixelRatio)
{
    // The pixel buffer grows with the ratio while drawing stays in logical units: size 150 at
    // ratio 1.5 gives 225 pixels a side.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, and the area outside the rounded corners is never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawKorvaneLogo(painter, size);
    return pixmap;
}

} // namespace korvane
