#pragma once
// Printing a plot on a printer (or any paged device whose resolution is its
// logical dots per inch): one page with the plot above a one-line caption in black
// 14-point Arial.
//
// The caption's room t is (the form's pixels per inch) / 2 + the font's
// height on the printer + 5 pixels. The plot is drawn on the page width less
// 50 pixels and the page height less 50 pixels and one t (the consensus plot)
// or two (the correlation plots); the caption's top is at 15, page height -
// 1.5 t. A plot that fails to draw still gets its caption, and the page is
// ended.

#include "drawing/picturefiles.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace korvane {

enum class CaptionRoom { Once, Twice };

// Prints and returns the error text of a plot that failed to draw (empty
// when it drew).
QString PrintPlot(QPagedPaintDevice& printer, const DrawProc& draw, const QString& caption, CaptionRoom room, int formDpi);

// Where a plot goes on the page: its size (drawn from the page's top left)
// and the top left corner of its caption.
struct PrintLayout {
    QSize plot;
    QPoint caption;
};

// Prints with the layout that `layout` gives for the page's size in printer
// pixels and the caption's room t; the rest as PrintPlot above.
QString PrintPlotLaidOut(QPagedPaintDevice& printer, const DrawProc& draw, const QString& caption, int formDpi,
                         const std::function<PrintLayout(QSize page, double t)>& layout);

// The layout of PrintPlot: the plot on the page less 50 pixels and `room`
// times t, the caption below it.
std::function<PrintLayout(QSize page, double t)> CaptionBelowLayout(CaptionRoom room);

// The caption's room t for a form of `formDpi` and a printer of `printerDpi`.
double CaptionRoomPixels(int formDpi, int printerDpi);

} // namespace korvane
