// The blocks of one configuration through the main window: the third mode
// button, the load buttons' captions, the options that do not apply greyed,
// the re-fit item and the pair dialog, and the displays of the results.

#include "gui_test_support.h"

#include "drawing/plotcolouring.h"
#include "gui/plotwindows.h"
#include "io/partition.h"
#include "plots/consensusf.h"
#include "plots/consensusopf.h"
#include "plots/lrcorrf.h"
#include "plots/ordvisf.h"
#include "plots/plsordopf.h"
#include "plots/varvectf.h"
#include "plots/yxplotopf.h"
#include "plots/plsordf.h"
#include "ui/blockpair.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>

#include <fstream>

namespace korvane::test {
namespace {

using test::Shows;

using Blocks = MainWindowTest;

// A partition of the skull's 70 landmarks written as a partition file.
std::string WritePartition(const QTemporaryDir& dir, const char* name, const char* blocks)
{
    const std::string path = QDir(dir.path()).filePath(QString::fromUtf8(name)).toStdString();
    const LandmarkPartition p = ParsePartition(blocks, 70);
    std::ofstream out(path);
    for (int b : p.blockOf)
        out << b << "\n";
    return path;
}

TEST_F(Blocks, AnAnalysisOfTheModulesOfTheSkullThroughTheWindow)
{
    Click(Control::BlocksRB);
    EXPECT_TRUE(session().state().options.Within());
    EXPECT_EQ(window->ControlWidget(Control::ReadVariables1Btn)->property("text").toString(), "Partition");
    EXPECT_EQ(window->ControlAction(Control::ReadvarMenu)->text(), "Open partition file...");
    for (Control off : {Control::StandardizevariablesMenu, Control::StandardizePartialWarpsMenu,
                        Control::AlphaZeroMenu, Control::AlphaOtherMenu, Control::IncludeUniformMenu})
        EXPECT_FALSE(ShownEnabled(off)) << ControlName(off);
    EXPECT_TRUE(ShownEnabled(Control::RefitMenu));
    EXPECT_TRUE(window->ControlAction(Control::RefitMenu)->isChecked());

    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_modules.txt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    ClickWithFile(Control::Openlinks2Menu, Example("papionin_links.qmt"));
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_FALSE(ShownEnabled(Control::PairMenu)); // two blocks: the pair is theirs
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn, Control::PermutationTestBtn})
        Click(c);
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    ASSERT_NE(session().state().withinTest, nullptr);
    EXPECT_TRUE(Reported(QStringLiteral("--- Blocks of one configuration ---")));
    EXPECT_TRUE(Reported(QStringLiteral("Block 2 (16 landmarks): 30 33 34 35 37 39 40 41 47 49 51 65 66 67 68 69")));
    // Extended statistics of the pair, in the words of the blocks.
    ASSERT_TRUE(ShownEnabled(Control::ExtendedstatisticsMenu));
    window->ControlAction(Control::ExtendedstatisticsMenu)->trigger();
    Settle();
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    ASSERT_NE(session().state().extended, nullptr);
    EXPECT_TRUE(Reported(QStringLiteral("RV coefficient of blocks 1 and 2 =   0.866984")));
    ExpectWindowMirrorsSession(*window, "Blocks after the permutation test");

    // The displays of the whole configuration and of the paired scores, and
    // the prediction of a picked position.
    for (Control c : {Control::PlotConsensusBtn, Control::CorrVectBtn, Control::OrdinationsBtn})
        Click(c);
    PlotWindows& plots = *window->plotWindows();
    EXPECT_NE(plots.consensusF(), nullptr);
    EXPECT_NE(plots.LRcorrF(), nullptr);
    TPLSOrdF* ord = plots.PLSOrdF();
    ASSERT_NE(ord, nullptr);
    ord->PointsSB->click();
    Settle();
    EXPECT_NE(ord->OrdVisF(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();

    // The consensus and the predicted configurations draw each block's
    // landmarks in its colour; the blocks name the windows' parts.
    PlotSettings& settings = *plots.Settings();
    const QColor none(Qt::black);
    for (int k : {1, 2}) {
        plots.consensusF()->ConsensusPB()->repaint();
        EXPECT_TRUE(Shows(plots.consensusF()->ConsensusPB(), BlockColour(settings.ConsensusOptions().BlockColors, k, none)))
            << "consensus, block " << k;
        TOrdVisF* vis = ord->OrdVisF();
        vis->VisualPB->repaint();
        EXPECT_TRUE(Shows(vis->VisualPB, BlockColour(settings.OrdVisOptions().BlockColors, k, none)))
            << "visualisation, block " << k;
    }
    EXPECT_EQ(ord->Colouring().blocks, session().state().partition->blockOf);
    EXPECT_TRUE(ord->VariablesGB->title().startsWith(QStringLiteral("Block 1, r="))) << ord->VariablesGB->title().toStdString();
    EXPECT_TRUE(ord->ShapesGB->title().startsWith(QStringLiteral("Block 2, r="))) << ord->ShapesGB->title().toStdString();
    EXPECT_EQ(ord->VariableLab->text(), QStringLiteral("Block 1 pos."));
    EXPECT_EQ(ord->ShapeLab->text(), QStringLiteral("Block 2 pos."));
    EXPECT_EQ(ord->SaveShapeProjMenu->text(), QStringLiteral("Block 2 projections..."));
    EXPECT_EQ(ord->OrdVisF()->VariablesBox->title(), QStringLiteral("Block 1 visualization"));
    EXPECT_EQ(ord->OrdVisF()->ShapesBox->title(), QStringLiteral("Block 2 visualization"));
    EXPECT_EQ(plots.LRcorrF()->windowTitle(), QStringLiteral("Correlation between block 1 and block 2 vectors"));

    // A typed position of block 2 (its largest score on the first
    // dimension) moves the prediction; the blocks keep their colours.
    const double most = session().state().within->pls.scores.Scores2Max->geti(1);
    ord->ShapeVisPointEdit->setText(QString::number(most, 'f', 6) + QStringLiteral(",0"));
    QTest::keyClick(ord->ShapeVisPointEdit, Qt::Key_Return);
    Settle();
    EXPECT_DOUBLE_EQ(ord->Ordination().ShapePos().x, std::stod(QString::number(most, 'f', 6).toStdString()));
    ord->OrdVisF()->VisualPB->repaint();
    EXPECT_TRUE(Shows(ord->OrdVisF()->VisualPB, BlockColour(settings.OrdVisOptions().BlockColors, 2, none)));

    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        const std::pair<QWidget*, const char*> shots[] = {{window.get(), "main"},
                                                          {plots.consensusF(), "consensus"},
                                                          {plots.LRcorrF(), "lrcorr"},
                                                          {ord, "ordination"},
                                                          {ord->OrdVisF(), "visualisation"}};
        for (const auto& [w, name] : shots) {
            if (!w)
                continue;
            w->raise();
            QTest::qWait(200);
            Settle();
            EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/blocks-") + QLatin1String(name) +
                                       QStringLiteral(".png")));
        }
    }

    // The re-fit item drops the test and the windows stay on the PLS.
    Click(Control::RefitMenu);
    EXPECT_FALSE(window->ControlAction(Control::RefitMenu)->isChecked());
    EXPECT_EQ(session().state().withinTest, nullptr);
    EXPECT_NE(session().state().within, nullptr);
    EXPECT_NE(plots.PLSOrdF(), nullptr);
    // A new partition closes the windows of the results it drops.
    ClickWithFile(Control::ReadvarMenu, Example("papionin_modules.txt"));
    EXPECT_EQ(session().state().within, nullptr);
    Settle();
    EXPECT_EQ(plots.PLSOrdF(), nullptr);
    EXPECT_EQ(plots.LRcorrF(), nullptr);
    EXPECT_NE(plots.consensusF(), nullptr);

    // The consensus is the same for any partition: its window stays and
    // colours the blocks of the new one.
    const QColor block3 = BlockColour(settings.ConsensusOptions().BlockColors, 3, Qt::black);
    EXPECT_FALSE(Shows(plots.consensusF()->ConsensusPB(), block3));
    ClickWithFile(Control::ReadvarMenu, WritePartition(workDir, "three.txt", "1-29/30-45/46-70"));
    Settle();
    ASSERT_NE(plots.consensusF(), nullptr);
    plots.consensusF()->ConsensusPB()->repaint();
    EXPECT_TRUE(Shows(plots.consensusF()->ConsensusPB(), block3));
}

TEST_F(Blocks, ThePairDialogTakesTwoDifferentBlocks)
{
    // Three blocks of the skull.
    const std::string path = WritePartition(workDir, "three.txt", "1-29/30-45/46-70");
    Click(Control::BlocksRB);
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    ClickWithFile(Control::ReadVariables1Btn, path);
    ASSERT_TRUE(ShownEnabled(Control::PairMenu));
    int refusals = 0;
    WhenModal<TBlockPairF>([&](TBlockPairF& d) {
        EXPECT_EQ(d.windowTitle(), "Pair of blocks (1 to 3)");
        EXPECT_EQ(d.Block1Edit()->maximum(), 3);
        d.Block1Edit()->setValue(3);
        d.Block2Edit()->setValue(3);
        d.OKBtn()->click(); // refused: the dialog stays
        refusals = static_cast<int>(boxes.boxes.size());
        EXPECT_TRUE(d.isVisible());
        d.Block2Edit()->setValue(2);
        d.OKBtn()->click();
    });
    Click(Control::PairMenu);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(session().state().options.pair1, 2);
    EXPECT_EQ(session().state().options.pair2, 3);
    // The dimensions dialog offers what the pair allows.
    EXPECT_EQ(session().DimensionsRequest().nmax, 32);
    Click(Control::ConsensusBtn);
    Click(Control::PLSBtn);
    ASSERT_NE(session().state().within, nullptr);
    EXPECT_EQ(session().state().within->pair1, 2);
    EXPECT_TRUE(Reported(QStringLiteral("--- r-PLS of every pair of blocks ---")));
}

} // namespace
} // namespace korvane::test
