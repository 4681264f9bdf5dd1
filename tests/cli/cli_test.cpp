// korvane-cli end to end: the report, the JSON results and the saved files of
// whole analyses, the decimal character, and bad input.
#include "cli/cli_app.h"
#include "cli/cli_test_support.h"
#include "cli/json_parse.h"
#include "common/test_support.h"
#include "model/numfmt.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

// Every number the JSON gives must be the one the report prints, to the
// report's precision.
void ExpectJsonMatchesReport(const test::Json& j, const std::string& report)
{
    // JSON arrays count from 0 while the report numbers its lines from 1, so each loop below
    // prints `i + 1` beside item `i`. The formats must repeat the widths and decimals of the
    // report exactly, because the comparison is between texts, not numbers.
    for (std::size_t i = 0; i < j["gpa2"]["changes"].items.size(); ++i)
        EXPECT_TRUE(HasLine(report, Format("%5d %10.8f", static_cast<int>(i + 1), j["gpa2"]["changes"][i].number)));
    const test::Json& consensus = j["gpa2"]["consensus"];
    // `%*.*f` takes its width and precision from the arguments, here 10 and 5, so a coordinate of
    // 0.123456 is looked for as 0.12346, padded on the left to ten characters.
    for (std::size_t i = 0; i < consensus.items.size(); ++i)
        EXPECT_TRUE(HasLine(report, Format("%3d %*.*f %*.*f", static_cast<int>(i + 1), 10, 5, consensus[i][0].number,
                                           10, 5, consensus[i][1].number)))
            << "landmark " << i + 1;
    for (std::size_t i = 0; i < j["bendingEnergies2"].items.size(); ++i)
        EXPECT_TRUE(HasLine(report, Format("%3d %12.5e", static_cast<int>(i + 1), j["bendingEnergies2"][i].number)));
    const int k = static_cast<int>(j["nDims"].number);
    const double total = j["totalSquaredCovariance"].number;
    // The limit itself counts as small: a total of exactly 0.0001 selects the exponent forms. This
    // one flag also chooses the format of the sum line further down, so the table and its sum
    // switch together.
    const bool small = total <= 0.0001; // the table switches to exponent forms
    // The loop below indexes both arrays up to `k`, so their sizes are settled first. A failed
    // ASSERT leaves only this helper; the calling test goes on after the call.
    ASSERT_EQ(j["singularValues"].items.size(), static_cast<std::size_t>(k));
    ASSERT_EQ(j["crossSet"].items.size(), static_cast<std::size_t>(k));
    for (int l = 0; l < k; ++l) {
        const test::Json& row = j["crossSet"][static_cast<std::size_t>(l)];
        const char* form = small ? "%3d%15.7e%15.7e%12.4f%12.4f" : "%3d%12.4f%12.6f%12.4f%12.4f";
        EXPECT_TRUE(HasLine(report, Format(form, l + 1, row["covariance"].number, row["covar2"].number,
                                           row["percent"].number, row["cumulative"].number)))
            << "cross-set line " << l + 1;
        // Both values come from the JSON, with no rounding by the report between them, so they are
        // compared for exact equality.
        EXPECT_EQ(row["covariance"].number, j["singularValues"][static_cast<std::size_t>(l)].number);
        EXPECT_TRUE(HasLine(report, Format("%5d%10.5f", l + 1, j["vectorCorrs"][static_cast<std::size_t>(l)].number)));
        for (const char* block : {"scores1Stats", "scores2Stats"}) {
            const test::Json& s = j[block][static_cast<std::size_t>(l)];
            EXPECT_TRUE(HasLine(report, Format("%4d %12.6f %10.6f %10.6f", l + 1, s["stdDev"].number,
                                               s["min"].number, s["max"].number)))
                << block << " " << l + 1;
        }
    }
    EXPECT_TRUE(HasLine(report, Format(small ? "Sum of squared covariances = %15.7e"
                                             : "Sum of squared covariances = %10.7f",
                                       total)));
    // Both callers run with permutations, 99 and 19. A run with `--perms 0` writes no
    // "permutation" entry, so a new caller needs permutations for this part to have anything to
    // check.
    const test::Json& perm = j["permutation"];
    // These two tables share one format, with the count six characters wide. The correlations get
    // a loop of their own below because their count is only five wide. `%%` prints the percent
    // sign that ends each line.
    for (const char* table : {"proportions", "cumulative"})
        for (std::size_t l = 0; l < perm[table].items.size(); ++l) {
            const test::Json& r = perm[table][l];
            EXPECT_TRUE(HasLine(report, Format(" %5d %9.6f %6d %8.2f%%", static_cast<int>(l + 1), r["observed"].number,
                                               static_cast<int>(r["count"].number), r["percent"].number)))
                << table << " " << l + 1;
        }
    for (std::size_t l = 0; l < perm["correlations"].items.size(); ++l) {
        const test::Json& r = perm["correlations"][l];
        EXPECT_TRUE(HasLine(report, Format(" %5d %9.6f %5d %8.2f%%", static_cast<int>(l + 1), r["observed"].number,
                                           static_cast<int>(r["count"].number), r["percent"].number)));
    }
}

// Headings in the order of an analysis.
void ExpectSections(const std::string& report, const std::vector<std::string>& headings)
{
    std::size_t at = 0;
    for (const std::string& h : headings) {
        // The line breaks around the heading demand an empty line before it and nothing else on
        // its own line, so the same words inside a sentence do not count.
        std::size_t found = report.find("\n\n" + h + "\n", at);
        // Stopping here matters for the next statement: `npos + 1` wraps to 0, and the search for
        // the following headings would start again at the top of the report.
        ASSERT_NE(found, std::string::npos) << h << " missing or out of order";
        // The next search begins one character into this match, so the same heading cannot be
        // found twice at one place. A heading listed twice, as the GPA iterations are for two
        // shape blocks, must therefore occur twice in the report.
        at = found + 1;
    }
}

} // namespace

// One set of labels is followed into three outputs, each with its own way of writing a blank: the
// JSON keeps "ln size" as it is, the report prints ln_size, and the saved matrix puts the label in
// quotes.
TEST(Cli, TheVariablesFileLabelsNameTheResultsWhole)
{
    TempDir dir;
    const std::string app = std::string(KORVANE_TEST_DATA) + "/app/";
    CliRun r = Cli({"--variables", app + "named_vars.qmt", "--data", app + "shapes.zel", "--json", dir / "r.json",
                    "--report", dir / "report.txt", "--save-vectors1", dir / "vectors1.qmt"});
    ASSERT_EQ(r.status, 0) << r.err;
    test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
    ASSERT_EQ(j["vectors1"]["rows"].items.size(), 4u);
    // A variable whose label is missing or already taken is named V and its own number. The third
    // has none and becomes V3; the fourth repeats "shear" and becomes V4, while the second, which
    // had the label first, keeps it.
    const char* names[] = {"ln size", "shear", "V3", "V4"};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(j["vectors1"]["rows"][k].text, names[k]);
    const std::string report = ReadAll(dir / "report.txt");
    EXPECT_TRUE(HasLine(report, "Variable 3 has no label in the file; it is called V3."));
    EXPECT_TRUE(HasLine(report, "Variable 4 repeats the label shear of variable 2; it is called V4."));
    EXPECT_NE(report.find("ln_size"), std::string::npos);
    // The report separates its columns by blanks, so the label must not appear there with its
    // blank in any line.
    EXPECT_EQ(report.find("ln size"), std::string::npos);
    EXPECT_NE(ReadAll(dir / "vectors1.qmt").find("\"ln size\" shear V3 V4"), std::string::npos);
}

// The whole path with one block of variables and one of shapes: the report goes to a file, the
// JSON is parsed, the two are compared number by number, and one saved score file is looked at for
// its layout.
TEST(Cli, VarShapeExampleReportAndJsonAgree)
{
    TempDir dir;
    CliRun r = Cli({"--variables", Example("papionin_vars.qmt"), "--data", Example("papionin.zel"), "--links",
                 Example("papionin_links.qmt"), "--perms", "99", "--json", dir / "r.json", "--report",
                 dir / "report.txt", "--save-scores2", dir / "scores2.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << "the report went to its file";
    std::string report = ReadAll(dir / "report.txt");
    EXPECT_EQ(report.substr(0, report.find('\n')), "Korvane -- PLS of shape");
    // The GPA iterations appear once, since only the second block holds landmarks to align.
    // Compare the shape-shape test, where the heading is expected twice.
    ExpectSections(report, {"..... Read variables .....", "..... Read second data file .....",
                            "..... Compute consensus .....", ".....GPA iterations .....", "..... Partial warps .....",
                            "..... Compute PLS .....", "..... Permutation tests ....."});
    EXPECT_TRUE(HasLine(report, "There are 67 specimens and 3 variables."));
    EXPECT_TRUE(HasLine(report, "There are 67 specimens with 70 landmarks in data 2."));
    EXPECT_TRUE(HasLine(report, "  80 links read"));
    EXPECT_TRUE(HasLine(report, "--- Partial least-squares analysis for 3 dimensions. ---"));
    EXPECT_TRUE(HasLine(report, "--- Permutation tests with 99 random permutations ---"));

    test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
    EXPECT_EQ(j["mode"].text, "var-shape");
    EXPECT_EQ(j["nSpecimens"].number, 67);
    EXPECT_EQ(j["nLM2"].number, 70);
    EXPECT_EQ(j["nVars"].number, 3);
    EXPECT_EQ(j["nPerms"].number, 99);
    EXPECT_EQ(j["options"]["uniform"].text, "bookstein96");
    // No `--select` is given, so all three variables of the file take part.
    EXPECT_EQ(j["options"]["selected"].items.size(), 3u);
    // Entries ending in 1 for the alignment and the weights belong to a first block of shapes.
    // Here the first block is a matrix of variables, so they must be absent rather than empty.
    EXPECT_FALSE(j.has("gpa1"));
    EXPECT_FALSE(j.has("W1"));
    EXPECT_EQ(j["W2"]["rows"].items.size(), 67u);
    // 70 landmarks give 70 - 3 = 67 partial warps with an X and a Y column each, 134 in all, and
    // the two uniform columns make 136. Counted from 0, the first uniform column is therefore
    // number 134, as the next line expects.
    EXPECT_EQ(j["W2"]["cols"].items.size(), 136u);
    EXPECT_EQ(j["W2"]["cols"][134].text, "UniX");
    EXPECT_EQ(j["vectors1"]["rows"][0].text, "lnCS");
    // The scores' rows are named by the specimens (no groups were read).
    ASSERT_EQ(j["scores1"]["rows"].items.size(), 67u);
    EXPECT_EQ(j["scores1"]["rows"][0].text, "Cercocebus_agilis_1");
    EXPECT_FALSE(j["scores1"].has("groups"));
    EXPECT_EQ(j["scores1"]["values"].items.size(), 67u);
    ExpectJsonMatchesReport(j, report);

    std::string csv = ReadAll(dir / "scores2.csv");
    // The first line of the saved file is a comment, marked by an apostrophe, that carries the
    // file's name without its folder.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "' scores2.csv");
    // A header row, then each row begins with its specimen's identifier.
    EXPECT_NE(csv.find("\nid,D1,D2,D3\nCercocebus_agilis_1,"), std::string::npos) << csv.substr(0, 120);
}

// The same comparison with two blocks of landmarks. No `--report` is given, so the report is taken
// from standard output.
TEST(Cli, ShapeShapeExample)
{
    TempDir dir;
    CliRun r = Cli({"--mode", "shape-shape", "--data1", Example("papionin_outline.zel"), "--data",
                 Example("papionin_inner.zel"), "--links1", Example("papionin_outline_links.qmt"), "--dims", "4",
                 "--perms", "19", "--json", dir / "r.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each block is aligned by itself, which is why the GPA heading stands twice in a row;
    // `ExpectSections` needs two separate occurrences to accept this.
    ExpectSections(r.out, {"..... Read variables .....", "..... Read second data file .....",
                           "..... Compute consensus .....", ".....GPA iterations .....", ".....GPA iterations .....",
                           "..... Partial warps .....", "..... Compute PLS .....", "..... Permutation tests ....."});
    EXPECT_TRUE(HasLine(r.out, "There are 67 specimens with 54 landmarks in data 1"));
    EXPECT_TRUE(HasLine(r.out, "There are 67 specimens with 16 landmarks in data 2."));
    EXPECT_TRUE(HasLine(r.out, "Statistics for partial warps 1 (mean=0):"));
    test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
    EXPECT_EQ(j["mode"].text, "shape-shape");
    EXPECT_EQ(j["nLM1"].number, 54);
    // `--dims 4` cuts the analysis to four dimensions, far fewer than the 104 and 28 columns of
    // the two blocks would offer. The cross-set table and the singular values must then have four
    // lines too.
    EXPECT_EQ(j["nDims"].number, 4);
    EXPECT_TRUE(j.has("gpa1"));
    // Landmarks less three give the partial warps, two columns each, plus two uniform columns: 54
    // landmarks make 2 x 51 + 2 = 104 columns, and the 16 of the second block make 2 x 13 + 2 =
    // 28.
    EXPECT_EQ(j["W1"]["cols"].items.size(), 2u * 51 + 2);
    EXPECT_EQ(j["W2"]["cols"].items.size(), 2u * 13 + 2);
    // There is one bending energy for each partial warp, not for each column, hence 51 and not
    // 102.
    EXPECT_EQ(j["bendingEnergies1"].items.size(), 51u);
    ExpectJsonMatchesReport(j, r.out);
}

// The decimal character is not applied alike to every output. Report, weights, scores and aligned
// data must show the comma, while the consensus landmark file must keep the period.
TEST(Cli, CommaAsDecimalCharacter)
{
    TempDir dir;
    const std::string data = std::string(KORVANE_TEST_DATA) + "/";
    CliRun r = Cli({"--decimal-char", ",", "--variables", data + "app/vars.qmt", "--data", data + "cli/comma_shapes.zel",
                 "--perms", "9", "--save-weights", dir / "w.qmt", "--save-vectors1", dir / "v.m", "--save-scores1",
                 dir / "s.csv", "--save-consensus", dir / "c.zel", "--save-aligned", dir / "a.qmt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Sum of variances =     "), std::string::npos);
    // The 40 characters start at the label, which holds no comma itself, so a comma found among
    // them comes from what follows it.
    std::size_t sum = r.out.find("Sum of variances = ");
    EXPECT_NE(r.out.substr(sum, 40).find(','), std::string::npos) << r.out.substr(sum, 40);

    std::string w = ReadAll(dir / "w.qmt");
    EXPECT_NE(w.find("E-0"), std::string::npos);
    // The nested `find` gives the second line break, so the first two lines are left out of the
    // check: text there, such as a file name, may hold a period without being a number.
    EXPECT_EQ(w.substr(w.find('\n', w.find('\n') + 1)).find('.'), std::string::npos) << "values use the comma";
    std::string m = ReadAll(dir / "v.m");
    EXPECT_EQ(m.substr(0, m.find('[')), "v.mMx = ");
    std::string csv = ReadAll(dir / "s.csv");
    // The comment line, the header row, then the first row of values.
    std::string row = csv.substr(csv.find('\n', csv.find('\n') + 1) + 1);
    // Cut at the line break, so that the two checks below look at one row of values and cannot be
    // met by a later one.
    row = row.substr(0, row.find('\n'));
    // With the comma taken by the decimals, the fields are separated by semicolons. Under the
    // period the separator is the comma, as in the header `id,D1,D2,D3` of the example's scores.
    EXPECT_NE(row.find(';'), std::string::npos) << row;
    EXPECT_NE(row.find(','), std::string::npos) << row;
    // The consensus landmark file is always written with the period.
    std::string zel = ReadAll(dir / "c.zel");
    // Takes the second line, the first after the opening one. The second argument of `substr` is a
    // length, so it is the distance between the first two line breaks less one.
    std::string second = zel.substr(zel.find('\n') + 1, zel.find('\n', zel.find('\n') + 1) - zel.find('\n') - 1);
    EXPECT_NE(second.find('.'), std::string::npos) << second;
    EXPECT_EQ(second.find(','), std::string::npos) << second;
    // Aligned data use the decimal character.
    std::string aligned = ReadAll(dir / "a.qmt");
    EXPECT_NE(aligned.find("0,"), std::string::npos);
}

// Each case names one faulty input and a part of the message it must give. The runs ask for
// several outputs, so that an output begun before the fault was found would show up in the folder.
TEST(Cli, BadInputFailsWithTheReadersMessagesAndWritesNothing)
{
    const std::string data = std::string(KORVANE_TEST_DATA) + "/app/";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The messages are fragments searched for in the error output, not whole texts. Where the
    // message spans lines, the line breaks belong to what is checked; the unknown extension is
    // quoted in capitals although the file name has it in small letters.
    const Case cases[] = {
        {{"--variables", data + "missing.qmt", "--data", data + "shapes.zel"}, "missing.qmt"},
        {{"--variables", data + "vars.qmt", "--data", data + "shapes.txt"}, "Unknown file extension: .TXT"},
        {{"--variables", data + "vars.qmt", "--data", data + "two_landmarks.zel"}, "too few landmarks (2)"},
        {{"--variables", data + "vars.qmt", "--data", data + "empty.zel"}, "Need at least two specimens!"},
        {{"--variables", data + "vars.qmt", "--data", data + "abandoned.zel"},
         "Error in specimen 1:\nLM= in line 1 gives no count, so the file cannot be read.\nIn file " + data +
             "abandoned.zel."},
        {{"--variables", data + "vars.qmt", "--data", data + "shapes7.zel"},
         "Number of specimens in data\nand in variables do not match!"},
        {{"--variables", data + "constant_var.qmt", "--data", data + "shapes.zel"}, "Variable flat is invariant!"},
        {{"--variables", data + "shapes.zel", "--data", data + "shapes.zel"},
         "Only QMT file extension allowed for independent variable file"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a file left by one case cannot be blamed on the
        // next.
        TempDir dir;
        std::vector<std::string> args = c.args;
        // Only the first element names `std::pair`; the type of the list is deduced from it, and
        // the bare braces after it are converted to that type. Removing or reordering the first
        // element without keeping the name would not compile.
        for (auto [extra, name] : {std::pair{"--json", "j.out"}, {"--save-weights", "w.qmt"}, {"--report", "r.out"}})
            args.insert(args.end(), {extra, dir / name});
        CliRun r = Cli(args);
        // Status 1 stands for input that cannot be analysed. Faults in the options themselves give
        // 2, as the usage tests expect.
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // An empty folder rules out temporary files as well as finished results, and the report is
        // held to the same rule as the data files.
        EXPECT_TRUE(fs::is_empty(dir.path)) << c.message;
    }
}

TEST(Cli, UsageErrors)
{
    const std::string data = std::string(KORVANE_TEST_DATA) + "/app/";
    const std::vector<std::string> inputs = {"--variables", data + "vars.qmt", "--data", data + "shapes.zel"};
    // Every entry is added to a set of inputs that is complete by itself, so the added options are
    // the sole cause of the refusal. Some are wrong alone, such as `--scale 2`; others only in
    // combination, such as a nonzero alpha with the affine uniform method.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--alpha", "1", "--standardize-warps", "yes"},
        {"--alpha", "0.5", "--uniform-method", "affine"},
        {"--perms", "10000"},
        {"--perms", "x"},
        {"--dims", "7"}, // three variables offer 1 to 3
        {"--mode", "both"},
        {"--scale", "2"},
        {"--select", "0"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = inputs;
        args.insert(args.end(), extra.begin(), extra.end());
        CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << extra[0];
        EXPECT_FALSE(r.err.empty());
    }
    // This case cannot use the common inputs, because it is about one that is absent: the
    // shape-shape mode needs a first landmark file.
    EXPECT_EQ(Cli({"--mode", "shape-shape", "--data", data + "shapes.zel"}).status, 2) << "missing --data1";
    CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--uniform-method"), std::string::npos);
    for (const char* option : {"--figure-style annotated|classic", "--figure-width MM", "--figure-dpi N",
                               "--figure-format svg|pdf|png|tiff"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The text is compared whole, so this line has to change along with the program's version
    // number.
    EXPECT_EQ(Cli({"--version"}).out, "korvane-cli 1.25\n");
}

// Nearly every option is moved away from what the example runs use, and each is then looked for in
// the report, in the JSON or in both. This catches an option that is accepted but never handed on.
TEST(Cli, OptionsReachTheAnalysis)
{
    const std::string data = std::string(KORVANE_TEST_DATA) + "/app/";
    TempDir dir;
    CliRun r = Cli({"--variables", data + "vars.qmt", "--data", data + "shapes.zel", "--select", "1,3", "--alpha",
                 "1", "--standardize-variables", "no", "--align-reference", "no", "--scale", "cosrho",
                 "--projection", "stereographic", "--dims", "2", "--perms", "0", "--detailed", "--json",
                 dir / "r.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "--- Alpha set to =  1.00000 ---"));
    // Alpha is 1 here and no uniform method was named, so the run goes on and the report says that
    // the uniform part is left out. The JSON then gives the method as "none" and W2 has no columns
    // for it.
    EXPECT_TRUE(HasLine(r.out, "Uniform component cannot be included when alpha<>0."));
    EXPECT_TRUE(HasLine(r.out, "Alignment scaling method = cos(rho)"));
    EXPECT_TRUE(HasLine(r.out, "Alignment projection method = stereographic"));
    EXPECT_TRUE(HasLine(r.out, "    Variables not standardized."));
    EXPECT_TRUE(HasLine(r.out, "Residual covariances:"));
    // `--select 1,3` keeps the first and third variables, and the report lists their labels. The
    // counts of variables and dimensions in the JSON drop to 2 accordingly.
    EXPECT_TRUE(HasLine(r.out, "size,noise"));
    EXPECT_EQ(r.out.find("Reference aligned with its PCA axes."), std::string::npos);
    EXPECT_EQ(r.out.find("Permutation tests"), std::string::npos) << "--perms 0 skips the tests";
    test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
    EXPECT_EQ(j["options"]["alpha"].number, 1);
    EXPECT_EQ(j["options"]["uniform"].text, "none");
    EXPECT_EQ(j["options"]["scale"].text, "cosrho");
    EXPECT_EQ(j["nVars"].number, 2);
    EXPECT_EQ(j["nDims"].number, 2);
    EXPECT_FALSE(j.has("permutation"));
    EXPECT_EQ(j["nPerms"].number, 0) << "no permutation test ran";
    // The six columns are the X and Y of three partial warps, the number that six landmarks give.
    // With a uniform part there would be 2 x 3 + 2 = 8.
    EXPECT_EQ(j["W2"]["cols"].items.size(), 6u) << "no uniform columns with alpha 1";
}

// Two kinds of trouble are covered: data that can be read but lead to results that are no usable
// numbers, which end with status 1, and alpha values outside the allowed range, which are refused
// as usage errors with status 2.
TEST(Cli, ResultsThatWouldNotBeNumbersStopTheRunAndWriteNothing)
{
    const std::string app = std::string(KORVANE_TEST_DATA) + "/app/";
    const std::string cli = std::string(KORVANE_TEST_DATA) + "/cli/";
    // Shared by two inputs, so that specimens whose differences are only rounding are treated like
    // specimens that are equal from the start. Without such a check the warps would be divided by
    // a spread that is nothing but rounding noise.
    const std::string sameShape =
        "Partial warp 1X is invariant!\nAll specimens have the same shape: their differences are no more than "
        "rounding.";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // -1e308 is still a finite double, so it can only be caught by the range and not by the
    // conversion. 10.001 lies just beyond the upper end and shows that the limit is not applied
    // loosely.
    const Case cases[] = {
        {{"--variables", app + "vars.qmt", "--data", cli + "identical.zel"}, 1, sameShape},
        {{"--variables", app + "vars.qmt", "--data", cli + "identical_moved.zel"}, 1, sameShape},
        {{"--variables", cli + "huge_variable.qmt", "--data", app + "shapes.zel"}, 1,
         "Variable huge is too large: its variance is beyond the range of numbers."},
        {{"--variables", app + "vars.qmt", "--data", app + "shapes.zel", "--alpha", "-1e308", "--no-uniform"}, 2,
         "--alpha takes a number from -10 to 10, not '-1e308'"},
        {{"--variables", app + "vars.qmt", "--data", app + "shapes.zel", "--alpha", "10.001"}, 2,
         "--alpha takes a number from -10 to 10"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = c.args;
        // The file name is made from the option: `substr(2)` drops the dashes, so `--save-weights`
        // writes to save-weights.qmt. The loop variable is a `std::string` because the list holds
        // plain character pointers, which have no `substr`.
        for (std::string extra : {"--json", "--save-weights", "--report", "--save-scores2"})
            args.insert(args.end(), {extra, dir / (extra.substr(2) + std::string(".qmt"))});
        CliRun r = Cli(args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path)) << c.message;
    }
}

TEST(Cli, EveryAlphaInItsRangeGivesNumbersOnly)
{
    // No report line and no JSON value may be a NaN or an infinity, at the
    // ends of the range of alpha too.
    const std::string examples = std::string(KORVANE_SOURCE_DIR) + "/examples/";
    // Both ends of the range, zero, and a fraction on either side of it. `--no-uniform` goes with
    // all of them, since the uniform part cannot be included when alpha is not zero.
    for (const char* alpha : {"-10", "-2.5", "0", "0.5", "10"}) {
        TempDir dir;
        CliRun r = Cli({"--variables", examples + "papionin_vars.qmt", "--data", examples + "papionin.zel", "--alpha",
                        alpha, "--no-uniform", "--perms", "20", "--json", dir / "r.json", "--save-weights",
                        dir / "w.qmt", "--quiet"});
        ASSERT_EQ(r.status, 0) << alpha << ": " << r.err;
        EXPECT_EQ(r.out, "");
        const std::string json = ReadAll(dir / "r.json");
        // JSON has no way to write a NaN or an infinity as a number, so the test looks for null in
        // their place.
        EXPECT_EQ(json.find("null"), std::string::npos) << alpha;
        // The same analysis again, this time without `--quiet` and without output files, because
        // the first run printed nothing and the report has to be searched as well.
        CliRun report = Cli({"--variables", examples + "papionin_vars.qmt", "--data", examples + "papionin.zel",
                             "--alpha", alpha, "--no-uniform", "--perms", "20"});
        // `find` distinguishes capitals from small letters, so "inf" inside an ordinary word of
        // the report does not match.
        for (const char* bad : {"NAN", "INF"})
            EXPECT_EQ(report.out.find(bad), std::string::npos) << alpha << " " << bad;
        const std::string weights = ReadAll(dir / "w.qmt");
        for (const char* bad : {"NAN", "INF"})
            EXPECT_EQ(weights.find(bad), std::string::npos) << alpha << " " << bad;
    }
}

// --- figures and predicted shapes -----------------------------------------------------

namespace {

// Base arguments for the figure tests, which add their own options at the end. `--quiet` keeps the
// report off standard output, and `--perms 0` leaves out the permutation tests.
std::vector<std::string> VarShapeArgs()
{
    return {"--quiet", "--variables", Example("papionin_vars.qmt"), "--data", Example("papionin.zel"), "--links",
            Example("papionin_links.qmt"), "--perms", "0"};
}

std::vector<std::string> ShapeShapeArgs()
{
    return {"--quiet", "--mode", "shape-shape", "--data1", Example("papionin_outline.zel"), "--data",
            Example("papionin_inner.zel"), "--links1", Example("papionin_outline_links.qmt"), "--perms", "0"};
}

// The list is taken by value, so the caller's arguments stay as they were and a base list can be
// extended in the middle of a call.
std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more)
{
    args.insert(args.end(), more);
    return args;
}

// The numbers of a one-specimen landmark file as the writers leave it.
std::vector<double> ConfigurationNumbers(const fs::path& p)
{
    std::istringstream in(ReadAll(p));
    std::vector<double> v;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        double x = 0, y = 0;
        // Lines with an equals sign, such as the LM= and ID= lines, are passed over, as are lines
        // that do not begin with two numbers. What remains is stored as x, y, x, y, so coordinate
        // `d` of landmark `i` is at `2 * i + d`, and 70 landmarks give 140 numbers.
        if (line.find('=') == std::string::npos && (row >> x >> y)) {
            v.push_back(x);
            v.push_back(y);
        }
    }
    return v;
}

std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator promises no order. The sorting makes the result comparable with a fixed
    // list and is what allows `std::binary_search` on it.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CliFigures, EveryFigureOfBothExamplesInEveryFormat)
{
    // `count` is the exact number of files expected, or 0 where the number is not checked.
    // `someNames` is a sample, not the full list.
    struct Case {
        bool shapeShape;
        const char* format;
        std::vector<std::string> someNames;
        std::size_t count;
    };
    // The 24 files fit one consensus, three correlation plots, two ordinations, and for each of
    // the three dimensions four shape figures and two of the variables: 1 + 3 + 2 + 3 x 6. "PNG"
    // in capitals must be accepted and still give names that end in .png.
    const Case cases[] = {
        {false, "svg", {"consensus.svg", "correlation-pls3.svg", "ordination-variables.svg", "ordination-shape.svg",
                        "pls1-shape-min.svg", "pls3-shape-max-vectors.svg", "pls2-variables-max.svg"}, 24},
        {false, "pdf", {"consensus.pdf", "pls1-shape-min.pdf"}, 24},
        {false, "PNG", {"consensus.png", "pls1-shape-min-vectors.png"}, 24},
        {true, "svg", {"consensus-shape1.svg", "consensus-shape2.svg", "ordination-shape1.svg",
                       "pls1-shape1-min.svg", "pls1-shape2-max-vectors.svg"}, 0},
    };
    for (const Case& c : cases) {
        // The loop runs the same checks for each case, so the trace adds to a failure which format
        // and mode it came from.
        SCOPED_TRACE(std::string(c.format) + (c.shapeShape ? " shape-shape" : " var-shape"));
        TempDir dir;
        const std::string figs = dir / "figures"; // created by the run
        const CliRun r = Cli(With(c.shapeShape ? ShapeShapeArgs() : VarShapeArgs(),
                                  {"--figures", figs, "--figure-format", c.format}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> names = Names(figs);
        if (c.count) {
            EXPECT_EQ(names.size(), c.count);
        }
        for (const std::string& n : c.someNames)
            EXPECT_TRUE(std::binary_search(names.begin(), names.end(), n)) << n;
        for (const std::string& n : names) {
            const std::string bytes = ReadAll(fs::path(figs) / n);
            if (n.ends_with(".svg")) {
                EXPECT_NE(bytes.find("<svg"), std::string::npos) << n;
                EXPECT_NE(bytes.find("</svg>"), std::string::npos) << n;
            } else if (n.ends_with(".pdf")) {
                // `rfind` with position 0 can match only at the very start, so this tests how the
                // file begins without searching all of it.
                EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << n;
                // The line break after /Page keeps the entry /Pages, which lists the pages, from
                // passing as a page.
                EXPECT_NE(bytes.find("/Type /Page\n"), std::string::npos) << n;
                EXPECT_NE(bytes.rfind("%%EOF"), std::string::npos) << n;
            } else {
                // The size is settled before single bytes are read: the height below reaches up to
                // byte 23.
                ASSERT_GT(bytes.size(), 24u) << n;
                // The first byte of a PNG file is not a letter, so the comparison starts at the
                // second.
                EXPECT_EQ(bytes.substr(1, 3), "PNG") << n;
                // PNG stores its integers with the highest byte first. The casts matter because
                // `char` may be signed, and a byte of 128 or more would otherwise fill the upper
                // bits with ones. As an example, the bytes 0, 0, 2, 88 give 2 x 256 + 88 = 600.
                const auto be32 = [&](std::size_t at) {
                    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
                };
                // The signature takes 8 bytes, and the length and name of the first chunk 4 each,
                // so the width begins at byte 16 and the height at 20.
                EXPECT_GT(be32(16), 100u) << n; // width
                EXPECT_GT(be32(20), 100u) << n; // height
            }
        }
    }
}

// A width and a resolution give every raster figure round(mm x dpi / 25.4)
// pixels across, the resolution recorded in the file.
TEST(CliFigures, WidthAndResolutionOnPaper)
{
    TempDir dir;
    const std::string figs = dir / "figures";
    const CliRun r = Cli(With(VarShapeArgs(), {"--figures", figs, "--figure-format", "tiff", "--figure-width", "40",
                                               "--figure-dpi", "300"}));
    // TIFF support comes from a Qt plugin that may not be installed. Only a failure that names
    // this package skips the test; any other failure goes on to the ASSERT below.
    if (r.status != 0 && r.err.find("qt6-image-formats-plugins") != std::string::npos)
        GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = Names(figs);
    EXPECT_EQ(names.size(), 24u);
    for (const std::string& n : names) {
        EXPECT_TRUE(n.ends_with(".tiff")) << n;
        const QImage image(QString::fromStdString((fs::path(figs) / n).string()));
        // 40 x 300 / 25.4 is 472.44, which rounds to 472. An image that Qt could not load has a
        // width of 0, so this line also shows that the file is readable.
        EXPECT_EQ(image.width(), 472) << n; // 40 mm at 300 dpi
        // Qt gives the resolution in whole dots per metre. 300 dpi is 11811.02, kept as 11811, and
        // 11811 x 0.0254 is 299.9994, so the product must be rounded before it is compared.
        EXPECT_EQ(std::lround(image.dotsPerMeterX() * 0.0254), 300) << n;
    }
}

// At position 0,0 nothing is added to the consensus, so the predicted shape has an answer known
// beforehand. It is checked in the JSON and in the saved file, and the saved consensus serves as a
// third witness.
TEST(CliFigures, PredictionAtTheOriginIsTheConsensus)
{
    TempDir dir;
    const CliRun r = Cli(With(VarShapeArgs(), {"--predict", "0,0", "--save-predicted", dir / "p.zel",
                                               "--save-consensus", dir / "c.zel", "--json", dir / "r.json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The consensus at full precision from the JSON; the predicted file has
    // 8 decimals, the saved consensus 6.
    const test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
    const test::Json& consensus = j["gpa2"]["consensus"];
    ASSERT_EQ(consensus.items.size(), 70u);
    const std::vector<double> p = ConfigurationNumbers(dir / "p.zel");
    const std::vector<double> c = ConfigurationNumbers(dir / "c.zel");
    ASSERT_EQ(p.size(), 140u);
    ASSERT_EQ(c.size(), p.size());
    const test::Json& pred = j["prediction"];
    // Without `--predict-axes` the two numbers of the position refer to dimensions 1 and 2.
    EXPECT_EQ(pred["axes"][0].number, 1);
    EXPECT_EQ(pred["axes"][1].number, 2);
    ASSERT_EQ(pred["shape2"].items.size(), 70u);
    for (std::size_t i = 0; i < 70; ++i)
        for (std::size_t d = 0; d < 2; ++d) {
            const double exact = consensus[i][d].number;
            EXPECT_NEAR(pred["shape2"][i][d].number, exact, 1e-12);
            // Rounding to 8 decimals moves a number by at most half a unit of the last one,
            // 0.5e-8, and to 6 decimals by 0.5e-6. The added 1e-15 covers the error of reading the
            // decimal text back into a double.
            EXPECT_NEAR(p[2 * i + d], exact, 0.5e-8 + 1e-15);
            EXPECT_NEAR(c[2 * i + d], exact, 0.5e-6 + 1e-15);
        }
    // In this mode the first block is predicted as a profile with one value for each of the three
    // variables, not as a shape.
    EXPECT_EQ(pred["profile1"].items.size(), 3u);
}

TEST(CliFigures, ShapeShapePredictsBothBlocksAtTheCarriedPosition)
{
    TempDir dir;
    // The axes name the same dimension twice, so a single number is enough for the position. The
    // second coordinate is then expected to be exactly 0.
    const CliRun r = Cli(With(ShapeShapeArgs(), {"--predict", "0.02", "--predict-axes", "2,2", "--save-predicted",
                                                 dir / "p2.qmt", "--save-predicted1", dir / "p1.zel", "--json",
                                                 dir / "r.json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
    const test::Json& pred = j["prediction"];
    EXPECT_EQ(pred["position2"][0].number, 0.02);
    EXPECT_EQ(pred["position2"][1].number, 0.0);
    // The position is given for the second block only. The first block's position is worked out
    // from it, so the test asks that it is not zero rather than for a fixed value.
    EXPECT_NE(pred["position1"][0].number, 0.0);
    const std::vector<double> p1 = ConfigurationNumbers(dir / "p1.zel");
    ASSERT_EQ(p1.size(), 2 * 54u);
    ASSERT_EQ(pred["shape1"].items.size(), 54u);
    // Compares the x coordinates, which `ConfigurationNumbers` keeps at the even places. The
    // tolerance of 1e-8 leaves room for the 8 decimals of the saved file.
    for (std::size_t i = 0; i < 54; ++i)
        EXPECT_NEAR(pred["shape1"][i][0].number, p1[2 * i], 1e-8);
    EXPECT_TRUE(fs::file_size(dir / "p2.qmt") > 0);
}

TEST(CliFigures, PredictionsFollowEveryLinearUniformMethodAndRefuseAffineStrains)
{
    for (const char* method : {"bookstein96", "complement", "regression"}) {
        TempDir dir;
        const CliRun r = Cli(With(VarShapeArgs(), {"--uniform-method", method, "--predict", "0,0",
                                                   "--save-predicted", dir / "p.zel"}));
        EXPECT_EQ(r.status, 0) << method << r.err;
    }
    TempDir dir;
    // The affine method must be turned down with a message of its own. The status is 1, not the 2
    // of a usage error, and the file asked for must not exist afterwards.
    const CliRun r = Cli(With(VarShapeArgs(), {"--uniform-method", "affine", "--predict", "0.1,0",
                                               "--save-predicted", dir / "p.zel"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("affine-strain uniform scores"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "p.zel"));
}

// Old files are put where results would go, and then a run that must fail is started. The old
// contents show whether anything was replaced, and the exact list of names shows whether anything
// was added.
TEST(CliFigures, FiguresAndPredictionsJoinTheAllOrNothingResults)
{
    TempDir dir;
    const std::string figs = dir / "figs";
    fs::create_directories(figs);
    // The stream is a temporary that closes at the end of the statement, so "old" is on disk
    // before the program starts.
    std::ofstream(fs::path(figs) / "consensus.svg") << "old";
    std::ofstream(dir / "c.zel") << "old";
    // A dimension the analysis cannot have is refused before the analysis:
    // nothing is replaced, no temporary file stays.
    const CliRun r = Cli(With(VarShapeArgs(), {"--figures", figs, "--save-consensus", dir / "c.zel", "--predict",
                                               "1,1", "--predict-axes", "1,9", "--save-predicted", dir / "p.zel"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--predict-axes 1,9: the analysis can have at most 3 PLS dimensions"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(fs::path(figs) / "consensus.svg"), "old");
    EXPECT_EQ(ReadAll(dir / "c.zel"), "old");
    EXPECT_EQ(Names(figs), std::vector<std::string>{"consensus.svg"});
    EXPECT_FALSE(fs::exists(dir / "p.zel"));
    // A figures "folder" that is a file is refused before the analysis.
    const CliRun file = Cli(With(VarShapeArgs(), {"--figures", dir / "c.zel"}));
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("this is no folder"), std::string::npos) << file.err;
}

TEST(CliFigures, MagnifyScalesThePredictedDeformationOnly)
{
    // The deformation from the consensus at each magnification, the saved
    // file's comment, and the figures of every run.
    struct Run {
        // Coordinates in the order x, y for each landmark; `run` fills `consensus` in the same
        // order, so equal indexes belong together.
        std::vector<double> shape;
        std::string comment;
        std::map<std::string, std::string> figures;
        bool hasMagnify = false;
    };
    // Refilled by every call of `run`, so after the three calls it holds the last one's consensus.
    // Magnification does not touch the consensus, which is why it can be used with the shapes of
    // all three runs.
    std::vector<double> consensus;
    auto run = [&](const std::vector<std::string>& extra) {
        TempDir dir;
        std::vector<std::string> args = {"--predict", "0.04,0.01", "--save-predicted", dir / "p.zel", "--json",
                                         dir / "r.json", "--figures", dir / "f"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> all = VarShapeArgs();
        all.insert(all.end(), args.begin(), args.end());
        const CliRun r = Cli(all);
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this lambda
        // has to return a `Run`.
        EXPECT_EQ(r.status, 0) << r.err;
        Run out;
        const test::Json j = test::JsonParser(ReadAll(dir / "r.json")).Parse();
        const test::Json& pred = j["prediction"];
        out.hasMagnify = pred.has("magnify");
        consensus.clear();
        for (std::size_t i = 0; i < pred["shape2"].items.size(); ++i)
            for (std::size_t d = 0; d < 2; ++d) {
                out.shape.push_back(pred["shape2"][i][d].number);
                consensus.push_back(j["gpa2"]["consensus"][i][d].number);
            }
        const std::string zel = ReadAll(dir / "p.zel");
        // Starts at the ID= line and so drops the coordinates before it; these are compared
        // through the JSON.
        out.comment = zel.substr(zel.find("ID="));
        for (const std::string& name : Names(dir / "f"))
            out.figures[name] = ReadAll(fs::path(dir / "f") / name);
        return out;
    };
    const Run plain = run({});
    const Run one = run({"--magnify", "1"});
    const Run four = run({"--magnify", "4"});
    // A factor of 1 must change nothing at all, so the numbers are compared exactly and the
    // figures byte by byte. The JSON names the magnification only when one is in effect, hence no
    // entry for the factor 1.
    EXPECT_EQ(one.shape, plain.shape);
    EXPECT_EQ(one.figures, plain.figures);
    EXPECT_FALSE(one.hasMagnify);
    EXPECT_TRUE(four.hasMagnify);
    EXPECT_EQ(plain.comment.substr(0, plain.comment.find('\n')), "ID=Estimated shape 2 from Korvane");
    EXPECT_EQ(four.comment.substr(0, four.comment.find('\n')),
              "ID=Estimated shape 2 from Korvane, deformation magnified x4");
    // Four times as far from the consensus (the fit onto the consensus makes
    // it nearly, not exactly, linear).
    double d1 = 0, d4 = 0;
    ASSERT_EQ(plain.shape.size(), consensus.size());
    for (std::size_t k = 0; k < consensus.size(); ++k) {
        // Sums of squared distances from the consensus. If each difference became exactly four
        // times as large, `d4` would be 16 times `d1`, and the root of the quotient would be 4.
        d1 += (plain.shape[k] - consensus[k]) * (plain.shape[k] - consensus[k]);
        d4 += (four.shape[k] - consensus[k]) * (four.shape[k] - consensus[k]);
    }
    // The quotient below divides by `d1`, so a prediction that did not move from the consensus has
    // to stop the test here.
    ASSERT_GT(d1, 0.0);
    EXPECT_NEAR(std::sqrt(d4 / d1), 4.0, 0.2);
    // The predicted shapes' figures change; the others and the profiles stay.
    ASSERT_EQ(four.figures.size(), plain.figures.size());
    int changed = 0;
    for (const auto& [name, bytes] : plain.figures) {
        // The name must begin with "pls" and contain "-shape-": pls1-shape-min.svg is such a
        // figure, while pls2-variables-max.svg and ordination-shape.svg are not and must stay the
        // same to the byte.
        const bool predictedShape = name.rfind("pls", 0) == 0 && name.find("-shape-") != std::string::npos;
        if (predictedShape) {
            EXPECT_NE(four.figures.at(name), bytes) << name;
            ++changed;
        } else
            EXPECT_EQ(four.figures.at(name), bytes) << name;
    }
    // Each of the three dimensions has four predicted shapes: the minimum and the maximum, both
    // with and without vectors. The count guards against a changed naming that would leave the
    // branch above without any file.
    EXPECT_EQ(changed, 4 * 3);
}

TEST(CliFigures, UsageErrors)
{
    // Again fragments of messages, each for one wrong option added to valid arguments. The output
    // names are relative and would land in the working folder, so these cases count on the refusal
    // coming before anything is written.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--save-predicted", "p.zel"}, "need --predict"},
        {{"--predict", "0,0", "--save-predicted1", "p.zel"}, "belongs to the shape-shape mode"},
        {{"--predict", "1;2"}, "--predict takes a position X,Y"},
        {{"--predict", "0,0", "--predict-axes", "0,1"}, "--predict-axes takes two PLS dimensions"},
        {{"--figures", "f", "--figure-format", "gif"}, "--figure-format takes svg, pdf, png or tiff"},
        {{"--figures", "f", "--figure-style", "fancy"}, "--figure-style takes annotated or classic"},
        {{"--figures", "f", "--figure-width", "9"}, "--figure-width takes a width in millimetres from 10"},
        {{"--figures", "f", "--figure-width", "85mm"}, "--figure-width takes a width in millimetres"},
        {{"--figures", "f", "--figure-dpi", "71"}, "--figure-dpi takes a whole number of dots per inch"},
        {{"--figures", "f", "--figure-dpi", "2401"}, "--figure-dpi takes a whole number of dots per inch"},
        {{"--figures", "f", "--figure-dpi", "300.5"}, "--figure-dpi takes a whole number of dots per inch"},
        {{"--predict", "0,0", "--save-predicted", "p.txt"}, "writes a .zel, .qmt or .m file"},
        {{"--predict", "0,0", "--magnify", "0"}, "--magnify takes a positive number (with the period), not '0'"},
        {{"--predict", "0,0", "--magnify", "-2"}, "--magnify takes a positive number"},
        {{"--predict", "0,0", "--magnify", "two"}, "--magnify takes a positive number"},
        {{"--predict", "0,0", "--magnify", "2,5"}, "--magnify takes a positive number"},
        {{"--predict", "0,0", "--magnify", "nan"}, "--magnify takes a positive number"},
        {{"--predict", "0,0", "--magnify", "1e999"}, "--magnify takes a positive number"},
        {{"--predict", "0,0", "--magnify", ""}, "--magnify takes a positive number"},
    };
    for (const auto& [extra, message] : cases) {
        std::vector<std::string> args = VarShapeArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// --- landmark files of other programs, and specimen labels -----------------------------------------

namespace {

// The report with every occurrence of `name` replaced, and without its date line.
std::string ReportWithout(const std::string& report, const std::string& name)
{
    std::istringstream in(report);
    std::string result;
    for (std::string line; std::getline(in, line);) {
        // The date line differs between two runs of the same analysis and would spoil every
        // comparison.
        if (line.find("Date/time:") != std::string::npos)
            continue;
        // Each pass searches the line from its beginning again. The loop ends only if the
        // replacement does not bring the name back, so `name` must not be empty or a part of
        // "DATA"; the paths passed here meet this.
        for (std::size_t at; (at = line.find(name)) != std::string::npos;)
            line.replace(at, name.size(), "DATA");
        result += line + "\n";
    }
    return result;
}

} // namespace

// The same specimens in three file formats must give the same report, once the file's name and the
// date are taken out. Comparing whole reports covers the reading and all that is computed from it.
TEST(Cli, TpsAndCsvVersionsOfTheExampleReportAsTheZelFile)
{
    TempDir dir;
    // Every call writes to the same r.txt and returns its text before the next call replaces it.
    // EXPECT is used inside because the lambda returns a value.
    auto run = [&](const std::string& data, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--variables", Example("papionin_vars.qmt"), "--data", Example(data),
                                         "--perms", "19", "--report", dir / "r.txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        CliRun r = Cli(args);
        EXPECT_EQ(r.status, 0) << data << ": " << r.err;
        return ReportWithout(ReadAll(dir / "r.txt"), Example(data));
    };
    const std::string zel = run("papionin.zel");
    EXPECT_TRUE(HasLine(zel, "Data file: DATA"));
    EXPECT_EQ(zel.find("Specimen labels"), std::string::npos) << "the example's labels agree";
    EXPECT_EQ(run("papionin.tps"), zel);
    EXPECT_EQ(run("papionin.csv"), zel);
    EXPECT_EQ(run("papionin.tps", {"--curves-as-landmarks"}), zel); // it has no curves
    // TPS numbers keep their period, the variables always have it: only the
    // report's own numbers change under ",".
    EXPECT_EQ(run("papionin.tps", {"--decimal-char", ","}), run("papionin.zel", {"--decimal-char", ","}));
}

TEST(Cli, LabelsThatDisagreeOrRepeatAreReported)
{
    TempDir dir;
    // The variables with two specimens' rows (labels and values) exchanged.
    std::string vars = ReadAll(Example("papionin_vars.qmt"));
    // The blank at the end of each label makes the match whole, so that "_2 " cannot be found in a
    // longer number. Both labels are 20 characters long, so the first replacement does not move
    // the place where the second is made.
    for (auto [a, b] : {std::pair<std::string, std::string>{"Cercocebus_agilis_2 ", "Cercocebus_agilis_3 "}}) {
        std::size_t i = vars.find(a), j = vars.find(b);
        ASSERT_NE(i, std::string::npos);
        vars.replace(j, b.size(), a);
        vars.replace(i, a.size(), b);
    }
    std::ofstream(dir / "vars.qmt") << vars;
    CliRun r = Cli({"--variables", dir / "vars.qmt", "--data", Example("papionin.zel"), "--perms", "0", "--report",
                    dir / "r.txt"});
    // Labels that disagree are reported but do not stop the analysis, so the run must still
    // succeed.
    ASSERT_EQ(r.status, 0) << r.err;
    std::string report = ReadAll(dir / "r.txt");
    EXPECT_TRUE(HasLine(report, "Specimen labels differ between the blocks from row 2: \"Cercocebus_agilis_3\" in "
                                "vars.qmt, \"Cercocebus_agilis_2\" in papionin.zel."))
        << report;
    // An exchange puts two rows out of step, 2 and 3, so the count is 2 of 67, and the message
    // before it names the first of them.
    EXPECT_TRUE(HasLine(report, "2 of 67 rows labelled in both files differ: check that both list the specimens in "
                                "the same order."));

    // A data file that names two specimens alike.
    std::string csv = ReadAll(Example("papionin.csv"));
    // 20 is the length of the label with its comma. The comma keeps a longer number from matching,
    // and the new label then occurs twice in the file.
    csv.replace(csv.find("Cercocebus_agilis_2,"), 20, "Cercocebus_agilis_1,");
    std::ofstream(dir / "data.csv") << csv;
    r = Cli({"--variables", Example("papionin_vars.qmt"), "--data", dir / "data.csv", "--perms", "0", "--report",
             dir / "r.txt"});
    report = ReadAll(dir / "r.txt");
    EXPECT_TRUE(HasLine(report, "Specimen labels used more than once in data.csv: \"Cercocebus_agilis_1\"."))
        << report;
}

TEST(Cli, CurvePointsBecomeLandmarksOnlyWhenAsked)
{
    TempDir dir;
    // Three values of one variable, to go with the three specimens that the curve file is reported
    // to hold.
    std::ofstream(dir / "v.qmt") << "1 3 1 0\n1\n2\n4\n";
    const std::string data = std::string(KORVANE_TEST_DATA) + "/io/layouts/curves_only.tps";
    CliRun without = Cli({"--variables", dir / "v.qmt", "--data", data, "--perms", "0", "--quiet"});
    EXPECT_EQ(without.status, 1);
    // The error must not only refuse the file but also point to the option that would make it
    // usable.
    EXPECT_NE(without.err.find("too few landmarks (0)\nThe specimen has curves: with the option \"Use curve points "
                               "as landmarks\""),
              std::string::npos)
        << without.err;
    CliRun with = Cli({"--variables", dir / "v.qmt", "--data", data, "--perms", "0", "--curves-as-landmarks",
                       "--report", dir / "r.txt"});
    // The line comes from the reading step, which is all this test is about. The error output is
    // shown on failure, in case the run stopped earlier.
    EXPECT_TRUE(HasLine(ReadAll(dir / "r.txt"), "There are 3 specimens with 4 landmarks in data 2.")) << with.err;
}

// Under "," the consensus is written with a period; the program reads it back.
TEST(Cli, ConsensusSavedUnderCommaReadsBack)
{
    TempDir dir;
    const std::string shapes = std::string(KORVANE_TEST_DATA) + "/cli/comma_shapes.zel";
    // One file serves as both blocks, which is enough here because only the saved consensus is of
    // interest.
    CliRun r = Cli({"--mode", "shape-shape", "--data1", shapes, "--data", shapes, "--perms", "0", "--decimal-char",
                    ",", "--save-consensus", dir / "c.zel", "--quiet"});
    ASSERT_TRUE(fs::exists(dir / "c.zel")) << r.err;
    const std::string consensus = ReadAll(dir / "c.zel");
    // The consensus file holds one specimen, and an analysis needs at least two, so its text is
    // written twice in a row.
    std::ofstream(dir / "two.zel") << consensus << consensus;
    // Two copies of one shape stop at the partial warps; what matters is the load.
    CliRun back = Cli({"--mode", "shape-shape", "--data1", dir / "two.zel", "--data", dir / "two.zel", "--perms", "0",
                       "--decimal-char", ","});
    // The comma is in force again while the file has periods, which is where reading could fail.
    // The line after this one shows that the load was completed, not merely that this message is
    // absent.
    EXPECT_EQ(back.err.find("not a valid floating point value"), std::string::npos) << back.err;
    EXPECT_TRUE(HasLine(back.out, "There are 2 specimens with 6 landmarks in data 2.")) << back.err;
}
