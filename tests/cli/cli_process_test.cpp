// korvane-cli as a separate process: its result files are replaced all
// together or not at all when a signal ends it or a file-size limit stops a
// write, no temporary file is left behind, and "-" sends the report or the
// JSON to the standard output.
//
// The program is started as a child process with the default actions of
// the signals (a shell would leave SIGINT ignored in a background job). To
// catch it while it writes, KORVANE_CLI_TEST_PAUSE makes it wait at a named
// stage and create a marker file; the random-timing cases send the signal
// without any pause.
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the program in a child process, disturbs it and then judges the files it leaves. A Scenario
// fills a folder of its own with old result files, and Start forks and executes the program with
// its output redirected into that folder. A test then waits for the marker file or for a random
// delay, sends a signal and collects the status with Wait. Child tells how the program ended,
// while State and Temporaries tell what happened to the files. The signal has to be sent before
// Wait, since the process id is no longer the child's once it has been collected.
extern char** environ;

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so State counts a missing result file as
// changed.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Owns a folder with a random name and removes it with all its contents at the end, so tests
// running side by side do not meet in the same files.
struct Folder {
    fs::path path;
    Folder()
    {
        std::random_device rd;
        path = fs::temp_directory_path() / ("korvane-cli-process-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // Gives a string, ready for an argument list. An empty name gives the folder with a trailing
    // separator, which the file-size test uses as the start of a path.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // Names in the folder that a run may leave behind by mistake.
    std::vector<std::string> Temporaries() const
    {
        std::vector<std::string> found;
        // Looks at names directly in the folder only. The tests' own stdout, stderr and paused
        // files do not contain ".tmp" and so do not count.
        for (const auto& e : fs::directory_iterator(path))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                found.push_back(e.path().filename().string());
        return found;
    }
};

struct Child {
    // status holds the raw value from waitpid and means nothing before Wait: its initial 0 would
    // read as a normal exit with code 0.
    pid_t pid = -1;
    int status = 0;
    bool Signaled(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }
    bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    std::string Describe() const
    {
        if (WIFSIGNALED(status))
            return std::string("ended by signal ") + strsignal(WTERMSIG(status));
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    // Blocks until the child has ended.
    void Wait() { ::waitpid(pid, &status, 0); }
};

// Starts korvane-cli with args; its standard output and error go to files
// (an empty outFile: the standard output is closed).
// Everything the child needs is prepared before the fork.
Child Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& outFile, const std::string& errFile, std::optional<rlim_t> fileSizeLimit = {},
            std::optional<rlim_t> addressSpaceLimit = {})
{
    std::vector<std::string> argStrings = {KORVANE_CLI_PROGRAM};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KORVANE_CLI_TEST_PAUSE=", 23) != 0)
            envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE})
            ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (fileSizeLimit) {
            rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (addressSpaceLimit) {
            rlimit limit{*addressSpaceLimit, *addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        if (outFile.empty()) {
            ::close(STDOUT_FILENO); // started with its standard output closed
        } else {
            int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

// A Var/Shape run whose result files already exist with old contents.
struct Scenario {
    Folder dir;
    std::map<std::string, std::string> old; // file name -> its old contents

    Scenario()
    {
        // These names must match the output options in Args, or State would watch files that the
        // program never writes.
        for (const char* name : {"report.txt", "results.json", "weights.qmt", "aligned.zel", "scores2.csv"}) {
            old[name] = std::string("old contents of ") + name + "\n";
            // The temporary stream closes at the end of the statement, so the old contents are on
            // disk before any child starts.
            std::ofstream(dir / name) << old[name];
        }
    }
    // The small inputs serve the tests that pause at a stage; the large ones serve the random
    // timing and the file-size limit.
    std::vector<std::string> Args(bool large) const
    {
        const std::string examples = std::string(KORVANE_SOURCE_DIR) + "/examples/";
        std::vector<std::string> inputs =
            large ? std::vector<std::string>{"--variables", examples + "papionin_vars.qmt", "--data",
                                             examples + "papionin.zel", "--perms", "0"}
                  : std::vector<std::string>{"--variables", DataPath("app/vars.qmt"), "--data",
                                             DataPath("app/shapes.zel"), "--perms", "5"};
        std::vector<std::string> args = inputs;
        for (const std::string& a :
             {std::string("--quiet"), std::string("--report"), dir / "report.txt", std::string("--json"),
              dir / "results.json", std::string("--save-weights"), dir / "weights.qmt",
              std::string("--save-aligned"), dir / "aligned.zel", std::string("--save-scores2"),
              dir / "scores2.csv"})
            args.push_back(a);
        return args;
    }
    // "old" when every file is as it was, "new" when none is, "mixed" otherwise.
    std::string State() const
    {
        // Counts the files that still have their old contents: 5 of 5 is "old", 0 is "new", and 3,
        // say, is "mixed".
        int same = 0;
        for (const auto& [name, contents] : old)
            same += ReadFile(dir.path / name) == contents ? 1 : 0;
        if (same == static_cast<int>(old.size()))
            return "old";
        return same == 0 ? "new" : "mixed";
    }
};

// Gives up after 2000 waits of 5 ms, about 10 seconds, without reporting it, so callers check for
// the file themselves.
void WaitForFile(const std::string& path)
{
    for (int i = 0; i < 2000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

// Before the first rename a signal must leave everything old. Once the renames have begun they
// must all be completed first, and only then may the program end by the signal.
TEST(CliProcess, ASignalBeforeTheRenamesKeepsTheOldFilesAndOneDuringThemGivesAllNew)
{
    struct Case {
        int sig;
        const char* stage;
        const char* expected;
    };
    const Case cases[] = {
        {SIGINT, "before-renames", "old"}, {SIGTERM, "before-renames", "old"}, {SIGHUP, "before-renames", "old"},
        {SIGINT, "during-renames", "new"}, {SIGTERM, "during-renames", "new"}, {SIGHUP, "during-renames", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.stage);
        Scenario s;
        const std::string marker = s.dir / "paused";
        // The variable takes the stage and the marker path, joined by a colon.
        Child child = Start(s.Args(false), {std::string("KORVANE_CLI_TEST_PAUSE=") + c.stage + ":" + marker},
                            s.dir / "stdout", s.dir / "stderr");
        WaitForFile(marker);
        ASSERT_TRUE(fs::exists(marker)) << "the program never reached " << c.stage;
        ::kill(child.pid, c.sig);
        child.Wait();
        fs::remove(marker);
        // Even when all files are new, the parent must see an end by the signal and not a normal
        // exit.
        EXPECT_TRUE(child.Signaled(c.sig)) << child.Describe();
        EXPECT_EQ(s.State(), c.expected);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(s.dir.Temporaries().empty()) << s.dir.Temporaries().front();
    }
}

// A signal during a computation cancels it: nothing is written or printed,
// and the program ends by that signal.
TEST(CliProcess, ASignalDuringAComputationCancelsItAndEndsTheProgramByIt)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Scenario s;
        const std::string marker = s.dir / "paused";
        std::vector<std::string> args = s.Args(false);
        // Without --quiet the program is free to print, which gives the checks for empty output
        // below their meaning. Args must keep this option in its list, because erasing at end() is
        // undefined.
        args.erase(std::find(args.begin(), args.end(), "--quiet"));
        Child child = Start(args, {"KORVANE_CLI_TEST_PAUSE=computation:" + marker}, s.dir / "stdout",
                            s.dir / "stderr");
        WaitForFile(marker);
        ASSERT_TRUE(fs::exists(marker)) << "the program never reached a computation";
        ::kill(child.pid, sig);
        child.Wait();
        fs::remove(marker);
        EXPECT_TRUE(child.Signaled(sig)) << child.Describe();
        EXPECT_EQ(s.State(), "old");
        EXPECT_TRUE(s.dir.Temporaries().empty());
        EXPECT_EQ(ReadFile(s.dir.path / "stdout"), "");
        EXPECT_EQ(ReadFile(s.dir.path / "stderr"), "");
    }
}

TEST(CliProcess, ASignalAtAnyMomentLeavesAllOldOrAllNewAndNoTemporaryFile)
{
    // The seed goes into the failure trace, so the same sequence of random numbers can be drawn
    // again.
    const std::uint64_t seed = TestSeedOr(20241215);
    SCOPED_TRACE(SeedNoteFor(seed));
    std::mt19937_64 random(seed);
    // How long an undisturbed run takes, to spread the signals over it.
    std::chrono::microseconds whole{0};
    {
        // This run gets no signal, so it must succeed and replace every file. Its time includes
        // starting the process, as the delays below do.
        Scenario s;
        auto start = std::chrono::steady_clock::now();
        Child child = Start(s.Args(true), {}, s.dir / "stdout", s.dir / "stderr");
        child.Wait();
        whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(child.Exited(0)) << child.Describe() << "\n" << ReadFile(s.dir.path / "stderr");
        EXPECT_EQ(s.State(), "new");
    }
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int trial = 0; trial < 6; ++trial) {
        // Six trials use each of the three signals twice.
        const int sig = signals[trial % 3];
        // The delay ranges from 0 up to and including the measured time; the + 1 also keeps the
        // divisor from being zero.
        const auto delay = std::chrono::microseconds(random() % static_cast<std::uint64_t>(whole.count() + 1));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", " + strsignal(sig) + " after " +
                     std::to_string(delay.count()) + " us");
        Scenario s;
        Child child = Start(s.Args(true), {}, s.dir / "stdout", s.dir / "stderr");
        std::this_thread::sleep_for(delay);
        ::kill(child.pid, sig);
        // Until this call a finished child keeps its process id, so a signal that comes too late
        // still goes to the right process and has no effect.
        child.Wait();
        EXPECT_TRUE(child.Signaled(sig) || child.Exited(0)) << child.Describe();
        const std::string state = s.State();
        EXPECT_TRUE(state == "old" || state == "new") << state;
        // A normal exit must mean new files. An end by the signal allows either state, since it
        // may have arrived before or during the renames.
        if (child.Exited(0)) {
            EXPECT_EQ(state, "new");
        }
        EXPECT_TRUE(s.dir.Temporaries().empty()) << s.dir.Temporaries().front();
    }
}

TEST(CliProcess, AFileSizeLimitFailsWithTheFilesMessageAndKeepsTheOldFiles)
{
    Scenario s;
    // At 16384 bytes the limit is low enough for the large inputs to exceed it in at least one
    // result file.
    Child child = Start(s.Args(true), {}, s.dir / "stdout", s.dir / "stderr", rlim_t{16384});
    child.Wait();
    const std::string err = ReadFile(s.dir.path / "stderr");
    EXPECT_TRUE(child.Exited(1)) << child.Describe();
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    // The trailing separator makes the message name something inside this folder, without fixing
    // which of the files hit the limit first.
    EXPECT_NE(err.find("Cannot write file " + (s.dir / ""), 0), std::string::npos) << err;
    EXPECT_EQ(s.State(), "old");
    EXPECT_TRUE(s.dir.Temporaries().empty()) << s.dir.Temporaries().front();
}

// A limit on the memory the program may map (ulimit -v, a batch system's
// memory limit) leaves room for the analysis, but not for a thread of the
// linear-algebra library per core started before main: on a machine of many
// cores such threads failed and ended the program at once, by SIGINT.
TEST(CliProcess, ALimitOnTheAddressSpaceLetsTheProgramStartAndRun)
{
    Scenario s;
    Child child = Start(s.Args(true), {}, s.dir / "stdout", s.dir / "stderr", {}, rlim_t{400} << 20);
    child.Wait();
    EXPECT_TRUE(child.Exited(0)) << child.Describe() << "\n" << ReadFile(s.dir.path / "stderr");
    EXPECT_EQ(s.State(), "new");
}

TEST(CliProcess, ADashSendsTheReportOrTheJsonToTheStandardOutput)
{
    Folder dir;
    const std::vector<std::string> inputs = {"--variables", DataPath("app/vars.qmt"), "--data",
                                             DataPath("app/shapes.zel"), "--perms", "5"};
    struct Case {
        std::vector<std::string> outputs;
        // Its first character also tells which document is expected: '{' for the JSON, 'K' for the
        // report.
        const char* starts; // what the standard output begins with
    };
    const Case cases[] = {
        {{"--json", "-"}, "{\"mode\": \"var-shape\""},
        {{"--json", "-", "--report", dir / "report.txt"}, "{\"mode\": \"var-shape\""},
        {{"--report", "-", "--json", dir / "results.json"}, "Korvane -- PLS of shape\n"},
        {{"--report", "/dev/stdout"}, "Korvane -- PLS of shape\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = inputs;
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        // The cases share one folder; Start truncates stdout and stderr, so no output of an
        // earlier case is left in them.
        Child child = Start(args, {}, dir / "stdout", dir / "stderr");
        child.Wait();
        const std::string out = ReadFile(dir.path / "stdout");
        EXPECT_TRUE(child.Exited(0)) << child.Describe() << ReadFile(dir.path / "stderr");
        // rfind with position 0 can match only at the very beginning, which makes this a test for
        // a prefix.
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out.substr(0, 80);
        // One document only: the JSON alone, or the report alone.
        EXPECT_EQ(out.find("Korvane -- PLS of shape") != std::string::npos, c.starts[0] == 'K') << c.outputs[0];
        EXPECT_EQ(out.find("\"mode\"") != std::string::npos, c.starts[0] == '{') << c.outputs[0];
    }
}

// --- results against devices, the standard output and the inputs -------------------------

namespace {

// Every entry under a folder with its contents, to see that nothing changed.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        seen[fs::relative(it->path(), root).string()] = it->is_directory() ? "folder" : ReadFile(it->path());
    return seen;
}

std::vector<std::string> SmallRun()
{
    return {"--variables", DataPath("app/vars.qmt"), "--data", DataPath("app/shapes.zel"), "--perms", "5"};
}

std::vector<std::string> Plus(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(CliProcess, AFailingDeviceOrStandardOutputLeavesEveryFileAndTheFiguresAsTheyWere)
{
    Folder dir;
    fs::create_directories(dir.path / "figs");
    std::ofstream(dir / "figs/consensus.svg") << "old figure\n";
    std::ofstream(dir / "results.json") << "old results\n";
    std::ofstream(dir / "c.zel") << "old consensus\n";
    const std::vector<std::string> files = {"--json", dir / "results.json", "--save-consensus", dir / "c.zel"};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string out; // the standard output: a file, /dev/full, or "" for closed
        const char* message;
    };
    const std::string stdoutFile = dir / "stdout";
    // The standard error goes outside the folder compared, to a folder of
    // its own: a fixed name would be shared with every other run of the test.
    const Folder errDir;
    const Case cases[] = {
        {"report on /dev/full, figures in their folder",
         Plus(files, {"--quiet", "--report", "/dev/full", "--figures", dir / "figs"}), stdoutFile,
         "korvane-cli: Cannot write file /dev/full: No space left on device\n"},
        {"report on /dev/full, figures in a new folder",
         Plus(files, {"--quiet", "--report", "/dev/full", "--figures", dir / "newfigs"}), stdoutFile,
         "korvane-cli: Cannot write file /dev/full: No space left on device\n"},
        {"report printed to a full standard output", Plus(files, {"--figures", dir / "newfigs"}), "/dev/full",
         "korvane-cli: Cannot write standard output: No space left on device\n"},
        {"report printed to a closed standard output", files, "",
         "korvane-cli: Cannot write standard output: Bad file descriptor\n"},
        {"JSON to a full standard output", {"--quiet", "--json", "-", "--save-consensus", dir / "c.zel"}, "/dev/full",
         "korvane-cli: Cannot write standard output: No space left on device\n"},
        {"help on a full standard output", {"--help"}, "/dev/full",
         "korvane-cli: Cannot write standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const auto before = Tree(dir.path);
        Child child = Start(Plus(SmallRun(), c.args), {}, c.out, errDir / "stderr");
        child.Wait();
        const std::string err = ReadFile(errDir.path / "stderr");
        EXPECT_TRUE(child.Exited(1)) << c.what << ": " << child.Describe() << "\n" << err;
        EXPECT_EQ(err, c.message) << c.what;
        auto after = Tree(dir.path);
        after.erase("stdout");
        auto expected = before;
        expected.erase("stdout");
        EXPECT_TRUE(after == expected) << c.what;
        EXPECT_TRUE(dir.Temporaries().empty()) << c.what;
    }
}

TEST(CliProcess, ARefusedCommandLineStopsBeforeAnyComputation)
{
    // The program would stop at its first computation and leave the marker.
    Folder dir;
    std::ofstream(dir / "vars.qmt") << ReadFile(DataPath("app/vars.qmt"));
    const std::vector<std::string> inputs = {"--variables", dir / "vars.qmt", "--data", DataPath("app/shapes.zel"),
                                             "--perms", "5"};
    const std::vector<std::vector<std::string>> refused = {
        {"--report", dir / "vars.qmt"},
        {"--json", dir / "same.txt", "--report", dir / "same.txt"},
        {"--select", "1,1"},
        {"--select", "2", "--predict", "0,0", "--save-predicted", dir / "p.zel"},
        {"--save-consensus", dir / "c.txt"},
        {"--json", ""},
    };
    for (const auto& extra : refused) {
        const std::string marker = dir / "computing";
        Child child = Start(Plus(inputs, extra), {"KORVANE_CLI_TEST_PAUSE=computation:" + marker}, dir / "stdout",
                            dir / "stderr");
        child.Wait();
        EXPECT_TRUE(child.Exited(2)) << extra[0] << ": " << child.Describe() << ReadFile(dir.path / "stderr");
        EXPECT_FALSE(fs::exists(marker)) << extra[0] << " was refused only after a computation began";
        EXPECT_EQ(ReadFile(dir.path / "vars.qmt"), ReadFile(DataPath("app/vars.qmt")));
        fs::remove(marker);
    }
}

TEST(CliProcess, AGoodRunWithFiguresLeavesNothingOutsideItsResultsAndSaysNothing)
{
    // No runtime folder of the toolkit in the temporary folder, no note of
    // the toolkit on the standard error.
    Folder dir;
    Folder temp;
    std::vector<std::string> env = {"TMPDIR=" + temp.path.string()};
    std::vector<std::string> args =
        Plus(SmallRun(), {"--quiet", "--report", dir / "r.txt", "--figures", dir / "figs", "--figure-format", "svg"});
    // The child gets no XDG_RUNTIME_DIR, as under a service or a plain su.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    Child child = Start(args, env, dir / "stdout", dir / "stderr");
    child.Wait();
    if (runtime)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_TRUE(child.Exited(0)) << child.Describe() << ReadFile(dir.path / "stderr");
    EXPECT_EQ(ReadFile(dir.path / "stderr"), "");
    EXPECT_EQ(ReadFile(dir.path / "stdout"), "");
    EXPECT_TRUE(fs::is_empty(temp.path)) << fs::directory_iterator(temp.path)->path();
    EXPECT_TRUE(fs::exists(dir.path / "figs" / "consensus.svg"));
}

TEST(CliProcess, ASignalBeforeTheRenamesLeavesNoNewFiguresFolderAndNoTemporaryOne)
{
    // The figures of a folder that does not exist yet wait in a temporary
    // folder beside it; a signal before the renames removes it, files and
    // all, and the folder never appears. During the renames, all arrive.
    for (const char* stage : {"before-renames", "during-renames"}) {
        SCOPED_TRACE(stage);
        Scenario s;
        const std::string marker = s.dir / "paused";
        std::vector<std::string> args = s.Args(false);
        args.insert(args.end(), {"--figures", s.dir / "newfigs"});
        Child child = Start(args, {std::string("KORVANE_CLI_TEST_PAUSE=") + stage + ":" + marker}, s.dir / "stdout",
                            s.dir / "stderr");
        WaitForFile(marker);
        ASSERT_TRUE(fs::exists(marker)) << "the program never reached " << stage;
        ::kill(child.pid, SIGTERM);
        child.Wait();
        fs::remove(marker);
        EXPECT_TRUE(child.Signaled(SIGTERM)) << child.Describe();
        const bool before = std::string(stage) == "before-renames";
        EXPECT_EQ(s.State(), before ? "old" : "new");
        EXPECT_EQ(fs::exists(s.dir.path / "newfigs" / "consensus.svg"), !before);
        for (const auto& e : fs::directory_iterator(s.dir.path))
            EXPECT_EQ(e.path().filename().string().find(".korvane-"), std::string::npos) << e.path();
    }
}
