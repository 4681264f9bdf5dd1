// Typed settings values, path cleaners, filter extensions and the text of a
// window placement.
#include "io/settings.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ReadAll;
using korvane::test::TempFolder;

TEST(Settings, IntegersAndPenStylesWithTheirDefaults)
{
    TempFolder dir;
    IniFile ini(dir.File("a.ini"));
    // The key does not exist yet, so the default passed in comes back.
    EXPECT_EQ(IniReadInt(ini, "OrdVis", "GridColor", 32768), 32768);
    IniWriteInt(ini, "OrdVis", "GridColor", 16777215);
    IniWriteInt(ini, "OrdVis", "xMargin", -15);
    // Section and key are found whatever their case: written as OrdVis and GridColor, read in
    // small letters.
    EXPECT_EQ(IniReadInt(ini, "ordvis", "gridcolor", 0), 16777215);
    EXPECT_EQ(IniReadInt(ini, "OrdVis", "xMargin", 0), -15);

    EXPECT_EQ(IniReadPenStyle(ini, "OrdVis", "GridStyle", TPenStyle::psDot), TPenStyle::psDot);
    IniWritePenStyle(ini, "OrdVis", "GridStyle", TPenStyle::psDashDotDot);
    // The style is stored as a number, not as a name; ReadString shows the raw text.
    EXPECT_EQ(ini.ReadString("OrdVis", "GridStyle", ""), "4");
    EXPECT_EQ(IniReadPenStyle(ini, "OrdVis", "GridStyle", TPenStyle::psDot), TPenStyle::psDashDotDot);
    // A whole number outside the pen styles falls back to the default. psDash is passed because it
    // differs from the styles used before, so an old value cannot pass for the default.
    for (const char* outside : {"7", "-1"}) {
        ini.WriteString("OrdVis", "GridStyle", outside);
        EXPECT_EQ(IniReadPenStyle(ini, "OrdVis", "GridStyle", TPenStyle::psDash), TPenStyle::psDash) << outside;
    }
}

TEST(Settings, ANumberThatIsNoNumberRaisesTheConversionError)
{
    TempFolder dir;
    IniFile ini(dir.File("a.ini"));
    // A key that is present but unreadable raises an error and does not fall back to the default
    // 3. That includes the empty text, and 99999999999, which is all digits but lies above the
    // largest 32-bit integer, 2147483647.
    for (const char* bad : {"abc", "", "1.5", "99999999999"}) {
        ini.WriteString("LRcorr", "Radius", bad);
        EXPECT_THROW(IniReadInt(ini, "LRcorr", "Radius", 3), EConvertError) << bad;
        // Text that is no integer raises the error for pen styles too; only a readable number out
        // of range, such as 7, gives the default.
        EXPECT_THROW(IniReadPenStyle(ini, "LRcorr", "Radius", TPenStyle::psSolid), EConvertError) << bad;
    }
    ini.WriteString("LRcorr", "MaxArrowProp", "x");
    EXPECT_THROW(IniReadFloat(ini, "LRcorr", "MaxArrowProp", 0.03), EConvertError);
}

TEST(Settings, FloatsFollowTheDecimalCharacter)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    IniFile ini(name);
    {
        // Writing and reading both use the decimal character in effect, so the scope decides what
        // lands in the file.
        DecimalCharScope comma(',');
        EXPECT_DOUBLE_EQ(IniReadFloat(ini, "OrdVis", "MaxArrowProp", 0.03), 0.03); // default through "%6.3f"
        IniWriteFloat(ini, "OrdVis", "MaxArrowProp", 0.03);
        IniWriteFloat(ini, "OrdVis", "Third", 1.0 / 3.0);
        EXPECT_EQ(ini.ReadString("OrdVis", "MaxArrowProp", ""), "0,03");
        // Fifteen significant digits are written, while 0.03 above gets no padding zeros.
        EXPECT_EQ(ini.ReadString("OrdVis", "Third", ""), "0,333333333333333");
        EXPECT_DOUBLE_EQ(IniReadFloat(ini, "OrdVis", "MaxArrowProp", 1.0), 0.03);
    }
    {
        // The same file read while the period is in effect: the comma is
        // no decimal mark then.
        DecimalCharScope period('.');
        IniFile again(name);
        EXPECT_THROW(IniReadFloat(again, "OrdVis", "MaxArrowProp", 1.0), EConvertError);
        // Overwrites the unreadable "0,03", after which the key can be read under the period. A
        // whole number is stored without a decimal mark.
        IniWriteFloat(again, "OrdVis", "MaxArrowProp", 30.0);
        EXPECT_EQ(again.ReadString("OrdVis", "MaxArrowProp", ""), "30");
        EXPECT_DOUBLE_EQ(IniReadFloat(again, "OrdVis", "MaxArrowProp", 1.0), 30.0);
        // The 6 in "%6.3f" is only a minimum width: 1234.5 becomes 1234.500, eight characters, and
        // nothing is cut off.
        EXPECT_DOUBLE_EQ(IniReadFloat(again, "OrdVis", "Missing", 1234.5), 1234.5);
    }
}

TEST(Settings, Booleans)
{
    struct Case {
        const char* text;
        bool value;
    };
    // True are "true" and "yes" in the mixes of case listed, and "1". The other texts are false
    // without an error, even " 1", since blanks are not trimmed.
    const Case cases[] = {{"True", true},  {"TRUE", true},   {"true", true},  {"yes", true},  {"YES", true},
                          {"Yes", true},   {"1", true},      {"False", false}, {"on", false}, {"2", false},
                          {"", false},     {" 1", false},    {"no", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TextToBool(c.text), c.value) << c.text;
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");

    TempFolder dir;
    IniFile ini(dir.File("a.ini"));
    EXPECT_TRUE(IniReadBool(ini, "OrdVis", "Square", true));
    EXPECT_FALSE(IniReadBool(ini, "OrdVis", "Vectors", false));
    IniWriteBool(ini, "OrdVis", "Vectors", true);
    EXPECT_EQ(ini.ReadString("OrdVis", "Vectors", ""), "True");
    EXPECT_TRUE(IniReadBool(ini, "OrdVis", "Vectors", false));
    ini.WriteString("OrdVis", "PointFill", "yes");
    EXPECT_TRUE(IniReadBool(ini, "OrdVis", "PointFill", false));
    // The default true is not used here: it stands in for a missing key, while a stored text that
    // is not recognised counts as false.
    ini.WriteString("OrdVis", "PointFill", "on");
    EXPECT_FALSE(IniReadBool(ini, "OrdVis", "PointFill", true));
}

TEST(Settings, CleanPath)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Blanks, tabs and line ends at both ends go, and each doubled separator becomes one in a
    // single pass from the left. In a///b the first two slashes become one and the third stays,
    // which leaves two.
    const Case cases[] = {
        {"  C:\\Users\\Public\\Documents\\zel\\\\Korvane.ini ", "C:\\Users\\Public\\Documents\\zel\\Korvane.ini"},
        {"/home/u/Documents/zel//Korvane.ini", "/home/u/Documents/zel/Korvane.ini"},
        {"//zel", "/zel"},
        {"a///b", "a//b"},   // pairs do not overlap: one pass
        {"a////b", "a//b"},
        {"a\\/b", "a\\/b"},  // a mixed pair is no pair
        {"\t/opt/korvane/\n", "/opt/korvane/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanPath(c.in), c.out) << c.in;
}

TEST(Settings, RemoveTrailingBackslash)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"C:\\data\\", "C:\\data"}, {"C:\\", "C:\\"}, {"a\\", "a\\"},  {"\\", "\\"},
        {"/home/u/", "/home/u"},    {"/", "/"},      {"a/", "a/"},    {"/a/", "/a"},
        {"/home/u", "/home/u"},     {"", ""},        {"ab:/", "ab:/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveTrailingBackslash(c.in), c.out) << c.in;
}

TEST(Settings, FilterExtension)
{
    // A filter is a row of description|pattern pairs, and the index counts pairs from 1. Index 2
    // picks the fourth part, *.M, and gives ".M".
    const std::string saveFilter = "QMT files (*.QMT)|*.QMT|MATLAB files (*.M)|*.M|CSV files (*.CSV)|*.CSV";
    EXPECT_EQ(FilterExtension(saveFilter, 1), ".QMT");
    EXPECT_EQ(FilterExtension(saveFilter, 2), ".M");
    EXPECT_EQ(FilterExtension(saveFilter, 3), ".CSV");
    // An index past the last pair, or 0, gives an empty text and no error.
    EXPECT_EQ(FilterExtension(saveFilter, 4), "");
    EXPECT_EQ(FilterExtension(saveFilter, 0), "");
    // Of several patterns joined by semicolons the first one counts.
    EXPECT_EQ(FilterExtension("Data files (*.ZEL,*.QMT)|*.ZEL;*.QMT|Matlab files (*.M)|*.m", 1), ".ZEL");
    // The result comes from the pattern and keeps its case: ".m", although the description says
    // *.M.
    EXPECT_EQ(FilterExtension("Data files (*.ZEL,*.QMT)|*.ZEL;*.QMT|Matlab files (*.M)|*.m", 2), ".m");
    EXPECT_EQ(FilterExtension("Only a description", 1), "");
}

TEST(Settings, WindowPlacementRoundTrip)
{
    // Negative values are included so that the round trip covers signs as well.
    const WindowPlacement p{0, 2, -1, -1, -1, -1, 10, 20, 310, -420};
    const std::string text = WindowPlacementText(p);
    EXPECT_EQ(text, "0 2 -1 -1 -1 -1 10 20 310 -420");
    EXPECT_EQ(ParseWindowPlacement(text), p);

    TempFolder dir;
    const std::string name = dir.File("a.ini");
    IniFile ini(name);
    // A missing entry gives an empty optional, which a caller can tell from a placement full of
    // zeros.
    EXPECT_FALSE(ReadWinPos(ini, "consensusF").has_value());
    WriteWinPos(ini, "consensusF", p);
    // The file is read while ini is still open, so the write must have reached the disk by then.
    EXPECT_EQ(ReadAll(name), "[WinPos]\nconsensusF=0 2 -1 -1 -1 -1 10 20 310 -420\n");
    // A fresh IniFile shows that the value comes from the disk and not from memory; the name is
    // again found regardless of case. An empty optional would compare unequal to p.
    EXPECT_EQ(ReadWinPos(IniFile(name), "CONSENSUSF"), p);
}

TEST(Settings, WindowPlacementNeedsExactlyTenIntegers)
{
    // In turn: no numbers, nine, eleven, a letter after the last digit, a fraction, and a number
    // too large for an integer. Each must reject the whole text, not yield a partly filled
    // placement.
    for (const char* bad : {"", "0 1 -1 -1 -1 -1 10 20 310", "0 1 -1 -1 -1 -1 10 20 310 420 5",
                            "0 1 -1 -1 -1 -1 10 20 310 4x", "0 1 -1 -1 -1 -1 10 20 310 42.5",
                            "0 1 -1 -1 -1 -1 10 20 310 99999999999"})
        EXPECT_FALSE(ParseWindowPlacement(bad).has_value()) << bad;
    // Extra blanks between the numbers are harmless.
    EXPECT_TRUE(ParseWindowPlacement(" 0  1 -1 -1 -1 -1 10 20 310 420 ").has_value());
}

TEST(Settings, MainWindowOfAMinimisedApplicationIsStoredMinimised)
{
    // Only the first case changes the command: 1 becomes 2 when the application is minimised. 3
    // stays 3 even then.
    EXPECT_EQ(StoredShowCommand(1, true), 2);
    EXPECT_EQ(StoredShowCommand(1, false), 1);
    EXPECT_EQ(StoredShowCommand(3, true), 3);
    EXPECT_EQ(StoredShowCommand(2, false), 2);
}
