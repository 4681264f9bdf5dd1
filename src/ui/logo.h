#pragma once
// The program's logo, drawn rather than stored: a landmark configuration
// whose thin-plate-spline grid bends towards a second, deformed one.

#include <QPixmap>

class QPainter;

namespace korvane {

// Draws the logo into the square (0, 0, size, size).
void DrawKorvaneLogo(QPainter& painter, int size);

// The logo as a picture of size x size pixels (device-independent pixels).
QPixmap KorvaneLogo(int size, qreal devicePixelRatio = 1.0);

} // namespace korvane
