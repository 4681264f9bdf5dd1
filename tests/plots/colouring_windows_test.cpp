// The windows with groups and blocks: they take the colouring from their
// input (or the ordination window's setter), draw it, name the specimen
// under the pointer in a tip without moving the pick, and their options
// dialogs edit the colours and marks.
#include "common/test_support.h"
#include "drawing/plotcolouring.h"
#include "io/groupsfile.h"
#include "ordination_fixture.h"
#include "plots/consensusf.h"
#include "plots/consensusopf.h"
#include "plots/lrcorrf.h"
#include "plots/ordvisopf.h"
#include "plots/palettefields.h"
#include "plots/plotwidgets.h"
#include "plots/plsordf.h"
#include "plots/plsordopf.h"
#include "plots/varvectf.h"
#include "plots/yxplotopf.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace korvane {
namespace {

using test::Settle;
using test::Shows;

using namespace test::ordination;

// Builds the groups and the IDs from the same specimen list, so that index i means the same
// specimen in `specimenIds` as in `groupOf`. `blocks` stays empty here; the tests that need blocks
// fill it in themselves, with one entry per landmark.
PlotColouring PapioninColouring()
{
    PlotColouring c;
    const TdataList& data = *VarShape().shape2.data;
    c.groups = std::make_shared<const SpecimenGroups>(
        ReadGroupsFile(std::string(KORVANE_SOURCE_DIR) + "/examples/papionin_groups.csv", data, "clade"));
    for (const auto& s : data)
        c.specimenIds.push_back(s->ID());
    return c;
}

// The tip as two lines, the ID and then "clade: " with the name of the specimen's group. `i`
// counts from 0 and must lie within the specimen list, and the specimen must belong to a group,
// since `groupOf[i]` is used as an index without a check.
QString ExpectedTip(const PlotColouring& c, int i)
{
    return QString::fromStdString(c.specimenIds[static_cast<std::size_t>(i)] + "\nclade: " +
                                  c.groups->names[static_cast<std::size_t>(c.groups->groupOf[static_cast<std::size_t>(i)])]);
}

// A specimen whose point no other point lies near, so that the pointer
// names it alone.
template <class PixelOf>
int Lonely(int n, PixelOf pixelOf, int radius)
{
    for (int i = 0; i < n; ++i) {
        bool alone = true;
        for (int j = 0; j < n && alone; ++j) {
            const Ticoords a = pixelOf(i), b = pixelOf(j);
            // The gap is taken per axis, so a neighbour is near only if it lies within 2 * radius
            // + 8 pixels both across and down. With radius 3 the limit is 14: a point 14 right and
            // 14 down is near, one 15 right and level is not. The test `j == i` keeps a point from
            // being its own neighbour.
            alone = j == i || std::abs(a.x - b.x) > 2 * radius + 8 || std::abs(a.y - b.y) > 2 * radius + 8;
        }
        if (alone)
            return i;
    }
    return -1;
}

// Sends a tooltip request to `box` at `at`.
void RestPointer(QWidget* box, QPoint at)
{
    QHelpEvent tip(QEvent::ToolTip, at, box->mapToGlobal(at));
    // sendEvent handles the event before it returns and takes no ownership, so the event may live
    // on the stack. It goes straight to the box, without the real pointer or the delay before a
    // tip.
    QCoreApplication::sendEvent(box, &tip);
    Settle();
}

TEST(ColouredWindows, TheCorrelationWindowTakesTheGroupsFromItsInputAndNamesTheSpecimenUnderThePointer)
{
    Host host;
    Answers answers;
    PlotSettings settings(host.SettingsFile());
    // Filled points: their insides show the exact colours on the screen's
    // smoothed drawing.
    settings.LRcorrOptions().PointFill = true;
    LRcorrPlotInput input = VarShape().LRcorrInput();
    input.colouring = PapioninColouring();
    QPointer<TLRcorrF> w = new TLRcorrF(host, settings.LRcorrOptions(), input, nullptr, answers.Plot());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->PlotYXPB->repaint();
    Settle();
    const TOptions_YX& o = settings.LRcorrOptions();
    for (int g = 0; g < input.colouring.groups->nGroups(); ++g)
        EXPECT_TRUE(Shows(w->PlotYXPB, GroupColour(o.GroupColors, g))) << g;

    const ScatterData data = LRcorrData(input, 1, true);
    // The points are put through the window's own scaling, so the pixels fit whatever size the
    // window got on this screen.
    auto pixelOf = [&](int i) { return ToScreen(w->Scaling(), data.x[i], data.y[i]); };
    const int i = Lonely(static_cast<int>(data.x.size()), pixelOf, o.radius);
    // With -1 the next lines would read before the start of the data, so the test has to stop
    // here, not just note a failure.
    ASSERT_GE(i, 0);
    const QPoint at(pixelOf(i).x + 1, pixelOf(i).y);
    EXPECT_EQ(w->PlotYXPB->TipAt(at), ExpectedTip(input.colouring, i));
    RestPointer(w->PlotYXPB, at);
    EXPECT_EQ(w->current, 1);
    // Away from every point the box's own tip.
    EXPECT_EQ(w->PlotYXPB->TipAt(QPoint(1, 1)), "Right click for options");

    // New input without groups: plain points, tips by number.
    w->SetInput(VarShape().LRcorrInput());
    w->PlotYXPB->repaint();
    Settle();
    EXPECT_FALSE(Shows(w->PlotYXPB, GroupColour(o.GroupColors, 0)));
    // `i` counts from 0 and the tip from 1: index 4 is named "Specimen 5".
    EXPECT_EQ(w->PlotYXPB->TipAt(at), QStringLiteral("Specimen %1").arg(i + 1));
    w->close();
    Settle();
}

TEST(ColouredWindows, TheVariablesWindowColoursItsPointsByGroup)
{
    Host host;
    Answers answers;
    PlotSettings settings(host.SettingsFile());
    settings.VarVectOptions().PointFill = true;
    VarVectPlotInput input = VarShape().VarVectInput();
    input.colouring = PapioninColouring();
    QPointer<TVarVectF> w = new TVarVectF(host, settings.VarVectOptions(), input, nullptr, answers.Plot());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->PlotYXPB->repaint();
    Settle();
    EXPECT_TRUE(Shows(w->PlotYXPB, GroupColour(settings.VarVectOptions().GroupColors, 1)));
    const ScatterData data = VarVectData(input, 1, 1, true);
    const Ticoords p = ToScreen(w->Scaling(), data.x[0], data.y[0]);
    // This takes the first specimen, whether or not other points crowd it, so the tip may name a
    // neighbour. The check therefore asks only for a group line and not for a particular specimen.
    EXPECT_TRUE(w->PlotYXPB->TipAt({p.x, p.y}).contains("\nclade: "));
    w->close();
    Settle();
}

TEST(ColouredWindows, TheOrdinationWindowTakesAColouringAndATipDoesNotMoveThePick)
{
    Host host;
    Answers answers;
    PlotSettings settings(host.SettingsFile());
    settings.PLSOrdOptions1().PointFill = settings.PLSOrdOptions2().PointFill = true;
    settings.OrdVisOptions().PointFill = true;
    const OrdinationData data = OrdinationOf(VarShape());
    QPointer<TPLSOrdF> w = new TPLSOrdF(host, settings.PLSOrdOptions1(), settings.PLSOrdOptions2(),
                                         settings.OrdVisOptions(), data, nullptr, answers.Plot(), answers.Vis());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->StartPlot();
    const PlotColouring c = PapioninColouring();
    const QSize plain = w->Pixels(2).extent;
    w->SetColouring(c);
    w->OrdinationPB->repaint();
    w->VarOrdinationPB->repaint();
    Settle();
    // The boxes and the options cross over: `OrdinationPB` draws block 2 with the second options,
    // `VarOrdinationPB` block 1 with the first.
    EXPECT_TRUE(Shows(w->OrdinationPB, GroupColour(settings.PLSOrdOptions2().GroupColors, 2)));
    EXPECT_TRUE(Shows(w->VarOrdinationPB, GroupColour(settings.PLSOrdOptions1().GroupColors, 3)));
    // The plot makes room for the legend within the box.
    EXPECT_LE(w->Pixels(2).extent.width(), w->OrdinationPB->width());
    EXPECT_LE(w->Pixels(2).extent.height(), plain.height());

    w->PointsSB->click();
    Settle();
    // Read before tips are asked for. Both boxes then get one, and the position must come out
    // exactly the same, which tells a tip apart from a pick.
    const Tcoords before = w->Interaction().Pos(2);
    for (int block : {1, 2}) {
        const std::vector<Ticoords> pixels = SpecimenPixels(w->Ordination(), block, w->Pixels(block));
        const int i = Lonely(static_cast<int>(pixels.size()), [&](int k) { return pixels[static_cast<std::size_t>(k)]; },
                             settings.PLSOrdOptions1().radius);
        ASSERT_GE(i, 0);
        const QPoint at(pixels[static_cast<std::size_t>(i)].x, pixels[static_cast<std::size_t>(i)].y + 1);
        PlotBox* box = block == 1 ? w->VarOrdinationPB : w->OrdinationPB;
        EXPECT_EQ(box->TipAt(at), ExpectedTip(c, i)) << block;
        RestPointer(box, at);
    }
    EXPECT_EQ(w->Interaction().Pos(2).x, before.x);
    EXPECT_EQ(w->Interaction().Pos(2).y, before.y);

    // The blocks colour the predicted shape in the visualisation.
    TOrdVisF* vis = w->OrdVisF();
    ASSERT_NE(vis, nullptr);
    const QColor block2 = BlockColour(settings.OrdVisOptions().BlockColors, 2, Qt::black);
    vis->VisualPB->repaint();
    Settle();
    // No landmark has a block yet, so this colour must be absent; otherwise finding it after the
    // next SetColouring would prove nothing.
    EXPECT_FALSE(Shows(vis->VisualPB, block2));
    PlotColouring blocks = c;
    blocks.blocks.assign(static_cast<std::size_t>(VarShape().shape2.consensus->nLM()), 2);
    w->SetColouring(blocks);
    vis->VisualPB->repaint();
    Settle();
    EXPECT_TRUE(Shows(vis->VisualPB, block2));
    w->close();
    Settle();
}

TEST(ColouredWindows, TheConsensusWindowColoursTheBlocksAndNamesTheSpecimenOfAPoint)
{
    Host host;
    Answers answers;
    PlotSettings settings(host.SettingsFile());
    ConsensusPlotInput input = VarShape().ConsensusInput();
    input.shape2.colouring = PapioninColouring();
    input.shape2.colouring.blocks.assign(static_cast<std::size_t>(VarShape().shape2.consensus->nLM()), 1);
    // Only the first landmark is in block 2, the others stay in block 1, so the colour looked for
    // below has to come from that single landmark.
    input.shape2.colouring.blocks[0] = 2;
    QPointer<TconsensusF> w = new TconsensusF(host, settings.ConsensusOptions(), input, nullptr, answers.Plot());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->plot_consen();
    Settle();
    const TOptionsConsen& o = settings.ConsensusOptions();
    PlotBox* box = w->findChild<PlotBox*>(QStringLiteral("ConsensusPB"));
    ASSERT_NE(box, nullptr);
    box->repaint();
    Settle();
    EXPECT_TRUE(Shows(box, BlockColour(o.BlockColors, 2, Qt::black)));
    // With the specimens' points shown, a tip names a specimen with a
    // landmark under the pointer; away from them, none.
    ASSERT_TRUE(w->PointsMenu->isChecked());
    EXPECT_TRUE(w->PointTip(2, QPoint(2, 2)).isEmpty());
    QImage scratch(box->size(), QImage::Format_RGB32);
    QPainter p(&scratch);
    // Draws the same plot off screen, at the box's size and with the same options, only to get the
    // scaling that turns landmarks into pixels of the box.
    const DrawnPlot drawn = DrawConsensusPlot(p, box->width(), box->height(), PaperCanvas(16777215), input.shape2, o,
                                              {true, false, true});
    const TdataList& aligned = *input.shape2.aligned;
    const Txy& first = *aligned.begin()->get()->xy();
    const Ticoords at = ToScreen(drawn.scaling, first.data()[5].x, first.data()[5].y);
    const QString tip = w->PointTip(2, {at.x, at.y});
    // Landmarks of several specimens may overlap at this pixel, and which of them the tip names is
    // left open. So the set gathers the tip of each specimen with a landmark within radius + 3
    // pixels, and the tip has to be one of them.
    std::set<QString> near;
    int k = 0;
    for (const auto& specimen : aligned) {
        const Txy& xy = *specimen->xy();
        for (int i = 0; i < xy.n(); ++i) {
            const Ticoords q = ToScreen(drawn.scaling, xy.data()[i].x, xy.data()[i].y);
            if (std::hypot(q.x - at.x, q.y - at.y) <= o.radius + 3)
                near.insert(ExpectedTip(input.shape2.colouring, k));
        }
        // `k` follows the order of the aligned specimens, which must be that of `specimenIds` for
        // the names to match.
        ++k;
    }
    EXPECT_TRUE(near.count(tip)) << tip.toStdString();
    EXPECT_EQ(box->TipAt({at.x, at.y}), tip);
    // The item was checked, so this switches the points off; with no points to see, the same pixel
    // has no tip.
    w->PointsMenu->trigger();
    EXPECT_TRUE(w->PointTip(2, {at.x, at.y}).isEmpty());
    w->close();
    Settle();
}

TEST(ColouredWindows, TheOptionsDialogsEditTheColoursAndMarksOfGroupsAndBlocks)
{
    Host host;
    Answers answers;
    PlotSettings settings(host.SettingsFile());
    QPointer<TLRcorrF> w =
        new TLRcorrF(host, settings.LRcorrOptions(), VarShape().LRcorrInput(), nullptr, answers.Plot());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->OptionsMenu->trigger();
    Settle();
    TYXPlotOpF* op = w->OptionsDialog();
    ASSERT_NE(op, nullptr);
    ASSERT_NE(op->GroupsBox, nullptr);
    EXPECT_EQ(op->GroupsBox->colourButtons[0]->Color().name(), "#e69f00");
    EXPECT_EQ(op->GroupsBox->markerCombos[3]->currentText(), "Diamond");
    answers.color = QColor(1, 2, 3);
    // Button and combo names count from 1, the arrays from 0: GroupColorBtn3 changes
    // `GroupColors[2]`, GroupMarkerCombo2 `GroupMarkers[1]`.
    op->findChild<QPushButton*>(QStringLiteral("GroupColorBtn3"))->click();
    op->findChild<QComboBox*>(QStringLiteral("GroupMarkerCombo2"))->setCurrentText("Triangle down");
    op->ApplyBtn->click();
    Settle();
    // A fresh options object reads the settings file again, so this proves that Apply has saved
    // the values; the check of `settings` after it proves that the options in use changed as well.
    const TOptions_YX reread(host.SettingsFile(), "LRcorr");
    EXPECT_EQ(reread.GroupColors[2], PackedFromColor(QColor(1, 2, 3)));
    EXPECT_EQ(MarkerShapeOf(reread.GroupMarkers[1]), MarkerShape::TriangleDown);
    EXPECT_EQ(settings.LRcorrOptions().GroupColors[2], PackedFromColor(QColor(1, 2, 3)));
    op->CancelBtn->click();
    w->close();
    Settle();

    ConsensusPlotInput input = VarShape().ConsensusInput();
    QPointer<TconsensusF> c = new TconsensusF(host, settings.ConsensusOptions(), input, nullptr, answers.Plot());
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c));
    c->ShowOptions();
    Settle();
    TconsensusOpF* cop = c->consensusOpF();
    ASSERT_NE(cop, nullptr);
    answers.color = QColor(9, 8, 7);
    cop->findChild<QPushButton*>(QStringLiteral("BlockColorBtn1"))->click();
    // A new answer for the second button, so that a mix-up of group and block colours would show
    // in the values read back.
    answers.color = QColor(4, 5, 6);
    cop->findChild<QPushButton*>(QStringLiteral("GroupColorBtn8"))->click();
    cop->ApplyBtn->click();
    Settle();
    const TOptionsConsen consen(host.SettingsFile());
    EXPECT_EQ(consen.BlockColors[0], PackedFromColor(QColor(9, 8, 7)));
    EXPECT_EQ(consen.GroupColors[7], PackedFromColor(QColor(4, 5, 6)));
    cop->CancelBtn->click();
    c->close();
    Settle();
}

} // namespace
} // namespace korvane
