// korvane-cli --mode within: the bundled example with the partition file and
// a three-block partition, the refusals of options that belong to other
// modes, partitions that do not fit the data, and the partition file as an
// input no result may replace.
#include "cli_test_support.h"
#include "json_parse.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

// Later checks depend on this split: landmarks 1-29 are block 1, landmark 30 opens block 2 with 16
// landmarks, and landmark 31 opens block 3 with 25.
const char* kThree = "1-29/30,33-35,37,39-41,47,49,51,65-69/31,32,36,38,42-46,48,50,52-64,70";

// Puts the mode and the bundled data in front of a case's own options. Those come last, so a case
// can also repeat an option that a test set earlier in the list.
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
    // The JSON lists the landmark numbers of a block counted from 1, while its arrays are indexed
    // from 0: entry [1] is block 2, whose first landmark is 30.
    EXPECT_EQ(j["partition"][1].items.size(), 16u);
    EXPECT_EQ(j["partition"][1][0].number, 30);
    // Two blocks make a single pair, which the top-level keys already describe.
    EXPECT_FALSE(j.has("pairwise"));
    EXPECT_EQ(j["pair"][1].number, 2);
    EXPECT_GT(j["vectorCorrs"][0].number, 0.9);
    EXPECT_EQ(j["vectors1"]["rows"][0].text, "x1");
    // One cross-set entry is expected per singular value, so the two arrays can be read side by
    // side.
    EXPECT_EQ(j["crossSet"].items.size(), j["singularValues"].items.size());
    // No --refit was passed, so this pins the default.
    EXPECT_TRUE(j["refit"].boolean);
}

TEST(CliWithin, ThreeBlocksGivePairwiseRplsTheirMeanAndTheChosenPair)
{
    TempDir dir;
    // The pair is given in descending order on purpose; the JSON must name it as 2,3.
    const CliRun r = Cli(Within({"--partition", kThree, "--pair", "3,2", "--perms", "19", "--refit", "no", "--json",
                                 dir / "r.json", "--quiet"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    // Three blocks give 3 x 2 / 2 = 3 pairs.
    ASSERT_EQ(j["pairwise"].items.size(), 3u);
    double sum = 0;
    for (const Json& p : j["pairwise"].items) {
        sum += p["rpls"].number;
        // With 19 permutations the smallest p value is 1 / (19 + 1) = 0.05, since the observed
        // result counts as one of the 20.
        EXPECT_GE(p["p"].number, 1.0 / 20);
    }
    // Entry 2 must be the pair 2,3, because the comparison with the chosen pair's first vector
    // correlation below reads its r-PLS from this place.
    EXPECT_EQ(j["pairwise"][2]["blocks"][0].number, 2);
    EXPECT_EQ(j["pairwise"][2]["blocks"][1].number, 3);
    // The mean weights the three pairs equally, whatever the sizes of their blocks.
    EXPECT_NEAR(j["meanRpls"].number, sum / 3, 1e-12);
    EXPECT_TRUE(j.has("meanRplsP") && j.has("meanRplsZ"));
    EXPECT_EQ(j["pair"][0].number, 2);
    EXPECT_EQ(j["pair"][1].number, 3);
    // The chosen pair's full account is that pair's r-PLS.
    EXPECT_NEAR(j["vectorCorrs"][0].number, j["pairwise"][2]["rpls"].number, 1e-12);
    EXPECT_FALSE(j["refit"].boolean);
}

// Two exit codes are told apart. Status 2 is for options that are refused, even where the data are
// needed to see it, as with landmark 99 of 70. Status 1 is for a partition file that is missing or
// whose content does not fit.
TEST(CliWithin, RefusesWhatDoesNotFitTheModeOrTheData)
{
    TempDir dir;
    const std::string modules = Example("papionin_modules.txt");
    {
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the first run. The first holds 4 block numbers for 70 landmarks, the second has a
        // third entry that is no number.
        std::ofstream(dir / "short.txt") << "1 1 2 2\n";
        std::ofstream(dir / "junk.txt") << "1\n1\nx\n";
    }
    // The rows with 1-5/6-12 have blocks of 5 and 7 landmarks. In two dimensions the smaller one
    // has 10 coordinates, so --dims 11 asks for one dimension more than the pair can give. The
    // last row is written without Within because it needs another mode.
    struct Case {
        std::vector<std::string> args;
        int status;
        // A part of the error text, enough to show which option or file was blamed.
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
        // The command line is joined just for the failure message, to tell which row failed.
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
    }
}

// The outputs of the other modes that belong to this one too: each case's
// options give exit 0, write its files and add its JSON keys.
TEST(CliWithin, ExtendedStatisticsPredictionsResultFilesAndFiguresAreOffered)
{
    // The file names are relative to the case's folder and are checked for content after the run.
    // A null reportLine skips the check of the text report.
    struct Case {
        const char* what;
        std::vector<std::string> more; // "@" stands for the case's folder
        std::vector<std::string> files;
        std::vector<std::string> keys;
        const char* reportLine;
    } cases[] = {
        {"extended with a bootstrap",
         {"--extended", "--bootstrap", "19"},
         {},
         {"extended"},
         "--- Bootstrap with 19 resamples of the specimens ---"},
        {"extended without a test",
         {"--extended", "--bootstrap", "0", "--perms", "0"},
         {},
         {"extended"},
         "No permutation test has been run on this PLS result: the RV test, the effect"},
        {"prediction",
         {"--predict", "0.02,-0.01", "--predict-axes", "2,1", "--save-predicted", "@/p.zel"},
         {"p.zel"},
         {"prediction"},
         nullptr},
        {"result files",
         {"--save-consensus", "@/c.zel", "--save-aligned", "@/a.qmt", "--save-vectors1", "@/v1.qmt", "--save-vectors2",
          "@/v2.csv", "--save-scores1", "@/s1.qmt", "--save-scores2", "@/s2.m"},
         {"c.zel", "a.qmt", "v1.qmt", "v2.csv", "s1.qmt", "s2.m"},
         {},
         nullptr},
        {"figures",
         {"--figures", "@/fig", "--figure-format", "svg", "--links", Example("papionin_links.qmt")},
         {"fig/consensus.svg", "fig/ordination-block1.svg", "fig/ordination-block2.svg", "fig/pls1-blocks-min.svg",
          "fig/pls1-blocks-max.svg", "fig/pls1-blocks-min-vectors.svg", "fig/pls3-blocks-max-vectors.svg"},
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The shared options come first and the case's own after them. The case without a test
        // therefore passes --perms 19 and then --perms 0, and its expected report line holds only
        // if the later value wins.
        std::vector<std::string> args = Within({"--partition-file", Example("papionin_modules.txt"), "--perms", "19",
                                                "--dims", "3", "--json", dir / "r.json", "--report", dir / "r.txt"});
        // Taken by value because the placeholder is replaced in the copy.
        for (std::string a : c.more) {
            // rfind with position 0 is a prefix test. For "@/fig" the first two characters are cut
            // and "fig" is put below the case's folder.
            if (a.rfind("@/", 0) == 0)
                a = dir / a.substr(2);
            args.push_back(a);
        }
        const CliRun r = Cli(args);
        // A fatal check, since the files and the JSON read below exist only after a successful
        // run; it also ends the remaining cases.
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& f : c.files)
            EXPECT_FALSE(ReadAll(dir / f).empty()) << f;
        const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
        for (const std::string& k : c.keys)
            EXPECT_TRUE(j.has(k)) << k;
        if (c.reportLine) {
            EXPECT_TRUE(HasLine(ReadAll(dir / "r.txt"), c.reportLine)) << c.reportLine;
        }
        // The figures case is recognised by its first file name, so that name must stay first in
        // its list.
        if (!c.files.empty() && c.files[0] == "fig/consensus.svg") {
            // 3 dimensions: the consensus, two ordinations, 4 pictures per dimension.
            std::size_t n = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "fig"))
                ++n;
            // The four pictures are the minimum and the maximum, each with and without vectors.
            // That makes 3 + 4 x 3 = 15 files, so a stray or missing figure fails here. The 3
            // dimensions come from --dims in the shared options.
            EXPECT_EQ(n, 3u + 4u * 3u);
        }
    }
}

TEST(CliWithin, TheExtendedJsonAndThePredictionDescribeThePairAndTheWholeConfiguration)
{
    TempDir dir;
    // Block 2 is left out by choosing 3,1. The pair's second block is then block 3, which tells a
    // position in the pair from a block number in the checks below.
    const CliRun r = Cli(Within({"--partition", kThree, "--pair", "3,1", "--perms", "19", "--extended", "--bootstrap",
                                 "9", "--predict", "0.01,0.02", "--save-predicted", dir / "p.qmt",
                                 "--save-vectors2", dir / "v2.qmt", "--json", dir / "r.json", "--quiet",
                                 "--dims", "2", "--figures", dir / "fig"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
    // As Shape/Shape: extended.rv beside the top-level two-block keys.
    EXPECT_NEAR(j["extended"]["rv"].number, j["rv"].number, 1e-12);
    EXPECT_EQ(j["extended"]["bootstrap"]["replicates"].number, 9);
    EXPECT_EQ(j["extended"]["permutations"]["nPerms"].number, 19);
    // One bootstrap entry is expected per dimension of the PLS.
    EXPECT_EQ(j["extended"]["bootstrap"]["correlations"].items.size(), j["vectorCorrs"].items.size());
    // The prediction is the whole configuration, the pair named.
    EXPECT_EQ(j["prediction"]["shape"].items.size(), 70u);
    // The pair was given as 3,1 and is reported in ascending order.
    EXPECT_EQ(j["prediction"]["blocks"][0].number, 1);
    EXPECT_EQ(j["prediction"]["blocks"][1].number, 3);
    // Landmarks of block 2 (not in the pair) stay at the consensus.
    EXPECT_EQ(j["prediction"]["shape"][29][0].number, j["gpa"]["consensus"][29][0].number);
    EXPECT_EQ(j["prediction"]["shape"][29][1].number, j["gpa"]["consensus"][29][1].number);
    // Index 30 is landmark 31, the first of block 3, so it has to move. Without this check a
    // prediction equal to the consensus would pass.
    EXPECT_NE(j["prediction"]["shape"][30][0].number, j["gpa"]["consensus"][30][0].number);
    // The saved vectors are those of the pair's second block, rows named by landmark and axis.
    const std::string v2 = ReadAll(dir / "v2.qmt");
    // The text must stand at the very start of the file. Option --save-vectors2 means the second
    // of the pair, hence block 3 in the title.
    EXPECT_EQ(v2.rfind("\" Vectors of block 3:", 0), 0u) << v2.substr(0, 80);
    // Block 3 starts with landmarks 31 and 32, and the names keep the numbers of the whole
    // configuration instead of restarting at 1.
    EXPECT_NE(v2.find("x31 y31 x32 y32"), std::string::npos);
    EXPECT_FALSE(ReadAll(dir / "p.qmt").empty());
    // The ordinations are named by the pair's block numbers.
    EXPECT_FALSE(ReadAll(dir / "fig/ordination-block1.svg").empty());
    EXPECT_FALSE(ReadAll(dir / "fig/ordination-block3.svg").empty());
    // Naming the second ordination by its position in the pair would have produced this file.
    EXPECT_FALSE(fs::exists(dir / "fig/ordination-block2.svg"));
}

// Two kinds of refusal are covered: outputs that this mode does not have, and values that
// contradict other options. With --dims 3 there is no axis 4 to predict along, and --bootstrap
// needs --extended beside it.
TEST(CliWithin, WhatHasNoMeaningHereIsStillRefused)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> more;
        const char* message;
    } cases[] = {
        {{"--save-weights", dir / "w.qmt"}, "--save-weights does not belong to the within mode"},
        {{"--save-pw-sd", dir / "s.qmt"}, "--save-pw-sd does not belong to the within mode"},
        {{"--predict", "0,0", "--save-predicted1", dir / "p.zel"}, "--save-predicted1 does not belong"},
        {{"--predict", "0,0", "--predict-axes", "1,4", "--dims", "3"}, "--predict-axes 1,4"},
        {{"--bootstrap", "9"}, "--bootstrap belongs to --extended"},
    };
    for (const Case& c : cases) {
        // No --perms is given, as the runs are meant to end with a refusal.
        std::vector<std::string> args = Within({"--partition-file", Example("papionin_modules.txt"), "--quiet"});
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(CliWithin, MagnifyScalesThePredictedDeformationOfTheWholeConfiguration)
{
    // consensus + F x deformation: the steps from F = 1 to 2 and from 2 to 3
    // are equal, landmarks in no block of the pair do not move, and the
    // comment of the saved shape says how much it was magnified.
    std::vector<Json> shapes;
    std::string saved;
    // The three runs differ in the factor alone, so their shapes can be compared landmark by
    // landmark. --perms 0 leaves out the tests, which the prediction does not need.
    for (const char* f : {"1", "2", "3"}) {
        TempDir dir;
        const CliRun r = Cli(Within({"--partition", kThree, "--pair", "3,1", "--perms", "0", "--dims", "2",
                                     "--predict", "0.01,0.02", "--magnify", f, "--save-predicted", dir / "p.qmt",
                                     "--json", dir / "r.json", "--quiet"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const Json j = JsonParser(ReadAll(dir / "r.json")).Parse();
        shapes.push_back(j["prediction"]["shape"]);
        // The text of the x3 file is kept in a string because its folder belongs to this pass of
        // the loop.
        if (std::string(f) == "3") {
            EXPECT_EQ(j["prediction"]["magnify"].number, 3);
            saved = ReadAll(dir / "p.qmt");
        }
    }
    // Guards the fixed bound of 70 in the loops below.
    ASSERT_EQ(shapes[0].items.size(), 70u);
    // Equal steps alone would also hold for a shape that never moves, with 0 = 0 everywhere; this
    // flag demands at least one moving coordinate.
    bool moved = false;
    for (std::size_t l = 0; l < 70; ++l)
        for (std::size_t d = 0; d < 2; ++d) {
            const double s1 = shapes[0][l][d].number, s2 = shapes[1][l][d].number, s3 = shapes[2][l][d].number;
            // The tolerance absorbs rounding in the sums and in the numbers read back from JSON.
            EXPECT_NEAR(s3 - s2, s2 - s1, 1e-12) << "landmark " << l + 1;
            moved = moved || s2 != s1;
            // The comparison is exact, without a tolerance: a landmark outside the pair gets no
            // deformation, so there is nothing for the factor to scale.
            if (l == 29) { // landmark 30 lies in block 2, outside the pair
                EXPECT_EQ(s3, s1);
            }
        }
    EXPECT_TRUE(moved);
    EXPECT_NE(saved.find("deformation magnified x3"), std::string::npos) << saved.substr(0, 120);
}
