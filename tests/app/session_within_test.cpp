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
    // No gauge count ever equals -1, so a Bench cancels nothing until a test sets this. Tests set
    // it back to -1 to let a rerun go through.
    int cancelAtGauge = -1;
    // Stays set once the cancel has been asked for, so each later poll of Canceled() answers yes.
    // A test that reruns a command on the same Bench has to clear it by hand.
    bool requested = false;
    void SetGauge(int percent) override
    {
        // The base class records the update first, so the size compared below already counts this
        // one: cancelAtGauge = 1 means the very first update, not the one after it.
        RecordingProgress::SetGauge(percent);
        if (static_cast<int>(gauge.size()) == cancelAtGauge)
            requested = true;
    }
    bool Canceled() override { return requested; }
};

// A session with the fakes it talks to. The session is declared last because members are built in
// order of declaration and destroyed in reverse: the fakes passed to it exist before it does and
// outlive it.
struct Bench {
    test::FakeUi ui;
    test::RecordingErrors errors;
    CancellingProgress progress;
    test::ReportLines report;
    Session s{ui, errors, progress, report.proc(), nullptr};

    // shapes.zel: 8 specimens of 6 landmarks.
    void Load(const char* partition = "blocks.txt")
    {
        // The mode comes first, since it decides whether block 1 is read as a partition or as
        // variables. The partition comes before the data here, so its fit is checked when the data
        // are loaded.
        s.ChooseBlocks();
        s.LoadBlock1(AppData(partition));
        s.LoadData2(AppData("shapes.zel"));
    }
};

// Which values the state holds, its options and the controls.
std::string Fingerprint(const Session& session)
{
    // Addresses stand for the results, so a dropped result shows as a null pointer and a replaced
    // one as another address, without comparing any figures. For the same reason a fingerprint can
    // be compared only with one of the same session; two sessions are compared by their report
    // lines and seeds instead.
    const AnalysisState& s = session.state();
    std::ostringstream f;
    for (const void* p :
         {static_cast<const void*>(s.Shape2.Data.get()), static_cast<const void*>(s.Shape2.superimposition.get()),
          static_cast<const void*>(s.joint.get()), static_cast<const void*>(s.partition.get()),
          static_cast<const void*>(s.within.get()), static_cast<const void*>(s.pls.get()),
          static_cast<const void*>(s.withinTest.get()), static_cast<const void*>(s.permutations.get()),
          static_cast<const void*>(s.extended.get()), static_cast<const void*>(s.groupComparison.get())})
        f << p << ' ';
    // The seed belongs to the fingerprint because a cancelled command may already have drawn
    // random numbers and has to put the generator back. The pair and the re-fit run together
    // without a separator: blocks 1 and 2 with the re-fit on read "121".
    f << '|' << s.options.dimensions << ' ' << s.options.permutations << ' ' << s.options.pair1 << s.options.pair2
      << s.options.refit << '|' << session.generator().seed() << '|';
    // Walks the whole control enumeration, so a control added to it later is covered without a
    // change here. The flags print as 0 or 1, followed by the caption.
    for (int i = 0; i < kControlCount; ++i) {
        const ControlState& c = session.controls()[static_cast<Control>(i)];
        f << c.enabled << c.checked << c.visible << c.caption << ';';
    }
    return f.str();
}

} // namespace

// Takes one session through the whole mode, from loading to leaving it, and checks after each step
// what has become available. The steps build on one another, so an expectation moved to another
// place may meet a different state.
TEST(SessionWithin, TheModeOffersItsStepsAndNoOptionThatDoesNotApply)
{
    Bench b;
    b.Load();
    // Bound once and read after every command below. That works because it refers to the session's
    // live table: PLS reads as disabled through it before the consensus and as enabled afterwards.
    const ControlTable& c = b.s.controls();
    EXPECT_TRUE(c.Checked(Control::BlocksRB));
    EXPECT_FALSE(c.Checked(Control::VarShapeRB));
    EXPECT_EQ(c[Control::ReadVariables1Btn].caption, "Partition");
    EXPECT_EQ(c[Control::ReadvarMenu].caption, "Open partition file...");
    EXPECT_EQ(c[Control::Var_lab].caption, "blocks.txt");
    EXPECT_EQ(c[Control::Var_lab2].caption, "2 blocks of 3 and 3 landmarks");
    EXPECT_TRUE(b.s.state().PartitionFits());
    // One entry per landmark in landmark order, holding the block's number counted from 1. A
    // landmark in no block has 0, as in blocks_five.txt further down.
    EXPECT_EQ(b.s.state().partition->blockOf, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    // The pair menu is among the disabled ones because two blocks leave a single pair to analyse;
    // with the three blocks of blocks3.txt it is enabled. The control's name is streamed so that a
    // failure tells which one it was.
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
    // The general PLS pointer leads into the within-configuration result instead of to a copy, so
    // code that reads state().pls works in this mode too. The two therefore have to appear and
    // disappear together.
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
    // The same arrangement as for the PLS: the general permutation result is the axes part of the
    // within-configuration test.
    EXPECT_EQ(b.s.state().permutations.get(), &b.s.state().withinTest->axes);
    // Extended statistics in the words of the blocks, with the figures of
    // the test that ran and a bootstrap that superimposes every resample.
    b.s.ExtendedStatistics(9);
    ASSERT_NE(b.s.state().extended, nullptr);
    // The extended statistics record how many permutations the preceding test used, which is why
    // the test is run before them here.
    EXPECT_EQ(b.s.state().extended->lastTestPermutations, b.s.state().options.permutations);
    EXPECT_EQ(b.s.state().extended->bootstrap.replicates, 9);
    // rfind with position 0 can match at the start of the line and nowhere else, so this asks for
    // a line that begins with the words, whatever figures follow.
    EXPECT_NE(std::find_if(b.report.lines.begin(), b.report.lines.end(),
                           [](const std::string& l) { return l.rfind("RV coefficient of blocks 1 and 2", 0) == 0; }),
              b.report.lines.end());
    // Covers everything up to here, including the call of PartialWarps that was not offered: a
    // command that is not available is passed over without a message.
    EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());

    // The options that do not apply are not taken either.
    b.s.ToggleStandardizeVariables();
    b.s.ToggleStandardizePartialWarps();
    // The PLS is still there, so the two toggles returned before dropping any result, and both
    // options below keep the values they had.
    EXPECT_NE(b.s.state().within, nullptr);
    EXPECT_TRUE(b.s.state().options.standardizeVariables);
    EXPECT_FALSE(b.s.state().options.standardizeWarps);

    // Back to Var/Shape: the partition goes with the mode.
    b.s.ChooseVarShape();
    // Leaving the mode drops the partition and the result computed from it, and the controls take
    // back their Var/Shape captions and availability.
    EXPECT_EQ(b.s.state().partition, nullptr);
    EXPECT_EQ(b.s.state().within, nullptr);
    EXPECT_EQ(c[Control::ReadVariables1Btn].caption, "Variables");
    EXPECT_FALSE(c.Enabled(Control::RefitMenu));
    EXPECT_TRUE(c.Enabled(Control::StandardizevariablesMenu));
}

// Each change is applied to a fresh session in which consensus, PLS and test have all been
// computed. The results form a chain, so a change drops the first result that depends on it and
// all that follow.
TEST(SessionWithin, ANewPartitionDataOrOptionDropsWhatWasComputedFromIt)
{
    struct Change {
        const char* name;
        std::function<void(Session&)> apply;
        // Each flag covers a pair of pointers that must agree: the joint and the shape block's
        // superimposition, the within result and its PLS, the within test and its permutations.
        bool keepsConsensus, keepsPls, keepsTest;
    };
    // Loading the same partition again counts as a new one; the contents are not compared with the
    // old. The re-fit concerns how the permutation rounds are made, so it costs the test alone,
    // while the scaling enters the superimposition and costs everything. The detailed listing
    // changes no figures and keeps all three.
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
        // Without this the rows that expect the test to be gone would pass even if it had never
        // been computed.
        ASSERT_NE(b.s.state().withinTest, nullptr);
        change.apply(b.s);
        const AnalysisState& st = b.s.state();
        EXPECT_EQ(st.joint != nullptr, change.keepsConsensus);
        EXPECT_EQ(st.Shape2.superimposition != nullptr, change.keepsConsensus);
        EXPECT_EQ(st.within != nullptr, change.keepsPls);
        EXPECT_EQ(st.pls != nullptr, change.keepsPls);
        EXPECT_EQ(st.withinTest != nullptr, change.keepsTest);
        EXPECT_EQ(st.permutations != nullptr, change.keepsTest);
        // The permutation test is offered as long as there is a PLS, whether or not an earlier
        // test result survived: after the re-fit is toggled the result is gone, but the command
        // stays available.
        EXPECT_EQ(b.s.controls().CommandEnabled(Command::PermutationTests), change.keepsPls);
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
    }
}

TEST(SessionWithin, APartitionMustFitTheDataAndThePairTwoOfItsBlocks)
{
    // Read before the data, the partition is checked as the data come.
    Bench b;
    // Loaded step by step instead of through Bench::Load, because the partition has to be looked
    // at before the data arrive.
    b.s.ChooseBlocks();
    b.s.LoadBlock1(AppData("blocks_five.txt"));
    ASSERT_NE(b.s.state().partition, nullptr);
    // Five landmarks are accepted at this point, since there are no data yet to contradict them.
    EXPECT_TRUE(b.s.state().partition->blockOf.size() == 5u);
    b.s.LoadData2(AppData("shapes.zel")); // six landmarks
    // The mismatch costs the partition, not the data: the six landmarks stay loaded and the
    // consensus below is computed from them. The one message names the partition file, and its
    // label goes back to the prompt.
    EXPECT_EQ(b.s.state().partition, nullptr);
    ASSERT_EQ(b.errors.shown.size(), 1u);
    EXPECT_NE(b.errors.shown[0].find("blocks_five.txt"), std::string::npos) << b.errors.shown[0];
    EXPECT_EQ(b.s.controls()[Control::Var_lab].caption, "<--select file");
    // The consensus does not need a partition, but the PLS does. This superimposition is still in
    // use further down, where the PLS becomes available with blocks3.txt without a second
    // consensus.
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
    // Two refusals of different kinds: the same block twice, and block 4 where there are 3. Each
    // leaves one entry in errors.defaults and none in errors.shown, hence the count of two below.
    EXPECT_FALSE(b.s.SetPair(2, 2));
    EXPECT_FALSE(b.s.SetPair(1, 4));
    EXPECT_EQ(b.errors.defaults.size(), 2u);
    // The pair is stored in ascending order, so 3 and 2 become pair1 = 2 and pair2 = 3. Captions
    // and results follow the stored order, which is why the shape vectors are those of block 3.
    EXPECT_TRUE(b.s.SetPair(3, 2));
    EXPECT_EQ(b.s.state().options.pair1, 2);
    EXPECT_EQ(b.s.state().options.pair2, 3);
    EXPECT_TRUE(b.s.controls().CommandEnabled(Command::PLS));
    b.s.PLS();
    ASSERT_NE(b.s.state().within, nullptr);
    EXPECT_EQ(b.s.state().within->pair1, 2);
    // Three blocks make 3 * 2 / 2 = 3 pairs. The pairwise results cover all of them, whichever
    // pair was chosen for the PLS.
    EXPECT_EQ(b.s.state().within->pairwise.size(), 3u);
    EXPECT_EQ(b.s.controls()[Control::SaveShapeVectorsMenu].caption, "Block 3 vectors...");
    // A new pair drops the PLS of the old one.
    EXPECT_TRUE(b.s.SetPair(1, 3));
    EXPECT_EQ(b.s.state().within, nullptr);
    // Only the PLS depends on the pair. The consensus stays, so the new pair can be computed at
    // once.
    EXPECT_TRUE(b.s.controls().CommandEnabled(Command::PLS));
}

// Each command is cancelled in a session on the point of running it, compared with its own state
// before, and then run again next to a second session that was never cancelled.
TEST(SessionWithin, ACancelledCommandLeavesStateControlsAndGeneratorAsTheyWere)
{
    struct Case {
        const char* name;
        // Brings a session to the point where the command can run. It is applied to the cancelled
        // session and to the reference alike, so that any difference between them comes from the
        // cancel.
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
             // The re-fit starts switched on in this mode, so one toggle turns it off. Doing so
             // after the PLS is harmless, because the toggle drops the test and nothing before it.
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
        // The preparing steps have reported progress too. Without clearing their updates the count
        // could already be past 2, and the comparison for equality would then never hold.
        b.progress.gauge.clear();
        b.progress.cancelAtGauge = 2;
        (b.s.*c.command)();
        // Guards the test itself: a command that finished before its second gauge update would not
        // have been cancelled, and the checks below would mean nothing.
        EXPECT_TRUE(b.progress.requested);
        EXPECT_EQ(Fingerprint(b.s), before);
        // These commands write to the report as they go, so lines written before the cancel remain
        // and the notice comes last. The assertion also makes sure that the list is not empty
        // before back() is called.
        ASSERT_GT(b.report.lines.size(), lines);
        EXPECT_EQ(b.report.lines.back(), "@H..... Cancelled .....");
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
        EXPECT_FALSE(b.s.Running());

        // The next run gives what a run without the cancel gives.
        Bench reference;
        reference.Load("blocks3.txt");
        c.before(reference.s);
        // Each report is compared from its own starting index, since the cancelled session's
        // report holds the lines of the broken-off run as well.
        const std::size_t referenceStart = reference.report.lines.size();
        (reference.s.*c.command)();
        // Both have to be reset: the count so that no new cancel is asked for, and the flag
        // because it would otherwise stop the rerun at its first poll.
        b.progress.cancelAtGauge = -1;
        b.progress.requested = false;
        const std::size_t rerunStart = b.report.lines.size();
        (b.s.*c.command)();
        EXPECT_EQ(std::vector<std::string>(b.report.lines.begin() + static_cast<long>(rerunStart), b.report.lines.end()),
                  std::vector<std::string>(reference.report.lines.begin() + static_cast<long>(referenceStart),
                                           reference.report.lines.end()));
        // The equal seeds show that the cancelled run's random draws were undone and that the
        // rerun used as many as the reference.
        EXPECT_EQ(b.s.generator().seed(), reference.s.generator().seed());
    }
}

// Extended statistics computes everything before it writes: a cancel leaves
// the report, the state and the generator as they were, and the next run
// writes what an uninterrupted one writes.
TEST(SessionWithin, CancelledExtendedStatisticsLeaveEverythingAsItWas)
{
    // An early and a later gauge update, so that the command is interrupted at two different
    // stages of its work.
    for (int cancelAt : {1, 3}) {
        SCOPED_TRACE(cancelAt);
        // Ends with extended statistics of 0 bootstrap replicates, so the cancelled command has an
        // earlier result that it could wrongly replace. That result is recognised below by its 0
        // replicates, where the cancelled run asked for 500.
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
        // The lines themselves are kept, not just their number, because this command must leave no
        // trace in the report, not even the notice that the other commands write when they are
        // cancelled.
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
        // The cancelled run added nothing, so the new lines begin where the saved report ended.
        EXPECT_EQ(std::vector<std::string>(b.report.lines.begin() + static_cast<long>(lines.size()), b.report.lines.end()),
                  std::vector<std::string>(reference.report.lines.begin() + static_cast<long>(referenceStart),
                                           reference.report.lines.end()));
        ASSERT_NE(b.s.state().extended, nullptr);
        // Compared exactly: from the same generator state both sessions must draw the same
        // resamples, and the same resamples give the same values.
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
    // Gathers what the ordination plots need from the session's state. The references taken below
    // point into that same state, so no command that drops the consensus or the PLS may come
    // between them and their use.
    const OrdinationData d = OrdinationInput(b.s.state());
    ASSERT_TRUE(d.Complete());
    EXPECT_TRUE(d.within);
    const TSpecimen& consensus = *b.s.state().joint->superimposition.consensus;
    const Tmatrix& v1 = *b.s.state().pls->decomposition.Vectors1;
    const Tmatrix& v2 = *b.s.state().pls->decomposition.Vectors2;
    // A position in the plane of dimensions 1 and 2, given on the pane of block 2. CarryToBlock1
    // turns it into the matching position for block 1.
    const Tcoords pos2{0.03, -0.02};
    for (int block : {1, 2}) {
        SCOPED_TRACE(block);
        // The same prediction from either pane: block 1 at the carried position.
        const Tcoords at = block == 2 ? pos2 : CarryToBlock1(d, pos2, 1, 2);
        const std::unique_ptr<TSpecimen> p = EstimateBlockShape(d, block, nullptr, 1, 2, at);
        // Worked out in both turns of the loop, because the expected shape is the same from either
        // pane: block 1 moves by the carried position and block 2 by the original one.
        const Tcoords pos1 = CarryToBlock1(d, pos2, 1, 2);
        // The displacement of one coordinate: its row in the two vectors, weighted by the
        // position. With loadings of 0.5 and 0.2, for example, pos2 gives 0.5 * 0.03 + 0.2 * -0.02
        // = 0.011.
        auto moved = [&](const Tmatrix& v, int row, Tcoords pos) {
            return v.Getij(row, 1) * pos.x + v.Getij(row, 2) * pos.y;
        };
        // Block 1: landmarks 1 and 2 (rows x1 y1 x2 y2); block 2: 4 and 5.
        for (auto [lm, v, row, pos] : {std::tuple{1, &v1, 1, pos1}, std::tuple{2, &v1, 3, pos1},
                                       std::tuple{4, &v2, 1, pos2}, std::tuple{5, &v2, 3, pos2}}) {
            // The rows count within the block, not within the configuration: landmark 4 is the
            // first of block 2 and so has rows 1 and 2, landmark 5 rows 3 and 4. The tolerance
            // allows for rounding in the last digits.
            EXPECT_NEAR(p->getXY3(lm, 1), consensus.getXY3(lm, 1) + moved(*v, row, pos), 1e-12) << lm;
            EXPECT_NEAR(p->getXY3(lm, 2), consensus.getXY3(lm, 2) + moved(*v, row + 1, pos), 1e-12) << lm;
        }
        // Landmark 3 belongs to no block, so nothing may move it and its coordinates must equal
        // the consensus exactly.
        EXPECT_EQ(p->getXY3(3, 1), consensus.getXY3(3, 1));
        EXPECT_EQ(p->getXY3(3, 2), consensus.getXY3(3, 2));
    }
}

namespace {

// The groups of shapes.zel ("sex": two groups of four).
void ReadSexGroups(Session& s) { s.ReadGroups(AppData("shapes_groups.csv"), "sex"); }

// Copies the values from the library's vector, counted from 1, into a standard one, so that two
// results can be compared as a whole and gtest prints them when they differ.
std::vector<double> SingularValues(const PlsResult& pls)
{
    std::vector<double> out;
    for (int k = 1; k <= pls.decomposition.SingularValues->n(); ++k)
        out.push_back(pls.decomposition.SingularValues->geti(k));
    return out;
}

// Matches whole lines, so a heading has to be given with its "@H" prefix.
bool Reported(const test::ReportLines& report, const std::string& line)
{
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

} // namespace

// Removing the group differences centres every block on its group means and
// keeps the permutations within the groups: the session's PLS and test are
// those of the analysis of the blocks with the groups, computed directly.
TEST(SessionWithin, RemovingGroupDifferencesIsTheAnalysisOfTheBlocksWithTheGroups)
{
    for (bool refit : {true, false}) {
        SCOPED_TRACE(refit);
        Bench b;
        b.Load("blocks3.txt");
        ReadSexGroups(b.s);
        ASSERT_NE(b.s.state().groups, nullptr);
        EXPECT_TRUE(b.s.controls().Enabled(Control::WithinGroupsMenu));
        if (!refit)
            b.s.ToggleRefit();
        b.s.Consensus();
        ASSERT_TRUE(b.s.state().joint);
        // Toggling it makes the superimposition's heading, which names the
        // groups, stale.
        b.s.ToggleWithinGroups();
        EXPECT_TRUE(b.s.controls().Checked(Control::WithinGroupsMenu));
        EXPECT_FALSE(b.s.state().joint);
        // The toggle has dropped the superimposition, and the PLS is not available without one.
        b.s.Consensus();
        b.s.PLS();
        ASSERT_TRUE(b.s.state().within) << (b.errors.shown.empty() ? "" : b.errors.shown[0]);
        EXPECT_TRUE(b.errors.shown.empty());
        b.s.PermutationTests();
        ASSERT_TRUE(b.s.state().withinTest);
        EXPECT_TRUE(Reported(b.report, "@H..... Permutation tests within groups ....."));

        // Taken from the session so that the direct computation runs under the same settings; the
        // groups in them are checked against those read from the file.
        const WithinOptions options = b.s.CurrentWithinOptions();
        ASSERT_EQ(options.nGroups, 2);
        EXPECT_EQ(options.groupOf, b.s.state().groups->groups.groupOf);
        test::RecordingProgress quiet;
        // Starts again from the raw data and the partition, not from the session's result, so the
        // centring on the group means is carried out independently here.
        const WithinAnalysis direct = AnalyseWithin(*b.s.state().Shape2.Data, b.s.state().partition->blocks, options, quiet);
        EXPECT_EQ(SingularValues(b.s.state().within->pls), SingularValues(direct.pls));
        EXPECT_EQ(b.s.state().within->meanRpls, direct.meanRpls);
        // The seed has to match the session's starting point, since other draws would give other
        // counts. The seeds at the end are compared as well, which shows that both sides drew
        // alike.
        RandomGenerator generator(0);
        const WithinPermutationResult test =
            WithinPermutationTest(direct, options, {refit, b.s.state().options.permutations, 0}, generator, quiet);
        EXPECT_EQ(b.s.state().withinTest->rvCount, test.rvCount);
        EXPECT_EQ(b.s.state().withinTest->meanCount, test.meanCount);
        ASSERT_EQ(b.s.state().withinTest->pairs.size(), test.pairs.size());
        for (std::size_t k = 0; k < test.pairs.size(); ++k)
            EXPECT_EQ(b.s.state().withinTest->pairs[k].count, test.pairs[k].count);
        EXPECT_EQ(b.s.generator().seed(), generator.seed());

        // The blocks without the groups removed differ.
        WithinOptions whole = options;
        // Both fields are cleared together, as they describe the same thing. This is the
        // counter-check: if the groups had no effect on the analysis, all the equalities above
        // would still hold.
        whole.groupOf.clear();
        whole.nGroups = 0;
        EXPECT_NE(SingularValues(AnalyseWithin(*b.s.state().Shape2.Data, b.s.state().partition->blocks, whole, quiet).pls),
                  SingularValues(direct.pls));
        // The extended statistics know no group-centred blocks; size
        // correction stays refused in this mode.
        EXPECT_FALSE(b.s.controls().Enabled(Control::ExtendedstatisticsMenu));
        EXPECT_FALSE(b.s.controls().Enabled(Control::SizeCorrectMenu));
    }
}

// Compare groups is offered after the PLS with groups read, and is the
// comparison of the chosen pair between the groups under the test's scheme.
TEST(SessionWithin, CompareGroupsIsTheComparisonOfThePairBetweenTheGroups)
{
    for (bool refit : {true, false}) {
        SCOPED_TRACE(refit);
        Bench b;
        b.Load("blocks3.txt");
        // Stored as pair 1 and 3, which is how the report line below names it. It is set before
        // the consensus, so there is no PLS yet that it could drop.
        b.s.SetPair(3, 1);
        if (!refit)
            b.s.ToggleRefit();
        b.s.Consensus();
        b.s.PLS();
        EXPECT_FALSE(b.s.controls().Enabled(Control::CompareGroupsMenu)); // no groups yet
        // Reading groups keeps the PLS: the comparison becomes available at once, without
        // computing anything again.
        ReadSexGroups(b.s);
        ASSERT_TRUE(b.s.controls().Enabled(Control::CompareGroupsMenu));
        b.s.PermutationTests();
        // The permutation test has already moved the generator on, so the direct comparison must
        // start from the seed noted here to draw the same rounds as the session.
        const std::uint32_t before = b.s.generator().seed();
        b.s.CompareGroups();
        ASSERT_TRUE(b.s.state().groupComparison) << (b.errors.shown.empty() ? "" : b.errors.shown[0]);
        EXPECT_TRUE(Reported(b.report, "@H..... Compare groups ....."));
        EXPECT_TRUE(Reported(b.report, refit ? "Blocks 1 and 3 of the configuration, every round superimposing all "
                                               "specimens again."
                                             : "Blocks 1 and 3 of the configuration, the common superimposition."));

        RandomGenerator generator(before);
        test::RecordingProgress quiet;
        const GroupComparison direct = CompareGroupsWithin(
            *b.s.state().within, b.s.CurrentWithinOptions(), {refit, b.s.state().options.permutations, 0},
            b.s.state().groups->groups.groupOf, b.s.state().groups->groups.names, false, generator, quiet);
        const GroupComparison& c = *b.s.state().groupComparison;
        ASSERT_EQ(c.groups.size(), direct.groups.size());
        for (std::size_t k = 0; k < c.groups.size(); ++k) {
            EXPECT_EQ(c.groups[k].rpls, direct.groups[k].rpls);
            EXPECT_EQ(c.groups[k].count, direct.groups[k].count);
        }
        // Two groups form a single pair.
        ASSERT_EQ(c.pairs.size(), 1u);
        EXPECT_EQ(c.pairs[0].test.z, direct.pairs[0].test.z);
        EXPECT_EQ(b.s.generator().seed(), generator.seed());

        // A new pair drops the comparison with the PLS.
        b.s.SetPair(1, 2);
        // The comparison was made from the PLS of the old pair, so it goes with it, and the
        // command is disabled until a new PLS has been computed.
        EXPECT_FALSE(b.s.state().groupComparison);
        EXPECT_FALSE(b.s.controls().Enabled(Control::CompareGroupsMenu));
    }
}

// A cancelled comparison of the groups, or test within the groups, leaves
// the state, the controls, the generator and the comparison as they were.
TEST(SessionWithin, ACancelledCommandWithGroupsLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        bool withinGroups;
        // A callable instead of the member pointer used in the other cancel test; each case is
        // given the session to work on.
        std::function<void(Session&)> command;
    };
    const Case cases[] = {
        {"compare groups", false, [](Session& s) { s.CompareGroups(); }},
        {"compare groups, groups removed", true, [](Session& s) { s.CompareGroups(); }},
        {"permutation test within groups", true, [](Session& s) { s.PermutationTests(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.Load("blocks3.txt");
        ReadSexGroups(b.s);
        // Before the consensus, because toggling it later would drop the superimposition and leave
        // the PLS nothing to work from.
        if (c.withinGroups)
            b.s.ToggleWithinGroups();
        b.s.Consensus();
        b.s.PLS();
        b.s.SetPermutations(999);
        ASSERT_TRUE(b.s.state().within);
        const std::string before = Fingerprint(b.s);
        const std::size_t lines = b.report.lines.size();
        b.progress.gauge.clear();
        b.progress.cancelAtGauge = 2;
        c.command(b.s);
        EXPECT_TRUE(b.progress.requested);
        EXPECT_EQ(Fingerprint(b.s), before);
        // No comparison had been computed before the cancel, so leaving things as they were means
        // that there is still none.
        EXPECT_FALSE(b.s.state().groupComparison);
        ASSERT_GT(b.report.lines.size(), lines);
        EXPECT_EQ(b.report.lines.back(), "@H..... Cancelled .....");
        EXPECT_TRUE(b.errors.shown.empty() && b.errors.defaults.empty());
        EXPECT_FALSE(b.s.Running());
    }
}

// The command line's partition: given as a value for the data read, with
// its pair, it writes no report line; one that does not cover the data's
// landmarks, or a pair outside it, is refused and changes nothing.
TEST(SessionWithin, APartitionGivenAsAValueIsUsedAsTheFileWouldBe)
{
    Bench b;
    b.s.ChooseBlocks();
    b.s.LoadData2(AppData("shapes.zel"));
    const std::size_t lines = b.report.lines.size();
    // The partition was made for 5 landmarks, but the data have 6. The next call fits the data,
    // with landmarks 5 and 6 in no block, and is refused for its pair: there is no block 3.
    EXPECT_FALSE(b.s.UsePartition(ParsePartition("1-2/3-4", 5), "", 1, 2));
    EXPECT_FALSE(b.s.UsePartition(ParsePartition("1-2/3-4", 6), "", 1, 3));
    EXPECT_EQ(b.errors.defaults.size(), 2u);
    EXPECT_EQ(b.s.state().partition, nullptr);
    // The pair is put in ascending order here as in SetPair: 3 and 2 are stored as 2 and 3.
    ASSERT_TRUE(b.s.UsePartition(ParsePartition("1-2/3-4/5-6", 6), "", 3, 2));
    EXPECT_EQ(b.report.lines.size(), lines);
    EXPECT_EQ(b.s.state().options.pair1, 2);
    EXPECT_EQ(b.s.state().options.pair2, 3);
    b.s.Consensus();
    b.s.PLS();
    ASSERT_TRUE(b.s.state().within);

    Bench file;
    file.Load("blocks3.txt");
    file.s.SetPair(2, 3);
    file.s.Consensus();
    file.s.PLS();
    ASSERT_TRUE(file.s.state().within);
    // The text and the file describe the same three blocks of two landmarks, so the blocks agree,
    // and with the same pair the singular values agree exactly.
    EXPECT_EQ(b.s.state().partition->blocks, file.s.state().partition->blocks);
    EXPECT_EQ(SingularValues(b.s.state().within->pls), SingularValues(file.s.state().within->pls));

    // Data with another landmark count drop a partition that has no file.
    b.s.LoadData2(AppData("shapes1.zel")); // five landmarks
    // The new data are kept although the partition no longer fits them.
    ASSERT_TRUE(b.s.state().Shape2.Data);
    EXPECT_EQ(b.s.state().partition, nullptr);
}
