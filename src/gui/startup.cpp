#include "gui/startup.h"

#include "io/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvane {

namespace {

// A folder counts as the examples when it holds the Var/Shape example's
// landmark file; a stray "examples" folder of something else does not.
bool IsExamplesFolder(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(QStringLiteral("papionin.zel"))).isFile();
}

// How many folders above the executable's the search goes: build/src/gui
// lies three below the source tree, bin/ one below an installed prefix.
constexpr int kLevelsUp = 4;

} // namespace

StartupPlaces CurrentStartupPlaces()
{
    StartupPlaces places;
    places.arguments = QCoreApplication::arguments();
    places.programFolder = QCoreApplication::applicationDirPath();
    places.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    places.settingsDirOverride = qEnvironmentVariable(kSettingsDirVariable);
    places.examplesFolder = FindExamplesFolder(places.programFolder);
    return places;
}

std::string SettingsFolderOf(const StartupPlaces& places)
{
    const QString first = places.arguments.size() > 1 ? places.arguments.at(1) : QString();
    return SettingsFolder(first.toStdString(), places.programFolder.toStdString(),
                          places.documentsFolder.toStdString(), places.settingsDirOverride.toStdString());
}

QString FindExamplesFolder(const QString& programFolder)
{
    if (programFolder.isEmpty())
        return {};
    QDir dir(programFolder);
    for (int level = 0; level <= kLevelsUp; ++level) {
        for (const QString& candidate :
             {dir.filePath(QStringLiteral("examples")), dir.filePath(QStringLiteral("share/korvane/examples"))}) {
            if (IsExamplesFolder(candidate)) // the build folder's is a link to the source tree's
                return QFileInfo(candidate).canonicalFilePath();
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

} // namespace korvane
