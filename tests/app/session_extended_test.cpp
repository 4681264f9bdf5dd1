// The Extended statistics command: when it is offered, what it writes and
// keeps, that it never disturbs the permutation tests' generator, and that a
// stopped run changes nothing.
#include "app/session_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane;

namespace {

// Stops the command at the n-th time it asks (1 = the first question).
class StoppingProgress : public test::RecordingProgress {
public:
    int stopAt = 0; // 0: never
    int asked = 0;
    bool Canceled() override { return stopAt > 0 && ++asked >= stopAt; }
};

struct CancelRecordingUi : test::FakeUi {
    std::vector<bool> offers;
    void OfferCancel(bool offered) override { offers.push_back(offered); }
};

// A Var/Shape session of the app fixtures brought up to PLS.
struct Analysis {
    CancelRecordingUi ui;
    test::RecordingErrors errors;
    StoppingProgress progress;
    test::ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};

    explicit Analysis(int perms = 49)
    {
        s.LoadBlock1(test::AppData("vars.qmt"));
        s.LoadData2(test::AppData("shapes.zel"));
        s.SetPermutations(perms);
        s.Consensus();
        s.PartialWarps();
        s.PLS();
    }
    std::vector<int> Counts() const
    {
        std::vector<int> c;
        const PermutationResult& r = *s.state().permutations;
        for (const auto* rows : {&r.proportions, &r.cumulative, &r.correlations})
            for (const PermutationRow& row : *rows)
                c.push_back(row.count);
        return c;
    }
    bool Reported(const std::string& line) const
    {
        return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
    }
};

const std::string kHeading = "@H..... Extended statistics .....";

} // namespace

// Offered exactly while the PLS result is current, like the permutation test;
// a call while it is not offered does nothing.
TEST(SessionExtended, OfferedOnlyWithACurrentPLSResult)
{
    Analysis a;
    ASSERT_TRUE(a.errors.shown.empty());
    EXPECT_TRUE(a.s.controls().Enabled(Control::ExtendedstatisticsMenu));
    a.s.ToggleStandardizeVariables();
    EXPECT_FALSE(a.s.controls().Enabled(Control::ExtendedstatisticsMenu));
    const std::size_t lines = a.report.lines.size();
    a.s.ExtendedStatistics(9);
    EXPECT_EQ(a.report.lines.size(), lines);
    EXPECT_EQ(a.s.state().extended, nullptr);
    a.s.PLS();
    EXPECT_TRUE(a.s.controls().Enabled(Control::ExtendedstatisticsMenu));
}

// The section follows the PLS result and its last permutation test; a new
// PLS run or a new test drops the figures that no longer describe them.
TEST(SessionExtended, WritesItsSectionAndKeepsItsFigures)
{
    Analysis a;
    a.ui.offers.clear(); // every long command offers a stop while it runs
    a.s.ExtendedStatistics(19);
    ASSERT_TRUE(a.errors.shown.empty());
    ASSERT_NE(a.s.state().extended, nullptr);
    EXPECT_TRUE(a.Reported(kHeading));
    EXPECT_TRUE(a.Reported("No permutation test has been run on this PLS result: the RV test, the effect"));
    EXPECT_EQ(a.s.state().extended->lastTestPermutations, -1);
    EXPECT_EQ(a.s.state().extended->bootstrap.replicates, 19);
    EXPECT_EQ(a.ui.offers, (std::vector<bool>{true, false}));
    EXPECT_EQ(a.ui.started, a.ui.finished);

    a.s.PermutationTests();
    EXPECT_EQ(a.s.state().extended, nullptr) << "its permutation figures were of no test";
    a.s.ExtendedStatistics(0);
    ASSERT_NE(a.s.state().extended, nullptr);
    const ExtendedStatistics& x = *a.s.state().extended;
    ASSERT_TRUE(x.permutations.has_value());
    EXPECT_EQ(x.permutations->nPerms, 49);
    // The p-value lines are those of the tables the test reported.
    const PermutationResult& test = *a.s.state().permutations;
    ASSERT_EQ(x.permutations->correlations.size(), test.correlations.size());
    for (std::size_t l = 0; l < test.correlations.size(); ++l)
        EXPECT_EQ(x.permutations->correlations[l].count, test.correlations[l].count);
    EXPECT_TRUE(a.Reported("--- Bootstrap skipped (0 resamples) ---"));
    EXPECT_GT(x.rv, 0.0);
    EXPECT_LE(x.rv, 1.0);

    a.s.ToggleStandardizeVariables();
    a.s.PLS();
    EXPECT_EQ(a.s.state().extended, nullptr);
}

// Extended statistics draws nothing from the permutation generator: a test
// after it gives what it gives without it.
TEST(SessionExtended, LeavesThePermutationGeneratorAlone)
{
    Analysis with, without;
    with.s.PermutationTests();
    without.s.PermutationTests();
    const std::uint32_t seed = with.s.generator().seed();
    with.s.ExtendedStatistics(49);
    ASSERT_NE(with.s.state().extended, nullptr);
    EXPECT_EQ(with.s.generator().seed(), seed);
    with.s.PermutationTests();
    without.s.PermutationTests();
    EXPECT_EQ(with.Counts(), without.Counts());
    EXPECT_EQ(with.s.generator().seed(), without.s.generator().seed());
}

// Stopped at its first question or in the middle of the bootstrap, the
// command leaves the report, the kept figures and the generator as they were,
// and the command stays available; the next run gives what an uninterrupted
// one gives.
TEST(SessionExtended, AStoppedRunChangesNothing)
{
    for (int stopAt : {1, 3}) {
        SCOPED_TRACE(stopAt);
        Analysis a;
        a.s.PermutationTests();
        a.s.ExtendedStatistics(0);
        ASSERT_NE(a.s.state().extended, nullptr);
        const ExtendedStatistics* before = a.s.state().extended.get();
        const double rvBefore = before->rv;
        const std::vector<std::string> report = a.report.lines;
        const std::uint32_t seed = a.s.generator().seed();
        a.ui.offers.clear();

        a.progress.stopAt = stopAt;
        a.s.ExtendedStatistics(2000);
        EXPECT_GE(a.progress.asked, stopAt);
        EXPECT_EQ(a.report.lines, report);
        EXPECT_EQ(a.s.state().extended.get(), before);
        EXPECT_EQ(a.s.state().extended->rv, rvBefore);
        EXPECT_EQ(a.s.state().extended->bootstrap.replicates, 0);
        EXPECT_EQ(a.s.generator().seed(), seed);
        EXPECT_TRUE(a.errors.shown.empty());
        EXPECT_EQ(a.ui.offers, (std::vector<bool>{true, false}));
        EXPECT_FALSE(a.s.Running());
        EXPECT_TRUE(a.s.controls().Enabled(Control::ExtendedstatisticsMenu));
        EXPECT_EQ(a.progress.busy, 0);
        EXPECT_EQ(a.progress.shows, a.progress.hides);

        a.progress.stopAt = 0;
        a.s.ExtendedStatistics(29);
        Analysis uninterrupted;
        uninterrupted.s.PermutationTests();
        uninterrupted.s.ExtendedStatistics(29);
        ASSERT_NE(a.s.state().extended, nullptr);
        EXPECT_EQ(a.s.state().extended->bootstrap.values, uninterrupted.s.state().extended->bootstrap.values);
        EXPECT_EQ(a.s.generator().seed(), seed);
    }
}
