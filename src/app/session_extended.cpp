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
    if (!s.pls)
        return;
    const PlsResult& pls = *s.pls;
    RunGuarded([&] {
        try {
            BootstrapOptions options;
            options.replicates = bootstrapReplicates;
            // The figures are computed in full before anything is written, so a
            // stopped run leaves the report and the state as they were.
            std::optional<korvane::ExtendedStatistics> stats;
            if (!ComputeOffThread([&](Progress& progress, ErrorSink&, const AddProc&) {
                    const BlockPreparation& b = pls.blocks;
                    stats = ComputeExtendedStatistics({*b.Block1, *b.Block2, b.standardize.block1,
                                                       b.standardize.block2, s.options.dimensions},
                                                      s.permutations.get(), options, progress);
                }))
                return;
            if (!stats)
                return;
            for (const std::string& line : ExtendedStatisticsReport(*stats, ShapeShape() ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape))
                Add(line);
            s.extended = std::make_shared<const korvane::ExtendedStatistics>(std::move(*stats));
        } catch (const std::exception& e) {
            ReportException(errors_, e);
        }
    });
}

} // namespace korvane
