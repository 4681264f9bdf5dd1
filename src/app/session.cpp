/*
 * Runs the commands of an interactive two-block PLS analysis: reading the inputs, then
 * superimposition, partial warps, PLS and permutation test, with the options, displays and saves
 * around them. A command checks running_ or the control that offers it, alters state_, drops the
 * stages that depended on what changed, and has the control states derived again. A computation
 * goes through RunStage: checks and headings first, then work on a worker that fills local
 * results, then a closing step that moves them into state_. A cancelled computation therefore
 * leaves the earlier results in force.
 */
#include "app/session.h"

#include "app/long_work.h"

#include "io/datafiles.h"
#include "io/inifile.h"
#include "io/linksfile.h"
#include "io/partition.h"
#include "io/qmtformat.h"
#include "io/settings.h"
#include "io/settingsfile.h"
#include "io/variablesfile.h"
#include "io/textinput.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/label_checks.h"
#include "model/message_text.h"
#include "model/stage.h"
#include "pls/block_statistics.h"
#include "pls/permutation_tests.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"
#include "pls/within_configuration.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>

namespace korvane {

namespace fs = std::filesystem;

namespace {

const char* const kDataFilter = "ZEL files (*.ZEL)|*.ZEL|TPS files (*.TPS)|*.TPS|CSV files (*.CSV *.CVS)|*.CSV;*.CVS|"
                                "QMT files (*.QMT)|*.QMT";
// The variables are read from QMT files only: that kind comes first, so that
// the dialog lists the file it accepts as it opens.
const char* const kVariablesFilter = "QMT files (*.QMT)|*.QMT|ZEL files (*.ZEL)|*.ZEL";
// Caption of a file label while nothing is loaded for it; ResetVariables, ResetData and
// ResetPartition put it back.
const char* const kSelectFile = "<--select file";
const char* const kPartitionFilter = "Text files (*.TXT)|*.TXT|All files (*.*)|*.*";

std::string FileNameOnly(const std::string& path) { return fs::path(path).filename().string(); }

std::string FolderOf(const std::string& path)
{
    std::string folder = fs::path(path).parent_path().string();
    // The test for empty has to come first, since back() on an empty string is undefined. A file
    // directly under the root has the parent "/", which ends in a slash already and gets no second
    // one; "/work/a.QMT" gives "/work/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Save adds ".QMT" when this is false. A name such as "run.1" counts as having an extension and
// stays as it is, while "set.a/run" has none, because a dot in a folder's name does not count.
bool HasExtension(const std::string& path) { return fs::path(path).has_extension(); }

// The report's account of a file that could not be read: the message the
// user was shown, line by line (nothing for a cancelled read).
std::vector<std::string> NotReadLines(const std::string& message)
{
    std::vector<std::string> lines;
    std::string rest = "File not read: " + message;
    // Cuts one line off the front of rest in each round. The message "a\nb" gives "File not read:
    // a" and then "b"; the last piece has no line break behind it and is added after the loop, so
    // there is at least one line.
    for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1))
        lines.push_back(rest.substr(0, at));
    lines.push_back(rest);
    return lines;
}
// For an exception as caught. An EAbort gives an empty list, so the callers' loops write nothing.
// Running out of memory gets a fixed text, because what() of std::bad_alloc is left to the
// library.
std::vector<std::string> NotReadLines(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return {};
    return NotReadLines(dynamic_cast<const std::bad_alloc*>(&e) ? std::string("Out of memory") : CleanMessage(e.what()));
}

// The highest landmark number a links matrix names.
int HighestLinkedLandmark(const Tmatrix& links)
{
    // Scans every cell, counting from 1. The links 1-2 and 2-7 give 7. A matrix without rows gives
    // 0, which fits any number of landmarks when ReadShapeDataset compares it with the new file.
    double highest = 0;
    for (int i = 1; i <= links.nRows(); ++i)
        for (int j = 1; j <= links.nCols(); ++j)
            highest = std::max(highest, links.Getij(i, j));
    return static_cast<int>(highest);
}

// A dataset and its links (the stages computed from it are dropped by the
// caller); its file name and landmark count stay until they are replaced.
void ClearDataset(ShapeBlock& b)
{
    b.Data.reset();
    // Count and matrix are cleared together: ReadShapeDataset and OpenLinks treat nLinks as the
    // number of rows in Links, and a count above 0 is taken as the sign that there are links to
    // keep.
    b.nLinks = 0;
    b.Links.reset();
}

} // namespace

// Marks a computation as running for its lifetime; the front end disables
// every command meanwhile and restores the session's states afterwards.
class Session::RunGuard {
public:
    explicit RunGuard(Session& s) : s_(s)
    {
        // Raised before the front end is told, so a command it sends from within
        // ComputationStarted() is already refused.
        s_.running_ = true;
        s_.ui_.ComputationStarted();
    }
    ~RunGuard()
    {
        // Lowered first, so that commands are accepted again by the time the front end hears of
        // it. The control states are then derived from whatever the run left in state_, and only
        // after that is the front end told to read them. This also happens when a run ends early
        // or by an exception, so the closing steps of the computations need no Changed() of their
        // own.
        s_.running_ = false;
        s_.ApplyControlStates();
        s_.ui_.ComputationFinished();
        s_.ui_.ControlsChanged();
    }
    // A copy would lower running_ and report the end a second time, possibly while the computation
    // still goes on.
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    Session& s_;
};

// settings may be null: the uses of settings_ test for it, and the folder and the decimal
// character are then not kept beyond this run. The first control states are derived here without a
// call of ControlsChanged().
Session::Session(SessionUi& ui, ErrorSink& errors, Progress& progress, AddProc report, IniFile* settings)
    : ui_(ui), errors_(errors), progress_(progress), report_(std::move(report)), settings_(settings)
{
    // Start-up: every computation command disabled (nothing is loaded), the
    // dataset-1 links item hidden, the check marks showing the options.
    ApplyControlStates();
}

void Session::Add(const std::string& line) const
{
    // A session without a report drops the line; calling an unset function object would throw
    // instead.
    if (report_)
        report_(line);
}

// To be called after a command has finished altering state_. The states are derived first, because
// the front end reads them in answer to ControlsChanged(). Several commands get here more than
// once through the resets they use, which does no harm: the result depends on the present state
// alone.
void Session::Changed()
{
    ApplyControlStates();
    ui_.ControlsChanged();
}

// --- which controls the state allows ---------------------------------------------

void Session::ConsensusOutdated() { state_.Drop(Stage::Consensus); }

// Like its two neighbours, this leaves the controls as they were. The caller must follow with
// Changed(), unless it works inside a RunGuard, which refreshes them as it ends.
void Session::WarpsOutdated() { state_.Drop(Stage::PartialWarps); }

void Session::PLSOutdated() { state_.Drop(Stage::PLS); }

// Derives the controls anew from state_, offered_ and the decimal character, with no memory of
// what they were before. The commands ask controls_ whether they are allowed, so a condition
// changed here changes not just what is greyed out but also what is accepted.
void Session::ApplyControlStates()
{
    const AnalysisState& s = state_;
    const AnalysisOptions& o = s.options;
    const bool shapeShape = o.ShapeShape();
    const bool within = o.Within();
    // Alpha is compared with exactly 0. That is sound because SetAlpha turns values closer to 0
    // than 1e-6 into 0.0, so no tiny remainder can move the mark to the other item.
    const std::pair<Control, bool> marks[] = {
        {Control::VarShapeRB, o.mode == TAnalysisMode::VarShape},
        {Control::ShapeShapeRB, shapeShape},
        {Control::BlocksRB, within},
        {Control::RefitMenu, o.refit},
        {Control::DecimalMenuPeriod, DecimalChar() == '.'},
        {Control::DecimalMenuComma, DecimalChar() == ','},
        {Control::AlphaZeroMenu, o.alpha == 0.0},
        {Control::AlphaOtherMenu, o.alpha != 0.0},
        {Control::DetailedlistingMenu, o.detailedListing},
        {Control::IncludeUniformMenu, o.IncludesUniform()},
        {Control::StandardizevariablesMenu, o.standardizeVariables},
        {Control::StandardizePartialWarpsMenu, o.standardizeWarps},
        {Control::AlignreferenceMenu, o.alignReference},
        {Control::Flip180Menu, o.flip180},
        {Control::CurvesAsLandmarksMenu, o.curvesAsLandmarks},
        {Control::WithinGroupsMenu, o.withinGroups},
        {Control::SizeCorrectMenu, o.sizeCorrect},
        {Control::cosrhoMenu, o.scaling == TScaleAlignedMethod::CosRho},
        {Control::N1Menu, o.scaling != TScaleAlignedMethod::CosRho},
        {Control::OrthogonalMenu, o.projection == TProjectionMethod::Orthogonal},
        {Control::StereographicMenu, o.projection != TProjectionMethod::Orthogonal},
    };
    // The check marks show the options in force (and the decimal character,
    // which is the program's, not the analysis's).
    for (const auto& [control, on] : marks)
        controls_.Check(control, on);

    const bool ss = shapeShape;
    // Blocks of one configuration: the superimposition needs the data only;
    // the PLS needs the partition as well, fitting the data. There are no
    // partial warps: the PLS follows the superimposition.
    const bool inputs = s.Shape2.Data && (!ss || s.Shape1.Data);
    const bool consensus = s.ConsensusCurrent();
    const bool warps = s.WarpsCurrent();
    // What serves as block 1 depends on the mode: a partition that fits the data, the partial
    // warps of dataset 1, or the matrix of selected variables. Without it a PLS result does not
    // count as current, which also holds back the permutation test, the plots and the saves that
    // need one.
    const bool block1 = within ? s.PartitionFits() : ss ? s.Shape1.warps != nullptr : s.Variables != nullptr;
    const bool pls = block1 && s.PLSCurrent();

    // Each step is offered while its inputs are current and its own result
    // is not.
    controls_.EnableCommand(Command::Consensus, inputs && !consensus);
    controls_.EnableCommand(Command::PartialWarps, !within && consensus && !warps);
    // This asks for warps in the mode for blocks of one configuration too, although the partial
    // warps are not offered there. WarpsCurrent() therefore has to hold in that mode as soon as
    // the superimposition is current, or its PLS could not be reached.
    controls_.EnableCommand(Command::PLS, warps && block1 && !pls);
    // Unlike the steps above, the test stays on offer once it has a result. It may be repeated,
    // and since generator_ has moved on, the next run continues with further random numbers.
    controls_.EnableCommand(Command::PermutationTests, pls);
    // The extended statistics know neither group-centred blocks nor
    // permutations within groups.
    controls_.Enable(Control::ExtendedstatisticsMenu, pls && !s.AdjustedBlocks());
    controls_.Enable(Control::CompareGroupsMenu, pls && s.groups);
    // What shows or saves a result needs that result current.
    controls_.EnableCommand(Command::PlotConsensus, consensus);
    controls_.Enable(Control::SaveConsensusMenu, consensus);
    controls_.Enable(Control::SaveAligneddataMenu, consensus);
    controls_.Enable(Control::SaveWMenu, warps && !within);
    controls_.EnableCommand(Command::CorrVect, pls);
    controls_.EnableCommand(Command::Ordinations, pls);
    controls_.Enable(Control::VariablesVectorsBtn, pls && !ss && !within);
    // pls is tested first, so that s.pls is not followed while there is no result. The standard
    // deviations are an optional part of the statistics and need a test of their own.
    controls_.Enable(Control::SaveStandarddeviationsofpartialwaprsMenu,
                     pls && !within && s.pls->statistics.PWStdDev2);
    for (Control c : {Control::SaveVariablesVectorsMenu, Control::SaveShapeVectorsMenu,
                      Control::SaveProjectionsofvariablesMenu, Control::SaveProjectionsofshapesMenu})
        controls_.Enable(c, pls);

    // The inputs and options.
    controls_.Show(Control::Openlinks1Menu, shapeShape);
    // Tests the number of variables in the file, not the number selected. After a selection of one
    // variable out of five the item is still enabled, so the choice can be widened again.
    controls_.Enable(Control::SelectVarsMenu, o.mode == TAnalysisMode::VarShape && s.Variables && s.nVarsInFile >= 2);
    // The four choices are switched on when a dataset has been read and off when partial warps
    // have been computed, and then stay off until the next dataset is read.
    for (Control c : {Control::cosrhoMenu, Control::N1Menu, Control::OrthogonalMenu, Control::StereographicMenu})
        controls_.Enable(c, offered_.superimpositionChoices);
    // The blocks of one configuration are tangent coordinates, never
    // standardised: no partial warps, alpha or uniform component.
    controls_.Enable(Control::IncludeUniformMenu, offered_.uniform && !within);
    controls_.Enable(Control::StandardizevariablesMenu, !within);
    controls_.Enable(Control::StandardizePartialWarpsMenu, !within);
    // Alpha is fixed at 0 while the partial warps are standardised.
    controls_.Enable(Control::AlphaZeroMenu, !o.standardizeWarps && !within);
    controls_.Enable(Control::AlphaOtherMenu, !o.standardizeWarps && !within);
    controls_.Enable(Control::RefitMenu, within);
    // With two blocks the pair can only be 1 and 2, so there is nothing to ask; the choice begins
    // with three.
    controls_.Enable(Control::PairMenu, within && s.partition && s.partition->nBlocks() > 2);
    // The groups go with the data of dataset 2; an option's item stays to
    // switch it off when the groups went or the mode does not take it (size
    // correction does not apply to blocks of one configuration).
    controls_.Enable(Control::ReadGroupsMenu, s.Shape2.Data != nullptr);
    controls_.Enable(Control::WithinGroupsMenu, s.groups || o.withinGroups);
    controls_.Enable(Control::SizeCorrectMenu, !within || o.sizeCorrect);
}

// --- resets ------------------------------------------------------------------------

void Session::ResetVariables()
{
    AnalysisState& s = state_;
    s.AllVariables.reset();
    s.Variables.reset();
    s.VarLabels.reset();
    PLSOutdated();
    // A selection dialog still open would offer the labels that have just gone.
    ui_.Withdraw(Question::VariableSelection);
    controls_.SetCaption(Control::Var_lab, kSelectFile);
    controls_.SetCaption(Control::Var_lab2, " ");
    s.nVars = 0;
    // 0 means that no number has been settled. DimensionsRequest then proposes 3, and a PLS stores
    // the number it really used. nVarsInFile keeps its old value here; the selection item is held
    // back by the missing Variables.
    s.options.dimensions = 0;
    Changed();
}

void Session::ResetData(int dataset)
{
    AnalysisState& s = state_;
    ui_.Withdraw(Question::VariableSelection);
    controls_.SetCaption(dataset == 1 ? Control::Var_lab : Control::Data2_lab, kSelectFile);
    controls_.SetCaption(dataset == 1 ? Control::Var_lab2 : Control::Data2_lab2, "");
    // The superimposition goes with the data it came from, whichever dataset is replaced.
    ConsensusOutdated();
    s.options.dimensions = 0;
    // The file name and nLM outlive this call. A number in nLM therefore says nothing about
    // whether data are loaded: code that uses it must test Data first, as LoadPartitionCommand,
    // OpenLinks and MaxDimensions do.
    ClearDataset(s.Shape(dataset));
    if (dataset == 1)
        s.nVarsInFile = 0;
    else
        s.groups.reset();
    Changed();
}

void Session::ResetToConsensus()
{
    // The partial warps and everything after them must be computed again;
    // the superimposition stays. (Partial warps are offered again only when
    // the consensus of every dataset of the mode is current.)
    WarpsOutdated();
    // Dataset 2 is the one that all three modes have, so its superimposition decides whether the
    // user can go on from here. The focus moves to the next step, which is the PLS for blocks of
    // one configuration and the partial warps otherwise.
    if (state_.Shape2.superimposition)
        ui_.Focus(Within() ? Control::PLSBtn : Control::PartialWarpsBtn);
    Changed();
}

void Session::ResetPartition()
{
    AnalysisState& s = state_;
    s.partition.reset();
    // The name is wiped here, so a caller that wants to read the same file again has to copy the
    // path first, as FitPartitionToData does.
    s.PartitionFileName.clear();
    PLSOutdated();
    // Back to the first two blocks, since a pair such as 3 and 4 may not exist in the next
    // partition. The superimposition stays: it uses the whole configuration, and the partition
    // enters with the PLS.
    s.options.pair1 = 1;
    s.options.pair2 = 2;
    s.options.dimensions = 0;
    controls_.SetCaption(Control::Var_lab, kSelectFile);
    controls_.SetCaption(Control::Var_lab2, "");
    Changed();
}

// --- mode ----------------------------------------------------------------------------

void Session::ShowInputCaptions(const InputCaptions& c)
{
    // The same controls take the variables, shape dataset 1 or the partition, depending on the
    // mode. Their identifiers stay as they are and the texts alone tell the user what is expected,
    // so they must be rewritten with each change of mode.
    controls_.SetCaption(Control::ReadVariables1Btn, c.button1);
    controls_.SetHint(Control::ReadVariables1Btn, c.hint1);
    controls_.SetCaption(Control::ReadData2Btn, c.button2);
    controls_.SetHint(Control::ReadData2Btn, c.hint2);
    controls_.SetCaption(Control::ReadvarMenu, c.menu1);
    controls_.SetCaption(Control::ReadData2Menu, c.menu2);
}

void Session::ChooseShapeShape()
{
    if (running_ || ShapeShape())
        return;
    if (Within())
        ResetPartition();
    ShowInputCaptions({"Data1", "Load file containing\nshape dataset 1.", "Data2",
                       "Load file containing\nshape dataset 2.", "Open shape data1 file...",
                       "Open shape data2 file..."});
    // Set after the test of Within(), which has to see the mode being left, and before the two
    // resets, whose Changed() derives the controls and must see the new one.
    state_.options.mode = TAnalysisMode::ShapeShape;
    controls_.SetCaption(Control::Openlinks1Menu, "Open links1 file...");
    controls_.SetCaption(Control::Openlinks2Menu, "Open links2 file...");
    ResetData(1);
    ResetData(2);
    Changed();
}

void Session::ChooseVarShape()
{
    if (running_ || state_.options.mode == TAnalysisMode::VarShape)
        return;
    if (Within())
        ResetPartition();
    ShowInputCaptions({"Variables", "Load file containing\nthe  variables.", "Data",
                       "Load file containing\ncoordinate data for specimens", "Open variables file...",
                       "Open shape data file..."});
    // As in ChooseShapeShape, the change comes after the partition of the old mode has gone and
    // before the resets refresh the controls.
    state_.options.mode = TAnalysisMode::VarShape;
    controls_.SetCaption(Control::VariablesVectorsBtn, "Var. vs. shape");
    controls_.SetHint(Control::VariablesVectorsBtn, "Plot variables vs. projections");
    controls_.SetCaption(Control::Openlinks2Menu, "Open links file");
    ResetVariables();
    ResetData(2);
    Changed();
}

void Session::ChooseBlocks()
{
    if (running_ || Within())
        return;
    ShowInputCaptions({"Partition", "Load file giving the block\nof each landmark.", "Data",
                       "Load file containing\ncoordinate data for specimens", "Open partition file...",
                       "Open shape data file..."});
    controls_.SetCaption(Control::Openlinks2Menu, "Open links file...");
    // Has to be read before the mode changes. It tells whether the first input to be cleared is
    // dataset 1 or the variables.
    const bool wasShapeShape = ShapeShape();
    state_.options.mode = TAnalysisMode::Within;
    if (wasShapeShape)
        ResetData(1);
    else
        ResetVariables();
    ResetData(2);
    ResetPartition();
    Changed();
}

// --- input commands --------------------------------------------------------------------

std::string Session::FileDialogFolder(bool removeTrailing) const
{
    // The folder kept in the settings comes first, then the one of this session.
    std::string dir = settings_ ? settings_->ReadString("Files", "Directory", "") : "";
    if (dir.empty())
        dir = state_.DataDirectory;
    if (removeTrailing)
        dir = RemoveTrailingBackslash(dir);
    // With an error code is_directory answers false instead of throwing. A remembered folder that
    // has been removed or cannot be reached thus gives an empty string, and the dialog request
    // goes out without a folder.
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) ? dir : std::string();
}

// The loading commands call this before they read the file, so the folder is remembered even if
// the file turns out to be unusable. The setting is written at once, with the trailing slash from
// FolderOf.
void Session::RememberFolder(const std::string& path)
{
    state_.DataDirectory = FolderOf(path);
    if (settings_)
        settings_->WriteString("Files", "Directory", state_.DataDirectory);
}

// For a reader that returned without an error but also without data. The user sees the message as
// one text; the report gets it as three lines, with "File not read: " in front of the first and
// the path alone on the second.
void Session::ReportLoadedNothing(const std::string& path)
{
    const std::string message =
        "Nothing could be read from the file\n" + path + "\n(it is empty or ends before its first complete entry).";
    errors_.ShowError(message);
    for (const std::string& line : NotReadLines(message))
        Add(line);
}

// loaded is the dataset just read, or null when the variables were read. It settles whose labels
// are searched for duplicates.
void Session::ReportLabels(const TdataList* loaded, const std::string& path)
{
    const AnalysisState& s = state_;
    const std::string name = FileNameOnly(path);
    BlockLabels block1, block2;
    if (ShapeShape() ? s.Shape1.Data != nullptr : s.AllVariables != nullptr)
        block1 = ShapeShape() ? DatasetLabels(*s.Shape1.Data) : MatrixRowLabels(*s.AllVariables);
    if (s.Shape2.Data)
        block2 = DatasetLabels(*s.Shape2.Data);
    for (const std::string& line : DuplicateLabelLines(loaded ? DatasetLabels(*loaded) : block1, name))
        Add(line);
    // Labels can be compared once both blocks are there, so the mismatch lines come with the
    // second of the two files, in whichever order they are read.
    if (!block1.empty() && !block2.empty())
        for (const std::string& line : LabelMismatchLines(block1, FileNameOnly(ShapeShape() ? s.Shape1.FileName
                                                                                            : s.VarFileName),
                                                          block2, FileNameOnly(s.Shape2.FileName)))
            Add(line);
}

FileRequest Session::Block1Request() const
{
    if (Within())
        return {"Partition of the landmarks", kPartitionFilter, "", FileDialogFolder(true)};
    return {ShapeShape() ? "Shape dataset 1" : "Matrix of variables", ShapeShape() ? kDataFilter : kVariablesFilter,
            "", FileDialogFolder(true)};
}

void Session::LoadBlock1(const std::string& path)
{
    if (running_ || !controls_.CommandEnabled(Command::LoadBlock1))
        return;
    if (Within()) {
        RememberFolder(path);
        LoadPartitionCommand(path);
        Changed();
        return;
    }
    // Set for the variables and for shape dataset 1. A partition has left the method by now; its
    // path goes into PartitionFileName.
    state_.VarFileName = path;
    RememberFolder(path);
    Add("@H..... Read variables .....");
    if (ShapeShape()) {
        Add("Shape dataset 1 file: " + path);
        ReadShapeDataset(1, path);
    } else
        LoadVariablesFileCommand(path);
    Changed();
}

void Session::LoadVariablesFileCommand(const std::string& path)
{
    AnalysisState& s = state_;
    try {
        Add("Variable file: " + path);
        // The old variables go before the new file is opened, so a file that cannot be read leaves
        // no variables, not the previous ones under a new name.
        ResetVariables();
        // An empty result means that the file held no complete entry. Errors in the file arrive as
        // exceptions and are dealt with below.
        std::optional<VariablesFile> read = LoadVariablesFile(path, errors_, progress_);
        if (!read) {
            ReportLoadedNothing(path);
            return;
        }
        // AllVariables keeps the columns of the file as read, while Variables holds the selection
        // in force. SelectVariables builds the second from the first, so a narrower choice loses
        // nothing.
        s.AllVariables = std::move(read->AllVariables);
        s.VarLabels = std::move(read->VarLabels);
        s.Variables = std::move(read->Variables);
        s.options.selectedVariables = std::move(read->SelectedVars);
        s.nVarsInFile = s.nVars = s.AllVariables->nCols();
        s.nSpecimens = s.Variables->nRows();
        if (s.Variables->nCols() == 1) {
            Add(Format("There are %d specimens and 1 variable.", s.nSpecimens));
            controls_.SetCaption(Control::Var_lab2, Format("1 variable for %d specimens", s.nSpecimens));
        } else {
            Add(Format("There are %d specimens and %d variables.", s.Variables->nRows(), s.Variables->nCols()));
            controls_.SetCaption(Control::Var_lab, FileNameOnly(path));
            controls_.SetCaption(Control::Var_lab2, Format("%d variables for %d specimens", s.nVars, s.nSpecimens));
        }
        for (const std::string& note : read->nameNotes)
            Add(note);
        ReportLabels(nullptr, path);
        Add(" ");
        // The superimposition does not depend on the variables and stays. The partial warps are
        // asked for again, and that step compares the number of specimens with the rows of the new
        // variables.
        ResetToConsensus();
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        for (const std::string& line : NotReadLines(e))
            Add(line);
    }
}

namespace {

// "5, 7" or "10, 10 and 10": the landmark counts of the blocks.
std::string BlockSizes(const LandmarkPartition& p)
{
    std::string text;
    for (int b = 0; b < p.nBlocks(); ++b) {
        // The last separator is the word: for three blocks, b = 1 adds ", " and b = 2 adds " and
        // ". A single block gets none.
        if (b > 0)
            text += b + 1 == p.nBlocks() ? " and " : ", ";
        text += std::to_string(p.blocks[static_cast<std::size_t>(b)].size());
    }
    return text;
}

} // namespace

void Session::LoadPartitionCommand(const std::string& path)
{
    AnalysisState& s = state_;
    // Drops the old partition, the pair and the PLS before reading, so a file that is refused
    // leaves the mode without a partition.
    ResetPartition();
    Add("@H..... Read partition .....");
    Add("Partition file: " + path);
    try {
        // Without data the file is checked for its form and rules; the
        // landmark count is checked as the data are read.
        auto partition = std::make_shared<const LandmarkPartition>(
            ReadPartitionFile(path, s.Shape2.Data ? s.Shape2.nLM : 0));
        // Refers to the partition itself, not to the pointer, so it stays valid when the pointer
        // is moved into the state on the next line.
        const LandmarkPartition& p = *partition;
        s.partition = std::move(partition);
        s.PartitionFileName = path;
        Add(Format("There are %d blocks with %s landmarks.", p.nBlocks(), BlockSizes(p)));
        // In blockOf a 0 marks a landmark that belongs to no block.
        const auto none = std::count(p.blockOf.begin(), p.blockOf.end(), 0);
        if (s.Shape2.Data && none > 0)
            Add(Format(none == 1 ? "%d landmark is in no block." : "%d landmarks are in no block.",
                       static_cast<int>(none)));
        Add(" ");
        controls_.SetCaption(Control::Var_lab, FileNameOnly(path));
        controls_.SetCaption(Control::Var_lab2, Format("%d blocks of %s landmarks", p.nBlocks(), BlockSizes(p)));
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        ResetPartition();
    }
}

// Takes a partition as a value instead of reading it. Everything is checked before anything is
// altered, so a refusal leaves the present partition, pair and PLS as they were. An empty source
// means that there is no file behind it, which FitPartitionToData has to know later.
bool Session::UsePartition(LandmarkPartition partition, const std::string& source, int pair1, int pair2)
{
    AnalysisState& s = state_;
    if (running_ || !Within() || !controls_.CommandEnabled(Command::LoadBlock1))
        return false;
    // Counted here because partition is moved from further down.
    const int K = partition.nBlocks();
    // The pair is stored with the smaller number first: 3 and 1 become 1 and 3. With this order, i
    // < 1 and j > K are enough to check both ends of the range.
    const int i = std::min(pair1, pair2), j = std::max(pair1, pair2);
    if (!s.Shape2.Data || static_cast<int>(partition.blockOf.size()) != s.Shape2.nLM) {
        errors_.DefaultError("The partition does not cover the landmarks of the data.");
        return false;
    }
    if (i < 1 || j > K || i == j) {
        errors_.DefaultError(Format("Choose two different blocks of 1 to %d.", K));
        return false;
    }
    // The reset puts the pair back to 1 and 2, so the new pair has to be written after it.
    ResetPartition();
    s.partition = std::make_shared<const LandmarkPartition>(std::move(partition));
    s.PartitionFileName = source;
    s.options.pair1 = i;
    s.options.pair2 = j;
    const LandmarkPartition& p = *s.partition;
    controls_.SetCaption(Control::Var_lab, source.empty() ? std::string("Partition") : FileNameOnly(source));
    controls_.SetCaption(Control::Var_lab2, Format("%d blocks of %s landmarks", p.nBlocks(), BlockSizes(p)));
    Changed();
    return true;
}

// Called when a data file has been read. A partition loaded earlier may have been read without
// knowing the number of landmarks, or for other data. If it does not fit, its file is read again
// with the present number, and a file that fails this costs the partition.
void Session::FitPartitionToData()
{
    AnalysisState& s = state_;
    if (!Within() || !s.partition || !s.Shape2.Data || s.PartitionFits())
        return;
    const std::string path = s.PartitionFileName;
    // A partition given as a value has no file to read it again from.
    if (path.empty()) {
        ResetPartition();
        return;
    }
    // The PLS is dropped after the file has been read, not before; on failure ResetPartition drops
    // it. On success the pair chosen earlier stays.
    try {
        auto partition = std::make_shared<const LandmarkPartition>(ReadPartitionFile(path, s.Shape2.nLM));
        PLSOutdated();
        s.partition = std::move(partition);
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        ResetPartition();
    }
}

void Session::ReadShapeDataset(int dataset, const std::string& path)
{
    AnalysisState& s = state_;
    ShapeBlock& block = s.Shape(dataset);
    // The links of the dataset the file replaces stay when they fit it.
    const std::shared_ptr<const Tmatrix> previousLinks = block.nLinks > 0 ? block.Links : nullptr;
    // Pointer and count are both taken before ResetData clears them. The shared pointer keeps the
    // matrix alive through the reset, so it can be handed back without a copy.
    const int previousCount = block.nLinks;
    try {
        ResetData(dataset);
        block.FileName = path;
        const DatasetReadOptions options{state_.options.curvesAsLandmarks};
        LoadedDataset loaded = dataset == 1 ? LoadDataset1(path, errors_, progress_, options)
                                            : LoadDataset2(path, errors_, progress_, options);
        // Stored before the check of loaded.read, hence the second ResetData when nothing was
        // read.
        block.Data = std::move(loaded.data);
        if (!loaded.read) {
            ResetData(dataset);
            ReportLoadedNothing(path);
            if (previousLinks)
                Add(Format("The %d links of data %d are dropped with it.", previousCount, dataset));
            return;
        }
        block.nLM = loaded.nLM;
        s.nSpecimens = loaded.nSpecimens;
        Add(Format(dataset == 1 ? "There are %d specimens with %d landmarks in data 1"
                                : "There are %d specimens with %d landmarks in data 2.",
                   s.nSpecimens, block.nLM));
        // Needs Data in place, as the comparison of the two blocks takes its labels from the state
        // and not from the argument.
        ReportLabels(block.Data.get(), path);
        Add(" ");
        controls_.SetCaption(dataset == 1 ? Control::Var_lab : Control::Data2_lab, FileNameOnly(path));
        controls_.SetCaption(dataset == 1 ? Control::Var_lab2 : Control::Data2_lab2,
                             Format("%d specimens with %d landmarks", s.nSpecimens, block.nLM));
        // This and the next check throw into the handler of this same method, which shows the
        // message, notes the file as not read and clears the dataset again. The line with the
        // counts is in the report by then and stays there.
        if (s.nSpecimens < 2)
            throw EzelException("Need at least two specimens!");
        if (block.nLM < 3)
            throw EzelException("Need at least three landmarks!");
        offered_.superimpositionChoices = true;
        if (previousLinks) {
            const int highest = HighestLinkedLandmark(*previousLinks);
            // Links that name landmark 12 at most are kept for a file with 12 landmarks and
            // dropped for one with 11. Only the numbers are compared, not what the landmarks stand
            // for.
            if (highest <= block.nLM) {
                block.Links = previousLinks;
                block.nLinks = previousCount;
                Add(Format("The %d links of data %d are kept: the new file has the landmarks they join.",
                           previousCount, dataset));
            } else {
                Add(Format("The %d links of data %d are dropped: they join landmark %d, the new file has %d "
                           "landmarks.",
                           previousCount, dataset, highest, block.nLM));
            }
            Add(" ");
        }
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        for (const std::string& line : NotReadLines(e))
            Add(line);
        ResetData(dataset);
        if (previousLinks)
            Add(Format("The %d links of data %d are dropped with it.", previousCount, dataset));
    }
}

FileRequest Session::BeginLoadData2()
{
    // The labels of the dataset clear as its dialog opens.
    if (!running_ && controls_.CommandEnabled(Command::LoadData2)) {
        controls_.SetCaption(Control::Data2_lab, "");
        controls_.SetCaption(Control::Data2_lab2, "");
        Changed();
    }
    return {"Shape data file", kDataFilter, "", FileDialogFolder(true)};
}

void Session::LoadData2(const std::string& path)
{
    if (running_ || !controls_.CommandEnabled(Command::LoadData2))
        return;
    AnalysisState& s = state_;
    s.Shape2.FileName = path;
    RememberFolder(path);
    s.DataDirectory = RemoveTrailingBackslash(s.DataDirectory);
    Add("@H..... Read second data file .....");
    Add("Data file: " + path);
    ReadShapeDataset(2, path);
    // Must follow the read, which sets the number of landmarks. After a failed read there is no
    // data, so this returns at once and the partition waits for the next file.
    FitPartitionToData();
    Changed();
}

bool Session::LinksOffered(int dataset) const
{
    Control item = dataset == 1 ? Control::Openlinks1Menu : Control::Openlinks2Menu;
    // Visibility counts as well as the enabled state: the item for dataset 1 is hidden, not
    // disabled, outside the mode with two shape datasets.
    return !running_ && controls_.Enabled(item) && controls_[item].visible;
}

FileRequest Session::LinksRequest(int dataset)
{
    if (LinksOffered(dataset))
        state_.DataDirectory = FileDialogFolder(true);
    return {Format("Link file %d", dataset), "QMT files (*.QMT)|*.QMT", "QMT", state_.DataDirectory};
}

void Session::ForgetLinks(int dataset)
{
    if (!LinksOffered(dataset))
        return;
    ShapeBlock& b = state_.Shape(dataset);
    // No stage is dropped when links change, here or in OpenLinks, so results already computed
    // stay current.
    b.nLinks = 0;
    b.Links.reset();
    Changed();
}

void Session::OpenLinks(int dataset, const std::string& path)
{
    if (!LinksOffered(dataset))
        return;
    AnalysisState& s = state_;
    ShapeBlock& b = s.Shape(dataset);
    std::shared_ptr<const Tmatrix>& links = b.Links;
    int& nLinks = b.nLinks;
    s.LinksFileName = path;
    RememberFolder(path);
    try {
        // The old links go first, so a file that fails leaves the dataset without links.
        links.reset();
        // Without data the landmark count is given as 0. Links may thus be read before their
        // dataset; ReadShapeDataset compares them with the landmarks once the data arrive.
        links = ReadLinksFile(path, errors_, b.Data ? b.nLM : 0);
        nLinks = links ? links->nRows() : 0;
        Add(Format(dataset == 1 ? "Links 1 read from file: %s" : "Links 2 read from file: %s", path));
        Add(Format("  %d links read", nLinks));
    } catch (const std::exception& e) {
        links.reset();
        nLinks = 0;
        errors_.DefaultError(e.what());
        for (const std::string& line : NotReadLines(e))
            Add(line);
    }
    Changed();
}

std::optional<VariableChoices> Session::VariableSelectionRequest()
{
    if (running_ || !controls_.Enabled(Control::SelectVarsMenu) || !state_.VarLabels)
        return std::nullopt;
    // The results a new selection replaces are no longer shown while the
    // user chooses.
    ui_.CloseViews(Stage::PLS);
    // Closing the views has dropped no result. That happens in SelectVariables, once a valid
    // choice has been made, so a dialog that is given up leaves the PLS current.
    return CurrentVariableChoices();
}

VariableChoices Session::CurrentVariableChoices() const
{
    VariableChoices choices;
    if (!state_.VarLabels)
        return choices;
    // Bounded by the labels as well as by the count, in case there are fewer labels than
    // variables. Variables are numbered from 1 in selectedVariables and labels from 0, hence i +
    // 1.
    for (int i = 0; i < state_.nVarsInFile && i < static_cast<int>(state_.VarLabels->size()); ++i) {
        choices.labels.push_back((*state_.VarLabels)[static_cast<std::size_t>(i)]);
        choices.selected.push_back(state_.options.selectedVariables.count(i + 1) > 0);
    }
    return choices;
}

void Session::SelectVariables(const std::vector<int>& chosen)
{
    AnalysisState& s = state_;
    if (running_ || !s.AllVariables || !s.VarLabels)
        return;
    Add(" ");
    Add("@HSelected indep. vars.:");
    std::vector<int> numbers;
    std::string text;
    // Numbers outside the file are passed over. The remaining ones keep the order in which they
    // were given, and this becomes the order of the columns: 3 and 1 put variable 3 in the first
    // column.
    for (int number : chosen) {
        if (number < 1 || number > s.nVarsInFile || number > s.AllVariables->nCols())
            continue;
        numbers.push_back(number);
        // A long list is spread over several report lines. The length is tested before the next
        // label is added, so a line is written once it has passed 50 characters, and after the
        // loop text still holds at least one label.
        if (text.size() > 50) {
            Add(text);
            text.clear();
        }
        text += (*s.VarLabels)[static_cast<std::size_t>(number - 1)] + ",";
    }
    if (numbers.empty()) {
        // The previous selection stays in force, so the variables block and
        // the selection never disagree.
        Add("No indep. vars. landmarks selected!");
        errors_.DefaultError("Must select at least one\nvariable.");
        return;
    }
    // Takes off the comma behind the last label. The string cannot be empty here: a valid number
    // adds its label after any clearing. Lines already written keep their comma, as the list goes
    // on.
    text.pop_back();
    Add(text);
    s.options.selectedVariables = std::set<int>(numbers.begin(), numbers.end());
    s.nVars = static_cast<int>(numbers.size());
    // The partial warps do not use the variables and stay current; the PLS alone has to be
    // repeated.
    PLSOutdated();
    auto vars = std::make_unique<Tmatrix>("Variables", Tkind::Rectangular, s.AllVariables->nRows(), s.nVars);
    auto labels = std::make_unique<LabelList>();
    for (int c = 0; c < s.nVars; ++c) {
        // src counts columns of the file from 1, as Getij does; the label list counts from 0.
        int src = numbers[static_cast<std::size_t>(c)];
        for (int r = 1; r <= s.AllVariables->nRows(); ++r)
            vars->Putij(r, c + 1, s.AllVariables->Getij(r, src));
        labels->push_back((*s.VarLabels)[static_cast<std::size_t>(src - 1)]);
    }
    vars->ColLabs = std::move(labels);
    s.Variables = std::move(vars);
    Changed();
}

// --- computations ------------------------------------------------------------------------

void Session::RequireTwoDimensions(const TdataList* data, const std::string& fileName) const
{
    // A missing dataset passes. The check belongs to the partial warps and not to the
    // superimposition, so three-dimensional data can be superimposed and are refused here. It runs
    // on the worker, and its exception reaches the user through RunStage.
    if (!data)
        return;
    for (const auto& specimen : *data)
        if (specimen->nDims() != 2)
            throw EzelException("Partial warps and PLS need two-dimensional landmarks;\n" + fileName +
                                "\nholds three-dimensional ones (LM3= or DIM=3).");
}

// Runs a computation on a worker thread; see long_work.h. What it raises
// is raised again here once everything it produced has been delivered.
bool Session::ComputeOffThread(const Computation& compute)
{
    // The front end offers a way to stop the work while it runs.
    struct CancelOffer {
        // Withdraws the offer in its destructor, so the front end stops offering a cancel when
        // this method is left by an exception as well.
        SessionUi& ui;
        explicit CancelOffer(SessionUi& u) : ui(u) { ui.OfferCancel(true); }
        ~CancelOffer() { ui.OfferCancel(false); }
        CancelOffer(const CancelOffer&) = delete;
        CancelOffer& operator=(const CancelOffer&) = delete;
    } offer(ui_);
    // Clears a request left over from before, which would otherwise stop this computation at its
    // first check.
    cancel_ = false;
    WorkEvents events;
    // A front end that learns of the request at its progress points (the
    // command line's signals) is asked after every delivery.
    events.SetAfterDelivery([this] {
        if (progress_.Canceled())
            cancel_ = true;
    });
    QueuedProgress progress(events, progress_, cancel_);
    QueuedErrors errors(events, errors_);
    const AddProc report = QueuedReport(events, report_);
    std::exception_ptr failure;
    bool canceled = false;
    // The gauge and the busy cursor show for the whole computation, from its
    // first moment, whatever its stages show in between.
    GaugeGuard gauge(progress_);
    BusyGuard busy(progress_);
    // Exceptions must not leave the function that the worker runs, so they are caught inside it
    // and carried across in locals. Those locals are captured by reference and read right after
    // the call, so RunLongWork must not return before the work has ended.
    ui_.RunLongWork(events, [&] {
        try {
            compute(progress, errors, report);
        } catch (const OperationCanceled&) {
            // Stopping is told apart from failing: it sets a flag, raises no message, and makes
            // this method return false.
            canceled = true;
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Cleared on this side too, before a failure is raised, so that the request ends with the
    // computation it was meant for.
    cancel_ = false;
    if (failure)
        std::rethrow_exception(failure);
    if (canceled) {
        // The lines written so far stay; nothing of the state has changed.
        Add("@H..... Cancelled .....");
        return false;
    }
    return true;
}

// The frame shared by the computations. begin writes the heading and may refuse, compute does the
// work and may touch nothing but its own results, and end receives the outcome and alters the
// state.
void Session::RunStage(const StageCommand& command)
{
    // offered was worked out as the command was put together, before RunGuard raised running_.
    // Evaluated any later, its test of running_ would refuse the very run it belongs to.
    if (!command.offered)
        return;
    RunGuard run(*this);
    // A refusal by begin skips end as well, so begin has to show its own message and drop what is
    // out of date. The guard still refreshes the controls.
    if (!command.begin())
        return;
    Outcome outcome = Outcome::Done;
    try {
        if (!ComputeOffThread(command.compute))
            outcome = Outcome::Cancelled;
    } catch (const std::exception& e) {
        ReportException(errors_, e);
        outcome = Outcome::Failed;
    }
    // Called for each of the three outcomes, with running_ still set. The guard derives the
    // controls after it and so sees the new state.
    command.end(outcome);
}

void Session::Consensus()
{
    if (Within())
        return ConsensusWithin();
    AnalysisState& s = state_;
    const AnalysisOptions& o = s.options;
    const bool ss = ShapeShape();
    const ConsensusOptions options{o.projection, o.scaling, o.alignReference, o.flip180};
    // One dataset's superimposition, computed on the worker.
    struct Superimposed {
        // Set last by superimpose. A dataset that failed or was never reached keeps it false and
        // is not stored.
        bool done = false;
        Superimposition result;
    };
    Superimposed one, two;
    // Always the full computation for every dataset of the mode, so the same
    // files and options give the same numbers whatever was loaded before.
    // The superimposition normalises its input in place; it works on a copy
    // so that the data stay as read and a repeated run starts from exactly
    // the same numbers.
    auto superimpose = [&](const TdataList& data, Superimposed& out, Progress& progress, const AddProc& report) {
        std::unique_ptr<TdataList> work;
        // Takes a fresh copy for each run, so the const data in the state are what the next run
        // starts from too.
        data.CopyTo(work);
        out.result = RunReported<Superimposition>(
            [&] { return ComputeConsensus(*work, options, progress); },
            [&](const Superimposition& v) { ReportConsensus(v, options, report); });
        out.done = true;
    };
    RunStage({
        !running_ && controls_.CommandEnabled(Command::Consensus) && s.Shape2.Data && (!ss || s.Shape1.Data),
        [&] {
            Add("@H..... Compute consensus .....");
            Add(ScalingMethodText(o.scaling));
            Add(ProjectionMethodText(o.projection));
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            if (ss) {
                superimpose(*s.Shape1.Data, one, progress, report);
                CancelPoint(progress);
            }
            superimpose(*s.Shape2.Data, two, progress, report);
            CancelPoint(progress);
        },
        [&](Outcome outcome) {
            // Leaves the old results in force, and discards a dataset that was already finished in
            // this run.
            if (outcome == Outcome::Cancelled)
                return;
            // A dataset superimposed before another failed keeps its result.
            ConsensusOutdated();
            // The old results were dropped just before; the other way round the drop would take
            // the new ones with it. Outside the mode with two shape datasets, one is never
            // computed and Shape1 gets nothing.
            for (auto [from, to] : {std::pair{&one, &s.Shape1}, std::pair{&two, &s.Shape2}})
                if (from->done)
                    to->superimposition = std::make_shared<const Superimposition>(std::move(from->result));
            if (outcome == Outcome::Done)
                ui_.Focus(Control::PartialWarpsBtn);
        },
    });
}

void Session::PartialWarps()
{
    AnalysisState& s = state_;
    const bool ss = ShapeShape();
    const PartialWarpsOptions options{s.options.uniformMethod, s.options.alpha};
    std::optional<PartialWarpsResult> one, two;
    // A failure of the computation itself is shown where it happens, after
    // the lines it got to, and gives no result.
    auto compute = [&](const Superimposition& superimposed, std::optional<PartialWarpsResult>& out,
                       Progress& progress, ErrorSink& errors, const AddProc& report) {
        // An EzelException ends here and not in RunStage. The outcome stays Done and out stays
        // empty, so the code after this has to test the result itself. Other exceptions, the one
        // for a cancel among them, pass through.
        try {
            out = RunReported<PartialWarpsResult>(
                [&] { return ComputePartialWarps(*superimposed.aligned, *superimposed.consensus, options, progress); },
                [&](const PartialWarpsResult& v) { ReportPartialWarps(v, report); });
        } catch (const EzelException& e) {
            errors.ShowError(e.what());
        }
    };
    // Both superimpositions are there while the command is offered.
    const Superimposition* superimposed1 = s.Shape1.superimposition.get();
    const Superimposition* superimposed2 = s.Shape2.superimposition.get();
    // Filled by begin and read again by end, so both use the count that was checked.
    int aligned2 = 0;
    RunStage({
        !running_ && controls_.CommandEnabled(Command::PartialWarps) && s.ConsensusCurrent(),
        [&] {
            ui_.CloseViews(Stage::PLS);
            Add("@H..... Partial warps .....");
            // The partial warps of the datasets of the mode are computed
            // anew: the old ones go as soon as the new ones are there, or the
            // computation failed.
            aligned2 = superimposed2->aligned->Count();
            // The two shape blocks are paired specimen by specimen, so 30 against 28 is refused
            // here before any work is done. Partial warps from an earlier run are dropped with the
            // refusal.
            if (ss && superimposed1->aligned->Count() != aligned2) {
                WarpsOutdated();
                errors_.DefaultError("Number of specimens in data1\nand data2 do not match!");
                return false;
            }
            // Variables may still be missing at this point; the partial warps do not need them. If
            // they are there, their rows must match the specimens.
            if (!ss && s.Variables && s.Variables->nRows() != aligned2) {
                WarpsOutdated();
                s.nVars = s.Variables->nCols();
                errors_.DefaultError("Number of specimens in data\nand in variables do not match!");
                return false;
            }
            return true;
        },
        [&](Progress& progress, ErrorSink& errors, const AddProc& report) {
            if (ss) {
                RequireTwoDimensions(superimposed1->aligned.get(), s.Shape1.FileName);
                RequireTwoDimensions(superimposed2->aligned.get(), s.Shape2.FileName);
                compute(*superimposed1, one, progress, errors, report);
                // After a failure in dataset 1 the second is not tried, since no PLS could follow
                // from it alone.
                if (!one)
                    return;
                CancelPoint(progress);
            } else {
                RequireTwoDimensions(superimposed2->aligned.get(), s.Shape2.FileName);
            }
            compute(*superimposed2, two, progress, errors, report);
            CancelPoint(progress);
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            WarpsOutdated();
            if (ss) {
                s.nSpecimens = aligned2;
            } else if (s.Variables) {
                s.nVars = s.Variables->nCols();
                s.nSpecimens = s.Variables->nRows();
            }
            // A dataset computed before another failed keeps its result.
            for (auto [from, to] : {std::pair{&one, &s.Shape1}, std::pair{&two, &s.Shape2}})
                if (*from)
                    to->warps = std::make_shared<const PartialWarpsResult>(std::move(**from));
            // Done alone does not prove success, because compute swallows an EzelException after
            // showing it. Without the second test the focus would move to a step that has no
            // input.
            if (outcome == Outcome::Failed || !two)
                return;
            // The next step is the PLS when block 1 is available, and otherwise reading the
            // variables.
            ui_.Focus(ss || s.Variables ? Control::PLSBtn : Control::ReadVariables1Btn);
            // Takes away the choices of scaling and projection until ReadShapeDataset gives them
            // back.
            offered_.superimpositionChoices = false;
        },
    });
}

// Called when a PLS has been stored. In between, the captions may name an earlier pair, but
// SetPair drops the PLS and these items are disabled without one, so an outdated caption cannot be
// used.
void Session::SetResultSaveCaptions()
{
    if (Within()) {
        const int i = state_.options.pair1, j = state_.options.pair2;
        controls_.SetCaption(Control::SaveVariablesVectorsMenu, Format("Block %d vectors...", i));
        controls_.SetCaption(Control::SaveShapeVectorsMenu, Format("Block %d vectors...", j));
        controls_.SetCaption(Control::SaveProjectionsofvariablesMenu, Format("Projections of block %d...", i));
        controls_.SetCaption(Control::SaveProjectionsofshapesMenu, Format("Projections of block %d...", j));
        return;
    }
    const bool ss = ShapeShape();
    controls_.SetCaption(Control::SaveVariablesVectorsMenu, ss ? "Shape1 vectors..." : "Variable vectors...");
    controls_.SetCaption(Control::SaveShapeVectorsMenu, ss ? "Shape2 vectors..." : "Shape vectors...");
    controls_.SetCaption(Control::SaveProjectionsofvariablesMenu,
                         ss ? "Projections of shape1..." : "Projections of variables...");
    controls_.SetCaption(Control::SaveProjectionsofshapesMenu,
                         ss ? "Projections of shape2..." : "Projections of shapes...");
}

void Session::PLS()
{
    // This test has to come before the next one. Groups can be in force in this mode too, and
    // PLSWithin takes them up through CurrentWithinOptions, not by the path for adjusted blocks.
    if (Within())
        return PLSWithin();
    if (state_.AdjustedBlocks())
        return AdjustedPLS();
    AnalysisState& s = state_;
    const bool ss = ShapeShape();
    // Both pointers are null while their input is missing, which the command's offered condition
    // tests. They stay valid during the work, because the state is not altered until end.
    const Tmatrix* source1 = ss ? (s.Shape1.warps ? s.Shape1.warps->W.get() : nullptr) : s.Variables.get();
    const Tmatrix* W2 = s.Shape2.warps ? s.Shape2.warps->W.get() : nullptr;
    const AnalysisOptions& o = s.options;
    const PlsOptions options{o.mode, o.standardizeVariables, o.standardizeWarps, o.IncludesUniform(),
                             o.detailedListing, o.alpha};
    // Everything the PLS computes, filled on the worker.
    struct Results {
        // Set after the last step, so end can tell a complete set of results from one that stopped
        // halfway.
        bool done = false;
        std::optional<BlockPreparation> prepared;
        BlockStatisticsOut stats;
        TwoBlockPLSResult pls;
        ScoreStatistics scores;
    };
    Results r;
    RunStage({
        !running_ && controls_.CommandEnabled(Command::PLS) && source1 && W2,
        [&] {
            ui_.CloseViews(Stage::PLS);
            Add("@H..... Compute PLS .....");
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            // Row i of one block and row i of the other must be the same specimen, so unequal
            // counts end the run as a failure, which also drops an earlier PLS.
            if (source1->nRows() != W2->nRows())
                throw EzelException(ss ? "Number of specimens in data1\nand data2 do not match!"
                                       : "Number of specimens in data\nand in variables do not match!");
            // A dimension count of 0 asks for no particular number. What comes back in nDims is
            // the number the blocks allow, and the steps below use that one.
            r.prepared = PrepareBlocks({*source1, *W2, source1->nRows(), o.dimensions}, options);
            BlockPreparation& b = *r.prepared;
            CancelPoint(progress);
            r.stats = RunReported<BlockStatisticsOut>(
                [&] { return BlockStatistics(*b.Block1, *b.Block2, b.standardize, options, progress); },
                [&](const BlockStatisticsOut& v) { ReportBlockStatistics(v, options, report); });
            CancelPoint(progress);
            r.pls = RunReported<TwoBlockPLSResult>(
                [&] {
                    // Block 1 of Var/Shape holds the variables, not warps.
                    return TwoBlockPLS(*r.stats.AllCovariances,
                                       {b.p, b.q, b.nDims, b.nLargerBlock, options.ShapeShape(), true}, options,
                                       progress);
                },
                [&](const TwoBlockPLSResult& v) { ReportTwoBlockPLS(v, options, report); });
            CancelPoint(progress);
            // Projects the specimens with the vectors of the decomposition above, so it has to
            // follow it.
            r.scores = ComputeScores(*b.Block1, *b.Block2, *r.pls.Vectors1, *r.pls.Vectors2, o.mode, progress);
            ReportScoreStatistics(r.scores, o.mode, report);
            CancelPoint(progress);
            r.done = true;
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            PLSOutdated();
            // The number of dimensions used is the one the blocks allowed,
            // even when a later step failed.
            if (r.prepared)
                s.options.dimensions = r.prepared->nDims;
            if (outcome == Outcome::Failed || !r.done)
                return;
            // Moves the parts out of r, which is why the number of dimensions was taken from
            // prepared before this. The stored result is const and shared, so later readers cannot
            // alter it.
            s.pls = std::make_shared<const PlsResult>(
                PlsResult{std::move(*r.prepared), std::move(r.stats), std::move(r.pls), std::move(r.scores)});
            SetResultSaveCaptions();
            ui_.Focus(Control::CorrVectBtn);
        },
    });
}

void Session::PermutationTests()
{
    if (Within())
        return PermutationTestsWithin();
    AnalysisState& s = state_;
    // The test draws from a copy of the generator, which replaces it only
    // when the test has run: a cancelled test leaves the generator as it was.
    RandomGenerator generator = generator_;
    PermutationResult result;
    // Group-centred blocks are permuted only within their groups.
    PermutationOptions restriction;
    // Without groups in force the restriction keeps its default, and specimens are permuted
    // freely.
    if (s.WithinGroups())
        restriction.groupOf = s.groups->groups.groupOf;
    RunStage({
        !running_ && controls_.CommandEnabled(Command::PermutationTests) && s.pls,
        [&] {
            Add(s.WithinGroups() ? "@H..... Permutation tests within groups ....." : "@H..... Permutation tests .....");
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            const PlsResult& pls = *s.pls;
            const BlockPreparation& b = pls.blocks;
            result = RunReported<PermutationResult>(
                [&] {
                    // The namespace has to be written out: inside the class, the member of the
                    // same name hides the function that does the computing.
                    return korvane::PermutationTests({*b.Block1, *b.Block2, *pls.statistics.AllCovariances,
                                                      b.Block1->nCols(), b.Block2->nCols(), b.nLargerBlock,
                                                      s.options.ShapeShape(), true},
                                                     s.options.dimensions, s.options.permutations, generator, progress,
                                                     restriction);
                },
                [&](const PermutationResult& v) { ReportPermutationTests(v, report); });
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            // A failed test has drawn too.
            generator_ = generator;
            // The earlier test, if there is one, stays in the state, because the drop comes after
            // this line.
            if (outcome == Outcome::Failed)
                return;
            // The extended statistics go: their permutation figures were
            // those of the previous test.
            s.Drop(Stage::PermutationTest);
            s.permutations = std::make_shared<const PermutationResult>(std::move(result));
        },
    });
}

// --- blocks of one configuration ------------------------------------------------------
//
// The report of the three commands is the command line's for the same files
// and options: the heading and the superimposition (Consensus), the blocks
// and their PLS (PLS), the permutation test, each written by the same
// functions.

WithinOptions Session::CurrentWithinOptions() const
{
    // Gathers the settings that the three commands for blocks of one configuration share. Each
    // takes its own copy as it starts, and the copy is what its heading, its computation and its
    // report use.
    const AnalysisOptions& o = state_.options;
    WithinOptions w;
    w.consensus = {o.projection, o.scaling, o.alignReference, o.flip180};
    w.nDims = o.dimensions;
    w.pair1 = o.pair1;
    w.pair2 = o.pair2;
    w.detailedListing = o.detailedListing;
    // Group numbers and group count are filled in together. Without groups the count keeps its
    // default, and the callers take a count above 0 as the sign that groups are in force.
    if (state_.WithinGroups()) {
        w.groupOf = state_.groups->groups.groupOf;
        w.nGroups = state_.groups->groups.nGroups();
    }
    return w;
}

void Session::ConsensusWithin()
{
    AnalysisState& s = state_;
    const WithinOptions within = CurrentWithinOptions();
    const ConsensusOptions options = within.consensus;
    std::optional<JointSuperimposition> joint;
    RunStage({
        !running_ && controls_.CommandEnabled(Command::Consensus) && s.Shape2.Data,
        [&] {
            ReportWithinHeading(options, report_, within.nGroups,
                                within.nGroups > 0 ? s.groups->groups.column : std::string());
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            // The superimposition is reported once it has finished, as the
            // analysis of the command line reports it.
            try {
                joint = SuperimposeJointly(*s.Shape2.Data, options, progress);
            } catch (const StageStopped<Superimposition>& stopped) {
                // Passes the underlying cause on, so that RunStage sees a cancel or an error as
                // usual. joint is still empty at this point and is dereferenced below, so this
                // call must not return.
                stopped.RaiseCause();
            }
            CancelPoint(progress);
            ReportConsensus(joint->superimposition, options, report);
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            ConsensusOutdated();
            if (outcome == Outcome::Failed || !joint)
                return;
            // Stored first, because the superimposition set below is an aliasing pointer: it
            // points at a member of the joint result and shares its ownership. The joint result
            // thus lives as long as either pointer does.
            s.joint = std::make_shared<const JointSuperimposition>(std::move(*joint));
            // The projected fit is read as any dataset's superimposition.
            s.Shape2.superimposition = std::shared_ptr<const Superimposition>(s.joint, &s.joint->superimposition);
            ui_.Focus(Control::PLSBtn);
        },
    });
}

void Session::PLSWithin()
{
    AnalysisState& s = state_;
    const WithinOptions options = CurrentWithinOptions();
    std::optional<WithinAnalysis> analysis;
    RunStage({
        !running_ && controls_.CommandEnabled(Command::PLS) && s.joint && s.PartitionFits(),
        [&] {
            // The blocks' account continues the superimposition's section
            // under its heading, as on the command line.
            ui_.CloseViews(Stage::PLS);
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            // Refused as on the command line, rather than left out unsaid.
            if (s.options.sizeCorrect)
                throw EzelException("Size correction does not apply to blocks of one configuration.");
            // The analysis works on a copy of the joint superimposition. The one in the state
            // stays for the next PLS, for instance with another pair or another number of
            // dimensions, without superimposing again.
            analysis = AnalyseWithin(CopyOf(*s.joint), s.partition->blocks, options, progress);
            ReportWithinBlocks(*analysis, options, report);
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            PLSOutdated();
            if (outcome == Outcome::Failed || !analysis)
                return;
            // Read before analysis is moved from on the next line. As in the other modes, the
            // number stored is the one really used, not the one asked for.
            s.options.dimensions = analysis->pls.blocks.nDims;
            s.within = std::make_shared<const WithinAnalysis>(std::move(*analysis));
            // The pair's PLS is read as any PLS result: scores, vectors,
            // correlations and their saves.
            s.pls = std::shared_ptr<const PlsResult>(s.within, &s.within->pls);
            SetResultSaveCaptions();
            ui_.Focus(Control::CorrVectBtn);
        },
    });
}

void Session::PermutationTestsWithin()
{
    AnalysisState& s = state_;
    const WithinOptions options = CurrentWithinOptions();
    const WithinTestOptions test{s.options.refit, s.options.permutations, 0};
    // As the other tests: a copy of the generator replaces it only when the
    // test has run.
    RandomGenerator generator = generator_;
    std::optional<WithinPermutationResult> result;
    RunStage({
        !running_ && controls_.CommandEnabled(Command::PermutationTests) && s.within,
        [&] {
            ReportWithinTestHeading(report_, options.nGroups > 0);
            return true;
        },
        [&](Progress& progress, ErrorSink&, const AddProc& report) {
            // Draws from the copy of the generator. The session's own is replaced in end, after a
            // failure too, but not after a cancel.
            result = WithinPermutationTest(*s.within, options, test, generator, progress);
            ReportWithinPermutationTest(*result, *s.within, report);
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::Cancelled)
                return;
            generator_ = generator;
            if (outcome == Outcome::Failed || !result)
                return;
            s.Drop(Stage::PermutationTest);
            s.withinTest = std::make_shared<const WithinPermutationResult>(std::move(*result));
            // Shares ownership with withinTest and points at its part for the axes, so code that
            // reads permutations need not know which of the two tests was run.
            s.permutations = std::shared_ptr<const PermutationResult>(s.withinTest, &s.withinTest->axes);
        },
    });
}

// --- displays ----------------------------------------------------------------------------

void Session::PlotConsensus()
{
    // A request without a current consensus is ignored without a message; the three displays after
    // this one treat a missing result in the same way.
    if (!running_ && controls_.CommandEnabled(Command::PlotConsensus))
        ui_.Show(Display::Consensus);
}

void Session::CorrelationsBetweenVectors()
{
    if (!running_ && controls_.CommandEnabled(Command::CorrVect))
        ui_.Show(Display::CorrelationsBetweenVectors);
}

void Session::VariablesVsVectors()
{
    if (!running_ && controls_.Enabled(Control::VariablesVectorsBtn))
        ui_.Show(Display::VariablesVsVectors);
}

void Session::Ordinations()
{
    if (!running_ && controls_.CommandEnabled(Command::Ordinations))
        ui_.Show(Display::Ordinations);
}

// --- options -----------------------------------------------------------------------------

void Session::SetScaleAligned(TScaleAlignedMethod scaling)
{
    // The menu offers these two.
    if (scaling != TScaleAlignedMethod::CosRho && scaling != TScaleAlignedMethod::UnitCentroidSize)
        return;
    Control item = scaling == TScaleAlignedMethod::CosRho ? Control::cosrhoMenu : Control::N1Menu;
    // Choosing the value already in force returns here. Without that test a click on the marked
    // item would drop the superimposition and all that follows it.
    if (running_ || !controls_.Enabled(item) || state_.options.scaling == scaling)
        return;
    state_.options.scaling = scaling;
    ConsensusOutdated();
    Changed();
}

void Session::SetProjection(TProjectionMethod projection)
{
    // The menu offers these two.
    if (projection != TProjectionMethod::Orthogonal && projection != TProjectionMethod::Stereographic)
        return;
    Control item = projection == TProjectionMethod::Orthogonal ? Control::OrthogonalMenu : Control::StereographicMenu;
    if (running_ || !controls_.Enabled(item) || state_.options.projection == projection)
        return;
    state_.options.projection = projection;
    ConsensusOutdated();
    Changed();
}

void Session::ToggleIncludeUniform()
{
    if (running_ || !controls_.Enabled(Control::IncludeUniformMenu))
        return;
    // On means the Bookstein96 method here, whichever method was in force before the component was
    // switched off.
    SetUniformMethod(state_.options.IncludesUniform() ? TUniformMethod::uni_none : TUniformMethod::uni_Bookstein96);
}

void Session::SetUniformMethod(TUniformMethod method)
{
    if (running_ || !controls_.Enabled(Control::IncludeUniformMenu))
        return;
    state_.options.uniformMethod = method;
    // The uniform component is computed together with the partial warps, so the superimposition
    // stays.
    WarpsOutdated();
    Changed();
}

void Session::ChooseDecimalChar(char c)
{
    if (running_)
        return;
    // Anything other than a comma is taken as a point.
    const char decimal = c == ',' ? ',' : '.';
    if (decimal != DecimalChar()) {
        SetDecimalChar(decimal);
        // The report changes its number format here: say so where it happens.
        Add(" ");
        Add(Format("--- Decimal character set to %s ---", std::string(1, decimal)));
        Add(" ");
    }
    // Written even when the character has not changed, so that the settings hold what is in force.
    if (settings_) {
        try {
            WriteDecimalCharSetting(*settings_, decimal);
        } catch (const std::exception& e) {
            // The choice holds for this run; the user learns that it could
            // not be kept.
            errors_.DefaultError(e.what());
        }
    }
    Changed();
}

void Session::ToggleDetailedListing()
{
    if (running_)
        return;
    // Concerns what later computations write. Results already there stay current.
    state_.options.detailedListing = !state_.options.detailedListing;
    Changed();
}

void Session::ToggleAlignReference()
{
    if (running_)
        return;
    state_.options.alignReference = !state_.options.alignReference;
    // The superimposition reads it: a consensus computed before is out of date.
    ConsensusOutdated();
    Changed();
}

void Session::ToggleCurvesAsLandmarks()
{
    if (running_)
        return;
    const bool on = state_.options.curvesAsLandmarks = !state_.options.curvesAsLandmarks;
    if (state_.Shape1.Data || state_.Shape2.Data)
        Add(std::string("Curve points of TPS files ") + (on ? "become landmarks" : "are no longer landmarks") +
            " from the next data file read; the data already read stay as they are.");
    Changed();
}

void Session::ToggleFlip180()
{
    if (running_)
        return;
    state_.options.flip180 = !state_.options.flip180;
    ConsensusOutdated();
    Changed();
}

void Session::ToggleStandardizeVariables()
{
    if (running_ || !controls_.Enabled(Control::StandardizevariablesMenu))
        return;
    state_.options.standardizeVariables = !state_.options.standardizeVariables;
    // The blocks are prepared anew by the next PLS; the partial warps stay.
    PLSOutdated();
    Changed();
}

void Session::ToggleStandardizePartialWarps()
{
    if (running_ || !controls_.Enabled(Control::StandardizePartialWarpsMenu))
        return;
    const bool now = !state_.options.standardizeWarps;
    state_.options.standardizeWarps = now;
    if (now) {
        if (state_.options.alpha != 0.0) {
            Add("Alpha set to 0 since partial warps are to be standardized.");
            state_.options.alpha = 0.0;
        }
        // An open alpha dialog could otherwise set alpha behind the standardisation.
        ui_.Withdraw(Question::Alpha);
    }
    // Partial warps computed before are dropped even where alpha was 0 already; the
    // superimposition stays.
    ResetToConsensus();
    Changed();
}

void Session::AlphaZero()
{
    if (running_ || !controls_.Enabled(Control::AlphaZeroMenu))
        return;
    if (state_.options.alpha != 0.0) {
        state_.options.alpha = 0.0;
        Add("Alpha set to 0");
        Add(" ");
    }
    // Puts the uniform component on offer again but does not switch it on. If a nonzero alpha had
    // turned it off, it stays off until the user chooses it.
    offered_.uniform = true;
    ResetToConsensus();
    Changed();
}

std::optional<std::string> Session::AlphaRequest() const
{
    if (running_ || !controls_.Enabled(Control::AlphaOtherMenu))
        return std::nullopt;
    return AlphaText();
}

std::string Session::AlphaText() const { return Format("%5.3f", state_.options.alpha); }

// true means that the question is settled, which includes the case that alpha can no longer be
// set. false after a message means that the text was not accepted.
bool Session::AcceptAlpha(const std::string& text)
{
    if (running_)
        return false;
    if (!controls_.Enabled(Control::AlphaOtherMenu))
        return true; // alpha is fixed at 0 while the partial warps are standardised
    double alpha = 0.0;
    if (!TryStrToFloat(text, alpha)) {
        errors_.DefaultError("Invalid value for alpha");
        return false;
    }
    return SetAlpha(alpha);
}

bool Session::SetAlpha(double alpha)
{
    if (running_)
        return false;
    if (!controls_.Enabled(Control::AlphaOtherMenu))
        return true; // alpha is fixed at 0 while the partial warps are standardised
    // Written as a negation so that a NaN is refused as well: every comparison with NaN is false,
    // and abs(alpha) > kMaxAlpha would let it through.
    if (!(std::abs(alpha) <= kMaxAlpha)) {
        errors_.DefaultError(Format("Alpha must lie between %g and %g.", -kMaxAlpha, kMaxAlpha));
        return false;
    }
    // Makes nearly zero exactly zero, because other code compares alpha with 0.0. An input of 5e-7
    // becomes 0 and keeps the uniform component possible; 2e-6 stays and excludes it.
    if (std::abs(alpha) < 1e-6)
        alpha = 0.0;
    state_.options.alpha = alpha;
    Add(" ");
    Add(Format("--- Alpha set to = %8.5f ---", alpha));
    Add(" ");
    if (alpha != 0.0) {
        if (state_.options.IncludesUniform())
            Add("Uniform component cannot be included when alpha<>0.");
        offered_.uniform = false;
        state_.options.uniformMethod = TUniformMethod::uni_none;
    } else {
        offered_.uniform = true;
    }
    ResetToConsensus();
    Changed();
    return true;
}

// The upper limit for the number of dimensions with the inputs loaded so far; 99 stands in for an
// input that is still missing. It can fall when data, pair or groups change, which is why many of
// those changes set the stored number back to 0.
int Session::MaxDimensions() const
{
    const AnalysisState& s = state_;
    if (Within()) {
        // Two columns per landmark of each block of the pair.
        // Without a partition the dialog's usual limit.
        int nmax = 99;
        if (s.partition && s.options.pair2 <= s.partition->nBlocks()) {
            nmax = std::numeric_limits<int>::max();
            // Starts from the largest int so that the first block sets the value. Blocks of 5 and
            // 7 landmarks give min(10, 14) = 10. With 8 specimens the next step lowers this to 7,
            // and with 3 groups in force the last one to 8 - 3 = 5.
            for (int b : {s.options.pair1, s.options.pair2})
                nmax = std::min(nmax, 2 * static_cast<int>(s.partition->blocks[static_cast<std::size_t>(b - 1)].size()));
        }
        if (s.Shape2.Data && nmax >= s.nSpecimens)
            nmax = s.nSpecimens - 1;
        // Blocks centred on the means of k groups have rank n - k at most.
        if (s.Shape2.Data && s.WithinGroups())
            nmax = std::min(nmax, s.nSpecimens - s.groups->groups.nGroups());
        return nmax;
    }
    if (!s.Shape1.Data && !s.Shape2.Data)
        return 99;
    // A superimposed configuration of p landmarks in the plane has 2p - 4 free dimensions, as
    // position takes two, size one and rotation one. Ten landmarks give 16; against 3 variables
    // the limit becomes 3.
    int a = ShapeShape() ? (s.Shape1.Data ? 2 * s.Shape1.nLM - 4 : 99) : (s.Variables ? s.nVars : 99);
    int b = s.Shape2.Data ? 2 * s.Shape2.nLM - 4 : 99;
    int nmax = std::min(a, b);
    // Centred data of n specimens have rank n - 1 at most: 12 specimens allow 11 dimensions,
    // however many columns there are.
    if (nmax >= s.nSpecimens)
        nmax = s.nSpecimens - 1;
    // Blocks centred on the means of k groups have rank n - k at most.
    if (s.WithinGroups())
        nmax = std::min(nmax, static_cast<int>(s.groups->groups.groupOf.size()) - s.groups->groups.nGroups());
    return nmax;
}

IntegerRequest Session::DimensionsRequest() const
{
    int nmax = MaxDimensions();
    return {Format("nDims (1 to %d)", nmax), "Dimensions", state_.options.dimensions > 0 ? state_.options.dimensions : 3, nmax, 3};
}

void Session::ToggleRefit()
{
    if (running_ || !controls_.Enabled(Control::RefitMenu))
        return;
    state_.options.refit = !state_.options.refit;
    // The test ran under the other scheme.
    state_.Drop(Stage::PermutationTest);
    Changed();
}

std::optional<BlockPairRequest> Session::PairRequest() const
{
    if (running_ || !controls_.Enabled(Control::PairMenu) || !state_.partition)
        return std::nullopt;
    const int K = state_.partition->nBlocks();
    return BlockPairRequest{Format("Pair of blocks (1 to %d)", K), K, state_.options.pair1, state_.options.pair2};
}

bool Session::SetPair(int block1, int block2)
{
    if (running_)
        return false;
    AnalysisState& s = state_;
    if (!controls_.Enabled(Control::PairMenu) || !s.partition)
        return true; // the question no longer applies
    const int K = s.partition->nBlocks();
    const int i = std::min(block1, block2), j = std::max(block1, block2);
    if (i < 1 || j > K || i == j) {
        errors_.DefaultError(Format("Choose two different blocks of 1 to %d.", K));
        return false;
    }
    // Compared after sorting, so 2 and 1 count as the pair 1 and 2 already in force, and the PLS
    // is kept.
    if (i == s.options.pair1 && j == s.options.pair2)
        return true;
    s.options.pair1 = i;
    s.options.pair2 = j;
    // The largest number of dimensions is the new pair's.
    s.options.dimensions = 0;
    Add(" ");
    Add(Format("--- Pair of blocks set to %d and %d ---", i, j));
    Add(" ");
    PLSOutdated();
    Changed();
    return true;
}

IntegerRequest Session::PermutationsRequest() const
{
    return {Format("nPerms (1 to %d)", kMaxPermutations), "Permutations", state_.options.permutations,
            kMaxPermutations, 4};
}

// An empty n stands for a dialog that was given up. A number outside 1 to MaxDimensions() is
// ignored without a message, and the old one stays.
void Session::SetDimensions(std::optional<int> n)
{
    if (running_)
        return;
    // The partial warps are computed again even when the dialog was
    // cancelled, as the menu command always did.
    if (n && *n >= 1 && *n <= MaxDimensions())
        state_.options.dimensions = *n;
    ResetToConsensus();
    Changed();
}

void Session::SetPermutations(int n)
{
    if (running_)
        return;
    // A number out of range is ignored. A test already run stays in the state, as its result
    // belongs to the count it was run with.
    if (n >= 1 && n <= kMaxPermutations)
        state_.options.permutations = n;
    Changed();
}

// Sends each difference through the command for that option, so the same limits, report lines and
// drops apply as for the menu. now is a reference and shows what the earlier steps have already
// changed. The mode, the pair of blocks and the treatment of curves are not applied.
bool Session::ApplyOptions(const AnalysisOptions& wanted)
{
    if (running_)
        return false;
    const AnalysisOptions& now = state_.options;
    // The order matters. Standardised warps come first, as they set alpha to 0 and block any other
    // value. Alpha precedes the uniform method, because a nonzero alpha switches that off and a
    // zero one offers it again.
    if (wanted.standardizeWarps != now.standardizeWarps)
        ToggleStandardizePartialWarps();
    // A refused alpha ends the method here; changes already made stay in force.
    if (wanted.alpha != now.alpha && !SetAlpha(wanted.alpha))
        return false;
    if (wanted.uniformMethod != now.uniformMethod)
        SetUniformMethod(wanted.uniformMethod);
    if (wanted.standardizeVariables != now.standardizeVariables)
        ToggleStandardizeVariables();
    if (wanted.withinGroups != now.withinGroups)
        ToggleWithinGroups();
    if (wanted.sizeCorrect != now.sizeCorrect)
        ToggleSizeCorrect();
    if (wanted.alignReference != now.alignReference)
        ToggleAlignReference();
    if (wanted.flip180 != now.flip180)
        ToggleFlip180();
    if (wanted.scaling != now.scaling)
        SetScaleAligned(wanted.scaling == TScaleAlignedMethod::CosRho ? TScaleAlignedMethod::CosRho
                                                                      : TScaleAlignedMethod::UnitCentroidSize);
    if (wanted.projection != now.projection)
        SetProjection(wanted.projection == TProjectionMethod::Orthogonal ? TProjectionMethod::Orthogonal
                                                                         : TProjectionMethod::Stereographic);
    if (wanted.detailedListing != now.detailedListing)
        ToggleDetailedListing();
    if (wanted.refit != now.refit && Within())
        ToggleRefit();
    // Comes after the groups, since they lower the limit that the number is checked against.
    if (wanted.dimensions != now.dimensions)
        SetDimensions(wanted.dimensions);
    if (wanted.permutations != now.permutations)
        SetPermutations(wanted.permutations);
    return true;
}

// --- saving ------------------------------------------------------------------------------

// What each save item writes, whether it is there and offered, and its dialog.
struct Session::SaveRow {
    Control menu;
    // Says that the result exists. Whether the item is offered at the moment is asked of controls_
    // in SaveRequest.
    bool present;
    std::string filter;
    std::string title;
};

// The shape results here are those of dataset 2, also when two shape datasets are analysed; block
// 1 appears through its vectors and scores.
Session::SaveRow Session::SaveRowOf(SaveItem item) const
{
    const AnalysisState& s = state_;
    const std::string F1 = "Data files|*.ZEL;*.QMT";
    const std::string F2 = "Data files|*.ZEL;*.QMT|Matlab files|*.M";
    const std::string F3 = "QMT files (*.QMT)|*.QMT|MATLAB files (*.M)|*.M|CSV files (*.CSV)|*.CSV";
    switch (item) {
    case SaveItem::Consensus:
        return {Control::SaveConsensusMenu, s.Shape2.superimposition != nullptr, F1, "Save consensus configuration"};
    case SaveItem::AlignedData:
        return {Control::SaveAligneddataMenu, s.Shape2.superimposition != nullptr, F2, "Save aligned data"};
    case SaveItem::PrincipalWarps:
        return {Control::PrincipalwarpsMenu, s.Shape2.warps != nullptr, F3, "Save principal warps matrix"};
    case SaveItem::WeightMatrix:
        return {Control::SaveWMenu, s.Shape2.warps != nullptr, F3, "Save weight matrix"};
    case SaveItem::PWStdDev:
        return {Control::SaveStandarddeviationsofpartialwaprsMenu, s.pls && s.pls->statistics.PWStdDev2, F3,
                "Save standard deviations of warps"};
    case SaveItem::Vectors1:
        return {Control::SaveVariablesVectorsMenu, s.pls != nullptr, F3, "Save variables vectors matrix"};
    case SaveItem::Vectors2:
        return {Control::SaveShapeVectorsMenu, s.pls != nullptr, F3, "Save shape vectors matrix"};
    case SaveItem::Scores1:
        return {Control::SaveProjectionsofvariablesMenu, s.pls != nullptr, F3, "Save variables projection matrix"};
    case SaveItem::Scores2:
        return {Control::SaveProjectionsofshapesMenu, s.pls != nullptr, F3, "Save shape projection matrix"};
    }
    // Reached with a value outside the enumeration. Because present is false, SaveRequest refuses
    // it.
    return {Control::SaveConsensusMenu, false, F1, ""};
}

std::optional<FileRequest> Session::SaveRequest(SaveItem item) const
{
    const SaveRow row = SaveRowOf(item);
    // The principal warps have a writer but no menu item that is ever enabled.
    if (running_ || !row.present || (item != SaveItem::PrincipalWarps && !controls_.Enabled(row.menu)))
        return std::nullopt;
    return FileRequest{row.title, row.filter, "QMT", FileDialogFolder(true)};
}

void Session::SaveBlockMatrix(const Tmatrix& m, const std::string& fileName, const char* title, int member) const
{
    if (!Within()) {
        SaveMatrix(m, fileName, progress_);
        return;
    }
    // Blocks of one configuration: the vectors and scores are those of the
    // pair's blocks, and their titles say which (the rows of the vectors are
    // x3, y3, ... by landmark).
    std::unique_ptr<Tmatrix> copy;
    // The title is set on a copy, because the matrix belongs to the const PLS result. With the
    // pair 1 and 3, member 2 gives "Vectors of block 3:".
    m.CopyTo(copy);
    copy->setComment(Format(title, member == 1 ? state_.options.pair1 : state_.options.pair2));
    SaveMatrix(*copy, fileName, progress_);
}

void Session::Save(SaveItem item, const std::string& name)
{
    // Also protects the pointers below: a request is granted when the result behind the item
    // exists, so the cases can follow them without tests of their own.
    if (!SaveRequest(item))
        return;
    AnalysisState& s = state_;
    std::string fileName = name;
    if (!HasExtension(fileName))
        fileName += ".QMT";
    try {
        switch (item) {
        case SaveItem::Consensus:
            SaveConsensus(fileName, *s.Shape2.superimposition->consensus, s.Shape2.nLM, s.Shape2.FileName, progress_);
            break;
        case SaveItem::AlignedData: {
            const TdataList& aligned = *s.Shape2.superimposition->aligned;
            SaveAlignedData(fileName, aligned, s.Shape2.nLM, aligned.Count(), progress_);
            break;
        }
        case SaveItem::PrincipalWarps:
            SaveMatrix(*s.Shape2.warps->warps, fileName, progress_);
            break;
        case SaveItem::WeightMatrix:
            SaveMatrix(*s.Shape2.warps->W, fileName, progress_);
            break;
        case SaveItem::PWStdDev:
            SaveVect(*s.pls->statistics.PWStdDev2, fileName, 9, 6, progress_);
            break;
        case SaveItem::Vectors1:
            SaveBlockMatrix(*s.pls->decomposition.Vectors1, fileName, "Vectors of block %d:", 1);
            break;
        case SaveItem::Vectors2:
            SaveBlockMatrix(*s.pls->decomposition.Vectors2, fileName, "Vectors of block %d:", 2);
            break;
        case SaveItem::Scores1:
        case SaveItem::Scores2: {
            const int member = item == SaveItem::Scores1 ? 1 : 2;
            const Tmatrix& scores = member == 1 ? *s.pls->scores.Scores1 : *s.pls->scores.Scores2;
            // Blocks of one configuration: the title says which block.
            std::unique_ptr<Tmatrix> titled;
            if (Within()) {
                scores.CopyTo(titled);
                titled->setComment(
                    Format("Block %d scores for each specimen:", member == 1 ? s.options.pair1 : s.options.pair2));
            }
            // Each row names its specimen, and its group when groups are read.
            std::vector<std::string> ids, groups;
            // The rows of the scores follow the order of the specimens, and so must ids and
            // groups. groupOf holds positions in names counted from 0. Without groups the
            // identifiers come from the data, and groups stays empty.
            if (s.groups) {
                ids = s.groups->ids;
                for (int g : s.groups->groups.groupOf)
                    groups.push_back(s.groups->groups.names[static_cast<std::size_t>(g)]);
            } else if (const TdataList* data = s.Shape2.Data.get()) {
                for (int i = 1; i <= data->Count(); ++i)
                    ids.push_back(Trim(data->Item(i).ID()));
            }
            SaveScores(titled ? *titled : scores, ids, groups, fileName, progress_);
            break;
        }
        }
    } catch (const std::exception& e) {
        errors_.DefaultError(e.what());
    }
}

// --- shutdown ------------------------------------------------------------------------------

bool Session::Shutdown()
{
    // Refused during a computation, because the worker reads the data in the state through
    // references. The caller has to let the run end and then ask again.
    if (running_)
        return false;
    // The resets still call the front end, to withdraw questions and announce the controls, so it
    // must exist until this method has returned.
    ResetData(1);
    ResetData(2);
    ResetVariables();
    ResetPartition();
    return true;
}

} // namespace korvane
