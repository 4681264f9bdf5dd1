/*
 * Carries out the four commands that hand a plot on, taking what it needs from the functions in
 * parts_ when the command runs. Each command leaves at once unless available() agrees, then passes
 * a picture routine with its size or page layout to the shared save, print or clipboard functions.
 * Saving and copying run inside RunShowingErrors; printing gets its failure back as a string,
 * empty on success, and shows it through a QtErrorSink on the same presenter.
 */
#include "plots/plotexport.h"

#include "plots/picturecommands.h"
#include "ui/qt_sinks.h"

#include <QAction>
#include <QPrinter>
#include <QWidget>

#include <utility>

namespace korvane {

PlotExport::PlotExport(QWidget& window, PlotHost& host, const PlotDialogs& dialogs, PlotExportParts parts)
    : window_(window), host_(host), dialogs_(dialogs), parts_(std::move(parts))
{
}

void PlotExport::Save() const
{
    if (!parts_.available())
        return;
    const QSize size = parts_.extent();
    RunShowingErrors(&window_, dialogs_.presenter, [&] {
        SavePicture(&window_, host_.SettingsFile(), dialogs_, size.width(), size.height(), parts_.picture(false));
    });
}

void PlotExport::Print() const
{
    if (!parts_.available())
        return;
    QPrinter printer;
    // Comes before the dialog, so that these settings don't overwrite what the user chooses there.
    SetUpPlotPrinter(printer, window_.logicalDpiY());
    if (!dialogs_.print(&window_, printer))
        return;
    const QString failure =
        PrintPlotLaidOut(printer, parts_.picture(true), parts_.caption(), window_.logicalDpiY(), parts_.layout);
    if (failure.isEmpty())
        return;
    QtErrorSink errors(&window_, dialogs_.presenter);
    if (parts_.plainPrintFailure)
        errors.DefaultError(failure.toStdString());
    else
        errors.ShowError(failure.toStdString());
}

void PlotExport::CopyBitmap() const
{
    if (!parts_.available())
        return;
    const QSize size = parts_.extent();
    RunShowingErrors(&window_, dialogs_.presenter, [&] {
        const DrawProc draw = parts_.bitmap ? parts_.bitmap() : parts_.picture(false);
        CopyBitmapToClipboard(RenderImage(size.width(), size.height(), window_.devicePixelRatioF(), draw));
    });
}

void PlotExport::CopyMetafile() const
{
    if (!parts_.available())
        return;
    const QSize size = parts_.metafileSize ? parts_.metafileSize() : parts_.extent();
    RunShowingErrors(&window_, dialogs_.presenter, [&] {
        CopyMetafileToClipboard(size.width(), size.height(), parts_.picture(false), window_.devicePixelRatioF());
    });
}

// Each lambda holds its own copy of `make`, so the caller's function object may go once this
// returns. The PlotExport made on a click lives until its command has finished.
void ConnectExportItems(QObject& context, const PlotExportItems& items, const std::function<PlotExport()>& make)
{
    QObject::connect(items.save, &QAction::triggered, &context, [make] { make().Save(); });
    QObject::connect(items.print, &QAction::triggered, &context, [make] { make().Print(); });
    QObject::connect(items.copyBitmap, &QAction::triggered, &context, [make] { make().CopyBitmap(); });
    QObject::connect(items.copyMetafile, &QAction::triggered, &context, [make] { make().CopyMetafile(); });
}

} // namespace korvane
