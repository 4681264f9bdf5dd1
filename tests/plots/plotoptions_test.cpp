// The plot settings: keys, defaults, the order in which Save writes them,
// how stored texts read back, and the six objects of the program.
#include "drawing/plotsettings.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using test::TempIni;

// The keys that each kind of plot options stores, in the order Save writes them. The tests compare
// whole lists, so moving a key here or in Save makes them fail.
const std::vector<std::string> kBaseKeys = {"Radius",  "PointFill", "LabelPoints",     "LabelSize",
                                            "xMargin", "yMargin",   "BackgroundColor", "PointColor",
                                            "FigureStyle"};

// The common keys come first and those of the particular options class after them, as in the
// stored section.
std::vector<std::string> Keys(std::vector<std::string> extra)
{
    std::vector<std::string> keys = kBaseKeys;
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

// <prefix>1 .. <prefix>n.
std::vector<std::string> Numbered(const std::string& prefix, int n)
{
    std::vector<std::string> keys;
    for (int k = 1; k <= n; ++k)
        keys.push_back(prefix + std::to_string(k));
    return keys;
}

// a is taken by value and extended, so a list passed in, such as kGroupKeys, stays as it was and
// the calls can be nested.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The stored names count from 1 but the arrays in the options from 0, so GroupColor1 is
// GroupColors[0] and GroupMarker5 is GroupMarkers[4].
const std::vector<std::string> kGroupKeys = Joined(Numbered("GroupColor", 8), Numbered("GroupMarker", 5));
const std::vector<std::string> kBlockKeys = Numbered("BlockColor", 8);

TEST(PlotOptions, MissingSectionGivesTheDefaultsAndSaveWritesEveryStoredKeyInOrder)
{
    TempIni t;
    IniFile& ini = t.ini();

    // The style is passed explicitly because the defaults depend on it. The settings file has no
    // such section yet, so each value checked below is a default.
    TOptionsConsen consen(ini, "PlotConsensusOp", FigureStyle::Classic);
    EXPECT_EQ(consen.name(), "PlotConsensusOp");
    EXPECT_EQ(consen.PointColor, 0);
    EXPECT_EQ(consen.radius, 3);
    EXPECT_FALSE(consen.PointFill);
    EXPECT_FALSE(consen.LabelPoints);
    EXPECT_EQ(consen.LabelSize, 10);
    EXPECT_EQ(consen.xMargin, 15);
    EXPECT_EQ(consen.yMargin, 15);
    // Colours are packed with red in the lowest byte: 16777215 is white, 255 below is pure red,
    // and 32768 = 128 * 256 is a middle green.
    EXPECT_EQ(consen.BackgroundColor, 16777215);
    // ShowImage is not among the keys expected below, so it is not kept from one start to the
    // next. The same goes for Square of the grid options.
    EXPECT_FALSE(consen.ShowImage);
    EXPECT_EQ(consen.CurveWidth, 1);
    EXPECT_EQ(consen.CurveStyle, TPenStyle::psDot);
    EXPECT_EQ(consen.CurveColor, 255);
    EXPECT_EQ(consen.LinksWidth, 1);
    EXPECT_EQ(consen.LinksStyle, TPenStyle::psDot);
    EXPECT_EQ(consen.LinksColor, 0);
    EXPECT_EQ(consen.ArrowColor, 32768);
    EXPECT_EQ(consen.ArrowWidth, 1);
    EXPECT_EQ(consen.ArrowStyle, TPenStyle::psDash);
    EXPECT_EQ(consen.MaxArrowProp, ArrowHeadLength::Pixels(30));
    consen.Save();
    // 9 common keys, 10 of the consensus plot, 13 for groups and 8 for blocks make 40. An added
    // option needs its key here in the place where Save writes it.
    EXPECT_EQ(ini.ReadSection("PlotConsensusOp"),
              Keys(Joined(Joined({"CurveWidth", "CurveStyle", "CurveColor", "LinksWidth", "LinksStyle", "LinksColor",
                                  "ArrowColor", "ArrowWidth", "ArrowStyle", "MaxArrowProp"},
                                 kGroupKeys),
                          kBlockKeys)));
    EXPECT_EQ(ini.ReadString("PlotConsensusOp", "MaxArrowProp", ""), "30");
    EXPECT_EQ(ini.ReadString("PlotConsensusOp", "PointFill", ""), "False");
    // Pen styles are stored as their number, psDash being 1, and booleans as words. Renumbering
    // the styles would change the meaning of settings files that already exist.
    EXPECT_EQ(ini.ReadString("PlotConsensusOp", "ArrowStyle", ""), "1");

    TOptionsGrid grid(ini, "OrdVis", FigureStyle::Classic);
    EXPECT_EQ(grid.GridColor, 32768);
    EXPECT_EQ(grid.GridStyle, TPenStyle::psDot);
    EXPECT_EQ(grid.nX, 10);
    EXPECT_EQ(grid.nY, 10);
    EXPECT_TRUE(grid.Square);
    EXPECT_FALSE(grid.Vectors);
    // Here the number is a fraction of the picture's width, not pixels as in the consensus plot:
    // 0.03 on a width of 400 is 12 pixels.
    EXPECT_EQ(grid.MaxArrowProp, ArrowHeadLength::OfWidth(0.03));
    EXPECT_EQ(grid.SeqDelay, 500);
    grid.Save();
    EXPECT_EQ(ini.ReadSection("OrdVis"),
              Keys(Joined({"CurveWidth", "CurveStyle", "CurveColor", "GridColor", "GridWidth", "GridStyle", "nX", "nY",
                           "LinksWidth", "LinksStyle", "LinksColor", "Vectors", "MaxArrowProp", "SeqDelay"},
                          kBlockKeys)));
    EXPECT_EQ(ini.ReadString("OrdVis", "MaxArrowProp", ""), "0.03");

    TOptions_YX yx(ini, "LRcorr", FigureStyle::Classic);
    EXPECT_EQ(yx.AxesColor, 0);
    EXPECT_EQ(yx.AxesWidth, 1);
    EXPECT_EQ(yx.AxesStyle, TPenStyle::psSolid);
    yx.Save();
    // These options have the group keys but no block keys, the grid options above the block keys
    // but no group keys; only the consensus plot has both.
    EXPECT_EQ(ini.ReadSection("LRcorr"), Keys(Joined({"AxesColor", "AxesWidth", "AxesStyle"}, kGroupKeys)));
    // The palette of groups: Okabe and Ito's eight colours (#E69F00 ..
    // #000000, packed as red + 256 green + 65536 blue) with the five marks.
    EXPECT_EQ(ini.ReadString("LRcorr", "GroupColor1", ""), std::to_string(0xE6 + 256 * 0x9F));
    // #0072B2 has no red, so it packs to 114 * 256 + 178 * 65536 = 11694592. The order of the
    // bytes is the reverse of the usual hexadecimal notation.
    EXPECT_EQ(ini.ReadString("LRcorr", "GroupColor5", ""), std::to_string(0x00 + 256 * 0x72 + 65536 * 0xB2));
    EXPECT_EQ(ini.ReadString("LRcorr", "GroupColor8", ""), "0");
    EXPECT_EQ(ini.ReadString("LRcorr", "GroupMarker1", ""), "0");
    EXPECT_EQ(ini.ReadString("LRcorr", "GroupMarker5", ""), "4");
    EXPECT_EQ(ColorFromPacked(yx.GroupColors[6]).name(), "#cc79a7");
}

TEST(PlotOptions, GroupColoursAndMarksReadBackAndAStrayMarkDrawsACircle)
{
    TempIni t;
    IniFile& ini = t.ini();
    TOptions_YX a(ini, "PLSOrd");
    a.GroupColors[2] = 255;
    a.GroupMarkers[4] = 1;
    a.Save();
    // Written after Save, which would otherwise overwrite it. The marks run from 0 to 4, so 17
    // stands for none of them; it still loads without an error, and only MarkerShapeOf turns it
    // into a circle.
    ini.WriteString("PLSOrd", "GroupMarker2", "17");
    const TOptions_YX b(ini, "PLSOrd");
    EXPECT_EQ(b.GroupColors[2], 255);
    EXPECT_EQ(b.GroupMarkers[4], 1);
    EXPECT_EQ(MarkerShapeOf(b.GroupMarkers[1]), MarkerShape::Circle);
    TOptionsGrid g(ini, "OrdVis");
    g.BlockColors[0] = 32768;
    g.Save();
    // Read through a new object, so the value must have come from the file and not from g.
    EXPECT_EQ(TOptionsGrid(ini, "OrdVis").BlockColors[0], 32768);
}

TEST(PlotOptions, StoredValuesReadBack)
{
    TempIni t;
    IniFile& ini = t.ini();
    // Without a section name the consensus options use PlotConsensusOp, as the direct reads in the
    // other tests show. b below is built the same way and so reads what a has saved.
    TOptionsConsen a(ini);
    a.radius = 7;
    a.PointFill = true;
    a.LinksStyle = TPenStyle::psDashDotDot;
    a.ArrowColor = 0x123456;
    a.MaxArrowProp = ArrowHeadLength::Pixels(12.5);
    a.Save();
    const TOptionsConsen b(ini);
    EXPECT_EQ(b.radius, 7);
    EXPECT_TRUE(b.PointFill);
    EXPECT_EQ(b.LinksStyle, TPenStyle::psDashDotDot);
    EXPECT_EQ(b.ArrowColor, 0x123456);
    EXPECT_EQ(b.MaxArrowProp, ArrowHeadLength::Pixels(12.5));
}

// The largest arrowhead is stored in the unit of its section and drawn in
// pixels: the consensus plot's a number of pixels whatever the picture's
// width, the visualisation's a fraction of the width.
TEST(PlotOptions, ArrowHeadsKeepTheUnitOfTheirSection)
{
    TempIni t;
    IniFile& ini = t.ini();
    ini.WriteString("PlotConsensusOp", "MaxArrowProp", "12");
    ini.WriteString("OrdVis", "MaxArrowProp", "0.05");
    const TOptionsConsen consen(ini);
    TOptionsGrid grid(ini, "OrdVis");
    struct Case {
        // A reference, not a copy: the options objects above must outlive the table.
        const ArrowHeadLength& length;
        int width;
        double pixels;
    };
    // The consensus plot's 12 pixels stay 12 at either width, while the grid's 0.05 grows with the
    // picture: 0.05 * 400 = 20 and 0.05 * 800 = 40.
    const Case cases[] = {{consen.MaxArrowProp, 400, 12}, {consen.MaxArrowProp, 800, 12},
                          {grid.MaxArrowProp, 400, 20}, {grid.MaxArrowProp, 800, 40}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.length.PixelsOn(c.width), c.pixels) << c.width;
    // Without an argument OfWidth() asks whether the length is a fraction of the width; with a
    // number, as further down, it makes such a length.
    EXPECT_FALSE(consen.MaxArrowProp.OfWidth());
    EXPECT_TRUE(grid.MaxArrowProp.OfWidth());
    // A new number keeps the unit, and is written as it was given.
    grid.MaxArrowProp = grid.MaxArrowProp.WithStored(0.1);
    grid.Save();
    // The text must be the short 0.1, without the digits that the nearest binary number would
    // bring along.
    EXPECT_EQ(ini.ReadString("OrdVis", "MaxArrowProp", ""), "0.1");
    EXPECT_EQ(TOptionsGrid(ini, "OrdVis").MaxArrowProp, ArrowHeadLength::OfWidth(0.1));
}

TEST(PlotOptions, BooleansReadTrueOnlyForTrueYesAndOne)
{
    struct Case {
        const char* stored;
        bool expected;
    };
    // Upper and lower case make no difference. Any other text, even on or a number other than 1,
    // reads as false and raises no error.
    const Case cases[] = {{"yes", true}, {"YES", true},  {"1", true},  {"true", true}, {"True", true},
                          {"on", false}, {"2", false},   {"false", false}, {"0", false}};
    for (const Case& c : cases) {
        TempIni t;
        t.ini().WriteString("LRcorr", "PointFill", c.stored);
        EXPECT_EQ(TOptions_YX(t.ini(), "LRcorr").PointFill, c.expected) << c.stored;
    }
}

TEST(PlotOptions, MaxArrowPropWrittenWithACommaReadsBackOnlyWhileTheCommaIsInEffect)
{
    TempIni t;
    {
        // The decimal character in effect governs both writing and reading. Inside this block
        // 12.75 is stored as 12,75 and read back as the same number.
        DecimalCharScope comma(',');
        TOptionsConsen o(t.ini());
        o.MaxArrowProp = ArrowHeadLength::Pixels(12.75);
        o.Save();
        EXPECT_EQ(t.ini().ReadString("PlotConsensusOp", "MaxArrowProp", ""), "12,75");
        EXPECT_EQ(TOptionsConsen(t.ini()).MaxArrowProp, ArrowHeadLength::Pixels(12.75));
    }
    // The period is set explicitly, so the result does not depend on the character in effect
    // before the test. The stored 12,75 is then no number, and the constructor throws instead of
    // falling back to the default of 30.
    DecimalCharScope period('.');
    EXPECT_THROW(TOptionsConsen{t.ini()}, EConvertError);
}

TEST(PlotOptions, ANumberThatIsNoNumberStopsTheCreation)
{
    TempIni t;
    t.ini().WriteString("VarVect", "Radius", "three");
    EXPECT_THROW(TOptions_YX(t.ini(), "VarVect"), EConvertError);
    // PlotSettings reads its sections while it is being built, so one bad number in one of them
    // prevents the whole object and not just the options concerned.
    EXPECT_THROW(PlotSettings{t.ini()}, EConvertError);
}

TEST(PlotSettings, TheSixObjectsReadTheirSections)
{
    TempIni t;
    IniFile& ini = t.ini();
    // Each section gets a radius of its own, so options that read the wrong section would show a
    // wrong number.
    ini.WriteString("PlotConsensusOp", "Radius", "4");
    ini.WriteString("LRcorr", "Radius", "5");
    ini.WriteString("VarVect", "Radius", "6");
    ini.WriteString("PLSOrd", "Radius", "7");
    ini.WriteString("OrdVis", "Radius", "8");
    PlotSettings s(ini);
    EXPECT_EQ(s.ConsensusOptions().radius, 4);
    EXPECT_EQ(s.LRcorrOptions().radius, 5);
    EXPECT_EQ(s.VarVectOptions().radius, 6);
    EXPECT_EQ(s.PLSOrdOptions1().radius, 7);
    // Both PLSOrd objects read the same section and so start with the same values, but they are
    // two objects, as the last check confirms. Whichever is saved last determines what the section
    // holds.
    EXPECT_EQ(s.PLSOrdOptions2().radius, 7);
    EXPECT_EQ(s.OrdVisOptions().radius, 8);
    EXPECT_EQ(s.ConsensusOptions().name(), "PlotConsensusOp");
    EXPECT_EQ(s.LRcorrOptions().name(), "LRcorr");
    EXPECT_EQ(s.VarVectOptions().name(), "VarVect");
    EXPECT_EQ(s.PLSOrdOptions1().name(), "PLSOrd");
    EXPECT_EQ(s.PLSOrdOptions2().name(), "PLSOrd");
    EXPECT_EQ(s.OrdVisOptions().name(), "OrdVis");
    EXPECT_NE(&s.PLSOrdOptions1(), &s.PLSOrdOptions2());
}

TEST(PlotSettings, DefaultsEraseTheSectionAndKeepTheObject)
{
    TempIni t;
    PlotSettings s(t.ini(), FigureStyle::Classic);
    // Held as a reference on purpose: callers may keep one to the options, so restoring the
    // defaults has to refill this object and not put a new one in its place.
    TOptionsConsen& o = s.ConsensusOptions();
    o.radius = 9;
    o.ArrowStyle = TPenStyle::psSolid;
    o.MaxArrowProp = ArrowHeadLength::Pixels(5);
    o.Save();
    // A key that Save does not write. It disappears only if the section is erased as a whole, not
    // if the known keys are merely overwritten.
    t.ini().WriteString("PlotConsensusOp", "Unknown", "kept?");
    RestoreDefaults(o);
    EXPECT_EQ(&o, &s.ConsensusOptions());
    EXPECT_EQ(o.radius, 3);
    EXPECT_EQ(o.ArrowStyle, TPenStyle::psDash);
    EXPECT_EQ(o.MaxArrowProp, ArrowHeadLength::Pixels(30));
    // The name must survive the reset, because it is the section that a later Save writes to.
    EXPECT_EQ(o.name(), "PlotConsensusOp");
    // Only the style is left of the section, so the next start reads the
    // defaults of the same style.
    EXPECT_EQ(t.ini().ReadString("PlotConsensusOp", "Unknown", "gone"), "gone");
    EXPECT_EQ(t.ini().ReadString("PlotConsensusOp", "FigureStyle", ""), "Classic");
    EXPECT_EQ(TOptionsConsen(t.ini()).radius, 3);
    // No style is passed here, so Classic can only come from the FigureStyle key that the reset
    // left in the section.
    EXPECT_EQ(TOptionsConsen(t.ini()).Style, FigureStyle::Classic);
}

TEST(PlotColors, PackedValuesAreRedGreenBlueFromTheLowByte)
{
    EXPECT_EQ(ColorFromPacked(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromPacked(32768), QColor(0, 128, 0));
    EXPECT_EQ(ColorFromPacked(16777215), QColor(255, 255, 255));
    // The lowest byte 0x40 is red, 0x80 green and the highest, 0xC0, blue. Three different values
    // would reveal red and blue being swapped, which white or black would not.
    EXPECT_EQ(ColorFromPacked(0x00C08040), QColor(0x40, 0x80, 0xC0));
    // Packing must undo unpacking exactly, or a colour would change each time it is loaded and
    // saved. The values include both ends of the 24-bit range.
    for (std::int32_t v : {0, 255, 32768, 0x123456, 16777215})
        EXPECT_EQ(PackedFromColor(ColorFromPacked(v)), v);
}

TEST(PlotColors, StyleNamesMatchTheStoredStyles)
{
    // The names stand in the order of the style numbers 0 to 4, which is also what is stored. The
    // loop below relies on this when it casts its counter to a style.
    EXPECT_EQ(PenStyleNames(), (QStringList{"Solid", "Dash", "Dot", "DashDot", "DashDotDot"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PenStyleFromName(PenStyleName(static_cast<TPenStyle>(i))), static_cast<TPenStyle>(i));
    // psClear is not among the five names and is shown as Solid, so it does not survive the way to
    // a name and back. psInsideFrame is likewise drawn as a solid line.
    EXPECT_EQ(PenStyleName(TPenStyle::psClear), "Solid");
    EXPECT_EQ(QtPenStyle(TPenStyle::psDashDot), Qt::DashDotLine);
    EXPECT_EQ(QtPenStyle(TPenStyle::psInsideFrame), Qt::SolidLine);
}

} // namespace
} // namespace korvane
