// korvane-cli built without its windows: no figures.
#include "cli/cli_figures.h"
#include "cli/cli_within.h"

namespace korvane {

bool FiguresAvailable() { return false; }

// Ends in a UsageError rather than an empty list, which a caller could take for a successful run
// that had nothing to draw.
std::vector<RenderedFigure> RenderFigures(const Session&, const CliOptions&)
{
    throw UsageError("--figures is unavailable: this korvane-cli was built without its windows (Qt)");
}

// Refuses the blocks' figures with the same message as RenderFigures.
std::vector<RenderedFigure> RenderWithinFigures(const WithinAnalysis&, const Tmatrix*, int, const CliOptions&,
                                                const SpecimenGroups*)
{
    throw UsageError("--figures is unavailable: this korvane-cli was built without its windows (Qt)");
}

} // namespace korvane
