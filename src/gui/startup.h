#pragma once
// Where the program finds its settings file and its bundled example data.
//
// Both rules are functions of the folders they are given, so that tests can
// try them on folders of their own; the main window hands in the real ones
// (the executable's folder, the documents folder, the environment).

#include <QString>
#include <QStringList>

#include <string>

namespace korvane {

// The environment variable that names the settings folder (tests, several
// configurations side by side); it takes precedence over "-E".
inline constexpr const char* kSettingsDirVariable = "KORVANE_SETTINGS_DIR";

// What the start-up of the main window depends on from the outside.
struct StartupPlaces {
    QStringList arguments;   // the command line, program name first
    QString programFolder;   // the executable's folder
    QString documentsFolder; // the user's documents folder ("" when unknown)
    QString settingsDirOverride; // KORVANE_SETTINGS_DIR ("" when unset)
    QString examplesFolder;  // the bundled example data ("" when not found)
    // Whether this user may write into programFolder: an installed program
    // (/usr/bin) cannot keep its settings file beside itself.
    bool programFolderWritable = true;
};

// The places of this run: QCoreApplication's arguments and folder,
// QStandardPaths' documents folder, the environment, and the examples found
// from the executable's folder.
StartupPlaces CurrentStartupPlaces();

// The settings folder of `places` (the rule of the settings file: the
// override, else beside the program with "-E", else documents + "/zel").
// "-E" for a program whose folder this user cannot write falls back to the
// usual folder, and `notice` says so (empty otherwise).
struct SettingsPlace {
    std::string folder;
    QString notice;
};
SettingsPlace SettingsPlaceOf(const StartupPlaces& places);
std::string SettingsFolderOf(const StartupPlaces& places);

// The data file named on the command line "korvane [-E] [FILE]": the first
// argument after the program name and the optional "-E" ("" when none).
QString CommandLineFile(const QStringList& arguments);

// What "korvane --help" prints.
QString CommandLineUsage();

// The bundled examples: the first folder named "examples" holding the
// example data found beside the executable or above it (an in-tree build
// puts the program three levels below the source tree), or an installed
// "share/korvane/examples" beside or above it -- which every build folder
// has too, as a link to the source tree's. The path has its links resolved;
// "" when there is none.
QString FindExamplesFolder(const QString& programFolder);

} // namespace korvane
