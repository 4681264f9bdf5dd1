#pragma once
// What the plot windows ask of the user and the desktop, as replaceable
// functions: the program shows the standard dialogs; tests answer without
// showing anything.

#include "drawing/paperpicture.h"
#include "ui/qt_sinks.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPrinter;
class QWidget;

namespace korvane {

// The answer of the picture save dialog: the file and, for PNG, how many
// times the plot's size the image gets (1, 2 or 4).
struct PictureFileChoice {
    PictureFileChoice(QString name = {}, int scale = 1, std::optional<PaperSize> onPaper = std::nullopt)
        : fileName(std::move(name)), pngScale(scale), paper(onPaper)
    {
    }
    QString fileName;
    int pngScale = 1;
    // PNG and TIFF at a width on paper and a resolution, asked for after
    // the file (TIFF is always saved so).
    std::optional<PaperSize> paper;
};

struct PlotDialogs {
    // "Save picture as", opened in `initialFolder`; nothing when cancelled.
    std::function<std::optional<PictureFileChoice>(QWidget* parent, const QString& initialFolder)> savePicture;
    // The print dialog: true when the user confirmed printing on `printer`.
    std::function<bool(QWidget* parent, QPrinter& printer)> print;
    // The colour dialog on `initial`; an invalid colour when cancelled.
    std::function<QColor(QWidget* parent, const QColor& initial)> color;
    // The error boxes (not owned; null: the real boxes).
    MessagePresenter* presenter = nullptr;
};

// The printer of the plot windows: pixels at the form's resolution, so that
// margins, point sizes and line widths keep their proportions on paper.
void SetUpPlotPrinter(QPrinter& printer, int formDpi);

// The standard dialogs.
PlotDialogs DefaultPlotDialogs();

// The name filters of the picture save dialog, in their order: BMP and EMF,
// PNG at 1x, 2x and 4x, SVG, PDF.
QStringList PictureNameFilters();
// The PNG scale a name filter stands for (1 for the filters that are not PNG).
int PngScaleOfFilter(const QString& filter);

} // namespace korvane
