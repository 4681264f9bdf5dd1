// Where the settings file lives, and the program-wide keys in it.
#include "io/settingsfile.h"
#include "model/ezel_exception.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;
using korvane::test::MessageOf;
using korvane::test::ReadAll;
using korvane::test::TempFolder;
using korvane::test::WriteAll;

TEST(SettingsFile, FolderRule)
{
    struct Case {
        const char* arg;
        const char* env;
        const char* docs;
        const char* folder;
    };
    // The order of precedence is the environment folder, then an argument of exactly -E or -e,
    // which selects the program's folder, then the documents folder with "/zel" added. With none
    // of these the program's folder is used.
    const Case cases[] = {
        {"", "", "/home/u/Documents", "/home/u/Documents/zel"},
        {"data.zel", "", "/home/u/Documents", "/home/u/Documents/zel"},
        {"-E", "", "/home/u/Documents", "/opt/korvane"},
        {"-e", "", "/home/u/Documents", "/opt/korvane"},
        {"-E ", "", "/home/u/Documents", "/home/u/Documents/zel"}, // not exactly -E
        {"-Ex", "", "/home/u/Documents", "/home/u/Documents/zel"},
        {"", "/tmp/cfg", "/home/u/Documents", "/tmp/cfg"},
        {"-E", "/tmp/cfg", "/home/u/Documents", "/tmp/cfg"},        // the environment wins
        {"", "", "", "/opt/korvane"},                               // no documents folder: no "/zel" at the root
    };
    // Mind the order of the arguments: SettingsFolder takes the program's folder second and the
    // environment last, unlike the columns of the table.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFolder(c.arg, "/opt/korvane", c.docs, c.env), c.folder)
            << c.arg << " | " << c.env << " | " << c.docs;
    EXPECT_TRUE(IniBesideProgram("-e"));
    EXPECT_FALSE(IniBesideProgram(""));
}

TEST(SettingsFile, FileName)
{
    EXPECT_EQ(SettingsFileName("/home/u/Documents/zel"), "/home/u/Documents/zel/Korvane.ini");
    // A folder that already ends in a slash must not leave a doubled one in the name.
    EXPECT_EQ(SettingsFileName("/home/u/Documents/zel/"), "/home/u/Documents/zel/Korvane.ini");
    // Only the outer blanks go; the one after korvane now stands inside the full name and stays.
    EXPECT_EQ(SettingsFileName(" /opt/korvane "), "/opt/korvane /Korvane.ini"); // trimmed as a whole
}

TEST(SettingsFile, FolderIsCreatedWithItsParents)
{
    TempFolder dir;
    const std::string folder = dir.File("Public/Documents/zel");
    CreateSettingsFolder(folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    CreateSettingsFolder(folder); // existing: nothing to do

    // A plain file in the middle of the path makes the creation fail even for a privileged user,
    // whom missing permissions would not stop.
    WriteAll(dir.File("plain"), "x");
    const std::string blocked = dir.File("plain/zel");
    std::string message = MessageOf<EInOutError>([&] { CreateSettingsFolder(blocked); });
    EXPECT_NE(message.find(blocked), std::string::npos) << message;
}

TEST(SettingsFile, ProgramKeys)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    IniFile ini(name);
    ini.WriteString("Prog", "ProgVersion", "1.0"); // an older version ran before
    WriteProgramKeys(ini);
    // The old ProgVersion is replaced where it stands, not added a second time, and Bits is
    // written with an empty value.
    EXPECT_EQ(ReadAll(name), "[Prog]\nProgVersion=1.25\nProgName=Korvane\nCopyYear=2021\nBits=\n");
    // The default "none" tells the two cases apart: an empty result means that the key exists, a
    // missing key would give "none".
    EXPECT_EQ(ini.ReadString("prog", "bits", "none"), ""); // as the About box asks for it
}

TEST(SettingsFile, DecimalCharacter)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    IniFile ini(name);
    EXPECT_EQ(ReadDecimalCharSetting(ini), '.'); // missing
    struct Case {
        const char* stored;
        char decimal;
    };
    // The first character decides, so ",x" still gives a comma. Anything that does not start with
    // a comma gives the period.
    const Case cases[] = {{",", ','}, {".", '.'}, {"x", '.'}, {"", '.'}, {",x", ','}, {";", '.'}};
    for (const Case& c : cases) {
        ini.WriteString("Config", "DecimalChar", c.stored);
        EXPECT_EQ(ReadDecimalCharSetting(ini), c.decimal) << c.stored;
    }
    WriteDecimalCharSetting(ini, ',');
    EXPECT_EQ(IniFile(name).ReadString("Config", "DecimalChar", ""), ",");
    // A character other than the comma or period is already replaced when writing. The raw text is
    // checked because ReadDecimalCharSetting would itself turn a stored "x" into a period and hide
    // the difference.
    WriteDecimalCharSetting(ini, 'x');
    EXPECT_EQ(IniFile(name).ReadString("Config", "DecimalChar", ""), ".");
}

TEST(SettingsFile, DataDirectory)
{
    TempFolder dir;
    IniFile ini(dir.File("Korvane.ini"));
    EXPECT_EQ(ReadDataDirectory(ini), "");
    // ExtractFilePath keeps the final slash, so the folder can be put straight before a file name.
    WriteDataDirectory(ini, ExtractFilePath("/home/u/data/papionin.zel"));
    EXPECT_EQ(ReadDataDirectory(ini), "/home/u/data/");
    WriteDataDirectory(ini, "/home/u/other");
    // The folder was passed without a final slash and comes back with one, so callers see the same
    // form either way.
    EXPECT_EQ(ReadDataDirectory(ini), "/home/u/other/");
    // A bare file name has no folder part and gives an empty text, not "./".
    EXPECT_EQ(ExtractFilePath("papionin.zel"), "");
    EXPECT_EQ(ExtractFilePath("/papionin.zel"), "/");
}
