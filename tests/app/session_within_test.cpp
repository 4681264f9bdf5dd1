// The blocks of one configuration in the session: which commands the mode
// offers, what a new partition, new data or a changed option drops, and a
// cancelled command leaving everything as it was.
#include "app/ordination_input.h"
#include "app/session_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

using namespace korvane;
using korvane::test::AppData;
using korvane::test::SessionHarness;

namespace {

// The user cancels at the n-th gauge update.
struct CancellingProgress : test::RecordingProgress {
    int cancelAtGauge = -1;
    bool requested = false;
    void SetGauge(int percent) override
    {
        RecordingProgress::SetGauge(percent);
        if (static_cast<int>(gauge.size()) == cancelAtGauge)
            requested = true;
    }
    bool Canceled() override { return requested; }
};

struct Bench {
    test::FakeUi ui;
    test::RecordingErrors errors;
    CancellingProgress progress;
    test::ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};

    // shapes.zel: 8 specimens of 6 landmarks.
    void Load(const char* partition = "blocks.txt")
    {
        s.ChooseBlocks();
        s.LoadBlock1(AppData(partition));
        s.LoadData2(AppData("shapes.zel"));
    }
};

// Which values the state holds, its options and the controls.
std::string Fingerprint(const Session& session)
{
    const AnalysisState& s = session.state();
    std::ostringstream f;
    for (const void* p :
         {static_cast<const void*>(s.Shape2.Data.get()), static_cast<const void*>(s.Shape2.superimposition.get()),
          static_cast<const void*>(s.joint.get()), static_cast<const void*>(s.partition.get()),
          static_cast<const void*>(s.within.get()), static_cast<const void*>(s.pls.get()),
          static_cast<const void*>(s.withinTest.get()), static_cast<const void*>(s.permutations.get()),
          static_cast<const void*>(s.extended.get())})
        f << p << ' ';
    f << '|' << s.options.dimensions << ' ' << s.options.permutations << ' ' << s.options.pair1 << s.options.pair2
      << s.options.refit << '|' << session.generator().seed() << '|';
    for (int i = 0; i < kControlCount; ++i) {
        const ControlState& c = session.controls()[static_cast<Control>(i)];
        f << c.enabled << c.checked << c.visible << c.caption << ';';
    }
    return f.str();
}

} // namespace

TEST(SessionWithin, TheModeOffersItsStepsAndNoOptionThatDoesNotApply)
{
    Bench b;
    b.Load();
    const ControlTable& c = b.s.controls();
    EXPECT_TRUE(c.Checked(Control::BlocksRB));
    EXPECT_FALSE(c.Checked(Control::VarShapeRB));
    EXPECT_EQ(c[Control::ReadVariables1Btn].caption, "Partition");
    EXPECT_EQ(c[Control::ReadvarMenu].caption, "Open partition file...");
    EXPECT_EQ(c[Control::Var_lab].caption, "blocks.txt");
    EXPECT_EQ(c[Control::Var_lab2].caption, "2 blocks of 3 and 3 landmarks");
    EXPECT_TRUE(b.s.state().PartitionFits());
    EXPECT_EQ(b.s.state().partition->blockOf, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    for (Control off : {Control::StandardizevariablesMenu, Control::StandardizePartialWarpsMenu,
                        Control::AlphaZeroMenu, Control::AlphaOtherMenu, Control::IncludeUniformMenu,
                        Control::SelectVarsMenu, Control::PairMenu})
        EXPECT_FALSE(c.Enabled(off)) << ControlName(off);
    EXPECT_TRUE(c.Enabled(Control::RefitMenu));
    EXPECT_TRUE(c.Checked(Control::RefitMenu));
    // Two coordinates per landmark of each block, at most n - 1.
    EXPECT_EQ(b.s.MaxDimensions(), 6);
    EXPECT_EQ(b.s.DimensionsRequest().caption, "nDims (1 to 6)");

    // The steps: Consensus, then PLS (no partial warps), then the test.
    EXPECT_TRUE(c.CommandEnabled(Command::Consensus));
    EXPECT_FALSE(c.CommandEnabled(Command::PLS));
    b.s.Consensus();
    EXPECT_FALSE(c.CommandEnabled(Command::PartialWarps));
    EXPECT_TRUE(c.CommandEnabled(Command::PLS));
    EXPECT_TRUE(c.CommandEnabled(Command::PlotConsensus));
    EXPECT_TRUE(c.Enabled(Control::SaveConsensusMenu));
    b.s.PartialWarps(); // not offered: nothing happens
    EXPECT_EQ(b.s.state().Shape2.warps, nullptr);
    b.s.PLS();
    ASSERT_NE(b.s.state().within, nullptr);
    EXPECT_EQ(b.s.state().pls.get(), &b.s.state().within->pls);
    EXPECT_TRUE(c.CommandEnabled(Command::PermutationTests));
    EXPECT_TRUE(c.CommandEnabled(Command::Ordinations));
    EXPECT_TRUE(c.CommandEnabled(Command::CorrVect));
    EXPECT_FALSE(c.Enabled(Control::VariablesVectorsBtn));
    EXPECT_TRUE(c.Enabled(Control::ExtendedstatisticsMenu));
    EXPECT_FALSE(c.Enabled(Control::SaveWMenu));
    EXPECT_EQ(c[Control::SaveVariablesVectorsMenu].caption, "Block 1 vectors...");
    b.s.PermutationTests();
    ASSERT_NE(b.s.state().withinTest, nullptr);
    EXPECT_EQ(b.s.state().permutations.get(), &b.s.state().withinTest->axes);
    // Extended statistics in the words of the blocks, with the figures of
    // the test that ran and a bootstrap that superimposes every resample.
    b.s.ExtendedStatistics(9);
    ASSERT_NE(b.s.state().extended, nullptr);
    EXPECT_EQ(b.s.state().extended->lastTestPermutations, b.s.state().options.permutations);
    EXPECT_EQ(b.s.state().extended->bootstrap.replicates, 9);
    EXPECT_NE(std::find_if(b.report.lines.begin(), b.report.lines.end(),
                           [](const std::string& l) { return l.rfind("RV coefficient of blocks 1 and 2", 0) == 0; }),
              b.report.lines.end());
    EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());

    // The options that do not apply are not taken either.
    b.s.ToggleStandardizeVariables();
    b.s.ToggleStandardizePartialWarps();
    EXPECT_NE(b.s.state().within, nullptr);
    EXPECT_TRUE(b.s.state().options.standardizeVariables);
    EXPECT_FALSE(b.s.state().options.standardizeWarps);

    // Back to Var/Shape: the partition goes with the mode.
    b.s.ChooseVarShape();
    EXPECT_EQ(b.s.state().partition, nullptr);
    EXPECT_EQ(b.s.state().within, nullptr);
    EXPECT_EQ(c[Control::ReadVariables1Btn].caption, "Variables");
    EXPECT_FALSE(c.Enabled(Control::RefitMenu));
    EXPECT_TRUE(c.Enabled(Control::StandardizevariablesMenu));
}

TEST(SessionWithin, ANewPartitionDataOrOptionDropsWhatWasComputedFromIt)
{
    struct Change {
        const char* name;
        std::function<void(Session&)> apply;
        bool keepsConsensus, keepsPls, keepsTest;
    };
    const Change changes[] = {
        {"another partition", [](Session& s) { s.LoadBlock1(AppData("blocks3.txt")); }, true, false, false},
        {"the same partition again", [](Session& s) { s.LoadBlock1(AppData("blocks.txt")); }, true, false, false},
        {"new data", [](Session& s) { s.LoadData2(AppData("shapes7.zel")); }, false, false, false},
        {"the re-fit", [](Session& s) { s.ToggleRefit(); }, true, true, false},
        {"the scaling", [](Session& s) { s.SetScaleAligned(TScaleAlignedMethod::CosRho); }, false, false, false},
        {"the dimensions", [](Session& s) { s.SetDimensions(2); }, true, false, false},
        {"the detailed listing", [](Session& s) { s.ToggleDetailedListing(); }, true, true, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Bench b;
        b.Load();
        b.s.Consensus();
        b.s.PLS();
        b.s.PermutationTests();
        ASSERT_NE(b.s.state().withinTest, nullptr);
        change.apply(b.s);
        const AnalysisState& st = b.s.state();
        EXPECT_EQ(st.joint != nullptr, change.keepsConsensus);
        EXPECT_EQ(st.Shape2.superimposition != nullptr, change.keepsConsensus);
        EXPECT_EQ(st.within != nullptr, change.keepsPls);
        EXPECT_EQ(st.pls != nullptr, change.keepsPls);
        EXPECT_EQ(st.withinTest != nullptr, change.keepsTest);
        EXPECT_EQ(st.permutations != nullptr, change.keepsTest);
        EXPECT_EQ(b.s.controls().CommandEnabled(Command::PermutationTests), change.keepsPls);
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
    }
}

TEST(SessionWithin, APartitionMustFitTheDataAndThePairTwoOfItsBlocks)
{
    // Read before the data, the partition is checked as the data come.
    Bench b;
    b.s.ChooseBlocks();
    b.s.LoadBlock1(AppData("blocks_five.txt"));
    ASSERT_NE(b.s.state().partition, nullptr);
    EXPECT_TRUE(b.s.state().partition->blockOf.size() == 5u);
    b.s.LoadData2(AppData("shapes.zel")); // six landmarks
    EXPECT_EQ(b.s.state().partition, nullptr);
    ASSERT_EQ(b.errors.shown.size(), 1u);
    EXPECT_NE(b.errors.shown[0].find("blocks_five.txt"), std::string::npos) << b.errors.shown[0];
    EXPECT_EQ(b.s.controls()[Control::Var_lab].caption, "<--select file");
    b.s.Consensus();
    EXPECT_FALSE(b.s.controls().CommandEnabled(Command::PLS));

    // Three blocks: the pair dialog, two different blocks of 1 to 3.
    b.s.LoadBlock1(AppData("blocks3.txt"));
    ASSERT_TRUE(b.s.state().PartitionFits());
    EXPECT_TRUE(b.s.controls().Enabled(Control::PairMenu));
    const auto request = b.s.PairRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->caption, "Pair of blocks (1 to 3)");
    EXPECT_EQ(request->nBlocks, 3);
    EXPECT_FALSE(b.s.SetPair(2, 2));
    EXPECT_FALSE(b.s.SetPair(1, 4));
    EXPECT_EQ(b.errors.defaults.size(), 2u);
    EXPECT_TRUE(b.s.SetPair(3, 2));
    EXPECT_EQ(b.s.state().options.pair1, 2);
    EXPECT_EQ(b.s.state().options.pair2, 3);
    EXPECT_TRUE(b.s.controls().CommandEnabled(Command::PLS));
    b.s.PLS();
    ASSERT_NE(b.s.state().within, nullptr);
    EXPECT_EQ(b.s.state().within->pair1, 2);
    EXPECT_EQ(b.s.state().within->pairwise.size(), 3u);
    EXPECT_EQ(b.s.controls()[Control::SaveShapeVectorsMenu].caption, "Block 3 vectors...");
    // A new pair drops the PLS of the old one.
    EXPECT_TRUE(b.s.SetPair(1, 3));
    EXPECT_EQ(b.s.state().within, nullptr);
    EXPECT_TRUE(b.s.controls().CommandEnabled(Command::PLS));
}

TEST(SessionWithin, ACancelledCommandLeavesStateControlsAndGeneratorAsTheyWere)
{
    struct Case {
        const char* name;
        std::function<void(Session&)> before;
        void (Session::*command)();
    };
    const Case cases[] = {
        {"consensus", [](Session&) {}, &Session::Consensus},
        {"PLS", [](Session& s) { s.Consensus(); }, &Session::PLS},
        {"permutation test, re-fit",
         [](Session& s) {
             s.Consensus();
             s.PLS();
             s.SetPermutations(999);
         },
         &Session::PermutationTests},
        {"permutation test, no re-fit",
         [](Session& s) {
             s.Consensus();
             s.PLS();
             s.ToggleRefit();
             s.SetPermutations(999);
         },
         &Session::PermutationTests},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.Load("blocks3.txt");
        c.before(b.s);
        const std::string before = Fingerprint(b.s);
        const std::size_t lines = b.report.lines.size();
        b.progress.gauge.clear();
        b.progress.cancelAtGauge = 2;
        (b.s.*c.command)();
        EXPECT_TRUE(b.progress.requested);
        EXPECT_EQ(Fingerprint(b.s), before);
        ASSERT_GT(b.report.lines.size(), lines);
        EXPECT_EQ(b.report.lines.back(), "@H..... Cancelled .....");
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
        EXPECT_FALSE(b.s.Running());

        // The next run gives what a run without the cancel gives.
        Bench reference;
        reference.Load("blocks3.txt");
        c.before(reference.s);
        const std::size_t referenceStart = reference.report.lines.size();
        (reference.s.*c.command)();
        b.progress.cancelAtGauge = -1;
        b.progress.requested = false;
        const std::size_t rerunStart = b.report.lines.size();
        (b.s.*c.command)();
        EXPECT_EQ(std::vector<std::string>(b.report.lines.begin() + static_cast<long>(rerunStart), b.report.lines.end()),
                  std::vector<std::string>(reference.report.lines.begin() + static_cast<long>(referenceStart),
                                           reference.report.lines.end()));
        EXPECT_EQ(b.s.generator().seed(), reference.s.generator().seed());
    }
}

// Extended statistics computes everything before it writes: a cancel leaves
// the report, the state and the generator as they were, and the next run
// writes what an uninterrupted one writes.
TEST(SessionWithin, CancelledExtendedStatisticsLeaveEverythingAsItWas)
{
    for (int cancelAt : {1, 3}) {
        SCOPED_TRACE(cancelAt);
        auto prepare = [](Bench& b) {
            b.Load("blocks3.txt");
            b.s.Consensus();
            b.s.PLS();
            b.s.SetPermutations(19);
            b.s.PermutationTests();
            b.s.ExtendedStatistics(0);
        };
        Bench b;
        prepare(b);
        ASSERT_NE(b.s.state().extended, nullptr);
        const std::string before = Fingerprint(b.s);
        const std::vector<std::string> lines = b.report.lines;
        b.progress.gauge.clear();
        b.progress.cancelAtGauge = cancelAt;
        b.s.ExtendedStatistics(500);
        EXPECT_TRUE(b.progress.requested);
        EXPECT_EQ(Fingerprint(b.s), before);
        EXPECT_EQ(b.report.lines, lines);
        EXPECT_EQ(b.s.state().extended->bootstrap.replicates, 0);
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
        EXPECT_FALSE(b.s.Running());

        b.progress.cancelAtGauge = -1;
        b.progress.requested = false;
        b.s.ExtendedStatistics(7);
        Bench reference;
        prepare(reference);
        const std::size_t referenceStart = reference.report.lines.size();
        reference.s.ExtendedStatistics(7);
        EXPECT_EQ(std::vector<std::string>(b.report.lines.begin() + static_cast<long>(lines.size()), b.report.lines.end()),
                  std::vector<std::string>(reference.report.lines.begin() + static_cast<long>(referenceStart),
                                           reference.report.lines.end()));
        ASSERT_NE(b.s.state().extended, nullptr);
        EXPECT_EQ(b.s.state().extended->bootstrap.values, reference.s.state().extended->bootstrap.values);
        EXPECT_EQ(b.s.generator().seed(), reference.s.generator().seed());
    }
}

TEST(SessionWithin, APositionPredictsTheWholeConsensusWithEachBlockMovedByItsOwnEstimate)
{
    Bench b;
    b.s.ChooseBlocks();
    b.s.LoadBlock1(AppData("blocks_five.txt")); // 1 1 0 2 2: landmark 3 in no block
    b.s.LoadData2(AppData("shapes1.zel"));
    b.s.Consensus();
    b.s.PLS();
    ASSERT_NE(b.s.state().within, nullptr);
    const OrdinationData d = OrdinationInput(b.s.state());
    ASSERT_TRUE(d.Complete());
    EXPECT_TRUE(d.within);
    const TSpecimen& consensus = *b.s.state().joint->superimposition.consensus;
    const Tmatrix& v1 = *b.s.state().pls->decomposition.Vectors1;
    const Tmatrix& v2 = *b.s.state().pls->decomposition.Vectors2;
    const Tcoords pos2{0.03, -0.02};
    for (int block : {1, 2}) {
        SCOPED_TRACE(block);
        // The same prediction from either pane: block 1 at the carried position.
        const Tcoords at = block == 2 ? pos2 : CarryToBlock1(d, pos2, 1, 2);
        const std::unique_ptr<TSpecimen> p = EstimateBlockShape(d, block, nullptr, 1, 2, at);
        const Tcoords pos1 = CarryToBlock1(d, pos2, 1, 2);
        auto moved = [&](const Tmatrix& v, int row, Tcoords pos) {
            return v.Getij(row, 1) * pos.x + v.Getij(row, 2) * pos.y;
        };
        // Block 1: landmarks 1 and 2 (rows x1 y1 x2 y2); block 2: 4 and 5.
        for (auto [lm, v, row, pos] : {std::tuple{1, &v1, 1, pos1}, std::tuple{2, &v1, 3, pos1},
                                       std::tuple{4, &v2, 1, pos2}, std::tuple{5, &v2, 3, pos2}}) {
            EXPECT_NEAR(p->getXY3(lm, 1), consensus.getXY3(lm, 1) + moved(*v, row, pos), 1e-12) << lm;
            EXPECT_NEAR(p->getXY3(lm, 2), consensus.getXY3(lm, 2) + moved(*v, row + 1, pos), 1e-12) << lm;
        }
        EXPECT_EQ(p->getXY3(3, 1), consensus.getXY3(3, 1));
        EXPECT_EQ(p->getXY3(3, 2), consensus.getXY3(3, 2));
    }
}
