/*
 * Chooses the settings folder, builds the file name in it, and reads and writes the program-wide
 * keys. The folder rule works only on the strings handed in; CreateSettingsFolder alone touches
 * the file system here. The key functions change or query the IniFile they are given.
 */
#include "io/settingsfile.h"

#include "io/settings.h"
#include "io/textinput.h"
#include "model/ezel_exception.h"

#include <filesystem>
#include <system_error>

namespace korvane {

bool IniBesideProgram(std::string_view firstArgument) { return UpperCase(firstArgument) == "-E"; }

std::string SettingsFolder(std::string_view firstArgument, std::string_view programFolder,
                           std::string_view documentsFolder, std::string_view envOverride)
{
    if (!envOverride.empty())
        return std::string(envOverride);
    if (IniBesideProgram(firstArgument) || documentsFolder.empty())
        return std::string(programFolder);
    return std::string(documentsFolder) + "/zel";
}

std::string SettingsFileName(std::string_view folder)
{
    // CleanPath makes the join single when the folder already ends in "/".
    return CleanPath(std::string(folder) + "/" + std::string(kProgName) + ".ini");
}

void CreateSettingsFolder(const std::string& folder)
{
    if (folder.empty())
        return; // the current folder
    // The error_code form reports failure without throwing filesystem_error, so callers see only
    // EInOutError with the folder's name. A folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw EInOutError("Cannot create folder " + folder + ": " + ec.message());
}

void WriteProgramKeys(IniFile& ini)
{
    ini.WriteString("Prog", "ProgName", kProgName);
    ini.WriteString("Prog", "ProgVersion", kProgVersion);
    ini.WriteString("Prog", "CopyYear", kCopyYear);
    ini.WriteString("Prog", "Bits", kBits);
}

char ReadDecimalCharSetting(const IniFile& ini)
{
    std::string value = ini.ReadString("Config", "DecimalChar", ".");
    return !value.empty() && value[0] == ',' ? ',' : '.';
}

void WriteDecimalCharSetting(IniFile& ini, char decimal)
{
    ini.WriteString("Config", "DecimalChar", decimal == ',' ? "," : ".");
}

std::string ReadDataDirectory(const IniFile& ini) { return ini.ReadString("Files", "Directory", ""); }

void WriteDataDirectory(IniFile& ini, std::string_view folder)
{
    std::string value(folder);
    // Empty text stays empty; adding the slash would turn "no folder" into the root.
    if (!value.empty() && value.back() != '/')
        value += '/';
    ini.WriteString("Files", "Directory", value);
}

std::string ExtractFilePath(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    // "/a/b.txt" gives "/a/", already in the form WriteDataDirectory stores.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

} // namespace korvane
