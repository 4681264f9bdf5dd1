#pragma once
// The settings of the plot windows: one object per plot, read from one
// section of the settings file when it is created and written back by Save
// when an options dialog accepts its changes.
//
// Colours are stored as packed colour values (red + 256 green + 65536 blue:
// 255 red, 32768 dark green, 0 black, 16777215 white), pen styles as their
// ordinals, Booleans as "True"/"False" and doubles with the program's decimal
// character. A stored value that is no valid number raises EConvertError from
// the constructor, so the object is not created and the error reaches the
// window that wanted it.

#include "io/inifile.h"
#include "io/settings.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A packed colour value and the colour it stands for.
QColor ColorFromPacked(std::int32_t packed);
std::int32_t PackedFromColor(const QColor& color);

// The pen of a stored pen style: solid, dash, dot, dash-dot, dash-dot-dot,
// none; "inside frame" draws solid.
Qt::PenStyle QtPenStyle(TPenStyle style);

// The names of the style boxes, for the pen styles 0 to 4.
const QStringList& PenStyleNames();
// The style whose name is `name`; solid for a name that is not in the list.
TPenStyle PenStyleFromName(const QString& name);
// The name of a style; "Solid" for the styles without a name in the boxes.
QString PenStyleName(TPenStyle style);

// What a plot is drawn on, besides its size: the colour it fills its whole
// canvas with before it fills its plot rectangle with the settings'
// background colour (the windows' button face on the screen and the
// clipboard; the settings' background colour on paper and in figures), and
// the font of the texts whose size the settings do not give (the point
// numbers of the scatter plots), and the device pixels a pixel of the plot
// takes: the screen's device pixel ratio, so that strokes lie on the
// device's pixels of a high-density screen; 1 on paper, in picture files and
// in the clipboard's copies.
struct PlotCanvas {
    QColor background;
    QFont font;
    double devicePixelRatio = 1.0;
};

// The canvas of paper and figures: the background colour `packed` and the
// application's font.
PlotCanvas PaperCanvas(std::int32_t packedBackground);

// The marks a scatter plot tells groups of specimens apart by, stored as
// their ordinals; a stored number outside 0..4 draws a circle.
enum class MarkerShape { Circle = 0, Square = 1, TriangleUp = 2, Diamond = 3, TriangleDown = 4 };
constexpr int kMarkerShapes = 5;
MarkerShape MarkerShapeOf(std::int32_t stored);
// The names of the marker boxes, for the shapes 0 to 4.
const QStringList& MarkerShapeNames();

// The palette of groups and of blocks: eight colours a reader with any
// common colour-vision deficiency can tell apart (Okabe and Ito), as packed
// colour values. Group k (0-based) takes colour k mod 8 and marker k mod 5,
// so 40 groups get 40 different pairs and neighbours differ in both.
constexpr int kPaletteColours = 8;
using PaletteColours = std::array<std::int32_t, kPaletteColours>;
using PaletteMarkers = std::array<std::int32_t, kMarkerShapes>;
// #E69F00 #56B4E9 #009E73 #F0E442 #0072B2 #D55E00 #CC79A7 #000000
const PaletteColours& OkabeItoColours();
// The blocks of landmarks: the same colours, the two strongest first (blue,
// vermillion), so that the usual two blocks stand apart.
const PaletteColours& DefaultBlockColours();
const PaletteMarkers& DefaultMarkers();
// The length of the largest arrowhead: a number of pixels, or a fraction of
// the width of the picture it is drawn on. Each settings section keeps the
// unit it has always had ("MaxArrowProp" of the consensus plot in pixels,
// of the visualisation as a fraction of the width), and a drawing routine
// asks only for pixels, so that no routine can take one for the other.
class ArrowHeadLength {
public:
    static constexpr ArrowHeadLength Pixels(double pixels) { return {pixels, false}; }
    static constexpr ArrowHeadLength OfWidth(double fraction) { return {fraction, true}; }

    // In pixels, on a picture `width` pixels wide.
    double PixelsOn(int width) const { return ofWidth_ ? width * value_ : value_; }
    // The number the settings file and the options dialog hold, in this
    // length's unit.
    double Stored() const { return value_; }
    // Another number in the same unit.
    ArrowHeadLength WithStored(double value) const { return {value, ofWidth_}; }
    bool OfWidth() const { return ofWidth_; }
    bool operator==(const ArrowHeadLength&) const = default;

private:
    constexpr ArrowHeadLength(double value, bool ofWidth) : value_(value), ofWidth_(ofWidth) {}
    double value_;
    bool ofWidth_;
};

// A figure style is a set of defaults. Annotated (the default) draws what a
// journal needs: axis titles, tick values, names, solid lines that survive
// grey-scale printing and text in points; Classic draws as the program
// always did. Each settings section stores its style under "FigureStyle"
// ("Annotated" when the key is missing); a key present in the section wins
// over the style's default in either style.
enum class FigureStyle { Annotated, Classic };
// "Annotated" or "Classic".
const char* FigureStyleName(FigureStyle style);
// The style named `name` in any case; nothing for any other name.
std::optional<FigureStyle> FigureStyleNamed(std::string_view name);

class TOptions {
public:
    // Reads the keys of `section`, the default for every missing key. `ini`
    // must outlive the object; Save writes to it. The defaults are those of
    // `style` when it is given, otherwise of the style the section names.
    TOptions(IniFile& ini, std::string section, std::optional<FigureStyle> style = std::nullopt);
    virtual ~TOptions() = default;
    TOptions(const TOptions&) = default;
    TOptions& operator=(const TOptions&) = default;

    const std::string& name() const { return name_; }
    IniFile& iniFile() const { return *ini_; }

    // Writes Radius, PointFill, LabelPoints, LabelSize, xMargin, yMargin,
    // BackgroundColor, PointColor and FigureStyle, in this order ("Image" is
    // never written). Each Save writes the settings file once, with all its keys.
    void Save() const;

    std::int32_t PointColor = 0;
    int radius = 3;
    bool PointFill = false;
    bool LabelPoints = false;
    int LabelSize = 10;
    int xMargin = 15;
    int yMargin = 15;
    std::int32_t BackgroundColor = 16777215;
    bool ShowImage = false;
    FigureStyle Style = FigureStyle::Annotated;

private:
    IniFile* ini_;
    std::string name_;
};

// The deformation-grid visualisation.
class TOptionsGrid : public TOptions {
public:
    TOptionsGrid(IniFile& ini, std::string section, std::optional<FigureStyle> style = std::nullopt);
    // The base keys, then CurveWidth, CurveStyle, CurveColor, GridColor,
    // GridWidth, GridStyle, nX, nY, LinksWidth, LinksStyle, LinksColor,
    // Vectors, MaxArrowProp, SeqDelay and BlockColor1..8 ("Square" is never
    // written).
    void Save() const;

    int CurveWidth = 1;
    TPenStyle CurveStyle = TPenStyle::psDot;
    std::int32_t CurveColor = 255;
    std::int32_t GridColor = 32768;
    int GridWidth = 1;
    TPenStyle GridStyle = TPenStyle::psDot;
    int nX = 10;
    int nY = 10;
    bool Square = true;
    int LinksWidth = 1;
    TPenStyle LinksStyle = TPenStyle::psDot;
    std::int32_t LinksColor = 0;
    bool Vectors = false;
    ArrowHeadLength MaxArrowProp = ArrowHeadLength::OfWidth(0.03);
    int SeqDelay = 500; // milliseconds
    // "BlockColor1".."BlockColor8": the landmarks and links of each block
    // of a configuration (block k takes colour (k - 1) mod 8).
    PaletteColours BlockColors = DefaultBlockColours();
};

// The consensus plot.
class TOptionsConsen : public TOptions {
public:
    TOptionsConsen(IniFile& ini, std::string section = "PlotConsensusOp",
                   std::optional<FigureStyle> style = std::nullopt);
    // The base keys, then CurveWidth, CurveStyle, CurveColor, LinksWidth,
    // LinksStyle, LinksColor, ArrowColor, ArrowWidth, ArrowStyle,
    // MaxArrowProp, GroupColor1..8, GroupMarker1..5 and BlockColor1..8.
    void Save() const;

    int CurveWidth = 1;
    TPenStyle CurveStyle = TPenStyle::psDot;
    std::int32_t CurveColor = 255;
    int LinksWidth = 1;
    TPenStyle LinksStyle = TPenStyle::psDot;
    std::int32_t LinksColor = 0;
    std::int32_t ArrowColor = 32768;
    int ArrowWidth = 1;
    TPenStyle ArrowStyle = TPenStyle::psDash;
    ArrowHeadLength MaxArrowProp = ArrowHeadLength::Pixels(30);
    // The specimens' points of each group, and the consensus landmarks and
    // links of each block.
    PaletteColours GroupColors = OkabeItoColours();
    PaletteMarkers GroupMarkers = DefaultMarkers();
    PaletteColours BlockColors = DefaultBlockColours();
};

// The scatter plots: correlations, variables against vectors, ordinations.
class TOptions_YX : public TOptions {
public:
    TOptions_YX(IniFile& ini, std::string section, std::optional<FigureStyle> style = std::nullopt);
    // The base keys, then AxesColor, AxesWidth, AxesStyle, GroupColor1..8
    // and GroupMarker1..5.
    void Save() const;

    std::int32_t AxesColor = 0;
    int AxesWidth = 1;
    TPenStyle AxesStyle = TPenStyle::psSolid;
    // "GroupColor1".."GroupColor8" and "GroupMarker1".."GroupMarker5": the
    // points of each group of specimens.
    PaletteColours GroupColors = OkabeItoColours();
    PaletteMarkers GroupMarkers = DefaultMarkers();
    // Not stored.
    std::int32_t VectColor = 0;
    bool LabelVects = false;
    int VectLabelSize = 10;
};

} // namespace korvane
