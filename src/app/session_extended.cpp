// The Extended statistics command: statistics beside the PLS result and its
// last permutation test, written as one report section.
#include "app/session.h"

#include "pls/extended_statistics.h"
#include "pls/within_configuration.h"

namespace korvane {

void Session::ExtendedStatistics(int bootstrapReplicates)
{
    AnalysisState& s = state_;
    BootstrapOptions options;
    options.replicates = bootstrapReplicates;
    // The figures are computed in full before anything is written, so a
    // stopped run leaves the report and the state as they were.
    std::optional<korvane::ExtendedStatistics> stats;
    RunStage({
        !running_ && controls_.Enabled(Control::ExtendedstatisticsMenu) && s.pls &&
            (!Within() || s.within),
        [] { return true; },
        [&](Progress& progress, ErrorSink&, const AddProc&) {
            // Blocks of one configuration: every bootstrap resample is
            // superimposed again as a whole, as the command line does.
            if (Within()) {
                stats = WithinExtendedStatistics(*s.within, CurrentWithinOptions(), s.withinTest.get(), options,
                                                 progress);
                return;
            }
            const BlockPreparation& b = s.pls->blocks;
            stats = ComputeExtendedStatistics(
                {*b.Block1, *b.Block2, b.standardize.block1, b.standardize.block2, s.options.dimensions},
                s.permutations.get(), options, progress);
        },
        [&](Outcome outcome) {
            if (outcome != Outcome::Done || !stats)
                return;
            const std::vector<std::string> lines =
                Within() ? WithinExtendedReport(*stats, *s.within)
                         : ExtendedStatisticsReport(*stats, ShapeShape() ? TAnalysisMode::ShapeShape
                                                                         : TAnalysisMode::VarShape);
            for (const std::string& line : lines)
                Add(line);
            s.extended = std::make_shared<const korvane::ExtendedStatistics>(std::move(*stats));
        },
    });
}

} // namespace korvane
