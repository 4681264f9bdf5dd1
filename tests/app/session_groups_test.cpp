// The session's groups of specimens: File -> Read groups with its column
// dialog, the results it makes stale, the options "Remove group
// differences" and "Size correction", and Actions -> Compare groups.

#include "app/session_test_support.h"
#include "pls/group_blocks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvane::test {
namespace {

const std::string kGroups = AppData("shapes_groups.csv"); // id, sex (f/m alternating), site (a/b)

struct GroupsFixture : ::testing::Test, SessionHarness {
    // Variables and shapes read, the steps up to the PLS run.
    void Analyse(bool shapeShape = false)
    {
        // The mode is chosen before loading because it decides what the first file is: shapes or
        // variables.
        if (shapeShape)
            s.ChooseShapeShape();
        Load1(shapeShape ? "shapes1.zel" : "vars.qmt");
        Load2("shapes.zel");
        s.Consensus();
        s.PartialWarps();
        s.PLS();
        // A failure here ends only this helper; the calling test still runs on.
        ASSERT_TRUE(s.state().PLSCurrent());
    }
    bool Enabled(Control c) const { return s.controls().Enabled(c); }
    std::vector<std::string> LinesSince(std::size_t from) const
    {
        // Copies the tail, so the result stays valid when later commands add lines; from must be a
        // size taken earlier from the same report.
        return {report.lines.begin() + static_cast<long>(from), report.lines.end()};
    }
};

std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader gets its path.
    std::ofstream(path) << text;
    return path;
}

TEST_F(GroupsFixture, ReadGroupsOffersTheHeadersColumnsAndReportsTheGroups)
{
    EXPECT_FALSE(Enabled(Control::ReadGroupsMenu)); // no data yet
    Load1("vars.qmt");
    Load2("shapes.zel");
    ASSERT_TRUE(Enabled(Control::ReadGroupsMenu));
    EXPECT_FALSE(Enabled(Control::WithinGroupsMenu));

    const std::optional<GroupColumnChoices> choices = s.GroupColumnsRequest(kGroups);
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->columns, (std::vector<std::string>{"id", "sex", "site"}));
    // Counted from 0: the dialog starts on "sex", the same column that ReadGroups takes below when
    // none is named.
    EXPECT_EQ(choices->initial, 1);

    const std::size_t from = report.lines.size();
    s.ReadGroups(kGroups, "site");
    ASSERT_TRUE(s.state().groups);
    const GroupsInput& g = *s.state().groups;
    EXPECT_EQ(g.groups.column, "site");
    EXPECT_EQ(g.groups.names, (std::vector<std::string>{"a", "b"}));
    // One entry for each specimen in data order, an index from 0 into names: 0 is "a" and 1 is
    // "b", four of each, as in the reported table.
    EXPECT_EQ(g.groups.groupOf, (std::vector<int>{0, 0, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(g.ids.front(), "spec_1");
    EXPECT_EQ(LinesSince(from), (std::vector<std::string>{"@H..... Groups .....",
                                                          "Groups read from " + kGroups + ", column \"site\": 2 groups",
                                                          "", "Group         n", "a             4",
                                                          "b             4", " "}));
    EXPECT_TRUE(Enabled(Control::WithinGroupsMenu));
    EXPECT_FALSE(Enabled(Control::CompareGroupsMenu)); // no PLS yet

    // No column named: the second.
    s.ReadGroups(kGroups);
    EXPECT_EQ(s.state().groups->groups.column, "sex");
    EXPECT_TRUE(errors.shown.empty() && errors.defaults.empty());
}

TEST_F(GroupsFixture, ARefusedGroupsFileShowsOneMessageAndChangesNothing)
{
    Analyse();
    s.ReadGroups(kGroups, "sex");
    s.CompareGroups();
    ASSERT_TRUE(s.state().groupComparison);
    // The copies hold on to the objects, so equal pointers below mean that the session kept the
    // very same ones and did not build equal replacements.
    const auto groups = s.state().groups;
    const auto comparison = s.state().groupComparison;
    const auto pls = s.state().pls;
    // The data hold eight specimens, which decides what each file gets wrong. g_missing.csv has
    // rows for the first two, so specimen 3 is the first without one; g_empty.csv has an empty
    // label in its only row, and that is reported rather than the absent rows; g_one.csv covers
    // all eight with a single label.
    const struct {
        const char* what;
        std::string path;
        std::string column;
        const char* message; // a part of the one message shown
    } cases[] = {
        {"no such column", kGroups, "clade", "No column of the header line is named \"clade\""},
        {"a specimen without a row", WriteFile("g_missing.csv", "id,g\nspec_1,a\nspec_2,b\n"), "",
         "Specimen 3, \"spec_3\", has no row"},
        {"an empty label", WriteFile("g_empty.csv", "id,g\nspec_1,\n"), "", "is empty"},
        {"one group", WriteFile("g_one.csv", "id,g\nspec_1,a\nspec_2,a\nspec_3,a\nspec_4,a\nspec_5,a\nspec_6,a\n"
                                              "spec_7,a\nspec_8,a\n"),
         "", "at least two groups"},
        {"no file", ::testing::TempDir() + "no_such_groups.csv", "", "no_such_groups.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.shown.clear();
        errors.defaults.clear();
        const std::size_t lines = report.lines.size();
        // An empty column takes the dialog's way: the file is read only when the request for its
        // columns succeeded. For the file that does not exist the request already shows the
        // message, and reading after it could show a second.
        if (c.column.empty()) {
            if (auto choices = s.GroupColumnsRequest(c.path))
                s.ReadGroups(c.path);
        } else {
            s.ReadGroups(c.path, c.column);
        }
        // Which of the two ways a message takes is left open; there must be exactly one in both
        // lists together.
        std::vector<std::string> messages = errors.shown;
        messages.insert(messages.end(), errors.defaults.begin(), errors.defaults.end());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_EQ(report.lines.size(), lines);
        EXPECT_EQ(s.state().groups, groups);
        EXPECT_EQ(s.state().groupComparison, comparison);
        EXPECT_EQ(s.state().pls, pls);
    }
}

TEST_F(GroupsFixture, WhatGroupsAndTheirOptionsMakeStale)
{
    Analyse();
    s.ReadGroups(kGroups, "sex");
    // Groups read without "Remove group differences": the PLS stays.
    EXPECT_TRUE(s.state().PLSCurrent());
    ASSERT_TRUE(Enabled(Control::CompareGroupsMenu));
    s.CompareGroups();
    ASSERT_TRUE(s.state().groupComparison);
    EXPECT_EQ(s.state().groupComparison->groups.size(), 2u);

    // Another groups file: the comparison goes, the PLS stays.
    s.ReadGroups(kGroups, "site");
    // The comparison was worked out for the old groups, whereas the PLS has not used them while
    // the option is off.
    EXPECT_FALSE(s.state().groupComparison);
    EXPECT_TRUE(s.state().PLSCurrent());

    // Each option makes the PLS stale, as "Standarize variables" does: the
    // partial warps stay.
    for (void (Session::*toggle)() : {&Session::ToggleWithinGroups, &Session::ToggleSizeCorrect}) {
        // Made anew in each round, because the toggle drops it. The options add up: in the second
        // round the PLS is already within groups when the size correction is switched on.
        s.CompareGroups();
        ASSERT_TRUE(s.state().groupComparison);
        (s.*toggle)();
        EXPECT_FALSE(s.state().pls);
        EXPECT_FALSE(s.state().groupComparison);
        EXPECT_TRUE(s.state().WarpsCurrent());
        EXPECT_FALSE(Enabled(Control::CompareGroupsMenu));
        EXPECT_TRUE(Enabled(Control::PLSBtn));
        s.PLS();
        ASSERT_TRUE(s.state().PLSCurrent());
        // The extended statistics know neither adjustment.
        EXPECT_FALSE(Enabled(Control::ExtendedstatisticsMenu));
    }
    EXPECT_TRUE(s.controls().Checked(Control::WithinGroupsMenu));
    EXPECT_TRUE(s.controls().Checked(Control::SizeCorrectMenu));

    // With the groups removed from the blocks, new groups make the PLS stale.
    s.ReadGroups(kGroups, "sex");
    // Unlike the same call earlier in this test, this one drops the PLS, since its blocks were
    // adjusted by the groups just replaced.
    EXPECT_FALSE(s.state().pls);
    s.PLS();
    ASSERT_TRUE(s.state().PLSCurrent());
    s.CompareGroups();
    ASSERT_TRUE(s.state().groupComparison);

    // A new data file: the groups went with the old one.
    Load2("shapes.zel");
    // The file loaded is the same as before, and even so the groups go: a reload counts as new
    // data.
    EXPECT_FALSE(s.state().groups);
    EXPECT_FALSE(s.state().groupComparison);
    EXPECT_FALSE(Enabled(Control::CompareGroupsMenu));
    // The option stays ticked and can be switched off.
    EXPECT_TRUE(Enabled(Control::WithinGroupsMenu));
    EXPECT_TRUE(errors.shown.empty() && errors.defaults.empty());
}

TEST_F(GroupsFixture, ThePlsWithinGroupsIsTheAdjustedPlsOfTheBlocks)
{
    Analyse();
    s.ReadGroups(kGroups, "site");
    s.ToggleWithinGroups();
    const std::size_t from = report.lines.size();
    s.PLS();
    ASSERT_TRUE(s.state().PLSCurrent());
    EXPECT_EQ(report.lines[from], "@H..... Compute PLS within groups .....");
    // The same computation run directly.
    const AnalysisState& st = s.state();
    BlockAdjustment adj;
    // The group numbers run from 0 to nGroups - 1, here 0 and 1, so the two fields must agree.
    adj.groupOf = st.groups->groups.groupOf;
    adj.nGroups = 2;
    const AnalysisOptions& o = st.options;
    ReportLines direct;
    Progress quiet;
    // The inputs are the session's own variables, warps and options for its 8 specimens, so this
    // run repeats the session's arithmetic and the values below are compared exactly, without a
    // tolerance.
    const PlsResult r = AdjustedPls({*st.Variables, *st.Shape2.warps->W, 8, 0},
                                    {o.mode, o.standardizeVariables, o.standardizeWarps, o.IncludesUniform(),
                                     o.detailedListing, o.alpha},
                                    adj, quiet, direct.proc());
    // The loop reads both vectors up to this length, counting from 1, so a difference in length
    // must end the test first.
    ASSERT_EQ(r.decomposition.VectorCorrs->n(), st.pls->decomposition.VectorCorrs->n());
    for (int i = 1; i <= r.decomposition.VectorCorrs->n(); ++i)
        EXPECT_EQ(r.decomposition.VectorCorrs->geti(i), st.pls->decomposition.VectorCorrs->geti(i));
    // At most n - k dimensions.
    EXPECT_LE(s.MaxDimensions(), 8 - 2);
    // Its test permutes within the groups.
    s.PermutationTests();
    ASSERT_TRUE(s.state().permutations);
    EXPECT_TRUE(Reported("@H..... Permutation tests within groups ....."));
}

// The steps up to the PLS and the groups, with many permutations.
void PrepareComparison(SessionHarness& h, bool shapeShape)
{
    if (shapeShape)
        h.s.ChooseShapeShape();
    h.Load1(shapeShape ? "shapes1.zel" : "vars.qmt");
    h.Load2("shapes.zel");
    h.s.Consensus();
    h.s.PartialWarps();
    h.s.PLS();
    h.s.ReadGroups(kGroups, "site");
    // Set after the PLS, which stays current; the large number gives the comparison enough work to
    // be still running when it is cancelled.
    h.s.SetPermutations(999);
}

TEST(SessionGroups, ACancelledComparisonLeavesEverythingAsItWas)
{
    for (bool shapeShape : {false, true}) {
        SCOPED_TRACE(shapeShape ? "Shape/Shape" : "Var/Shape");
        // Both sessions go through the same steps, so whatever differs between them later comes
        // from the cancelled run.
        SessionHarness h, reference;
        PrepareComparison(h, shapeShape);
        PrepareComparison(reference, shapeShape);
        const std::size_t referenceFrom = reference.report.lines.size();
        reference.s.CompareGroups();
        ASSERT_TRUE(reference.s.state().groupComparison);
        ASSERT_TRUE(reference.errors.shown.empty() && reference.errors.defaults.empty());

        const std::uint32_t seed = h.s.generator().seed();
        const auto pls = h.s.state().pls;
        const std::size_t lines = h.report.lines.size();
        // The count starts again at 0 so that the limit of 3 applies to this comparison and not to
        // questions asked during the preparation.
        h.progress.cancelChecks = 0;
        h.progress.cancelAfter = 3;
        h.s.CompareGroups();
        EXPECT_FALSE(h.s.state().groupComparison);
        // A generator left part-way would give the rerun other draws, and its results could no
        // longer match the reference.
        EXPECT_EQ(h.s.generator().seed(), seed);
        EXPECT_EQ(h.s.state().pls, pls);
        ASSERT_FALSE(h.report.lines.empty());
        EXPECT_EQ(h.report.lines.back(), "@H..... Cancelled .....");
        // Cancelling does not withdraw what was already written: at least one line of the
        // comparison stands before the closing one.
        EXPECT_GT(h.report.lines.size(), lines + 1);
        EXPECT_TRUE(h.s.controls().Enabled(Control::CompareGroupsMenu));
        EXPECT_FALSE(h.s.Running());
        EXPECT_TRUE(h.errors.shown.empty() && h.errors.defaults.empty());

        // Run again, it gives what it gives without the cancel.
        h.progress.cancelAfter = -1;
        const std::size_t rerun = h.report.lines.size();
        h.s.CompareGroups();
        ASSERT_TRUE(h.s.state().groupComparison);
        // Each report is cut at its own start, because this session also holds the lines of the
        // cancelled run.
        EXPECT_EQ(std::vector<std::string>(h.report.lines.begin() + static_cast<long>(rerun), h.report.lines.end()),
                  std::vector<std::string>(reference.report.lines.begin() + static_cast<long>(referenceFrom),
                                           reference.report.lines.end()));
        // A full run may move the generator, so it is compared with the reference here and no
        // longer with the seed kept before the cancel.
        EXPECT_EQ(h.s.generator().seed(), reference.s.generator().seed());
        EXPECT_EQ(h.s.state().groupComparison->groups[1].rpls,
                  reference.s.state().groupComparison->groups[1].rpls);
    }
}

} // namespace
} // namespace korvane::test
