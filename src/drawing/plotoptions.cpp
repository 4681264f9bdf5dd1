#include "drawing/plotoptions.h"

#include <QGuiApplication>

#include <cctype>
#include <utility>

namespace korvane {

PlotCanvas PaperCanvas(std::int32_t packedBackground)
{
    return {ColorFromPacked(packedBackground), QGuiApplication::font()};
}

QColor ColorFromPacked(std::int32_t packed)
{
    const auto v = static_cast<std::uint32_t>(packed);
    return QColor(static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255), static_cast<int>((v >> 16) & 255));
}

std::int32_t PackedFromColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                                     (static_cast<std::uint32_t>(c.blue()) << 16));
}

Qt::PenStyle QtPenStyle(TPenStyle style)
{
    switch (style) {
    case TPenStyle::psDash:
        return Qt::DashLine;
    case TPenStyle::psDot:
        return Qt::DotLine;
    case TPenStyle::psDashDot:
        return Qt::DashDotLine;
    case TPenStyle::psDashDotDot:
        return Qt::DashDotDotLine;
    case TPenStyle::psClear:
        return Qt::NoPen;
    case TPenStyle::psSolid:
    case TPenStyle::psInsideFrame:
        break;
    }
    return Qt::SolidLine;
}

const QStringList& PenStyleNames()
{
    static const QStringList names{QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"),
                                   QStringLiteral("DashDot"), QStringLiteral("DashDotDot")};
    return names;
}

TPenStyle PenStyleFromName(const QString& name)
{
    const int i = static_cast<int>(PenStyleNames().indexOf(name));
    return i < 0 ? TPenStyle::psSolid : static_cast<TPenStyle>(i);
}

QString PenStyleName(TPenStyle style)
{
    const int i = static_cast<int>(style);
    return i >= 0 && i < PenStyleNames().size() ? PenStyleNames()[i] : PenStyleNames()[0];
}

MarkerShape MarkerShapeOf(std::int32_t stored)
{
    return stored >= 0 && stored < kMarkerShapes ? static_cast<MarkerShape>(stored) : MarkerShape::Circle;
}

const QStringList& MarkerShapeNames()
{
    static const QStringList names{QStringLiteral("Circle"), QStringLiteral("Square"), QStringLiteral("Triangle"),
                                   QStringLiteral("Diamond"), QStringLiteral("Triangle down")};
    return names;
}

const PaletteColours& OkabeItoColours()
{
    // Packed: red + 256 green + 65536 blue.
    static const PaletteColours colours{0x009FE6, 0xE9B456, 0x739E00, 0x42E4F0, 0xB27200, 0x005ED5, 0xA779CC, 0x000000};
    return colours;
}

const PaletteColours& DefaultBlockColours()
{
    const PaletteColours& o = OkabeItoColours();
    static const PaletteColours colours{o[4], o[5], o[2], o[6], o[0], o[1], o[3], o[7]};
    return colours;
}

const PaletteMarkers& DefaultMarkers()
{
    static const PaletteMarkers markers{0, 1, 2, 3, 4};
    return markers;
}

const char* FigureStyleName(FigureStyle style)
{
    return style == FigureStyle::Classic ? "Classic" : "Annotated";
}

std::optional<FigureStyle> FigureStyleNamed(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "annotated")
        return FigureStyle::Annotated;
    if (lower == "classic")
        return FigureStyle::Classic;
    return std::nullopt;
}

namespace {

// The style a section names; Annotated when it names none (or one this
// program does not know).
FigureStyle StoredStyle(const IniFile& ini, const std::string& section)
{
    return FigureStyleNamed(ini.ReadString(section, "FigureStyle", "")).value_or(FigureStyle::Annotated);
}

// The defaults of the Annotated style where they differ from the classic
// ones (the members' initial values). Widths are in pixels; a figure on
// paper is laid out at 144 pixels per inch, so 1 is 0.5 pt and 2 is 1 pt.
void AnnotatedDefaults(TOptions& o)
{
    o.PointFill = true;
    o.LabelSize = 8;
}

void AnnotatedDefaults(TOptionsGrid& o)
{
    o.CurveWidth = 2;
    o.CurveStyle = TPenStyle::psSolid;
    o.GridColor = 0x707070; // mid grey: reads in colour and in grey scale
    o.GridWidth = 1;
    o.GridStyle = TPenStyle::psSolid;
    o.LinksWidth = 2;
    o.LinksStyle = TPenStyle::psSolid;
}

void AnnotatedDefaults(TOptionsConsen& o)
{
    // The specimens as small light points under the consensus, whose
    // landmarks are numbered and linked in solid lines.
    o.PointColor = 0xB4B4B4;
    o.radius = 2;
    o.LabelPoints = true;
    o.LabelSize = 7; // many landmarks on a journal's column
    o.CurveWidth = 2;
    o.CurveStyle = TPenStyle::psSolid;
    o.LinksWidth = 2;
    o.LinksStyle = TPenStyle::psSolid;
    o.ArrowStyle = TPenStyle::psSolid;
}

void AnnotatedDefaults(TOptions_YX&) {}

// Every settings key is described once, in a list of (key, member, whether
// it is written) in the order the keys are written; reading and writing
// walk the same list.

// Reads each key into its member, the member's value the default.
struct KeyReader {
    const IniFile& ini;
    const std::string& section;
    void operator()(const std::string& key, std::int32_t& m, bool) const { m = IniReadInt(ini, section, key, m); }
    void operator()(const std::string& key, bool& m, bool) const { m = IniReadBool(ini, section, key, m); }
    void operator()(const std::string& key, double& m, bool) const { m = IniReadFloat(ini, section, key, m); }
    void operator()(const std::string& key, ArrowHeadLength& m, bool) const
    {
        m = m.WithStored(IniReadFloat(ini, section, key, m.Stored()));
    }
    void operator()(const std::string& key, TPenStyle& m, bool) const
    {
        m = IniReadPenStyle(ini, section, key, m);
    }
    // The style is read first, before the defaults it chooses.
    void operator()(const std::string&, FigureStyle&, bool) const {}
};

// Writes each key that is written, into an open batch of the settings file.
struct KeyWriter {
    IniFile& ini;
    const std::string& section;
    void operator()(const std::string& key, std::int32_t m, bool written) const
    {
        if (written)
            IniWriteInt(ini, section, key, m);
    }
    void operator()(const std::string& key, bool m, bool written) const
    {
        if (written)
            IniWriteBool(ini, section, key, m);
    }
    void operator()(const std::string& key, double m, bool written) const
    {
        if (written)
            IniWriteFloat(ini, section, key, m);
    }
    void operator()(const std::string& key, ArrowHeadLength m, bool written) const
    {
        (*this)(key, m.Stored(), written);
    }
    void operator()(const std::string& key, TPenStyle m, bool written) const
    {
        if (written)
            IniWritePenStyle(ini, section, key, m);
    }
    void operator()(const std::string& key, FigureStyle m, bool written) const
    {
        if (written)
            ini.WriteString(section, key, FigureStyleName(m));
    }
};

// The three keys of a pen: <prefix>Width, <prefix>Style and <prefix>Color.
template <class Visit, class Int, class Style>
void PenKeys(Visit& v, const std::string& prefix, Int& width, Style& style, Int& color)
{
    v(prefix + "Width", width, true);
    v(prefix + "Style", style, true);
    v(prefix + "Color", color, true);
}

// "Image" is read but never written.
template <class Options, class Visit>
void BaseKeys(Options& o, Visit& v)
{
    v("Radius", o.radius, true);
    v("PointFill", o.PointFill, true);
    v("LabelPoints", o.LabelPoints, true);
    v("LabelSize", o.LabelSize, true);
    v("xMargin", o.xMargin, true);
    v("yMargin", o.yMargin, true);
    v("BackgroundColor", o.BackgroundColor, true);
    v("PointColor", o.PointColor, true);
    v("FigureStyle", o.Style, true);
    v("Image", o.ShowImage, false);
}

// "Square" is read but never written.
template <class Options, class Visit>
void GridKeys(Options& o, Visit& v)
{
    PenKeys(v, "Curve", o.CurveWidth, o.CurveStyle, o.CurveColor);
    v("GridColor", o.GridColor, true);
    v("GridWidth", o.GridWidth, true);
    v("GridStyle", o.GridStyle, true);
    v("nX", o.nX, true);
    v("nY", o.nY, true);
    v("Square", o.Square, false);
    PenKeys(v, "Links", o.LinksWidth, o.LinksStyle, o.LinksColor);
    v("Vectors", o.Vectors, true);
    v("MaxArrowProp", o.MaxArrowProp, true);
    v("SeqDelay", o.SeqDelay, true);
    PaletteKeys(v, "BlockColor", o.BlockColors);
}

// <prefix>1, <prefix>2, ... for the entries of a palette.
template <class Visit, class Palette>
void PaletteKeys(Visit& v, const std::string& prefix, Palette& palette)
{
    for (std::size_t k = 0; k < palette.size(); ++k)
        v(prefix + std::to_string(k + 1), palette[k], true);
}

template <class Options, class Visit>
void GroupKeys(Options& o, Visit& v)
{
    PaletteKeys(v, "GroupColor", o.GroupColors);
    PaletteKeys(v, "GroupMarker", o.GroupMarkers);
}

template <class Options, class Visit>
void ConsensusKeys(Options& o, Visit& v)
{
    PenKeys(v, "Curve", o.CurveWidth, o.CurveStyle, o.CurveColor);
    PenKeys(v, "Links", o.LinksWidth, o.LinksStyle, o.LinksColor);
    v("ArrowColor", o.ArrowColor, true);
    v("ArrowWidth", o.ArrowWidth, true);
    v("ArrowStyle", o.ArrowStyle, true);
    v("MaxArrowProp", o.MaxArrowProp, true);
    GroupKeys(o, v);
    PaletteKeys(v, "BlockColor", o.BlockColors);
}

template <class Options, class Visit>
void ScatterKeys(Options& o, Visit& v)
{
    v("AxesColor", o.AxesColor, true);
    v("AxesWidth", o.AxesWidth, true);
    v("AxesStyle", o.AxesStyle, true);
    GroupKeys(o, v);
}

// Saves the base keys and then the keys `keys` lists for the object, in one
// write of the settings file.
template <class Options, class Keys>
void SaveKeys(const Options& o, Keys keys)
{
    IniFile::Batch batch(o.iniFile());
    KeyWriter w{o.iniFile(), o.name()};
    BaseKeys(o, w);
    keys(o, w);
    batch.Commit();
}

} // namespace

TOptions::TOptions(IniFile& ini, std::string section, std::optional<FigureStyle> style)
    : ini_(&ini), name_(std::move(section))
{
    Style = style ? *style : StoredStyle(ini, name_);
    if (Style == FigureStyle::Annotated)
        AnnotatedDefaults(*this);
    KeyReader r{ini, name_};
    BaseKeys(*this, r);
}

void TOptions::Save() const
{
    SaveKeys(*this, [](const TOptions&, KeyWriter&) {});
}

namespace {

// A section's keys: the style's defaults first (a base key the section holds
// wins over them), then the section's own keys.
template <class Options, class Keys>
void ReadStyledSection(Options& o, IniFile& ini, Keys sectionKeys)
{
    if (o.Style == FigureStyle::Annotated) {
        AnnotatedDefaults(o);
        KeyReader base{ini, o.name()};
        BaseKeys(o, base);
    }
    KeyReader r{ini, o.name()};
    sectionKeys(o, r);
}

} // namespace

TOptionsGrid::TOptionsGrid(IniFile& ini, std::string section, std::optional<FigureStyle> style)
    : TOptions(ini, std::move(section), style)
{
    ReadStyledSection(*this, ini, [](TOptionsGrid& o, KeyReader& r) { GridKeys(o, r); });
}

void TOptionsGrid::Save() const
{
    SaveKeys(*this, [](const TOptionsGrid& o, KeyWriter& w) { GridKeys(o, w); });
}

TOptionsConsen::TOptionsConsen(IniFile& ini, std::string section, std::optional<FigureStyle> style)
    : TOptions(ini, std::move(section), style)
{
    ReadStyledSection(*this, ini, [](TOptionsConsen& o, KeyReader& r) { ConsensusKeys(o, r); });
}

void TOptionsConsen::Save() const
{
    SaveKeys(*this, [](const TOptionsConsen& o, KeyWriter& w) { ConsensusKeys(o, w); });
}

TOptions_YX::TOptions_YX(IniFile& ini, std::string section, std::optional<FigureStyle> style)
    : TOptions(ini, std::move(section), style)
{
    ReadStyledSection(*this, ini, [](TOptions_YX& o, KeyReader& r) { ScatterKeys(o, r); });
}

void TOptions_YX::Save() const
{
    SaveKeys(*this, [](const TOptions_YX& o, KeyWriter& w) { ScatterKeys(o, w); });
}

} // namespace korvane
