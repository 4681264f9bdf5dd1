#pragma once
// The PLS results of an analysis as the ordination reads them: pointers
// into the state's stage values, which the data keeps alive (`held`) for as
// long as it exists.

#include "app/analysis_state.h"
#include "pls/ordination.h"

namespace korvane {

// Complete() only while the PLS results are present.
OrdinationData OrdinationInput(const AnalysisState& s);

} // namespace korvane
