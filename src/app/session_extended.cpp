// The Extended statistics command: statistics beside the PLS result and its
// last permutation test, written as one report section.
#include "app/session.h"

#include "pls/extended_statistics.h"

namespace korvane {

namespace {

// Tells the front end for its lifetime that the running command can be
// stopped, and on every way out that it no longer can.
class CancelOffer {
public:
    explicit CancelOffer(SessionUi& ui) : ui_(ui) { ui_.OfferCancel(true); }
    ~CancelOffer() { ui_.OfferCancel(false); }
    CancelOffer(const CancelOffer&) = delete;
    CancelOffer& operator=(const CancelOffer&) = delete;

private:
    SessionUi& ui_;
};

} // namespace

void Session::ExtendedStatistics(int bootstrapReplicates)
{
    if (running_ || !controls_.Enabled(Control::ExtendedstatisticsMenu))
        return;
    AnalysisState& s = state_;
    if (!s.Block1 || !s.Block2)
        return;
    RunGuarded([&] {
        CancelOffer offer(ui_);
        try {
            BootstrapOptions options;
            options.replicates = bootstrapReplicates;
            // The figures are computed in full before anything is written,
            // so a stopped run leaves the report and the state as they were.
            std::optional<korvane::ExtendedStatistics> stats = ComputeExtendedStatistics(
                {*s.Block1, *s.Block2, s.StandardizeBlock1, s.StandardizeBlock2, s.nDims}, s.Permutations.get(),
                options, progress_);
            if (!stats)
                return;
            for (const std::string& line : ExtendedStatisticsReport(*stats, ShapeShape() ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape))
                Add(line);
            s.Extended = std::make_unique<korvane::ExtendedStatistics>(std::move(*stats));
        } catch (const std::exception& e) {
            ReportException(errors_, e);
        }
    });
}

} // namespace korvane
