#pragma once
// The main window's open and save dialogs.
//
// The commands describe their dialogs with the filter strings of the
// program ("ZEL files (*.ZEL)|*.ZEL|QMT files (*.QMT)|*.QMT": descriptions
// and patterns separated by "|", patterns of one filter by ";"); these
// helpers turn them into Qt's name filters and run Qt's own file dialog.
// Qt's dialog rather than the desktop's: it matches the patterns without
// regard to case, so "*.ZEL" finds the "papionin.zel" of the examples on
// every desktop, and it behaves the same everywhere.

#include "app/session_ui.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace korvane {

// One Qt name filter per filter of `filter`: "Description (*.A *.B)"; a
// description that already ends with its patterns in brackets is kept as
// it is.
QStringList QtNameFilters(const std::string& filter);

// The position (from 1) of `qtFilter` among QtNameFilters(filter), 0 when
// it is not one of them.
int QtNameFilterIndex(const std::string& filter, const QString& qtFilter);

// A file the analysis has read, and what it is to the analysis ("data
// file", "variables file", "links file").
struct LoadedInput {
    std::string path;
    std::string role;
};

// The loaded input that `path` is (the same file by any name or link), if
// it is one.
std::optional<LoadedInput> InputNamed(const std::string& path, const std::vector<LoadedInput>& inputs);

// The question the save dialog asks, in place of its usual overwrite
// question, before a result replaces a loaded input:
// "F is the data file of this analysis; replace it?"
QString ReplaceInputQuestion(const std::string& path, const LoadedInput& input);

// The dialogs as the commands describe them, not yet shown: titled, in the
// request's folder, with its filters and default extension. The save
// dialog asks ReplaceInputQuestion when the chosen file is one of
// `inputs`, and its usual question for any other existing file.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const FileRequest& request);
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const FileRequest& request,
                                            const std::vector<LoadedInput>& inputs = {});

// The save dialog's default extension follows the file type the user picks:
// the extension of that filter (FilterExtension), so that a name typed
// without one gets the type's own and not the first type's.
void FollowChosenFilter(QFileDialog& dialog, const std::string& filter, const QString& chosenQtFilter);

// Runs the dialogs modally; the chosen file, or nothing when cancelled.
std::optional<std::string> RunOpenDialog(QWidget* parent, const FileRequest& request);
std::optional<std::string> RunSaveDialog(QWidget* parent, const FileRequest& request,
                                         const std::vector<LoadedInput>& inputs = {});

} // namespace korvane
