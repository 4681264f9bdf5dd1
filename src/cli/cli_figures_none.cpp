// korvane-cli built without its windows: no figures.
#include "cli/cli_figures.h"

namespace korvane {

bool FiguresAvailable() { return false; }

std::vector<RenderedFigure> RenderFigures(const Session&, const std::string&, double)
{
    throw UsageError("--figures is unavailable: this korvane-cli was built without its windows (Qt)");
}

} // namespace korvane
