/*
 * Prints a plot and its caption on one page of a paged device. PrintPlot picks the layout and
 * PrintPlotLaidOut does the work: it opens the painter, asks the layout for sizes in device
 * pixels, draws the plot, then the caption. The message of a plot that throws is returned once the
 * caption is printed.
 */
#include "drawing/plotprint.h"

#include "drawing/plotdrawing.h"

#include <QPainter>
#include <QPagedPaintDevice>

#include <cmath>
#include <exception>

namespace korvane {

double CaptionRoomPixels(int formDpi, int printerDpi)
{
    // The font's height for a point size is negative: -(points x dpi / 72).
    const int fontHeight = -static_cast<int>(std::nearbyint(14.0 * printerDpi / 72.0));
    // Subtracting the negative height adds the font's size: 96 and 600 dpi give 48 + 117 + 5 =
    // 170.
    return formDpi / 2.0 - fontHeight + 5;
}

QString PrintPlotLaidOut(QPagedPaintDevice& printer, const DrawProc& draw, const QString& caption, int formDpi,
                         const std::function<PrintLayout(QSize page, double t)>& layout)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be opened.");
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int resolution = printer.logicalDpiY();
    const QRect page = printer.pageLayout().paintRectPixels(resolution);
    const PrintLayout at = layout(page.size(), CaptionRoomPixels(formDpi, resolution));
    QString failure;
    // Saved here and restored even after a throw, so that a transform or clip set by the plot does
    // not reach the caption.
    painter.save();
    try {
        draw(painter, at.plot.width(), at.plot.height());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    painter.restore();
    painter.setFont(PlotFont(14));
    painter.setPen(QPen(Qt::black));
    DrawTextAt(painter, at.caption.x(), at.caption.y(), caption);
    painter.end();
    return failure;
}

std::function<PrintLayout(QSize page, double t)> CaptionBelowLayout(CaptionRoom room)
{
    return [room](QSize page, double t) {
        // With t = 170 and a page 6000 high, Twice leaves the plot 5610 pixels and puts the
        // caption's top at 5745.
        const int height = static_cast<int>(page.height() - (room == CaptionRoom::Once ? 1 : 2) * t - 50);
        return PrintLayout{QSize(page.width() - 50, height),
                           QPoint(15, static_cast<int>(std::nearbyint(page.height() - 1.5 * t)))};
    };
}

QString PrintPlot(QPagedPaintDevice& printer, const DrawProc& draw, const QString& caption, CaptionRoom room, int formDpi)
{
    return PrintPlotLaidOut(printer, draw, caption, formDpi, CaptionBelowLayout(room));
}

} // namespace korvane
