#pragma once
// The analysis session: the analysis state, the main window's control states,
// the permutation generator, and one operation per command.
//
// Both front ends drive the analysis only through these operations, so a run
// from the command line and one clicked through the window write the same
// report. Operations that change the state are refused while a computation
// runs (the window processes its messages during long work, and nothing the
// computation uses may be freed under it).

#include "app/analysis_state.h"
#include "app/controls.h"
#include "app/session_ui.h"
#include "model/error_sink.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "pls/random_generator.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class IniFile;

enum class SaveItem {
    Consensus, AlignedData, PrincipalWarps, WeightMatrix, PWStdDev, Vectors1, Vectors2, Scores1, Scores2,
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

    // --- input commands
    void ChooseVarShape();
    void ChooseShapeShape();
    void LoadBlock1();
    void LoadData2();
    void OpenLinks(int dataset);
    void SelectVariables();
    VariableChoices CurrentVariableChoices() const;
    // OK of the selection dialog: the chosen variable numbers (1-based).
    void AcceptVariableSelection(const std::vector<int>& chosen);

    // --- computations
    void Consensus();
    void PartialWarps();
    void PLS();
    void PermutationTests();

    // --- displays (opened by the front end)
    void PlotConsensus();
    void CorrelationsBetweenVectors();
    void VariablesVsVectors();
    void Ordinations();

    // --- options
    void SetScaleAligned(int method);
    void SetProjection(int method);
    void ToggleIncludeUniform();
    void ToggleDetailedListing();
    void ToggleAlignReference();
    void ToggleFlip180();
    void ToggleStandardizeVariables();
    void ToggleStandardizePartialWarps();
    void AlphaZero();
    void ShowAlphaDialog();
    // The alpha dialog's entry on opening ("%5.3f").
    std::string AlphaText() const;
    // OK of the alpha dialog; true when the dialog may close.
    bool AcceptAlpha(const std::string& text);
    void Dimensions();
    void Permutations();
    IntegerRequest DimensionsRequest() const;
    IntegerRequest PermutationsRequest() const;
    // Beyond the menu: any uniform method (the menu offers Bookstein's or none).
    void SetUniformMethod(TUniformMethod method);
    // The Decimal character items: "." or "," for every number formatted or
    // read from now on (numbers already read keep their values), stored as
    // "Config"/"DecimalChar" for the next start.
    void ChooseDecimalChar(char c);

    // --- results
    void Save(SaveItem item);

    // --- shutdown: the dataset resets; the front end then closes its windows.
    bool Shutdown();

    // The resets.
    void ResetVariables();
    void ResetData1();
    void ResetData2();
    void ResetToConsensus();

    // Largest number of dimensions the dimensions dialog offers.
    int MaxDimensions() const;

private:
    friend class RunGuard;
    class RunGuard;

    bool ShapeShape() const { return state_.options.ShapeShape(); }
    // Brings the result commands up to date with the state and tells the
    // front end that the controls changed.
    void Changed();
    // The check marks of the options in force.
    void ShowOptions();

    // An input of a result changed: that result and everything computed
    // from it are no longer current.
    void ConsensusOutdated();
    void WarpsOutdated();
    void PLSOutdated();
    // The one rule for every command that computes from, shows or saves a
    // result: enabled exactly while what it reads is present and current.
    void ApplyResultCommandStates();
    void Add(const std::string& line) const;
    std::string FileDialogFolder(bool removeTrailing) const;
    void RememberFolder(const std::string& path);
    void LoadVariablesFileCommand(const std::string& path);
    void LoadDataset1Command(const std::string& path);
    void ReportLoadedNothing(const std::string& path);
    void RequireTwoDimensions(const TdataList* data, const std::string& fileName) const;
    void SetResultSaveCaptions();

    SessionUi& ui_;
    ErrorSink& errors_;
    Progress& progress_;
    AddProc report_;
    IniFile* settings_;
    AnalysisState state_;
    ControlTable controls_;
    RandomGenerator generator_{0};
    bool running_ = false;
};

} // namespace korvane
