// korvane-cli --extended: the section it appends, the JSON object that
// carries the same figures, and its options.
#include "cli/cli_test_support.h"
#include "cli/json_parse.h"
#include "common/test_support.h"
#include "model/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace korvane;

namespace {

// Runs the program through the shared test support and compares what one run says in two places,
// the printed report and the JSON written with --json. Cli adds the example inputs to a test's own
// options and returns status, output and errors together with the JSON text. Undated removes the
// date line, so reports from separate runs can be compared as text. The tests parse the JSON,
// format its numbers as the section should show them and look for those exact lines in the report.
struct CliResult : test::CliRun {
    std::string json;
};

// Runs the program on the Var/Shape example with the JSON going to a file.
CliResult Cli(std::vector<std::string> args)
{
    // The JSON is read into the result while the folder is still in scope, so callers never need a
    // path into it.
    test::TempDir dir;
    // The fixed options go in front, which keeps the caller's last argument last: UsageErrors
    // relies on this to end the command line with a --bootstrap that has no value.
    args.insert(args.begin(), {"--variables", test::Example("papionin_vars.qmt"), "--data",
                               test::Example("papionin.zel"), "--json", dir / "r.json"});
    CliResult r;
    // Assigns the base part only; json is filled separately on the next line.
    static_cast<test::CliRun&>(r) = test::Cli(args);
    r.json = test::ReadAll(dir / "r.json");
    return r;
}

using test::HasLine;

// The report without its date line.
std::string Undated(const std::string& report)
{
    std::istringstream in(report);
    std::string out;
    // getline drops the line end, so every kept line gets one back.
    for (std::string l; std::getline(in, l);)
        if (l.find("Date/time:") == std::string::npos)
            out += l + "\n";
    return out;
}

} // namespace

// The analysis reports exactly what it reports without --extended, the
// section comes last, and every figure of the JSON object is the one the
// section prints, with p-values, intervals and limits that fit together.
TEST(CliExtended, SectionAndJsonOfTheVarShapeExample)
{
    CliResult plain = Cli({"--perms", "99"});
    CliResult extended = Cli({"--perms", "99", "--extended", "--bootstrap", "199"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(extended.status, 0) << extended.err;
    const std::string before = Undated(plain.out), after = Undated(extended.out);
    // This has to be an ASSERT: a match proves that after is at least as long as before, without
    // which the substr below could throw. The 33 is the length of the heading with both its line
    // ends.
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the analysis before the section is unchanged";
    EXPECT_EQ(after.substr(before.size(), 33), "\n..... Extended statistics .....\n");
    ASSERT_FALSE(plain.json.empty());
    // The last two characters of the plain JSON are left out of the comparison, because the
    // extended run continues where the plain object closes.
    EXPECT_EQ(extended.json.compare(0, plain.json.size() - 2, plain.json, 0, plain.json.size() - 2), 0)
        << "the extended object is added at the end";

    const test::Json j = test::JsonParser(extended.json).Parse();
    ASSERT_FALSE(test::JsonParser(plain.json).Parse().has("extended"));
    const test::Json& x = j["extended"];
    EXPECT_TRUE(HasLine(extended.out, Format("RV coefficient of the two blocks as prepared for PLS = %10.6f",
                                             x["rv"].number)));
    const test::Json& perm = x["permutations"];
    const int n = static_cast<int>(perm["nPerms"].number);
    EXPECT_EQ(n, 99);
    EXPECT_EQ(x["lastTestPermutations"].number, 99);
    // The count c includes the observed arrangement itself. With n = 99 and c = 5, p is 5/100 =
    // 0.05, the standard error is sqrt(0.05 * 0.95 / 99), about 0.0219, and the share the interval
    // must contain is 4/99, about 0.0404. With c = 1 that share is 0, so lower has to be exactly
    // 0.
    auto checkLine = [&](const test::Json& line, const std::string& name) {
        const int c = static_cast<int>(line["count"].number);
        const double p = line["p"].number, lower = line["lower"].number, upper = line["upper"].number;
        EXPECT_DOUBLE_EQ(p, c / (n + 1.0)) << name;
        EXPECT_NEAR(line["standardError"].number, std::sqrt(p * (1 - p) / n), 1e-15) << name;
        const double hit = (c - 1.0) / n; // the permuted values that reached the observed one
        EXPECT_LE(lower, hit) << name;
        EXPECT_GE(upper, hit) << name;
        EXPECT_TRUE(lower >= 0 && upper <= 1 && lower < upper) << name;
        EXPECT_TRUE(HasLine(extended.out, Format(" %5s %6d %9.6f %10.6f %10.6f %10.6f", name, c, p,
                                                 line["standardError"].number, lower, upper)))
            << name;
    };
    checkLine(perm["rvTest"], "RV");
    for (const char* table : {"proportions", "cumulative", "correlations"}) {
        // Equal sizes are asserted first because the loop uses one index for both arrays.
        ASSERT_EQ(perm[table].items.size(), j["permutation"][table].items.size()) << table;
        for (std::size_t l = 0; l < perm[table].items.size(); ++l) {
            // The section must carry the counts of the main permutation test, not those of a
            // second one.
            EXPECT_EQ(perm[table][l]["count"].number, j["permutation"][table][l]["count"].number) << table;
            checkLine(perm[table][l], std::to_string(l + 1));
        }
    }
    const test::Json& z = perm["effectSizes"]["rv"];
    EXPECT_TRUE(HasLine(extended.out, Format(" %-24s %10.6f %9.4f %6d %9d", "RV coefficient", z["observed"].number,
                                             z["z"].number, static_cast<int>(z["used"].number),
                                             static_cast<int>(z["leftOut"].number))));

    const test::Json& b = x["bootstrap"];
    EXPECT_EQ(b["replicates"].number, 199);
    const test::Json& svs = j["singularValues"];
    for (std::size_t l = 0; l < b["singularValues"].items.size(); ++l) {
        const test::Json& sv = b["singularValues"][l];
        // The observed value is held against the main result within a tolerance, not bit for bit.
        EXPECT_NEAR(sv["observed"].number, svs[l].number, 1e-12) << "the PLS result's singular value";
        EXPECT_LE(sv["lower"].number, sv["upper"].number);
        const test::Json& r = b["correlations"][l];
        EXPECT_TRUE(HasLine(extended.out, Format(" %5d %12.6f %12.6f %12.6f", static_cast<int>(l + 1),
                                                 r["observed"].number, r["lower"].number, r["upper"].number)));
    }
    EXPECT_TRUE(HasLine(extended.out, Format(" %5s %12.6f %12.6f %12.6f", "RV", b["rv"]["observed"].number,
                                             b["rv"]["lower"].number, b["rv"]["upper"].number)));
}

// Without a permutation test the section says so, and the JSON has no
// permutation figures; with 0 resamples the bootstrap is skipped.
TEST(CliExtended, WithoutPermutationsOrResamples)
{
    CliResult r = Cli({"--perms", "0", "--extended", "--bootstrap", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "No permutation test has been run on this PLS result: the RV test, the effect"));
    EXPECT_TRUE(HasLine(r.out, "--- Bootstrap skipped (0 resamples) ---"));
    const test::Json j = test::JsonParser(r.json).Parse();
    EXPECT_EQ(j["extended"]["permutations"].type, test::Json::Type::Null);
    // A test that was not run shows as null for its figures but as the number 0 here.
    EXPECT_EQ(j["extended"]["lastTestPermutations"].number, 0);
    EXPECT_EQ(j["extended"]["bootstrap"]["replicates"].number, 0);
    EXPECT_EQ(j["extended"]["bootstrap"]["rv"]["lower"].type, test::Json::Type::Null) << "no limits";
}

// The inputs Cli puts in front are the ones the other tests run successfully, so the status 2
// comes from the options listed here. The value -1 lies just below the 0 that the previous test
// accepts.
TEST(CliExtended, UsageErrors)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--bootstrap", "99"}, // belongs to --extended
             {"--extended", "--bootstrap", "-1"},
             {"--extended", "--bootstrap", "100000"},
             {"--extended", "--bootstrap", "many"},
             {"--extended", "--bootstrap"},
         }) {
        CliResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_FALSE(r.err.empty());
    }
}
