// The main window while a 9,999-permutation test runs (see run.sh):
//  - cancel latency: Cancel is pressed while the test of the Var/Shape
//    example runs; the time until the command has returned (the state as it
//    was, "..... Cancelled ....." in the report);
//  - event-loop block: a 1 ms timer runs beside a whole test of a generated
//    set of 200 specimens x 100 landmarks; the longest gap between two of its
//    ticks is the longest time the window could not repaint or take a click.
// Aims: below 100 ms and 50 ms.

#include "gui/korvanef.h"
#include "pipeline/generated_data.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvane;

namespace {

struct Options {
    std::string examples, data;
    int reps = 5;
};

// A window with no desktop around it: dialogs and boxes answer at once.
std::unique_ptr<TkorvaneF> NewWindow(const std::string& settingsDir)
{
    MainWindowHooks hooks;
    hooks.information = [](QWidget*, const QString&, const QString&) {};
    hooks.askSaveReport = [](QWidget*) { return SaveReportAnswer::Discard; };
    hooks.closeNotice = [](QWidget*, const QString&) {};
    StartupPlaces places = CurrentStartupPlaces();
    places.settingsDirOverride = QString::fromStdString(settingsDir);
    return std::make_unique<TkorvaneF>(places, hooks);
}

void Prepare(TkorvaneF& w, const std::string& vars, const std::string& data)
{
    Session& s = w.session();
    s.LoadBlock1(vars);
    s.LoadData2(data);
    s.Consensus();
    s.PartialWarps();
    s.PLS();
    s.SetPermutations(9999);
    if (!s.controls().CommandEnabled(Command::PermutationTests)) {
        std::fprintf(stderr, "the analysis of %s did not reach the permutation test\n", data.c_str());
        std::exit(1);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--examples")
            o.examples = v;
        else if (a == "--data")
            o.data = v;
        else if (a == "--reps")
            o.reps = std::max(1, std::atoi(v.c_str()));
    }
    if (o.examples.empty() || o.data.empty()) {
        std::fprintf(stderr, "usage: bench_responsiveness --examples DIR --data DIR [--reps N]\n");
        return 2;
    }
    std::filesystem::create_directories(o.data);
    const std::string settings = o.data + "/settings";
    std::filesystem::create_directories(settings);

    // --- cancel latency on the example
    std::vector<double> latencies, runMs;
    for (int rep = 0; rep < o.reps; ++rep) {
        auto w = NewWindow(settings);
        Prepare(*w, o.examples + "/papionin_vars.qmt", o.examples + "/papionin.zel");
        const std::uint32_t seed = w->session().generator().seed();
        // A whole run first, for its length; then the same run cancelled half-way.
        {
            auto full = NewWindow(settings);
            Prepare(*full, o.examples + "/papionin_vars.qmt", o.examples + "/papionin.zel");
            QElapsedTimer t;
            t.start();
            full->session().PermutationTests();
            runMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        QElapsedTimer pressed;
        const int after = std::max(1, static_cast<int>(runMs.back() / 2));
        QTimer::singleShot(after, w.get(), [&] {
            pressed.start();
            w->StopButton()->click();
        });
        w->session().PermutationTests();
        if (!pressed.isValid()) {
            std::fprintf(stderr, "rep %d: the test ended before Cancel was pressed\n", rep);
            continue;
        }
        const double latency = static_cast<double>(pressed.nsecsElapsed()) / 1e6;
        if (w->session().state().permutations) {
            // Cancel came after the last progress point: the test completed.
            std::fprintf(stderr, "rep %d: the test completed before the cancel was seen\n", rep);
            continue;
        }
        if (w->session().generator().seed() != seed) {
            std::fprintf(stderr, "rep %d: the cancelled test changed the generator\n", rep);
            return 1;
        }
        latencies.push_back(latency);
    }
    if (!latencies.empty())
        std::printf("cancel latency, papionin, 9999 permutations (whole run %.0f ms): median %.2f ms, max %.2f ms "
                    "over %zu runs\n",
                    Median(runMs), Median(latencies), *std::max_element(latencies.begin(), latencies.end()),
                    latencies.size());

    // --- the longest event-loop block during a whole test of 200 x 100
    const auto files = bench::WriteGeneratedData(o.data, 200, 100);
    std::vector<double> blocks, runs;
    for (int rep = 0; rep < o.reps; ++rep) {
        auto w = NewWindow(settings);
        Prepare(*w, files.variables, files.landmarks);
        QElapsedTimer since;
        double longest = 0.0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        QElapsedTimer run;
        // The timer starts from the event loop the test keeps running, so
        // the gap from the click to the first tick counts too.
        QTimer::singleShot(0, w.get(), [&] {
            since.start();
            tick.start();
        });
        run.start();
        QTimer::singleShot(0, w.get(), [&] { w->session().PermutationTests(); });
        // The click: the command runs from the event loop, as from the button.
        while (!w->session().state().permutations)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
        longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
        runs.push_back(static_cast<double>(run.nsecsElapsed()) / 1e6);
        blocks.push_back(longest);
    }
    std::printf("longest event-loop block, 200 x 100, 9999 permutations (run %.0f ms): median %.2f ms, max %.2f ms "
                "over %zu runs\n",
                Median(runs), Median(blocks), *std::max_element(blocks.begin(), blocks.end()), blocks.size());
    return 0;
}
