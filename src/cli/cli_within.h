#pragma once
// The JSON of an analysis of blocks of one configuration (--mode within).

#include "pls/within_configuration.h"

#include <string>

namespace korvane {

// The keys of the Shape/Shape results for the pair of the full account
// (named by "pair"), the partition, and with more than two blocks the
// pairwise r-PLS with their tests and the mean. test may be null (no
// permutation test ran). *allFinite tells whether every number is finite.
std::string WithinResultsJson(const WithinAnalysis& analysis, const WithinOptions& options,
                              const WithinPermutationResult* test, bool* allFinite = nullptr);

} // namespace korvane
