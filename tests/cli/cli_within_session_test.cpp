// The blocks of one configuration clicked through the session write the
// report korvane-cli --mode within writes for the same files and options:
// both front ends run the same stages and report them with the same
// functions.
#include "app/session.h"
#include "cli_test_support.h"
#include "common/test_support.h"
#include "io/partition.h"
#include "model/report_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace korvane;
using namespace korvane::test;

namespace {

// Slashes separate the blocks, commas and ranges list the landmarks. The blocks hold 29, 16 and 25
// landmarks, 70 together, and the sizes checked at the end of the test depend on this split.
const char* kThree = "1-29/30,33-35,37,39-41,47,49,51,65-69/31,32,36,38,42-46,48,50,52-64,70";

// The partition written as a partition file: one block number per landmark.
std::string WritePartitionFile(const TempDir& dir, const std::string& text, int nLandmarks)
{
    const LandmarkPartition p = ParsePartition(text, nLandmarks);
    const std::string path = dir / "partition.txt";
    // The stream is a local, so its destructor flushes and closes the file on return, before
    // either front end opens the path.
    std::ofstream out(path);
    for (int b : p.blockOf)
        out << b << "\n";
    return path;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The report lines after the header (whose second line has the time).
std::vector<std::string> Body(std::vector<std::string> lines)
{
    // The clamp keeps a report of fewer than three lines from erasing past its end: two lines give
    // an empty body.
    lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(lines.size())));
    return lines;
}

// One row sets up both runs, so a field must reach the command line and the session alike. Block
// numbers count from 1, and perms 0 means that no test is run.
struct Case {
    const char* name;
    const char* partition; // nullptr: the bundled partition file
    int perms;
    bool refit;
    int pair1, pair2;
    bool detailed;
    int bootstrap; // -1: no extended statistics
};

} // namespace

TEST(CliWithinSession, TheSessionWritesTheCommandLinesReportForTheSameInputs)
{
    const Case cases[] = {
        {"partition file, re-fit", nullptr, 19, true, 1, 2, false, -1},
        {"partition file, no re-fit, detailed", nullptr, 9, false, 1, 2, true, -1},
        {"three blocks, pair 2,3", kThree, 9, true, 2, 3, false, -1},
        {"extended statistics after a re-fit test", nullptr, 9, true, 1, 2, false, 7},
        {"extended statistics, three blocks, no re-fit", kThree, 9, false, 1, 3, false, 5},
        {"extended statistics without a test", nullptr, 0, true, 1, 2, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Both front ends get the same path. The 70 is the landmark count of the bundled data and
        // must agree with it.
        const std::string partition =
            c.partition ? WritePartitionFile(dir, c.partition, 70) : Example("papionin_modules.txt");
        std::vector<std::string> args{"--mode", "within", "--data", Example("papionin.zel"), "--partition-file",
                                      partition, "--perms", std::to_string(c.perms), "--refit", c.refit ? "yes" : "no",
                                      "--pair", std::to_string(c.pair1) + "," + std::to_string(c.pair2),
                                      "--report", dir / "r.txt"};
        if (c.detailed)
            args.push_back("--detailed");
        if (c.bootstrap >= 0) {
            args.push_back("--extended");
            args.push_back("--bootstrap");
            args.push_back(std::to_string(c.bootstrap));
        }
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> expected = Body(Lines(ReadAll(dir / "r.txt")));

        SessionUi ui;
        RecordingErrors errors;
        Progress progress;
        PlainTextReport report;
        // The objects handed to the session are declared before it, so they are destroyed after
        // it.
        Session s(ui, errors, progress, report.proc(), nullptr);
        s.ChooseBlocks();
        s.LoadData2(Example("papionin.zel"));
        // The command line reads the partition without a report section.
        const std::size_t before = report.lines().size();
        s.LoadBlock1(partition);
        // The lines are copied because the report goes on growing while the later steps run.
        const std::vector<std::string> partitionLines(report.lines().begin() + static_cast<long>(before),
                                                      report.lines().end());
        ASSERT_NE(s.state().partition, nullptr);
        // A new session is taken to start at pair 1,2. For pair 2,3 the call is SetPair(3, 2),
        // while the command line got "2,3".
        if (c.pair1 != 1 || c.pair2 != 2) {
            ASSERT_TRUE(s.SetPair(c.pair2, c.pair1)); // either order
        }
        // The toggles flip a state rather than set it, so the comparison relies on a new session
        // starting with the detailed listing off and re-fitting on.
        if (c.detailed)
            s.ToggleDetailedListing();
        if (!c.refit)
            s.ToggleRefit();
        if (c.perms > 0)
            s.SetPermutations(c.perms);
        // Taken after the options are set, so that lines they may report stay out of the
        // comparison.
        const std::size_t analysis = report.lines().size();
        // The stages build on one another: consensus, PLS, permutation tests, then extended
        // statistics.
        s.Consensus();
        s.PLS();
        if (c.perms > 0)
            s.PermutationTests();
        if (c.bootstrap >= 0) {
            // The last case gets here without a permutation test, so the PLS alone must enable the
            // menu.
            ASSERT_TRUE(s.controls().Enabled(Control::ExtendedstatisticsMenu));
            s.ExtendedStatistics(c.bootstrap);
            ASSERT_NE(s.state().extended, nullptr);
        }
        EXPECT_TRUE(errors.shown.empty() && errors.defaults.empty());
        EXPECT_EQ(s.state().withinTest != nullptr, c.perms > 0);

        std::vector<std::string> got(report.lines().begin(), report.lines().begin() + static_cast<long>(before));
        got.insert(got.end(), report.lines().begin() + static_cast<long>(analysis), report.lines().end());
        EXPECT_EQ(Body(got), expected);
        // The window says what it read.
        const int K = s.state().partition->nBlocks();
        EXPECT_NE(std::find(partitionLines.begin(), partitionLines.end(),
                            K == 2 ? "There are 2 blocks with 54 and 16 landmarks." : "There are 3 blocks with 29, 16 and 25 landmarks."),
                  partitionLines.end());
    }
}
