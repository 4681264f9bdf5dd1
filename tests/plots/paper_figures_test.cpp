// Figures at a size on paper: the pixels a width and a resolution give, the
// resolution the files record, text that keeps its size in points at any
// resolution, the Annotated style's texts in SVG, its round ticks, and the
// figure styles as sets of defaults.
#include "drawing/corrplots.h"
#include "drawing/figures.h"
#include "drawing/paperpicture.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"
#include "drawing/plotoptions.h"
#include "drawing/plotsettings.h"
#include "ordination_fixture.h"
#include "model/ezel_exception.h"
#include "ui/ui_test_support.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace korvane {
namespace {

using namespace test::ordination;

// A plot 400 x 300 layout pixels with one line of text in 10 pt.
QSize TextPlot(QPainter& p, int width, int height)
{
    // The plot paints all of the width and height it is handed but returns its own fixed layout
    // size. The tests pass the same 400 x 300 to RenderOnPaper, and its 4:3 shape decides the
    // height of the pictures they expect.
    p.fillRect(0, 0, width, height, Qt::white);
    p.setPen(Qt::black);
    p.setFont(PlotFont(10));
    p.drawText(QPointF(20, 100), QStringLiteral("HHHH"));
    return {400, 300};
}

// The rows holding dark pixels, from the first to the last.
int InkHeight(const QImage& image)
{
    // The value -1 marks that no dark row has been met. Blank rows between two lines of ink count
    // as part of the height, since only the first and the last dark row are kept.
    int top = -1, bottom = -1;
    // In RGB32 each pixel is one QRgb, which the cast of the scan line below relies on. Reading
    // the decoded file's own format that way could misread it.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(line[x]) < 128) {
                // One dark pixel settles a row, hence the break. The top is set once, while the
                // bottom moves down with each further dark row.
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    }
    // Both end rows count, so ink from row 10 to row 39 gives 30. A blank or null image gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

// Bytes that cannot be decoded give a null image with width 0, so a failed rendering shows up in
// the size checks of the tests instead of crashing them.
QImage Decoded(const QByteArray& bytes) { return QImage::fromData(bytes); }

TEST(PaperFigures, PixelsAcrossAreTheWidthTimesTheResolution)
{
    struct Case {
        double mm;
        int dpi;
        int across;
    };
    // round(mm x dpi / 25.4)
    for (const Case c : {Case{85, 300, 1004}, Case{85, 600, 2008}, Case{174, 300, 2055}, Case{174, 1200, 8220},
                         Case{85, 72, 241}, Case{10, 2400, 945}, Case{120.5, 600, 2846}}) {
        SCOPED_TRACE(std::to_string(c.mm) + " mm at " + std::to_string(c.dpi));
        // For 85 mm at 300 dpi the product is 25500 / 25.4 = 1003.9, which rounds to 1004.
        EXPECT_EQ(PixelsAcross(c.mm, c.dpi), c.across);
        // Of the cases above, those of 1004, 241 and 945 pixels go on to be rendered.
        if (c.across > 1100)
            continue; // the rule alone: a large picture adds nothing but time
        // The height follows from the rounded width: 1004 pixels across give 753 down, and 241
        // give 180.75, rounded to 181.
        const QImage image = Decoded(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {c.mm, c.dpi}));
        EXPECT_EQ(image.width(), c.across);
        // The plot's aspect ratio (4:3) is kept.
        EXPECT_EQ(image.height(), static_cast<int>(std::lround(c.across * 3.0 / 4.0)));
    }
}

TEST(PaperFigures, PngAndTiffRecordTheirResolution)
{
    for (const int dpi : {72, 300, 600, 1200}) {
        const QImage png = Decoded(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {40, dpi}));
        // PNG stores whole pixels per metre, so the resolution comes back slightly off and has to
        // be rounded: 72 dpi is stored as 2835 per metre, which reads as 72.009.
        EXPECT_EQ(std::lround(png.dotsPerMeterX() * 0.0254), dpi) << "PNG pHYs";
        EXPECT_EQ(std::lround(png.dotsPerMeterY() * 0.0254), dpi) << "PNG pHYs";
    }
    // The TIFF plugin is optional in Qt. The check stands after the PNG loop so that the PNG part
    // runs even where the rest is skipped.
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "no TIFF plugin (qt6-image-formats-plugins)";
    const QByteArray tiff = RenderOnPaper(PaperFormat::TIFF, 400, 300, TextPlot, {40, 600});
    // A TIFF file opens with its byte order, II for little-endian or MM for big-endian, and either
    // is valid.
    EXPECT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM"));
    const QImage image = QImage::fromData(tiff, "TIFF");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), PixelsAcross(40, 600));
    EXPECT_EQ(std::lround(image.dotsPerMeterX() * 0.0254), 600);
}

TEST(PaperFigures, TextHeightScalesWithTheResolutionExactlyOnce)
{
    const int at300 = InkHeight(Decoded(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {40, 300})));
    const int at600 = InkHeight(Decoded(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {40, 600})));
    const int at1200 = InkHeight(Decoded(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {40, 1200})));
    // A capital of 10 pt Liberation Sans is 0.729 em high: 30.4 pixels at
    // 300 dpi. Scaled twice it would be four times as high at 600 dpi.
    // (The dark rows of anti-aliased text are a pixel or so fewer.)
    EXPECT_NEAR(at300, 10 / 72.0 * 300 * 0.729, 3);
    // The measured height at 300 dpi is the yardstick here, so its error of a pixel or so is
    // multiplied along with it. That is why the tolerance doubles with the factor, from 2 here to
    // 4 at 1200 dpi.
    EXPECT_NEAR(at600, 2.0 * at300, 2);
    EXPECT_NEAR(at1200, 4.0 * at300, 4);
    // The same text at twice the width on paper keeps its size in points.
    const int wide = InkHeight(Decoded(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {80, 300})));
    // At 80 mm the picture is 945 pixels across instead of 472. Text that grew with the picture
    // would be about 60 rows high, not 30.
    EXPECT_NEAR(wide, at300, 2);
}

TEST(PaperFigures, SizesOutsideTheLimitsAreRefused)
{
    // The refused values lie one step outside the limits: 71 and 2401 dpi, and 9 mm. The last call
    // takes the smallest width and the lowest resolution together, so both limits are themselves
    // allowed.
    EXPECT_THROW(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {85, 71}), EzelException);
    EXPECT_THROW(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {85, 2401}), EzelException);
    EXPECT_THROW(RenderOnPaper(PaperFormat::SVG, 400, 300, TextPlot, {9, 300}), EzelException);
    EXPECT_NO_THROW(RenderOnPaper(PaperFormat::PNG, 400, 300, TextPlot, {10, 72}));
}

TEST(PaperFigures, FormatsByExtension)
{
    EXPECT_EQ(PaperFormatOf("a.TIF"), PaperFormat::TIFF);
    EXPECT_EQ(PaperFormatOf("a.tiff"), PaperFormat::TIFF);
    EXPECT_EQ(PaperFormatOf("a.png"), PaperFormat::PNG);
    EXPECT_EQ(PaperFormatOf("a.Svg"), PaperFormat::SVG);
    EXPECT_EQ(PaperFormatOf("a.pdf"), PaperFormat::PDF);
    // An unknown extension gives no format at all rather than falling back to one of the known
    // ones.
    EXPECT_EQ(PaperFormatOf("a.bmp"), std::nullopt);
    EXPECT_EQ(FigureFormatNamed("TIFF"), FigureFormat::TIFF);
}

std::string FileOf(const std::vector<FigureFile>& files, const std::string& name)
{
    // A name that is not among the files gives an empty string, in which SvgTexts finds no texts.
    for (const FigureFile& f : files)
        if (f.name == name)
            return f.bytes.toStdString();
    return {};
}

// The texts of an SVG's text elements.
QStringList SvgTexts(const std::string& svg)
{
    QStringList texts;
    // Only elements whose content is plain text match, because the captured part may not contain
    // another tag. Entities such as &amp; are returned undecoded.
    static const QRegularExpression element(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    auto it = element.globalMatch(QString::fromStdString(svg));
    while (it.hasNext())
        texts << it.next().captured(1).trimmed();
    return texts;
}

int Numbers(const QStringList& texts)
{
    // The anchors make the whole text count or not: "-0.05" is a number, "PLS 1" is not. Exponents
    // and a leading plus sign are not accepted.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                          [](const QString& t) { return number.match(t).hasMatch(); }));
}

TEST(PaperFigures, AnnotatedSvgHoldsAxisTitlesAndTickValuesAsText)
{
    FigureOptions options;
    // Only the format is set, so the 85 mm width and the style looked for below are the defaults
    // of FigureOptions.
    options.format = FigureFormat::SVG;
    AnalysisFigures input = FiguresOf(VarShape());
    // Singular values 3 and 1 of a total squared covariance 10.
    TVect singular(2);
    // Puti counts from 1. The share of the first pair is its squared singular value over the
    // total, 9 / 10, which gives the 90.0 % expected in the caption below.
    singular.Puti(1, 3);
    singular.Puti(2, 1);
    // The input holds a pointer to the local vector, so the vector has to live until the figures
    // are rendered.
    input.correlations.SingularValues = &singular;
    input.correlations.TotalSquaredCovariance = 10;
    const std::vector<FigureFile> files = RenderAnalysisFigures(input, options);

    const std::string ordination = FileOf(files, "ordination-shape.svg");
    const QStringList o = SvgTexts(ordination);
    EXPECT_TRUE(o.contains("PLS 1, shape")) << o.join('|').toStdString();
    EXPECT_TRUE(o.contains("PLS 2, shape"));
    // Four means at least two tick values on each of the two axes.
    EXPECT_GE(Numbers(o), 4) << o.join('|').toStdString();
    EXPECT_NE(ordination.find("font-family=\"Liberation Sans, Arial, sans-serif\""), std::string::npos);
    EXPECT_NE(ordination.find("width=\"85.00mm\""), std::string::npos);

    const QStringList c = SvgTexts(FileOf(files, "correlation-pls1.svg"));
    EXPECT_TRUE(c.contains("PLS 1, block 1 (Variables)")) << c.join('|').toStdString();
    EXPECT_TRUE(c.contains("PLS 1, block 2 (Shape)"));
    // The value of r depends on the fixture's data, so only the start and the end of the caption
    // are compared.
    EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const QString& t) {
        return t.startsWith("r = ") && t.endsWith("share of squared covariance 90.0 %");
    })) << c.join('|').toStdString();
    EXPECT_GE(Numbers(c), 4);

    // The profile of the variables names them under a value axis.
    const QStringList p = SvgTexts(FileOf(files, "pls1-variables-max.svg"));
    EXPECT_TRUE(p.contains("Predicted value"));
    EXPECT_GE(Numbers(p), 2);
}

// (Without a size, the Classic figures keep their old pixels: the kept
// hashes of tests/figures.) With a width they take it, in either style.
// With labels on, the Annotated scatter plots name the specimens by their
// identifiers; Classic keeps their numbers.
TEST(PaperFigures, AnnotatedLabelsAreTheSpecimensIdentifiers)
{
    LRcorrPlotInput input = VarShape().LRcorrInput();
    // Identifiers are added in specimen order and numbered from 1, so the seventh specimen is
    // "skull-7" in one style and "7" in the other.
    for (int i = 1; i <= input.scores.nSpecimens; ++i)
        input.colouring.specimenIds.push_back("skull-" + std::to_string(i));
    for (const FigureStyle style : {FigureStyle::Annotated, FigureStyle::Classic}) {
        // A fresh settings file for each style keeps stored keys from carrying over from one round
        // to the next.
        test::TempIni t;
        TOptions_YX o(t.ini(), "LRcorr", style);
        o.LabelPoints = true;
        // The lambda refers to the options and the input of this round, so it may only be used
        // while they exist.
        const ExtentDrawProc draw = [&](QPainter& p, int w, int h) {
            return plot_LRcorr(p, w, h, PaperCanvas(o.BackgroundColor), input, 1, false, o).extent;
        };
        const QStringList texts = SvgTexts(RenderOnPaper(PaperFormat::SVG, 640, 480, draw, {85, 300}).toStdString());
        // Whole texts are compared, so "skull-7" does not count as "7". A tick value printed as 7
        // would, and fixture data that produced one would fail the Annotated round.
        EXPECT_EQ(texts.contains("skull-7"), style == FigureStyle::Annotated) << FigureStyleName(style);
        EXPECT_EQ(texts.contains("7"), style == FigureStyle::Classic) << FigureStyleName(style);
    }
}

TEST(PaperFigures, AWidthAppliesInEitherStyle)
{
    const AnalysisFigures input = FiguresOf(VarShape());
    for (const FigureStyle style : {FigureStyle::Classic, FigureStyle::Annotated}) {
        FigureOptions options;
        options.format = FigureFormat::SVG;
        options.style = style;
        options.widthMm = 174;
        const std::string svg = FileOf(RenderAnalysisFigures(input, options), "correlation-pls1.svg");
        EXPECT_NE(svg.find("width=\"174.00mm\""), std::string::npos) << FigureStyleName(style);
    }
    // Passing just a format gives no width, so the figure must not pick up the 174 mm used above.
    const std::string old = FileOf(RenderAnalysisFigures(input, FigureFormat::SVG), "correlation-pls1.svg");
    EXPECT_EQ(old.find("174.00mm"), std::string::npos);
}

TEST(RoundTicks, EveryRangeGetsTicksAtRoundSteps)
{
    // Each run draws new ranges. The seed is printed, and repeated in the trace, so that a failing
    // run can be repeated by putting that number here.
    const unsigned seed = std::random_device{}();
    std::printf("RoundTicks seed %u\n", seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> exponent(-6, 6), unit(-1, 1);
    for (int k = 0; k < 2000; ++k) {
        // The scale runs from 1e-6 to 1e6 with its exponent evenly spread, so small ranges are
        // tried as often as large ones.
        const double scale = std::pow(10.0, exponent(rng));
        double a = unit(rng) * scale, b = unit(rng) * scale;
        if (a > b)
            std::swap(a, b);
        // Ranges that are almost a single point are left out, measured against their scale; a
        // range of no width has its own case in the next test.
        if (!(b - a > 1e-12 * scale))
            continue;
        const RoundTicks t = RoundTickValues(a, b);
        SCOPED_TRACE(std::to_string(a) + " .. " + std::to_string(b) + " seed " + std::to_string(seed));
        // This has to be an ASSERT, because the first two values are read at the end of the loop.
        ASSERT_GE(t.values.size(), 2u);
        ASSERT_LE(t.values.size(), 7u);
        // Dividing by the power of ten below the step leaves its leading digit: 0.05 / 0.01 = 5.
        // The 1e-9 covers a logarithm that falls just short of a whole number, which would turn a
        // step of 0.001 into 10 instead of 1.
        const double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
            << mantissa;
        for (double v : t.values) {
            EXPECT_GE(v, a - 1e-9 * t.step);
            EXPECT_LE(v, b + 1e-9 * t.step);
        }
        if (a < 0 && b > 0) {
            // The search compares exactly, so a tick that is zero only up to rounding, such as
            // 1e-17, fails.
            EXPECT_NE(std::find(t.values.begin(), t.values.end(), 0.0), t.values.end());
        }
        // The printed values tell the ticks apart.
        EXPECT_NE(QString::number(t.values[0], 'f', t.decimals), QString::number(t.values[1], 'f', t.decimals));
    }
}

TEST(RoundTicks, Cases)
{
    struct Case {
        double min, max;
        std::vector<double> values;
        int decimals;
    };
    // The first range has a step of 0.05: the first multiple inside -0.07 is -0.05 and the last
    // inside 0.14 is 0.1. The ends of a range count as inside, as 12 and 13 show, and a range of
    // one point gives that point alone.
    for (const Case& c : {Case{-0.07, 0.14, {-0.05, 0, 0.05, 0.1}, 2}, Case{0.3, 0.9, {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}, 1},
                          Case{-1.2, 3.4, {-1, 0, 1, 2, 3}, 0}, Case{12, 13, {12, 12.2, 12.4, 12.6, 12.8, 13}, 1},
                          Case{5, 5, {5}, 2}}) {
        const RoundTicks t = RoundTickValues(c.min, c.max);
        ASSERT_EQ(t.values.size(), c.values.size()) << c.min << " .. " << c.max;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(t.values[i], c.values[i], 1e-12);
        EXPECT_EQ(t.decimals, c.decimals) << c.min << " .. " << c.max;
    }
    // A bound that is not a number gives no ticks.
    EXPECT_TRUE(RoundTickValues(0, std::nan("")).values.empty());
}

TEST(FigureStyles, AnnotatedIsTheDefaultAndStoredKeysWinInEitherStyle)
{
    // The settings start out empty, so the first two objects show pure defaults. Later writes add
    // up in the same file, which is why each object is built anew after them.
    test::TempIni t;
    IniFile& ini = t.ini();
    const TOptionsGrid annotated(ini, "OrdVis");
    EXPECT_EQ(annotated.Style, FigureStyle::Annotated);
    EXPECT_EQ(annotated.GridStyle, TPenStyle::psSolid);
    EXPECT_EQ(annotated.LinksStyle, TPenStyle::psSolid);
    const TOptionsConsen consensus(ini);
    EXPECT_TRUE(consensus.LabelPoints);
    EXPECT_EQ(consensus.ArrowStyle, TPenStyle::psSolid);

    ini.WriteString("OrdVis", "FigureStyle", "Classic");
    ini.WriteString("OrdVis", "GridWidth", "3");
    const TOptionsGrid classic(ini, "OrdVis");
    EXPECT_EQ(classic.Style, FigureStyle::Classic);
    // No grid style is stored yet, so the dots come from the Classic defaults, while the width of
    // 3 comes from the file.
    EXPECT_EQ(classic.GridStyle, TPenStyle::psDot);
    EXPECT_EQ(classic.GridColor, 32768);
    EXPECT_EQ(classic.GridWidth, 3);

    // The style name is read without regard to case. The grid style stored next is the one
    // Annotated does not use by default, so a dotted grid proves that the stored key won.
    ini.WriteString("OrdVis", "FigureStyle", "annotated");
    ini.WriteString("OrdVis", "GridStyle", "2");
    ini.WriteString("OrdVis", "Radius", "7");
    const TOptionsGrid mixed(ini, "OrdVis");
    EXPECT_EQ(mixed.Style, FigureStyle::Annotated);
    EXPECT_EQ(mixed.GridStyle, TPenStyle::psDot);
    EXPECT_EQ(mixed.GridWidth, 3);
    EXPECT_EQ(mixed.radius, 7);
    EXPECT_EQ(mixed.LinksStyle, TPenStyle::psSolid);

    // A style this program does not know reads as Annotated; a forced style
    // overrides the stored one.
    ini.WriteString("LRcorr", "FigureStyle", "Baroque");
    EXPECT_EQ(TOptions_YX(ini, "LRcorr").Style, FigureStyle::Annotated);
    EXPECT_EQ(TOptions_YX(ini, "LRcorr", FigureStyle::Classic).Style, FigureStyle::Classic);
    EXPECT_EQ(FigureStyleNamed("CLASSIC"), FigureStyle::Classic);
    // Looking up an unknown name gives nothing; falling back to Annotated happens when the options
    // are read.
    EXPECT_EQ(FigureStyleNamed("plain"), std::nullopt);
}

TEST(FigureStyles, DefaultsRestoreTheDefaultsOfTheCurrentStyle)
{
    test::TempIni t;
    IniFile& ini = t.ini();
    ini.WriteString("OrdVis", "FigureStyle", "Classic");
    PlotSettings settings(ini);
    TOptionsGrid& o = settings.OrdVisOptions();
    o.GridStyle = TPenStyle::psSolid;
    // Saving puts the solid grid into the file, so restoring has to prevail over a stored key and
    // not just over a changed member.
    o.Save();
    RestoreDefaults(o);
    EXPECT_EQ(o.Style, FigureStyle::Classic);
    EXPECT_EQ(o.GridStyle, TPenStyle::psDot);
    o.Style = FigureStyle::Annotated;
    // Dashes are the grid default of neither style, so the solid grid expected below can come only
    // from the restore.
    o.GridStyle = TPenStyle::psDash;
    o.Save();
    RestoreDefaults(o);
    EXPECT_EQ(o.Style, FigureStyle::Annotated);
    EXPECT_EQ(o.GridStyle, TPenStyle::psSolid);
    // A second object read from the same settings shows that the switch of style reached the file
    // and not just the object in memory.
    EXPECT_EQ(TOptionsGrid(ini, "OrdVis").Style, FigureStyle::Annotated);
}

} // namespace
} // namespace korvane
