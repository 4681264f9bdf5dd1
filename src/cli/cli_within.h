#pragma once
// The JSON of an analysis of blocks of one configuration (--mode within).

#include "cli/json_writer.h"
#include "pls/within_configuration.h"

#include <string>
#include <vector>

namespace korvane {

// The keys of the Shape/Shape results for the pair of the full account
// (named by "pair"), the partition, and with more than two blocks the
// pairwise r-PLS with their tests and the mean. test may be null (no
// permutation test ran), extended the extended statistics (null: not asked
// for). *allFinite tells whether every number is finite.
JsonText WithinResultsJson(const WithinAnalysis& analysis, const WithinOptions& options,
                              const WithinPermutationResult* test, const ExtendedStatistics* extended,
                              bool* allFinite = nullptr);

// The figures of the analysis (drawing/figures.h names them), as name and
// bytes; links (rows of two landmark numbers) draw the whole configuration.
struct RenderedFigure;
struct CliOptions;
struct SpecimenGroups;
std::vector<RenderedFigure> RenderWithinFigures(const WithinAnalysis& analysis, const Tmatrix* links, int nLinks,
                                                const CliOptions& options, const SpecimenGroups* groups = nullptr);

} // namespace korvane
