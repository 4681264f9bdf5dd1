// korvane-cli with groups of specimens: the bundled example's groups, the
// comparison of integration between them and the within-group analysis,
// the refusals, the identity of the scores' rows, and the groups file as an
// input no result may replace.
#include "cli/cli_test_support.h"
#include "cli/json_parse.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// The arguments shared by most tests here: the first variable of the example against its shapes,
// with 49 permutations. What a test adds follows the common part.
std::vector<std::string> Example1(std::vector<std::string> extra)
{
    std::vector<std::string> args{"--variables", Example("papionin_vars.qmt"), "--select", "1", "--data",
                                  Example("papionin.zel"), "--perms", "49", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The stream is a temporary and closes at the end of the statement, so the text is on disk before
// the program under test opens the file. An existing file is replaced.
void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

} // namespace

TEST(CliGroups, CompareGroupsOnTheExampleReportsEveryGroupAndPair)
{
    TempDir dir;
    CliRun r = Cli(Example1({"--groups", Example("papionin_groups.csv"), "--group-column", "clade",
                             "--compare-groups", "--report", dir / "r.txt", "--json", dir / "r.json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = ReadAll(dir / "r.txt");
    EXPECT_TRUE(HasLine(report, "..... Groups ....."));
    EXPECT_TRUE(HasLine(report, "Groups read from " + Example("papionin_groups.csv") + ", column \"clade\": 4 groups"));
    // The names in a column as wide as the longest one.
    EXPECT_TRUE(HasLine(report, "Macacina" + std::string(21 - 8, ' ') + "     28"));
    EXPECT_TRUE(HasLine(report, "..... Compare groups ....."));
    EXPECT_NE(report.find("geomorph's compare.pls"), std::string::npos);
    // The session's own analysis stays as it was.
    EXPECT_TRUE(HasLine(report, "..... Compute PLS ....."));

    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    EXPECT_EQ(j["groupColumn"].text, "clade");
    ASSERT_EQ(j["groups"].items.size(), 4u);
    // The order is part of the expectation; it is neither alphabetical nor by size. The sizes add
    // up to 14 + 6 + 19 + 28 = 67, the number of score rows checked below.
    const char* names[] = {"Cercocebus-Mandrillus", "outgroup", "Papionina", "Macacina"};
    const int sizes[] = {14, 6, 19, 28};
    for (std::size_t g = 0; g < 4; ++g) {
        EXPECT_EQ(j["groups"][g]["name"].text, names[g]);
        EXPECT_EQ(j["groups"][g]["n"].number, sizes[g]);
        EXPECT_GT(j["groups"][g]["rpls"].number, 0.0);
        // The observed arrangement counts as one of the rounds, so with 49 permutations the
        // smallest possible p is 1 / (49 + 1) = 0.02.
        EXPECT_GE(j["groups"][g]["p"].number, 1.0 / 50);
    }
    // Centred on its own means; on the whole sample's it would be 0.856.
    EXPECT_NEAR(j["groups"][2]["rpls"].number, 0.9753, 5e-4);
    // Four groups make 4 * 3 / 2 = 6 pairs, beginning with the first two groups. Holm's correction
    // for several tests can raise a p value but not lower it: the smallest of six, say 0.02,
    // becomes 0.12.
    ASSERT_EQ(j["pairwiseGroups"].items.size(), 6u);
    EXPECT_EQ(j["pairwiseGroups"][0]["groups"][0].text, "Cercocebus-Mandrillus");
    EXPECT_EQ(j["pairwiseGroups"][0]["groups"][1].text, "outgroup");
    for (const Json& pair : j["pairwiseGroups"].items)
        EXPECT_GE(pair["pHolm"].number, pair["p"].number);
    // The scores' rows name their specimens and groups.
    EXPECT_EQ(j["scores2"]["rows"].items.size(), 67u);
    EXPECT_EQ(j["scores2"]["rows"][0].text, "Cercocebus_agilis_1");
    EXPECT_EQ(j["scores2"]["groups"][0].text, "Cercocebus-Mandrillus");
}

TEST(CliGroups, WithinGroupsCentresOnGroupMeansAndSaysSo)
{
    TempDir dir;
    // The same analysis without groups, as the yardstick for what removing the group differences
    // changes.
    CliRun plain = Cli(Example1({"--json", dir / "plain.json"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    CliRun r = Cli(Example1({"--groups", Example("papionin_groups.csv"), "--group-column", "clade", "--within-groups",
                             "--report", dir / "r.txt", "--json", dir / "r.json", "--save-scores1",
                             dir / "s1.csv"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = ReadAll(dir / "r.txt");
    EXPECT_TRUE(HasLine(report, "..... Compute PLS within groups ....."));
    EXPECT_TRUE(HasLine(report, "..... Permutation tests within groups ....."));
    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    EXPECT_EQ(j["withinGroups"]["column"].text, "clade");
    EXPECT_EQ(j["withinGroups"]["groups"].number, 4);
    const Json p = JsonParser(ReadAll(dir / "plain.json")).Parse();
    // The group differences are gone from the covariation.
    EXPECT_GT(std::fabs(j["vectorCorrs"][0].number - p["vectorCorrs"][0].number), 1e-3);
    // The identifier column goes into a CSV of scores only with groups read.
    const std::string csv = ReadAll(dir / "s1.csv");
    // The CSV opens with a title line holding the bare file name without its directory; the column
    // headings follow further down, which is why the next check looks for them after a line break.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "' s1.csv");
    EXPECT_NE(csv.find("\nid,group,D1\nCercocebus_agilis_1,Cercocebus-Mandrillus,"), std::string::npos) << csv;
}

TEST(CliGroups, TheSavesOfAGroupCentredOrSizeCorrectedAnalysisAreWritten)
{
    // Both options replace the data that the PLS works on, so saving scores and vectors is tried
    // with each of them.
    for (const char* option : {"--within-groups", "--size-correct"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        CliRun r = Cli(Example1({"--groups", Example("papionin_groups.csv"), "--group-column", "clade", option,
                                 "--save-scores2", dir / "s2.qmt", "--save-vectors2", dir / "v2.qmt"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // One row of scores per specimen.
        EXPECT_NE(ReadAll(dir / "s2.qmt").find("\n1 67 1L 0\n"), std::string::npos);
        EXPECT_FALSE(ReadAll(dir / "v2.qmt").empty());
    }
}

TEST(CliGroups, GroupOptionsWithoutGroupsAreUsageErrors)
{
    // The inner type is written out because a range-for cannot deduce it from nested braces.
    for (std::vector<std::string> extra : {std::vector<std::string>{"--group-column", "clade"},
                                           std::vector<std::string>{"--compare-groups"},
                                           std::vector<std::string>{"--within-groups"}}) {
        CliRun r = Cli(Example1(extra));
        // Status 2 stands for a wrong command line. Input that is refused because of its contents
        // gives status 1, as in the next test.
        EXPECT_EQ(r.status, 2) << extra[0];
        EXPECT_NE(r.err.find(extra[0] + " needs --groups"), std::string::npos) << r.err;
    }
}

TEST(CliGroups, BadGroupsFilesAreRefusedNamingTheFileAndNothingIsWritten)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        std::string column;
        const char* where; // the location line the message ends with
    };
    std::string good = ReadAll(Example("papionin_groups.csv"));
    std::string duplicate = good;
    // Appends the first data row once more. With line breaks at positions 10 and 30, for example,
    // it copies 20 characters from position 11, up to and including the break at 30.
    duplicate += good.substr(good.find('\n') + 1, good.find('\n', good.find('\n') + 1) - good.find('\n'));
    const Case cases[] = {
        {"a missing column", good, "tribe", "line 1"},
        {"a row naming no specimen", good + "Nobody_1,Papio,Papionina,Papio_nobody\n", "clade", "line 69"},
        {"a duplicate identifier", duplicate, "clade", "line 69"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is written anew for each case. The report path is shared too, and since no
        // case may create it, its absence stays a valid check throughout.
        const std::string file = dir / "groups.csv";
        WriteFile(file, c.text);
        CliRun r = Cli(Example1({"--groups", file, "--group-column", c.column, "--report", dir / "r.txt"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("In file " + file + ", " + c.where), std::string::npos) << r.err;
        // The refusal has to come before any output is opened, so that not even an empty report is
        // left behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "r.txt"));
    }
}

TEST(CliGroups, TheGroupsFileIsAnInputNoResultMayReplace)
{
    TempDir dir;
    const std::string file = dir / "groups.csv";
    // A copy in the temporary directory, so the bundled example is not at stake if the result were
    // written over its input.
    WriteFile(file, ReadAll(Example("papionin_groups.csv")));
    CliRun r = Cli(Example1({"--groups", file, "--json", file}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--groups"), std::string::npos) << r.err;
    // The exit status alone would not show whether the file had been emptied before the refusal,
    // so its contents are compared as well.
    EXPECT_EQ(ReadAll(file), ReadAll(Example("papionin_groups.csv")));
}

TEST(CliGroups, ASmallGroupIsRefusedByNameUnlessSkipped)
{
    TempDir dir;
    // The species column: many species have fewer than three specimens.
    CliRun r = Cli(Example1({"--groups", Example("papionin_groups.csv"), "--group-column", "species",
                             "--compare-groups"}));
    EXPECT_EQ(r.status, 1);
    // The text searched for begins after the group's name and size, so the test does not depend on
    // which of the small species is reported first.
    EXPECT_NE(r.err.find("specimens; each group's PLS needs at least 3."), std::string::npos) << r.err;
    // The same request with permission to leave small groups out: the run succeeds, and the report
    // says that some were left out.
    CliRun skipped = Cli(Example1({"--groups", Example("papionin_groups.csv"), "--group-column", "species",
                                   "--compare-groups", "--skip-small-groups", "--report", dir / "r.txt"}));
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(ReadAll(dir / "r.txt").find("Left out: "), std::string::npos);
}

TEST(CliGroups, DataWithoutIdentifiersAreMatchedByOrderAndTheReportSaysSo)
{
    TempDir dir;
    // The example's table without its identifier column.
    std::ifstream in(Example("papionin.csv"));
    std::ofstream out(dir / "plain.csv");
    std::string line;
    // Cuts each line after its first comma, the heading included. In a line without a comma, find
    // returns npos and adding 1 wraps round to 0, so the line would be copied whole.
    while (std::getline(in, line))
        out << line.substr(line.find(',') + 1) << "\n";
    // Closed explicitly because the stream lives until the end of the test, and the program would
    // otherwise read a file whose last part may still be in the buffer.
    out.close();
    std::ofstream(dir / "g.csv") << ReadAll(Example("papionin_groups.csv"));
    // Spelled out instead of using Example1, which would load the example's own data file with the
    // identifiers in it.
    CliRun r = Cli({"--variables", Example("papionin_vars.qmt"), "--select", "1", "--data", dir / "plain.csv",
                    "--perms", "9", "--groups", dir / "g.csv", "--group-column", "clade", "--report", dir / "r.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = ReadAll(dir / "r.txt");
    EXPECT_TRUE(HasLine(report, "The data file names no specimen: the rows were matched to the specimens by order."));
    // The longest clade name, Cercocebus-Mandrillus, has 21 characters and Macacina has 8, so 13
    // spaces fill the column. The count of 28 is the same as with identifiers, which shows that
    // matching by order put the specimens into the right groups.
    EXPECT_TRUE(HasLine(report, "Macacina" + std::string(21 - 8, ' ') + "     28"));
}

TEST(CliGroups, SizeCorrectionLeavesTheShapeBlockWithoutAllometry)
{
    TempDir dir;
    // Block 1 is lnCS itself: once the shape block is corrected for log
    // centroid size, nothing is left between the blocks.
    CliRun plain = Cli(Example1({"--json", dir / "plain.json"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    CliRun r = Cli(Example1({"--size-correct", "--report", dir / "r.txt", "--json", dir / "r.json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(ReadAll(dir / "r.txt"),
                        "The shape block replaced by residuals from the regression on log centroid size."));
    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    const Json p = JsonParser(ReadAll(dir / "plain.json")).Parse();
    EXPECT_TRUE(j["sizeCorrected"].boolean);
    // Makes sure there is something to remove: the check below is relative to this value, and with
    // a singular value near zero it would say little.
    EXPECT_GT(p["singularValues"][0].number, 1e-3);
    // (The file holds lnCS to six decimals.)
    EXPECT_LT(j["singularValues"][0].number, 1e-6 * p["singularValues"][0].number);
}

TEST(CliGroups, BlocksOfOneConfigurationCompareGroupsAndRemoveThem)
{
    TempDir dir;
    const std::vector<std::string> base{"--mode", "within", "--data", Example("papionin.zel"), "--partition-file",
                                        Example("papionin_modules.txt"), "--groups", Example("papionin_groups.csv"),
                                        "--group-column", "clade", "--perms", "19", "--quiet"};
    // Works on a copy of the common arguments, so the options of one run do not carry over into
    // the next.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // Both turns write to the same files, which is fine because each reads its results before the
    // next one overwrites them.
    for (const char* refit : {"yes", "no"}) {
        SCOPED_TRACE(std::string("--refit ") + refit);
        CliRun r = Cli(with({"--refit", refit, "--compare-groups", "--json", dir / "c.json", "--report", dir / "c.txt"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(HasLine(ReadAll(dir / "c.txt"), "..... Compare groups ....."));
        const Json j = JsonParser(ReadAll(dir / "c.json")).Parse();
        ASSERT_EQ(j["groups"].items.size(), 4u);
        for (const Json& g : j["groups"].items) {
            EXPECT_GT(g["rpls"].number, 0.5) << g["name"].text;
            // Each group is analysed on its own, so its size limits the dimensions: the outgroup
            // with 6 specimens gets 5, Macacina with 28 gets 27.
            EXPECT_EQ(g["dims"].number, g["n"].number - 1) << g["name"].text;
        }
        EXPECT_EQ(j["pairwiseGroups"].items.size(), 6u);
    }
    // Written out in full because the common arguments already contain the groups, and this run
    // has to do without them.
    CliRun plain = Cli({"--mode", "within", "--data", Example("papionin.zel"), "--partition-file",
                        Example("papionin_modules.txt"), "--perms", "19", "--quiet", "--json", dir / "p.json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    CliRun r = Cli(with({"--within-groups", "--json", dir / "w.json", "--report", dir / "w.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = ReadAll(dir / "w.txt");
    EXPECT_TRUE(HasLine(report, "..... Blocks of one configuration, within groups ....."));
    EXPECT_TRUE(HasLine(report, "..... Permutation tests within groups ....."));
    const Json j = JsonParser(ReadAll(dir / "w.json")).Parse();
    EXPECT_EQ(j["withinGroups"]["groups"].number, 4);
    EXPECT_NE(ReadAll(dir / "w.json"), ReadAll(dir / "p.json"));
    // --dims up to n - k only.
    CliRun tooMany = Cli(with({"--within-groups", "--dims", "64"}));
    // The 67 specimens lose one degree of freedom for each of the 4 group means, so 63 dimensions
    // are the most that can be asked for, and 64 is refused as a usage error.
    EXPECT_EQ(tooMany.status, 2) << tooMany.err;
}

TEST(CliGroups, FiguresColourTheGroupsAndTheBlocksAndNameThemInTheLegend)
{
    const std::string groups = Example("papionin_groups.csv");
    // The cases come in pairs, with and without groups, for both modes. Those without groups check
    // that no clade name finds its way into a figure when none was asked for.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* figure;
        std::vector<std::string> named;    // in the figure's text
        std::vector<std::string> notNamed; // absent from it
    } cases[] = {
        {"Var/Shape with groups", Example1({"--perms", "0", "--groups", groups, "--group-column", "clade"}),
         "ordination-shape.svg", {"Macacina", "Papionina", "outgroup"}, {}},
        {"Var/Shape without groups", Example1({"--perms", "0"}), "ordination-shape.svg", {}, {"Macacina"}},
        {"blocks with groups",
         {"--mode", "within", "--data", Example("papionin.zel"), "--partition-file", Example("papionin_modules.txt"),
          "--perms", "0", "--dims", "1", "--quiet", "--groups", groups, "--group-column", "clade"},
         "consensus.svg", {"Block 1", "Block 2", "Macacina"}, {}},
        {"blocks without groups",
         {"--mode", "within", "--data", Example("papionin.zel"), "--partition-file", Example("papionin_modules.txt"),
          "--perms", "0", "--dims", "1", "--quiet"},
         "pls1-blocks-max.svg", {"Block 1", "Block 2"}, {"Macacina"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> args = c.args;
        // The order matters: "--figures" has to come last in this list because the directory added
        // after the loop is its value.
        for (const char* a : {"--figure-format", "svg", "--figures"})
            args.push_back(a);
        args.push_back(dir / "fig");
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = ReadAll(dir / (std::string("fig/") + c.figure));
        ASSERT_FALSE(svg.empty());
        // The brackets around the name demand a text element consisting of the name alone. For
        // names that must be absent the plain name is searched for, which also rules it out inside
        // longer texts and attributes.
        for (const std::string& name : c.named)
            EXPECT_NE(svg.find(">" + name + "<"), std::string::npos) << name;
        for (const std::string& name : c.notNamed)
            EXPECT_EQ(svg.find(name), std::string::npos) << name;
    }
}

TEST(CliGroups, AVariableWithOneValueInEveryGroupIsRefusedByNameWithinGroups)
{
    // Macaca and Papio are 0/1 columns of the genus: within any clade each
    // has one value, so centring on the clades' means leaves nothing of it.
    TempDir dir;
    // No "--select" here, unlike in Example1: the analysis has to take in the 0/1 columns, not
    // just the first variable.
    const CliRun r = Cli({"--variables", Example("papionin_vars.qmt"), "--data", Example("papionin.zel"), "--groups",
                          Example("papionin_groups.csv"), "--group-column", "clade", "--within-groups", "--perms",
                          "9", "--quiet", "--json", dir / "r.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Variable Macaca does not vary within the groups"), std::string::npos) << r.err;
    // The refusal leaves no result file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "r.json"));
}
