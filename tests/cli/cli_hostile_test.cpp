// korvane-cli against hostile command lines and files: a result named like
// an input (by any spelling or link), two results on one file, a device
// that fails among files, predictions far outside the scores, empty names,
// and files whose messages must stay short, clean and name the file. Each
// case ends in its refusal or its message, and nothing on disk changes.
#include "cli/cli_app.h"
#include "cli/cli_test_support.h"
#include "common/test_support.h"
#include "model/message_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

// Everything under a folder: each entry's kind and contents (a link's
// target), so that any change a run makes shows.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> seen;
    // The default iterator lists links to folders but does not descend into them, so a link cannot
    // lead the walk out of the root or round in a circle.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        // The link test comes first because is_directory() follows links: asked first, it would
        // record a link to a folder as a plain folder, and a link to a file would reach the last
        // branch and be read as its target.
        if (it->is_symlink())
            seen[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            seen[name] = "folder";
        else
            seen[name] = "file " + ReadAll(it->path());
    }
    return seen;
}

// A folder with copies of the inputs (variables, data, links), a link and a
// hard link to the data file, a sub-folder and an old result.
struct Workspace {
    TempDir dir;
    Workspace()
    {
        // The copies keep a run that wrongly overwrites an input from damaging the shared example
        // files, and they give each input a known name that the cases can spell in several ways.
        fs::copy_file(Example("papionin_vars.qmt"), dir / "vars.qmt");
        fs::copy_file(Example("papionin.zel"), dir / "data.zel");
        fs::copy_file(Example("papionin_links.qmt"), dir / "links.qmt");
        fs::create_symlink(dir / "data.zel", dir / "link.txt");
        // A hard link has no target path to resolve. Its spelling has nothing in common with
        // data.zel, so only the identity of the file itself can show that both names are one
        // input.
        fs::create_hard_link(dir / "data.zel", dir / "hard.zel");
        fs::create_directory(dir / "sub");
        // This folder exists before the run, unlike the "newfigs" of one case, so figures are
        // tried both in a folder that is there and in one that the run would have to create.
        fs::create_directory(dir / "figs");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a snapshot can read it. Failing cases name this file as a result, so a
        // run that replaces it too early shows up as changed contents.
        std::ofstream(dir / "old.json") << "old results\n";
    }
    // The extra options go after the standard ones, and one case depends on that: it gives a
    // second --data, "@/consensus.pdf", and expects the refusal to call that file the data file.
    // The workspace holds no such file, so the refusal must also come before the data is read.
    std::vector<std::string> Args(std::vector<std::string> more) const
    {
        std::vector<std::string> args = {"--quiet", "--variables", dir / "vars.qmt", "--data", dir / "data.zel",
                                         "--links", dir / "links.qmt", "--perms", "0"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// One run and its expected end. The message is searched for as a substring, so a case may give
// only the part that matters to it.
struct Case {
    const char* what;
    std::vector<std::string> extra; // "@" stands for the workspace folder
    // 2 is a command line refused before the run starts, 1 a run that started and then failed.
    int status;
    std::string message; // "@" as above
};

// Replaces each "@" by the folder. The search resumes behind the inserted text, so an "@" in the
// folder's own name is not expanded again without end. With the folder "/tmp/w",
// "@/sub/../data.zel" becomes "/tmp/w/sub/../data.zel" and the next search starts at index 6.
std::string Expand(std::string s, const std::string& folder)
{
    for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + folder.size()))
        s.replace(at, 1, folder);
    return s;
}

// Counts messages by the program's prefix and not by lines, because one message may span several
// lines, as the one about unequal numbers of specimens does. "korvane-cli: a\nkorvane-cli: b\n"
// counts as 2, so a fault reported twice fails a test that expects 1.
int Messages(const std::string& err)
{
    int n = 0;
    for (std::size_t at = err.find("korvane-cli: "); at != std::string::npos; at = err.find("korvane-cli: ", at + 1))
        ++n;
    return n;
}

} // namespace

// Runs each case in a workspace of its own and compares the folder before and after. The table
// also holds runs that start and then fail with status 1; they must leave the folder just as
// untouched as the refused ones.
TEST(CliHostile, EveryRefusedCommandLineSaysWhyAndChangesNothing)
{
    // Where two results share a file, the expected text names the options in the order given and
    // uses the first spelling: "@/s.csv" followed by "@/sub/../s.csv" is reported as "@/s.csv".
    // Reordering the options of such a case therefore changes its message too.
    const Case cases[] = {
        // A result named like an input, in every spelling.
        {"report over the data", {"--report", "@/data.zel"}, 2,
         "Output file @/data.zel (--report) is the data file of this analysis (--data); nothing was written."},
        {"JSON over the variables, ./", {"--json", "@/./vars.qmt"}, 2,
         "Output file @/./vars.qmt (--json) is the variables file of this analysis (--variables); nothing was "
         "written."},
        {"scores over the links", {"--save-scores2", "@/links.qmt"}, 2,
         "Output file @/links.qmt (--save-scores2) is the links file of this analysis (--links)"},
        {"consensus over the data, ..", {"--save-consensus", "@/sub/../data.zel"}, 2,
         "Output file @/sub/../data.zel (--save-consensus) is the data file"},
        {"report through a symbolic link", {"--report", "@/link.txt"}, 2,
         "Output file @/link.txt (--report) is the data file of this analysis (--data)"},
        {"report onto a hard link", {"--report", "@/hard.zel"}, 2, "(--report) is the data file"},
        {"aligned over the data, another spelling", {"--save-aligned", "@/sub/.././sub/../data.zel"}, 2,
         "(--save-aligned) is the data file"},
        // Two results on one file or stream.
        {"JSON and report on one file", {"--json", "@/same.txt", "--report", "@/same.txt"}, 2,
         "Output file @/same.txt is named by --json and by --report; nothing was written."},
        {"two scores on one file", {"--save-scores1", "@/s.csv", "--save-scores2", "@/sub/../s.csv"}, 2,
         "Output file @/s.csv is named by --save-scores1 and by --save-scores2; nothing was written."},
        {"a result named like a figure", {"--json", "@/figs/consensus.svg", "--figures", "@/figs"}, 2,
         "Output file @/figs/consensus.svg is named by --json and by --figures; nothing was written."},
        {"a figure named like a result", {"--figures", "@/figs", "--report", "@/figs/pls1-shape-min.svg"}, 2,
         "Output file @/figs/pls1-shape-min.svg is named by --figures and by --report; nothing was written."},
        {"a figure over an input", {"--figures", "@", "--figure-format", "pdf", "--data", "@/consensus.pdf"}, 2,
         "Output file @/consensus.pdf (--figures) is the data file of this analysis (--data)"},
        {"standard output twice", {"--report", "-", "--json", "/dev/stdout"}, 2,
         "Output file - is named by --report and by --json; nothing was written."},
        {"standard output twice by descriptor", {"--json", "/dev/fd/1", "--report", "/proc/self/fd/1"}, 2,
         "is named by --json and by --report"},
        // Names that cannot be written.
        {"empty JSON name", {"--json", ""}, 2, "--json: empty file name"},
        {"empty report name", {"--report", ""}, 2, "--report: empty file name"},
        {"empty predicted name", {"--predict", "0,0", "--save-predicted", ""}, 2, "--save-predicted: empty file name"},
        {"unknown consensus form", {"--save-consensus", "@/c.txt"}, 2,
         "--save-consensus writes a .zel, .qmt or .m file, not '@/c.txt'"},
        {"unknown weights form", {"--save-weights", "@/w.txt"}, 2,
         "--save-weights writes a .qmt, .m or .csv file, not '@/w.txt'"},
        // The writer would add ".QMT" to a name that only begins with a period
        // and write a file no check has seen.
        {"a name that is only an extension", {"--save-consensus", "@/.zel"}, 2,
         "--save-consensus writes a .zel, .qmt or .m file, not '@/.zel'"},
        // Options the analysis cannot honour.
        {"a variable selected twice", {"--select", "1,1"}, 2, "--select: variable 1 is listed twice"},
        {"a variable selected twice in a range", {"--select", "1-3,2"}, 2, "--select: variable 2 is listed twice"},
        // The largest number the list can hold once looped past it for ever.
        {"a variable number at the end of the integers", {"--select", "2147483647"}, 2,
         "--select: the variables file has no variable 2147483647"},
        {"prediction axes of a one-dimensional analysis",
         {"--select", "2", "--predict", "0.1,0.1", "--save-predicted", "@/p.zel"}, 2,
         "--predict-axes 1,2: the analysis can have at most 1 PLS dimension"},
        // Results that are not numbers.
        {"prediction far outside", {"--predict", "1e308,1e308", "--save-predicted", "@/p.zel", "--json", "@/old.json"},
         1, "--predict 1e308,1e308 lies too far outside the scores"},
        {"prediction that collapses", {"--predict", "1e200,0", "--save-predicted", "@/p.zel"}, 1,
         "--predict 1e200,0 lies too far outside the scores"},
        // A device that fails among files and figures.
        {"report on a full device", {"--report", "/dev/full", "--json", "@/old.json", "--save-consensus", "@/c.zel"},
         1, "Cannot write file /dev/full: No space left on device"},
        {"JSON on a full device, figures in a new folder",
         {"--figures", "@/newfigs", "--json", "/dev/full", "--save-consensus", "@/c.zel"}, 1,
         "Cannot write file /dev/full: No space left on device"},
        {"JSON on a full device, figures in their folder", {"--figures", "@/figs", "--json", "/dev/full"}, 1,
         "Cannot write file /dev/full"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that a file wrongly written by one case cannot make a later
        // one pass or fail.
        Workspace w;
        const std::string folder = w.dir.path.string();
        std::vector<std::string> extra;
        // The arguments and the expected message go through the same expansion, because the
        // program is expected to repeat a path as it was typed, "./" and ".." included.
        for (const std::string& e : c.extra)
            extra.push_back(Expand(e, folder));
        // Must be taken after the workspace is complete and before the run, or the comparison
        // would miss a change or report the workspace's own files as one.
        const auto before = Snapshot(w.dir.path);
        const CliRun r = Cli(w.Args(extra));
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(Expand(c.message, folder)), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(Messages(r.err), 1) << c.what << "\n" << r.err;
        // Comparing inside EXPECT_TRUE keeps a failure down to the case's name; EXPECT_EQ would
        // print the contents of all files in both maps.
        EXPECT_TRUE(Snapshot(w.dir.path) == before) << c.what;
    }
}

// The exception to the rule that two results may not share a file: the same pair of options on an
// ordinary file is refused with status 2.
TEST(CliHostile, DevNullTakesAnyNumberOfResults)
{
    Workspace w;
    const auto before = Snapshot(w.dir.path);
    const CliRun ok = Cli(w.Args({"--report", "/dev/null", "--json", "/dev/null"}));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    // Both results went to the device, so even a successful run must add nothing to the folder.
    EXPECT_TRUE(Snapshot(w.dir.path) == before);
}

// Each case names a faulty or unsuitable file, and the run must end with status 1 and one message
// that holds that file's name. The inputs are read where they lie; only the results go to a
// temporary folder.
TEST(CliHostile, EveryFileFaultGivesOneShortCleanMessageNamingTheFile)
{
    const std::string app = DataPath("app/"), cli = DataPath("cli/");
    struct FileCase {
        std::vector<std::string> args;
        std::string file;    // the file the message must name
        std::string words;   // the message's own words
    };
    // The message must name the file at fault, which is not always the data file: one case expects
    // the variables file and another the links file. The last case expects a long token to be
    // quoted by its first forty characters only.
    const FileCase cases[] = {
        {{"--variables", app + "vars.qmt", "--data", cli + "empty.tps"}, cli + "empty.tps", "Need at least two"},
        {{"--variables", app + "vars.qmt", "--data", cli + "nul_only.tps"}, cli + "nul_only.tps", "Need at least two"},
        {{"--variables", app + "vars.qmt", "--data", cli + "one_specimen.tps"}, cli + "one_specimen.tps",
         "Need at least two specimens!"},
        {{"--variables", app + "vars.qmt", "--data", Example("papionin.zel")}, Example("papionin.zel"),
         "Number of specimens in data\nand in variables do not match!"},
        {{"--variables", app + "vars.qmt", "--data", cli + "huge_coordinates.zel"}, cli + "huge_coordinates.zel", ""},
        {{"--variables", app + "vars.qmt", "--data", cli + "tiny_coordinates.zel"}, cli + "tiny_coordinates.zel", ""},
        {{"--variables", app + "vars.qmt", "--data", "/dev/null"}, "/dev/null", "Unknown file extension: "},
        {{"--variables", app + "vars.qmt", "--data", app + "shapes.zel", "--links", app + "shapes.zel"},
         app + "shapes.zel", "Only QMT file extension allowed for links file"},
        {{"--variables", cli + "short_header_vars.qmt", "--data", app + "shapes.zel"}, cli + "short_header_vars.qmt",
         "Too few tokens in input parameter line"},
        {{"--variables", app + "vars.qmt", "--data", cli + "escape_codes.zel"}, cli + "escape_codes.zel",
         "Error in reading outline for specimen 1 (ID=[31mred\\x1B[0m"},
        {{"--variables", app + "vars.qmt", "--data", cli + "long_token.zel"}, cli + "long_token.zel",
         "'" + std::string(40, '9') + "\xE2\x80\xA6' is not a valid floating point value"},
    };
    for (const FileCase& c : cases) {
        // Holds nothing but what the run itself writes, so finding it empty afterwards rules out a
        // partial result as well as a forgotten temporary file.
        TempDir dir;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--quiet", "--perms", "0", "--json", dir / "r.json", "--report", dir / "r.txt"});
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 1) << c.file << "\n" << r.err;
        EXPECT_EQ(Messages(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << "names no file: " << r.err;
        // The prefix is 13 characters long and the final newline is one more, hence 14.
        // "korvane-cli: Bad file\n" has 22 characters, and substr(13, 8) leaves "Bad file". Both
        // numbers have to follow any change of the program's name.
        const std::string message = r.err.substr(13, r.err.size() - 14); // without "korvane-cli: " and the end
        EXPECT_TRUE(IsCleanMessage(message)) << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path)) << c.file;
    }
}

// The test does not predict how a given round ends. It lets the run choose its status and then
// checks what that status promises, so new names or options need no expected result of their own.
TEST(CliHostile, RandomOutputNamesNeverChangeAnInputAndFailOnlyWithNothingChanged)
{
    // Inputs and outputs given as the same file, as links, as ".."
    // spellings and as devices, at random: a run is refused before it
    // starts (2) or fails while writing (1) with nothing changed, or it
    // succeeds (0) and no input has changed.
    const unsigned seed = std::random_device{}();
    std::printf("CliHostile property seed %u\n", seed);
    std::mt19937 rng(seed);
    // Gives an index from 0 to n - 1, each equally likely. n must be at least 1, since for 0 the
    // upper bound would wrap round to the largest size. pick(6) == 0 is true about once in six
    // draws.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };

    const std::vector<std::string> options = {"--report", "--json", "--save-consensus", "--save-scores1",
                                              "--save-weights", "--save-vectors2"};
    std::map<int, int> outcomes;
    for (int round = 0; round < 40; ++round) {
        // A fresh folder each round: a result may replace a file that was
        // no input of its round.
        TempDir dir;
        fs::copy_file(DataPath("app/vars.qmt"), dir / "vars.qmt");
        fs::copy_file(DataPath("app/shapes.zel"), dir / "shapes.zel");
        fs::copy_file(DataPath("app/links.qmt"), dir / "links.qmt");
        fs::create_directory(dir / "sub");
        fs::create_symlink(dir / "shapes.zel", dir / "sub/shapes-link.zel");
        // A relative target is resolved from the link's own folder, so "../vars.qmt" in sub leads
        // to the vars.qmt above it. The link before it stores the path built from dir instead, so
        // both kinds of target are tried.
        fs::create_symlink("../vars.qmt", dir / "sub/vars-link.qmt");
        fs::create_hard_link(dir / "links.qmt", dir / "sub/links-hard.qmt");
        // The contents are read before the run and kept under the plain names, so a write that
        // reaches an input through a link or another spelling is found as well.
        const std::map<std::string, std::string> inputs = {{"vars.qmt", ReadAll(dir / "vars.qmt")},
                                                           {"shapes.zel", ReadAll(dir / "shapes.zel")},
                                                           {"links.qmt", ReadAll(dir / "links.qmt")}};
        // Spellings of the inputs, of a few result names, and devices.
        const std::string d = dir.path.string();
        // Several entries lead to one file: the first four to the data file, and two each to
        // r1.qmt and r2.csv. Two options can thus collide under different spellings. On /dev/full
        // a write fails for lack of space, which gives runs that fail after they have started.
        const std::vector<std::string> names = {
            d + "/shapes.zel", d + "/./shapes.zel", d + "/sub/../shapes.zel", d + "/sub/shapes-link.zel",
            d + "/vars.qmt", d + "/sub/vars-link.qmt", d + "/sub/../sub/vars-link.qmt", d + "/links.qmt",
            d + "/sub/links-hard.qmt", d + "/r1.qmt", d + "/sub/../r1.qmt", d + "/sub/r2.csv", d + "/r3.zel",
            d + "/sub/./../sub/r2.csv", "/dev/null", "/dev/full"};

        // Inputs by one of their spellings too.
        const std::vector<std::string> dataNames = {d + "/shapes.zel", d + "/sub/shapes-link.zel",
                                                    d + "/sub/../shapes.zel"};
        const std::vector<std::string> varNames = {d + "/vars.qmt", d + "/sub/vars-link.qmt"};
        std::vector<std::string> args = {"--quiet", "--perms", "0", "--variables", varNames[pick(varNames.size())],
                                         "--data", dataNames[pick(dataNames.size())]};
        // Half of the rounds name a links file. In the others links.qmt is an ordinary file that a
        // result may replace, which the last check of the round takes into account.
        if (pick(2) == 0)
            args.insert(args.end(), {"--links", pick(2) ? d + "/links.qmt" : d + "/sub/links-hard.qmt"});
        std::vector<std::string> chosen = options;
        std::shuffle(chosen.begin(), chosen.end(), rng);
        // Keeps one to four options, all different because they come from a shuffled copy. The new
        // size stays below the six available, so resize() only cuts and never adds empty options.
        chosen.resize(1 + pick(4));
        std::string described;
        for (const std::string& option : chosen) {
            // Mostly names of a form the option writes, so that most runs
            // reach the test of the names themselves.
            std::vector<std::string> fit;
            for (const std::string& n : names) {
                // The device names have no extension, so they never fit a --save option here; such
                // an option gets one only through the unfiltered draw below.
                const std::string ext = fs::path(n).extension().string();
                const bool matrix = ext == ".qmt" || ext == ".csv";
                // The report and the JSON accept any name, the consensus .zel or .qmt, and the
                // other options .qmt or .csv. Each option finds several names that fit, so fit is
                // not empty when pick() draws from it.
                if (option == "--report" || option == "--json" ||
                    (option == "--save-consensus" ? ext == ".zel" || ext == ".qmt" : matrix))
                    fit.push_back(n);
            }
            // The repeated entry raises the share of failing writes: with the sixteen names
            // already there, /dev/full makes up 3 of 20 entries.
            if (option == "--report" || option == "--json")
                fit.insert(fit.end(), {"/dev/full", "/dev/null", "/dev/full", d + "/fresh.txt"});
            // About one draw in six ignores the form, so that names with an extension the option
            // does not write are tried too.
            const std::string name = pick(6) == 0 ? names[pick(names.size())] : fit[pick(fit.size())];
            args.insert(args.end(), {option, name});
            described += " " + option + " " + name;
        }
        if (pick(8) == 0) {
            // Either a folder that the run has to create or an existing one that already holds
            // links to the inputs.
            const std::string figures = pick(2) ? d + "/newfigs" : d + "/sub";
            args.insert(args.end(), {"--figures", figures});
            described += " --figures " + figures;
        }
        const auto before = Snapshot(dir.path);
        const CliRun r = Cli(args);
        ++outcomes[r.status];
        // Checked whatever the status, because a successful run must clear away its temporary
        // entries just as a failed one must.
        for (const auto& [name, kind] : Snapshot(dir.path))
            EXPECT_EQ(name.find(".korvane-"), std::string::npos) << "left behind: " << name << described;
        // An assertion, unlike the checks around it: with any other status the promises tested
        // below have no meaning, so the whole test stops here.
        ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 2)
            << "seed " << seed << " round " << round << described << "\n" << r.err;
        if (r.status != 0) {
            // Stricter than the check of the inputs: after a refusal or a failure, results that
            // could have been written must be missing as well.
            EXPECT_TRUE(Snapshot(dir.path) == before)
                << "seed " << seed << " round " << round << described << "\n" << r.err;
            EXPECT_EQ(Messages(r.err), 1) << r.err;
        }
        // links.qmt counts as an input only if this round passed --links. Without that option a
        // successful run may rightly replace it, and comparing it would report a false change.
        for (const auto& [name, contents] : inputs)
            if (name != "links.qmt" || std::find(args.begin(), args.end(), "--links") != args.end()) {
                ASSERT_EQ(ReadAll(dir / name), contents)
                    << "seed " << seed << " round " << round << ": " << name << " changed by" << described;
            }
        // Only the inputs of this round must stay.
    }
    // The counts are printed and not checked, as they vary with the seed; they show whether all
    // three outcomes were reached. A status that never occurred reads as 0, because operator[]
    // creates the missing entry.
    std::printf("CliHostile property outcomes: %d refused, %d failed writing, %d succeeded\n", outcomes[2],
                outcomes[1], outcomes[0]);
}
