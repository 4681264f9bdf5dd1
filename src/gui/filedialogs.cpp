/*
 * Turns the program's filter strings into Qt name filters and runs modal open and save dialogs
 * with them. Prepare gives both dialogs their common setup, and Run shows one and reduces the
 * result to a path or nothing. The save dialog carries its own copy of the loaded inputs:
 * accepting a path that is one of them raises a special question, while any other path goes the
 * usual way. Picking a filter there also changes the default extension.
 */
#include "gui/filedialogs.h"

#include "io/settings.h"

#include <QFileDialog>
#include <QMessageBox>

#include <filesystem>

namespace korvane {

namespace {

struct FilterItem {
    QString description;
    QStringList patterns;
};

std::vector<FilterItem> SplitFilter(const std::string& filter)
{
    std::vector<FilterItem> items;
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // Steps over pairs of description and patterns: "A|*.A|B|*.B" gives four parts and two items.
    // A last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << p.trimmed();
        items.push_back({parts.at(i).trimmed(), patterns});
    }
    return items;
}

QString QtNameFilter(const FilterItem& item)
{
    const QString patterns = item.patterns.join(QLatin1Char(' '));
    // "ZEL files (*.ZEL)" already shows its patterns the way Qt reads them.
    if (item.description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'), Qt::CaseInsensitive))
        return item.description;
    return item.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

void Prepare(QFileDialog& dialog, const FileRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    if (!request.initialDir.empty())
        dialog.setDirectory(QString::fromStdString(request.initialDir));
    dialog.setNameFilters(QtNameFilters(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
}

// Qt's save dialog, which asks before a loaded input is replaced.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, std::vector<LoadedInput> inputs) : QFileDialog(parent), inputs_(std::move(inputs)) {}

    // Returning without calling the base accept leaves the dialog open, so after No the user can
    // choose another name.
    void accept() override
    {
        const QStringList files = selectedFiles();
        const std::string path = files.isEmpty() ? std::string() : files.first().toStdString();
        const std::optional<LoadedInput> input = path.empty() ? std::nullopt : InputNamed(path, inputs_);
        if (!input) {
            QFileDialog::accept(); // with the usual question for an existing file
            return;
        }
        QMessageBox box(QMessageBox::Warning, windowTitle(), ReplaceInputQuestion(path, *input),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("ReplaceInputQuestion"));
        // The question contains a file path, which must not be read as rich text.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return;
        // Asked already: not a second time.
        setOption(QFileDialog::DontConfirmOverwrite, true);
        QFileDialog::accept();
        // Set back so that the usual question still comes for another existing file if the dialog
        // stays in use.
        setOption(QFileDialog::DontConfirmOverwrite, false);
    }

private:
    std::vector<LoadedInput> inputs_;
};

std::optional<std::string> Run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog without a name counts as cancelled.
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first().toStdString();
}

} // namespace

QStringList QtNameFilters(const std::string& filter)
{
    QStringList filters;
    for (const FilterItem& item : SplitFilter(filter))
        filters << QtNameFilter(item);
    return filters;
}

int QtNameFilterIndex(const std::string& filter, const QString& qtFilter)
{
    const QStringList filters = QtNameFilters(filter);
    const qsizetype i = filters.indexOf(qtFilter);
    // indexOf counts from 0 and gives -1 for no match; the shift by one leaves 0 free for that
    // case.
    return i < 0 ? 0 : static_cast<int>(i) + 1;
}

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const FileRequest& request)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    Prepare(*dialog, request);
    return dialog;
}

std::optional<LoadedInput> InputNamed(const std::string& path, const std::vector<LoadedInput>& inputs)
{
    for (const LoadedInput& input : inputs) {
        std::error_code ec;
        // equivalent compares the files and not the spelling of their paths, so a link to an input
        // matches too. With ec it does not throw for a missing file, and such a path matches
        // nothing.
        if (!input.path.empty() && std::filesystem::equivalent(path, input.path, ec) && !ec)
            return input;
    }
    return std::nullopt;
}

QString ReplaceInputQuestion(const std::string& path, const LoadedInput& input)
{
    return QString::fromStdString(path + " is the " + input.role + " of this analysis; replace it?");
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const FileRequest& request,
                                            const std::vector<LoadedInput>& inputs)
{
    std::unique_ptr<QFileDialog> dialog = std::make_unique<SaveDialog>(parent, inputs);
    dialog->setObjectName(QStringLiteral("SaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt's save dialog asks before replacing an existing file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    Prepare(*dialog, request);
    const std::string filter = request.filter;
    QFileDialog* raw = dialog.get();
    // The filter string is captured by value because the request may be gone when the signal
    // comes. The dialog is both sender and context, so the connection ends with it and raw stays
    // valid in the handler.
    QObject::connect(raw, &QFileDialog::filterSelected, raw,
                     [raw, filter](const QString& chosen) { FollowChosenFilter(*raw, filter, chosen); });
    return dialog;
}

void FollowChosenFilter(QFileDialog& dialog, const std::string& filter, const QString& chosenQtFilter)
{
    const int index = QtNameFilterIndex(filter, chosenQtFilter);
    if (index == 0)
        return;
    QString extension = QString::fromStdString(FilterExtension(filter, index));
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    // A filter without an extension keeps the suffix set before, as an unknown one does above.
    if (!extension.isEmpty())
        dialog.setDefaultSuffix(extension);
}

std::optional<std::string> RunOpenDialog(QWidget* parent, const FileRequest& request)
{
    // The temporary dialog lives until the end of this full expression, so it outlasts Run and is
    // destroyed after the path is copied out.
    return Run(*MakeOpenDialog(parent, request));
}

std::optional<std::string> RunSaveDialog(QWidget* parent, const FileRequest& request,
                                         const std::vector<LoadedInput>& inputs)
{
    return Run(*MakeSaveDialog(parent, request, inputs));
}

} // namespace korvane
