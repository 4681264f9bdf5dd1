#pragma once
// Pictures of a plot at a size on paper, as journals ask for them: a width in
// millimetres and, for PNG and TIFF, a resolution in dots per inch.
//
// The plot is laid out once, on a canvas of about 144 pixels per inch whose
// resolution makes its extent exactly the width asked for: the texts' point
// sizes come out at their size on paper whatever the resolution, a pen of
// width 1 is at least 0.5 pt, and a raster picture is that layout scaled
// (once) to its pixels. A picture MM
// wide at DPI has round(MM x DPI / 25.4) pixels across and keeps the plot's
// aspect ratio; PNG records the resolution in its pHYs chunk, TIFF in its
// XResolution and YResolution (LZW-compressed, through Qt's image-format
// plugin). SVG and PDF keep the text as text, the SVG naming the font
// "Liberation Sans, Arial, sans-serif".

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace korvane {

enum class PaperFormat { SVG, PDF, PNG, TIFF };

// The format a file name asks for by its extension (svg, pdf, png, tif,
// tiff, in any case); nothing for any other.
std::optional<PaperFormat> PaperFormatOf(const QString& fileName);

// The journal widths and resolutions offered first.
constexpr double kSingleColumnMm = 85;
constexpr double kDoubleColumnMm = 174;
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;
constexpr double kMinWidthMm = 10;
constexpr double kMaxWidthMm = 1000;

struct PaperSize {
    double widthMm = kSingleColumnMm;
    int dpi = 300; // PNG and TIFF only
};

// round(mm x dpi / 25.4), the pixels across a picture mm wide at dpi.
int PixelsAcross(double widthMm, int dpi);

// A plot's drawing routine that returns the extent it drew on the size it is
// given (an empty extent: all of it).
using ExtentDrawProc = std::function<QSize(QPainter& painter, int width, int height)>;

// The plot laid out on width x height and cut to its extent, as a picture of
// `format` at `size`. A width outside kMinWidthMm..kMaxWidthMm or a
// resolution outside kMinDpi..kMaxDpi raises EzelException, and so does TIFF
// when Qt has no plugin for it.
QByteArray RenderOnPaper(PaperFormat format, int width, int height, const ExtentDrawProc& draw, PaperSize size);

} // namespace korvane
