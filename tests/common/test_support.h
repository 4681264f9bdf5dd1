#pragma once
// Helpers shared by every test folder.

#include "model/error_sink.h"
#include "model/ezel_exception.h"
#include "model/progress.h"
#include "model/report_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace korvane::test {

// The seed of the random cases: KORVANE_TEST_SEED (decimal) when it is set,
// otherwise the test's fixed default.
inline std::uint64_t TestSeedOr(std::uint64_t fallback)
{
    if (const char* s = std::getenv("KORVANE_TEST_SEED"))
        return std::strtoull(s, nullptr, 10);
    return fallback;
}
// "seed = ..." for SCOPED_TRACE, so a failure names the seed that made it.
inline std::string SeedNoteFor(std::uint64_t seed)
{
    return "seed = " + std::to_string(seed) + " (set KORVANE_TEST_SEED to change)";
}

// The message of the E that f raises, or a text saying that none came.
template <class E = EzelException>
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception of the expected type)";
}

// Path of a fixture below tests/data.
inline std::string DataPath(const std::string& relative) { return std::string(KORVANE_TEST_DATA) + "/" + relative; }

// Compares report lines with a reviewed reference file below tests/data.
// With KORVANE_REGENERATE=1 in the environment it rewrites the file instead
// (and skips the test): regenerate only on purpose, and review the difference
// (git diff) before committing it.
inline void ExpectMatchesReference(const std::vector<std::string>& lines, const std::string& relative)
{
    const std::string path = DataPath(relative);
    if (const char* r = std::getenv("KORVANE_REGENERATE"); r && std::string(r) == "1") {
        std::ofstream out(path, std::ios::trunc);
        for (const auto& line : lines)
            out << line << '\n';
        GTEST_SKIP() << "rewrote " << path << ": review it before committing";
    }
    std::ifstream in(path);
    std::vector<std::string> reference;
    for (std::string line; std::getline(in, line);)
        reference.push_back(line);
    ASSERT_FALSE(reference.empty()) << "missing reference " << path;
    EXPECT_EQ(lines.size(), reference.size());
    for (std::size_t i = 0; i < std::min(lines.size(), reference.size()); ++i)
        EXPECT_EQ(lines[i], reference[i]) << relative << " line " << i + 1;
}

// Records what would have reached the user.
class RecordingErrors : public ErrorSink {
public:
    void ShowError(const std::string& m) override { shown.push_back(m); }
    void DefaultError(const std::string& m) override { defaults.push_back(m); }
    std::vector<std::string> shown;    // ShowError: the program's own error box
    std::vector<std::string> defaults; // the platform's default error message
};

// Counts the progress calls of a routine.
class RecordingProgress : public Progress {
public:
    void ShowGauge() override { ++shows; }
    void SetGauge(int percent) override { gauge.push_back(percent); }
    void HideGauge() override { ++hides; }
    void ProcessMessages() override { ++processed; }
    void BeginBusy() override { ++busy; }
    void EndBusy() override { --busy; }
    // Every progress point of a computation asks whether to stop.
    bool Canceled() override
    {
        ++cancelChecks;
        return cancelAfter >= 0 && cancelChecks > cancelAfter;
    }
    int shows = 0, hides = 0, processed = 0, busy = 0, cancelChecks = 0;
    int cancelAfter = -1; // the number of progress points passed before a stop is asked for; -1: never
    std::vector<int> gauge;
};

// Collects report lines.
struct ReportLines {
    std::vector<std::string> lines;
    AddProc proc()
    {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

// |actual - expected| <= tol * max(1, |expected|)
MATCHER_P2(NearRel, expected, tol, "")
{
    double scale = std::max(1.0, std::abs(static_cast<double>(expected)));
    bool ok = std::abs(static_cast<double>(arg) - static_cast<double>(expected)) <= tol * scale;
    if (!ok)
        *result_listener << "differs from " << expected << " by " << (arg - expected);
    return ok;
}

} // namespace korvane::test
