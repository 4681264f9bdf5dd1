/*
 * Saves a plot to a file the user picks, and runs commands so that their failures end in a
 * message. SavePicture asks first, stores the folder, then writes by one of two routes; apart from
 * a failure to store the folder, its exceptions go to the caller, which can wrap the call in
 * RunShowingErrors.
 */
#include "plots/picturecommands.h"

#include "io/safefile.h"
#include "io/settingsfile.h"
#include "model/ezel_exception.h"

#include <QFile>

namespace korvane {

bool SavePicture(QWidget* parent, IniFile& ini, const PlotDialogs& dialogs, int width, int height,
                 const DrawProc& draw)
{
    const QString initial = QString::fromStdString(ReadDataDirectory(ini));
    const std::optional<PictureFileChoice> choice = dialogs.savePicture(parent, initial);
    if (!choice || choice->fileName.isEmpty())
        return false;
    QtProgress busy;
    busy.BeginBusy();
    // Only EPlatformError is swallowed here; another exception would end the save.
    auto rememberFolder = [&] {
        try {
            WriteDataDirectory(ini, ExtractFilePath(QFile::encodeName(choice->fileName).toStdString()));
        } catch (const EPlatformError&) {
            // The folder is only a convenience for the next dialog.
        }
    };
    rememberFolder();
    const std::optional<PaperFormat> onPaper = PaperFormatOf(choice->fileName);
    // A TIFF without a chosen size takes the default PaperSize. A PNG without one goes to
    // WritePicture with its scale factor.
    if (onPaper && (choice->paper || *onPaper == PaperFormat::TIFF)) {
        const ExtentDrawProc sized = [&draw](QPainter& p, int w, int h) {
            draw(p, w, h);
            return QSize(w, h);
        };
        const QByteArray bytes = RenderOnPaper(*onPaper, width, height, sized, choice->paper.value_or(PaperSize{}));
        // The picture is rendered completely before the file object is created, so a failure while
        // drawing does not touch the target.
        SafeFile file(QFile::encodeName(choice->fileName).toStdString());
        file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        file.Commit();
    } else {
        WritePicture(choice->fileName, width, height, draw, choice->pngScale);
    }
    rememberFolder();
    return true;
}

// EAbort ends the command without a message but still gives false, so callers cannot tell it from
// a reported error. The handler for std::exception stands last because it would otherwise catch
// more specific types derived from it.
bool RunShowingErrors(QWidget* parent, MessagePresenter* presenter, const std::function<void()>& command)
{
    QtErrorSink errors(parent, presenter);
    try {
        command();
        return true;
    } catch (const EAbort&) {
    } catch (const EzelException& e) {
        errors.ShowError(e.what());
    } catch (const std::exception& e) {
        errors.DefaultError(e.what());
    }
    return false;
}

} // namespace korvane
