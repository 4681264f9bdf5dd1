// The plots drawn into images without anti-aliasing, pixel by pixel, and
// into our metafile writer, record by record.
#include "common/test_support.h"
#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "drawing/emfdevice.h"
#include "drawing/picturefiles.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"
#include "plots_test_support.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using test::TempIni;

const QColor kCanvas(200, 200, 200);
// The canvas outside the plot rectangle, as on the screen.
const PlotCanvas kScreen{kCanvas, QFont()};
const QColor kBackground(255, 255, 240);
const QColor kPoint(220, 0, 0);
const QColor kLinks(0, 0, 200);
const QColor kArrows(0, 150, 0);
const QColor kAxes(0, 120, 120);

struct Segment {
    QPoint a, b;
};

// Projects `p` onto the line and clamps the place to the segment, so that beyond an end the
// distance is taken to that end. For a = (0,0), b = (10,0) and p = (13,4), t is 130 / 100, clamped
// to 1, and the distance to (10,0) is 5. A segment of no length has t = 0 and counts as the point
// `a`, which avoids a division by zero.
double DistanceToSegment(QPointF p, Segment s)
{
    const QPointF d = s.b - s.a;
    const double len2 = QPointF::dotProduct(d, d);
    double t = len2 > 0 ? QPointF::dotProduct(p - QPointF(s.a), d) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = QPointF(s.a) + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

QPoint Px(Ticoords t) { return {t.x, t.y}; }

// Every pixel is `inside` within the extent and `outside` beyond it, except
// the pixels `drawn` says are covered; returns the number of wrong pixels
// (and names the first).
template <class Drawn>
int WrongPixels(const QImage& image, QSize extent, const QColor& inside, const QColor& outside, Drawn drawn,
                std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (drawn(QPoint(x, y)))
                continue;
            // The extent is half open: with a width of 300, column 299 is still inside and column
            // 300 is outside.
            const QColor want = x < extent.width() && y < extent.height() ? inside : outside;
            if (image.pixelColor(x, y) != want) {
                if (!wrong++)
                    first = QStringLiteral("(%1,%2) is %3, not %4")
                                .arg(x)
                                .arg(y)
                                .arg(image.pixelColor(x, y).name(), want.name())
                                .toStdString();
            }
        }
    return wrong;
}

// A plot with known colours, a radius of 3 and a small fixture. `t` must stay declared before `o`,
// as members are set up in order of declaration and `o` is built from `t.ini()`. Draw keeps the
// scaling in the member, so a test reads it only after Draw and gets the values of the latest one.
struct ConsensusSetup {
    TempIni t;
    TOptionsConsen o{t.ini(), "PlotConsensusOp", FigureStyle::Classic};
    test::SmallFixture f = test::MakeSmallFixture();
    ConsensusSetup()
    {
        o.PointColor = PackedFromColor(kPoint);
        o.BackgroundColor = PackedFromColor(kBackground);
        o.LinksColor = PackedFromColor(kLinks);
        o.LinksStyle = TPenStyle::psSolid;
        o.ArrowColor = PackedFromColor(kArrows);
        o.radius = 3;
    }
    // The scaling of the last Draw.
    PlotScaling scaling;
    QImage Draw(int w, int h, const ConsensusView& view, QSize& extent, const ConsensusPaneData& pane)
    {
        // Pixel ratio 1 and, through the last argument, no anti-aliasing: smoothed edges would
        // have mixed colours, and the tests compare colours exactly.
        return RenderImage(
            w, h, 1,
            [&](QPainter& p, int pw, int ph) {
                const DrawnPlot drawn = DrawConsensusPlot(p, pw, ph, kScreen, pane, o, view);
                extent = drawn.extent;
                scaling = drawn.scaling;
            },
            false);
    }
};

TEST(ConsensusPixels, PointsAtTheirPixelsLinksBetweenThemBackgroundElsewhere)
{
    for (bool fill : {true, false}) {
        ConsensusSetup s;
        s.o.PointFill = fill;
        QSize extent;
        const QImage image = s.Draw(300, 240, {true, false, true}, extent, s.f.Pane());
        ASSERT_FALSE(extent.isEmpty());
        EXPECT_LE(extent.width(), 300);
        EXPECT_LE(extent.height(), 240);

        // Consensus and specimens are filled in opposite ways: with `PointFill` the consensus
        // points are filled and the specimens' hollow, without it the other way round. Each loop
        // therefore sorts its points by `fill`.
        std::vector<QPoint> filled, hollow;
        for (int i = 1; i <= 4; ++i)
            (fill ? filled : hollow).push_back(Px(ToScreen(s.scaling, s.f.consensus->GetXY(i).x, s.f.consensus->GetXY(i).y)));
        for (const auto& sp : *s.f.aligned)
            for (int i = 1; i <= 4; ++i)
                (fill ? hollow : filled).push_back(Px(ToScreen(s.scaling, sp->GetXY(i).x, sp->GetXY(i).y)));
        // Filled points have the point colour at their pixel; hollow ones
        // have it on their circle.
        for (QPoint p : filled) {
            EXPECT_EQ(image.pixelColor(p), kPoint) << p.x() << "," << p.y();
        }
        for (QPoint p : hollow) {
            EXPECT_EQ(image.pixelColor(p + QPoint(3, 0)), kPoint) << p.x() << "," << p.y();
        }

        // Links 1-2 and 2-3; the row naming landmark 9 is left out.
        const QPoint c1 = Px(ToScreen(s.scaling, -0.5, -0.3)), c2 = Px(ToScreen(s.scaling, 0.5, -0.3)),
                     c3 = Px(ToScreen(s.scaling, 0.4, 0.4));
        const std::vector<Segment> links = {{c1, c2}, {c2, c3}};
        EXPECT_EQ(image.pixelColor((c1 + c2) / 2), kLinks);

        std::vector<QPoint> points = filled;
        points.insert(points.end(), hollow.begin(), hollow.end());
        std::string first;
        // Pixels that a point or a link may touch are left out of the count: a square of 4 pixels
        // around each centre, one more than the radius, and 1.5 pixels to either side of a link.
        // What remains must be pure background or canvas.
        const int wrong = WrongPixels(image, extent, kBackground, kCanvas, [&](QPoint q) {
            for (QPoint p : points)
                if (std::abs(q.x() - p.x()) <= 4 && std::abs(q.y() - p.y()) <= 4)
                    return true;
            for (const Segment& l : links)
                if (DistanceToSegment(q, l) <= 1.5)
                    return true;
            return false;
        }, first);
        EXPECT_EQ(wrong, 0) << "fill " << fill << ": " << first;
    }
}

TEST(ConsensusPixels, AnExtentWithoutWidthDrawsInsideThePane)
{
    ConsensusSetup s;
    TSpecimen consensus(3, 2);
    consensus.PutXY(1, {0.2, -0.5});
    consensus.PutXY(2, {0.2, 0.1});
    consensus.PutXY(3, {0.2, 0.4});
    TdataList aligned;
    auto sp = std::make_unique<TSpecimen>(3, 2);
    sp->PutXY(1, {0.2, -0.45});
    sp->PutXY(2, {0.2, 0.12});
    sp->PutXY(3, {0.2, 0.38});
    aligned.Add(std::move(sp));
    ConsensusPaneData pane;
    pane.consensus = &consensus;
    pane.aligned = &aligned;
    // Both limits in x are 0.2, so the x range is 0 and can't give a scale; y runs from -0.5 to
    // 0.4.
    pane.extent = {0.2, 0.4, 0.2, -0.5};
    s.o.PointFill = true;

    // The pane is 200 x 150 inside a larger image that must stay white.
    QSize extent;
    DrawnPlot drawn;
    QImage image = RenderImage(260, 200, 1, [&](QPainter& p, int, int) {
        // The pane size is passed here, not the size of the image, so anything drawn beyond the
        // pane lands on white and is found below.
        drawn = DrawConsensusPlot(p, 200, 150, kScreen, pane, s.o, {true, false, false});
        extent = drawn.extent;
    }, false);
    EXPECT_DOUBLE_EQ(drawn.scaling.FactX, drawn.scaling.FactY);
    // Height 150 less 30 pixels of margin, over a y range of 0.9, gives about 133.3 pixels per
    // unit. x takes the same factor, which keeps the shape's proportions and avoids dividing by
    // its empty range.
    EXPECT_DOUBLE_EQ(drawn.scaling.FactY, (150 - 30) / 0.9);
    // No range adds no pixels, so the width is the margin alone, 15 on either side; that is why
    // the points are expected at x = 15.
    EXPECT_EQ(extent.width(), 30);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x >= 200 || y >= 150) {
                ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
            }
        }
    }
    for (int i = 1; i <= 3; ++i) {
        const Ticoords c = ToScreen(drawn.scaling, 0.2, consensus.GetXY(i).y);
        EXPECT_EQ(c.x, 15);
        EXPECT_EQ(image.pixelColor(c.x, c.y), kPoint);
    }
}

TEST(CorrelationPixels, PointsAtTheirPixelsAxesThroughTheOriginBackgroundElsewhere)
{
    TempIni t;
    TOptions_YX o(t.ini(), "LRcorr", FigureStyle::Classic);
    o.PointColor = PackedFromColor(kPoint);
    o.PointFill = true;
    o.radius = 2;
    o.AxesColor = PackedFromColor(kAxes);
    o.BackgroundColor = PackedFromColor(kBackground);

    Tmatrix s1("Scores1", Tkind::Rectangular, 5, 1), s2("Scores2", Tkind::Rectangular, 5, 1);
    const double y[5] = {-1.2, -0.4, 0.3, 0.8, 1.5};
    const double x[5] = {-0.3, -0.2, 0.05, 0.25, 0.4};
    for (int i = 1; i <= 5; ++i) {
        // The first scores go on the vertical axis and the second on the horizontal one, hence `y`
        // into `s1` and `x` into `s2`.
        s1.Putij(i, 1, y[i - 1]);
        s2.Putij(i, 1, x[i - 1]);
    }
    TVect min1(1), max1(1), min2(1), max2(1), corr(1);
    min1.Puti(1, -1.2);
    max1.Puti(1, 1.5);
    min2.Puti(1, -0.3);
    max2.Puti(1, 0.4);
    corr.Puti(1, 0.987654321);
    LRcorrPlotInput in;
    // There is a single column, so the four plain limits at the end repeat the numbers in the four
    // vectors. They are the smallest and largest scores, and the scale expected below follows from
    // them.
    in.scores = {1, 5, &s1, &s2, &min1, &max1, &min2, &max2, -1.2, 1.5, -0.3, 0.4};
    in.VectorCorrs = &corr;

    QSize extent;
    DrawnPlot drawn;
    const QImage image = RenderImage(320, 260, 1, [&](QPainter& p, int w, int h) {
        drawn = plot_LRcorr(p, w, h, kScreen, in, 1, false, o);
        extent = drawn.extent;
    }, false);
    EXPECT_EQ(extent, QSize(320, 260)); // each axis fills its length
    // Unlike the consensus plot, each axis has its own scale: 290 pixels over 0.7 gives about 414
    // per unit in x, 230 over 2.7 about 85 in y.
    EXPECT_DOUBLE_EQ(drawn.scaling.FactX, (320 - 30) / 0.7);
    EXPECT_DOUBLE_EQ(drawn.scaling.FactY, (260 - 30) / 2.7);
    EXPECT_EQ(LRcorrText(in, 1, ','), "r =  0,98765");

    std::vector<QPoint> points;
    for (int i = 0; i < 5; ++i) {
        points.push_back(Px(ToScreen(drawn.scaling, x[i], y[i])));
        EXPECT_EQ(image.pixelColor(points.back()), kPoint) << i;
    }
    const QPoint origin = Px(ToScreen(drawn.scaling, 0, 0));
    const QPoint bottom = Px(ToScreen(drawn.scaling, 0, -1.2)), top = Px(ToScreen(drawn.scaling, 0, 1.5));
    const QPoint left = Px(ToScreen(drawn.scaling, -0.3, 0)), right = Px(ToScreen(drawn.scaling, 0.4, 0));
    EXPECT_EQ(image.pixelColor(origin.x(), (origin.y() + top.y()) / 2 + 3), kAxes);
    EXPECT_EQ(image.pixelColor((left.x() + origin.x()) / 2 + 2, origin.y()), kAxes);
    std::string first;
    const int wrong = WrongPixels(image, extent, kBackground, kCanvas, [&](QPoint q) {
        for (QPoint p : points)
            if (std::abs(q.x() - p.x()) <= 3 && std::abs(q.y() - p.y()) <= 3)
                return true;
        // The axes with their ticks (at most twice the radius long).
        return (std::abs(q.x() - origin.x()) <= 2 * o.radius && q.y() >= top.y() && q.y() <= bottom.y()) ||
               (std::abs(q.y() - origin.y()) <= 2 * o.radius && q.x() >= left.x() && q.x() <= right.x());
    }, first);
    EXPECT_EQ(wrong, 0) << first;
}

TEST(CorrelationPixels, APointWithNoPixelIsReportedAfterThePointsBeforeIt)
{
    TempIni t;
    TOptions_YX o(t.ini(), "LRcorr", FigureStyle::Classic);
    ScatterData d;
    // The second point has no x. The limits are set by hand, so the NaN doesn't enter the scale
    // and shows up only when that point is placed.
    d.x = {0.1, std::nan(""), 0.2};
    d.y = {0.1, 0.2, 0.3};
    d.xmin = -1;
    d.xmax = 1;
    d.ymin = -1;
    d.ymax = 1;
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter p(&image);
    EXPECT_EQ(test::MessageOf<EPlatformError>([&] { DrawScatterPlot(p, 200, 200, kScreen, d, o); }),
              "Invalid floating point operation");
}

TEST(Emf, TheConsensusFixtureRecordsItsLinesCirclesAndTexts)
{
    ConsensusSetup s;
    s.o.LabelPoints = true;
    s.o.MaxArrowProp = ArrowHeadLength::Pixels(10);
    QSize extent;
    DrawnPlot drawn;
    {
        QImage scratch(400, 300, QImage::Format_RGB32);
        QPainter p(&scratch);
        // A first drawing into a scratch image yields the extent and the scaling. The picture is
        // then made exactly that large, and the scaling serves to work out which arrow heads to
        // expect.
        drawn = DrawConsensusPlot(p, 400, 300, kScreen, s.f.Pane(), s.o, {true, true, true});
        extent = drawn.extent;
    }
    const ConsensusView view{true, true, true};
    const QByteArray bytes = RenderPicture(PictureKind::EMF, extent.width(), extent.height(), [&](QPainter& p, int w, int h) {
        DrawConsensusPlot(p, w, h, kScreen, s.f.Pane(), s.o, view);
    });
    const test::EmfFile f = test::WalkEmf(bytes);
    ASSERT_TRUE(f.valid) << f.problem.toStdString();
    const int w = extent.width(), h = extent.height();
    // The bounds include their last pixel, hence w - 1 and h - 1. The frame below is in hundredths
    // of a millimetre at 96 pixels per inch: 96 pixels are 2540 units.
    EXPECT_EQ(f.bounds, (std::array<qint32, 4>{0, 0, w - 1, h - 1}));
    EXPECT_EQ(f.frame, (std::array<qint32, 4>{0, 0, static_cast<qint32>(std::lround(w * 2540.0 / 96)),
                                               static_cast<qint32>(std::lround(h * 2540.0 / 96))}));
    EXPECT_EQ(f.description, "Korvane|Scatter plot||");
    EXPECT_EQ(f.records.front().type, 1u);

    // The arrows whose head shows: longer than 12 pixels with a head of 10.
    int heads = 0;
    for (const auto& sp : *s.f.aligned)
        for (int i = 1; i <= 4; ++i) {
            const Ticoords c = ToScreen(drawn.scaling, s.f.consensus->GetXY(i).x, s.f.consensus->GetXY(i).y);
            const Ticoords a = ToScreen(drawn.scaling, sp->GetXY(i).x, sp->GetXY(i).y);
            // An arrow too short for its head has no value here, so only those with a head are
            // added up; each is expected as one polyline record.
            heads += ArrowHeadFor(c.x, c.y, a.x, a.y, s.o.MaxArrowProp.PixelsOn(w)).has_value();
        }
    EXPECT_GT(heads, 0);
    EXPECT_EQ(f.counts.at(emr::ELLIPSE), 4 + 12);
    EXPECT_EQ(f.counts.at(emr::RECTANGLE), 2);
    EXPECT_EQ(f.counts.at(emr::EXTTEXTOUTW), 4);
    EXPECT_EQ(f.lines, 2 + 12); // two links, twelve arrows
    EXPECT_EQ(f.polylines, heads);
    EXPECT_EQ(f.counts.at(emr::EXTCREATEFONTINDIRECTW), 1);

    // The texts are the landmark numbers, in order.
    QStringList texts;
    for (const test::EmfRecord& r : f.records) {
        if (r.type != emr::EXTTEXTOUTW)
            continue;
        // In this record the number of characters is at byte 44 and the place of the text, counted
        // from the start of the record, at byte 48.
        const quint32 n = f.U32(bytes, r.offset + 44), off = f.U32(bytes, r.offset + 48);
        QString t;
        // Two bytes per character, low byte first: 0x31 0x00 is "1". The casts to quint8 keep
        // bytes above 127 from turning negative and spoiling the upper bits.
        for (quint32 k = 0; k < n; ++k)
            t += QChar(static_cast<char16_t>(static_cast<quint8>(bytes[r.offset + off + 2 * k]) |
                                             (static_cast<quint8>(bytes[r.offset + off + 2 * k + 1]) << 8)));
        texts << t;
    }
    EXPECT_EQ(texts, (QStringList{"1", "2", "3", "4"}));
}

TEST(Emf, TransformsPathsAndImagesKeepTheFileWellFormed)
{
    TEmfDevice device(120, 80);
    {
        // The block ends the painter before `device.data()` is read; until then the metafile need
        // not be complete.
        QPainter p(&device);
        p.scale(2, 2);
        p.setPen(QPen(Qt::red, 0, Qt::DashLine));
        p.drawLine(0, 0, 50, 30);
        p.setBrush(Qt::blue);
        p.drawEllipse(QPointF(20, 20), 5, 5);
        // The ellipse came before the rotation and can stay an ellipse record. The turned
        // rectangle can't be a rectangle record, whose sides follow the axes, so it's expected as
        // a polygon.
        p.rotate(30);
        p.drawRect(10, 10, 20, 10);
        QPainterPath path;
        path.addRoundedRect(5, 5, 30, 20, 4, 4);
        p.drawPath(path);
        p.resetTransform();
        p.setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
        p.drawText(QPointF(10, 60), QStringLiteral("Bold ÅÄÖ"));
        QImage img(8, 6, QImage::Format_ARGB32);
        img.fill(QColor(0, 255, 0, 128));
        p.drawImage(QRect(90, 50, 16, 12), img);
        p.drawPoint(3, 3);
    }
    const test::EmfFile f = test::WalkEmf(device.data());
    ASSERT_TRUE(f.valid) << f.problem.toStdString();
    EXPECT_EQ(f.counts.at(emr::STRETCHDIBITS), 1);
    EXPECT_GE(f.counts.at(emr::POLYGON16) + (f.counts.count(emr::POLYPOLYGON16) ? f.counts.at(emr::POLYPOLYGON16) : 0), 2); // the rotated rectangle and the path
    EXPECT_EQ(f.counts.at(emr::ELLIPSE), 1);
    EXPECT_EQ(f.counts.at(emr::SETPIXELV), 1);
    // Pen and brush objects are freed when replaced: never more than the
    // header's handles in use.
    EXPECT_EQ(f.nHandles, 7);
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// A horizontal line of every pen width, drawn anti-aliased on an image of
// device pixel ratio 1 and 2 with the canvas told that ratio: the line's
// device pixels are fully covered and the rest untouched (no half-covered
// row smeared over two), as many rows as the pen is device pixels wide.
TEST(StrokePixels, LinesCoverWholeDevicePixelsAtEveryPixelRatio)
{
    for (const double ratio : {1.0, 2.0})
        for (const int width : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", pen width " << width);
            QImage image(static_cast<int>(40 * ratio), static_cast<int>(20 * ratio), QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(PlotPen(QColor(Qt::black), width, TPenStyle::psSolid));
                DrawPixelLine(p, 4, 9, 36, 9, ratio);
            }
            // The middle of the line, far from its ends at 4 and 36; the column is in device
            // pixels, so 20 becomes 40 at ratio 2.
            const int column = static_cast<int>(20 * ratio);
            int covered = 0, partial = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(column, y);
                if (c == Qt::black)
                    ++covered;
                else if (c != Qt::white)
                    ++partial;
            }
            EXPECT_EQ(partial, 0);
            // Width 0 is a hairline, one device pixel at either ratio. Other widths grow with the
            // ratio: width 3 at ratio 2 covers 6 rows.
            EXPECT_EQ(covered, width == 0 ? 1 : static_cast<int>(width * ratio));
        }
}

TEST(StrokePixels, AtRatioOneOddWidthsGoThroughThePixelCentres)
{
    QImage image(8, 8, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const int width : {0, 1, 2, 3}) {
        p.setPen(PlotPen(QColor(Qt::black), width, TPenStyle::psSolid));
        // An odd width, or the hairline, needs the half pixel to fill whole pixels: width 3 around
        // 4.5 covers 3 to 6. An even width doesn't: width 2 around 4 covers 3 to 5.
        const double half = width % 2 == 0 && width > 0 ? 0.0 : 0.5;
        EXPECT_EQ(StrokePoint(p, 3, 4), QPointF(3 + half, 4 + half)) << "pen width " << width;
        EXPECT_EQ(StrokePoint(p, 3, 4, 1.0), StrokePoint(p, 3, 4));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // Without anti-aliasing the point comes back unchanged, even at ratio 2. The pen still has
    // width 3 from the last round, which was moved by a half before.
    EXPECT_EQ(StrokePoint(p, 3, 4, 2.0), QPointF(3, 4));
}

} // namespace
} // namespace korvane
