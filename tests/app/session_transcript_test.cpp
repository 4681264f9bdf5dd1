// One long use of the session through both modes -- every command, options
// that outdate results, failures and cancelled runs -- written down step by
// step: which displays and dialogs each step closes, the report lines it
// writes (a stage that stops part way leaves the lines it had got to) and
// the messages it shows. The transcript must stay exactly as it is kept in
// tests/data/app/session_transcript.txt: a change of how the commands are
// built must not change what the user sees.

#include "app/session.h"
#include "app/session_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>

namespace korvane::test {
namespace {

// Cancels at the n-th gauge update of the next command that is told so.
struct StoppingProgress : RecordingProgress {
    int stopAtGauge = -1;
    int gauges = 0;
    bool requested = false;
    void SetGauge(int percent) override
    {
        RecordingProgress::SetGauge(percent);
        if (++gauges == stopAtGauge)
            requested = true;
    }
    bool Canceled() override { return requested; }
};

// What a step can close: the displays of the consensus, those of the PLS
// result (correlations, variables vs. vectors, ordinations and the
// visualisation), and the two dialogs that stay open beside the main window.
enum Kind { kConsensusViews, kPlsViews, kVariablesDialog, kAlphaDialog, kKinds };
const char* const kKindNames[kKinds] = {"consensus-views", "pls-views", "variables-dialog", "alpha-dialog"};

// Whether each kind can be open: its command is offered.
std::array<bool, kKinds> Open(const Session& s)
{
    const ControlTable& c = s.controls();
    return {c.CommandEnabled(Command::PlotConsensus),
            c.CommandEnabled(Command::CorrVect) || c.CommandEnabled(Command::Ordinations) ||
                c.Enabled(Control::VariablesVectorsBtn),
            c.Enabled(Control::SelectVarsMenu), c.Enabled(Control::AlphaOtherMenu)};
}

// What the session asked the front end to close during a step.
std::array<bool, kKinds> Asked(const FakeUi& ui)
{
    std::array<bool, kKinds> asked{};
    for (Stage from : ui.closedViews) {
        if (from <= Stage::Consensus)
            asked[kConsensusViews] = true;
        if (from <= Stage::PLS)
            asked[kPlsViews] = true;
    }
    for (Question q : ui.withdrawn)
        asked[q == Question::VariableSelection ? kVariablesDialog : kAlphaDialog] = true;
    return asked;
}

class Transcript {
public:
    Transcript() = default;

    // Runs one step and writes down what it did. A view closes when the
    // session asks for it or when its results are no longer offered (the
    // front end closes what shows results the state does not hold); the
    // variables dialog closes by itself as it answers.
    void Step(const std::string& name, const std::function<void()>& step, bool answersVariables = false)
    {
        const std::array<bool, kKinds> before = Open(s);
        const std::size_t lines = report.lines.size(), shown = errors.shown.size(),
                          defaults = errors.defaults.size();
        ui.closedViews.clear();
        ui.withdrawn.clear();
        step();
        const std::array<bool, kKinds> after = Open(s), asked = Asked(ui);
        out << "== " << name << "\ncloses:";
        for (int k = 0; k < kKinds; ++k) {
            if (k == kVariablesDialog && answersVariables)
                continue;
            if (before[k] && (asked[k] || (k <= kPlsViews && !after[k])))
                out << ' ' << kKindNames[k];
        }
        out << '\n';
        for (std::size_t i = lines; i < report.lines.size(); ++i)
            out << "| " << report.lines[i] << '\n';
        for (std::size_t i = shown; i < errors.shown.size(); ++i)
            out << "error: " << errors.shown[i] << '\n';
        for (std::size_t i = defaults; i < errors.defaults.size(); ++i)
            out << "message: " << errors.defaults[i] << '\n';
    }
    // The next command stops at its n-th gauge update.
    void StopAt(int n)
    {
        progress.gauges = 0;
        progress.requested = false;
        progress.stopAtGauge = n;
    }
    void Go() { progress.stopAtGauge = -1, progress.requested = false; }
    void Load1(const std::string& name)
    {
        ui.files.push_back(AppData(name));
        if (auto path = ui.AskFileName(s.Block1Request()))
            s.LoadBlock1(*path);
    }
    void Load2(const std::string& name)
    {
        ui.files.push_back(AppData(name));
        if (auto path = ui.AskFileName(s.BeginLoadData2()))
            s.LoadData2(*path);
    }
    void Links(int dataset, const std::string& name)
    {
        ui.files.push_back(AppData(name));
        if (auto path = ui.AskFileName(s.LinksRequest(dataset)))
            s.OpenLinks(dataset, *path);
    }
    void Select(const std::vector<int>& chosen)
    {
        if (s.VariableSelectionRequest())
            s.SelectVariables(chosen);
    }
    void Alpha(const std::string& text)
    {
        if (s.AlphaRequest())
            s.AcceptAlpha(text);
    }
    void Dimensions(int n)
    {
        ui.integer = n;
        s.SetDimensions(ui.AskInteger(s.DimensionsRequest()));
    }

    FakeUi ui;
    RecordingErrors errors;
    StoppingProgress progress;
    ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};
    std::ostringstream out;
};

std::string Written(Transcript& t)
{
    Session& s = t.s;
    t.Step("load variables", [&] { t.Load1("vars.qmt"); });
    t.Step("load shapes", [&] { t.Load2("shapes.zel"); });
    t.Step("links", [&] { t.Links(2, "links.qmt"); });
    t.Step("consensus", [&] { s.Consensus(); });
    t.Step("plot consensus", [&] { s.PlotConsensus(); });
    t.Step("align reference off", [&] { s.ToggleAlignReference(); });
    t.Step("consensus again", [&] { s.Consensus(); });
    t.Step("partial warps", [&] { s.PartialWarps(); });
    t.Step("pls", [&] { s.PLS(); });
    t.Step("displays", [&] {
        s.CorrelationsBetweenVectors();
        s.VariablesVsVectors();
        s.Ordinations();
    });
    t.Step("variables dialog opens", [&] { s.VariableSelectionRequest(); });
    t.Step("select variables 1 and 3", [&] { s.SelectVariables({1, 3}); }, true);
    t.Step("pls of the selection", [&] { s.PLS(); });
    t.Step("detailed listing", [&] { s.ToggleDetailedListing(); });
    t.Step("alpha 0.5", [&] { t.Alpha("0.5"); });
    t.Step("partial warps with alpha", [&] { s.PartialWarps(); });
    t.Step("detailed pls", [&] { s.PLS(); });
    t.Step("standardize partial warps", [&] { s.ToggleStandardizePartialWarps(); });
    t.Step("partial warps standardized", [&] { s.PartialWarps(); });
    t.Step("pls standardized", [&] { s.PLS(); });
    t.Step("permutations 20", [&] { s.SetPermutations(20); });
    t.Step("permutation test", [&] { s.PermutationTests(); });
    t.Step("extended statistics", [&] { s.ExtendedStatistics(5); });
    t.Step("standardize variables off", [&] { s.ToggleStandardizeVariables(); });
    t.Step("pls unstandardized", [&] { s.PLS(); });
    t.Step("uniform off", [&] { s.ToggleIncludeUniform(); });
    t.Step("partial warps without uniform", [&] { s.PartialWarps(); });
    t.Step("detailed listing off", [&] { s.ToggleDetailedListing(); });
    t.Step("dimensions 2", [&] { t.Dimensions(2); });
    t.Step("partial warps again", [&] { s.PartialWarps(); });
    for (int stop : {1, 2, 3, 4, 5, 6}) {
        t.StopAt(stop);
        t.Step("pls stopped at gauge " + std::to_string(stop), [&] { s.PLS(); });
    }
    t.Go();
    t.Step("pls in two dimensions", [&] { s.PLS(); });
    t.StopAt(2);
    t.Step("permutation test stopped", [&] { s.PermutationTests(); });
    t.Go();
    t.Step("shapes read again", [&] { t.Load2("shapes.zel"); });
    t.Step("constant variable read", [&] { t.Load1("constant_var.qmt"); });
    t.Step("consensus for the constant variable", [&] { s.Consensus(); });
    t.Step("partial warps for the constant variable", [&] { s.PartialWarps(); });
    t.Step("pls fails at the constant variable", [&] { s.PLS(); });
    t.Step("empty selection", [&] { t.Select({}); }, true);
    t.Step("shape/shape", [&] { s.ChooseShapeShape(); });
    t.Step("shapes 1", [&] { t.Load1("shapes1.zel"); });
    t.Step("shapes 2", [&] { t.Load2("shapes.zel"); });
    for (int stop : {1, 2, 3}) {
        t.StopAt(stop);
        t.Step("consensus stopped at gauge " + std::to_string(stop), [&] { s.Consensus(); });
    }
    t.Go();
    t.Step("consensus of both", [&] { s.Consensus(); });
    t.StopAt(2);
    t.Step("partial warps stopped", [&] { s.PartialWarps(); });
    t.Go();
    t.Step("partial warps of both", [&] { s.PartialWarps(); });
    t.Step("pls of shapes", [&] { s.PLS(); });
    t.Step("displays of shapes", [&] {
        s.PlotConsensus();
        s.Ordinations();
    });
    t.Step("flip 180", [&] { s.ToggleFlip180(); });
    t.Step("consensus flipped", [&] { s.Consensus(); });
    t.Step("seven specimens as shapes 1", [&] { t.Load1("shapes7.zel"); });
    t.Step("consensus of unequal datasets", [&] { s.Consensus(); });
    t.Step("partial warps of unequal datasets", [&] { s.PartialWarps(); });
    t.Step("three-dimensional shapes 1", [&] { t.Load1("shapes3d.zel"); });
    t.Step("consensus in three dimensions", [&] { s.Consensus(); });
    t.Step("partial warps refuse three dimensions", [&] { s.PartialWarps(); });
    t.Step("var/shape", [&] { s.ChooseVarShape(); });
    t.Step("shutdown", [&] { s.Shutdown(); });
    return t.out.str();
}

TEST(SessionTranscript, WhatEveryStepClosesWritesAndShowsStaysAsItWas)
{
    Transcript t;
    std::string written = Written(t);
    // The fixtures' folder is written as "<data>/".
    const std::string folder = DataPath("");
    for (std::size_t at = written.find(folder); at != std::string::npos; at = written.find(folder, at))
        written.replace(at, folder.size(), "<data>/");
    std::ifstream in(DataPath("app/session_transcript.txt"), std::ios::binary);
    ASSERT_TRUE(in) << "no transcript kept";
    std::ostringstream kept;
    kept << in.rdbuf();
    // Line by line, so that a difference names its step.
    std::istringstream a(written), b(kept.str());
    std::string step, got, want;
    int line = 0;
    while (true) {
        const bool more = static_cast<bool>(std::getline(a, got));
        const bool moreKept = static_cast<bool>(std::getline(b, want));
        ++line;
        if (got.rfind("== ", 0) == 0)
            step = got;
        if (!more || !moreKept) {
            EXPECT_EQ(more, moreKept) << "the transcripts differ in length after line " << line;
            break;
        }
        ASSERT_EQ(got, want) << "line " << line << " in step " << step;
    }
}

} // namespace
} // namespace korvane::test
