#include "drawing/plotoptions.h"

#include <QGuiApplication>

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

namespace {

// The three keys of a pen stored as <prefix>Width, <prefix>Style and
// <prefix>Color, in this order.
void ReadPen(const IniFile& ini, const std::string& s, const std::string& prefix, int& width, TPenStyle& style,
             std::int32_t& color)
{
    width = IniReadInt(ini, s, prefix + "Width", width);
    style = IniReadPenStyle(ini, s, prefix + "Style", style);
    color = IniReadInt(ini, s, prefix + "Color", color);
}

void WritePen(IniFile& ini, const std::string& s, const std::string& prefix, int width, TPenStyle style,
              std::int32_t color)
{
    IniWriteInt(ini, s, prefix + "Width", width);
    IniWritePenStyle(ini, s, prefix + "Style", style);
    IniWriteInt(ini, s, prefix + "Color", color);
}

} // namespace

TOptions::TOptions(IniFile& ini, std::string section) : ini_(&ini), name_(std::move(section))
{
    const std::string& s = name_;
    PointColor = IniReadInt(ini, s, "PointColor", PointColor);
    radius = IniReadInt(ini, s, "Radius", radius);
    PointFill = IniReadBool(ini, s, "PointFill", PointFill);
    LabelPoints = IniReadBool(ini, s, "LabelPoints", LabelPoints);
    LabelSize = IniReadInt(ini, s, "LabelSize", LabelSize);
    xMargin = IniReadInt(ini, s, "xMargin", xMargin);
    yMargin = IniReadInt(ini, s, "yMargin", yMargin);
    BackgroundColor = IniReadInt(ini, s, "BackgroundColor", BackgroundColor);
    ShowImage = IniReadBool(ini, s, "Image", ShowImage);
}

void TOptions::Save() const
{
    IniFile::Batch batch(*ini_);
    WriteKeys();
    batch.Commit();
}

void TOptions::WriteKeys() const
{
    IniFile& ini = *ini_;
    const std::string& s = name_;
    IniWriteInt(ini, s, "Radius", radius);
    IniWriteBool(ini, s, "PointFill", PointFill);
    IniWriteBool(ini, s, "LabelPoints", LabelPoints);
    IniWriteInt(ini, s, "LabelSize", LabelSize);
    IniWriteInt(ini, s, "xMargin", xMargin);
    IniWriteInt(ini, s, "yMargin", yMargin);
    IniWriteInt(ini, s, "BackgroundColor", BackgroundColor);
    IniWriteInt(ini, s, "PointColor", PointColor);
}

TOptionsGrid::TOptionsGrid(IniFile& ini, std::string section) : TOptions(ini, std::move(section))
{
    const std::string& s = name();
    ReadPen(ini, s, "Curve", CurveWidth, CurveStyle, CurveColor);
    GridColor = IniReadInt(ini, s, "GridColor", GridColor);
    GridWidth = IniReadInt(ini, s, "GridWidth", GridWidth);
    GridStyle = IniReadPenStyle(ini, s, "GridStyle", GridStyle);
    nX = IniReadInt(ini, s, "nX", nX);
    nY = IniReadInt(ini, s, "nY", nY);
    Square = IniReadBool(ini, s, "Square", Square);
    ReadPen(ini, s, "Links", LinksWidth, LinksStyle, LinksColor);
    Vectors = IniReadBool(ini, s, "Vectors", Vectors);
    MaxArrowProp = IniReadFloat(ini, s, "MaxArrowProp", MaxArrowProp);
    SeqDelay = IniReadInt(ini, s, "SeqDelay", SeqDelay);
}

void TOptionsGrid::Save() const
{
    IniFile& ini = iniFile();
    IniFile::Batch batch(ini);
    TOptions::WriteKeys();
    const std::string& s = name();
    WritePen(ini, s, "Curve", CurveWidth, CurveStyle, CurveColor);
    IniWriteInt(ini, s, "GridColor", GridColor);
    IniWriteInt(ini, s, "GridWidth", GridWidth);
    IniWritePenStyle(ini, s, "GridStyle", GridStyle);
    IniWriteInt(ini, s, "nX", nX);
    IniWriteInt(ini, s, "nY", nY);
    WritePen(ini, s, "Links", LinksWidth, LinksStyle, LinksColor);
    IniWriteBool(ini, s, "Vectors", Vectors);
    IniWriteFloat(ini, s, "MaxArrowProp", MaxArrowProp);
    IniWriteInt(ini, s, "SeqDelay", SeqDelay);
    batch.Commit();
}

TOptionsConsen::TOptionsConsen(IniFile& ini, std::string section) : TOptions(ini, std::move(section))
{
    const std::string& s = name();
    ReadPen(ini, s, "Curve", CurveWidth, CurveStyle, CurveColor);
    ReadPen(ini, s, "Links", LinksWidth, LinksStyle, LinksColor);
    ArrowColor = IniReadInt(ini, s, "ArrowColor", ArrowColor);
    ArrowWidth = IniReadInt(ini, s, "ArrowWidth", ArrowWidth);
    ArrowStyle = IniReadPenStyle(ini, s, "ArrowStyle", ArrowStyle);
    MaxArrowProp = IniReadFloat(ini, s, "MaxArrowProp", MaxArrowProp);
}

void TOptionsConsen::Save() const
{
    IniFile& ini = iniFile();
    IniFile::Batch batch(ini);
    TOptions::WriteKeys();
    const std::string& s = name();
    WritePen(ini, s, "Curve", CurveWidth, CurveStyle, CurveColor);
    WritePen(ini, s, "Links", LinksWidth, LinksStyle, LinksColor);
    IniWriteInt(ini, s, "ArrowColor", ArrowColor);
    IniWriteInt(ini, s, "ArrowWidth", ArrowWidth);
    IniWritePenStyle(ini, s, "ArrowStyle", ArrowStyle);
    IniWriteFloat(ini, s, "MaxArrowProp", MaxArrowProp);
    batch.Commit();
}

TOptions_YX::TOptions_YX(IniFile& ini, std::string section) : TOptions(ini, std::move(section))
{
    const std::string& s = name();
    AxesColor = IniReadInt(ini, s, "AxesColor", AxesColor);
    AxesWidth = IniReadInt(ini, s, "AxesWidth", AxesWidth);
    AxesStyle = IniReadPenStyle(ini, s, "AxesStyle", AxesStyle);
}

void TOptions_YX::Save() const
{
    IniFile& ini = iniFile();
    IniFile::Batch batch(ini);
    TOptions::WriteKeys();
    const std::string& s = name();
    IniWriteInt(ini, s, "AxesColor", AxesColor);
    IniWriteInt(ini, s, "AxesWidth", AxesWidth);
    IniWritePenStyle(ini, s, "AxesStyle", AxesStyle);
    batch.Commit();
}

} // namespace korvane
