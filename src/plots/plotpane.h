#pragma once
// One plot of a plot window: its paint box, the routine that draws it on
// any device, its extent, and the four commands that hand it on -- "Save
// plot...", "Print plot...", "Copy bitmap" and "Copy metafile" -- with their
// menu items, written once for every window. Every plot
// window is built from these panes; what differs between the windows -- the
// printed caption and the page's layout, what the bitmap copy adds, the
// extent of a plot the screen has not drawn -- are the pane's parts.
//
// The window draws its screen itself (the screen keeps what picking and the
// tips need) and tells the pane the extent it drew; the pictures for files,
// paper and the clipboard come from the pane's routine.

#include "drawing/picturefiles.h"
#include "drawing/plotoptions.h"
#include "drawing/plotprint.h"
#include "plots/plotdialogs.h"
#include "plots/plothost.h"

#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QWidget;

namespace korvane {

class PlotBox;

struct PlotPaneParts {
    // Whether there is a plot; the commands do nothing without one.
    std::function<bool()> available = [] { return true; };
    // The plot on any painter, on the given canvas.
    std::function<void(QPainter& painter, int width, int height, const PlotCanvas& canvas)> draw;
    // The screen's canvas (false) or the paper's (true).
    std::function<PlotCanvas(bool forPrinter)> canvas;
    // The extent of the plot while the screen has not drawn it.
    std::function<QSize()> undrawnExtent;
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

// The menu items of one plot's four commands.
struct PlotExportItems {
    QAction* save = nullptr;
    QAction* print = nullptr;
    QAction* copyBitmap = nullptr;
    QAction* copyMetafile = nullptr;
};

class PlotPane {
public:
    // `window`, `host`, `dialogs` and `box` must outlive the pane.
    PlotPane(QWidget& window, PlotHost& host, const PlotDialogs& dialogs, PlotBox& box, PlotPaneParts parts);

    PlotBox& Box() const { return box_; }

    // The extent the screen last drew (SetExtent), or, before that, the
    // extent of the plot as it would be drawn: the size of the pictures and
    // copies.
    QSize Extent() const;
    QSize DrawnExtent() const { return drawn_; }
    void SetExtent(QSize drawn) { drawn_ = drawn; }
    // The size a plot the screen has not drawn is measured at: the box's
    // size once laid out (over 60 pixels each way), else `fallback`.
    QSize MeasuringSize(QSize fallback) const;

    // The plot drawn for the screen (false) or for paper (true).
    DrawProc Picture(bool forPrinter) const;
    // The four commands; none does anything while there is no plot.
    void Save() const;
    void Print() const;
    void CopyBitmap() const;
    void CopyMetafile() const;
    // Runs the commands from `items` for as long as the window exists.
    void Connect(const PlotExportItems& items) const;

private:
    QWidget& window_;
    PlotHost& host_;
    const PlotDialogs& dialogs_;
    PlotBox& box_;
    PlotPaneParts parts_;
    QSize drawn_;
};

// The object names and captions of one pane's four menu items (an empty
// caption is given later).
struct PaneItemNames {
    QString save, print, copyBitmap, copyMetafile;
    QString saveCaption, printCaption, copyBitmapCaption, copyMetafileCaption;
};

// The order of the Edit items of several panes: every pane's bitmap copy
// and then every pane's metafile copy, or pane by pane.
enum class CopyItemOrder { ByCommand, ByPane };

// Adds the panes' menu items: to `file` every pane's "Save" and then every
// pane's "Print", to `edit` the copies in `order`. One set of items a pane,
// in the order given.
std::vector<PlotExportItems> AddPaneItems(QMenu& file, QMenu& edit, std::initializer_list<PaneItemNames> panes,
                                          CopyItemOrder order);

// The pane items of the two ordination windows: block 1 (the variables, or
// shape 1) and block 2 (the shape, or shape 2), the Edit items pane by pane.
class OrdinationPaneItems {
public:
    QAction *SaveVarPlotMenu = nullptr, *SaveShapePlotMenu = nullptr, *PrintVarPlotMenu = nullptr,
            *PrintShapePlotMenu = nullptr;
    QAction *CopyVarBitmapMenu = nullptr, *CopyVarMetafileMenu = nullptr, *CopyShapeBitmapMenu = nullptr,
            *CopyShapeMetafileMenu = nullptr;

protected:
    // Adds the items, named "Save<word>plotMenu", "Print<word>plotMenu",
    // "Copy<word>plotbitmapMenu" and "Copy<word>plotmetafileMenu" with the
    // word `variablesWord` for block 1 and "shape" for block 2.
    void AddPaneItems(QMenu& file, QMenu& edit, const char* variablesWord);
    // The captions name the plots by the analysis's mode ("variable" and
    // "shape" in Var/Shape mode, "shape1" and "shape2" in Shape/Shape mode).
    void NamePaneItems(bool shapeShape) const;
    const PlotExportItems& PaneItems(int block) const { return items_.at(block == 1 ? 0 : 1); }

private:
    std::vector<PlotExportItems> items_;
};

} // namespace korvane
