// Long commands run on a worker thread: a cancelled one leaves everything
// as it was, and the report reaches the front end as if the work had run on
// its own thread.

#include "app/session.h"
#include "app/session_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

// The user cancels during the n-th gauge update the window shows.
struct CancellingProgress : RecordingProgress {
    int cancelAtGauge = -1;
    bool requested = false;
    int gaugeAfterRequest = 0;
    void SetGauge(int percent) override
    {
        if (requested)
            ++gaugeAfterRequest;
        RecordingProgress::SetGauge(percent);
        if (static_cast<int>(gauge.size()) == cancelAtGauge)
            requested = true;
    }
    bool Canceled() override { return requested; }
};

// Runs the long work where it is asked for, then delivers what it produced:
// the report as it would be without a worker thread.
struct DirectUi : FakeUi {
    void RunLongWork(WorkEvents& events, const std::function<void()>& work) override
    {
        work();
        events.Finish();
        while (!events.Deliver()) {
        }
    }
};

template <class Ui, class Prog>
struct Bench {
    Ui ui;
    RecordingErrors errors;
    Prog progress;
    ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};

    void Load(bool shapeShape)
    {
        if (shapeShape) {
            s.ChooseShapeShape();
            s.LoadBlock1(AppData("shapes1.zel"));
        } else {
            s.LoadBlock1(AppData("vars.qmt"));
        }
        s.LoadData2(AppData("shapes.zel"));
    }
};

// Everything a command may change: which objects the state holds, its
// flags, counts and options, the controls and the generator.
std::string Fingerprint(const Session& session)
{
    const AnalysisState& s = session.state();
    std::ostringstream f;
    for (const ShapeBlock* b : {&s.Shape1, &s.Shape2})
        for (const void* p : {static_cast<const void*>(b->Data.get()),
                              static_cast<const void*>(b->superimposition.get()),
                              static_cast<const void*>(b->warps.get())})
            f << p << ' ';
    for (const void* p : {static_cast<const void*>(s.pls.get()), static_cast<const void*>(s.permutations.get()),
                          static_cast<const void*>(s.groups.get()), static_cast<const void*>(s.groupComparison.get())})
        f << p << ' ';
    f << '|' << s.ConsensusCurrent() << s.WarpsCurrent() << s.PLSCurrent() << '|' << s.nSpecimens << ' '
      << s.Shape1.nPW() << ' ' << s.Shape2.nPW() << ' ' << s.nVars << ' ' << (s.pls ? s.pls->blocks.nLargerBlock : 0)
      << '|'
      << s.options.dimensions << ' ' << s.options.permutations << '|'
      << (s.Shape1.superimposition ? s.Shape1.superimposition->changes.size() : 0) << ' '
      << (s.Shape2.superimposition ? s.Shape2.superimposition->changes.size() : 0) << '|'
      << session.generator().seed() << '|';
    for (int i = 0; i < kControlCount; ++i) {
        const ControlState& c = session.controls()[static_cast<Control>(i)];
        f << c.enabled << c.checked << c.visible << c.caption << ';';
    }
    return f.str();
}

using CancelBench = Bench<FakeUi, CancellingProgress>;

struct Case {
    const char* name;
    bool shapeShape;
    // Brings the session to the command, which then runs.
    std::function<void(Session&)> before;
    void (Session::*command)();
};

TEST(SessionCancel, ACancelledCommandLeavesStateControlsAndGeneratorAsTheyWere)
{
    const Case cases[] = {
        {"consensus", true, [](Session&) {}, &Session::Consensus},
        {"partial warps", true, [](Session& s) { s.Consensus(); }, &Session::PartialWarps},
        {"PLS", false,
         [](Session& s) {
             s.Consensus();
             s.PartialWarps();
         },
         &Session::PLS},
        {"permutation test", false,
         [](Session& s) {
             s.Consensus();
             s.PartialWarps();
             s.PLS();
             s.SetPermutations(9999);
         },
         &Session::PermutationTests},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CancelBench b;
        b.Load(c.shapeShape);
        c.before(b.s);
        // A run that is not cancelled first: what the command gives.
        CancelBench reference;
        reference.Load(c.shapeShape);
        c.before(reference.s);
        const std::size_t referenceStart = reference.report.lines.size();
        (reference.s.*c.command)();
        ASSERT_TRUE(reference.errors.shown.empty() && reference.errors.defaults.empty());

        const std::string before = Fingerprint(b.s);
        const std::size_t lines = b.report.lines.size();
        b.progress.gauge.clear();
        b.progress.cancelAtGauge = 2;
        (b.s.*c.command)();
        EXPECT_TRUE(b.progress.requested);
        EXPECT_EQ(Fingerprint(b.s), before);
        ASSERT_FALSE(b.report.lines.empty());
        EXPECT_EQ(b.report.lines.back(), "@H..... Cancelled .....");
        EXPECT_GT(b.report.lines.size(), lines + 1);
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
        EXPECT_FALSE(b.s.Running());
        // The permutation test stops at the batch during which it was
        // cancelled: the gauge moves no further (the gauge ends at 100 on
        // every way out).
        if (c.command == &Session::PermutationTests) {
            EXPECT_LE(b.progress.gaugeAfterRequest, 1);
            EXPECT_EQ(b.progress.gauge.back(), 100);
            EXPECT_EQ(b.s.state().permutations, nullptr);
        }

        // The next run gives what it would have given without the cancel.
        b.progress.cancelAtGauge = -1;
        b.progress.requested = false;
        const std::size_t rerunStart = b.report.lines.size();
        (b.s.*c.command)();
        const std::vector<std::string> expected(reference.report.lines.begin() + static_cast<long>(referenceStart),
                                                reference.report.lines.end());
        const std::vector<std::string> got(b.report.lines.begin() + static_cast<long>(rerunStart),
                                           b.report.lines.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Fingerprint(b.s).substr(Fingerprint(b.s).find('|')),
                  Fingerprint(reference.s).substr(Fingerprint(reference.s).find('|')));
        EXPECT_EQ(b.s.generator().seed(), reference.s.generator().seed());
        EXPECT_EQ(b.s.controls()[Control::PermutationTestBtn].enabled,
                  reference.s.controls()[Control::PermutationTestBtn].enabled);
    }
}

TEST(SessionCancel, TheReportThroughTheWorkerQueueEqualsTheDirectOne)
{
    for (bool shapeShape : {false, true}) {
        SCOPED_TRACE(shapeShape ? "Shape/Shape" : "Var/Shape");
        Bench<FakeUi, RecordingProgress> queued;
        Bench<DirectUi, RecordingProgress> direct;
        queued.Load(shapeShape);
        direct.Load(shapeShape);
        for (void (Session::*command)() : {&Session::Consensus, &Session::PartialWarps, &Session::PLS}) {
            (queued.s.*command)();
            (direct.s.*command)();
        }
        // Up to here the gauge stops at fixed points: the same on both ways.
        EXPECT_EQ(queued.progress.gauge, direct.progress.gauge);
        queued.progress.gauge.clear();
        direct.progress.gauge.clear();
        queued.s.PermutationTests();
        direct.s.PermutationTests();
        ASSERT_NE(queued.s.state().permutations, nullptr);
        EXPECT_EQ(queued.report.lines, direct.report.lines);
        EXPECT_EQ(queued.progress.shows, direct.progress.shows);
        EXPECT_EQ(queued.progress.hides, direct.progress.hides);
        EXPECT_EQ(queued.progress.busy, 0);
        EXPECT_EQ(queued.s.generator().seed(), direct.s.generator().seed());
        // The permutation test's gauge shows how many draws the threads
        // have finished when a batch is handed out, which depends on how
        // they were scheduled; either way it climbs from 0 to 100.
        for (const std::vector<int>* gauge : {&queued.progress.gauge, &direct.progress.gauge}) {
            ASSERT_FALSE(gauge->empty());
            EXPECT_EQ(gauge->front(), 0);
            EXPECT_EQ(gauge->back(), 100);
            EXPECT_TRUE(std::is_sorted(gauge->begin(), gauge->end()));
        }
    }
}

// The report lines and the error messages, in the one order the user meets
// them.
struct Transcript : ErrorSink {
    std::vector<std::string> items;
    AddProc proc()
    {
        return [this](const std::string& s) { items.push_back(s); };
    }
    void ShowError(const std::string& m) override { items.push_back("error: " + m); }
    void DefaultError(const std::string& m) override { items.push_back("default error: " + m); }
};

template <class Ui>
struct FailingPls {
    Ui ui;
    Transcript transcript;
    RecordingProgress progress;
    Session s{ui, transcript, progress, transcript.proc(), nullptr};
    std::vector<std::string> pls; // what the PLS command added

    FailingPls()
    {
        s.LoadBlock1(AppData("vars.qmt"));
        s.LoadData2(DataPath("cli/identical.zel"));
        s.Consensus();
        s.PartialWarps();
        const std::size_t before = transcript.items.size();
        s.PLS();
        pls.assign(transcript.items.begin() + static_cast<std::ptrdiff_t>(before), transcript.items.end());
    }
};

// A failure on the worker reaches the user as it did on the window's thread:
// after the lines the stage wrote before it, in their order, and with
// nothing after it.
TEST(SessionCancel, AFailureOnTheWorkerIsReportedInItsPlace)
{
    const FailingPls<FakeUi> worker;
    const std::vector<std::string> expected = {
        "@H..... Compute PLS .....",
        "Statistics for variables:",
        "",
        "       Variable         Mean       StdDev        Min        Max",
        "           size     1.344575     0.239485   0.996000   1.702900",
        "          shear     0.350000     0.244949   0.000000   0.700000",
        "          noise    -0.656400     1.010683  -2.721600   0.354300",
        "Sum of variances =     1.138834",
        " ",
        "Statistics for partial warps (mean=0):",
        "           Warp       StdDev        Min        Max",
        "error: Partial warp 1X is invariant!\n"
        "All specimens have the same shape: their differences are no more than rounding.",
    };
    EXPECT_EQ(worker.pls, expected);
    EXPECT_EQ(worker.transcript.items, FailingPls<DirectUi>().transcript.items);
    EXPECT_FALSE(worker.s.state().PLSCurrent());
    EXPECT_TRUE(worker.s.controls().CommandEnabled(Command::PLS));
}

} // namespace
} // namespace korvane::test
