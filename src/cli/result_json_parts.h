#pragma once
// The pieces every results JSON is built of: labelled matrices, vectors, the
// spread of scores and the rows of a permutation table. One writer each, so
// the analyses' documents spell them alike.

#include "model/matrix.h"
#include "model/vectors.h"
#include "pls/permutation_tests.h"
#include "pls/pls_result.h"

#include <string>
#include <vector>

namespace korvane {

class JsonWriter;

// What the rows of the scores are: each row's specimen identifier and, when
// the specimens fall into groups, its group (empty without groups).
struct ScoreRows {
    std::vector<std::string> ids, groups;
};
class TdataList;
// The identifiers of the specimens (blanks at their ends left out), in data
// order, without groups.
ScoreRows SpecimenRows(const TdataList& data);

// The first `count` elements of v (at most all of them) as an array.
void VectorValues(JsonWriter& j, const TVect& v, int count);
// The labels as an array of strings (empty without labels).
void Labels(JsonWriter& j, const LabelList* labels);
// {"rows": [...], "cols": [...], "values": [[...], ...]} of the matrix as it
// presents itself; rows without their labels when withRowLabels is false.
void Matrix(JsonWriter& j, const Tmatrix& m, bool withRowLabels = true);
// Per dimension {"stdDev", "min", "max"}.
void ScoreStats(JsonWriter& j, const TVect& sd, const TVect& min, const TVect& max);
// Per row {"observed", "count", "percent"}.
void PermutationRows(JsonWriter& j, const std::vector<PermutationRow>& rows);
// The members of a two-block PLS of k dimensions: vectors1/2, scores1/2,
// singularValues, crossSet, totalSquaredCovariance, vectorCorrs and
// scores1Stats/scores2Stats. With rows, the scores' "rows" are the
// specimens' identifiers and "groups" (with groups only) their groups.
void PlsMembers(JsonWriter& j, const PlsResult& pls, int k, const ScoreRows* rows = nullptr);

} // namespace korvane
