// The main window with the landmark files of other programs: the TPS
// option in the Options menu, and a TPS file opened through the window.
#include "gui_test_support.h"
#include "common/test_support.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>

using namespace korvane;
using namespace korvane::test;

namespace {
using LandmarkFiles = MainWindowTest;
}

TEST_F(LandmarkFiles, CurvePointsAsLandmarksIsAnOptionsMenuItemAppliedFromTheNextLoad)
{
    QAction* item = window->ControlAction(Control::CurvesAsLandmarksMenu);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Use curve points as landmarks"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    auto* options = window->menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->actions().contains(item));
    // For a look at the menu: KORVANE_SCREENSHOTS names a folder for the picture.
    if (const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !folder.isEmpty()) {
        options->popup(QPoint(0, 0));
        options->grab().save(folder + QStringLiteral("/options-menu.png"));
        options->hide();
    }

    const std::string tps = DataPath("io/layouts/curves_only.tps");
    ClickWithFile(Control::ReadData2Btn, tps);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Use curve points as landmarks")));

    Click(Control::CurvesAsLandmarksMenu);
    EXPECT_TRUE(item->isChecked());
    ClickWithFile(Control::ReadData2Btn, tps);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(Reported(QStringLiteral("There are 3 specimens with 4 landmarks in data 2.")));

    Click(Control::CurvesAsLandmarksMenu);
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(Reported(QStringLiteral("Curve points of TPS files are no longer landmarks from the next data file "
                                        "read; the data already read stay as they are.")));
    EXPECT_EQ(session().state().Shape2.nLM, 4);
}

// A result saved onto the data file the analysis read (the user agreed in
// the dialog): the report keeps that the input was replaced. A result saved
// elsewhere adds no such line.
TEST_F(LandmarkFiles, SavingOntoTheDataFileIsNotedInTheReport)
{
    const QString data = workDir.path() + "/papionin.zel";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Example("papionin.zel")), data));
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, data.toStdString());
    Click(Control::ConsensusBtn);
    ClickWithFile(Control::SaveConsensusMenu, (workDir.path() + "/consensus.zel").toStdString());
    EXPECT_TRUE(ReportLines().filter(QStringLiteral("was replaced by the saved result")).isEmpty());
    // Another spelling of the same file.
    const QString chosen = workDir.path() + "/./papionin.zel";
    ClickWithFile(Control::SaveConsensusMenu, chosen.toStdString());
    EXPECT_TRUE(Reported(chosen + ", the data file of this analysis, was replaced by the saved result."))
        << ReportLines().join('\n').toStdString();
    QFile saved(data);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("ID=Consensus (Data=")); // the consensus, now
}
