// A property of the session's enabled states, checked over a few hundred
// random sequences of commands: every computation, display and save command
// that is enabled has its inputs present and current. Running it then gives
// what a fresh session gives when it is handed the same files, options and
// generator state and runs the steps in their order.
//
// The sequences mix loads of good and bad files, option changes, resets, mode
// switches and computations (commands that are disabled are clicked too and
// must do nothing). The seed is printed with every failure; set
// KORVANE_TEST_SEED to replay one.

#include "app/session_test_support.h"
#include "pls/extended_statistics.h"
#include "pls/permutation_tests.h"
#include "pls/within_configuration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>

using namespace korvane;
using korvane::test::AppData;
using korvane::test::SessionHarness;

namespace {

// Good and bad inputs: the fixtures have at most 8 specimens and 6 landmarks.
const char* const kFiles[] = {
    "vars.qmt",          "one_var.qmt",        "constant_var.qmt", "fifty_vars.qmt", "shapes.zel",
    "shapes1.zel",       "shapes7.zel",        "two_specimens.zel", "one_specimen.zel", "two_landmarks.zel",
    "abandoned.zel",     "empty.zel",          "shapes3d.zel",     "links.qmt",      "no_such_file.zel",
    "blocks.txt",        "blocks3.txt",        "blocks_five.txt",
};

// The inputs and options a fresh session needs to compute what `s` holds.
struct Recipe {
    // Decides which block a name in block1 belongs to: the shapes of dataset 1 when true, the
    // variables when false.
    bool shapeShape = false;
    // Blocks of one configuration: the partition file read (block1 stays
    // empty), the pair and the re-fit.
    bool within = false;
    std::string partition;
    // These defaults must match those of a new session, because Fresh calls SetPair only for a
    // pair other than 1 and 2.
    int pair1 = 1, pair2 = 2;
    bool refit = true;
    // Only the names are kept, so two states that read the same file count as having the same
    // input.
    std::string block1, data2; // files whose contents are loaded (empty: none)
    // An unset selection and an empty list would give the same key, but Sequence only records a
    // list that names at least one variable, so the two cannot be confused.
    std::optional<std::vector<int>> selection;
    bool alignReference = true, flip = false, standardizeVariables = true, standardizeWarps = false;
    // The enums are held as plain integers so that Key can stream them; Fresh casts them back.
    int scale = 1, projection = 0, nDims = 0, nPerms = 99;
    double alpha = 0;
    TUniformMethod uniform = TUniformMethod::uni_Bookstein96;
    std::string groups, groupColumn; // the groups file read (empty: none) and its column
    bool withinGroups = false, sizeCorrect = false;

    // Builds the text under which FreshFor caches a fresh session. Every field that Fresh reads
    // has to appear here: if one were left out, two different recipes would share a session, and
    // the tested session would be compared with results of other inputs.
    std::string Key() const
    {
        std::ostringstream k;
        // Flags print as single digits, so block1 "vars.qmt" and data2 "shapes.zel" with the other
        // defaults start the key as 00||121|vars.qmt|shapes.zel| where 121 is the pair 1 and 2
        // followed by the re-fit flag.
        k << shapeShape << within << '|' << partition << '|' << pair1 << pair2 << refit << '|' << block1 << '|'
          << data2 << '|';
        if (selection)
            for (int n : *selection)
                k << n << ',';
        // With the defaults this part begins |101010|0|99|0| which is the four flags, scale 1 and
        // projection 0, then dimensions, permutations and alpha. Alpha prints with six significant
        // digits, enough to keep apart the values that Step enters, such as 0.5 and 1e-07.
        k << '|' << alignReference << flip << standardizeVariables << standardizeWarps << scale << projection << '|'
          << nDims << '|' << nPerms << '|' << alpha << '|' << static_cast<int>(uniform) << '|' << groups << '|'
          << groupColumn << '|' << withinGroups << sizeCorrect;
        return k.str();
    }
};

// Reads back from a session what Fresh needs to rebuild it. Only inputs and options are taken, not
// computed results, so an out-of-date result in the session cannot leak into the one it is
// compared with. The selection comes from the caller's own record.
Recipe RecipeOf(const Session& s, const std::optional<std::vector<int>>& selection)
{
    const AnalysisState& st = s.state();
    const ControlTable& c = s.controls();
    Recipe r;
    r.shapeShape = st.options.ShapeShape();
    r.within = st.options.Within();
    // In the other modes the partition, pair and re-fit keep their defaults, so states that differ
    // only in these unused settings share one cached session.
    if (r.within) {
        // A file name counts only while its data is held. Without this check a name left in the
        // state with no partition behind it would be loaded into the fresh session.
        if (st.partition)
            r.partition = st.PartitionFileName;
        r.pair1 = st.options.pair1;
        r.pair2 = st.options.pair2;
        r.refit = st.options.refit;
    } else if (r.shapeShape ? st.Shape1.Data != nullptr : st.Variables != nullptr)
        r.block1 = r.shapeShape ? st.Shape1.FileName : st.VarFileName;
    if (st.Shape2.Data)
        r.data2 = st.Shape2.FileName;
    // Without variables the caller's selection is left out, so it neither splits the key nor gets
    // replayed on a session that has no variables to select from.
    if (!r.shapeShape && st.Variables)
        r.selection = selection;
    // This and the other check marks are read from the control table, not from the options, so the
    // recipe is right only while the menus agree with the state.
    r.alignReference = c.Checked(Control::AlignreferenceMenu);
    r.flip = c.Checked(Control::Flip180Menu);
    r.standardizeVariables = c.Checked(Control::StandardizevariablesMenu);
    r.standardizeWarps = c.Checked(Control::StandardizePartialWarpsMenu);
    r.scale = static_cast<int>(st.options.scaling);
    r.projection = static_cast<int>(st.options.projection);
    r.nDims = st.options.dimensions;
    r.nPerms = st.options.permutations;
    r.alpha = st.options.alpha;
    r.uniform = st.options.uniformMethod;
    if (st.groups) {
        r.groups = st.groups->fileName;
        r.groupColumn = st.groups->groups.column;
    }
    // The mark is copied whether or not groups are held, since the option can be on without them;
    // Fresh likewise toggles it independently of reading a groups file.
    r.withinGroups = c.Checked(Control::WithinGroupsMenu);
    r.sizeCorrect = c.Checked(Control::SizeCorrectMenu);
    return r;
}

// A new session given the recipe, with every step run in its order.
std::unique_ptr<SessionHarness> Fresh(const Recipe& r)
{
    // Toggles flip a setting instead of setting it, so this works only from a new session whose
    // defaults equal those assumed below: reference aligned and variables standardized, everything
    // else toggled here off. If a default of the session changes, the matching condition must
    // change too.
    auto f = std::make_unique<SessionHarness>();
    Session& s = f->s;
    if (r.shapeShape)
        s.ChooseShapeShape();
    if (!r.alignReference)
        s.ToggleAlignReference();
    if (r.flip)
        s.ToggleFlip180();
    if (!r.standardizeVariables)
        s.ToggleStandardizeVariables();
    if (r.standardizeWarps)
        s.ToggleStandardizePartialWarps();
    // These take a value, not a flip, so they can be called without comparing with a default.
    s.SetScaleAligned(static_cast<TScaleAlignedMethod>(r.scale));
    s.SetProjection(static_cast<TProjectionMethod>(r.projection));
    if (r.within) {
        // The mode comes before the load because Load1 reads its file as a partition only in this
        // mode. RecipeOf leaves block1 empty here, so the later load of block1 does not follow
        // with a second file.
        s.ChooseBlocks();
        if (!r.refit)
            s.ToggleRefit();
        if (!r.partition.empty())
            f->Load1(r.partition);
    }
    if (r.withinGroups)
        s.ToggleWithinGroups();
    if (r.sizeCorrect)
        s.ToggleSizeCorrect();
    if (!r.block1.empty())
        f->Load1(r.block1);
    if (!r.data2.empty())
        f->Load2(r.data2);
    // Set after the partition and the data are loaded, so that the blocks the pair refers to are
    // already there.
    if (r.within && (r.pair1 != 1 || r.pair2 != 2))
        s.SetPair(r.pair1, r.pair2);
    // The selection numbers variables of the file, so it has to follow the load of block 1.
    if (r.selection)
        s.SelectVariables(*r.selection);
    // Groups are read for the specimens of dataset 2, hence after Load2. The name goes in exactly
    // as the state held it.
    if (!r.groups.empty())
        s.ReadGroups(r.groups, r.groupColumn);
    // These four are written straight into the options without going through the session's
    // commands. That has to happen before the computations below, which would otherwise run on the
    // default values.
    s.state().options.alpha = r.alpha;
    s.state().options.uniformMethod = r.uniform;
    s.state().options.dimensions = r.nDims;
    s.state().options.permutations = r.nPerms;
    // The steps are called without asking whether they are enabled. A recipe with too few inputs
    // simply yields a session that lacks the later results, and the comparisons below then report
    // those results as not the same.
    s.Consensus();
    s.PartialWarps();
    s.PLS();
    return f;
}

// --- exact comparisons: the same inputs give the same numbers ------------------------

bool SameLabels(const std::unique_ptr<LabelList>& a, const std::unique_ptr<LabelList>& b)
{
    // Two absent label lists agree, but one absent list against a present one is a difference.
    return (!a && !b) || (a && b && *a == *b);
}

// Unlike labels, a matrix absent on both sides is not the same: a command that is enabled without
// its result must be reported even when the fresh session lacks that result as well. The other
// overloads of Same follow this rule.
bool Same(const Tmatrix* a, const Tmatrix* b)
{
    if (!a || !b || a->nRows() != b->nRows() || a->nCols() != b->nCols())
        return false;
    // Elements count from 1. The comparison has no tolerance, and a NaN counts as a difference
    // even against another NaN.
    for (int i = 1; i <= a->nRows(); ++i)
        for (int j = 1; j <= a->nCols(); ++j)
            if (a->Getij(i, j) != b->Getij(i, j))
                return false;
    // Labels are part of the result, so equal numbers under the names of other variables do not
    // pass.
    return SameLabels(a->RowLabs, b->RowLabs) && SameLabels(a->ColLabs, b->ColLabs);
}

bool Same(const TVect* a, const TVect* b)
{
    if (!a || !b || a->n() != b->n())
        return false;
    for (int i = 1; i <= a->n(); ++i)
        if (a->geti(i) != b->geti(i))
            return false;
    return true;
}

bool Same(const TSpecimen* a, const TSpecimen* b)
{
    if (!a || !b || a->nLM() != b->nLM() || a->nDims() != b->nDims())
        return false;
    // The sizes were matched first, so both indexes are in range for b as well as for a.
    for (int i = 1; i <= a->nLM(); ++i)
        for (int d = 1; d <= a->nDims(); ++d)
            if (a->getXY3(i, d) != b->getXY3(i, d))
                return false;
    return true;
}

bool Same(const TdataList* a, const TdataList* b)
{
    if (!a || !b || a->Count() != b->Count())
        return false;
    // Compares specimen by specimen in file order; the same specimens in another order are a
    // difference. Two present but empty lists are the same.
    for (int i = 1; i <= a->Count(); ++i)
        if (!Same(&a->Item(i), &b->Item(i)))
            return false;
    return true;
}

// The dataset(s) of the mode, as read.
bool SameData(const AnalysisState& t, const AnalysisState& f, bool ss)
{
    // Dataset 1 matters only in Shape/Shape mode. The variables of Var/Shape are not looked at
    // here; Violations compares them together with the partial warps.
    return Same(t.Shape2.Data.get(), f.Shape2.Data.get()) && (!ss || Same(t.Shape1.Data.get(), f.Shape1.Data.get()));
}

bool SameConsensus(const AnalysisState& t, const AnalysisState& f, bool ss)
{
    // Both superimpositions must exist before their members are read. The aligned specimens are
    // compared as well as the consensus, because the later steps and the save commands depend on
    // them.
    auto same = [](const ShapeBlock& a, const ShapeBlock& b) {
        return a.superimposition && b.superimposition &&
               Same(a.superimposition->consensus.get(), b.superimposition->consensus.get()) &&
               Same(a.superimposition->aligned.get(), b.superimposition->aligned.get());
    };
    return same(t.Shape2, f.Shape2) && (!ss || same(t.Shape1, f.Shape1));
}

bool SameWarps(const AnalysisState& t, const AnalysisState& f, bool ss)
{
    // Compares only the W matrix, and only after checking that both blocks have warps.
    auto same = [](const ShapeBlock& a, const ShapeBlock& b) {
        return a.warps && b.warps && Same(a.warps->W.get(), b.warps->W.get());
    };
    return same(t.Shape2, f.Shape2) && (!ss || same(t.Shape1, f.Shape1));
}

bool SamePlsResults(const AnalysisState& t, const AnalysisState& f)
{
    // Returns before anything is dereferenced when either session has no PLS result, so an enabled
    // command without a result fails its requirement.
    if (!t.pls || !f.pls)
        return false;
    const TwoBlockPLSResult& a = t.pls->decomposition;
    const TwoBlockPLSResult& b = f.pls->decomposition;
    // Compares vectors, scores, correlations and the standard deviations of block 2. The standard
    // deviations may be absent, but then from both sessions; present in one only, they make the
    // results differ.
    return Same(a.Vectors1.get(), b.Vectors1.get()) && Same(a.Vectors2.get(), b.Vectors2.get()) &&
           Same(t.pls->scores.Scores1.get(), f.pls->scores.Scores1.get()) &&
           Same(t.pls->scores.Scores2.get(), f.pls->scores.Scores2.get()) &&
           Same(a.VectorCorrs.get(), b.VectorCorrs.get()) &&
           ((!t.pls->statistics.PWStdDev2 && !f.pls->statistics.PWStdDev2) ||
            Same(t.pls->statistics.PWStdDev2.get(), f.pls->statistics.PWStdDev2.get()));
}

// Runs the permutation tests on what the state holds, with the generator at `seed`.
std::vector<double> PermutationOutcome(const AnalysisState& s, std::uint32_t seed)
{
    // A local generator keeps the sessions' own generators where they are. Given one seed, two
    // states with equal inputs go through the same permutations and must return equal numbers.
    RandomGenerator generator(seed);
    Progress quiet;
    // The state must hold a PLS result. The caller tests for it first and relies on the short
    // circuit of || to skip this call otherwise.
    const BlockPreparation& b = s.pls->blocks;
    PermutationOptions restriction;
    if (s.WithinGroups())
        restriction.groupOf = s.groups->groups.groupOf;
    PermutationResult r = PermutationTests(
        {*b.Block1, *b.Block2, *s.pls->statistics.AllCovariances, b.Block1->nCols(), b.Block2->nCols(), b.nLargerBlock},
        s.options.dimensions, s.options.permutations, generator, quiet, restriction);
    // The three tables are flattened into one list, observed value then count for each row.
    // Comparing two such lists also catches a different number of rows.
    std::vector<double> out;
    for (const auto* table : {&r.proportions, &r.cumulative, &r.correlations})
        for (const PermutationRow& row : *table) {
            out.push_back(row.observed);
            out.push_back(row.count);
        }
    return out;
}

// The blocks of one configuration: the same partition, fitting the same
// data, and the same pair.
bool SamePartition(const AnalysisState& t, const AnalysisState& f)
{
    // Both fits are tested first, so the partitions are dereferenced only after that. The blocks
    // themselves and the assignment to them must both agree, not just one of the two.
    return t.PartitionFits() && f.PartitionFits() && t.partition->blocks == f.partition->blocks &&
           t.partition->blockOf == f.partition->blockOf && t.options.pair1 == f.options.pair1 &&
           t.options.pair2 == f.options.pair2;
}

// The counts of the test of the blocks of one configuration with the
// generator at `seed`, under the scheme the state sets.
std::vector<double> WithinOutcome(const AnalysisState& s, std::uint32_t seed)
{
    // Requires s.within, which the caller checks beforehand. As in PermutationOutcome, the seed
    // makes two runs comparable and the session's own generator is not advanced.
    RandomGenerator generator(seed);
    Progress quiet;
    WithinOptions options;
    // The superimposition options are taken from the state as it is now, so a change of option
    // that left an old result behind shows up as different counts.
    options.consensus = {s.options.projection, s.options.scaling, s.options.alignReference, s.options.flip180};
    options.nDims = s.options.dimensions;
    options.pair1 = s.options.pair1;
    options.pair2 = s.options.pair2;
    // With the group differences removed the rounds stay within the groups.
    if (s.WithinGroups()) {
        options.groupOf = s.groups->groups.groupOf;
        options.nGroups = s.groups->groups.nGroups();
    }
    const WithinPermutationResult r =
        WithinPermutationTest(*s.within, options, {s.options.refit, s.options.permutations, 1}, generator, quiet);
    // The list holds two overall counts, then one count per axis and one per pair of blocks: 3
    // axes and 1 pair would give 6 numbers. Observed values are not included.
    std::vector<double> out{static_cast<double>(r.rvCount), static_cast<double>(r.meanCount)};
    for (const PermutationRow& row : r.axes.correlations)
        out.push_back(row.count);
    for (const PairTest& p : r.pairs)
        out.push_back(p.count);
    return out;
}

// The RV coefficient and a few bootstrap resamples of what the state holds
// (the permutation figures are those of the test, checked above).
std::vector<double> ExtendedOutcome(const AnalysisState& s)
{
    // Violations calls this twice after each step that leaves the command enabled, so five
    // replicates keep it cheap. Two states with the same inputs must return identical lists,
    // resample by resample.
    BootstrapOptions options;
    options.replicates = 5;
    Progress quiet;
    if (s.options.Within()) {
        // Every resample superimposed again, under the options of the state.
        WithinOptions within;
        // These settings must follow the ones in WithinOutcome, so that both describe the same
        // analysis of the state.
        within.consensus = {s.options.projection, s.options.scaling, s.options.alignReference, s.options.flip180};
        within.nDims = s.options.dimensions;
        within.pair1 = s.options.pair1;
        within.pair2 = s.options.pair2;
        // A few small resamples on this thread: the threads change nothing.
        options.threads = 1;
        const auto x = WithinExtendedStatistics(*s.within, within, nullptr, options, quiet);
        // The bootstrap values come first and the RV coefficient last, in both branches.
        std::vector<double> out = x->bootstrap.values;
        out.push_back(x->rv);
        return out;
    }
    // Uses the blocks and the standardizing flags that the PLS result was prepared with, not the
    // current menu settings.
    const BlockPreparation& b = s.pls->blocks;
    const auto x = ComputeExtendedStatistics(
        {*b.Block1, *b.Block2, b.standardize.block1, b.standardize.block2, s.options.dimensions}, nullptr, options,
        quiet);
    std::vector<double> out = x->bootstrap.values;
    out.push_back(x->rv);
    return out;
}

// What is wrong with the enabled commands of `t`, given the fresh session `f`
// built from the same recipe; empty when nothing is.
std::vector<std::string> Violations(Session& tested, const Session& fresh)
{
    // Works out which stages of the tested session agree with the fresh one, then holds each
    // enabled control against the stages it depends on. Only enabled controls can be reported; one
    // that is wrongly disabled goes unnoticed here, which is why Run ends with a check of its own.
    const AnalysisState& t = tested.state();
    const AnalysisState& f = fresh.state();
    const ControlTable& c = tested.controls();
    const bool ss = t.options.ShapeShape();
    std::vector<std::string> out;
    // The second argument is already evaluated when this is called, whether the control is enabled
    // or not. Checks that run a permutation test or a bootstrap are therefore written out below
    // behind their own test of Enabled.
    auto require = [&](Control control, bool ok) {
        if (c.Enabled(control) && !ok)
            out.emplace_back(ControlName(control));
    };
    const bool within = t.options.Within();
    const bool data = SameData(t, f, ss);
    // In the mode of blocks within one configuration, both sessions must also hold the joint
    // result.
    const bool consensus = SameConsensus(t, f, ss) && (!within || (t.joint && f.joint));
    // Blocks of one configuration have no partial warps; their PLS reads the
    // partition instead.
    const bool warps = within ? SamePartition(t, f)
                              : SameWarps(t, f, ss) && (ss || Same(t.Variables.get(), f.Variables.get()));
    // Says only that the stored results agree. The requirements below add consensus and warps,
    // because a result can be equal while an earlier stage is no longer current.
    const bool results = SamePlsResults(t, f);

    require(Control::ConsensusBtn, data);
    for (Control x : {Control::PartialWarpsBtn, Control::PlotConsensusBtn, Control::SaveConsensusMenu,
                      Control::SaveAligneddataMenu})
        require(x, consensus);
    require(Control::PLSBtn, consensus && warps);
    // Saving W needs the warps of dataset 2 alone, so the variables and the warps of dataset 1 are
    // not asked for, unlike for PLS.
    require(Control::SaveWMenu, consensus && t.Shape2.warps && f.Shape2.warps &&
                                    Same(t.Shape2.warps->W.get(), f.Shape2.warps->W.get()));
    for (Control x : {Control::CorrVectBtn, Control::OrdinationsBtn, Control::SaveStandarddeviationsofpartialwaprsMenu,
                      Control::SaveVariablesVectorsMenu, Control::SaveShapeVectorsMenu,
                      Control::SaveProjectionsofvariablesMenu, Control::SaveProjectionsofshapesMenu})
        require(x, consensus && warps && results);
    require(Control::VariablesVectorsBtn, !ss && consensus && warps && results);
    // There must be a choice to make, so a file with a single variable does not qualify.
    require(Control::SelectVarsMenu, !ss && t.AllVariables && t.VarLabels && t.nVarsInFile >= 2);
    require(Control::RefitMenu, within);
    // With two blocks the only pair is 1 and 2, so there is something to choose from three blocks
    // on.
    require(Control::PairMenu, within && t.partition && t.partition->nBlocks() > 2);
    if (c.Enabled(Control::PermutationTestBtn) && within) {
        const bool inputs = consensus && warps && results && t.within && f.within;
        // Both outcomes start from the tested session's seed. The fresh session is cached and
        // shared between steps, so its own generator says nothing about this one.
        const std::uint32_t seed = tested.generator().seed();
        // The order matters: without the inputs the outcome functions would dereference null
        // pointers, so they come last and are skipped by the short circuit.
        if (!inputs || t.options.refit != f.options.refit || WithinOutcome(t, seed) != WithinOutcome(f, seed))
            out.emplace_back(ControlName(Control::PermutationTestBtn));
    } else if (c.Enabled(Control::PermutationTestBtn)) {
        const bool inputs = consensus && warps && results && t.pls && f.pls;
        const std::uint32_t seed = tested.generator().seed();
        if (!inputs || PermutationOutcome(t, seed) != PermutationOutcome(f, seed))
            out.emplace_back(ControlName(Control::PermutationTestBtn));
    }
    // The groups: read for the data of dataset 2, compared on the current
    // PLS result of the same groups.
    require(Control::ReadGroupsMenu, t.Shape2.Data != nullptr);
    // The names are compared too, because the same assignment under other group names would label
    // the comparison wrongly.
    const bool groups = t.groups && f.groups && t.groups->groups.groupOf == f.groups->groups.groupOf &&
                        t.groups->groups.names == f.groups->groups.names;
    require(Control::CompareGroupsMenu, consensus && warps && results && groups);
    // The option may also be offered without groups while it is switched on, which leaves a way to
    // switch it off.
    require(Control::WithinGroupsMenu, t.groups || t.options.withinGroups);
    if (c.Enabled(Control::ExtendedstatisticsMenu)) {
        const bool inputs = consensus && warps && results && t.pls && f.pls && (!within || (t.within && f.within));
        // Equal stored results are not enough here: the statistics are computed again from both
        // states and must match exactly.
        if (!inputs || ExtendedOutcome(t) != ExtendedOutcome(f))
            out.emplace_back(ControlName(Control::ExtendedstatisticsMenu));
    }
    return out;
}

// One random sequence of commands, checked after every step.
class Sequence {
public:
    // The cache and the counters are references shared by the sequences of one test, so they must
    // outlive this object; the counts add up over all of those sequences.
    Sequence(std::uint32_t seed, std::map<std::string, std::unique_ptr<SessionHarness>>& cache,
             std::map<Control, int>& enabledSeen, int& withinTestsSeen, int& withinGroupsSeen)
        : rng_(seed), cache_(cache), enabledSeen_(enabledSeen), withinTestsSeen_(withinTestsSeen),
          withinGroupsSeen_(withinGroupsSeen)
    {
    }

    // Blocks of one configuration of shapes.zel with its groups read (and,
    // every other time, the group differences removed), as a start the
    // random steps rarely reach on their own.
    void StartWithBlocksAndGroups()
    {
        // Call this before Run. The mode is chosen first so that Load1 takes a partition, and the
        // groups are read after dataset 2, to which they belong. Nothing is checked until the
        // first step of Run has been made.
        Session& s = h_.s;
        trace_ << "  Blocks, load data 2 shapes.zel, load partition blocks.txt or blocks3.txt, read groups\n";
        s.ChooseBlocks();
        h_.Load2("shapes.zel");
        h_.Load1(Pick(2) ? "blocks.txt" : "blocks3.txt");
        s.ReadGroups(AppData("shapes_groups.csv"), Pick(2) ? "sex" : "site");
        if (Pick(2)) {
            trace_ << "  toggle remove group differences\n";
            s.ToggleWithinGroups();
        }
    }

    // Returns the trace of the steps up to the first violation, or "".
    std::string Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            // The check follows every step, including those that did nothing, because a command
            // that had no effect must not have enabled anything either.
            Step();
            if (std::string v = Check(); !v.empty())
                return trace_.str() + "  -> enabled without current inputs: " + v;
        }
        // Whatever happened, the steps in their order lead to the results
        // whenever a fresh session reaches them.
        h_.s.Consensus();
        // The three calls repeat the order used by Fresh; calling them in another order would
        // leave a later step without its input.
        h_.s.PartialWarps();
        h_.s.PLS();
        trace_ << "  Consensus, Partial warps, PLS\n";
        if (std::string v = Check(); !v.empty())
            return trace_.str() + "  -> enabled without current inputs: " + v;
        const SessionHarness& fresh = FreshFor();
        // Compares in both directions, so it also catches a command that stays disabled although
        // its inputs are complete, which Violations cannot see. The permutation tests stand for
        // the whole chain because they need the results of the steps before them.
        if (h_.s.controls().CommandEnabled(Command::PermutationTests) !=
            fresh.s.controls().CommandEnabled(Command::PermutationTests))
            return trace_.str() + "  -> the steps in their order do not reach the results a fresh session reaches";
        return {};
    }

private:
    // Returns 0 to n-1; n must be positive. The plain remainder is used because the standard
    // distributions may give different numbers on different libraries, which would break replaying
    // a seed. The slight bias does not matter here.
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    const char* AnyFile() { return kFiles[Pick(static_cast<int>(std::size(kFiles)))]; }
    // Mostly a file the block takes, sometimes any file at all.
    const char* FileFor(bool variables)
    {
        // A name listed twice is drawn twice as often: vars.qmt has 2 chances in 5 here.
        const char* vars[] = {"vars.qmt", "vars.qmt", "one_var.qmt", "fifty_vars.qmt", "constant_var.qmt"};
        const char* shapes[] = {"shapes.zel", "shapes.zel", "shapes1.zel", "shapes7.zel", "two_specimens.zel"};
        // One call in three takes any of the 18 files, so vars.qmt comes up with 2/3 * 2/5 + 1/3 *
        // 1/18, about 29 percent.
        if (Pick(3) == 0)
            return AnyFile();
        return variables ? vars[Pick(5)] : shapes[Pick(5)];
    }

    // Mostly a partition that fits shapes.zel.
    const char* PartitionFile()
    {
        const char* partitions[] = {"blocks.txt", "blocks.txt", "blocks3.txt", "blocks3.txt", "blocks_five.txt"};
        // One call in four takes any file, so a partition is also replaced by files that are not
        // partitions.
        return Pick(4) == 0 ? AnyFile() : partitions[Pick(5)];
    }

    void Step()
    {
        // Performs one action and records it in the trace before running it, so that the trace
        // includes the command that led to a failure.
        Session& s = h_.s;
        if (Pick(3) == 0) {
            // The next step of the analysis, as a user mostly clicks.
            trace_ << "  next step\n";
            // Runs the first enabled command in the order of the analysis and stops there, so one
            // step does not run two stages. If none is enabled the step does nothing.
            for (Command c : {Command::Consensus, Command::PartialWarps, Command::PLS, Command::PermutationTests})
                if (s.controls().CommandEnabled(c)) {
                    c == Command::Consensus      ? s.Consensus()
                    : c == Command::PartialWarps ? s.PartialWarps()
                    : c == Command::PLS          ? s.PLS()
                                                 : s.PermutationTests();
                    break;
                }
            return;
        }
        // The number of case labels for an action sets how often it is drawn: three in 39 for
        // loading block 1, four for reading groups, and one, number 26, for the displays in the
        // default branch. A new action needs a larger range here, and any such change gives every
        // seed a different sequence.
        const int op = Pick(39);
        switch (op) {
        case 0:
        case 1:
        case 2: {
            const char* f = s.state().options.Within() ? PartitionFile()
                                                       : FileFor(s.state().options.mode == TAnalysisMode::VarShape);
            trace_ << "  load block 1 " << f << "\n";
            // Loading variables starts a new selection, so the record is dropped with any load of
            // block 1 in this mode, whatever file was drawn.
            if (s.state().options.mode == TAnalysisMode::VarShape)
                selection_.reset();
            h_.Load1(f);
            break;
        }
        case 3:
        case 4:
        case 5: {
            const char* f = FileFor(false);
            trace_ << "  load data 2 " << f << "\n";
            h_.Load2(f);
            break;
        }
        case 6:
            trace_ << "  Var/Shape\n";
            // Must be asked before the mode is changed. Choosing Var/Shape while already in it
            // keeps the selection; coming from another mode starts without one.
            if (s.state().options.mode != TAnalysisMode::VarShape)
                selection_.reset();
            s.ChooseVarShape();
            break;
        case 7:
            trace_ << "  Shape/Shape\n";
            // The recorded selection may stay: RecipeOf ignores it in Shape/Shape, and the way
            // back to Var/Shape clears it.
            s.ChooseShapeShape();
            break;
        case 8:
        case 9:
            trace_ << "  Consensus\n";
            // Called whether it is enabled or not, as are the other computations below; a disabled
            // one has to leave the state as it was.
            s.Consensus();
            break;
        case 10:
        case 11:
            trace_ << "  Partial warps\n";
            s.PartialWarps();
            break;
        case 12:
        case 13:
            trace_ << "  PLS\n";
            s.PLS();
            break;
        case 14:
            trace_ << "  Permutation tests\n";
            s.PermutationTests();
            break;
        case 15: {
            const int which = Pick(6);
            trace_ << "  toggle option " << which << "\n";
            switch (which) {
            case 0: s.ToggleIncludeUniform(); break;
            case 1: s.ToggleStandardizeVariables(); break;
            case 2: s.ToggleStandardizePartialWarps(); break;
            case 3: s.ToggleAlignReference(); break;
            case 4: s.ToggleFlip180(); break;
            // The detailed listing is not part of Recipe, so switching it must not change any of
            // the compared results.
            default: s.ToggleDetailedListing(); break;
            }
            break;
        }
        case 16: {
            const int m = Pick(2);
            trace_ << "  scale aligned " << m << "\n";
            s.SetScaleAligned(static_cast<TScaleAlignedMethod>(m));
            break;
        }
        case 17: {
            const int m = Pick(2);
            trace_ << "  projection " << m << "\n";
            s.SetProjection(static_cast<TProjectionMethod>(m));
            break;
        }
        case 18: {
            // Given as text, as a user would type it, and including a negative number and
            // something that is not a number.
            const char* values[] = {"0.5", "-1", "0", "0.0000001", "x"};
            const char* v = values[Pick(5)];
            trace_ << "  alpha " << v << "\n";
            // The value is drawn and traced before this test, so the random numbers consumed do
            // not depend on whether the menu is enabled.
            if (s.controls().Enabled(Control::AlphaOtherMenu))
                s.AcceptAlpha(v);
            break;
        }
        case 19:
            trace_ << "  Alpha=0\n";
            s.AlphaZero();
            break;
        case 20: {
            const int n = Pick(5); // 0: cancelled
            trace_ << "  dimensions " << n << "\n";
            // An empty answer makes the dialog behave as cancelled; otherwise 1 to 4 dimensions
            // are entered.
            if (n == 0)
                h_.ui.integer.reset();
            else
                h_.ui.integer = n;
            h_.Dimensions();
            // Cleared so that a later dialog does not pick up this answer.
            h_.ui.integer.reset();
            break;
        }
        case 21: {
            // Between 1 and 19, which keeps the permutation tests that Violations repeats after
            // each step short.
            const int n = 1 + Pick(19);
            trace_ << "  permutations " << n << "\n";
            h_.ui.integer = n;
            h_.Permutations();
            h_.ui.integer.reset();
            break;
        }
        case 22: {
            // Each of the variables 1 to 4 is chosen with even odds, so the list may be empty or
            // name variables the file does not have.
            std::vector<int> chosen;
            for (int v = 1; v <= 4; ++v)
                if (Pick(2))
                    chosen.push_back(v);
            trace_ << "  select variables (" << chosen.size() << " chosen)\n";
            if (!s.controls().Enabled(Control::SelectVarsMenu))
                break;
            s.VariableSelectionRequest();
            // The list is recorded as chosen, not cut down to the file. With a one-variable file
            // {1, 4} would be stored whole and replayed whole by Fresh, while {3, 4} leaves the
            // earlier record in place.
            s.SelectVariables(chosen);
            // The selection takes effect when it names a variable of the file.
            if (std::any_of(chosen.begin(), chosen.end(), [&](int v) { return v <= s.state().nVarsInFile; }))
                selection_ = chosen;
            break;
        }
        case 23: {
            const int d = 1 + Pick(2);
            const char* f = Pick(2) ? "links.qmt" : AnyFile();
            trace_ << "  links " << d << " " << f << "\n";
            // Queues the file that the open dialog will return. The queue is emptied afterwards in
            // case the command did not ask for it.
            h_.ui.files.push_back(AppData(f));
            h_.OpenLinks(d);
            h_.ui.files.clear();
            break;
        }
        case 24:
            trace_ << "  reset to consensus\n";
            // Inputs and options are not touched by the bookkeeping here, so the fresh session may
            // hold results that this one has given up; that is no violation as long as the
            // commands needing them are disabled.
            s.ResetToConsensus();
            break;
        case 27:
        case 31:
            trace_ << "  Blocks\n";
            // As with Var/Shape, the old mode has to be looked at before ChooseBlocks replaces it.
            if (s.state().options.mode == TAnalysisMode::VarShape)
                selection_.reset();
            s.ChooseBlocks();
            break;
        case 28: {
            const char* f = PartitionFile();
            trace_ << "  load partition " << f << "\n";
            // In the other modes Load1 would load this file as block 1 and the selection record
            // would no longer match, so the step stops here after its draw.
            if (!s.state().options.Within())
                break;
            h_.Load1(f);
            break;
        }
        case 29:
            trace_ << "  re-fit\n";
            s.ToggleRefit();
            break;
        case 30: {
            // Both numbers run from 1 to 3, so they may be equal or name a third block where there
            // are only two. They are drawn in this order, which a replay depends on.
            const int i = 1 + Pick(3), j = 1 + Pick(3);
            trace_ << "  pair " << i << "," << j << "\n";
            if (s.PairRequest())
                s.SetPair(i, j);
            break;
        }
        case 25: {
            const int item = Pick(9);
            trace_ << "  save item " << item << " (cancelled)\n";
            h_.Save(static_cast<SaveItem>(item));
            break;
        }
        case 32:
        case 36:
        case 37:
        case 38: {
            // Besides two real columns this tries an empty name and one the file does not have.
            const char* columns[] = {"sex", "site", "", "nosuch"};
            const char* column = columns[Pick(4)];
            // Three times in four the groups file that goes with shapes.zel, otherwise any file.
            // The full path made here is what Fresh later passes to ReadGroups again.
            const std::string f = AppData(Pick(4) ? "shapes_groups.csv" : AnyFile());
            trace_ << "  read groups " << f << " column '" << column << "'\n";
            s.ReadGroups(f, column);
            break;
        }
        case 33:
            trace_ << "  toggle remove group differences\n";
            s.ToggleWithinGroups();
            break;
        case 34:
            trace_ << "  toggle size correction\n";
            s.ToggleSizeCorrect();
            break;
        case 35:
            trace_ << "  Compare groups\n";
            s.CompareGroups();
            break;
        default: {
            trace_ << "  displays\n";
            // The displays are opened without asking whether they are enabled, so they must cope
            // with a state that has nothing to show.
            s.PlotConsensus();
            s.CorrelationsBetweenVectors();
            s.VariablesVsVectors();
            s.Ordinations();
            break;
        }
        }
    }

    const SessionHarness& FreshFor()
    {
        // Returns the session to compare with, building it at the first request for a recipe. It
        // is handed out as const because later steps and sequences with the same key use it again.
        // The reference holds until the cache is cleared, which happens only between sequences.
        const Recipe r = RecipeOf(h_.s, selection_);
        // The lookup inserts an empty pointer for a new key, and the reference lets the next lines
        // fill it in place.
        auto& slot = cache_[r.Key()];
        if (!slot)
            slot = Fresh(r);
        return *slot;
    }

    std::string Check()
    {
        // Counts the enabled controls of this step; the tests use the totals to show that the
        // sequences got far enough to mean something.
        for (int i = 0; i < kControlCount; ++i)
            if (h_.s.controls().Enabled(static_cast<Control>(i)))
                ++enabledSeen_[static_cast<Control>(i)];
        // Counts steps, not sequences: the command staying enabled over five steps adds five.
        if (h_.s.state().options.Within() && h_.s.controls().Enabled(Control::PermutationTestBtn))
            ++withinTestsSeen_;
        // Blocks of one configuration with groups: compared, or tested with
        // the group differences removed.
        if (h_.s.state().options.Within() && (h_.s.controls().Enabled(Control::CompareGroupsMenu) ||
                                              (h_.s.state().WithinGroups() && h_.s.state().within)))
            ++withinGroupsSeen_;
        // The result is the names of the offending controls separated by blanks; an empty string
        // tells Run that the step passed.
        const std::vector<std::string> bad = Violations(h_.s, FreshFor().s);
        std::string out;
        for (const std::string& b : bad)
            out += b + " ";
        return out;
    }

    std::mt19937 rng_; // its raw output is the same on every standard library
    // Fresh sessions by recipe key. Many steps leave the recipe unchanged, and this saves
    // computing the same analysis again for each of them.
    std::map<std::string, std::unique_ptr<SessionHarness>>& cache_;
    std::map<Control, int>& enabledSeen_;
    int& withinTestsSeen_;
    int& withinGroupsSeen_;
    SessionHarness h_;
    // The selection the tested session should have by now, tracked from the commands sent to it.
    // Step has to update it wherever the session drops or replaces its selection, or the fresh
    // session would be built with the wrong variables.
    std::optional<std::vector<int>> selection_;
    std::ostringstream trace_;
};

TEST(SessionProperty, EnabledCommandsHaveCurrentInputs)
{
    const std::uint64_t seed = test::TestSeedOr(20240613);
    SCOPED_TRACE(test::SeedNoteFor(seed));
    // Only the low 32 bits of the seed are used, so 4294967301 gives the same run as 5.
    std::mt19937 seeds(static_cast<std::uint32_t>(seed));
    std::map<std::string, std::unique_ptr<SessionHarness>> cache;
    std::map<Control, int> enabledSeen;
    int withinTestsSeen = 0, withinGroupsSeen = 0;
    constexpr int kSequences = 400;
    for (int i = 0; i < kSequences; ++i) {
        // Each sequence has its own seed, so the number of draws in one does not shift the next.
        // The environment variable replaces the seed of the whole test, not this one.
        const std::uint32_t sequenceSeed = seeds();
        Sequence sequence(sequenceSeed, cache, enabledSeen, withinTestsSeen, withinGroupsSeen);
        // 25 steps and the closing run make 26 checks for a sequence that passes, 10400 over the
        // 400 sequences. The thresholds at the end of the test are to be read against that total.
        const std::string failure = sequence.Run(25);
        ASSERT_TRUE(failure.empty()) << "sequence " << i << " (sequence seed " << sequenceSeed << "):\n" << failure;
        // Bounds the memory held by cached sessions. A sequence adds at most 26, so the map stays
        // at 2026 or below. Clearing between sequences is harmless, as no reference from FreshFor
        // is in use then.
        if (cache.size() > 2000)
            cache.clear();
    }
    // The sequences reached every stage, so the property was put to the test
    // for every kind of command.
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn, Control::PermutationTestBtn,
                      Control::PlotConsensusBtn, Control::CorrVectBtn, Control::VariablesVectorsBtn,
                      Control::OrdinationsBtn, Control::SaveWMenu, Control::SaveProjectionsofshapesMenu,
                      Control::SelectVarsMenu, Control::RefitMenu, Control::PairMenu, Control::ReadGroupsMenu,
                      Control::CompareGroupsMenu})
        EXPECT_GE(enabledSeen[c], 20) << ControlName(c);
    // The test of the blocks of one configuration was offered, and checked,
    // often enough as well.
    EXPECT_GE(withinTestsSeen, 20);
    // The statistics are printed only on request; withinGroupsSeen has no threshold in this test,
    // but it has one in the next.
    if (std::getenv("KORVANE_PROPERTY_STATS"))
        std::printf("the blocks' permutation test offered after %d steps, their groups after %d\n", withinTestsSeen,
                    withinGroupsSeen);
    if (std::getenv("KORVANE_PROPERTY_STATS"))
        for (const auto& [c, n] : enabledSeen)
            std::printf("%s enabled after %d steps\n", std::string(ControlName(c)).c_str(), n);
}

// Blocks of one configuration with groups: removing the group differences
// and comparing the groups are offered exactly while their inputs are
// current, the same property from a start with the groups read.
TEST(SessionProperty, BlocksWithGroupsOfferOnlyCurrentInputs)
{
    const std::uint64_t seed = test::TestSeedOr(20270101);
    SCOPED_TRACE(test::SeedNoteFor(seed));
    std::mt19937 seeds(static_cast<std::uint32_t>(seed));
    std::map<std::string, std::unique_ptr<SessionHarness>> cache;
    std::map<Control, int> enabledSeen;
    int withinTestsSeen = 0, withinGroupsSeen = 0;
    constexpr int kSequences = 40;
    // The cache needs no limit here: 40 sequences with 13 checks each can add at most 520
    // sessions.
    for (int i = 0; i < kSequences; ++i) {
        const std::uint32_t sequenceSeed = seeds();
        Sequence sequence(sequenceSeed, cache, enabledSeen, withinTestsSeen, withinGroupsSeen);
        // Must precede Run, whose random steps then start from the loaded blocks and groups.
        sequence.StartWithBlocksAndGroups();
        const std::string failure = sequence.Run(12);
        ASSERT_TRUE(failure.empty()) << "sequence " << i << " (sequence seed " << sequenceSeed << "):\n" << failure;
    }
    EXPECT_GE(enabledSeen[Control::CompareGroupsMenu], 20);
    // Of the 520 checks, 40 must have had blocks with groups in play, an average of one per
    // sequence.
    EXPECT_GE(withinGroupsSeen, 40);
    EXPECT_GE(withinTestsSeen, 20);
    if (std::getenv("KORVANE_PROPERTY_STATS"))
        std::printf("compare groups offered after %d steps, blocks with groups after %d, their test after %d\n",
                    enabledSeen[Control::CompareGroupsMenu], withinGroupsSeen, withinTestsSeen);
}

} // namespace
