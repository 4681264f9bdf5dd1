/*
 * Saves, prints and copies one plot, and builds the menu items that start those commands. Picture
 * joins the canvas and draw functions of parts_ into one routine for the commands, though
 * CopyBitmap prefers parts_.bitmap when it is set. Files and copies take their size from Extent,
 * unless parts_.metafileSize gives the metafile its own; printing is given parts_.layout instead.
 * The menu items must exist before Connect can tie them to a pane.
 */
#include "plots/plotpane.h"

#include "plots/picturecommands.h"
#include "plots/plotwidgets.h"
#include "ui/qt_sinks.h"

#include <QAction>
#include <QMenu>
#include <QPrinter>

#include <utility>

namespace korvane {

PlotPane::PlotPane(QWidget& window, PlotHost& host, const PlotDialogs& dialogs, PlotBox& box, PlotPaneParts parts)
    : window_(window), host_(host), dialogs_(dialogs), box_(box), parts_(std::move(parts))
{
}

// drawn_ starts as a default QSize, which counts as empty, as does a size with a side of zero or
// less. Setting such an extent brings undrawnExtent back into use.
QSize PlotPane::Extent() const { return drawn_.isEmpty() ? parts_.undrawnExtent() : drawn_; }

QSize PlotPane::MeasuringSize(QSize fallback) const
{
    // A PlotBox can't be laid out smaller than 60 by 60, so a side still at that minimum counts as
    // not laid out: 60 by 400 gives `fallback`, 61 by 61 the box's size.
    return box_.width() > 60 && box_.height() > 60 ? box_.size() : fallback;
}

DrawProc PlotPane::Picture(bool forPrinter) const
{
    // The canvas is fetched when the routine runs, not when Picture is called. The routine holds
    // `this`, so it must not be used once the pane is gone.
    return [this, forPrinter](QPainter& p, int w, int h) { parts_.draw(p, w, h, parts_.canvas(forPrinter)); };
}

void PlotPane::Save() const
{
    if (!parts_.available())
        return;
    const QSize size = Extent();
    RunShowingErrors(&window_, dialogs_.presenter, [&] {
        SavePicture(&window_, host_.SettingsFile(), dialogs_, size.width(), size.height(), Picture(false));
    });
}

void PlotPane::Print() const
{
    if (!parts_.available())
        return;
    QPrinter printer;
    SetUpPlotPrinter(printer, window_.logicalDpiY());
    if (!dialogs_.print(&window_, printer))
        return;
    const QString failure =
        PrintPlotLaidOut(printer, Picture(true), parts_.caption(), window_.logicalDpiY(), parts_.layout);
    if (failure.isEmpty())
        return;
    QtErrorSink errors(&window_, dialogs_.presenter);
    if (parts_.plainPrintFailure)
        errors.DefaultError(failure.toStdString());
    else
        errors.ShowError(failure.toStdString());
}

void PlotPane::CopyBitmap() const
{
    if (!parts_.available())
        return;
    const QSize size = Extent();
    RunShowingErrors(&window_, dialogs_.presenter, [&] {
        const DrawProc draw = parts_.bitmap ? parts_.bitmap() : Picture(false);
        CopyBitmapToClipboard(RenderImage(size.width(), size.height(), window_.devicePixelRatioF(), draw));
    });
}

void PlotPane::CopyMetafile() const
{
    if (!parts_.available())
        return;
    const QSize size = parts_.metafileSize ? parts_.metafileSize() : Extent();
    RunShowingErrors(&window_, dialogs_.presenter, [&] {
        CopyMetafileToClipboard(size.width(), size.height(), Picture(false), window_.devicePixelRatioF());
    });
}

// The lambdas hold `this`, and the connections last as long as the window and the items: the pane
// must stay at the same address for that time and not be moved or copied elsewhere.
void PlotPane::Connect(const PlotExportItems& items) const
{
    QObject::connect(items.save, &QAction::triggered, &window_, [this] { Save(); });
    QObject::connect(items.print, &QAction::triggered, &window_, [this] { Print(); });
    QObject::connect(items.copyBitmap, &QAction::triggered, &window_, [this] { CopyBitmap(); });
    QObject::connect(items.copyMetafile, &QAction::triggered, &window_, [this] { CopyMetafile(); });
}

namespace {

QAction* AddItem(QMenu& menu, const QString& name, const QString& caption)
{
    QAction* a = menu.addAction(caption);
    a->setObjectName(name);
    return a;
}

} // namespace

std::vector<PlotExportItems> AddPaneItems(QMenu& file, QMenu& edit, std::initializer_list<PaneItemNames> panes,
                                          CopyItemOrder order)
{
    // Entries are indexed by pane whatever the menu order. For panes A and B the File menu gets
    // save A, save B, print A, print B; Edit gets bitmap A, metafile A, bitmap B, metafile B with
    // ByPane, and bitmap A, bitmap B, metafile A, metafile B with ByCommand.
    std::vector<PlotExportItems> items(panes.size());
    std::size_t k = 0;
    for (const PaneItemNames& n : panes)
        items[k++].save = AddItem(file, n.save, n.saveCaption);
    k = 0;
    for (const PaneItemNames& n : panes)
        items[k++].print = AddItem(file, n.print, n.printCaption);
    k = 0;
    if (order == CopyItemOrder::ByPane) {
        for (const PaneItemNames& n : panes) {
            items[k].copyBitmap = AddItem(edit, n.copyBitmap, n.copyBitmapCaption);
            items[k++].copyMetafile = AddItem(edit, n.copyMetafile, n.copyMetafileCaption);
        }
        return items;
    }
    for (const PaneItemNames& n : panes)
        items[k++].copyBitmap = AddItem(edit, n.copyBitmap, n.copyBitmapCaption);
    k = 0;
    for (const PaneItemNames& n : panes)
        items[k++].copyMetafile = AddItem(edit, n.copyMetafile, n.copyMetafileCaption);
    return items;
}

// Must run before NamePaneItems, which writes through these pointers and supplies the captions
// left empty here, and before PaneItems, whose at() throws while items_ is empty.
void OrdinationPaneItems::AddPaneItems(QMenu& file, QMenu& edit, const char* variablesWord)
{
    const auto names = [](const QString& word) {
        return PaneItemNames{"Save" + word + "plotMenu", "Print" + word + "plotMenu", "Copy" + word + "plotbitmapMenu",
                             "Copy" + word + "plotmetafileMenu", {}, {}, {}, {}};
    };
    // The qualifier is needed: inside the class the member's name hides the free function.
    items_ = korvane::AddPaneItems(file, edit, {names(QString::fromUtf8(variablesWord)), names(QStringLiteral("shape"))},
                                   CopyItemOrder::ByPane);
    SaveVarPlotMenu = items_[0].save;
    SaveShapePlotMenu = items_[1].save;
    PrintVarPlotMenu = items_[0].print;
    PrintShapePlotMenu = items_[1].print;
    CopyVarBitmapMenu = items_[0].copyBitmap;
    CopyVarMetafileMenu = items_[0].copyMetafile;
    CopyShapeBitmapMenu = items_[1].copyBitmap;
    CopyShapeMetafileMenu = items_[1].copyMetafile;
}

// Changes the texts and leaves the object names alone, so it can run again when the mode changes.
void OrdinationPaneItems::NamePaneItems(bool shapeShape) const
{
    const auto set = [shapeShape](QAction* a, const char* varShape, const char* shapeShapeCaption) {
        a->setText(QString::fromUtf8(shapeShape ? shapeShapeCaption : varShape));
    };
    set(SaveVarPlotMenu, "Save variable plot...", "Save shape1 plot...");
    set(SaveShapePlotMenu, "Save shape plot...", "Save shape2 plot...");
    set(PrintVarPlotMenu, "Print variable plot...", "Print shape1 plot...");
    set(PrintShapePlotMenu, "Print shape plot...", "Print shape2 plot...");
    set(CopyVarBitmapMenu, "Copy variable plot bitmap", "Copy shape1 plot bitmap");
    set(CopyVarMetafileMenu, "Copy variable plot metafile", "Copy shape1 plot metafile");
    set(CopyShapeBitmapMenu, "Copy shape plot bitmap", "Copy shape2 plot bitmap");
    set(CopyShapeMetafileMenu, "Copy shape plot metafile", "Copy shape2 plot metafile");
}

} // namespace korvane
