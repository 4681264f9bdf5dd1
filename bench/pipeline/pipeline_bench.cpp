// The whole analysis as a user runs it -- korvane-cli in Var/Shape mode:
// consensus, partial warps (uniform component included), PLS and the
// permutation tests -- on generated outlines of many semilandmarks, with its
// time and peak memory, and the thin-plate spline alone next to the numpy
// baseline (spline_baseline.py) on the same consensus.
//
//   bench_pipeline run --cli EXE --python PY --baseline SCRIPT --data DIR
//                      [--reps N] [--perms N] [--sizes 200x250,200x500,...]
//   bench_pipeline gen DIR N n       writes the data set of N specimens x n landmarks
//
// For every size the data are generated (deterministically; existing files
// are reused), korvane-cli runs REPS times (report and JSON written, no
// progress bar), and the spline steps -- L and its LU factors, the inverse,
// the eigen decomposition of the bending-energy matrix -- are timed in this
// process on the consensus of the same data, as is the baseline in Python.
// Times are wall-clock seconds: the median and the best of the repetitions
// (the machine is shared, so the best is the least disturbed); "cpu" is the
// user + system time of the best run, summed over its threads; peak memory is
// the largest resident set of the korvane-cli process (wait4).
//
// bench/pipeline/run.sh installs what is missing, builds and runs it.
#include "pipeline/generated_data.h"

#include "io/datafiles.h"
#include "model/error_sink.h"
#include "model/progress.h"
#include "shape/procrustes.h"
#include "shape/thin_plate_spline.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <vector>

extern char** environ;

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

struct Size {
    int specimens, landmarks;
};

struct Options {
    std::string cli, python, baseline, data;
    int reps = 3;
    int perms = 999;
    std::vector<Size> sizes = {{200, 250}, {200, 500}, {200, 1000}, {200, 2000}, {5000, 100}};
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

struct ChildRun {
    double wall = 0.0, cpu = 0.0;
    long peakKiB = 0;
};

// Runs the program to its end; its standard output is discarded.
ChildRun Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed for " + args[0]);
    ChildRun run;
    run.wall = Seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed (status " + std::to_string(status) + ")");
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        out += buffer.data();
    if (pclose(pipe) != 0)
        throw std::runtime_error(command + " failed:\n" + out);
    return out;
}

struct SplineTiming {
    double best = 0.0;
    std::string consensusFile, energiesFile;
};

// The consensus of the data as the analysis computes it (default options),
// then the spline steps of the partial warps, best of `reps`.
SplineTiming TimeSpline(const std::string& landmarks, const std::string& stem, int reps)
{
    LoadedDataset loaded = LoadDataset2(landmarks, NoErrors(), NoProgress());
    if (!loaded.read || !loaded.data)
        throw std::runtime_error("cannot read " + landmarks);
    const Superimposition superimposed = ComputeConsensus(*loaded.data, ConsensusOptions{}, NoProgress());
    const std::unique_ptr<TSpecimen>& consensus = superimposed.consensus;
    const int n = consensus->nLM();
    SplineTiming timing;
    timing.best = 1e300;
    std::unique_ptr<TVect> energies;
    for (int r = 0; r < reps; ++r) {
        const auto start = Clock::now();
        LFactors factors = BuildLMatrix(*consensus);
        auto Linv = std::make_unique<Tmatrix>("L inverse matrix", Tkind::dSymmetric, n + 3, n + 3);
        ComputeLInverse(n, *factors.L, *factors.indx, *Linv);
        factors.L.reset();
        energies = SymmetricEigen(n, *Linv).energies;
        timing.best = std::min(timing.best, Seconds(Clock::now() - start));
    }
    timing.consensusFile = stem + "-consensus.txt";
    timing.energiesFile = stem + "-energies.txt";
    std::ofstream c(timing.consensusFile), e(timing.energiesFile);
    char line[128];
    for (int i = 1; i <= n; ++i) {
        const Tcoords p = consensus->GetXY(i);
        std::snprintf(line, sizeof line, "%.17g %.17g\n", p.x, p.y);
        c << line;
        std::snprintf(line, sizeof line, "%.17g\n", energies->geti(i));
        e << line;
    }
    return timing;
}

// The load average of the last minute: numpy's threads slow down badly on a
// busy machine, so a row measured under load says little.
double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1.0;
    in >> load;
    return load;
}

void Run(const Options& o)
{
    std::printf("korvane-cli: %s\nthreads: every core (%u); permutations: %d; repetitions: %d; load before: %.2f\n\n",
                o.cli.c_str(), std::max(1u, std::thread::hardware_concurrency()), o.perms, o.reps, LoadAverage());
    std::printf("%-11s %9s %9s %8s %9s | %9s %9s %7s %7s %6s\n", "specimens x", "CLI", "CLI", "CLI", "peak", "spline",
                "numpy", "ratio", "ratio", "load");
    std::printf("%-11s %9s %9s %8s %9s | %9s %9s %7s %7s %6s\n", "landmarks", "median s", "best s", "cpu s", "MiB",
                "best s", "best s", "spline", "CLI", "1 min");
    std::fflush(stdout);
    for (const Size& size : o.sizes) {
        const auto files = bench::WriteGeneratedData(o.data, size.specimens, size.landmarks);
        const std::string stem =
            o.data + "/out-" + std::to_string(size.specimens) + "x" + std::to_string(size.landmarks);
        const std::vector<std::string> args = {o.cli,      "--mode",    "var-shape",    "--variables", files.variables,
                                               "--data",   files.landmarks, "--perms", std::to_string(o.perms),
                                               "--quiet",  "--report",  stem + "-report.txt", "--json",
                                               stem + "-results.json"};
        std::vector<double> walls;
        ChildRun best;
        best.wall = 1e300;
        long peak = 0;
        for (int r = 0; r < o.reps; ++r) {
            const ChildRun run = Spawn(args);
            walls.push_back(run.wall);
            peak = std::max(peak, run.peakKiB);
            if (run.wall < best.wall)
                best = run;
        }
        const SplineTiming spline = TimeSpline(files.landmarks, stem, o.reps);
        const std::string out = Capture("env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE '" + o.python + "' '" +
                                        o.baseline + "' '" + spline.consensusFile + "' " + std::to_string(o.reps) +
                                        " '" + spline.energiesFile + "'");
        const auto at = out.find("seconds=");
        if (at == std::string::npos)
            throw std::runtime_error("unexpected baseline output:\n" + out);
        const double numpy = std::strtod(out.c_str() + at + 8, nullptr);
        // What the baseline adds after its time (the agreement of the energies).
        std::string note = out.substr(at);
        note = note.find(' ') == std::string::npos ? "" : note.substr(note.find(' ') + 1);
        if (!note.empty() && note.back() == '\n')
            note.pop_back();
        char label[32];
        std::snprintf(label, sizeof label, "%d x %d", size.specimens, size.landmarks);
        std::printf("%-11s %9.3f %9.3f %8.3f %9.1f | %9.3f %9.3f %7.2f %7.2f %6.2f   %s\n", label, Median(walls),
                    best.wall, best.cpu, static_cast<double>(peak) / 1024.0, spline.best, numpy, spline.best / numpy,
                    best.wall / numpy, LoadAverage(), note.c_str());
        std::fflush(stdout);
    }
    std::printf("\nratio spline = Korvane's spline / numpy's; ratio CLI = the whole analysis (best) / numpy's spline;\n"
                "load = the load average of the last minute after the row (numpy's threads need a quiet machine).\n");
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: bench_pipeline run --cli EXE --python PY --baseline SCRIPT --data DIR [--reps N]\n"
                         "                          [--perms N] [--sizes NxM,NxM,...]\n"
                         "       bench_pipeline gen DIR N n\n");
    std::exit(2);
}

std::vector<Size> ParseSizes(const std::string& text)
{
    std::vector<Size> sizes;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        const std::size_t x = item.find('x');
        if (x == std::string::npos)
            Usage();
        sizes.push_back({std::atoi(item.substr(0, x).c_str()), std::atoi(item.substr(x + 1).c_str())});
        if (sizes.back().specimens < 2 || sizes.back().landmarks < 4)
            Usage();
        start = end + 1;
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> a(argv + 1, argv + argc);
        if (a.size() == 4 && a[0] == "gen") {
            const auto files = bench::WriteGeneratedData(a[1], std::atoi(a[2].c_str()), std::atoi(a[3].c_str()));
            std::printf("%s\n%s\n", files.landmarks.c_str(), files.variables.c_str());
            return 0;
        }
        if (a.empty() || a[0] != "run")
            Usage();
        Options o;
        for (std::size_t i = 1; i < a.size(); ++i) {
            if (i + 1 >= a.size())
                Usage();
            const std::string& key = a[i];
            const std::string& value = a[++i];
            if (key == "--cli")
                o.cli = value;
            else if (key == "--python")
                o.python = value;
            else if (key == "--baseline")
                o.baseline = value;
            else if (key == "--data")
                o.data = value;
            else if (key == "--reps")
                o.reps = std::max(1, std::atoi(value.c_str()));
            else if (key == "--perms")
                o.perms = std::atoi(value.c_str());
            else if (key == "--sizes")
                o.sizes = ParseSizes(value);
            else
                Usage();
        }
        if (o.cli.empty() || o.python.empty() || o.baseline.empty() || o.data.empty())
            Usage();
        Run(o);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pipeline: %s\n", e.what());
        return 1;
    }
}
