#pragma once
// The PLS results of an analysis as the ordination reads them: pointers
// into the state, valid while those results stay (a command that replaces
// them must first close whatever reads them).

#include "app/analysis_state.h"
#include "pls/ordination.h"

namespace korvane {

// Complete() only while the PLS results are present.
OrdinationData OrdinationInput(const AnalysisState& s);

} // namespace korvane
