#include "cli/cli_app.h"

#include "app/session.h"
#include "cli/cli_extended.h"
#include "cli/cli_figures.h"
#include "io/safefile.h"
#include "model/numfmt.h"
#include "model/report_lines.h"

#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <signal.h>
#include <unistd.h>

namespace korvane {

namespace {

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

// A progress bar on standard error when it is a terminal.
class CliProgress : public Progress {
public:
    explicit CliProgress(bool show) : show_(show) {}
    void ShowGauge() override { Draw(0); }
    void SetGauge(int percent) override { Draw(percent); }
    void HideGauge() override
    {
        if (show_ && drawn_)
            std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
        drawn_ = false;
    }

private:
    void Draw(int percent)
    {
        if (!show_)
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

// Answers the session's dialogs from the command line: each question takes
// the next prepared answer.
class CliUi : public SessionUi {
public:
    std::deque<std::string> files;
    std::optional<int> integer;
    std::optional<IntegerRequest> lastRequest;

    std::optional<std::string> AskOpenFileName(const FileRequest&) override { return Next(); }
    std::optional<std::string> AskSaveFileName(const FileRequest&) override { return Next(); }
    std::optional<int> AskInteger(const IntegerRequest& req) override
    {
        lastRequest = req;
        return integer;
    }

private:
    std::optional<std::string> Next()
    {
        if (files.empty())
            return std::nullopt;
        std::string f = files.front();
        files.pop_front();
        return f;
    }
};

// For the signal tests only: with KORVANE_CLI_TEST_PAUSE set to
// "<stage>:<file>" the program creates <file> when it reaches <stage> and
// waits there (at most 10 s) for the test's signal. "before-renames" is
// reached with every result complete under its temporary name,
// "during-renames" after the first rename, while the signals are held back.
void TestPause(const char* stage)
{
    const char* spec = std::getenv("KORVANE_CLI_TEST_PAUSE");
    if (!spec)
        return;
    std::string s(spec);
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
    CliUi ui;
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
    auto load = [&](const std::string& file, auto command) {
        ui.files = {file};
        command();
        return !errors.failed();
    };

    // Mode, then the inputs, as a user would click them.
    if (o.shapeShape)
        session.ChooseShapeShape();
    if (o.curvesAsLandmarks)
        session.ToggleCurvesAsLandmarks();
    if (o.shapeShape) {
        if (!load(o.data1, [&] { session.LoadBlock1(); }) || !load(o.data, [&] { session.LoadData2(); }))
            return finish(1);
        if (!o.links1.empty() && !load(o.links1, [&] { session.OpenLinks(1); }))
            return finish(1);
    } else {
        if (!load(o.variables, [&] { session.LoadBlock1(); }) || !load(o.data, [&] { session.LoadData2(); }))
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
            session.SelectVariables();
            session.AcceptVariableSelection(*o.select);
            if (errors.failed())
                return finish(1);
        }
    }
    if (!o.links.empty() && !load(o.links, [&] { session.OpenLinks(2); }))
        return finish(1);

    // The options, in the order the menus apply them.
    if (o.standardizeWarps)
        session.ToggleStandardizePartialWarps();
    if (o.alpha && *o.alpha != 0.0 && !session.AcceptAlpha(Format("%g", *o.alpha)))
        return finish(1);
    if (o.noUniform)
        session.SetUniformMethod(TUniformMethod::uni_none);
    if (o.uniformMethod) {
        const std::string& m = *o.uniformMethod;
        session.SetUniformMethod(m == "affine"       ? TUniformMethod::uni_Affine
                                 : m == "complement" ? TUniformMethod::uni_complement
                                 : m == "regression" ? TUniformMethod::uni_regression
                                                     : TUniformMethod::uni_Bookstein96);
    }
    if (!o.standardizeVariables)
        session.ToggleStandardizeVariables();
    if (!o.alignReference)
        session.ToggleAlignReference();
    if (o.flip180)
        session.ToggleFlip180();
    if (o.scaleCosRho)
        session.SetScaleAligned(0);
    if (o.stereographic)
        session.SetProjection(1);
    if (o.detailed)
        session.ToggleDetailedListing();
    if (o.dims) {
        IntegerRequest req = session.DimensionsRequest();
        if (*o.dims < 1 || *o.dims > req.nmax) {
            err << "korvane-cli: --dims " << *o.dims << " is outside 1 to " << req.nmax << " for these data\n";
            return finish(2);
        }
        ui.integer = *o.dims;
        session.Dimensions();
        ui.integer.reset();
    }
    if (o.perms > 0) {
        ui.integer = o.perms;
        session.Permutations();
        ui.integer.reset();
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
    for (const Step& step : steps) {
        if (!session.controls().CommandEnabled(step.command)) {
            err << "korvane-cli: " << step.name << " cannot run with these inputs\n";
            return finish(1);
        }
        (session.*step.run)();
        if (errors.failed())
            return finish(1);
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
        ui.files = {*file};
        session.Save(item);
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
