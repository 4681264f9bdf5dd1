// The figures of an analysis for the command line: the promised files, in
// each format, drawn from both bundled examples; and the animated GIF
// writer's frames.
#include "drawing/figures.h"
#include "model/ezel_exception.h"
#include "ordination_fixture.h"
#include "plots/sequenceexport.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace korvane {
namespace {

using namespace test::ordination;

// Page objects of a PDF written by Qt.
int PageCount(const QByteArray& pdf)
{
    // Counts the matches of the page type that are page objects. The page tree's node reads "/Type
    // /Pages", so the text searched for is a prefix of it too; "/Type /Page" is 11 characters
    // long, and the character at offset 11 tells the two apart.
    int pages = 0;
    // The search resumes one byte after the last match and stops when indexOf returns -1, so a
    // text with no match gives 0 pages.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

// The set drops duplicates and order. A file written twice therefore shows up only when the size
// of the list is compared with the size of this set.
std::set<std::string> Names(const std::vector<FigureFile>& files)
{
    std::set<std::string> names;
    for (const FigureFile& f : files)
        names.insert(f.name);
    return names;
}

// The names a run promises, for dimensions 1..nDims.
std::set<std::string> Promised(bool shapeShape, int nDims, const std::string& ext)
{
    std::set<std::string> names;
    // Block 1 is "shape1" or "variables", and block 2 "shape2" or plain "shape", so "shape"
    // without a number belongs to the Var/Shape mode.
    const std::string b1 = shapeShape ? "shape1" : "variables", b2 = shapeShape ? "shape2" : "shape";
    if (shapeShape) {
        names.insert("consensus-shape1" + ext);
        names.insert("consensus-shape2" + ext);
    } else {
        names.insert("consensus" + ext);
    }
    names.insert("ordination-" + b1 + ext);
    names.insert("ordination-" + b2 + ext);
    // Var/Shape gives 7 names per dimension: the correlation, and at both ends the shape, its
    // vectors and the variables. Shape/Shape gives 9, as block 1 has vectors too. With 3
    // dimensions that makes 3 + 21 = 24 and 4 + 27 = 31 names.
    for (int d = 1; d <= nDims; ++d) {
        const std::string p = "pls" + std::to_string(d) + "-";
        names.insert("correlation-pls" + std::to_string(d) + ext);
        for (const char* at : {"-min", "-max"}) {
            names.insert(p + b2 + at + ext);
            names.insert(p + b2 + at + "-vectors" + ext);
            names.insert(p + b1 + at + ext);
            if (shapeShape)
                names.insert(p + b1 + at + "-vectors" + ext);
        }
    }
    return names;
}

TEST(AnalysisFigures, VarShapeInEveryFormat)
{
    const Example& example = VarShape();
    const AnalysisFigures input = FiguresOf(example);
    for (const auto& [format, ext] : {std::pair{FigureFormat::SVG, ".svg"}, std::pair{FigureFormat::PDF, ".pdf"},
                                      std::pair{FigureFormat::PNG, ".png"}}) {
        const std::vector<FigureFile> files = RenderAnalysisFigures(input, format);
        // Comparing whole sets catches an unexpected file as well as an absent one.
        EXPECT_EQ(Names(files), Promised(false, example.nDims, ext)) << ext;
        // The shapes at the two ends of dimension 1 differ.
        auto bytes = [&](const std::string& name) {
            const auto it =
                std::find_if(files.begin(), files.end(), [&](const FigureFile& f) { return f.name == name; });
            // An absent file yields empty bytes. If both ends were absent the two arrays would be
            // equal, and the inequality below would fail rather than pass unnoticed.
            return it == files.end() ? QByteArray() : it->bytes;
        };
        EXPECT_NE(bytes("pls1-shape-min" + std::string(ext)), bytes("pls1-shape-max" + std::string(ext)));
        // The comparison of names above can't see a name that occurs twice; this one can.
        EXPECT_EQ(files.size(), Names(files).size());
        for (const FigureFile& f : files) {
            SCOPED_TRACE(f.name);
            if (format == FigureFormat::SVG) {
                EXPECT_TRUE(QSvgRenderer(f.bytes).isValid());
            } else if (format == FigureFormat::PDF) {
                EXPECT_TRUE(f.bytes.startsWith("%PDF"));
                // Each figure must fit on one page, so a stray page break fails here.
                EXPECT_EQ(PageCount(f.bytes), 1);
            } else {
                const QImage image = QImage::fromData(f.bytes, "PNG");
                EXPECT_FALSE(image.isNull());
                EXPECT_GT(image.width(), 100);
            }
        }
    }
}

TEST(AnalysisFigures, ShapeShapeNamesBothShapes)
{
    const Example& example = ShapeShape();
    const std::vector<FigureFile> files = RenderAnalysisFigures(FiguresOf(example), FigureFormat::SVG);
    EXPECT_EQ(Names(files), Promised(true, example.nDims, ".svg"));
    for (const FigureFile& f : files)
        EXPECT_TRUE(QSvgRenderer(f.bytes).isValid()) << f.name;
}

TEST(AnalysisFigures, FormatNames)
{
    // The spellings mix lower, upper and capitalised letters, so the lookup has to ignore case. An
    // unknown name and an empty one give no format instead of a default.
    EXPECT_EQ(FigureFormatNamed("svg"), FigureFormat::SVG);
    EXPECT_EQ(FigureFormatNamed("PDF"), FigureFormat::PDF);
    EXPECT_EQ(FigureFormatNamed("Png"), FigureFormat::PNG);
    EXPECT_EQ(FigureFormatNamed("emf"), std::nullopt);
    EXPECT_EQ(FigureFormatNamed(""), std::nullopt);
}

TEST(SequenceExport, PositionsBetweenThePickedOnes)
{
    TVisSeqList seq;
    for (const Tcoords p : {Tcoords{0, 0}, Tcoords{1, 2}, Tcoords{1, -2}}) {
        auto frame = std::make_unique<TVisFrame>(0, 4);
        // Block 1 gets twice the position of block 2, so that a mix-up of the two blocks shows in
        // the expected values.
        frame->XY1 = {p.x * 2, p.y * 2};
        frame->XY2 = p;
        seq.Add(std::move(frame));
    }
    // Three positions between neighbours give 3 + 2 * 3 = 9 in all, with the picked ones at
    // indexes 0, 4 and 8. Each step is a quarter of the way: index 1 is (0.25, 0.5), and index 6
    // lies halfway between (1, 2) and (1, -2), at (1, 0).
    const std::vector<SequencePosition> positions = InterpolatedPositions(seq, 3);
    ASSERT_EQ(positions.size(), 3u + 2 * 3);
    EXPECT_EQ(positions[0].pos2, (Tcoords{0, 0}));
    EXPECT_EQ(positions[1].pos2, (Tcoords{0.25, 0.5}));
    EXPECT_EQ(positions[1].pos1, (Tcoords{0.5, 1}));
    EXPECT_EQ(positions[4].pos2, (Tcoords{1, 2}));
    EXPECT_EQ(positions[6].pos2, (Tcoords{1, 0}));
    EXPECT_EQ(positions[8].pos2, (Tcoords{1, -2}));
    EXPECT_EQ(InterpolatedPositions(seq, 0).size(), 3u);
    // The number is padded to three digits for 12 frames and to four for 1200, which keeps the
    // files in order when sorted by name.
    EXPECT_EQ(NumberedFrameName(QStringLiteral("/tmp/a/walk.png"), 7, 12), "/tmp/a/walk-007.png");
    EXPECT_EQ(NumberedFrameName(QStringLiteral("walk.svg"), 7, 1200), "walk-0007.svg");
}

TEST(SequenceExport, AnimatedGifHoldsEveryFrameWithItsOwnPalette)
{
    // The delay is given in milliseconds, while GIF stores hundredths of a second: 250 becomes the
    // 25 expected below.
    TAnimatedGif animation(120, 80, 250);
    for (int f = 0; f < 5; ++f) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 128, 0), 2));
        // The circle moves 20 pixels per frame. In the first it spans about x 5 to 35, so the
        // pixel at (100, 10) read back below is plain background.
        p.drawEllipse(QPointF(20 + 20 * f, 40), 15, 15);
        // Painting has to end before the image is handed over, so that the whole drawing is in it.
        p.end();
        animation.AddFrame(image);
    }
    EXPECT_EQ(animation.Frames(), 5);
    const QByteArray gif = animation.Finish();
    bool loops = false;
    int delay = 0;
    EXPECT_EQ(GifFrameCount(gif, &loops, &delay), 5);
    EXPECT_TRUE(loops);
    EXPECT_EQ(delay, 25);
    // Where Qt reads GIF, the first frame comes back with the picture's colours.
    const QImage first = QImage::fromData(gif, "GIF");
    // Reading GIF depends on a Qt plugin. Without it the image is null and the check of the
    // colours is left out.
    if (!first.isNull()) {
        EXPECT_EQ(first.size(), QSize(120, 80));
        EXPECT_EQ(QColor(first.pixel(100, 10)), QColor(Qt::white));
    }
    // Finish closes the animation, and a frame added afterwards is an error.
    EXPECT_THROW(animation.AddFrame(QImage(120, 80, QImage::Format_RGB32)), EPlatformError);
}

} // namespace
} // namespace korvane
