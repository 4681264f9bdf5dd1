#pragma once
// The analysis session: the analysis state, the main window's control states,
// the permutation generator, and one operation per command.
//
// Both front ends drive the analysis only through these operations, so a run
// from the command line and one clicked through the window write the same
// report. The long computations run on a worker thread (see long_work.h)
// and can be cancelled; operations that change the state are refused while
// one runs, since the computation reads the state meanwhile.

#include "app/analysis_state.h"
#include "app/controls.h"
#include "app/session_ui.h"
#include "model/error_sink.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "pls/random_generator.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class IniFile;

enum class SaveItem {
    Consensus, AlignedData, PrincipalWarps, WeightMatrix, PWStdDev, Vectors1, Vectors2, Scores1, Scores2,
};

// The column dialog of a groups file: its header's names and the one
// offered first (0-based; the second column).
struct GroupColumnChoices {
    std::vector<std::string> columns;
    int initial = 1;
};

// What the variables dialog shows: the file's labels and which are selected.
struct VariableChoices {
    std::vector<std::string> labels;
    std::vector<bool> selected;
};

class Session {
public:
    // `settings` may be null (the command-line front end keeps no settings).
    Session(SessionUi& ui, ErrorSink& errors, Progress& progress, AddProc report, IniFile* settings);

    AnalysisState& state() { return state_; }
    const AnalysisState& state() const { return state_; }
    const ControlTable& controls() const { return controls_; }
    RandomGenerator& generator() { return generator_; }
    const RandomGenerator& generator() const { return generator_; }
    bool Running() const { return running_; }
    // Asks the running computation to stop (from any thread). It stops at
    // its next progress point, adds "..... Cancelled ....." to the report
    // and leaves the state, the commands and the generator as they were.
    void RequestCancel() { cancel_ = true; }

    // --- input commands
    // A front end asks for the file with the request (title, filter, folder)
    // and then gives the command the name chosen.
    void ChooseVarShape();
    void ChooseShapeShape();
    // Blocks of one configuration: the first load button reads the
    // partition of the landmarks into blocks, the second the landmark data.
    void ChooseBlocks();
    // Blocks of one configuration: a partition the front end has already
    // read or parsed for the landmark data read (the command line's
    // --partition or --partition-file), with the pair of blocks of the full
    // account (either order). Refused (false, with a message) unless the data
    // are read, the partition covers their landmarks and the pair is two
    // different blocks of it. It writes no report lines: the analysis lists
    // the blocks. `source` names the file it came from (empty: none, and a
    // dataset with another landmark count drops it).
    bool UsePartition(LandmarkPartition partition, const std::string& source, int pair1, int pair2);
    FileRequest Block1Request() const;
    void LoadBlock1(const std::string& path);
    // The request of the dataset-2 dialog; the dataset's labels clear as it
    // opens.
    FileRequest BeginLoadData2();
    void LoadData2(const std::string& path);
    FileRequest LinksRequest(int dataset);
    void OpenLinks(int dataset, const std::string& path);
    // The links dialog was cancelled: the dataset is drawn without links.
    void ForgetLinks(int dataset);
    // The variables dialog: the choices it offers, or nothing while the
    // selection is not offered; the results a new selection would replace
    // stop being shown. The answer goes to SelectVariables.
    std::optional<VariableChoices> VariableSelectionRequest();
    VariableChoices CurrentVariableChoices() const;
    // The chosen variable numbers (1-based).
    void SelectVariables(const std::vector<int>& chosen);

    // --- groups of specimens (session_groups.cpp)
    // File -> Read groups: the file dialog's request, then the columns of
    // the chosen file's header for the column dialog (nothing, with the
    // message shown, when the file cannot be read), then the command with
    // the column chosen (empty: the second). The groups go with the data of
    // dataset 2; a file that does not fit them is refused with one message
    // and changes nothing.
    FileRequest GroupsRequest() const;
    std::optional<GroupColumnChoices> GroupColumnsRequest(const std::string& path);
    void ReadGroups(const std::string& path, const std::string& column = {});
    // Actions -> Compare groups: the strength of integration compared
    // between the groups, drawing from the generator (which a cancel leaves
    // as it was). skipRefused leaves out the groups that cannot be analysed;
    // otherwise `refusalHint` (the front end's way to do so) follows the
    // message that refuses one.
    void CompareGroups(bool skipRefused = false, const std::string& refusalHint = {});
    // Options: "Remove group differences" and "Size correction"; either
    // makes the PLS stale.
    // In the mode of blocks of one configuration removing the group
    // differences centres every block on its group means; the heading of the
    // superimposition says so, so it is computed again. Size correction does
    // not apply there (the PLS refuses it).
    void ToggleWithinGroups();
    void ToggleSizeCorrect();

    // --- computations
    void Consensus();
    void PartialWarps();
    void PLS();
    void PermutationTests();
    // RV, effect sizes, the uncertainty of the permutation p-values and
    // bootstrap intervals of the current PLS result (session_extended.cpp).
    // Draws no permutation; the bootstrap has a generator of its own. Can be
    // stopped: a stopped run changes nothing, the report included.
    void ExtendedStatistics(int bootstrapReplicates = kDefaultBootstrapReplicates);
    static constexpr int kDefaultBootstrapReplicates = 999;

    // --- displays (opened by the front end)
    void PlotConsensus();
    void CorrelationsBetweenVectors();
    void VariablesVsVectors();
    void Ordinations();

    // --- options
    void SetScaleAligned(TScaleAlignedMethod scaling);
    void SetProjection(TProjectionMethod projection);
    void ToggleIncludeUniform();
    void ToggleDetailedListing();
    void ToggleAlignReference();
    void ToggleFlip180();
    void ToggleStandardizeVariables();
    void ToggleStandardizePartialWarps();
    // TPS files: each specimen's curve points become further landmarks. The
    // datasets already loaded stay as read; the report says so.
    void ToggleCurvesAsLandmarks();
    void AlphaZero();
    // The alpha dialog: its entry on opening ("%5.3f"), or nothing while
    // "Alpha..." is not offered. The answer goes to AcceptAlpha.
    std::optional<std::string> AlphaRequest() const;
    std::string AlphaText() const;
    // OK of the alpha dialog; true when the dialog may close.
    bool AcceptAlpha(const std::string& text);
    // Alpha from -10 to 10; false (with a message) for any other value.
    bool SetAlpha(double alpha);
    // The dimensions dialog's answer; nothing when it was cancelled (the
    // partial warps are to be computed again either way).
    void SetDimensions(std::optional<int> n);
    void SetPermutations(int n);
    // Blocks of one configuration: whether every permutation round is
    // superimposed again (a change drops the permutation test).
    void ToggleRefit();
    // The pair-of-blocks dialog, or nothing while it is not offered (more
    // than two blocks). The answer goes to SetPair (in either order); true
    // when the dialog may close. A new pair drops the PLS.
    std::optional<BlockPairRequest> PairRequest() const;
    bool SetPair(int block1, int block2);
    IntegerRequest DimensionsRequest() const;
    IntegerRequest PermutationsRequest() const;
    // Brings every option to `wanted` through the commands of the menus, in
    // the order the menus apply them, with the report lines they write. The
    // mode (it resets the data) and the variable selection (SelectVariables)
    // are left alone. False when a value was refused.
    bool ApplyOptions(const AnalysisOptions& wanted);
    // Beyond the menu: any uniform method (the menu offers Bookstein's or none).
    void SetUniformMethod(TUniformMethod method);
    // The Decimal character items: "." or "," for every number formatted or
    // read from now on (numbers already read keep their values), stored as
    // "Config"/"DecimalChar" for the next start.
    void ChooseDecimalChar(char c);

    // --- results
    // The save dialog of an item, or nothing while the item is not offered.
    std::optional<FileRequest> SaveRequest(SaveItem item) const;
    // ".QMT" is added to a name without an extension.
    void Save(SaveItem item, const std::string& fileName);

    // --- shutdown: the dataset resets; the front end then closes its windows.
    bool Shutdown();

    // The resets.
    void ResetVariables();
    void ResetData(int dataset); // 1 or 2
    void ResetToConsensus();
    void ResetPartition();

    // Largest number of dimensions the dimensions dialog offers.
    int MaxDimensions() const;
    // Blocks of one configuration: the options the analysis of the blocks
    // runs with (the groups' with the group differences removed).
    WithinOptions CurrentWithinOptions() const;

    static constexpr int kMaxPermutations = 9999;

private:
    friend class RunGuard;
    class RunGuard;
    struct SaveRow;
    SaveRow SaveRowOf(SaveItem item) const;
    // Writes a matrix of the PLS result; `title` (with the block's number,
    // member 1 or 2 of the pair) heads it in the mode of blocks of one
    // configuration.
    void SaveBlockMatrix(const Tmatrix& m, const std::string& fileName, const char* title, int member) const;
    bool LinksOffered(int dataset) const;

    bool ShapeShape() const { return state_.options.ShapeShape(); }
    // The captions and hints of the two load buttons and their menu items,
    // which name what each mode reads.
    struct InputCaptions {
        const char *button1, *hint1, *button2, *hint2, *menu1, *menu2;
    };
    void ShowInputCaptions(const InputCaptions& captions);
    bool Within() const { return state_.options.Within(); }
    // Brings the controls up to date with the state and tells the front end
    // that they changed.
    void Changed();

    // An input of a result changed: that result and everything computed
    // from it are no longer current.
    void ConsensusOutdated();
    void WarpsOutdated();
    void PLSOutdated();
    // The one place that sets which controls are enabled, shown and ticked,
    // from the analysis state, its options and the few offers below.
    void ApplyControlStates();
    void Add(const std::string& line) const;
    std::string FileDialogFolder(bool removeTrailing) const;
    void RememberFolder(const std::string& path);
    void LoadVariablesFileCommand(const std::string& path);
    // Blocks of one configuration.
    void LoadPartitionCommand(const std::string& path);
    // Reads the partition file again for the landmarks of the data just
    // read; a partition that does not fit them is shown and dropped.
    void FitPartitionToData();
    void ConsensusWithin();
    void PLSWithin();
    void PermutationTestsWithin();
    // Reads one landmark dataset into its block; a failure leaves the block
    // empty. The caller has reported which file it reads.
    void ReadShapeDataset(int dataset, const std::string& path);
    void ReportLoadedNothing(const std::string& path);
    // Report lines when the blocks' specimen labels disagree or repeat.
    void ReportLabels(const TdataList* loaded, const std::string& path);
    // Runs `compute` on a worker thread with sinks that reach the front end
    // in order, and waits for it. False when it was cancelled; what it raised
    // is raised again.
    using Computation = std::function<void(Progress&, ErrorSink&, const AddProc&)>;
    bool ComputeOffThread(const Computation& compute);
    // How a computation command ended.
    enum class Outcome { Done, Failed, Cancelled };
    // One computation command (Consensus, Partial warps, PLS, the permutation
    // test, Extended statistics), run as each of them runs: refused unless
    // `offered`; then, with every command disabled meanwhile, `begin` on
    // this thread (the heading and what the command closes; false ends the
    // command there), `compute` on a worker thread, and `end` with the
    // outcome. A failure has been shown by then; after a cancel the report
    // ends with "..... Cancelled ....." and `end` is to leave the state as it
    // was. The control states are brought up to date afterwards.
    struct StageCommand {
        bool offered;
        std::function<bool()> begin;
        Computation compute;
        std::function<void(Outcome)> end;
    };
    void RunStage(const StageCommand& command);
    void RequireTwoDimensions(const TdataList* data, const std::string& fileName) const;
    void SetResultSaveCaptions();
    // The PLS command on blocks centred on their group means or corrected
    // for size (session_groups.cpp).
    void AdjustedPLS();

    SessionUi& ui_;
    ErrorSink& errors_;
    Progress& progress_;
    AddProc report_;
    IniFile* settings_;
    AnalysisState state_;
    ControlTable controls_;
    RandomGenerator generator_{0};
    bool running_ = false;
    std::atomic<bool> cancel_{false};

    // What the window offers because of what happened, not because of what
    // the state holds now.
    struct Offers {
        // The scaling and projection items: offered once a dataset is read,
        // withdrawn once partial warps are computed, so that a choice takes
        // effect at the next Consensus.
        bool superimpositionChoices = true;
        // "Include uniform": withdrawn by an alpha other than 0, offered again
        // by setting alpha to 0 through its own items (standardising the
        // partial warps sets alpha to 0 without offering it again).
        bool uniform = true;
    } offered_;
};

} // namespace korvane
