/*
 * Collects what a start of the main window takes from its surroundings and derives the settings
 * folder, the data file and the examples folder from it. CurrentStartupPlaces asks Qt and the
 * environment and stores the answers in a StartupPlaces; SettingsPlaceOf and CommandLineFile then
 * work from such stored values. FindExamplesFolder looks on the disk, climbing from the folder it
 * is given.
 */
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

// Needs a live QCoreApplication, from which the arguments and the folder come. programFolder is
// filled before the examples search and the write test, since both start from it.
StartupPlaces CurrentStartupPlaces()
{
    StartupPlaces places;
    places.arguments = QCoreApplication::arguments();
    places.programFolder = QCoreApplication::applicationDirPath();
    places.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    places.settingsDirOverride = qEnvironmentVariable(kSettingsDirVariable);
    places.examplesFolder = FindExamplesFolder(places.programFolder);
    places.programFolderWritable = QFileInfo(places.programFolder).isWritable();
    return places;
}

SettingsPlace SettingsPlaceOf(const StartupPlaces& places)
{
    const std::string first = places.arguments.size() > 1 ? places.arguments.at(1).toStdString() : std::string();
    const std::string program = places.programFolder.toStdString();
    const std::string documents = places.documentsFolder.toStdString();
    const std::string override = places.settingsDirOverride.toStdString();
    SettingsPlace place{SettingsFolder(first, program, documents, override), {}};
    // The fallback passes an empty first argument, so that "-E" no longer counts and the documents
    // rule applies. Without a documents folder there is nowhere to fall back to: the place then
    // stays as first worked out, with no notice.
    if (override.empty() && IniBesideProgram(first) && !places.programFolderWritable && !documents.empty()) {
        place.folder = SettingsFolder("", program, documents, override);
        place.notice = QStringLiteral("-E: the program's folder %1 cannot be written.\n"
                                      "The settings file is kept in %2 instead.")
                           .arg(places.programFolder, QString::fromStdString(place.folder));
    }
    return place;
}

std::string SettingsFolderOf(const StartupPlaces& places) { return SettingsPlaceOf(places).folder; }

QString CommandLineFile(const QStringList& arguments)
{
    // {korvane, -E, a.zel} moves next to 2 and gives a.zel; {korvane, -E} also moves it to 2, now
    // past the end, and gives "".
    qsizetype next = 1;
    if (arguments.size() > next && IniBesideProgram(arguments.at(next).toStdString()))
        ++next;
    return arguments.size() > next ? arguments.at(next) : QString();
}

QString CommandLineUsage()
{
    return QStringLiteral("Usage: korvane [-E] [FILE]\n"
                          "Opens the main window of Korvane.\n"
                          "\n"
                          "  -E      keep the settings file Korvane.ini beside the program\n"
                          "          (when its folder can be written) rather than in the\n"
                          "          documents folder's zel folder\n"
                          "  FILE    a landmark file (.zel, .tps, .csv or a QMT landmark\n"
                          "          matrix) to open as the shape data\n"
                          "  --help, --version\n"
                          "\n"
                          "KORVANE_SETTINGS_DIR, when set, names the settings folder.\n"
                          "korvane-cli runs the same analyses from the command line.\n");
}

QString FindExamplesFolder(const QString& programFolder)
{
    // An empty path would make QDir mean the working directory, and the search would climb from
    // there.
    if (programFolder.isEmpty())
        return {};
    QDir dir(programFolder);
    // Level 0 is the program's own folder, so up to five folders are tried, the nearest first;
    // cdUp fails at the root and ends the climb early.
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
