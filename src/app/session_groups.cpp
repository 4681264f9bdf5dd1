// The session's commands for groups of specimens: reading them, the PLS on
// blocks centred on their group means or corrected for size, and the
// comparison of the strength of integration between the groups.

#include "app/session.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "model/error_sink.h"
#include "pls/group_blocks.h"

#include <algorithm>

namespace korvane {

namespace {

const char* const kGroupsFilter = "CSV files (*.CSV)|*.CSV|Text files (*.TXT)|*.TXT|All files (*.*)|*.*";

// Cuts blanks and tabs from both ends and keeps those inside: "  A 1" followed by a tab has first
// = 2 and last = 4, so three characters remain, "A 1". An id that is empty or all blanks becomes
// empty.
std::string WithoutEndBlanks(const std::string& id)
{
    const std::size_t first = id.find_first_not_of(" \t");
    const std::size_t last = id.find_last_not_of(" \t");
    // The npos test has to come first, since substr throws when it starts past the end of the
    // string.
    return first == std::string::npos ? std::string() : id.substr(first, last - first + 1);
}

// The groups and their sizes, in the order of the file.
void ReportGroups(const GroupsInput& g, const AddProc& add)
{
    const SpecimenGroups& s = g.groups;
    add("@H..... Groups .....");
    add(Format("Groups read from %s, column \"%s\": %d groups", g.fileName.c_str(), s.column.c_str(), s.nGroups()));
    if (s.matchedByOrder)
        add("The data file names no specimen: the rows were matched to the specimens by order.");
    add("");
    // The name column is as wide as the longest group name but at least 8 characters: with a
    // longest name of 11, "Group" is followed by 6 blanks.
    std::size_t width = 8;
    for (const std::string& name : s.names)
        width = std::max(width, name.size());
    // The inner min keeps the unsigned subtraction from wrapping round to a huge count if a text
    // is longer than the column.
    auto pad = [&](const std::string& t) { return t + std::string(width - std::min(width, t.size()), ' '); };
    add(pad("Group") + Format(" %6s", "n"));
    for (int k = 0; k < s.nGroups(); ++k)
        add(pad(s.names[static_cast<std::size_t>(k)]) + Format(" %6d", s.sizes[static_cast<std::size_t>(k)]));
    add(" ");
}

// What the PLS command copies its blocks from: the variables or shape 1,
// and shape 2 (null while not there).
const Tmatrix* Source1(const AnalysisState& s)
{
    // The pointer is borrowed from the state, so it holds only while that result is neither
    // replaced nor dropped. In shape-shape mode it stays null until dataset 1 has its warps.
    return s.options.ShapeShape() ? (s.Shape1.warps ? s.Shape1.warps->W.get() : nullptr) : s.Variables.get();
}

const Tmatrix* Source2(const AnalysisState& s) { return s.Shape2.warps ? s.Shape2.warps->W.get() : nullptr; }

// Turns the options into what the PLS and the group comparison apply to the blocks. A part that is
// switched off stays empty, and CompareGroups relies on that to tell whether a block needs the
// size regression.
BlockAdjustment AdjustmentOf(const AnalysisState& s)
{
    BlockAdjustment adj;
    // Asks the state rather than the bare option, which ToggleWithinGroups flips without looking
    // whether groups were read; s.groups is dereferenced next.
    if (s.WithinGroups()) {
        adj.groupOf = s.groups->groups.groupOf;
        adj.nGroups = s.groups->groups.nGroups();
    }
    if (s.options.sizeCorrect) {
        // With variables as the first block logSize1 stays empty, because only landmark data have
        // a centroid size.
        if (s.options.ShapeShape() && s.Shape1.Data)
            adj.logSize1 = LogCentroidSizes(*s.Shape1.Data, s.Shape1.nLM);
        if (s.Shape2.Data)
            adj.logSize2 = LogCentroidSizes(*s.Shape2.Data, s.Shape2.nLM);
    }
    return adj;
}

} // namespace

FileRequest Session::GroupsRequest() const { return {"Groups file", kGroupsFilter, "", FileDialogFolder(true)}; }

std::optional<GroupColumnChoices> Session::GroupColumnsRequest(const std::string& path)
{
    if (running_ || !controls_.Enabled(Control::ReadGroupsMenu))
        return std::nullopt;
    GroupColumnChoices choices;
    try {
        choices.columns = GroupsFileColumns(path);
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        return std::nullopt;
    }
    // With fewer than two columns no dialog opens; ReadGroups runs with its default column so that
    // its own message is the one shown.
    if (choices.columns.size() < 2) {
        // Nothing to choose from: the reading says what is wrong.
        ReadGroups(path);
        return std::nullopt;
    }
    return choices;
}

void Session::ReadGroups(const std::string& path, const std::string& column)
{
    AnalysisState& s = state_;
    if (running_ || !controls_.Enabled(Control::ReadGroupsMenu) || !s.Shape2.Data)
        return;
    // The file is read into a new object, so an exception leaves the groups in use untouched. They
    // are replaced only once everything has been read.
    auto read = std::make_shared<GroupsInput>();
    try {
        read->fileName = path;
        read->groups = ReadGroupsFile(path, *s.Shape2.Data, column);
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        return;
    }
    for (const std::string& id : IdentifiersOf(*s.Shape2.Data).ids)
        read->ids.push_back(WithoutEndBlanks(id));
    // Has to precede the move below, which leaves `read` null.
    ReportGroups(*read, report_);
    s.groups = std::move(read);
    // Dropped even when group differences are not being removed, because the comparison depends on
    // the groups under either setting.
    s.groupComparison.reset();
    // A PLS within groups was computed with the groups it had (and the
    // heading of blocks of one configuration names them).
    if (s.options.withinGroups) {
        // Within() is the mode of blocks of one configuration, while options.withinGroups is the
        // removal of group differences; the two are independent. The first decides how far back
        // the results are dropped.
        if (Within())
            ConsensusOutdated();
        else
            PLSOutdated();
    }
    Changed();
}

void Session::ToggleWithinGroups()
{
    // A computation on the worker thread reads these options while it runs, as AdjustedPLS does
    // through AdjustmentOf, so they must not change under it.
    if (running_)
        return;
    state_.options.withinGroups = !state_.options.withinGroups;
    // The blocks are prepared anew by the next PLS; the partial warps stay.
    // Blocks of one configuration say so in the heading their
    // superimposition writes: that is written again.
    if (Within())
        ConsensusOutdated();
    else
        PLSOutdated();
    Changed();
}

void Session::ToggleSizeCorrect()
{
    if (running_)
        return;
    state_.options.sizeCorrect = !state_.options.sizeCorrect;
    // The partial warps remain valid, as the correction is applied to the blocks taken from them.
    PLSOutdated();
    Changed();
}

// Runs in the three steps of RunStage: the heading here, the computation on the worker thread,
// then the result stored here. The worker only fills the local `result`; the state changes in the
// last step.
void Session::AdjustedPLS()
{
    AnalysisState& s = state_;
    const bool ss = ShapeShape();
    const Tmatrix* source1 = Source1(s);
    const Tmatrix* source2 = Source2(s);
    const AnalysisOptions& o = s.options;
    const PlsOptions options{o.mode, o.standardizeVariables, o.standardizeWarps, o.IncludesUniform(),
                             o.detailedListing, o.alpha};
    std::optional<PlsResult> result;
    // The sources are tested here because the heading already reads source1's row count.
    RunStage({
        !running_ && controls_.CommandEnabled(Command::PLS) && source1 && source2,
        [&] {
            ui_.CloseViews(Stage::PLS);
            const bool within = s.WithinGroups();
            Add(within ? "@H..... Compute PLS within groups ....." : "@H..... Compute PLS .....");
            if (within) {
                // One sentence spread over two report lines. With 40 specimens in 3 groups the
                // second line gives at most 40 - 3 = 37 dimensions.
                Add(Format("Both blocks centred on the means of the %d groups of column \"%s\" (pooled within-group",
                           s.groups->groups.nGroups(), s.groups->groups.column.c_str()));
                Add(Format("covariation, at most n - k = %d dimensions); the permutations stay within the groups.",
                           source1->nRows() - s.groups->groups.nGroups()));
            }
            if (o.sizeCorrect) {
                // The full stop is left off within groups, where the next line carries the
                // sentence on.
                Add(std::string(ss ? "Both shape blocks" : "The shape block") +
                    " replaced by residuals from the regression on log centroid size" + (within ? "" : "."));
                if (within)
                    Add("(the slope pooled within the groups).");
            }
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            // Checked inside the computation, so a mismatch ends the command as Failed: the
            // message is shown, the heading stays in the report and the former PLS is dropped.
            if (source1->nRows() != source2->nRows())
                throw EzelException(ss ? "Number of specimens in data1\nand data2 do not match!"
                                       : "Number of specimens in data\nand in variables do not match!");
            result = AdjustedPls({*source1, *source2, source1->nRows(), o.dimensions}, options, AdjustmentOf(s),
                                 progress, report);
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            // Must come before the new result is stored, or it would drop that one too. A failure
            // also gets here, so no earlier PLS stays current after it.
            PLSOutdated();
            if (outcome == Outcome::Failed || !result)
                return;
            // Read before the move below empties `result`. The option takes over the number of
            // dimensions of the result, so later steps that use the option agree with it.
            s.options.dimensions = result->blocks.nDims;
            s.pls = std::make_shared<const PlsResult>(std::move(*result));
            SetResultSaveCaptions();
            ui_.Focus(Control::CorrVectBtn);
        },
    });
}

void Session::CompareGroups(bool skipRefused, const std::string& refusalHint)
{
    AnalysisState& s = state_;
    const bool ss = ShapeShape();
    // The comparison draws from a copy of the generator, which replaces it
    // only when the comparison has run: a cancel leaves it as it was.
    RandomGenerator generator = generator_;
    std::optional<GroupComparison> comparison;
    const bool within = Within();
    // Besides a current PLS and groups, each mode needs its own input: the blocks of the
    // configuration, or both source matrices, which the computation dereferences without a further
    // test.
    RunStage({
        !running_ && controls_.Enabled(Control::CompareGroupsMenu) && s.PLSCurrent() && s.groups &&
            (within ? s.within != nullptr : Source1(s) && Source2(s)),
        [&] {
            Add("@H..... Compare groups .....");
            if (within)
                Add(Format("Blocks %d and %d of the configuration, %s.", s.within->pair1, s.within->pair2,
                           s.options.refit ? "every round superimposing all specimens again"
                                           : "the common superimposition"));
            else
                Add("The groups' blocks are taken from the common superimposition of all specimens.");
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            // The bare throw passes on the exception being handled, so this may be called only
            // from inside a catch block. It never returns: the message goes on unchanged, or with
            // the hint on a line of its own.
            auto refused = [&](const EzelException& e) {
                if (skipRefused || refusalHint.empty())
                    throw;
                throw EzelException(std::string(e.what()) + "\n" + refusalHint);
            };
            if (within) {
                // Each round permutes only the tested group's rows of the
                // pair's second block; with the re-fit all specimens are
                // superimposed together again.
                try {
                    comparison = CompareGroupsWithin(*s.within, CurrentWithinOptions(),
                                                     {s.options.refit, s.options.permutations, 0},
                                                     s.groups->groups.groupOf, s.groups->groups.names, skipRefused,
                                                     generator, progress);
                } catch (const EzelException& e) {
                    refused(e);
                }
                // Reached only with a comparison present, since `refused` always throws.
                ReportGroupComparison(*comparison, report);
                return;
            }
            // The blocks as the analysis has them, the shape blocks
            // size-corrected as the analysis corrects them; each group is
            // then centred on its own means.
            std::unique_ptr<Tmatrix> block1, block2;
            // RemoveRegression changes a block in place, so it works on copies; the state's
            // matrices also serve the PLS.
            Source1(s)->CopyTo(block1);
            Source2(s)->CopyTo(block2);
            // Its groupOf is empty unless group differences are removed, so the setting of the PLS
            // also decides whether the size regression is given the groups.
            const BlockAdjustment adj = AdjustmentOf(s);
            if (ss && !adj.logSize1.empty())
                RemoveRegression(*block1, adj.logSize1, adj.groupOf, adj.nGroups);
            if (!adj.logSize2.empty())
                RemoveRegression(*block2, adj.logSize2, adj.groupOf, adj.nGroups);
            // The entries after the first three are filled in by the assignments that follow, so
            // the number of permutations is the one from the options.
            GroupComparisonInput input{*block1, *block2, !ss, {}, {}, {}, 99, false};
            // The variables follow their own standardization option; a shape block, first or
            // second, follows that of the partial warps.
            input.standardize = ss ? BlockStandardization{s.options.standardizeWarps, s.options.standardizeWarps}
                                   : BlockStandardization{s.options.standardizeVariables, s.options.standardizeWarps};
            // Taken from the groups read, not from `adj`, where it is empty when group differences
            // are not removed.
            input.groupOf = s.groups->groups.groupOf;
            input.names = s.groups->groups.names;
            input.nPerms = s.options.permutations;
            input.skipRefused = skipRefused;
            try {
                comparison = CompareGroupIntegration(input, generator, progress);
            } catch (const EzelException& e) {
                refused(e);
            }
            ReportGroupComparison(*comparison, report);
        },
        [&](Outcome outcome) {
            if (outcome != Outcome::Done || !comparison)
                return;
            // Only a finished comparison moves the generator on; after a failure, as after a
            // cancel, the next command draws the same numbers as if this one had not run.
            generator_ = generator;
            s.groupComparison = std::make_shared<const GroupComparison>(std::move(*comparison));
        },
    });
}

} // namespace korvane
