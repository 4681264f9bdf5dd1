// Groups of specimens in the main window: File -> Read groups with its
// column dialog, Actions -> Compare groups, and the Options items "Remove
// group differences" and "Size correction".

#include "gui_test_support.h"
#include "gui/groupcolumn.h"
#include "drawing/analysisplots.h"
#include "gui/plotwindows.h"
#include "plots/plsordf.h"

#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Adds to the main window fixture a scripted answer to the column question and a record of what
// was offered, so that reading groups runs from the menu without a dialog blocking the test.
class Groups : public MainWindowTest {
protected:
    // The window again, its column dialog answered with `column`.
    void StartAnswering(std::optional<std::string> answer)
    {
        // SetUp has already built a window with the standard hooks. Hooks are handed over at
        // construction, so that window is dropped and a new one built on the same settings folder.
        window.reset();
        MainWindowHooks hooks = Hooks();
        // An empty answer stands for a cancelled dialog. The choices are recorded before
        // answering, so a cancelled question is counted too.
        hooks.groupColumn = [this, answer](QWidget*, const GroupColumnChoices& c) {
            offered.push_back(c);
            return answer;
        };
        window = std::make_unique<TkorvaneF>(Places(), hooks);
        window->show();
        Settle();
    }
    void Shoot(QWidget* w, const char* name)
    {
        // For a look at the window: KORVANE_SCREENSHOTS names a folder.
        if (const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !folder.isEmpty())
            w->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
    }
    // One entry per column question, in order; StartAnswering does not clear it.
    std::vector<GroupColumnChoices> offered;
};

TEST_F(Groups, ReadGroupsAndCompareGroupsFromTheMenus)
{
    StartAnswering("clade");
    const std::string groups = Example("papionin_groups.csv");
    // Groups can be read once variables and data are loaded, not before.
    EXPECT_FALSE(ShownEnabled(Control::ReadGroupsMenu));
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    ASSERT_TRUE(ShownEnabled(Control::ReadGroupsMenu));
    EXPECT_FALSE(ShownEnabled(Control::WithinGroupsMenu));

    ClickWithFile(Control::ReadGroupsMenu, groups);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].columns, (std::vector<std::string>{"id", "genus", "clade", "species"}));
    // Counted from 0 over all columns including the identifiers, so 1 is "genus". The scripted
    // answer "clade" differs from it, which shows that the answer is used and not the
    // preselection.
    EXPECT_EQ(offered[0].initial, 1);
    EXPECT_TRUE(Reported(QString::fromStdString("Groups read from " + groups + ", column \"clade\": 4 groups")));
    EXPECT_TRUE(ShownEnabled(Control::WithinGroupsMenu));
    // Groups alone are not enough: comparing them also waits for a PLS result.
    EXPECT_FALSE(ShownEnabled(Control::CompareGroupsMenu));
    window->ControlAction(Control::ViewreportMenu)->trigger();
    Settle();
    Shoot(window->zelLstF(), "read-groups-report.png");
    if (auto* file = window->menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu"))) {
        file->popup(QPoint(0, 0));
        Shoot(file, "file-menu.png");
        file->hide();
    }

    // The order matters, as each click is ignored while its control is disabled.
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    ASSERT_TRUE(ShownEnabled(Control::CompareGroupsMenu));
    // Variable 2 does not vary within one clade: the comparison is refused
    // by name, and nothing is kept.
    Click(Control::CompareGroupsMenu);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("In group Cercocebus-Mandrillus, variable Macaca does not vary.")));
    EXPECT_FALSE(session().state().groupComparison);
    // Emptied so that the check for no boxes further down speaks of the second comparison alone.
    boxes.boxes.clear();
    // The first variable alone.
    session().SelectVariables({1});
    Settle();
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    // The three steps were run again for the new selection, and the comparison is on offer once
    // more.
    ASSERT_TRUE(ShownEnabled(Control::CompareGroupsMenu));
    Click(Control::CompareGroupsMenu);
    EXPECT_TRUE(Reported(QStringLiteral("..... Compare groups .....")));
    // On failure the message shows the last eight report lines and the first box's text, where a
    // refusal would give its reason.
    ASSERT_TRUE(session().state().groupComparison)
        << ReportLines().mid(ReportLines().size() - 8).join(QLatin1Char('\n')).toStdString()
        << (boxes.boxes.empty() ? QString() : boxes.boxes[0].text).toStdString();
    EXPECT_EQ(session().state().groupComparison->groups.size(), 4u);
    EXPECT_TRUE(boxes.boxes.empty());
    ExpectWindowMirrorsSession(*window, "after Compare groups");
    Shoot(window->zelLstF(), "compare-groups-report.png");
    if (auto* actions = window->menuBar()->findChild<QMenu*>(QStringLiteral("ActionsMenu"))) {
        // popup() returns at once, unlike exec(), so the open menu can be grabbed and then hidden.
        actions->popup(QPoint(0, 0));
        Shoot(actions, "actions-menu.png");
        actions->hide();
    }

    // Each option is ticked and makes the PLS stale.
    for (Control option : {Control::WithinGroupsMenu, Control::SizeCorrectMenu}) {
        // The first option stays ticked when the second is clicked, so the last PLS runs with
        // both. Clicking PLS alone is enough to bring Compare groups back; consensus and partial
        // warps are not repeated.
        Click(option);
        EXPECT_TRUE(window->ControlAction(option)->isChecked());
        EXPECT_TRUE(ShownEnabled(Control::PLSBtn));
        EXPECT_FALSE(ShownEnabled(Control::CompareGroupsMenu));
        Click(Control::PLSBtn);
        EXPECT_TRUE(ShownEnabled(Control::CompareGroupsMenu));
    }
    EXPECT_TRUE(Reported(QStringLiteral("..... Compute PLS within groups .....")));
    if (auto* options = window->menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"))) {
        options->popup(QPoint(0, 0));
        Shoot(options, "options-menu-groups.png");
        options->hide();
    }
    ExpectWindowMirrorsSession(*window, "after the groups' options");
}

TEST_F(Groups, TheWindowsOfTheResultsKnowTheGroupsAndTheSpecimens)
{
    // The groups read colour the ordination and the correlation plot, and
    // the specimens are named by their identifiers; without groups the
    // identifiers are there all the same.
    for (const bool withGroups : {false, true}) {
        SCOPED_TRACE(withGroups ? "groups read" : "no groups");
        // A fresh window for each pass, so the pass with groups starts from an empty session.
        StartAnswering("clade");
        ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
        ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
        if (withGroups)
            ClickWithFile(Control::ReadGroupsMenu, Example("papionin_groups.csv"));
        for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn, Control::CorrVectBtn,
                          Control::OrdinationsBtn})
            Click(c);
        PlotWindows& plots = *window->plotWindows();
        ASSERT_NE(plots.PLSOrdF(), nullptr);
        ASSERT_NE(plots.LRcorrF(), nullptr);
        // Taken from the state through the plot's input function, while the ordination's colouring
        // is read from its open window; both must agree on groups and identifiers.
        const PlotColouring correlations = LRcorrInput(session().state()).colouring;
        for (const PlotColouring* c : {&plots.PLSOrdF()->Colouring(), &correlations}) {
            EXPECT_EQ(c->HasGroups(), withGroups);
            // Checked fatally because the next line reads the first element.
            ASSERT_EQ(c->specimenIds.size(), 67u);
            EXPECT_EQ(c->specimenIds[0], "Cercocebus_agilis_1");
        }
        if (withGroups) {
            // Index 3 is the last of the four clades. The groups are looked at in this pass alone,
            // since the other has none to read.
            EXPECT_EQ(plots.PLSOrdF()->Colouring().groups->names[3], "Macacina");
        }
    }
}

TEST_F(Groups, ACancelledColumnDialogReadsNothing)
{
    StartAnswering(std::nullopt);
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    ClickWithFile(Control::ReadGroupsMenu, Example("papionin_groups.csv"));
    // The question was asked, so it is the empty answer that kept the groups out, not a command
    // that never ran.
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_FALSE(session().state().groups);
    EXPECT_FALSE(Reported(QStringLiteral("..... Groups .....")));
}

TEST_F(Groups, TheColumnDialogListsTheColumnsAfterTheIdentifiersTheSecondFirst)
{
    QStringList listed;
    QString current;
    // Set up before AskGroupColumn, which blocks until its dialog closes. This test meets the real
    // dialog, not the scripted hook, and reads the preselected entry before changing it.
    WhenModal<QInputDialog>([&](QInputDialog& d) {
        listed = d.comboBoxItems();
        current = d.textValue();
        d.setTextValue(QStringLiteral("species"));
        d.accept();
    });
    const std::optional<std::string> chosen =
        AskGroupColumn(window.get(), {{"id", "genus", "clade", "species"}, 1});
    // "id" is left out of the list, so column 1 of the choices appears as the first entry,
    // "genus", and is the one preselected.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("genus"), QStringLiteral("clade"), QStringLiteral("species")}));
    EXPECT_EQ(current, QStringLiteral("genus"));
    // The result is the column's name, not its position.
    EXPECT_EQ(chosen, std::optional<std::string>("species"));
}

} // namespace
} // namespace korvane::test
