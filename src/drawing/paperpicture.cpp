#include "drawing/paperpicture.h"

#include "model/ezel_exception.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <string>

namespace korvane {

namespace {

constexpr double kMmPerInch = 25.4;

int DotsPerMeter(double dpi) { return static_cast<int>(std::lround(dpi / 0.0254)); }

// The resolution a QImage of `dpi` really has: Qt keeps whole dots per metre.
double ImageDpi(double dpi) { return DotsPerMeter(dpi) * 0.0254; }

void Prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// The plot's extent when laid out on width x height at `dpi` (the
// resolution that turns its point sizes into its pixels).
QSize ExtentAt(int width, int height, double dpi, const ExtentDrawProc& draw)
{
    QImage scratch(width, height, QImage::Format_RGB32);
    scratch.setDotsPerMeterX(DotsPerMeter(dpi));
    scratch.setDotsPerMeterY(DotsPerMeter(dpi));
    QSize extent;
    {
        QPainter painter(&scratch);
        extent = draw(painter, width, height);
    }
    return extent.isEmpty() ? QSize(width, height) : extent;
}

struct PaperLayout {
    QSize extent;  // in the layout's pixels
    double dpi;    // layout pixels per inch: the extent is the width asked for
};

// The resolution of the layout: a pixel of the plot's pens and marks is half
// a point on paper, so that the thinnest line (width 1) is 0.5 pt.
constexpr double kLayoutDpi = 144;

// Lays the plot out on a canvas of the width asked for at kLayoutDpi (and
// the aspect ratio of width x height), so that its extent at the layout's
// resolution is that width. The extent depends a little on the text sizes
// (a legend) and may be narrower than the canvas, so the resolution is
// found again from the extent, laying out at most twice more; it only
// drops, so a pixel stays at least half a point.
PaperLayout LayOut(int width, int height, const ExtentDrawProc& draw, double widthMm)
{
    const double inches = widthMm / kMmPerInch;
    const int canvasWidth = std::max(1, static_cast<int>(std::lround(inches * kLayoutDpi)));
    height = std::max(1, static_cast<int>(std::lround(double(canvasWidth) * height / width)));
    width = canvasWidth;
    double dpi = ImageDpi(kLayoutDpi);
    QSize extent = ExtentAt(width, height, dpi, draw);
    for (int pass = 0; pass < 2; ++pass) {
        const double next = ImageDpi(extent.width() / inches);
        if (next == dpi)
            break;
        dpi = next;
        extent = ExtentAt(width, height, dpi, draw);
    }
    return {extent, dpi};
}

QImage Raster(const PaperLayout& layout, const ExtentDrawProc& draw, PaperSize size)
{
    const QSize e = layout.extent;
    const int across = PixelsAcross(size.widthMm, size.dpi);
    const int down = std::max(1, static_cast<int>(std::lround(double(across) * e.height() / e.width())));
    QImage image(across, down, QImage::Format_RGB32);
    // Drawn at the layout's resolution, so that point sizes are those of the
    // layout, and scaled once to the pixels of the picture.
    image.setDotsPerMeterX(DotsPerMeter(layout.dpi));
    image.setDotsPerMeterY(DotsPerMeter(layout.dpi));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Prepare(painter);
        painter.scale(double(across) / e.width(), double(down) / e.height());
        draw(painter, e.width(), e.height());
    }
    // The resolution the picture is placed at.
    image.setDotsPerMeterX(DotsPerMeter(size.dpi));
    image.setDotsPerMeterY(DotsPerMeter(size.dpi));
    return image;
}

QByteArray Encode(const QImage& image, const char* format, int compression)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(image))
        throw EPlatformError(std::string("The picture could not be encoded as ") + format + ": " +
                             writer.errorString().toStdString());
    return bytes;
}

// QSvgGenerator gives the size in whole dots per inch and names one font
// family; the picture states its exact width and the families to fall back
// on.
QByteArray PolishSvg(QByteArray svg, double widthMm, double heightMm)
{
    QString text = QString::fromUtf8(svg);
    const QString size = QStringLiteral("width=\"%1mm\" height=\"%2mm\"")
                             .arg(QString::number(widthMm, 'f', 2), QString::number(heightMm, 'f', 2));
    text.replace(QRegularExpression(QStringLiteral("width=\"[0-9.]+mm\" height=\"[0-9.]+mm\"")), size);
    text.replace(QRegularExpression(QStringLiteral("font-family=\"[^\"]*\"")),
                 QStringLiteral("font-family=\"Liberation Sans, Arial, sans-serif\""));
    return text.toUtf8();
}

QByteArray Svg(const PaperLayout& layout, const ExtentDrawProc& draw, PaperSize size)
{
    const QSize e = layout.extent;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(e);
        svg.setViewBox(QRect(QPoint(0, 0), e));
        svg.setResolution(static_cast<int>(std::lround(layout.dpi)));
        svg.setTitle(QStringLiteral("Scatter plot"));
        svg.setDescription(QStringLiteral("Korvane"));
        QPainter painter(&svg);
        Prepare(painter);
        draw(painter, e.width(), e.height());
    }
    return PolishSvg(bytes, size.widthMm, size.widthMm * e.height() / e.width());
}

QByteArray Pdf(const PaperLayout& layout, const ExtentDrawProc& draw, PaperSize size)
{
    const QSize e = layout.extent;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(static_cast<int>(std::lround(layout.dpi)));
        pdf.setPageSize(QPageSize(QSizeF(size.widthMm, size.widthMm * e.height() / e.width()),
                                  QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("Korvane"));
        pdf.setTitle(QStringLiteral("Scatter plot"));
        QPainter painter(&pdf);
        Prepare(painter);
        painter.scale(double(pdf.width()) / e.width(), double(pdf.height()) / e.height());
        draw(painter, e.width(), e.height());
    }
    return bytes;
}

} // namespace

std::optional<PaperFormat> PaperFormatOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("svg"))
        return PaperFormat::SVG;
    if (ext == QLatin1String("pdf"))
        return PaperFormat::PDF;
    if (ext == QLatin1String("png"))
        return PaperFormat::PNG;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return PaperFormat::TIFF;
    return std::nullopt;
}

int PixelsAcross(double widthMm, int dpi) { return static_cast<int>(std::lround(widthMm * dpi / kMmPerInch)); }

QByteArray RenderOnPaper(PaperFormat format, int width, int height, const ExtentDrawProc& draw, PaperSize size)
{
    if (!(size.widthMm >= kMinWidthMm && size.widthMm <= kMaxWidthMm))
        throw EzelException("The width of a picture must be " + std::to_string(int(kMinWidthMm)) + " to " +
                            std::to_string(int(kMaxWidthMm)) + " mm");
    if (size.dpi < kMinDpi || size.dpi > kMaxDpi)
        throw EzelException("The resolution of a picture must be " + std::to_string(kMinDpi) + " to " +
                            std::to_string(kMaxDpi) + " dpi");
    if (format == PaperFormat::TIFF && !QImageWriter::supportedImageFormats().contains("tiff"))
        throw EzelException("TIFF pictures need Qt's image-format plugins (Debian package qt6-image-formats-plugins)");
    width = std::max(1, width);
    height = std::max(1, height);
    const PaperLayout layout = LayOut(width, height, draw, size.widthMm);
    switch (format) {
    case PaperFormat::SVG:
        return Svg(layout, draw, size);
    case PaperFormat::PDF:
        return Pdf(layout, draw, size);
    case PaperFormat::PNG:
        return Encode(Raster(layout, draw, size), "png", -1);
    case PaperFormat::TIFF:
        return Encode(Raster(layout, draw, size), "tiff", 1); // 1: LZW
    }
    return {};
}

} // namespace korvane
