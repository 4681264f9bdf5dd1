#include "cli/cli_app.h"

#include "app/session.h"
#include "cli/cli_extended.h"
#include "cli/cli_figures.h"
#include "cli/cli_groups.h"
#include "cli/cli_outputs.h"
#include "cli/cli_within.h"
#include "io/datafiles.h"
#include "io/partition.h"
#include "io/qmtformat.h"
#include "io/safefile.h"
#include "io/textreader.h"
#include "model/ezel_exception.h"
#include "model/message_text.h"
#include "model/numfmt.h"
#include "model/report_lines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

// Messages go to standard error, in their final shape (CleanMessage); the
// first one marks the run as failed. While a command works on an input
// file, a message that does not say where gets the line naming the file.
class CliErrors : public ErrorSink {
public:
    explicit CliErrors(std::ostream& err) : err_(err) {}
    void ShowError(const std::string& m) override { Record(m); }
    void DefaultError(const std::string& m) override { Record(m); }
    bool failed() const { return failed_; }
    // The files the current command works on ({} none); a message that
    // names none of them gets a line that does.
    void SetContext(std::vector<std::string> files) { files_ = std::move(files); }

private:
    void Record(const std::string& m)
    {
        bool located = files_.empty() || m.find("In file ") != std::string::npos;
        for (const std::string& f : files_)
            located = located || m.find(f) != std::string::npos;
        std::string shown = m;
        if (!located && files_.size() == 1)
            shown.append("\n").append(FileLocation(files_[0], 0));
        else if (!located)
            shown.append("\nIn the files ").append(files_[0]).append(" and ").append(files_[1]).append(".");
        err_ << "korvane-cli: " << CleanMessage(shown) << "\n";
        failed_ = true;
    }
    std::ostream& err_;
    std::vector<std::string> files_;
    bool failed_ = false;
};

// Sets the file a command works on for its messages, for the scope.
class ErrorContext {
public:
    ErrorContext(CliErrors& errors, std::vector<std::string> files) : errors_(errors)
    {
        errors_.SetContext(std::move(files));
    }
    ~ErrorContext() { errors_.SetContext({}); }
    ErrorContext(const ErrorContext&) = delete;
    ErrorContext& operator=(const ErrorContext&) = delete;

private:
    CliErrors& errors_;
};

// Whether every value of a result is a finite number.
bool Finite(const Tmatrix* m)
{
    if (!m)
        return true;
    for (int i = 1; i <= m->nRows(); ++i)
        for (int j = 1; j <= m->nCols(); ++j)
            if (!std::isfinite(m->Getij(i, j)))
                return false;
    return true;
}

bool Finite(const TVect* v)
{
    if (!v)
        return true;
    for (int k = 1; k <= v->n(); ++k)
        if (!std::isfinite(v->geti(k)))
            return false;
    return true;
}

bool Finite(const TSpecimen& s, int nLM)
{
    for (int i = 1; i <= nLM; ++i)
        if (!std::isfinite(s.getXY3(i, 1)) || !std::isfinite(s.getXY3(i, 2)))
            return false;
    return true;
}

bool Finite(const TSpecimen* s, int nLM) { return !s || Finite(*s, nLM); }

bool Finite(const TdataList* list, int nLM)
{
    if (!list)
        return true;
    for (const auto& s : *list)
        if (!Finite(*s, nLM))
            return false;
    return true;
}

// Whether the result a --save option writes holds finite numbers only.
bool FiniteResult(const AnalysisState& s, SaveItem item)
{
    const ShapeBlock& shape = s.Shape2;
    switch (item) {
    case SaveItem::Consensus:
        return !shape.superimposition || Finite(shape.superimposition->consensus.get(), shape.nLM);
    case SaveItem::AlignedData:
        return !shape.superimposition || Finite(shape.superimposition->aligned.get(), shape.nLM);
    case SaveItem::WeightMatrix:
        return !shape.warps || Finite(shape.warps->W.get());
    case SaveItem::PWStdDev:
        return !s.pls || Finite(s.pls->statistics.PWStdDev2.get());
    case SaveItem::Vectors1:
        return !s.pls || Finite(s.pls->decomposition.Vectors1.get());
    case SaveItem::Vectors2:
        return !s.pls || Finite(s.pls->decomposition.Vectors2.get());
    case SaveItem::Scores1:
        return !s.pls || Finite(s.pls->scores.Scores1.get());
    case SaveItem::Scores2:
        return !s.pls || Finite(s.pls->scores.Scores2.get());
    default:
        return true;
    }
}

// Writes the report to the standard output and makes sure it arrived.
void PrintReport(std::ostream& out, const std::string& text)
{
    errno = 0;
    out << text;
    out.flush();
    if (!out) {
        const int error = errno;
        throw EInOutError(std::string("Cannot write standard output: ") +
                          (error != 0 ? std::strerror(error) : "write error"));
    }
}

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
    options.withinGroups = o.withinGroups;
    options.sizeCorrect = o.sizeCorrect;
    options.refit = o.refit;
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

// The last step of a good run: the JSON (from makeJson, which says whether
// every value in it is a finite number) and the report go beside their
// targets under temporary names with the other results of `results`, the
// standard output gets the report, and only then are the names switched,
// all together. Returns the exit status; a JSON that is not all numbers is
// refused and nothing is written: the run ends as a failed analysis does
// (`failed`, which shows the report when it went nowhere else).
int CommitResults(const CliOptions& o, SafeFileSet& results, const std::function<JsonText(bool&)>& makeJson,
                  const std::string& reportText, bool printReport, std::ostream& out, std::ostream& err,
                  const std::function<int(int)>& failed)
{
    try {
        auto write = [](const std::string& fileName, const auto& parts) {
            SafeFile file(fileName);
            for (std::string_view part : parts)
                file.Write(part);
            file.Commit();
        };
        if (!o.json.empty()) {
            bool finite = true;
            // Megabytes for a large configuration, written in the parts they
            // were formatted in.
            JsonText json = makeJson(finite);
            json.parts.emplace_back("\n");
            if (!finite) {
                err << "korvane-cli: " << CleanMessage(o.json + " (--json): the results hold values that are not "
                                                                "finite numbers;\nnothing was written.")
                    << "\n";
                return failed(1);
            }
            write(o.json, json.parts);
        }
        if (!o.report.empty())
            write(o.report, std::array<std::string_view, 1>{reportText});
        TestPause("before-renames");
        out.flush(); // what went to standard output comes before anything written to it in place
        results.CommitAll(
            [](int renamed) {
                if (renamed == 1)
                    TestPause("during-renames");
            },
            [&] {
                if (printReport)
                    PrintReport(out, reportText);
            });
    } catch (const std::exception& e) {
        err << "korvane-cli: " << CleanMessage(e.what()) << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int RunCli(const CliOptions& o, std::ostream& out, std::ostream& err)
{
    // Before anything is read: no result may replace an input, and no two
    // results may share a file.
    try {
        CheckOutputIdentities(o);
    } catch (const UsageError& e) {
        err << "korvane-cli: " << CleanMessage(e.what()) << "\n";
        return 2;
    }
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
                CheckOutputTarget(*name);
        CheckFigureTargets(o);
    } catch (const std::exception& e) {
        err << "korvane-cli: " << CleanMessage(e.what()) << "\n";
        return 1;
    }
    // With the JSON on the standard output (by any of its names) the report
    // is not printed there as well.
    const bool printReport = o.report.empty() && !JsonToStandardOutput(o) && !o.quiet;
    auto finish = [&](int status) {
        if (status != 0 && o.report.empty() && !o.quiet)
            out << report.text();
        return status;
    };
    auto load = [&](const std::string& fileName, auto command) {
        ErrorContext where(errors, {fileName});
        command();
        return !errors.failed();
    };

    // Mode, then the inputs, as a user would click them.
    if (o.within) {
        // Blocks of one configuration: the data, the links, the groups, and
        // then the partition, which must fit the data.
        session.ChooseBlocks();
        if (o.curvesAsLandmarks)
            session.ToggleCurvesAsLandmarks();
        if (!load(o.data, [&] { session.LoadData2(o.data); }))
            return finish(1);
        if (!o.links.empty() && !load(o.links, [&] { session.OpenLinks(2, o.links); }))
            return finish(1);
        if (!ReadCliGroups(session, o, err))
            return finish(1);
        const int nLM = session.state().Shape2.nLM;
        LandmarkPartition partition;
        if (!o.partition.empty()) {
            try {
                partition = ParsePartition(o.partition, nLM);
            } catch (const EPartitionTextError& e) {
                err << "korvane-cli: --partition: " << CleanMessage(e.what()) << "\n";
                return finish(2);
            }
        } else {
            try {
                partition = ReadPartitionFile(o.partitionFile, nLM);
            } catch (const std::exception& e) {
                err << "korvane-cli: " << CleanMessage(e.what()) << "\n";
                return finish(1);
            }
        }
        if (std::max(o.pair1, o.pair2) > partition.nBlocks()) {
            err << "korvane-cli: " << Format("--pair %d,%d: the partition has %d blocks", o.pair1, o.pair2,
                                             partition.nBlocks())
                << "\n";
            return finish(2);
        }
        if (!load(o.partitionFile,
                  [&] { session.UsePartition(std::move(partition), o.partitionFile, o.pair1, o.pair2); }))
            return finish(1);
    } else {
        if (o.shapeShape)
            session.ChooseShapeShape();
        if (o.curvesAsLandmarks)
            session.ToggleCurvesAsLandmarks();
        if (o.shapeShape) {
            if (!load(o.data1, [&] { session.LoadBlock1(o.data1); }) ||
                !load(o.data, [&] { session.LoadData2(o.data); }))
                return finish(1);
            if (!o.links1.empty() && !load(o.links1, [&] { session.OpenLinks(1, o.links1); }))
                return finish(1);
        } else {
            if (!load(o.variables, [&] { session.LoadBlock1(o.variables); }) ||
                !load(o.data, [&] { session.LoadData2(o.data); }))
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
                ErrorContext where(errors, {o.variables});
                session.SelectVariables(*o.select);
                if (errors.failed())
                    return finish(1);
            }
        }
        if (!o.links.empty() && !load(o.links, [&] { session.OpenLinks(2, o.links); }))
            return finish(1);
        // The groups of the specimens of the landmark data (dataset 2).
        if (!ReadCliGroups(session, o, err))
            return finish(1);
    }

    // The options, through the commands of the menus.
    if (!session.ApplyOptions(OptionsFromFlags(o, session.state().options)))
        return finish(1);
    // (Blocks centred on the means of k groups have rank n - k at most.)
    const int nmax = session.DimensionsRequest().nmax;
    if (o.dims) {
        if (*o.dims < 1 || *o.dims > nmax) {
            err << "korvane-cli: --dims " << *o.dims << " is outside 1 to " << nmax << " for these data\n";
            return finish(2);
        }
    }
    if (!o.predict.empty()) {
        // The PLS has at most as many dimensions as its smaller block has
        // columns (and as --dims asks for): an axis beyond can never be there.
        // Blocks of one configuration: as many as the pair of blocks allows.
        const AnalysisState& s = session.state();
        const int block1 = o.shapeShape ? 2 * s.Shape1.nLM - 4 : s.nVars;
        int most = o.within ? nmax : std::min(block1, 2 * s.Shape2.nLM - 4);
        if (o.dims)
            most = std::min(most, *o.dims);
        if (std::max(o.predictX, o.predictY) > most) {
            err << "korvane-cli: "
                << Format("--predict-axes %s: the analysis can have at most %d PLS dimension%s", o.predictAxes.c_str(),
                          most, most == 1 ? "" : "s")
                << "\n";
            return finish(2);
        }
    }

    // The computations in their order; a step the session does not offer is refused.
    struct Step {
        Command command;
        const char* name;
        void (Session::*run)();
    };
    // (Blocks of one configuration have no partial warps.)
    std::vector<Step> steps = {{Command::Consensus, "Consensus", &Session::Consensus}};
    if (!o.within)
        steps.push_back({Command::PartialWarps, "Partial warps", &Session::PartialWarps});
    steps.push_back({Command::PLS, "PLS", &Session::PLS});
    if (o.perms > 0)
        steps.push_back({Command::PermutationTests, "Permutation tests", &Session::PermutationTests});
    {
        // A computation that fails on the numbers of the data says which file held them.
        ErrorContext where(errors, o.within ? std::vector<std::string>{o.data}
                                            : std::vector<std::string>{o.shapeShape ? o.data1 : o.variables, o.data});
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
        if (o.compareGroups) {
            if (!session.controls().Enabled(Control::CompareGroupsMenu)) {
                err << "korvane-cli: Compare groups cannot run with these inputs\n";
                return finish(1);
            }
            RunGroupComparison(session, o);
            if (gCancelSignal)
                CancelOnSignals::EndBySignal();
            if (errors.failed())
                return finish(1);
        }
        // Blocks of one configuration: the bootstrap superimposes every
        // resample again and can be stopped as the tests can.
        if (o.within) {
            if (!RunExtendedStatistics(session, o, err))
                return finish(1);
            if (gCancelSignal)
                CancelOnSignals::EndBySignal();
            if (errors.failed())
                return finish(1);
        }
    }
    if (!o.within && (!RunExtendedStatistics(session, o, err) || errors.failed()))
        return finish(1);

    // Results, only after every step succeeded, and all together: each file
    // is written under a temporary name first, devices and the standard
    // output get their text next, and the names are switched only once
    // every one of them succeeded.
    SafeFileSet results;
    const GroupsInput* groups = session.state().groups.get();
    const GroupComparison* comparison = session.state().groupComparison.get();
    const std::pair<const std::string*, SaveItem> saves[] = {
        {&o.saveConsensus, SaveItem::Consensus}, {&o.saveAligned, SaveItem::AlignedData},
        {&o.saveWeights, SaveItem::WeightMatrix}, {&o.savePwSd, SaveItem::PWStdDev},
        {&o.saveVectors1, SaveItem::Vectors1},    {&o.saveVectors2, SaveItem::Vectors2},
        {&o.saveScores1, SaveItem::Scores1},      {&o.saveScores2, SaveItem::Scores2},
    };
    for (const auto& [file, item] : saves) {
        if (file->empty())
            continue;
        if (!FiniteResult(session.state(), item)) {
            err << "korvane-cli: " << CleanMessage(*file + ": the result holds values that are not finite numbers;\n"
                                                            "nothing was written.")
                << "\n";
            return finish(1);
        }
        session.Save(item, *file);
        if (errors.failed())
            return finish(1);
    }
    std::string prediction;
    try {
        const AnalysisState& st = session.state();
        prediction = o.within ? WriteWithinFiguresAndPredictions(*st.within, st.Shape2.Links.get(),
                                                                 st.Shape2.Links ? st.Shape2.nLinks : 0, o,
                                                                 groups ? &groups->groups : nullptr)
                              : WriteFiguresAndPredictions(session, o);
    } catch (const UsageError& e) {
        err << "korvane-cli: " << CleanMessage(e.what()) << "\n";
        return finish(2);
    } catch (const std::exception& e) {
        err << "korvane-cli: " << CleanMessage(e.what()) << "\n";
        return finish(1);
    }
    return CommitResults(
        o, results,
        [&](bool& finite) {
            JsonText json;
            if (o.within) {
                const AnalysisState& st = session.state();
                json = WithMember(WithinResultsJson(*st.within, session.CurrentWithinOptions(), st.withinTest.get(),
                                                    st.extended.get(), &finite),
                                  prediction);
                if (groups)
                    json = WithMember(json, GroupsJsonMembers(o, *groups, comparison));
            } else if (groups) {
                const ScoreRows rows = GroupRows(*groups);
                json = WithMember(ResultsJson(session, &finite, &rows), prediction);
                json = WithMember(json, GroupsJsonMembers(o, *groups, comparison));
            } else {
                json = WithMember(ResultsJson(session, &finite), prediction);
            }
            if (o.sizeCorrect)
                json = WithMember(json, "\"sizeCorrected\":true");
            return json;
        },
        report.text(), printReport, out, err, finish);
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
