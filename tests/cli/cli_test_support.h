/*
 * Runs the command line program inside the test process and gives access to what it produced. A
 * test makes a TempDir, passes paths below it to Cli, then checks the returned status and streams,
 * reads saved files with ReadAll and looks up report lines with HasLine. The folder goes with the
 * TempDir, so files must be read before that.
 */
#pragma once
// Running korvane-cli in the test process: its exit status and what it
// wrote, a temporary folder for result files, and report lookups.

#include "cli/cli_app.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane::test {

inline std::string Example(const std::string& name)
{
    return std::string(KORVANE_SOURCE_DIR) + "/examples/" + name;
}

inline std::string ReadAll(const std::filesystem::path& p)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct CliRun {
    int status = -1;
    std::string out, err;
};

inline CliRun Cli(std::vector<std::string> args)
{
    // The name goes in before any pointer is taken, since inserting moves the strings that argv
    // points into.
    args.insert(args.begin(), "korvane-cli");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    CliRun r;
    r.status = CliMain(static_cast<int>(argv.size()), argv.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // The counter separates folders within a process, the process id those of tests running in
        // parallel.
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("korvane-cli-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline bool HasLine(const std::string& report, const std::string& line)
{
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

} // namespace korvane::test
