// Groups of specimens and blocks of landmarks in the plots: each group in its
// colour and mark, each block's landmarks and links in its colour, the
// legend beside the plot, and nothing changed when there are neither.
#include "common/test_support.h"
#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "drawing/figures.h"
#include "drawing/ordinationplot.h"
#include "drawing/ordvisplot.h"
#include "drawing/picturefiles.h"
#include "drawing/plotcolouring.h"
#include "drawing/plotsettings.h"
#include "io/groupsfile.h"
#include "ordination_fixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace korvane {
namespace {

using namespace test::ordination;
using test::TempIni;

// The path starts from KORVANE_SOURCE_DIR, a compile-time string, so the example files are found
// whatever directory the test runs in.
std::string ExampleFile(const std::string& name) { return std::string(KORVANE_SOURCE_DIR) + "/examples/" + name; }

// The file is read against the specimens of shape2.data, so the groups refer to the same specimens
// that the plots draw. The column picks which grouping is taken, for instance "clade" or "genus".
std::shared_ptr<const SpecimenGroups> PapioninGroups(const std::string& column)
{
    return std::make_shared<const SpecimenGroups>(
        ReadGroupsFile(ExampleFile("papionin_groups.csv"), *VarShape().shape2.data, column));
}

// The bundled partition of the skull's landmarks into the outline (1) and
// the inner points (2).
std::vector<int> PapioninBlocks()
{
    std::ifstream in(ExampleFile("papionin_modules.txt"));
    std::vector<int> blocks;
    // Reading stops at the end of the file or at the first token that is no integer. A file that
    // can't be opened gives an empty vector here, without an error.
    for (int b; in >> b;)
        blocks.push_back(b);
    return blocks;
}

PlotColouring Groups(const std::string& column)
{
    PlotColouring c;
    c.groups = PapioninGroups(column);
    // The identifiers go in the order of the data, so that index i means the same specimen in
    // specimenIds as in the groups' groupOf; the tips rely on that.
    for (const auto& s : *VarShape().shape2.data)
        c.specimenIds.push_back(s->ID());
    return c;
}

// n groups of the example's specimens, specimen i in group i mod n.
PlotColouring ManyGroups(int n)
{
    auto g = std::make_shared<SpecimenGroups>();
    g->column = "made up";
    for (int k = 0; k < n; ++k)
        g->names.push_back(QStringLiteral("G%1").arg(k + 1).toStdString());
    // The sizes start at zero and are counted along with groupOf below, so the two agree. With n =
    // 40, specimen index 40 falls in group 0 again; with n above the number of specimens the last
    // groups stay empty but keep their names. Group index g is named G(g + 1).
    g->sizes.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < VarShape().nSpecimens; ++i) {
        g->groupOf.push_back(i % n);
        ++g->sizes[static_cast<std::size_t>(i % n)];
    }
    // No identifiers are set: these colourings carry groups alone.
    PlotColouring c;
    c.groups = g;
    return c;
}

// Hands back only the picture; a caller that also wants the extent or the scaling stores it from
// inside its lambda. The gray fill gives pixels that a plot leaves unpainted a defined value,
// without which comparing two images would be meaningless.
QImage Draw(int w, int h, const std::function<void(QPainter&)>& draw)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    draw(p);
    return image;
}

// The order of the members matters: s is built from t's ini, so t must be constructed first and
// destroyed last. A test changes options through the references that s returns, and later draws
// with the same Settings see the change.
struct Settings {
    TempIni t;
    PlotSettings s{t.ini(), FigureStyle::Classic};
};

// Every plot that takes a colouring, drawn on w x h.
using Plot = std::function<QSize(QPainter&, int, int, const PlotColouring&)>;

// Gives the plots as named closures with one signature, so that a test can draw them in a loop
// with different colourings. The closures hold a reference to `set`, which must therefore outlive
// the returned list.
std::vector<std::pair<std::string, Plot>> EveryPlot(Settings& set)
{
    // Static, because the closures use the data and the ordination after this function has
    // returned; as statics they need no capture. They are built once and shared by later calls.
    static const OrdinationData data = OrdinationOf(VarShape());
    static TOrdination ord(data);
    std::vector<std::pair<std::string, Plot>> plots;
    for (int block : {1, 2})
        plots.push_back({"ordination" + std::to_string(block), [&set, block](QPainter& p, int w, int h,
                                                                              const PlotColouring& c) {
                             return DrawOrdination(p, w, h, PaperCanvas(16777215), ord, block,
                                                   set.s.PLSOrdOptions1(), true, {}, c)
                                 .pixels.extent;
                         }});
    plots.push_back({"correlation", [&set](QPainter& p, int w, int h, const PlotColouring& c) {
                         LRcorrPlotInput in = VarShape().LRcorrInput();
                         // The input is a fresh local for this draw, so a colouring given to one
                         // draw can't leak into the next.
                         in.colouring = c;
                         return plot_LRcorr(p, w, h, PaperCanvas(16777215), in, 1, false, set.s.LRcorrOptions())
                             .extent;
                     }});
    plots.push_back({"variables", [&set](QPainter& p, int w, int h, const PlotColouring& c) {
                         VarVectPlotInput in = VarShape().VarVectInput();
                         in.colouring = c;
                         return plot_VarVect(p, w, h, PaperCanvas(16777215), in, 2, 1, true, set.s.VarVectOptions())
                             .extent;
                     }});
    // One flag makes two plots: the first two of the three switches passed below are opposites, so
    // the specimens appear either as points or as vectors.
    for (const bool vectors : {false, true})
        plots.push_back({vectors ? "consensus vectors" : "consensus points",
                         [&set, vectors](QPainter& p, int w, int h, const PlotColouring& c) {
                             ConsensusPaneData pane = VarShape().shape2.Pane();
                             pane.colouring = c;
                             return DrawConsensusPlot(p, w, h, PaperCanvas(16777215), pane, set.s.ConsensusOptions(),
                                                      {!vectors, vectors, true})
                                 .extent;
                         }});
    for (const bool vectors : {false, true})
        plots.push_back({vectors ? "vectors picture" : "grid picture",
                         [&set, vectors](QPainter& p, int w, int h, const PlotColouring& c) {
                             // A new interaction is made for each draw, so two draws being
                             // compared start from the same state. The place is set at block 2's
                             // largest scores on both axes, away from the ordinary middle of the
                             // plot, and delivered before the coefficients are read. The
                             // ordination belongs to `ia`, which stays alive until the picture is
                             // drawn.
                             OrdinationInteraction ia(data);
                             ia.PointsButton(true, '.');
                             ia.Place(2, {data.block2.ScoresMax->geti(1), data.block2.ScoresMax->geti(2)}, '.');
                             ia.Deliver();
                             const TOrdination& o = ia.Ordination();
                             ShapePicture picture;
                             picture.consensus = data.block2.Consensus;
                             picture.coeffs = o.Coeffs(2);
                             picture.links = data.block2.Links;
                             picture.nLinks = data.block2.nLinks;
                             picture.showLinks = true;
                             picture.colouring = c;
                             const TOptionsGrid& g = set.s.OrdVisOptions();
                             return vectors ? plot_Vectors(p, w, h, PaperCanvas(16777215), picture, g).extent
                                            : plot_Warp(p, w, h, PaperCanvas(16777215), picture, g).extent;
                         }});
    return plots;
}

// Draws each plot twice on the same canvas with the same settings, once with a default colouring
// and once with an idle one, and compares both the extent and the whole image.
TEST(PlotColouring, NoGroupsAndNoBlocksDrawEveryPlotPixelForPixelAsWithoutAColouring)
{
    Settings set;
    // Identifiers alone and landmarks all in no block colour nothing.
    PlotColouring idle;
    idle.specimenIds = Groups("clade").specimenIds;
    // Block 0 means in no block; there is one entry for each landmark of the consensus.
    idle.blocks.assign(static_cast<std::size_t>(VarShape().shape2.consensus->nLM()), 0);
    // If this colouring counted as filled, the comparison below would test something else, so the
    // test stops here.
    ASSERT_TRUE(idle.Empty());
    for (const auto& named : EveryPlot(set)) {
        SCOPED_TRACE(named.first);
        const Plot& plot = named.second;
        QSize a, b;
        const QImage without = Draw(500, 400, [&](QPainter& p) { a = plot(p, 500, 400, PlotColouring{}); });
        const QImage with = Draw(500, 400, [&](QPainter& p) { b = plot(p, 500, 400, idle); });
        EXPECT_EQ(a, b);
        EXPECT_TRUE(without == with);
    }
}

// Groups and blocks are both set, so whichever of the two a plot uses, it has a colouring to show.
TEST(PlotColouring, GroupsAndBlocksLeaveTheLegendRoomWithinTheCanvas)
{
    Settings set;
    PlotColouring both = Groups("clade");
    both.blocks = PapioninBlocks();
    for (const auto& named : EveryPlot(set)) {
        SCOPED_TRACE(named.first);
        const Plot& plot = named.second;
        QSize plain, coloured;
        Draw(500, 400, [&](QPainter& p) { plain = plot(p, 500, 400, PlotColouring{}); });
        Draw(500, 400, [&](QPainter& p) { coloured = plot(p, 500, 400, both); });
        EXPECT_LE(coloured.width(), 500);
        // An empty extent would satisfy the upper bounds, so a width of zero is ruled out
        // separately.
        EXPECT_GT(coloured.width(), 0);
        // The plot itself shrinks to make room, so the whole stays the same
        // size or less than the canvas; the legend shows beside it.
        EXPECT_LE(coloured.height(), plain.height());
    }
}

// Each specimen's point, filled, is in its group's colour wherever no later
// point covers it.
TEST(PlotColouring, EverySpecimenOfTheCorrelationPlotIsInItsGroupsColour)
{
    Settings set;
    // A reference, not a copy: the fill set here must reach both the drawing and the radius and
    // colours read back below. Without the fill, the pixel at a point's centre would not show its
    // colour.
    TOptions_YX& o = set.s.LRcorrOptions();
    o.PointFill = true;
    const PlotColouring c = Groups("clade");
    LRcorrPlotInput in = VarShape().LRcorrInput();
    in.colouring = c;
    DrawnPlot drawn;
    const QImage image = Draw(600, 450, [&](QPainter& p) {
        drawn = plot_LRcorr(p, 600, 450, PaperCanvas(16777215), in, 1, false, o);
    });
    // The same input and arguments as in the drawing, so that point i here is the point drawn for
    // specimen i. The scaling that the drawing returned then turns its values into pixels.
    const ScatterData data = LRcorrData(in, 1, false);
    int checked = 0;
    for (std::size_t i = 0; i < data.x.size(); ++i) {
        const Ticoords at = ToScreen(drawn.scaling, data.x[i], data.y[i]);
        bool covered = false;
        for (std::size_t j = i + 1; j < data.x.size(); ++j) {
            const Ticoords b = ToScreen(drawn.scaling, data.x[j], data.y[j]);
            // Points are drawn in order, so only later ones can cover this one. The test is a
            // generous square: with a radius of 3, a later point within 8 pixels in both
            // directions counts as covering. Some visible points are skipped that way, but no
            // hidden one is checked.
            covered = covered || (std::abs(b.x - at.x) <= 2 * o.radius + 2 && std::abs(b.y - at.y) <= 2 * o.radius + 2);
        }
        if (covered)
            continue;
        ++checked;
        // The result is dereferenced without a check, which requires that each specimen checked
        // has a group in this column.
        const int g = *c.GroupOf(static_cast<int>(i));
        EXPECT_EQ(image.pixelColor(at.x, at.y), GroupColour(o.GroupColors, g)) << "specimen " << i + 1;
    }
    // Guards against a test that passes because nearly every point was skipped as covered.
    EXPECT_GT(checked, 20);
}

// The size returned by `draw` is dropped, since the picture's size is set by w and h. A test that
// needs the extent stores it inside its own lambda.
QByteArray Svg(const std::function<QSize(QPainter&, int, int)>& draw, int w = 800, int h = 800)
{
    return RenderPicture(PictureKind::SVG, w, h, [&](QPainter& p, int pw, int ph) { draw(p, pw, ph); });
}

TEST(PlotColouring, TheOrdinationSvgNamesEveryGroupInThePalettesColours)
{
    Settings set;
    const OrdinationData data = OrdinationOf(VarShape());
    TOrdination ord(data);
    const TOptions_YX& o = set.s.PLSOrdOptions1();
    for (const std::string column : {"clade", "genus"}) {
        SCOPED_TRACE(column);
        const PlotColouring c = Groups(column);
        const QByteArray svg = Svg([&](QPainter& p, int w, int h) {
            return DrawOrdination(p, w, h, PaperCanvas(16777215), ord, 2, o, false, {}, c).pixels.extent;
        });
        // Looking for the name between > and < matches the whole text of an element, so a name
        // that is merely part of another one doesn't count.
        for (const std::string& name : c.groups->names)
            EXPECT_TRUE(svg.contains(">" + QByteArray::fromStdString(name) + "<")) << name;
        // QColor::name() gives the form #rrggbb in lower case, which is how the colour is searched
        // for in the SVG text.
        for (int g = 0; g < c.groups->nGroups(); ++g)
            EXPECT_TRUE(svg.contains(GroupColour(o.GroupColors, g).name().toLatin1())) << g;
        EXPECT_FALSE(svg.contains(kRepeatedStylesNote));
    }
    const QByteArray plain = Svg([&](QPainter& p, int w, int h) {
        return DrawOrdination(p, w, h, PaperCanvas(16777215), ord, 2, o, false).pixels.extent;
    });
    // The counterpart without a colouring: neither this colour nor a group's name may turn up,
    // which shows that the matches above come from the colouring.
    EXPECT_FALSE(plain.contains("#e69f00"));
    EXPECT_FALSE(plain.contains(">Macacina<"));
}

TEST(PlotColouring, EveryPictureFormatHoldsTheColouredOrdination)
{
    Settings set;
    const OrdinationData data = OrdinationOf(VarShape());
    TOrdination ord(data);
    const PlotColouring c = Groups("genus");
    const DrawProc draw = [&](QPainter& p, int w, int h) {
        DrawOrdination(p, w, h, PaperCanvas(16777215), ord, 2, set.s.PLSOrdOptions1(), false, {}, c);
    };
    for (const PictureKind kind : {PictureKind::BMP, PictureKind::EMF, PictureKind::PNG, PictureKind::PDF}) {
        // The last argument, 2, enlarges the PNG alone among the bitmaps: a width of 700 becomes
        // 1400 there, while the BMP stays at 700. The EMF is judged by walking through its
        // structure, the PDF only by not being empty.
        const QByteArray bytes = RenderPicture(kind, 700, 400, draw, 2);
        ASSERT_FALSE(bytes.isEmpty()) << static_cast<int>(kind);
        if (kind == PictureKind::EMF) {
            const test::EmfFile f = test::WalkEmf(bytes);
            EXPECT_TRUE(f.valid) << f.problem.toStdString();
        } else if (kind != PictureKind::PDF) {
            const QImage image = QImage::fromData(bytes);
            EXPECT_EQ(image.width(), kind == PictureKind::PNG ? 1400 : 700);
        }
    }
}

TEST(PlotColouring, MoreThanFortyGroupsRepeatTheirStylesAndTheLegendSaysSo)
{
    Settings set;
    const OrdinationData data = OrdinationOf(VarShape());
    TOrdination ord(data);
    const TOptions_YX& o = set.s.PLSOrdOptions1();
    // The two sides of the limit: 40 groups still have a style each, the 41st is the first to
    // repeat one.
    for (const auto& [n, noted] : std::vector<std::pair<int, bool>>{{40, false}, {41, true}}) {
        SCOPED_TRACE(n);
        const PlotColouring c = ManyGroups(n);
        const QByteArray svg = Svg([&](QPainter& p, int w, int h) {
            return DrawOrdination(p, w, h, PaperCanvas(16777215), ord, 1, o, false, {}, c).pixels.extent;
        });
        EXPECT_EQ(svg.contains(kRepeatedStylesNote), noted);
        // The last group's name must be there too, so a long legend is not cut short.
        EXPECT_TRUE(svg.contains(">G" + QByteArray::number(n) + "<"));
    }
    // A legend longer than the plot is high: the picture grows to hold it.
    QSize plain, many;
    Draw(800, 800, [&](QPainter& p) {
        plain = DrawOrdination(p, 800, 800, PaperCanvas(16777215), ord, 2, o, false).pixels.extent;
    });
    const PlotColouring c45 = ManyGroups(45);
    Draw(800, 800, [&](QPainter& p) {
        many = DrawOrdination(p, 800, 800, PaperCanvas(16777215), ord, 2, o, false, {}, c45).pixels.extent;
    });
    EXPECT_GT(many.height(), plain.height());
    EXPECT_LE(many.height(), 800);
    EXPECT_LE(many.width(), 800);

    // 40 groups get 40 different pairs of colour and mark; the 41st repeats
    // the first.
    std::set<std::pair<std::int32_t, int>> pairs;
    // The set counts distinct pairs. The colour is packed into an integer because QColor has no
    // ordering, which a std::set needs.
    for (int g = 0; g < kDistinctGroupStyles; ++g)
        pairs.insert({PackedFromColor(GroupColour(o.GroupColors, g)), static_cast<int>(GroupMarker(o.GroupMarkers, g))});
    EXPECT_EQ(pairs.size(), 40u);
    // Indices count from zero, so index 40 is the 41st group.
    EXPECT_EQ(GroupColour(o.GroupColors, 40), GroupColour(o.GroupColors, 0));
    EXPECT_EQ(GroupMarker(o.GroupMarkers, 40), GroupMarker(o.GroupMarkers, 0));
    // Neighbouring groups differ in their mark as well, so they can be told apart without relying
    // on colour.
    EXPECT_NE(GroupMarker(o.GroupMarkers, 1), GroupMarker(o.GroupMarkers, 0));
}

TEST(PlotColouring, ALegendWiderThanHalfThePictureIsLeftOutAndThePlotKeepsItsSize)
{
    Settings set;
    const OrdinationData data = OrdinationOf(VarShape());
    TOrdination ord(data);
    const TOptions_YX& o = set.s.PLSOrdOptions1();
    const PlotColouring c = Groups("clade");
    for (const auto& [w0, shown] : std::vector<std::pair<int, bool>>{{250, false}, {600, true}}) {
        // A plain copy, because a C++17 lambda can't capture a structured binding and the drawing
        // below needs the width.
        const int width = w0;
        SCOPED_TRACE(width);
        QSize plain, coloured;
        const QByteArray svg = Svg(
            [&](QPainter& p, int w, int h) {
                // Stored here because Svg drops the returned size; the comparison below needs it.
                coloured = DrawOrdination(p, w, h, PaperCanvas(16777215), ord, 2, o, false, {}, c).pixels.extent;
                return coloured;
            },
            width, 250);
        Draw(width, 250, [&](QPainter& p) {
            plain = DrawOrdination(p, width, 250, PaperCanvas(16777215), ord, 2, o, false).pixels.extent;
        });
        EXPECT_EQ(svg.contains(">Macacina<"), shown);
        // Works in both directions: with the legend left out the extent equals the plain one, and
        // with the legend shown it must differ.
        EXPECT_EQ(coloured == plain, !shown);
    }
}

TEST(PlotColouring, TheConsensusLegendListsTheBlocksAndTheGroups)
{
    Settings set;
    PlotColouring both = Groups("clade");
    both.blocks = PapioninBlocks();
    ConsensusPaneData pane = VarShape().shape2.Pane();
    pane.colouring = both;
    const TOptionsConsen& o = set.s.ConsensusOptions();
    const QByteArray svg = Svg([&](QPainter& p, int w, int h) {
        return DrawConsensusPlot(p, w, h, PaperCanvas(16777215), pane, o, {true, false, true}).extent;
    });
    // Without the surrounding > and <, "Block 1" would also match a longer label such as "Block
    // 10".
    for (const char* text : {">Block 1<", ">Block 2<", ">Macacina<", ">outgroup<"})
        EXPECT_TRUE(svg.contains(text)) << text;
    // Blocks only: no groups in the legend.
    pane.colouring.groups = nullptr;
    const QByteArray blocks = Svg([&](QPainter& p, int w, int h) {
        return DrawConsensusPlot(p, w, h, PaperCanvas(16777215), pane, o, {true, false, true}).extent;
    });
    EXPECT_TRUE(blocks.contains(">Block 2<"));
    EXPECT_FALSE(blocks.contains(">Macacina<"));
    EXPECT_FALSE(blocks.contains(">No block<"));
}

// Each consensus landmark, filled, is in its block's colour, and a solid
// link between two landmarks of one block is too, halfway along.
TEST(PlotColouring, TheConsensusLandmarksAndLinksTakeTheirBlocksColour)
{
    Settings set;
    TOptionsConsen& o = set.s.ConsensusOptions();
    o.PointFill = true;
    // A dashed or dotted link could have a gap at its midpoint, where the colour is looked up
    // below.
    o.LinksStyle = TPenStyle::psSolid;
    ConsensusPaneData pane = VarShape().shape2.Pane();
    pane.colouring.blocks = PapioninBlocks();
    DrawnPlot drawn;
    const QImage image = Draw(700, 600, [&](QPainter& p) {
        // Points and vectors of the specimens are switched off, so they can't paint over the
        // landmarks whose centre pixels are read.
        drawn = DrawConsensusPlot(p, 700, 600, PaperCanvas(16777215), pane, o, {false, false, true});
    });
    const Txy& xy = *pane.consensus->xy();
    std::vector<Ticoords> at;
    for (int i = 0; i < xy.n(); ++i)
        at.push_back(ToScreen(drawn.scaling, xy.data()[i].x, xy.data()[i].y));
    for (int i = 0; i < xy.n(); ++i)
        EXPECT_EQ(image.pixelColor(at[i].x, at[i].y), BlockColour(o.BlockColors, pane.colouring.blocks[i], Qt::black))
            << "landmark " << i + 1;
    int links = 0;
    for (int r = 1; r <= pane.nLinks; ++r) {
        // Links number their landmarks from 1, while `at` and the blocks count from 0, hence the a
        // - 1 and b - 1 below.
        const int a = static_cast<int>(pane.links->Getij(r, 1)), b = static_cast<int>(pane.links->Getij(r, 2));
        const int k = pane.colouring.blocks[a - 1];
        // A link between two blocks has no single block colour to expect, so it is passed over.
        if (k != pane.colouring.blocks[b - 1])
            continue;
        const QPoint mid((at[a - 1].x + at[b - 1].x) / 2, (at[a - 1].y + at[b - 1].y) / 2);
        // The midpoint must lie outside a square of twice the radius around each landmark, or a
        // filled mark could supply the colour in place of the line.
        const auto farFromLandmarks = std::all_of(at.begin(), at.end(), [&](Ticoords t) {
            return std::abs(t.x - mid.x()) > 2 * o.radius || std::abs(t.y - mid.y()) > 2 * o.radius;
        });
        // The search below moves up and down only, which finds a line that runs sideways; a link
        // spanning fewer than 6 pixels across is too steep for it. The halved coordinates are
        // rounded, (100 + 121) / 2 giving 110, so the line may pass a pixel beside the midpoint.
        if (!farFromLandmarks || std::abs(at[a - 1].x - at[b - 1].x) < 6)
            continue;
        // The line passes through one of the pixels beside the midpoint.
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            found = found || image.pixelColor(mid.x(), mid.y() + dy) == BlockColour(o.BlockColors, k, Qt::black);
        EXPECT_TRUE(found) << "link " << r;
        ++links;
    }
    // As above, enough links must have survived the skipping for the result to mean something.
    EXPECT_GT(links, 5);
}

TEST(PlotColouring, TheFiguresTakeTheColouringAndWithoutOneStayAsTheyWere)
{
    AnalysisFigures input = FiguresOf(VarShape());
    const std::vector<FigureFile> plain = RenderAnalysisFigures(input, FigureFormat::SVG);
    input.colouring = Groups("clade");
    input.colouring.blocks = PapioninBlocks();
    const std::vector<FigureFile> coloured = RenderAnalysisFigures(input, FigureFormat::SVG);
    // The loop below indexes both lists together, so a difference in length has to stop the test.
    ASSERT_EQ(plain.size(), coloured.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].name);
        EXPECT_EQ(plain[i].name, coloured[i].name);
        // rfind(text, 0) == 0 tests whether the name begins with the text. Both flags are compared
        // for equality below, so a legend in a figure that should have none fails the test as
        // well.
        const bool groups = plain[i].name.rfind("ordination", 0) == 0 || plain[i].name.rfind("correlation", 0) == 0 ||
                            plain[i].name.rfind("consensus", 0) == 0;
        // The shape pictures show landmarks and no specimens, so "-shape-" in a name calls for the
        // block legend; the consensus figures carry both legends.
        const bool blocks = plain[i].name.find("-shape-") != std::string::npos || plain[i].name.rfind("consensus", 0) == 0;
        EXPECT_EQ(coloured[i].bytes.contains(">Papionina<"), groups);
        EXPECT_EQ(coloured[i].bytes.contains(">Block 1<"), blocks);
        EXPECT_FALSE(plain[i].bytes.contains(">Papionina<"));
    }
}

TEST(PlotColouring, ASpecimensTipNamesItAndItsGroup)
{
    const PlotColouring c = Groups("clade");
    const int i = 20;
    // Index 20 is the 21st specimen; the same index is used for its identifier and its group.
    const std::string& group = c.groups->names[static_cast<std::size_t>(c.groups->groupOf[i])];
    EXPECT_EQ(SpecimenTip(c, i).toStdString(), c.specimenIds[i] + "\nclade: " + group);
    PlotColouring unnamed;
    // With neither identifiers nor groups the tip falls back on the number counted from 1: index 4
    // gives "Specimen 5".
    EXPECT_EQ(SpecimenTip(unnamed, 4), "Specimen 5");
    // Points 0 and 2 are both within reach of (11, 11). Point 2 is the nearer, 1 pixel away
    // against about 1.4, and also the later in the list.
    EXPECT_EQ(PointUnder({{10, 10}, {40, 40}, {12, 11}}, QPoint(11, 11), 3), 2);
    // The reach is twice the given radius, the limit included: with a radius of 3, a distance of 6
    // still hits and 7 finds nothing.
    EXPECT_EQ(PointUnder({{10, 10}, {40, 40}}, QPoint(40, 46), 3), 1);
    EXPECT_EQ(PointUnder({{10, 10}, {40, 40}}, QPoint(40, 47), 3), std::nullopt);
}

} // namespace
} // namespace korvane
