// The analysis session: what each command does to the analysis state, the
// report and the enabled state of the main window's controls.
#include "app/session.h"
#include "common/test_support.h"
#include "model/numfmt.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvane;
using korvane::test::DataPath;

namespace {

std::string AppData(const std::string& name) { return DataPath("app/" + name); }

class FakeUi : public SessionUi {
public:
    std::deque<std::optional<std::string>> files;
    std::optional<int> integer;
    std::vector<FileRequest> requests;
    std::vector<IntegerRequest> integerRequests;
    std::vector<Window> shown, closed;
    std::vector<Control> focused;
    int started = 0, finished = 0;
    std::function<void()> duringComputation;

    std::optional<std::string> AskOpenFileName(const FileRequest& r) override { return Answer(r); }
    std::optional<std::string> AskSaveFileName(const FileRequest& r) override { return Answer(r); }
    std::optional<int> AskInteger(const IntegerRequest& r) override
    {
        integerRequests.push_back(r);
        return integer;
    }
    void ShowWindow(Window w) override { shown.push_back(w); }
    void CloseWindow(Window w) override { closed.push_back(w); }
    void Focus(Control c) override { focused.push_back(c); }
    void ComputationStarted() override
    {
        ++started;
        if (duringComputation)
            duringComputation();
    }
    void ComputationFinished() override { ++finished; }

private:
    std::optional<std::string> Answer(const FileRequest& r)
    {
        requests.push_back(r);
        if (files.empty())
            return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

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

std::string EnabledSet(const ControlTable& c)
{
    std::string out;
    for (Control t : kTracked)
        if (c.Enabled(t))
            out += (out.empty() ? "" : " ") + std::string(ControlName(t));
    return out;
}

// Rules that hold in every state: a command's button and menu item agree,
// and two items are never enabled.
void ExpectInvariants(const ControlTable& c)
{
    for (Command cmd : {Command::Consensus, Command::PartialWarps, Command::PLS, Command::PermutationTests,
                        Command::PlotConsensus, Command::CorrVect, Command::Ordinations, Command::LoadBlock1,
                        Command::LoadData2}) {
        auto [button, item] = CommandControls(cmd);
        EXPECT_EQ(c.Enabled(button), c.Enabled(item)) << ControlName(button);
    }
    EXPECT_FALSE(c.Enabled(Control::VarVsVectorsMenu));
    EXPECT_FALSE(c.Enabled(Control::PrincipalwarpsMenu));
}

struct SessionFixture : ::testing::Test {
    FakeUi ui;
    test::RecordingErrors errors;
    test::RecordingProgress progress;
    test::ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};

    void Load1(const std::string& name)
    {
        ui.files.push_back(AppData(name));
        s.LoadBlock1();
    }
    void Load2(const std::string& name)
    {
        ui.files.push_back(AppData(name));
        s.LoadData2();
    }
    bool Reported(const std::string& line) const
    {
        return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
    }
    std::string Enabled() const
    {
        ExpectInvariants(s.controls());
        return EnabledSet(s.controls());
    }
};

const std::string kOptions = "cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
                             "AlphaZeroMenu AlphaOtherMenu";

} // namespace

TEST_F(SessionFixture, StartsWithEveryComputationDisabled)
{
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
    EXPECT_EQ(s.state().ScaleAlignedMethod, 1);
    EXPECT_EQ(s.state().ProjectionMethod, 0);
    EXPECT_EQ(s.state().nPerms, 99);
    EXPECT_EQ(s.state().nDims, 0);
    EXPECT_EQ(s.state().UniformMethod, TUniformMethod::uni_Bookstein96);
}

TEST_F(SessionFixture, VarShapeRunMovesTheCommandsStepByStep)
{
    struct Step {
        const char* what;
        std::function<void()> run;
        std::string enabled;
    };
    const std::string afterPW = "PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu "
                                "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu";
    const std::string results = "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn "
                                "OrdinationsBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu SaveWMenu "
                                "SaveStandarddeviationsofpartialwaprsMenu SaveVariablesVectorsMenu "
                                "SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
                                "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu";
    const Step steps[] = {
        {"load variables", [&] { Load1("vars.qmt"); }, "SelectVarsMenu " + kOptions},
        {"load data", [&] { Load2("shapes.zel"); }, "ConsensusBtn SelectVarsMenu " + kOptions},
        {"consensus", [&] { s.Consensus(); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu " + kOptions},
        {"partial warps", [&] { s.PartialWarps(); }, "PLSBtn " + afterPW},
        {"PLS", [&] { s.PLS(); }, results},
        {"permutation tests", [&] { s.PermutationTests(); }, results},
        // Dimensions runs ResetToConsensus whatever the answer.
        {"dimensions cancelled", [&] { s.Dimensions(); },
         "PartialWarpsBtn PermutationTestBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu "
         "SaveAligneddataMenu SaveWMenu SaveStandarddeviationsofpartialwaprsMenu SaveVariablesVectorsMenu "
         "SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu IncludeUniformMenu "
         "AlphaZeroMenu AlphaOtherMenu"},
        {"partial warps again", [&] { s.PartialWarps(); },
         "PLSBtn PermutationTestBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu "
         "SaveWMenu SaveStandarddeviationsofpartialwaprsMenu SaveVariablesVectorsMenu SaveShapeVectorsMenu "
         "SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu IncludeUniformMenu AlphaZeroMenu "
         "AlphaOtherMenu"},
        // Reloading the shape data resets everything computed from it.
        {"reload data", [&] { Load2("shapes.zel"); },
         "ConsensusBtn SelectVarsMenu SaveWMenu " + kOptions},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_TRUE(errors.shown.empty() && errors.defaults.empty()) << step.what;
        EXPECT_EQ(Enabled(), step.enabled) << "after " << step.what;
    }
}
