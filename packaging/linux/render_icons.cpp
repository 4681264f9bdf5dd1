// Writes the program's icon for the desktop: the logo the window shows,
// drawn by the same routine, as a scalable SVG and as PNG pictures in the
// sizes of the hicolor icon theme.
//
//   render_icons OUTPUT_FOLDER SIZE...
//
// makes OUTPUT_FOLDER/scalable/apps/korvane.svg and
// OUTPUT_FOLDER/NxN/apps/korvane.png for every SIZE.

#include "ui/logo.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

// The SVG's own coordinates: the logo drawn at this size, scaled by the viewer.
constexpr int kSvgSize = 256;

bool Fail(const QString& what)
{
    std::fprintf(stderr, "render_icons: %s\n", what.toLocal8Bit().constData());
    return false;
}

bool WriteSvg(const QString& folder)
{
    const QString dir = folder + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir))
        return Fail(QStringLiteral("cannot create ") + dir);
    QSvgGenerator svg;
    svg.setFileName(dir + QStringLiteral("/korvane.svg"));
    svg.setSize(QSize(kSvgSize, kSvgSize));
    svg.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
    svg.setTitle(QStringLiteral("Korvane"));
    svg.setDescription(QStringLiteral("Landmarks and the thin-plate-spline grid of their deformation"));
    QPainter painter;
    if (!painter.begin(&svg))
        return Fail(QStringLiteral("cannot write ") + svg.fileName());
    korvane::DrawKorvaneLogo(painter, kSvgSize);
    return painter.end();
}

bool WritePng(const QString& folder, int size)
{
    const QString dir = folder + QStringLiteral("/%1x%1/apps").arg(size);
    if (!QDir().mkpath(dir))
        return Fail(QStringLiteral("cannot create ") + dir);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        korvane::DrawKorvaneLogo(painter, size);
    }
    const QString file = dir + QStringLiteral("/korvane.png");
    return image.save(file, "PNG") || Fail(QStringLiteral("cannot write ") + file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = WriteSvg(folder);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024)
            return Fail(QStringLiteral("not an icon size: ") + QString::fromLocal8Bit(argv[i])), 2;
        ok = WritePng(folder, size) && ok;
    }
    return ok ? 0 : 1;
}
