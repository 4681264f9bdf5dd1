/*
 * Gives the host interface its default behaviour: help and the About box go to program-wide
 * functions, and saving projections does nothing.
 */
#include "plots/plothost.h"

#include "model/numfmt.h"
#include "ui/aboutbox.h"
#include "ui/help.h"

namespace korvane {

// The qualification is needed: a plain ShowHelp would name this method again and recurse without
// end.
void PlotHost::ShowHelp(int context) { korvane::ShowHelp(context); }

QWidget* PlotHost::ShowAbout() { return ShowAboutBox(SettingsFile()); }

char PlotHost::DecimalCharacter() const { return DecimalChar(); }

void PlotHost::SaveProjections(int) {}

} // namespace korvane
