#pragma once
// What the session needs from a front end: file names, the windows it opens
// and closes, a number from a small dialog, focus, and the signal that the
// controls changed. The main window implements it with Qt; the command-line
// front end answers from its options. Every method has a harmless default.

#include "app/controls.h"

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
    virtual std::optional<std::string> AskOpenFileName(const FileRequest&) { return std::nullopt; }
    virtual std::optional<std::string> AskSaveFileName(const FileRequest&) { return std::nullopt; }
    // A value in 1..nmax, or nothing when cancelled.
    virtual std::optional<int> AskInteger(const IntegerRequest&) { return std::nullopt; }
    virtual void ShowWindow(Window) {}
    virtual void CloseWindow(Window) {}
    virtual void Focus(Control) {}
    virtual void ControlsChanged() {}
    // A computation starts or ends: the window disables every command, option
    // and dialog button meanwhile and defers closing.
    virtual void ComputationStarted() {}
    virtual void ComputationFinished() {}
    // The running computation can be stopped (the front end offers a way to
    // ask, answered through Progress::Canceled()) or no longer can.
    virtual void OfferCancel(bool /*offered*/) {}
};

} // namespace korvane
