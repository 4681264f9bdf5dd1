#include "cli/cli_app.h"

#include "app/session.h"
#include "cli/cli_extended.h"
#include "cli/cli_figures.h"
#include "io/safefile.h"
#include "model/numfmt.h"
#include "model/report_lines.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <signal.h>
#include <unistd.h>

namespace korvane {

namespace {

// The terminating signal that arrived during a computation (0: none). The
// computation stops at its next progress point; the program then ends by
// that signal, as if it had not caught it, with no result written.
volatile std::sig_atomic_t gCancelSignal = 0;

extern "C" void OnCancelSignal(int sig) { gCancelSignal = sig; }

// Whether the computations run (a signal then cancels them).
bool gComputing = false;

// Turns SIGINT, SIGTERM and SIGHUP into a cancel request for its lifetime;
// a signal the program was started to ignore stays ignored.
class CancelOnSignals {
public:
    CancelOnSignals()
    {
        gComputing = true;
        for (std::size_t k = 0; k < 3; ++k) {
            struct sigaction action {};
            action.sa_handler = OnCancelSignal;
            sigemptyset(&action.sa_mask);
            struct sigaction old {};
            ::sigaction(kSignals[k], nullptr, &old);
            saved_[k] = old;
            if (old.sa_handler != SIG_IGN)
                ::sigaction(kSignals[k], &action, nullptr);
        }
    }
    ~CancelOnSignals()
    {
        gComputing = false;
        for (std::size_t k = 0; k < 3; ++k)
            ::sigaction(kSignals[k], &saved_[k], nullptr);
    }
    CancelOnSignals(const CancelOnSignals&) = delete;
    CancelOnSignals& operator=(const CancelOnSignals&) = delete;

    // Ends the program by the signal that cancelled the computation.
    [[noreturn]] static void EndBySignal() { korvane::EndBySignal(gCancelSignal); }

private:
    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[3] {};
};

// Messages go to standard error; the first one marks the run as failed.
class CliErrors : public ErrorSink {
public:
    explicit CliErrors(std::ostream& err) : err_(err) {}
    void ShowError(const std::string& m) override { Record(m); }
    void DefaultError(const std::string& m) override { Record(m); }
    bool failed() const { return failed_; }

private:
    void Record(const std::string& m)
    {
        err_ << "korvane-cli: " << m << "\n";
        failed_ = true;
    }
    std::ostream& err_;
    bool failed_ = false;
};

void PauseInComputation();

// A progress bar on standard error when it is a terminal.
class CliProgress : public Progress {
public:
    explicit CliProgress(bool show) : show_(show) {}
    void ShowGauge() override { Draw(0); }
    void SetGauge(int percent) override
    {
        PauseInComputation();
        Draw(percent);
    }
    // A terminating signal during a computation stops it.
    bool Canceled() override { return gCancelSignal != 0; }
    void HideGauge() override
    {
        if (show_ && drawn_ && !gCancelSignal)
            std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
        drawn_ = false;
    }

private:
    void Draw(int percent)
    {
        if (!show_ || gCancelSignal)
            return;
        percent = std::max(0, std::min(100, percent));
        int filled = percent * 40 / 100;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(40 - filled), ' ') << "] " << percent << "%" << std::flush;
        drawn_ = true;
    }
    bool show_;
    bool drawn_ = false;
};

// The analysis options the flags ask for, starting from the session's.
AnalysisOptions OptionsFromFlags(const CliOptions& o, AnalysisOptions options)
{
    options.standardizeWarps = o.standardizeWarps;
    if (o.alpha)
        options.alpha = *o.alpha;
    if (o.noUniform || options.alpha != 0.0)
        options.uniformMethod = TUniformMethod::uni_none;
    if (o.uniformMethod) {
        const std::string& m = *o.uniformMethod;
        options.uniformMethod = m == "affine"       ? TUniformMethod::uni_Affine
                                : m == "complement" ? TUniformMethod::uni_complement
                                : m == "regression" ? TUniformMethod::uni_regression
                                                    : TUniformMethod::uni_Bookstein96;
    }
    options.standardizeVariables = o.standardizeVariables;
    options.alignReference = o.alignReference;
    options.flip180 = o.flip180;
    options.curvesAsLandmarks = o.curvesAsLandmarks;
    options.scaling = o.scaleCosRho ? TScaleAlignedMethod::CosRho : TScaleAlignedMethod::UnitCentroidSize;
    options.projection = o.stereographic ? TProjectionMethod::Stereographic : TProjectionMethod::Orthogonal;
    options.detailedListing = o.detailed;
    if (o.dims)
        options.dimensions = *o.dims;
    if (o.perms > 0)
        options.permutations = o.perms;
    return options;
}

// For the signal tests only: with KORVANE_CLI_TEST_PAUSE set to
// "<stage>:<file>" the program creates <file> when it reaches <stage> and
// waits there (at most 10 s) for the test's signal. "before-renames" is
// reached with every result complete under its temporary name,
// "during-renames" after the first rename, while the signals are held back.
void TestPause(const char* stage)
{
    const char* pauseAt = std::getenv("KORVANE_CLI_TEST_PAUSE");
    if (!pauseAt)
        return;
    std::string s(pauseAt);
    std::size_t colon = s.find(':');
    if (colon == std::string::npos || s.compare(0, colon, stage) != 0)
        return;
    std::ofstream(s.substr(colon + 1)) << stage << "\n";
    for (int i = 0; i < 1000; ++i) {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        if (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
            sigismember(&pending, SIGHUP) == 1)
            return;
        usleep(10000);
    }
}

// For the signal tests: with KORVANE_CLI_TEST_PAUSE set to
// "computation:<file>" the program creates <file> at the first gauge update
// of a computation and waits there (at most 10 s) until a terminating signal
// has arrived; the computation then goes on to its next progress point.
void PauseInComputation()
{
    static bool paused = false;
    const char* pauseAt = std::getenv("KORVANE_CLI_TEST_PAUSE");
    if (paused || !gComputing || !pauseAt || std::string(pauseAt).rfind("computation:", 0) != 0)
        return;
    paused = true;
    std::ofstream(std::string(pauseAt).substr(12)) << "computation\n";
    for (int i = 0; i < 1000 && !gCancelSignal; ++i)
        usleep(10000);
}

} // namespace

int RunCli(const CliOptions& o, std::ostream& out, std::ostream& err)
{
    DecimalCharScope decimal(o.decimalChar);
    // A file-size limit makes a write fail with the file's own message, and
    // the temporary files are removed, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    CliErrors errors(err);
    CliProgress progress(!o.quiet && isatty(STDERR_FILENO));
    PlainTextReport report;
    SessionUi ui; // no windows to show
    Session session(ui, errors, progress, report.proc(), nullptr);

    // A result name that can never be written is refused before the analysis runs.
    try {
        for (const std::string* name : {&o.report, &o.json, &o.saveConsensus, &o.saveAligned, &o.saveWeights,
                                        &o.savePwSd, &o.saveVectors1, &o.saveVectors2, &o.saveScores1,
                                        &o.saveScores2})
            if (!name->empty())
                CheckOutputTarget(*name == "-" ? "/dev/stdout" : *name);
        CheckFigureTargets(o);
    } catch (const std::exception& e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    auto finish = [&](int status) {
        if (status != 0 && o.report.empty() && !o.quiet)
            out << report.text();
        return status;
    };
    auto load = [&](auto command) {
        command();
        return !errors.failed();
    };

    // Mode, then the inputs, as a user would click them.
    if (o.shapeShape)
        session.ChooseShapeShape();
    if (o.curvesAsLandmarks)
        session.ToggleCurvesAsLandmarks();
    if (o.shapeShape) {
        if (!load([&] { session.LoadBlock1(o.data1); }) || !load([&] { session.LoadData2(o.data); }))
            return finish(1);
        if (!o.links1.empty() && !load([&] { session.OpenLinks(1, o.links1); }))
            return finish(1);
    } else {
        if (!load([&] { session.LoadBlock1(o.variables); }) || !load([&] { session.LoadData2(o.data); }))
            return finish(1);
        if (o.select) {
            if (!session.controls().Enabled(Control::SelectVarsMenu)) {
                err << "korvane-cli: --select needs a variables file with two or more variables\n";
                return finish(2);
            }
            for (int n : *o.select)
                if (n > session.state().nVarsInFile) {
                    err << "korvane-cli: --select: the variables file has no variable " << n << "\n";
                    return finish(2);
                }
            session.SelectVariables(*o.select);
            if (errors.failed())
                return finish(1);
        }
    }
    if (!o.links.empty() && !load([&] { session.OpenLinks(2, o.links); }))
        return finish(1);

    // The options, through the commands of the menus.
    if (!session.ApplyOptions(OptionsFromFlags(o, session.state().options)))
        return finish(1);
    if (o.dims) {
        const int nmax = session.DimensionsRequest().nmax;
        if (*o.dims < 1 || *o.dims > nmax) {
            err << "korvane-cli: --dims " << *o.dims << " is outside 1 to " << nmax << " for these data\n";
            return finish(2);
        }
    }

    // The computations in their order; a step the session does not offer is refused.
    struct Step {
        Command command;
        const char* name;
        void (Session::*run)();
    };
    std::vector<Step> steps = {{Command::Consensus, "Consensus", &Session::Consensus},
                               {Command::PartialWarps, "Partial warps", &Session::PartialWarps},
                               {Command::PLS, "PLS", &Session::PLS}};
    if (o.perms > 0)
        steps.push_back({Command::PermutationTests, "Permutation tests", &Session::PermutationTests});
    {
        // The computations run on a worker thread of the session; a
        // terminating signal meanwhile cancels them, and then nothing more
        // is printed or written.
        CancelOnSignals cancelOnSignals;
        for (const Step& step : steps) {
            if (gCancelSignal)
                CancelOnSignals::EndBySignal();
            if (!session.controls().CommandEnabled(step.command)) {
                err << "korvane-cli: " << step.name << " cannot run with these inputs\n";
                return finish(1);
            }
            (session.*step.run)();
            if (gCancelSignal)
                CancelOnSignals::EndBySignal();
            if (errors.failed())
                return finish(1);
        }
    }
    if (!RunExtendedStatistics(session, o, err) || errors.failed())
        return finish(1);

    // Results, only after every step succeeded, and all together: each file
    // is written under a temporary name first, and the names are switched
    // only once every one of them is complete.
    SafeFileSet results;
    const std::pair<const std::string*, SaveItem> saves[] = {
        {&o.saveConsensus, SaveItem::Consensus}, {&o.saveAligned, SaveItem::AlignedData},
        {&o.saveWeights, SaveItem::WeightMatrix}, {&o.savePwSd, SaveItem::PWStdDev},
        {&o.saveVectors1, SaveItem::Vectors1},    {&o.saveVectors2, SaveItem::Vectors2},
        {&o.saveScores1, SaveItem::Scores1},      {&o.saveScores2, SaveItem::Scores2},
    };
    for (const auto& [file, item] : saves) {
        if (file->empty())
            continue;
        session.Save(item, *file);
        if (errors.failed())
            return finish(1);
    }
    std::string prediction;
    try {
        prediction = WriteFiguresAndPredictions(session, o);
    } catch (const UsageError& e) {
        err << "korvane-cli: " << e.what() << "\n";
        return finish(2);
    } catch (const std::exception& e) {
        err << "korvane-cli: " << e.what() << "\n";
        return finish(1);
    }
    try {
        auto write = [](const std::string& fileName, const std::string& text) {
            SafeFile file(fileName == "-" ? "/dev/stdout" : fileName);
            file.Write(text);
            file.Commit();
        };
        if (!o.json.empty())
            write(o.json, WithMember(ResultsJson(session), prediction) + "\n");
        if (!o.report.empty())
            write(o.report, report.text());
        TestPause("before-renames");
        out.flush(); // what went to standard output comes before anything written to it in place
        results.CommitAll([](int renamed) {
            if (renamed == 1)
                TestPause("during-renames");
        });
        if (o.report.empty() && o.json != "-" && !o.quiet)
            out << report.text();
    } catch (const std::exception& e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int CliMain(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CliOptions options;
    try {
        options = ParseCliOptions(args);
    } catch (const UsageError& e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        out << CliUsage();
        return 0;
    }
    if (options.version) {
        out << "korvane-cli " << kProgramVersion << "\n";
        return 0;
    }
    return RunCli(options, out, err);
}

} // namespace korvane
