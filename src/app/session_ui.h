#pragma once
// What a front end must show of the session: the results a Display command
// asks for, focus, the signal that the controls changed, and a computation
// starting and ending. The windows and dialogs belong to the front ends:
// a window shows stage values it holds itself and closes when the state no
// longer holds them; a dialog asks what a command's request says
// (FileRequest, IntegerRequest, VariableChoices, the alpha text) and gives
// the answer to the command. Every method has a harmless default.

#include "app/analysis_state.h"
#include "app/controls.h"
#include "app/long_work.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// What the Display commands show, named as the commands are.
enum class Display { Consensus, CorrelationsBetweenVectors, VariablesVsVectors, Ordinations };

// The questions a command leaves open while the user answers at leisure
// (the front end's dialog stays open beside the main window).
enum class Question { VariableSelection, Alpha };

struct FileRequest {
    std::string title;
    std::string filter;     // descriptions and patterns separated by "|"
    std::string defaultExt; // without the period; empty for none
    std::string initialDir; // empty: the dialog's own default
};

// The dimensions and permutations dialog: a whole number from 1 to nmax.
struct IntegerRequest {
    std::string caption; // "nDims (1 to 5)"
    std::string label;   // "Dimensions"
    int initial = 0;
    int nmax = 0;
    int maxDigits = 3;
};

// The dialog of the pair of blocks whose whole PLS account is reported
// (blocks of one configuration with more than two blocks): two different
// blocks of 1 to nBlocks.
struct BlockPairRequest {
    std::string caption; // "Pair of blocks (1 to 3)"
    int nBlocks = 0;
    int pair1 = 1, pair2 = 2;
};

class SessionUi {
public:
    virtual ~SessionUi() = default;
    // A Display command: show these results of the current state.
    virtual void Show(Display) {}
    // The command is about to replace the results from `from` on: whatever
    // shows them closes now. (Results that are dropped or replaced close
    // their views anyway, when the controls change next.)
    virtual void CloseViews(Stage /*from*/) {}
    // The answer to the question no longer applies (its inputs changed):
    // the dialog that asks it closes without answering.
    virtual void Withdraw(Question) {}
    virtual void Focus(Control) {}
    virtual void ControlsChanged() {}
    // A computation starts or ends: the window disables every command, option
    // and dialog button meanwhile and defers closing.
    virtual void ComputationStarted() {}
    virtual void ComputationFinished() {}
    // Runs `work` on a thread of its own and returns once it has ended and
    // everything it posted to `events` has been delivered on this thread.
    // The default waits here, delivering in lock-step (the command line,
    // tests); the main window keeps its event loop running instead.
    virtual void RunLongWork(WorkEvents& events, const std::function<void()>& work) { RunAndWait(events, work); }
    // The running computation can be stopped (the front end offers a way to
    // ask, answered through Progress::Canceled()) or no longer can.
    virtual void OfferCancel(bool /*offered*/) {}
};

} // namespace korvane
