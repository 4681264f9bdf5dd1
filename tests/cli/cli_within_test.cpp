// korvane-cli --mode within: the bundled example with the partition file and
// a three-block partition, the refusals of options that belong to other
// modes, partitions that do not fit the data, and the partition file as an
// input no result may replace.
#include "cli_test_support.h"
#include "json_parse.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const char* kThree = "1-29/30,33-35,37,39-41,47,49,51,65-69/31,32,36,38,42-46,48,50,52-64,70";

std::vector<std::string> Within(std::vector<std::string> more)
{
    std::vector<std::string> args{"--mode", "within", "--data", Example("papionin.zel")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(CliWithin, TwoBlocksOfThePartitionFileGiveTheFullAccountAndItsTests)
{
    TempDir dir;
    const CliRun r = Cli(Within({"--partition-file", Example("papionin_modules.txt"), "--perms", "49", "--json",
                                 dir / "r.json", "--report", dir / "r.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = ReadAll(dir / "r.txt");
    EXPECT_TRUE(HasLine(report, "--- Blocks of one configuration ---")) << report.substr(0, 2000);
    EXPECT_TRUE(HasLine(report, "--- Permutation tests with 49 random permutations, each re-fitted ---"));
    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    EXPECT_EQ(j["mode"].text, "within");
    ASSERT_EQ(j["partition"].items.size(), 2u);
    EXPECT_EQ(j["partition"][1].items.size(), 16u);
    EXPECT_EQ(j["partition"][1][0].number, 30);
    EXPECT_FALSE(j.has("pairwise"));
    EXPECT_EQ(j["pair"][1].number, 2);
    EXPECT_GT(j["vectorCorrs"][0].number, 0.9);
    EXPECT_EQ(j["vectors1"]["rows"][0].text, "x1");
    EXPECT_EQ(j["crossSet"].items.size(), j["singularValues"].items.size());
    EXPECT_TRUE(j["refit"].boolean);
}

TEST(CliWithin, ThreeBlocksGivePairwiseRplsTheirMeanAndTheChosenPair)
{
    TempDir dir;
    const CliRun r = Cli(Within({"--partition", kThree, "--pair", "3,2", "--perms", "19", "--refit", "no", "--json",
                                 dir / "r.json", "--quiet"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    ASSERT_EQ(j["pairwise"].items.size(), 3u);
    double sum = 0;
    for (const Json& p : j["pairwise"].items) {
        sum += p["rpls"].number;
        EXPECT_GE(p["p"].number, 1.0 / 20);
    }
    EXPECT_EQ(j["pairwise"][2]["blocks"][0].number, 2);
    EXPECT_EQ(j["pairwise"][2]["blocks"][1].number, 3);
    EXPECT_NEAR(j["meanRpls"].number, sum / 3, 1e-12);
    EXPECT_TRUE(j.has("meanRplsP") && j.has("meanRplsZ"));
    EXPECT_EQ(j["pair"][0].number, 2);
    EXPECT_EQ(j["pair"][1].number, 3);
    // The chosen pair's full account is that pair's r-PLS.
    EXPECT_NEAR(j["vectorCorrs"][0].number, j["pairwise"][2]["rpls"].number, 1e-12);
    EXPECT_FALSE(j["refit"].boolean);
}

TEST(CliWithin, RefusesWhatDoesNotFitTheModeOrTheData)
{
    TempDir dir;
    const std::string modules = Example("papionin_modules.txt");
    {
        std::ofstream(dir / "short.txt") << "1 1 2 2\n";
        std::ofstream(dir / "junk.txt") << "1\n1\nx\n";
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {Within({"--partition", "1-5/6-12", "--variables", Example("papionin_vars.qmt")}), 2, "--variables"},
        {Within({"--partition", "1-5/6-12", "--alpha", "1"}), 2, "--alpha"},
        {Within({"--partition", "1-5/6-12", "--standardize-warps", "no"}), 2, "--standardize-warps"},
        {Within({"--partition", "1-5/6-12", "--no-uniform"}), 2, "--no-uniform"},
        {Within({"--partition", "1-5/6-12", "--uniform-method", "affine"}), 2, "--uniform-method"},
        {Within({"--partition", "1-5/6-12", "--standardize-variables", "yes"}), 2, "--standardize-variables"},
        {Within({"--partition", "1-5/6-12", "--data1", Example("papionin.zel")}), 2, "--data1"},
        {Within({"--partition", "1-5/6-12", "--links1", Example("papionin_links.qmt")}), 2, "--links1"},
        {Within({}), 2, "one of --partition and --partition-file"},
        {Within({"--partition", "1-5/6-12", "--partition-file", modules}), 2, "one of --partition"},
        {Within({"--partition", "1-5/x"}), 2, "--partition"},
        {Within({"--partition", "1-5/6-99"}), 2, "--partition"},
        {Within({"--partition", "1-5/6-12", "--pair", "1,3"}), 2, "--pair 1,3"},
        {Within({"--partition", "1-5/6-12", "--dims", "11"}), 2, "--dims 11"},
        {Within({"--partition-file", dir / "short.txt"}), 1, "short.txt"},
        {Within({"--partition-file", dir / "junk.txt"}), 1, "junk.txt"},
        {Within({"--partition-file", dir / "missing.txt"}), 1, "missing.txt"},
        {Within({"--partition-file", modules, "--report", modules}), 2, "papionin_modules.txt"},
        {{"--mode", "var-shape", "--variables", Example("papionin_vars.qmt"), "--data", Example("papionin.zel"),
          "--partition", "1-5/6-12"},
         2,
         "belong to the within mode"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
    }
}
