#pragma once
// An enhanced metafile (EMF) writer of our own: a paint device whose engine
// records what a QPainter draws as EMF records, so that every plot routine
// writes vector pictures that office and drawing programs open.
//
// Recorded: pens (solid, dash, dot, dash-dot, dash-dot-dot, none; width),
// brushes (solid or none), lines, polylines, polygons, points, ellipses,
// rectangles, paths (as polygons), text in the painter's font (with the
// advance of every character, so readers place it as drawn), and images (as
// 32-bit device-independent bitmaps). The painter's transformation is applied
// to the coordinates; EMF coordinates are whole pixels of a 96 dpi
// reference. Not recorded: clipping, transparency and gradients (a gradient
// or pattern brush becomes its colour). Draw without anti-aliasing.
//
// The header names the creating application and the picture in its
// description ("Korvane", "Scatter plot"). The file is complete once the
// painter has ended; data() returns it.

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

#include <memory>

namespace korvane {

class EmfPaintEngine;

class TEmfDevice : public QPaintDevice {
public:
    TEmfDevice(int width, int height, const QString& application = QStringLiteral("Korvane"),
               const QString& picture = QStringLiteral("Scatter plot"));
    ~TEmfDevice() override;
    TEmfDevice(const TEmfDevice&) = delete;
    TEmfDevice& operator=(const TEmfDevice&) = delete;

    QPaintEngine* paintEngine() const override;

    // The whole file after the painter ended; empty before.
    QByteArray data() const;

    static constexpr int kDpi = 96;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    std::unique_ptr<EmfPaintEngine> engine_;
};

// The record types the writer uses (and the test walkers read).
namespace emr {
inline constexpr quint32 HEADER = 1, POLYGON = 3, POLYLINE = 4, EOF_ = 14, SETPIXELV = 15, SETBKMODE = 18,
                         SETPOLYFILLMODE = 19, SETTEXTALIGN = 22, SETTEXTCOLOR = 24, SETBKCOLOR = 25,
                         SELECTOBJECT = 37, CREATEPEN = 38, CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40,
                         ELLIPSE = 42, RECTANGLE = 43, STRETCHDIBITS = 81, EXTCREATEFONTINDIRECTW = 82,
                         EXTTEXTOUTW = 84, POLYGON16 = 86, POLYLINE16 = 87, POLYPOLYGON16 = 91;
} // namespace emr

} // namespace korvane
