/*
 * Turns a plot, given as a drawing callback, into the bytes of a picture, then writes them to a
 * file or puts them on the clipboard. RenderPicture sends each kind to its own encoder; BMP and
 * PNG both go through RenderImage. The callback gets the same logical width and height for each
 * kind, so the layout is in pixels of 96 to the inch and enlargement is left to the device. Each
 * painter lives in an inner block, because the output may be read only once painting has ended.
 */
#include "drawing/picturefiles.h"

#include "drawing/emfdevice.h"
#include "io/safefile.h"
#include "model/ezel_exception.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>

namespace korvane {

namespace {

// Text is smoothed in either case; `antialias` governs only lines and shapes, and the metafile
// turns it off.
void Prepare(QPainter& painter, bool antialias)
{
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

QByteArray ImageBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw EPlatformError(std::string("The picture could not be encoded as ") + format);
    return bytes;
}

QByteArray RenderEmf(int width, int height, const DrawProc& draw)
{
    TEmfDevice device(width, height);
    {
        // The block destroys the painter, which ends painting on the device, before data() is
        // read.
        QPainter painter(&device);
        Prepare(painter, false);
        draw(painter, width, height);
    }
    return device.data();
}

QByteArray RenderSvg(int width, int height, const DrawProc& draw)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    // The view box equals the size, so one user unit is one plot pixel.
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("Scatter plot"));
    svg.setDescription(QStringLiteral("Korvane"));
    {
        // QSvgGenerator writes its document to the buffer when painting ends, so `bytes` is filled
        // only after this block.
        QPainter painter(&svg);
        Prepare(painter, true);
        draw(painter, width, height);
    }
    return bytes;
}

QByteArray RenderPdf(int width, int height, const DrawProc& draw)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // Points are 1/72 inch and the plot has 96 pixels to the inch: 960 pixels make a page of
        // 720 points, or 10 inches, which at resolution 96 is 960 units again. The callback
        // therefore needs no scaling.
        pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / 96, height * 72.0 / 96), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
        // Without this the margins would shift the origin and shrink the area the plot is drawn
        // on.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("Korvane"));
        pdf.setTitle(QStringLiteral("Scatter plot"));
        QPainter painter(&pdf);
        Prepare(painter, true);
        draw(painter, width, height);
    }
    return bytes;
}

} // namespace

// Only the part after the last dot counts, in any case: "a.b.Png" is a PNG. A name with no
// extension gives nothing.
std::optional<PictureKind> PictureKindOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("BMP"))
        return PictureKind::BMP;
    if (ext == QLatin1String("EMF"))
        return PictureKind::EMF;
    if (ext == QLatin1String("PNG"))
        return PictureKind::PNG;
    if (ext == QLatin1String("SVG"))
        return PictureKind::SVG;
    if (ext == QLatin1String("PDF"))
        return PictureKind::PDF;
    return std::nullopt;
}

QImage RenderImage(int width, int height, qreal scale, const DrawProc& draw, bool antialias)
{
    width = std::max(1, width);
    height = std::max(1, height);
    // Rounded up so that a fractional scale cuts nothing off: 101 pixels at 1.5 become 152.
    QImage image(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // The plot is laid out at the screen's 96 dots per inch: the device
    // pixel ratio alone enlarges it, text included. (Fonts are sized in
    // points by the image's resolution, so a resolution of 96 x scale while
    // drawing would enlarge the text a second time.)
    const int screenDpm = static_cast<int>(std::lround(96 / 0.0254));
    image.setDotsPerMeterX(screenDpm);
    image.setDotsPerMeterY(screenDpm);
    // A new QImage holds uninitialised pixels, so whatever the callback leaves bare needs this
    // white.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Prepare(painter, antialias);
        draw(painter, width, height);
    }
    // Keeps the printed size of a larger image that of the plot on screen.
    image.setDotsPerMeterX(static_cast<int>(std::lround(96 * scale / 0.0254)));
    // At scale 2 this is 192 dots per inch, 7559 per metre: 1600 pixels print as wide as 800 at
    // 96.
    image.setDotsPerMeterY(static_cast<int>(std::lround(96 * scale / 0.0254)));
    return image;
}

// `pngScale` enlarges PNG only, and a value below 1 counts as 1; BMP keeps one pixel for each plot
// pixel.
QByteArray RenderPicture(PictureKind kind, int width, int height, const DrawProc& draw, int pngScale)
{
    // Clamped here as well as in RenderImage, since the vector kinds don't pass through it.
    width = std::max(1, width);
    height = std::max(1, height);
    switch (kind) {
    case PictureKind::BMP:
        return ImageBytes(RenderImage(width, height, 1, draw), "BMP");
    case PictureKind::PNG:
        return ImageBytes(RenderImage(width, height, std::max(1, pngScale), draw), "PNG");
    case PictureKind::EMF:
        return RenderEmf(width, height, draw);
    case PictureKind::SVG:
        return RenderSvg(width, height, draw);
    case PictureKind::PDF:
        return RenderPdf(width, height, draw);
    }
    return {};
}

void WritePicture(const QString& fileName, int width, int height, const DrawProc& draw, int pngScale)
{
    const std::optional<PictureKind> kind = PictureKindOf(fileName);
    if (!kind)
        throw EzelException("Unsupported file type for pictures of screen");
    // Rendered in full before the file object is made, so an unknown extension or a failed
    // encoding throws without reaching it.
    const QByteArray bytes = RenderPicture(*kind, width, height, draw, pngScale);
    SafeFile file(QFile::encodeName(fileName).toStdString());
    file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    file.Commit();
}

void CopyBitmapToClipboard(const QImage& image)
{
    auto* mime = new QMimeData;
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"), ImageBytes(image, "PNG"));
    // The clipboard takes ownership of `mime`, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Offers the plot as EMF, SVG and a bitmap, for the pasting program to choose from. `draw` runs
// three times and must give the same plot each time; `scale` affects only the bitmap.
void CopyMetafileToClipboard(int width, int height, const DrawProc& draw, qreal scale)
{
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/x-emf"), RenderPicture(PictureKind::EMF, width, height, draw));
    mime->setData(QStringLiteral("image/svg+xml"), RenderPicture(PictureKind::SVG, width, height, draw));
    const QImage image = RenderImage(width, height, scale, draw);
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"), ImageBytes(image, "PNG"));
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace korvane
