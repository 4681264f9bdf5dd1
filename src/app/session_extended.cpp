// The Extended statistics command: statistics beside the PLS result and its
// last permutation test, written as one report section.
#include "app/session.h"

#include "pls/extended_statistics.h"

namespace korvane {

void Session::ExtendedStatistics(int bootstrapReplicates)
{
    if (running_ || !controls_.Enabled(Control::ExtendedstatisticsMenu))
        return;
    AnalysisState& s = state_;
    if (!s.Block1 || !s.Block2)
        return;
    RunGuarded([&] {
        try {
            BootstrapOptions options;
            options.replicates = bootstrapReplicates;
            // The figures are computed in full before anything is written, so a
            // stopped run leaves the report and the state as they were.
            std::optional<korvane::ExtendedStatistics> stats;
            if (!ComputeOffThread([&](Progress& progress, ErrorSink&, const AddProc&) {
                    stats = ComputeExtendedStatistics({*s.Block1, *s.Block2, s.StandardizeBlock1, s.StandardizeBlock2,
                                                       s.options.dimensions},
                                                      s.Permutations.get(), options, progress);
                }))
                return;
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
