#pragma once
// Everything the report window asks the user or the desktop, as replaceable
// functions: the program uses the standard dialogs, tests answer without
// showing anything and without starting other programs.

#include <QColor>
#include <QString>
#include <QUrl>

#include <functional>

class QPrinter;
class QWidget;

namespace korvane {

struct ReportDialogs {
    // A file to open, or an empty string when cancelled. `filter` is a Qt
    // name filter such as "TXT files (*.txt)".
    std::function<QString(QWidget* parent, const QString& filter)> openFileName;
    // A file to save ("Save listing file", asks before overwriting, the folder
    // must exist); a name typed without an extension gets `suffix`.
    std::function<QString(QWidget* parent, const QString& filter, const QString& suffix)> saveFileName;
    // The print dialog: true when the user confirmed printing on `printer`.
    std::function<bool(QWidget* parent, QPrinter& printer)> print;
    // A colour, or an invalid colour when cancelled.
    std::function<QColor(QWidget* parent, const QColor& initial, const QString& title)> color;
    // One character (or a few) to insert, or an empty string.
    std::function<QString(QWidget* parent)> specialCharacter;
    // The text and address of a new hyperlink; false when cancelled.
    std::function<bool(QWidget* parent, QString& text, QString& url)> hyperlink;
    // The desktop's "open" for a web address or a local file.
    std::function<void(const QUrl& url)> openUrl;
};

// The standard dialogs and QDesktopServices.
ReportDialogs DefaultReportDialogs();

} // namespace korvane
