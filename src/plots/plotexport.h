#pragma once
// The four ways a plot window hands a plot on -- "Save plot...", "Print
// plot...", "Copy bitmap" and "Copy metafile" -- written once for every
// window. What differs between the windows are the parts: whether there is
// a plot to hand on, its extent, its picture for the screen or for paper,
// the printed caption and the page's layout, and what the bitmap copy adds
// (the ordination's pick and sequence).

#include "drawing/picturefiles.h"
#include "drawing/plotprint.h"
#include "plots/plotdialogs.h"
#include "plots/plothost.h"

#include <QSize>
#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

namespace korvane {

struct PlotExportParts {
    // Whether there is a plot; nothing happens without one.
    std::function<bool()> available = [] { return true; };
    // The size of the pictures and copies: the plot's extent.
    std::function<QSize()> extent;
    // The plot drawn for the screen (false) or for paper (true).
    std::function<DrawProc(bool forPrinter)> picture;
    // The printed caption and where the plot and the caption go on the page.
    std::function<QString()> caption;
    std::function<PrintLayout(QSize page, double t)> layout;
    // A failed print is shown in the error box, or, when this is set, as the
    // plain error message.
    bool plainPrintFailure = false;
    // What "Copy bitmap" draws; empty: the screen's picture.
    std::function<DrawProc()> bitmap;
    // The size of "Copy metafile"; empty: the extent.
    std::function<QSize()> metafileSize;
};

class PlotExport {
public:
    // `window`, `host` and `dialogs` must outlive the object.
    PlotExport(QWidget& window, PlotHost& host, const PlotDialogs& dialogs, PlotExportParts parts);

    void Save() const;
    void Print() const;
    void CopyBitmap() const;
    void CopyMetafile() const;

private:
    QWidget& window_;
    PlotHost& host_;
    const PlotDialogs& dialogs_;
    PlotExportParts parts_;
};

// The menu items of one plot's four commands.
struct PlotExportItems {
    QAction* save = nullptr;
    QAction* print = nullptr;
    QAction* copyBitmap = nullptr;
    QAction* copyMetafile = nullptr;
};

// Runs each command of `items` on the export `make` gives at that moment,
// for as long as `context` exists.
void ConnectExportItems(QObject& context, const PlotExportItems& items, const std::function<PlotExport()>& make);

} // namespace korvane
