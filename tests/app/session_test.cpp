// The analysis session: what each command does to the analysis state, the
// report and the enabled state of the main window's controls.
#include "app/session_test_support.h"
#include "model/numfmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace korvane;
using korvane::test::AppData;
using korvane::test::DataPath;

namespace {

// The controls whose enabled state the commands move.
const Control kTracked[] = {
    Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn, Control::PermutationTestBtn,
    Control::PlotConsensusBtn, Control::CorrVectBtn, Control::VariablesVectorsBtn, Control::OrdinationsBtn,
    Control::SelectVarsMenu, Control::SaveConsensusMenu, Control::SaveAligneddataMenu, Control::SaveWMenu,
    Control::SaveStandarddeviationsofpartialwaprsMenu, Control::SaveVariablesVectorsMenu,
    Control::SaveShapeVectorsMenu, Control::SaveProjectionsofvariablesMenu, Control::SaveProjectionsofshapesMenu,
    Control::cosrhoMenu, Control::N1Menu, Control::OrthogonalMenu, Control::StereographicMenu,
    Control::IncludeUniformMenu, Control::AlphaZeroMenu, Control::AlphaOtherMenu,
};

// Builds a canonical form of the window's state: the names come out in the order of kTracked,
// whatever order the commands enabled them in, so two states can be compared as plain strings. An
// expected string that lists the right names in another order fails.
std::string EnabledSet(const ControlTable& c)
{
    std::string out;
    for (Control t : kTracked)
        if (c.Enabled(t)) {
            // The blank goes before each name but the first, so the string has no blank at either
            // end and an empty state gives an empty string.
            if (!out.empty())
                out += ' ';
            out += ControlName(t);
        }
    return out;
}

// Rules that hold in every state: a command's button and menu item agree,
// and two items are never enabled.
void ExpectInvariants(const ControlTable& c)
{
    for (Command cmd : {Command::Consensus, Command::PartialWarps, Command::PLS, Command::PermutationTests,
                        Command::PlotConsensus, Command::CorrVect, Command::Ordinations, Command::LoadBlock1,
                        Command::LoadData2}) {
        // The pair holds the button first and the menu item second; the loop over all controls
        // below relies on the same order when it takes element 1 as the item.
        auto [button, item] = CommandControls(cmd);
        EXPECT_EQ(c.Enabled(button), c.Enabled(item)) << ControlName(button);
    }
    EXPECT_FALSE(c.Enabled(Control::VarVsVectorsMenu));
    EXPECT_FALSE(c.Enabled(Control::PrincipalwarpsMenu));
    // Extended statistics reads what the permutation test reads, unless the
    // blocks are group-centred or size-corrected.
    if (!c.Checked(Control::WithinGroupsMenu) && !c.Checked(Control::SizeCorrectMenu)) {
        // With either option checked nothing is asserted about the item, because group centring
        // and size correction may separate it from the permutation test.
        EXPECT_EQ(c.Enabled(Control::ExtendedstatisticsMenu), c.Enabled(Control::PermutationTestBtn));
    }
    // Groups are compared on the current PLS result.
    if (c.Enabled(Control::CompareGroupsMenu)) {
        // The rule runs one way only: comparing groups needs a PLS result, but a PLS result does
        // not have to offer the comparison, for instance when no groups have been read.
        EXPECT_TRUE(c.Enabled(Control::PermutationTestBtn));
    }
    // Every other control is enabled in every state, so the tracked set
    // below is the whole enabled state of the window.
    for (int i = 0; i < kControlCount; ++i) {
        // The cast relies on the enumeration running from 0 to kControlCount - 1 without gaps, so
        // a control added to it is covered here at once and has to be either tracked or enabled in
        // each state checked.
        const auto control = static_cast<Control>(i);
        bool tracked = std::find(std::begin(kTracked), std::end(kTracked), control) != std::end(kTracked);
        // The menu items of these commands are not in kTracked; they count as tracked because the
        // first loop has already tied them to their buttons. LoadBlock1 and LoadData2 are left out
        // of this list on purpose of the rule below: their controls must stay enabled throughout.
        for (Command cmd : {Command::Consensus, Command::PartialWarps, Command::PLS, Command::PermutationTests,
                            Command::PlotConsensus, Command::CorrVect, Command::Ordinations})
            tracked = tracked || CommandControls(cmd)[1] == control;
        // The groups' items have the rules above.
        for (Control g : {Control::ExtendedstatisticsMenu, Control::ReadGroupsMenu, Control::WithinGroupsMenu,
                          Control::CompareGroupsMenu, Control::SizeCorrectMenu})
            tracked = tracked || control == g;
        // The items of the blocks of one configuration are offered in that
        // mode only (checked with it); the other modes never offer them.
        if (control == Control::RefitMenu || control == Control::PairMenu) {
            // These two are expected to be disabled, so the loop has to leave them here; the
            // general check below would demand that they are enabled.
            EXPECT_FALSE(c.Enabled(control)) << ControlName(control);
            continue;
        }
        // The two items excluded here are the ones asserted to be disabled near the top of the
        // function.
        if (!tracked && control != Control::VarVsVectorsMenu && control != Control::PrincipalwarpsMenu) {
            EXPECT_TRUE(c.Enabled(control)) << ControlName(control);
        }
    }
}

// Adds the enabled state to the shared harness. Reading it through Enabled() also runs
// ExpectInvariants, so each comparison of the state checks the general rules too. It does not
// depend on the test framework's fixture class, which lets a test create a second, independent
// session next to its own.
struct Harness : test::SessionHarness {
    std::string Enabled() const
    {
        ExpectInvariants(s.controls());
        return EnabledSet(s.controls());
    }
};

// Joins the harness to the framework's fixture. GoogleTest constructs a new object for each test,
// so the session, the report, the recorded errors and the queued dialog answers start afresh and
// the tests may run in any order.
struct SessionFixture : ::testing::Test, Harness {};

// The names follow the order of kTracked and contain no command, so a button's name and a blank
// can be put in front of them to form a valid result of EnabledSet, as in "ConsensusBtn " +
// kOptions.
const std::string kOptions = "cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
                             "AlphaZeroMenu AlphaOtherMenu";

} // namespace

TEST_F(SessionFixture, StartsWithEveryComputationDisabled)
{
    // The comparison is exact: beyond the seven option items, no tracked button, save item or
    // variable selection may be enabled before data are loaded.
    EXPECT_EQ(Enabled(), kOptions);
    const ControlTable& c = s.controls();
    EXPECT_TRUE(c.Checked(Control::VarShapeRB));
    EXPECT_FALSE(c[Control::Openlinks1Menu].visible);
    EXPECT_TRUE(c.Checked(Control::IncludeUniformMenu));
    EXPECT_TRUE(c.Checked(Control::StandardizevariablesMenu));
    EXPECT_TRUE(c.Checked(Control::AlignreferenceMenu));
    EXPECT_TRUE(c.Checked(Control::N1Menu));
    EXPECT_TRUE(c.Checked(Control::OrthogonalMenu));
    EXPECT_TRUE(c.Checked(Control::DecimalMenuPeriod));
    EXPECT_EQ(s.state().options.scaling, TScaleAlignedMethod::UnitCentroidSize);
    EXPECT_EQ(s.state().options.projection, TProjectionMethod::Orthogonal);
    EXPECT_EQ(s.state().options.permutations, 99);
    // 0 means that no number of dimensions has been chosen. The dialog then proposes its upper
    // limit, such as 3 with three variables, as DimensionsAndPermutationsDialogs checks.
    EXPECT_EQ(s.state().options.dimensions, 0);
    EXPECT_EQ(s.state().options.uniformMethod, TUniformMethod::uni_Bookstein96);
}

// The enabled state of the window after every step of a Var/Shape analysis
// in which inputs and options change under computed results. A command that
// computes from, shows or saves a result is enabled exactly while that
// result is present and matches the current data and options; only the
// command that computes it again brings it back.
TEST_F(SessionFixture, EnabledStatesThroughAVarShapeAnalysis)
{
    // One entry of the sequence below. The steps build on each other in a single session: each
    // runs on the state the previous one left, so removing or moving an entry changes what the
    // later ones have to expect.
    struct Step {
        const char* what;
        std::function<void()> run;
        // Holds the complete set, not just the changes, so a control that wrongly stays enabled
        // fails the step just as a missing one does.
        const char* enabled; // every enabled control among kTracked, in its order
    };
    // The four items from cosrhoMenu to StereographicMenu leave the set with the first partial
    // warps. A cleared option, a new consensus or a failed load does not bring them back; they
    // return when the data are loaded again. The two alpha items disappear only while the partial
    // warps are standardized.
    const Step steps[] = {
        {"start", [] {},
         "cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"load variables", [&] { Load1("vars.qmt"); },
         "SelectVarsMenu cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu AlphaZeroMenu "
         "AlphaOtherMenu"},
        {"load data", [&] { Load2("shapes.zel"); },
         "ConsensusBtn SelectVarsMenu cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"consensus", [&] { s.Consensus(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu cosrhoMenu N1Menu "
         "OrthogonalMenu StereographicMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"partial warps", [&] { s.PartialWarps(); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"PLS", [&] { s.PLS(); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu SaveWMenu SaveStandarddeviationsofpartialwaprsMenu "
         "SaveVariablesVectorsMenu SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
         "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"permutation tests", [&] { s.PermutationTests(); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu SaveWMenu SaveStandarddeviationsofpartialwaprsMenu "
         "SaveVariablesVectorsMenu SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
         "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        // The weight matrix and everything after it are out of date.
        {"include uniform cleared", [&] { s.ToggleIncludeUniform(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"partial warps again", [&] { s.PartialWarps(); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"PLS again", [&] { s.PLS(); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu SaveWMenu SaveStandarddeviationsofpartialwaprsMenu "
         "SaveVariablesVectorsMenu SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
         "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        // The PLS results are out of date; the weight matrix is not.
        {"standardize variables cleared", [&] { s.ToggleStandardizeVariables(); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"PLS unstandardized", [&] { s.PLS(); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu SaveWMenu SaveStandarddeviationsofpartialwaprsMenu "
         "SaveVariablesVectorsMenu SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
         "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"two variables selected", [&] { s.SelectVariables({1, 2}); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"PLS on two variables", [&] { s.PLS(); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu SaveWMenu SaveStandarddeviationsofpartialwaprsMenu "
         "SaveVariablesVectorsMenu SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
         "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        // Dimensions sends the user back to the partial warps whatever the answer.
        {"dimensions cancelled", [&] { Dimensions(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"standardize partial warps", [&] { s.ToggleStandardizePartialWarps(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu IncludeUniformMenu"},
        {"standardize partial warps cleared", [&] { s.ToggleStandardizePartialWarps(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"partial warps once more", [&] { s.PartialWarps(); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        // The superimposition reads "Align reference": the consensus is out of date.
        {"align reference cleared", [&] { s.ToggleAlignReference(); },
         "ConsensusBtn SelectVarsMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"consensus again", [&] { s.Consensus(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"partial warps after the consensus", [&] { s.PartialWarps(); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        // A file that cannot be used: the dataset is gone, and so is
        // everything computed from it.
        {"failed data load", [&] { Load2("one_specimen.zel"); },
         "SelectVarsMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"reload data", [&] { Load2("shapes.zel"); },
         "ConsensusBtn SelectVarsMenu cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"consensus of the reloaded data", [&] { s.Consensus(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu cosrhoMenu N1Menu "
         "OrthogonalMenu StereographicMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        // Consensus options changed after the consensus: it must be computed again.
        {"projection stereographic", [&] { s.SetProjection(TProjectionMethod::Stereographic); },
         "ConsensusBtn SelectVarsMenu cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"consensus stereographic", [&] { s.Consensus(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu cosrhoMenu N1Menu "
         "OrthogonalMenu StereographicMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
        {"Shape/Shape", [&] { s.ChooseShapeShape(); },
         "cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu"},
    };
    for (const Step& step : steps) {
        step.run();
        // The step is recognised by its text, so renaming "failed data load" in the table means
        // renaming it here. The other steps get an empty list, which makes an unexpected message
        // in any of them a failure.
        const std::vector<std::string> expectedErrors =
            std::string(step.what) == "failed data load" ? std::vector<std::string>{"Need at least two specimens!"}
                                                         : std::vector<std::string>{};
        EXPECT_EQ(errors.shown, expectedErrors) << step.what;
        EXPECT_TRUE(errors.defaults.empty()) << step.what;
        // The messages accumulate in the harness; without clearing them the one from the failed
        // load would be compared again in each later step.
        errors.shown.clear();
        // Enabled() returns a std::string, so this compares the characters and not the pointer
        // held in the step. The step's text in the failure message tells which point of the
        // sequence went wrong.
        EXPECT_EQ(Enabled(), step.enabled) << "after " << step.what;
    }
}

// Results that no longer match the data and options are neither tested nor
// saved, even when the command is called directly.
TEST_F(SessionFixture, StaleResultsAreNeitherTestedNorSaved)
{
    Load1("vars.qmt");
    Load2("shapes.zel");
    s.Consensus();
    s.PartialWarps();
    s.PLS();
    // Confirms that the results were complete before the option changes; otherwise the refusals
    // below would pass simply because nothing had been computed.
    ASSERT_TRUE(s.controls().CommandEnabled(Command::PermutationTests));
    s.ToggleIncludeUniform();
    // Counted after the toggle, so lines the toggle itself writes to the report are not mistaken
    // for output of the test.
    const std::size_t lines = report.lines.size();
    s.PermutationTests();
    EXPECT_EQ(report.lines.size(), lines) << "no test of the previous analysis";
    EXPECT_EQ(s.state().permutations, nullptr);
    const std::size_t asked = ui.requests.size();
    // The consensus and the aligned data are not in this list, since they do not depend on the
    // uniform component and stay current after the toggle.
    for (SaveItem item : {SaveItem::WeightMatrix, SaveItem::PWStdDev, SaveItem::Vectors1, SaveItem::Vectors2,
                          SaveItem::Scores1, SaveItem::Scores2}) {
        // Queues an answer for a dialog that should not open. If it did open, the request count
        // would rise and the save would go to a directory that does not exist.
        ui.files.push_back("/nonexistent/never-written.qmt");
        Save(item);
        // The answer was not used and would otherwise wait in the queue for the next item.
        ui.files.clear();
    }
    EXPECT_EQ(ui.requests.size(), asked) << "no save dialog for an item that is out of date";
    // The list holds pointers to member functions, called on the session through the .* operator.
    // All three display PLS results, which the toggle has put out of date, so none may reach the
    // user interface.
    for (auto show : {&Session::CorrelationsBetweenVectors, &Session::VariablesVsVectors, &Session::Ordinations})
        (s.*show)();
    EXPECT_TRUE(ui.shown.empty());
}

// The variables are read from QMT files only, so in Var/Shape mode the
// dialog opens on them; the shape datasets keep the zel files first.
TEST_F(SessionFixture, FirstLoadDialogOpensOnTheKindItReads)
{
    // No file name is queued, so the dialog ends as if cancelled. The request is recorded all the
    // same, and only its title and filter matter in this test.
    LoadBlock1();
    ASSERT_EQ(ui.requests.size(), 1u);
    EXPECT_EQ(ui.requests[0].title, "Matrix of variables");
    EXPECT_EQ(ui.requests[0].filter, "QMT files (*.QMT)|*.QMT|ZEL files (*.ZEL)|*.ZEL");
    LoadData2();
    // The requests accumulate, so the second dialog is element 1 and the one after the change of
    // mode is element 2.
    EXPECT_EQ(ui.requests[1].filter, "ZEL files (*.ZEL)|*.ZEL|TPS files (*.TPS)|*.TPS|CSV files (*.CSV *.CVS)|*.CSV;*.CVS|QMT files (*.QMT)|*.QMT");
    s.ChooseShapeShape();
    LoadBlock1();
    EXPECT_EQ(ui.requests[2].title, "Shape dataset 1");
    EXPECT_EQ(ui.requests[2].filter, "ZEL files (*.ZEL)|*.ZEL|TPS files (*.TPS)|*.TPS|CSV files (*.CSV *.CVS)|*.CSV;*.CVS|QMT files (*.QMT)|*.QMT");
}

TEST_F(SessionFixture, ShapeShapeRelabelsAndRunsTheSameSteps)
{
    s.ChooseShapeShape();
    const ControlTable& c = s.controls();
    EXPECT_EQ(s.state().options.mode, TAnalysisMode::ShapeShape);
    EXPECT_EQ(c[Control::ReadVariables1Btn].caption, "Data1");
    EXPECT_EQ(c[Control::ReadVariables1Btn].hint, "Load file containing\nshape dataset 1.");
    EXPECT_EQ(c[Control::ReadData2Btn].caption, "Data2");
    EXPECT_EQ(c[Control::ReadData2Btn].hint, "Load file containing\nshape dataset 2.");
    EXPECT_EQ(c[Control::ReadvarMenu].caption, "Open shape data1 file...");
    EXPECT_EQ(c[Control::ReadData2Menu].caption, "Open shape data2 file...");
    EXPECT_TRUE(c[Control::Openlinks1Menu].visible);
    EXPECT_EQ(c[Control::Openlinks1Menu].caption, "Open links1 file...");
    EXPECT_EQ(c[Control::Openlinks2Menu].caption, "Open links2 file...");
    // The change of mode alone enables no computation: the state is the same as that of a new
    // session.
    EXPECT_EQ(Enabled(), kOptions);

    // In this mode the first load reads a shape dataset instead of a matrix of variables, so
    // Consensus needs both datasets, whereas in Var/Shape mode dataset 2 is enough.
    Load1("shapes1.zel");
    EXPECT_EQ(Enabled(), kOptions) << "Consensus waits for dataset 2";
    EXPECT_TRUE(Reported("There are 8 specimens with 5 landmarks in data 1"));
    EXPECT_EQ(c[Control::Var_lab2].caption, "8 specimens with 5 landmarks");
    Load2("shapes.zel");
    EXPECT_EQ(Enabled(), "ConsensusBtn " + kOptions);
    // The answer has to be queued before the command runs, because the dialog takes it at that
    // moment.
    ui.files.push_back(AppData("links.qmt"));
    OpenLinks(1);
    EXPECT_EQ(s.state().Shape1.nLinks, 3);
    EXPECT_TRUE(Reported("Links 1 read from file: " + AppData("links.qmt")));
    EXPECT_TRUE(Reported("  3 links read"));
    s.Consensus();
    // Asserted, not just expected, because the partial warps that follow need the superimposition
    // of both datasets.
    ASSERT_NE(s.state().Shape1.superimposition, nullptr);
    ASSERT_NE(s.state().Shape2.superimposition, nullptr);
    s.PartialWarps();
    EXPECT_EQ(s.state().Shape1.nPW(), 6); // 2*(5-3) + 2 uniform columns
    // The same formula as for dataset 1 with six landmarks: 2*(6-3) + 2 uniform columns = 8.
    EXPECT_EQ(s.state().Shape2.nPW(), 8);
    s.PLS();
    EXPECT_TRUE(errors.shown.empty());
    // There are no variables in this mode, so the button stays disabled even with a current PLS
    // result, which enables it in Var/Shape mode.
    EXPECT_FALSE(c.Enabled(Control::VariablesVectorsBtn));
    EXPECT_EQ(c[Control::SaveVariablesVectorsMenu].caption, "Shape1 vectors...");
    EXPECT_EQ(c[Control::SaveShapeVectorsMenu].caption, "Shape2 vectors...");
    EXPECT_EQ(c[Control::SaveProjectionsofvariablesMenu].caption, "Projections of shape1...");
    EXPECT_EQ(c[Control::SaveProjectionsofshapesMenu].caption, "Projections of shape2...");
    EXPECT_TRUE(c.CommandEnabled(Command::PermutationTests));

    // Cancelling the links dialog removes the links read before.
    OpenLinks(1);
    // The first call used up the queued file name, so this call finds the queue empty and counts
    // as cancelled. The links go away, and the count and the matrix have to be reset together.
    EXPECT_EQ(s.state().Shape1.nLinks, 0);
    EXPECT_EQ(s.state().Shape1.Links, nullptr);

    s.ChooseVarShape();
    EXPECT_EQ(c[Control::ReadVariables1Btn].hint, "Load file containing\nthe  variables.");
    EXPECT_EQ(c[Control::ReadData2Btn].hint, "Load file containing\ncoordinate data for specimens");
    EXPECT_EQ(c[Control::Openlinks2Menu].caption, "Open links file");
    EXPECT_FALSE(c[Control::Openlinks1Menu].visible);
    // Going back to Var/Shape drops the shape data as well as the captions, so nothing loaded
    // under one mode is carried into the other.
    EXPECT_EQ(s.state().Shape2.Data, nullptr);
}

TEST_F(SessionFixture, InputChecksAndTheirMessages)
{
    // Exactly two specimens with three landmarks are accepted.
    Load2("two_specimens.zel");
    // The lower limit on both counts: two specimens and three landmarks must pass without a
    // message, while one specimen or two landmarks are refused in other tests.
    EXPECT_TRUE(errors.shown.empty());
    EXPECT_TRUE(s.controls().CommandEnabled(Command::Consensus));

    // One specimen is refused after the summary has been reported, and the
    // dataset is reset.
    Load2("one_specimen.zel");
    EXPECT_TRUE(Reported("There are 1 specimens with 3 landmarks in data 2."));
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0], "Need at least two specimens!");
    // The two specimens loaded just before are gone as well: a failed load does not fall back on
    // the earlier dataset, and Consensus is disabled with it.
    EXPECT_EQ(s.state().Shape2.Data, nullptr);
    EXPECT_FALSE(s.controls().CommandEnabled(Command::Consensus));

    // An empty file holds no specimens.
    errors.shown.clear();
    // Zero specimens take the same path as one and give the same message, with no separate error
    // for an empty file.
    Load2("empty.zel");
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0], "Need at least two specimens!");

    // A file the reader abandons is reported, naming the file.
    errors.shown.clear();
    Load2("abandoned.zel");
    ASSERT_EQ(errors.shown.size(), 1u);
    // Only the presence of the full path is checked, so the rest of the reader's message may
    // change without breaking this test.
    EXPECT_NE(errors.shown[0].find(AppData("abandoned.zel")), std::string::npos);
    EXPECT_EQ(s.state().Shape2.Data, nullptr);

    // A variables file with one column.
    Load1("one_var.qmt");
    // The count of one takes the singular "variable" in both the report and the caption, while the
    // caption names the variables before the specimens.
    EXPECT_TRUE(Reported("There are 8 specimens and 1 variable."));
    EXPECT_EQ(s.controls()[Control::Var_lab2].caption, "1 variable for 8 specimens");
    // With a single column in the file there is nothing to choose. This differs from selecting one
    // variable out of several, where the menu item stays enabled, as VariableSelection checks.
    EXPECT_FALSE(s.controls().Enabled(Control::SelectVarsMenu));
}

TEST_F(SessionFixture, SpecimenCountsMustMatchBeforePartialWarps)
{
    Load1("vars.qmt");
    Load2("shapes7.zel");
    // The consensus uses the shape data alone, so it succeeds although the counts differ; the
    // comparison is made when the partial warps are requested.
    s.Consensus();
    s.PartialWarps();
    // This message arrives in errors.defaults, not in errors.shown. The harness records the two
    // ways of reporting an error separately, and a test has to look in the right list.
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_EQ(errors.defaults[0], "Number of specimens in data\nand in variables do not match!");
    EXPECT_FALSE(s.controls().CommandEnabled(Command::PLS));

    // Cleared so that the count of one below refers to the Shape/Shape message alone.
    errors.defaults.clear();
    s.ChooseShapeShape();
    Load1("shapes.zel");
    Load2("shapes7.zel");
    s.Consensus();
    s.PartialWarps();
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_EQ(errors.defaults[0], "Number of specimens in data1\nand data2 do not match!");
    EXPECT_FALSE(s.controls().CommandEnabled(Command::PLS));
}

TEST_F(SessionFixture, ThreeDimensionalDataStopWithAClearMessage)
{
    Load1("vars.qmt");
    Load2("shapes3d.zel");
    s.Consensus();
    // The consensus accepts three-dimensional data, so the refusal checked below can only come
    // from the partial warps.
    ASSERT_TRUE(errors.shown.empty());
    s.PartialWarps();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_NE(errors.shown[0].find("two-dimensional landmarks"), std::string::npos);
    // The refused step leaves no partly built result behind, which is why PLS stays disabled.
    EXPECT_EQ(s.state().Shape2.warps, nullptr);
    EXPECT_FALSE(s.controls().CommandEnabled(Command::PLS));
}

TEST_F(SessionFixture, ConstantVariableStopsPLS)
{
    Load1("constant_var.qmt");
    Load2("shapes.zel");
    s.Consensus();
    s.PartialWarps();
    s.PLS();
    ASSERT_EQ(errors.shown.size(), 1u);
    // The message names the variable by its label from the file, so the user can find the column.
    EXPECT_EQ(errors.shown[0], "Variable flat is invariant!");
    // The failure lies in the PLS step and leaves the weight matrix current, so the command keeps
    // its inputs and stays enabled.
    EXPECT_TRUE(s.controls().CommandEnabled(Command::PLS)) << "the step can be retried";
}

TEST_F(SessionFixture, DimensionsAndPermutationsDialogs)
{
    // Without data the dialog offers 1 to 99.
    EXPECT_EQ(s.DimensionsRequest().caption, "nDims (1 to 99)");
    Load1("vars.qmt");
    Load2("shapes.zel");
    IntegerRequest dims = s.DimensionsRequest();
    EXPECT_EQ(dims.caption, "nDims (1 to 3)"); // three variables
    EXPECT_EQ(dims.label, "Dimensions");
    EXPECT_EQ(dims.initial, 3);
    // One above the limit of 3. The value is dropped, not reduced to 3, so the option keeps its 0.
    ui.integer = 4;
    Dimensions();
    EXPECT_EQ(s.state().options.dimensions, 0) << "outside the range";
    ui.integer = 2;
    Dimensions();
    EXPECT_EQ(s.state().options.dimensions, 2);
    // Once a number has been accepted the dialog starts from it and no longer from the upper
    // limit.
    EXPECT_EQ(s.DimensionsRequest().initial, 2);

    IntegerRequest perms = s.PermutationsRequest();
    EXPECT_EQ(perms.caption, "nPerms (1 to 9999)");
    EXPECT_EQ(perms.label, "Permutations");
    // Four digits are just enough for 9999. The limit is checked again when the answer is taken,
    // as the attempt with 10000 below shows.
    EXPECT_EQ(perms.maxDigits, 4);
    EXPECT_EQ(perms.initial, 99);
    // An empty optional stands for a cancelled dialog.
    ui.integer.reset();
    Permutations();
    EXPECT_EQ(s.state().options.permutations, 99) << "cancel changes nothing";
    ui.integer = 9999;
    Permutations();
    EXPECT_EQ(s.state().options.permutations, 9999);
    // The first value past the limit. As with the dimensions it is ignored, so the 9999 accepted
    // before remains.
    ui.integer = 10000;
    Permutations();
    EXPECT_EQ(s.state().options.permutations, 9999);
}

TEST_F(SessionFixture, AlphaRules)
{
    EXPECT_EQ(s.AlphaText(), "0.000");
    // A false result tells the dialog to stay open; the text is no number, so alpha keeps its
    // value.
    EXPECT_FALSE(s.AcceptAlpha("abc"));
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_EQ(errors.defaults[0], "Invalid value for alpha");

    // A value below 1e-6 in magnitude is 0 and keeps the uniform component.
    EXPECT_TRUE(s.AcceptAlpha("0.0000001"));
    EXPECT_TRUE(Reported("--- Alpha set to =  0.00000 ---"));
    EXPECT_TRUE(s.controls().Enabled(Control::IncludeUniformMenu));
    EXPECT_TRUE(s.controls().Checked(Control::AlphaZeroMenu));

    // Alpha 1 clears and disables "Include uniform".
    EXPECT_TRUE(s.AcceptAlpha("1"));
    EXPECT_TRUE(Reported("--- Alpha set to =  1.00000 ---"));
    EXPECT_TRUE(Reported("Uniform component cannot be included when alpha<>0."));
    EXPECT_FALSE(s.controls().Checked(Control::IncludeUniformMenu));
    EXPECT_FALSE(s.controls().Enabled(Control::IncludeUniformMenu));
    EXPECT_TRUE(s.controls().Checked(Control::AlphaOtherMenu));
    // The check mark and the method used in the computation have to change together; a cleared
    // item with a method still set would add the uniform columns all the same.
    EXPECT_EQ(s.state().options.uniformMethod, TUniformMethod::uni_none);
    EXPECT_EQ(s.AlphaText(), "1.000");

    // Standardising the partial warps puts alpha back to 0 and locks it.
    s.ToggleStandardizePartialWarps();
    EXPECT_TRUE(Reported("Alpha set to 0 since partial warps are to be standardized."));
    // An exact comparison is right here, because alpha is assigned 0 and not computed.
    EXPECT_EQ(s.state().options.alpha, 0.0);
    EXPECT_FALSE(s.controls().Enabled(Control::AlphaZeroMenu));
    EXPECT_FALSE(s.controls().Enabled(Control::AlphaOtherMenu));
    // Only alpha's own items offer "Include uniform" again, even though
    // alpha is now 0.
    EXPECT_FALSE(s.controls().Enabled(Control::IncludeUniformMenu));
    s.ToggleStandardizePartialWarps();
    EXPECT_TRUE(s.controls().Enabled(Control::AlphaZeroMenu));
    EXPECT_FALSE(s.controls().Enabled(Control::IncludeUniformMenu));

    // With the comma as decimal character the dialog reads commas.
    DecimalCharScope comma(',');
    // The decimal character applies in both directions: "0,5" is read as 0.5, and AlphaText writes
    // the value back as "0,500".
    EXPECT_TRUE(s.AcceptAlpha("0,5"));
    EXPECT_DOUBLE_EQ(s.state().options.alpha, 0.5);
    EXPECT_EQ(s.AlphaText(), "0,500");
    s.AlphaZero();
    EXPECT_TRUE(Reported("Alpha set to 0"));
    // Choosing alpha 0 through its own item enables "Include uniform" again, which the reset to 0
    // by the standardization above did not do.
    EXPECT_TRUE(s.controls().Enabled(Control::IncludeUniformMenu));
}

TEST_F(SessionFixture, VariableSelection)
{
    Load1("vars.qmt");
    VariableChoices choices = s.CurrentVariableChoices();
    EXPECT_EQ(choices.labels, (std::vector<std::string>{"size", "shear", "noise"}));
    EXPECT_EQ(choices.selected, (std::vector<bool>{true, true, true}));
    // The file's labels name the variables before any selection is made.
    EXPECT_EQ(*s.state().Variables->ColLabs, (std::vector<std::string>{"size", "shear", "noise"}));

    // The request is optional, so it is checked for a value before its labels are read.
    const std::optional<VariableChoices> asked = s.VariableSelectionRequest();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->labels, choices.labels);
    // The numbers are columns of the file counted from 1, so {1, 3} picks "size" and "noise" and
    // leaves out "shear".
    s.SelectVariables({1, 3});
    EXPECT_TRUE(Reported("size,noise"));
    EXPECT_EQ(s.state().nVars, 2);
    ASSERT_EQ(s.state().Variables->nCols(), 2);
    EXPECT_EQ(*s.state().Variables->ColLabs, (std::vector<std::string>{"size", "noise"}));
    // Variables holds only the selected columns, packed together, while AllVariables keeps the
    // whole file. Column 2 of the selection is therefore column 3 of the file; both indices of
    // Getij count from 1.
    EXPECT_DOUBLE_EQ(s.state().Variables->Getij(2, 2), s.state().AllVariables->Getij(2, 3));

    // An empty selection keeps the previous one.
    s.VariableSelectionRequest();
    s.SelectVariables({});
    EXPECT_TRUE(Reported("No indep. vars. landmarks selected!"));
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_EQ(errors.defaults[0], "Must select at least one\nvariable.");
    // The refusal leaves the number of variables, the set of selected columns and the working
    // matrix as they were, so the three still agree with each other.
    EXPECT_EQ(s.state().nVars, 2);
    EXPECT_EQ(s.state().options.selectedVariables, (std::set<int>{1, 3}));
    EXPECT_EQ(s.state().Variables->nCols(), 2);

    // The file has three columns: a single one selected can be changed again.
    s.SelectVariables({2});
    EXPECT_EQ(s.state().Variables->nCols(), 1);
    EXPECT_TRUE(s.controls().Enabled(Control::SelectVarsMenu));
    s.ChooseShapeShape();
    EXPECT_FALSE(s.controls().Enabled(Control::SelectVarsMenu));
}

TEST_F(SessionFixture, TheFileLabelsNameTheVariablesInEveryResult)
{
    Load1("named_vars.qmt");
    // A replacement name is "V" and the number of the column, so the fourth column, whose label is
    // already taken, becomes V4; the first holder of a repeated label keeps it.
    EXPECT_TRUE(Reported("Variable 3 has no label in the file; it is called V3."));
    EXPECT_TRUE(Reported("Variable 4 repeats the label shear of variable 2; it is called V4."));
    const std::vector<std::string> names{"ln size", "shear", "V3", "V4"};
    EXPECT_EQ(*s.state().Variables->ColLabs, names);
    EXPECT_EQ(s.CurrentVariableChoices().labels, names);
    Load2("shapes.zel");
    s.Consensus();
    s.PartialWarps();
    s.PLS();
    // Stops the test before the result is dereferenced below. The message shows the first recorded
    // error, or nothing when the list is empty, so the list is not read out of bounds.
    ASSERT_TRUE(s.state().PLSCurrent()) << (errors.shown.empty() ? "" : errors.shown[0]);
    // Whole in the results, with "_" for the blank in the report's tables.
    EXPECT_EQ(*s.state().pls->decomposition.Vectors1->RowLabs, names);
    // The whole line is compared, blanks included, so a change to the column widths or the number
    // of decimals shows up here.
    EXPECT_TRUE(Reported("        ln_size     1.344575     0.239485   0.996000   1.702900"));
    bool tableRow = false;
    // rfind with position 0 can match only at the start of the line, so this tests for a prefix.
    // The flag stays true once any line has matched.
    for (const std::string& line : report.lines)
        tableRow = tableRow || line.rfind("  ln_size |", 0) == 0;
    EXPECT_TRUE(tableRow);
    // Covers the complete report since the start of the test, from the load to the PLS tables: the
    // label with its blank must not appear in any line.
    for (const std::string& line : report.lines)
        EXPECT_EQ(line.find("ln size"), std::string::npos) << line;
}

// Every file that cannot be read leaves its message in the report, under
// the command's heading, as the user saw it.
TEST_F(SessionFixture, AFileThatCannotBeReadSaysSoInTheReport)
{
    struct Case {
        const char* what;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"variables that are no QMT file", [&] { Load1("shapes.zel"); }},
        {"a variables file that is missing", [&] { Load1("/nonexistent/vars.qmt"); }},
        {"a dataset the reader abandons", [&] { Load2("abandoned.zel"); }},
        {"a dataset with one specimen", [&] { Load2("one_specimen.zel"); }},
        {"a dataset with two landmarks", [&] { Load2("two_landmarks.zel"); }},
        {"an empty dataset", [&] { Load2("empty.zel"); }},
        {"links that are no QMT file", [&] {
             ui.files.push_back(AppData("shapes.zel"));
             OpenLinks(2);
         }},
    };
    for (const Case& c : cases) {
        // The three lists are emptied for each case, so a message left by the previous one can
        // neither satisfy nor disturb the checks.
        report.lines.clear();
        errors.shown.clear();
        errors.defaults.clear();
        c.load();
        // A failure may be recorded in either list, depending on its kind. Joining the two lets
        // one check cover all the cases, and the size of 1 excludes a failure that is reported
        // twice.
        std::vector<std::string> messages = errors.shown;
        messages.insert(messages.end(), errors.defaults.begin(), errors.defaults.end());
        ASSERT_EQ(messages.size(), 1u) << c.what;
        // The message's lines, the first after "File not read: ".
        std::vector<std::string> expected;
        std::string rest = "File not read: " + messages[0];
        // Splits the text at its line breaks, cutting off the finished part each time. "File not
        // read: A\nB" gives "File not read: A" and, as the rest added after the loop, "B".
        for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1))
            expected.push_back(rest.substr(0, at));
        expected.push_back(rest);
        const auto first = std::find(report.lines.begin(), report.lines.end(), expected[0]);
        ASSERT_NE(first, report.lines.end()) << c.what << ": " << messages[0];
        // This form of std::equal takes the end of both ranges and is false when their lengths
        // differ. The message therefore has to match line by line and also be the last thing in
        // the report.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first, report.lines.end())) << c.what;
    }
}

TEST_F(SessionFixture, ReloadingADatasetKeepsTheLinksThatFitItAndSaysWhichAreDropped)
{
    Load1("vars.qmt");
    Load2("shapes.zel");
    ui.files.push_back(AppData("links.qmt"));
    OpenLinks(2);
    ASSERT_EQ(s.state().Shape2.nLinks, 3);
    // Only the address is kept, for comparison after each reload: the same address shows that the
    // existing matrix was kept and not replaced.
    const Tmatrix* links = s.state().Shape2.Links.get();

    // Six landmarks again, then five: links up to landmark 4 still fit.
    for (const char* name : {"shapes.zel", "shapes1.zel"}) {
        // Cleared on each pass, so the notice from the first reload cannot stand in for a missing
        // one after the second.
        report.lines.clear();
        Load2(name);
        EXPECT_EQ(s.state().Shape2.nLinks, 3) << name;
        EXPECT_EQ(s.state().Shape2.Links.get(), links) << name;
        EXPECT_TRUE(Reported("The 3 links of data 2 are kept: the new file has the landmarks they join.")) << name;
    }
    // Three landmarks: the links join landmark 4 and are dropped.
    report.lines.clear();
    // The links need landmark 4, and this file has 3 landmarks. The set is dropped as a whole, not
    // reduced to the links that would still fit.
    Load2("two_specimens.zel");
    EXPECT_EQ(s.state().Shape2.nLinks, 0);
    EXPECT_EQ(s.state().Shape2.Links, nullptr);
    EXPECT_TRUE(Reported("The 3 links of data 2 are dropped: they join landmark 4, the new file has 3 landmarks."));

    // A file that fails takes the links with its dataset, and says so.
    Load2("shapes.zel");
    ui.files.push_back(AppData("links.qmt"));
    OpenLinks(2);
    ASSERT_EQ(s.state().Shape2.nLinks, 3);
    report.lines.clear();
    Load2("abandoned.zel");
    EXPECT_EQ(s.state().Shape2.nLinks, 0);
    EXPECT_TRUE(Reported("The 3 links of data 2 are dropped with it."));
    // Without links nothing is said about them.
    report.lines.clear();
    Load2("shapes.zel");
    for (const std::string& line : report.lines)
        EXPECT_EQ(line.find("links"), std::string::npos) << line;
}

TEST_F(SessionFixture, VariablesAbove47AreRemembered)
{
    Load1("fifty_vars.qmt");
    s.SelectVariables({2, 48, 50});
    EXPECT_EQ(s.state().options.selectedVariables, (std::set<int>{2, 48, 50}));
    VariableChoices choices = s.CurrentVariableChoices();
    ASSERT_EQ(choices.selected.size(), 50u);
    // The choices count from 0 and the variables from 1, so variables 48 and 50 are elements 47
    // and 49. Element 0 is variable 1, which was not selected.
    EXPECT_TRUE(choices.selected[47]);
    EXPECT_TRUE(choices.selected[49]);
    EXPECT_FALSE(choices.selected[0]);
    // The long list of labels is broken after 50 characters.
    std::vector<int> all(50);
    // Fills in the numbers 1 to 50, since SelectVariables expects columns counted from 1.
    for (int i = 0; i < 50; ++i)
        all[static_cast<std::size_t>(i)] = i + 1;
    report.lines.clear();
    s.SelectVariables(all);
    // The bound is 60 and not 50, because a line is broken only after it has passed 50 characters
    // and so may run on to the end of a label.
    for (const std::string& line : report.lines)
        EXPECT_LE(line.size(), 60u) << line;
}

TEST_F(SessionFixture, OperationsAreRefusedWhileAComputationRuns)
{
    Load1("vars.qmt");
    Load2("shapes.zel");
    bool ran = false;
    // Runs in the middle of the Consensus call below and tries operations that would change the
    // state under the computation. The checks after it confirm that each one left the state alone.
    ui.duringComputation = [&] {
        // Shows that the function was really called. Without the flag the expectations inside
        // could be skipped and the test would still pass.
        ran = true;
        EXPECT_TRUE(s.Running());
        s.ChooseShapeShape();
        ui.files.push_back(AppData("shapes7.zel"));
        LoadData2();
        s.ToggleIncludeUniform();
        EXPECT_FALSE(s.AcceptAlpha("1"));
        s.SelectVariables({1});
        EXPECT_FALSE(s.Shutdown());
    };
    s.Consensus();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(s.Running());
    // One start and one finish: none of the refused operations began a computation of its own.
    EXPECT_EQ(ui.started, 1);
    EXPECT_EQ(ui.finished, 1);
    EXPECT_EQ(s.state().options.mode, TAnalysisMode::VarShape);
    // shapes.zel has 8 specimens, so the load attempted during the computation did not replace the
    // dataset.
    EXPECT_EQ(s.state().Shape2.Data->Count(), 8);
    EXPECT_TRUE(s.controls().Checked(Control::IncludeUniformMenu));
    EXPECT_EQ(s.state().options.alpha, 0.0);
    EXPECT_EQ(s.state().nVars, 3);
    EXPECT_NE(s.state().Shape2.superimposition, nullptr);
    // The function refers to the local variable ran, while ui belongs to the fixture and outlives
    // the test body, so it is removed before the session is used again.
    ui.duringComputation = nullptr;
    EXPECT_TRUE(s.Shutdown());
    // Once nothing is running, Shutdown succeeds and releases the data.
    EXPECT_EQ(s.state().Shape2.Data, nullptr);
}

TEST_F(SessionFixture, ReloadingOneDatasetRecomputesBothConsensuses)
{
    // Runs the same analysis on a given harness, with or without a reload in between, and returns
    // the consensus coordinates of both datasets: 5 and 6 landmarks with two coordinates each, 22
    // numbers in all.
    auto run = [](Harness& f, bool reloadFirst) {
        f.s.ChooseShapeShape();
        f.Load1("shapes1.zel");
        f.Load2("shapes.zel");
        f.s.Consensus();
        if (reloadFirst) {
            // Reload dataset 1: the next Consensus superimposes both datasets again.
            f.Load1("shapes1.zel");
            f.s.Consensus();
        }
        std::vector<double> coords;
        for (const TSpecimen* c : {f.s.state().Shape1.superimposition->consensus.get(),
                                   f.s.state().Shape2.superimposition->consensus.get()})
            for (int i = 1; i <= static_cast<int>(c->nLM()); ++i)
                for (int d = 1; d <= 2; ++d)
                    coords.push_back(c->getXY3(i, d));
        return coords;
    };
    Harness other;
    // The numbers are compared exactly, without a tolerance. The repeated consensus has to start
    // from the data as read; starting from the earlier superimposition could change the last
    // digits and fail here.
    EXPECT_EQ(run(*this, true), run(other, false));
}

TEST_F(SessionFixture, SaveItemsWriteTheirForms)
{
    Load1("vars.qmt");
    Load2("shapes.zel");
    s.Consensus();
    s.PartialWarps();
    s.PLS();
    ASSERT_TRUE(errors.shown.empty());
    namespace fs = std::filesystem;
    // The process number in the name keeps test processes that run at the same time out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("korvane-session-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Queues the file name, runs the save and returns the request the dialog has just received, so
    // each item can be checked for its title and filter as well as its file.
    auto save = [&](SaveItem item, const std::string& name) {
        ui.files.push_back((dir / name).string());
        Save(item);
        return ui.requests.back();
    };
    FileRequest r = save(SaveItem::WeightMatrix, "w.CSV");
    EXPECT_EQ(r.title, "Save weight matrix");
    EXPECT_EQ(r.filter, "QMT files (*.QMT)|*.QMT|MATLAB files (*.M)|*.M|CSV files (*.CSV)|*.CSV");
    EXPECT_EQ(r.defaultExt, "QMT");
    std::ifstream csv(dir / "w.CSV");
    std::string first;
    std::getline(csv, first);
    // The extension selects the form of the file, in upper case here and in lower case further
    // down. The heading inside the CSV file gives the name in lower case, without the directory.
    EXPECT_EQ(first, "' w.csv");

    r = save(SaveItem::PWStdDev, "sd");
    EXPECT_EQ(r.title, "Save standard deviations of warps");
    EXPECT_TRUE(fs::exists(dir / "sd.QMT")) << "a name without extension gets .QMT";

    r = save(SaveItem::Consensus, "cons.zel");
    EXPECT_EQ(r.filter, "Data files|*.ZEL;*.QMT");
    std::ifstream zel(dir / "cons.zel");
    std::getline(zel, first);
    // The ZEL form starts with the number of landmarks, six for this dataset.
    EXPECT_EQ(first, "LM=6");

    r = save(SaveItem::AlignedData, "al.m");
    EXPECT_EQ(r.filter, "Data files|*.ZEL;*.QMT|Matlab files|*.M");
    EXPECT_TRUE(fs::exists(dir / "al.m"));

    for (auto [item, title] : {std::pair{SaveItem::Vectors1, "Save variables vectors matrix"},
                               std::pair{SaveItem::Vectors2, "Save shape vectors matrix"},
                               std::pair{SaveItem::Scores1, "Save variables projection matrix"},
                               std::pair{SaveItem::Scores2, "Save shape projection matrix"}}) {
        // The four items are written over the same file in turn, since only the titles of their
        // dialogs are compared here.
        r = save(item, "x.qmt");
        EXPECT_EQ(r.title, title);
    }
    // An unknown extension goes to the default error message and creates nothing.
    save(SaveItem::WeightMatrix, "w.txt");
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "w.txt"));
    fs::remove_all(dir);
}

TEST_F(SessionFixture, PermutationTestsContinueTheGenerator)
{
    auto analyse = [](Harness& f) {
        f.Load1("vars.qmt");
        f.Load2("shapes.zel");
        f.s.Consensus();
        f.s.PartialWarps();
        f.s.PLS();
    };
    // Puts the counts of both tables into one list, correlations first, so two runs can be
    // compared in a single step.
    auto counts = [](const Session& session) {
        std::vector<int> c;
        for (const auto& row : session.state().permutations->correlations)
            c.push_back(row.count);
        for (const auto& row : session.state().permutations->proportions)
            c.push_back(row.count);
        return c;
    };
    analyse(*this);
    s.PermutationTests();
    std::vector<int> first = counts(s);
    // Taken between the two tests, so it marks both where the second one starts and where a new
    // session must arrive after its first.
    std::uint32_t seedAfterFirst = s.generator().seed();
    s.PermutationTests();
    // The seeds are compared and not the counts, because two different sequences may happen to
    // give the same counts.
    EXPECT_NE(s.generator().seed(), seedAfterFirst) << "the second test continues the sequence";

    Harness fresh;
    analyse(fresh);
    fresh.s.PermutationTests();
    // A new session starts its generator from the same point, so the first test of an analysis is
    // reproducible: the same counts, and the same seed afterwards.
    EXPECT_EQ(counts(fresh.s), first);
    EXPECT_EQ(fresh.s.generator().seed(), seedAfterFirst);
}

TEST_F(SessionFixture, AlphaOutsideItsRangeIsRefusedAndKeepsTheDialogOpen)
{
    // Both ends of the range are accepted, -10 and 10; the second one also sets the value that the
    // refusals below must leave in place.
    EXPECT_TRUE(s.AcceptAlpha("-10"));
    EXPECT_EQ(s.state().options.alpha, -10.0);
    EXPECT_TRUE(s.AcceptAlpha("10"));
    // The first two lie just outside the range. The other two are close to the largest double but
    // still finite, so they read as valid numbers and are refused for their size, not as invalid
    // text.
    for (const char* text : {"10.001", "-11", "1e308", "-1e308"}) {
        errors.defaults.clear();
        EXPECT_FALSE(s.AcceptAlpha(text)) << text;
        EXPECT_EQ(errors.defaults, std::vector<std::string>{"Alpha must lie between -10 and 10."}) << text;
        EXPECT_EQ(s.state().options.alpha, 10.0) << text;
    }
}

TEST_F(SessionFixture, LinksMustNameLandmarksOfTheirDataset)
{
    const std::string faults = DataPath("io/faults/");
    Load1("vars.qmt");
    Load2("shapes.zel"); // 6 landmarks
    ui.files.push_back(faults + "links_beyond.qmt");
    OpenLinks(2);
    // One bad value rejects the whole file, so neither the matrix nor the count keeps the rows
    // that were valid.
    EXPECT_EQ(s.state().Shape2.Links, nullptr);
    EXPECT_EQ(s.state().Shape2.nLinks, 0);
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_EQ(errors.defaults[0], "Links: the value 999 in row 2, column 2 names no landmark;\nthe dataset's landmarks "
                                  "are numbered 1 to 6.\nIn file " +
                                      faults + "links_beyond.qmt, line 4.");
    // 2.7 and 5.5 round to 3 and 6, landmarks of the dataset.
    ui.files.push_back(faults + "links_rounded.qmt");
    OpenLinks(2);
    // The count is that of the new file alone; the refused file before it has left nothing to add
    // to.
    EXPECT_EQ(s.state().Shape2.nLinks, 2);
    EXPECT_TRUE(Reported("  2 links read"));
}

// TPS curve points as landmarks: off at start; a change applies from the
// next load, and once data are loaded the report says so.
TEST_F(SessionFixture, CurvesAsLandmarksApplyFromTheNextLoad)
{
    const std::string tps = DataPath("io/layouts/curves_only.tps");
    EXPECT_FALSE(s.controls().Checked(Control::CurvesAsLandmarksMenu));
    Load2(tps);
    ASSERT_EQ(errors.shown.size(), 1u);
    // With the option off the file's curve points are not counted, which leaves no landmarks, and
    // the load fails.
    EXPECT_NE(errors.shown[0].find("too few landmarks (0)"), std::string::npos);
    EXPECT_FALSE(s.state().Shape2.Data);

    // Taken after the failed load, which writes its own message to the report, so only lines from
    // the toggle would change the count.
    const std::size_t before = report.lines.size();
    s.ToggleCurvesAsLandmarks(); // nothing loaded: nothing to say
    EXPECT_EQ(report.lines.size(), before);
    Load2(tps);
    ASSERT_TRUE(s.state().Shape2.Data);
    // The same file now yields four landmarks, so the new setting was applied when the file was
    // read again and not to anything held from the first attempt.
    EXPECT_EQ(s.state().Shape2.nLM, 4);

    s.ToggleCurvesAsLandmarks();
    EXPECT_FALSE(s.controls().Checked(Control::CurvesAsLandmarksMenu));
    EXPECT_TRUE(Reported("Curve points of TPS files are no longer landmarks from the next data file read; the data "
                         "already read stay as they are."));
    // Switching the option off does not touch the dataset in memory: its curve points remain
    // landmarks until another file is read.
    EXPECT_EQ(s.state().Shape2.nLM, 4);
}
