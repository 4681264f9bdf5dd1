#pragma once
// What a front end must show of the session: the windows it opens and
// closes, focus, the signal that the controls changed, and a computation
// starting and ending. The dialogs belong to the front ends: they ask with
// the session's requests (FileRequest, IntegerRequest) and then give the
// answer to the command. Every method has a harmless default.

#include "app/controls.h"
#include "app/long_work.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

enum class Window { consensusF, LRcorrF, VarVectF, PLSOrdF, OrdVisF, OrdVisOpF, zelVarsF, AlphaF };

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

class SessionUi {
public:
    virtual ~SessionUi() = default;
    virtual void ShowWindow(Window) {}
    virtual void CloseWindow(Window) {}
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
