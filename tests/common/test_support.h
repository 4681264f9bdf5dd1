#pragma once
// Helpers shared by every test folder.

#include "model/error_sink.h"
#include "model/progress.h"
#include "model/report_lines.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

namespace korvane::test {

// Path of a fixture below tests/data.
inline std::string DataPath(const std::string& relative) { return std::string(KORVANE_TEST_DATA) + "/" + relative; }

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
    int shows = 0, hides = 0, processed = 0, busy = 0;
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
