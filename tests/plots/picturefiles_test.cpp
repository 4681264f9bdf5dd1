// Pictures of a plot: the five file types, the save command with its
// dialog and remembered folder, the message for other types, and the
// clipboard formats.
#include "common/test_support.h"
#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "drawing/ordvisplot.h"
#include "drawing/picturefiles.h"
#include "drawing/plotdrawing.h"
#include "io/settingsfile.h"
#include "model/ezel_exception.h"
#include "plots/picturecommands.h"
#include "plots_test_support.h"
#include "report/pdf_text.h"
#include "shape/shape_estimate.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::ReadAll;
using test::TempIni;

// The small consensus fixture with numbered points: a plot with circles,
// lines and text.
struct Picture {
    // t must stay declared before o: members are built in the order they are declared, and o is
    // constructed from t.ini().
    TempIni t;
    TOptionsConsen o{t.ini()};
    test::SmallFixture f = test::MakeSmallFixture();
    Picture() { o.LabelPoints = true; }
    DrawProc Proc()
    {
        // The returned procedure holds this, not a copy, so the Picture has to outlive it. The
        // options are read when the drawing runs: a change to o after Proc() still shows in the
        // picture.
        return [this](QPainter& p, int w, int h) { DrawConsensusPlot(p, w, h, PaperCanvas(o.BackgroundColor), f.Pane(), o, {true, true, true}); };
    }
};

// Counts the text elements into texts, which is set back to 0 first, and returns true only if an
// svg element was seen, the XML was read to its end without error and Qt's SVG renderer accepts
// the bytes too.
bool SvgParses(const QByteArray& svg, int& texts)
{
    QXmlStreamReader xml(svg);
    texts = 0;
    bool root = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            root = root || xml.name() == QLatin1String("svg");
            texts += xml.name() == QLatin1String("text");
        }
    }
    // atEnd() is also true after a parse error, so a document that is cut off leaves the loop like
    // a complete one. Only hasError() tells the two apart.
    return root && !xml.hasError() && QSvgRenderer(svg).isValid();
}

// The ink of a plot's labels in its PNG at `scale`: how far the grey levels
// of the picture with labels differ from those of the picture without (so
// that a half-covered edge pixel counts half).
long LabelInk(const std::function<DrawProc(bool labels)>& plot, int w, int h, int scale)
{
    QImage with, without;
    // Both pictures may come from one shared options object, because plot(true) and plot(false)
    // set the label switch only when their procedure is run, and each is rendered to the end
    // before the next one starts.
    with.loadFromData(RenderPicture(PictureKind::PNG, w, h, plot(true), scale), "PNG");
    without.loadFromData(RenderPicture(PictureKind::PNG, w, h, plot(false), scale), "PNG");
    // These are EXPECT checks because googletest's ASSERT macros return without a value and do not
    // compile in a function that returns long.
    EXPECT_EQ(with.size(), QSize(w * scale, h * scale));
    // The file places at the plot's size on screen: 96 dots per inch at 1x.
    EXPECT_NEAR(with.dotsPerMeterX() * 0.0254, 96.0 * scale, 0.5);
    const QImage a = with.convertToFormat(QImage::Format_RGB32), b = without.convertToFormat(QImage::Format_RGB32);
    // A black label pixel on white adds 255 to the sum, and one of grey level 128 adds 127.
    // Points, lines and background are the same in both pictures and add nothing.
    long ink = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ink += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return ink;
}

} // namespace

// A PNG at 2x or 4x is the plot enlarged as a whole: its labels cover 4 or
// 16 times the pixels they cover at 1x, like everything else, in the
// pictures of the consensus, correlation and visualisation windows.
TEST(PictureFiles, LabelTextGrowsWithThePngScaleOnce)
{
    const test::ExampleAnalysis& a = test::VarShapeExample();
    TempIni t;
    TOptionsConsen consensus{t.ini()};
    TOptions_YX correlation(t.ini(), "LRcorr");
    TOptionsGrid grid(t.ini(), "OrdVis");
    const ConsensusPaneData pane = a.shape2.Pane();
    const LRcorrPlotInput lr = a.LRcorrInput();
    // The coefficients take three entries more than there are landmarks. shape below keeps plain
    // pointers to this object and to the consensus, so both must live until the last picture is
    // drawn.
    Txy identity(a.shape2.consensus->nLM() + 3);
    IdentitySplineCoefficients(a.shape2.consensus->nLM(), identity);
    ShapePicture shape;
    shape.consensus = a.shape2.consensus.get();
    shape.coeffs = &identity;
    // Each entry pairs a name for the failure messages with a factory: given the label switch, it
    // returns the procedure that draws that window's plot.
    const std::pair<const char*, std::function<DrawProc(bool)>> plots[] = {
        {"consensus",
         [&](bool labels) -> DrawProc {
             // labels is captured by value because the factory's parameter is gone by the time the
             // procedure runs. The rest are locals of the test, which outlive each rendering, and
             // are held by reference.
             return [&, labels](QPainter& p, int w, int h) {
                 consensus.LabelPoints = labels;
                 DrawConsensusPlot(p, w, h, PaperCanvas(consensus.BackgroundColor), pane, consensus, {});
             };
         }},
        {"correlation",
         [&](bool labels) -> DrawProc {
             return [&, labels](QPainter& p, int w, int h) {
                 correlation.LabelPoints = labels;
                 plot_LRcorr(p, w, h, PaperCanvas(correlation.BackgroundColor), lr, 1, true, correlation);
             };
         }},
        {"visualisation",
         [&](bool labels) -> DrawProc {
             return [&, labels](QPainter& p, int w, int h) {
                 grid.LabelPoints = labels;
                 plot_Warp(p, w, h, PaperCanvas(grid.BackgroundColor), shape, grid);
             };
         }},
    };
    for (const auto& [name, plot] : plots) {
        const long ink1 = LabelInk(plot, 240, 200, 1);
        // The ink at 1x is the divisor for both larger scales, so the test stops here if there is
        // hardly any. 20000 is about 78 fully black pixels on white.
        ASSERT_GT(ink1, 20000) << name;
        for (const int scale : {2, 4}) {
            const double ratio = static_cast<double>(LabelInk(plot, 240, 200, scale)) / ink1;
            // The ratio must lie between 3.4 and 4.6 at 2x, and between 13.6 and 18.4 at 4x.
            // Labels left at their 1x size would give about 1, and labels enlarged twice over
            // about 16 at 2x; both fall outside.
            EXPECT_NEAR(ratio / (scale * scale), 1.0, 0.15) << name << " at " << scale << "x: " << ratio;
        }
    }
}

namespace {

TEST(PictureFiles, EveryTypeIsWrittenAndReadsBack)
{
    Picture pic;
    QTemporaryDir dir;
    const int w = 240, h = 180;
    struct Case {
        const char* name;
        int scale;
    };
    // The endings mix upper and lower case, so the type must be found without regard to case. At
    // scale 2 the 240 by 180 plot must come back as 480 by 360 pixels.
    for (const Case& c : {Case{"a.BMP", 1}, Case{"b.png", 1}, Case{"c.PNG", 2}, Case{"d.png", 4}}) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        WritePicture(path, w, h, pic.Proc(), c.scale);
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), QSize(w * c.scale, h * c.scale)) << c.name;
        // The background fills the picture whatever its scale.
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << c.name;
    }
    const QString emf = dir.filePath(QStringLiteral("e.emf"));
    WritePicture(emf, w, h, pic.Proc());
    EXPECT_TRUE(test::WalkEmf(ReadAll(emf)).valid);

    const QString svg = dir.filePath(QStringLiteral("f.svg"));
    WritePicture(svg, w, h, pic.Proc());
    int texts = 0;
    EXPECT_TRUE(SvgParses(ReadAll(svg), texts));
    EXPECT_EQ(texts, 4); // the labels are text, not outlines
    // The view box is the plot's size in pixels, so the drawing's coordinates are the same as on
    // screen and a viewer can scale it freely.
    EXPECT_EQ(QSvgRenderer(svg).viewBox(), QRect(0, 0, w, h));

    const QString pdf = dir.filePath(QStringLiteral("g.Pdf"));
    WritePicture(pdf, w, h, pic.Proc());
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(test::CountPdfPages(bytes), 1);
    const auto pages = test::ExtractPdfText(bytes);
    ASSERT_EQ(pages.size(), 1u);
    // The text may be stored in several pieces with blanks between them, so the pieces are joined
    // and the blanks removed. What is left are the labels of the four points, in order.
    EXPECT_EQ(pages[0].chunks.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("1234"));
    // The page has the picture's size (96 pixels to the inch).
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset the
    // search.
    const auto m = box.match(QString::fromLatin1(bytes));
    ASSERT_TRUE(m.hasMatch());
    // PDF measures in points, 72 to the inch, which makes a pixel 72 / 96 = 0.75 points: 240 by
    // 180 pixels become 180 by 135 points. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(m.captured(1).toDouble(), w * 0.75, 1);
    EXPECT_NEAR(m.captured(2).toDouble(), h * 0.75, 1);
}

TEST(PictureFiles, OtherTypesAreRefusedAndNothingIsWritten)
{
    Picture pic;
    QTemporaryDir dir;
    // Only the last ending counts, so plot.emf.bak is refused although it contains .emf, and svgz
    // is not taken for svg. A name without an ending is refused as well.
    for (const char* name : {"plot.jpg", "plot.txt", "plot", "plot.emf.bak", "plot.svgz"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_EQ(test::MessageOf([&] { WritePicture(path, 100, 100, pic.Proc()); }),
                  "Unsupported file type for pictures of screen")
            << name;
        EXPECT_FALSE(QFile::exists(path)) << name;
    }
    // An existing file of another type stays as it was.
    const QString old = dir.filePath(QStringLiteral("old.gif"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("GIF89a");
    // Closing writes the buffered bytes to disk, so the comparison below sees the file's real
    // content.
    f.close();
    EXPECT_THROW(WritePicture(old, 100, 100, pic.Proc()), EzelException);
    EXPECT_EQ(ReadAll(old), QByteArray("GIF89a"));
    // The one file is old.gif. Hidden files are counted too, so that a temporary file left behind
    // by a refused save would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(PictureFiles, AFolderThatCannotBeWrittenRaisesAndLeavesNoFile)
{
    Picture pic;
    QTemporaryDir dir;
    // The ending is an accepted one, so the error can only come from the folder, which does not
    // exist in the new temporary directory. It has a type of its own, EInOutError, unlike the
    // refusal of a file type.
    const QString path = dir.filePath(QStringLiteral("missing/plot.png"));
    EXPECT_THROW(WritePicture(path, 100, 100, pic.Proc()), EInOutError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SavePicture, AsksInTheRememberedFolderAndRemembersTheNewOne)
{
    Picture pic;
    QTemporaryDir dir;
    WriteDataDirectory(pic.t.ini(), "/somewhere/else/");
    test::ScriptedDialogs d;
    // Cancelled: nothing written, nothing remembered.
    EXPECT_FALSE(SavePicture(nullptr, pic.t.ini(), d.Dialogs(), 200, 150, pic.Proc()));
    EXPECT_EQ(d.lastInitialFolder, QStringLiteral("/somewhere/else/"));
    EXPECT_EQ(ReadDataDirectory(pic.t.ini()), "/somewhere/else/");

    d.picture = PictureFileChoice{dir.filePath(QStringLiteral("plot.png")), 2};
    EXPECT_TRUE(SavePicture(nullptr, pic.t.ini(), d.Dialogs(), 200, 150, pic.Proc()));
    // The scale chosen in the dialog reaches the file: 200 by 150 at 2x gives 400 by 300.
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("plot.png"))).size(), QSize(400, 300));
    // The folder is remembered with a closing slash, which QTemporaryDir::path() does not have.
    EXPECT_EQ(ReadDataDirectory(pic.t.ini()), dir.path().toStdString() + "/");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A refused type still remembers the folder and leaves no busy cursor.
    d.picture = PictureFileChoice{dir.filePath(QStringLiteral("sub.gif")), 1};
    EXPECT_THROW(SavePicture(nullptr, pic.t.ini(), d.Dialogs(), 200, 150, pic.Proc()), EzelException);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SavePicture, TheDialogOffersEveryTypeAndThePngScales)
{
    const QStringList filters = PictureNameFilters();
    // Stops the test before the indexing below if the list is shorter. The order matters as well,
    // since each filter is checked by its position.
    ASSERT_EQ(filters.size(), 8);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("BMP,EMF files")));
    EXPECT_EQ(PngScaleOfFilter(filters[0]), 1);
    EXPECT_EQ(PngScaleOfFilter(filters[1]), 1);
    EXPECT_EQ(PngScaleOfFilter(filters[2]), 2);
    EXPECT_EQ(PngScaleOfFilter(filters[3]), 4);
    EXPECT_TRUE(filters[4].contains(QStringLiteral("*.svg")));
    EXPECT_TRUE(filters[5].contains(QStringLiteral("*.pdf")));
    // PNG and TIFF at a width in millimetres and a resolution.
    EXPECT_TRUE(filters[6].contains(QStringLiteral("width in mm and dpi")) && filters[6].contains(QStringLiteral("*.png")));
    EXPECT_TRUE(filters[7].startsWith(QStringLiteral("TIFF files")) && filters[7].contains(QStringLiteral("*.tif")));
}

TEST(Clipboard, BitmapAndMetafileCopiesHoldTheirFormats)
{
    Picture pic;
    CopyBitmapToClipboard(RenderImage(200, 150, 2, pic.Proc()));
    const QMimeData* bitmap = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->hasImage());
    // Decodes the PNG bytes themselves, since hasImage() alone does not show that another program
    // asking for image/png gets the picture at 2x.
    EXPECT_EQ(QImage::fromData(bitmap->data(QStringLiteral("image/png")), "PNG").size(), QSize(400, 300));

    CopyMetafileToClipboard(200, 150, pic.Proc());
    // The second copy replaces the clipboard's content, so the data is fetched again; the pointer
    // from the first copy must not be used any more.
    const QMimeData* meta = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(test::WalkEmf(meta->data(QStringLiteral("image/x-emf"))).valid);
    int texts = 0;
    EXPECT_TRUE(SvgParses(meta->data(QStringLiteral("image/svg+xml")), texts));
    EXPECT_TRUE(meta->hasImage());
    // One copy offers the metafile, the SVG and a plain image together. No scale is passed, so the
    // image has the plot's own size.
    EXPECT_EQ(qvariant_cast<QImage>(meta->imageData()).size(), QSize(200, 150));
}

} // namespace
} // namespace korvane
