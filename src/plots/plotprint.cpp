/*
 * Prints a plot with its caption on one page, measuring in printer pixels. PrintPlot sets aside
 * room for the caption, draws the plot in what is left and returns the failure text, empty on
 * success.
 */
#include "plots/plotprint.h"

#include "plots/plotdrawing.h"

#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <exception>

namespace korvane {

// With both at 96 dpi, 14 points are 18.67 pixels, rounded to 19, and the room is 48 + 19 + 5 =
// 72.
double CaptionRoomPixels(int formDpi, int printerDpi)
{
    // The font's height for a point size is negative: -(points x dpi / 72).
    const int fontHeight = -static_cast<int>(std::nearbyint(14.0 * printerDpi / 72.0));
    return formDpi / 2.0 - fontHeight + 5;
}

void SetUpPlotPrinter(QPrinter& printer, int formDpi)
{
    printer.setResolution(formDpi);
    printer.setFullPage(false);
}

QString PrintPlot(QPrinter& printer, const DrawProc& draw, const QString& caption, CaptionRoom room, int formDpi)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be opened.");
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double t = CaptionRoomPixels(formDpi, printer.resolution());
    const int width = page.width() - 50;
    // On a page 1000 high with t = 72 the plot gets 878 pixels with one room and 806 with two; the
    // caption goes at 892.
    const int height = static_cast<int>(page.height() - (room == CaptionRoom::Once ? 1 : 2) * t - 50);
    QString failure;
    painter.save();
    // An exception becomes the returned text, so the painter's state is still restored and the
    // caption still printed.
    try {
        draw(painter, width, height);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    painter.restore();
    painter.setFont(PlotFont(14));
    painter.setPen(QPen(Qt::black));
    DrawTextAt(painter, 15, static_cast<int>(std::nearbyint(page.height() - 1.5 * t)), caption);
    painter.end();
    return failure;
}

} // namespace korvane
