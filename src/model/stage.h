#pragma once
// One stage of the analysis (the superimposition, the partial warps, the
// block statistics, the decomposition, the permutation test) computes one
// value and writes nothing; its report section is written from that value by
// a function of its own.
//
// A stage that stops part way -- it fails, or the user cancels at one of its
// progress points -- raises StageStopped with the part of its value it had
// worked out by then, so that the caller can still write the report lines of
// that part (the user sees how far it got, and why it stopped, in order)
// before it passes the cause on. RunReported does both.

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvane {

template <class Value>
class StageStopped : public std::exception {
public:
    StageStopped(Value partial, std::exception_ptr cause)
        : partial_(std::make_shared<const Value>(std::move(partial))), cause_(std::move(cause))
    {
    }
    const char* what() const noexcept override { return "The computation stopped part way"; }
    // What the stage had computed: the report writes exactly this part.
    const Value& partial() const { return *partial_; }
    // The failure (or the cancel) that stopped the stage.
    [[noreturn]] void RaiseCause() const { std::rethrow_exception(cause_); }

private:
    // Shared: an exception object must be copyable, the values need not be.
    std::shared_ptr<const Value> partial_;
    std::exception_ptr cause_;
};

// Inside a catch block of a stage: raises StageStopped with the value so far
// and the exception being handled.
template <class Value>
[[noreturn]] void StopStage(Value&& partial)
{
    throw StageStopped<std::decay_t<Value>>(std::forward<Value>(partial), std::current_exception());
}

// Runs the stage `compute` and writes `report` of its value; when the stage
// stops part way, writes the report of the part it had and raises the cause
// again.
template <class Value, class Compute, class Report>
Value RunReported(Compute&& compute, Report&& report)
{
    try {
        Value value = compute();
        report(value);
        return value;
    } catch (const StageStopped<Value>& stopped) {
        report(stopped.partial());
        stopped.RaiseCause();
    }
}

} // namespace korvane
