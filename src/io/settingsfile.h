#pragma once
// Where the settings file lives, and the program-wide keys in it.
//
// The folder is normally "zel" in the documents folder, so that every user
// of the machine finds the same settings; "-E" as first argument keeps the
// file beside the program (a copy run from a memory stick), and the
// environment variable KORVANE_SETTINGS_DIR, when set, overrides both (tests,
// several configurations side by side). The windowing layer finds the
// folders and hands them in, so the rule itself stays testable.

#include "io/inifile.h"
#include "model/report_lines.h" // kCopyYear, kProgramName, kProgramVersion

#include <string>
#include <string_view>

namespace korvane {

constexpr std::string_view kProgName = kProgramName;
constexpr std::string_view kProgVersion = kProgramVersion;
// The word-size text shown by the About box; this program has none.
constexpr std::string_view kBits = "";

// True when the first command-line argument is "-E" in either case.
bool IniBesideProgram(std::string_view firstArgument);

// The settings folder: `envOverride` when it is not empty; otherwise the
// program's folder when IniBesideProgram(firstArgument); otherwise
// documentsFolder + "/zel". Without a documents folder the program's folder
// is used, not a "/zel" at the root of the file system.
std::string SettingsFolder(std::string_view firstArgument, std::string_view programFolder,
                           std::string_view documentsFolder, std::string_view envOverride);

// folder + "/Korvane.ini", cleaned with CleanPath.
std::string SettingsFileName(std::string_view folder);

// Creates the folder with any missing parents; raises EInOutError naming it
// when that fails.
void CreateSettingsFolder(const std::string& folder);

// "Prog": "ProgName", "ProgVersion", "CopyYear" and "Bits", written at every
// start so that the About box shows the program that ran last.
void WriteProgramKeys(IniFile& ini);

// "Config"/"DecimalChar": "," when its first character is ",", otherwise
// (empty, missing, anything else) ".".
char ReadDecimalCharSetting(const IniFile& ini);
// Writes "," for ',' and "." for anything else.
void WriteDecimalCharSetting(IniFile& ini, char decimal);

// "Files"/"Directory": the folder of the last data file, ending in "/".
std::string ReadDataDirectory(const IniFile& ini);
// Stores `folder`, adding the final "/" when it lacks one.
void WriteDataDirectory(IniFile& ini, std::string_view folder);
// The folder part of a file path, up to and including its last "/" ("" when
// it has none).
std::string ExtractFilePath(std::string_view path);

} // namespace korvane
