/*
 * Supplies the standard Qt dialogs behind the replaceable functions of PlotDialogs. One table
 * drives saving: its rows give the type list, the default extension, the PNG scale and whether a
 * paper size is asked for. A row is found again by its filter text, the only thing the file dialog
 * reports back.
 */
#include "plots/plotdialogs.h"

#include "plots/papersizedialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace korvane {

namespace {

struct FilterInfo {
    const char* filter;
    const char* suffix;
    int scale;
    bool onPaper = false; // asks for a width and a resolution
};

// The texts must differ from one another, since FilterFor returns the first match. The row order
// is the order in the dialog, and the first row also supplies the starting extension.
const FilterInfo kFilters[] = {
    {"BMP,EMF files (*.BMP *.EMF *.bmp *.emf)", "BMP", 1},
    {"PNG files (*.png *.PNG)", "png", 1},
    {"PNG files, 2\u00d7 size (*.png *.PNG)", "png", 2},
    {"PNG files, 4\u00d7 size (*.png *.PNG)", "png", 4},
    {"SVG files (*.svg *.SVG)", "svg", 1},
    {"PDF files (*.pdf *.PDF)", "pdf", 1},
    {"PNG files, width in mm and dpi (*.png *.PNG)", "png", 1, true},
    {"TIFF files, width in mm and dpi (*.tif *.tiff *.TIF *.TIFF)", "tif", 1, true},
};

const FilterInfo* FilterFor(const QString& filter)
{
    for (const FilterInfo& f : kFilters)
        if (filter == QString::fromUtf8(f.filter))
            return &f;
    return nullptr;
}

std::optional<PictureFileChoice> AskPictureFile(QWidget* parent, const QString& initialFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Save picture as"), initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(PictureNameFilters());
    // A name typed without an extension gets the one of the chosen type.
    dialog.setDefaultSuffix(QString::fromUtf8(kFilters[0].suffix));
    // The first type is covered by the line above; this follows later changes. The dialog is also
    // the context object, so the connection ends with it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        if (const FilterInfo* f = FilterFor(filter))
            dialog.setDefaultSuffix(QString::fromUtf8(f->suffix));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    PictureFileChoice choice{dialog.selectedFiles().constFirst(), PngScaleOfFilter(dialog.selectedNameFilter())};
    const FilterInfo* f = FilterFor(dialog.selectedNameFilter());
    // A TIFF is recognised by its name too, so typing one under another type still asks for the
    // size. Cancelling that second dialog cancels the whole save.
    if ((f && f->onPaper) || PaperFormatOf(choice.fileName) == PaperFormat::TIFF) {
        choice.paper = AskPaperSize(parent);
        if (!choice.paper)
            return std::nullopt;
    }
    return choice;
}

bool AskPrint(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Cancelling yields an invalid QColor, so callers need to test isValid before using the result.
QColor AskColor(QWidget* parent, const QColor& initial)
{
    return QColorDialog::getColor(initial, parent, QStringLiteral("Color"));
}

} // namespace

QStringList PictureNameFilters()
{
    QStringList list;
    for (const FilterInfo& f : kFilters)
        list << QString::fromUtf8(f.filter);
    return list;
}

// An unknown filter counts as normal size, 1.
int PngScaleOfFilter(const QString& filter)
{
    const FilterInfo* f = FilterFor(filter);
    return f ? f->scale : 1;
}

void SetUpPlotPrinter(QPrinter& printer, int formDpi)
{
    // At a formDpi of 96, 96 painted units make one inch on paper. With full page off, the origin
    // lies at the corner of the printable area instead of the sheet's edge.
    printer.setResolution(formDpi);
    printer.setFullPage(false);
}

PlotDialogs DefaultPlotDialogs()
{
    PlotDialogs d;
    d.savePicture = AskPictureFile;
    d.print = AskPrint;
    d.color = AskColor;
    return d;
}

} // namespace korvane
