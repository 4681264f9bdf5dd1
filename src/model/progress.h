#pragma once
// Progress, busy cursor and the cancel points of long work.
//
// Computations receive a Progress and call it only from the thread that
// runs the command's work (the session runs long work on a worker thread of
// its own and passes what it reports on to the window); helper threads of
// a computation get NoProgress(). The do-nothing defaults make every
// routine usable from tests and batch code without a window.

namespace korvane {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void ShowGauge() {}
    virtual void SetGauge(int /*percent*/) {}
    virtual void HideGauge() {}
    // Lets a window process its pending messages once. For the front ends'
    // own long loops only (the report window adding many lines): the
    // computations never call it, they run off the window's thread.
    virtual void ProcessMessages() {}
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
    // Whether the user asked to stop the running command. Long computations
    // ask at their progress points (CancelPoint) and then stop without
    // results, leaving everything they were given as it was. Like the rest
    // of the interface it is called on the thread that runs the work; an
    // implementation that is set from another thread keeps the request in an
    // atomic flag.
    virtual bool Canceled() { return false; }
};

// A shared, stateless instance that does nothing (safe from any thread).
Progress& NoProgress();

// Raised at a progress point of long work when the user asked to stop it.
// It is no std::exception, so that no handler that reports failures takes
// it for one: the command that started the work catches it and leaves
// everything as it was before.
class OperationCanceled {};

// A progress point of long work: stops it there when a stop was asked for.
inline void CancelPoint(Progress& progress)
{
    if (progress.Canceled())
        throw OperationCanceled();
}

// Shows the busy cursor for its lifetime and restores it on every path.
class BusyGuard {
public:
    explicit BusyGuard(Progress& progress) : progress_(progress) { progress_.BeginBusy(); }
    ~BusyGuard() { progress_.EndBusy(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    Progress& progress_;
};

// Shows the gauge for its lifetime and hides it again on every path.
class GaugeGuard {
public:
    explicit GaugeGuard(Progress& progress) : progress_(progress) { progress_.ShowGauge(); }
    ~GaugeGuard() { progress_.HideGauge(); }
    GaugeGuard(const GaugeGuard&) = delete;
    GaugeGuard& operator=(const GaugeGuard&) = delete;

private:
    Progress& progress_;
};

// Sets the gauge to 100 on every way out; declared after a GaugeGuard, it
// does so before the gauge is hidden.
class GaugeFinish {
public:
    explicit GaugeFinish(Progress& progress) : progress_(progress) {}
    ~GaugeFinish() { progress_.SetGauge(100); }
    GaugeFinish(const GaugeFinish&) = delete;
    GaugeFinish& operator=(const GaugeFinish&) = delete;

private:
    Progress& progress_;
};

} // namespace korvane
