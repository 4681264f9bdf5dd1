/*
 * Builds the JSON fragments that the results documents share, from a single vector up to the whole
 * PLS section. Most writers here add one value, so the caller must have written its key or opened
 * an array; PlsMembers writes keys of its own and needs an open object instead. SpecimenRows
 * prepares the row names that PlsMembers passes on to the scores. The vectors and matrices count
 * from 1, hence the loops that start there.
 */
#include "cli/result_json_parts.h"

#include "cli/json_writer.h"
#include "io/textinput.h"
#include "model/dataset.h"

namespace korvane {

// The shorter of count and v.n() decides: count 3 on five elements writes three, count 5 on two
// elements writes two, and a count of 0 or less gives [].
void VectorValues(JsonWriter& j, const TVect& v, int count)
{
    j.BeginArray();
    for (int i = 1; i <= count && i <= v.n(); ++i)
        j.Value(v.geti(i));
    j.EndArray();
}

void Labels(JsonWriter& j, const LabelList* labels)
{
    j.BeginArray();
    if (labels)
        for (const std::string& l : *labels)
            j.Value(l);
    j.EndArray();
}

// {"rows": [...], "cols": [...], "values": [[...], ...]} of the matrix as it presents itself.
void Matrix(JsonWriter& j, const Tmatrix& m, bool withRowLabels)
{
    j.BeginObject();
    j.Key("rows");
    Labels(j, withRowLabels ? m.RowLabs.get() : nullptr);
    j.Key("cols");
    Labels(j, m.ColLabs.get());
    // NumberRows counts from 0 and Getij from 1, so value(0, 0) reads Getij(1, 1). Pieces of a
    // large matrix may be formatted on several threads at once, so the callback must only read.
    j.Key("values").NumberRows(m.nRows(), m.nCols(), [&m](int r, int c) { return m.Getij(r + 1, c + 1); });
    j.EndObject();
}

// The length of sd sets the number of entries; min and max must be at least as long.
void ScoreStats(JsonWriter& j, const TVect& sd, const TVect& min, const TVect& max)
{
    j.BeginArray();
    for (int l = 1; l <= sd.n(); ++l) {
        j.BeginObject();
        j.Key("stdDev").Value(sd.geti(l));
        j.Key("min").Value(min.geti(l));
        j.Key("max").Value(max.geti(l));
        j.EndObject();
    }
    j.EndArray();
}

// No row carries a number of its own, so a reader tells the rows apart by their position.
void PermutationRows(JsonWriter& j, const std::vector<PermutationRow>& rows)
{
    j.BeginArray();
    for (const PermutationRow& r : rows) {
        j.BeginObject();
        j.Key("observed").Value(r.observed);
        j.Key("count").Value(r.count);
        j.Key("percent").Value(r.percent);
        j.EndObject();
    }
    j.EndArray();
}

namespace {

// Matrix() of the scores with their rows named by `rows`.
void Scores(JsonWriter& j, const Tmatrix& m, const ScoreRows& rows)
{
    j.BeginObject();
    j.Key("rows").BeginArray();
    for (const std::string& id : rows.ids)
        j.Value(id);
    j.EndArray();
    if (!rows.groups.empty()) {
        j.Key("groups").BeginArray();
        for (const std::string& g : rows.groups)
            j.Value(g);
        j.EndArray();
    }
    j.Key("cols");
    Labels(j, m.ColLabs.get());
    j.Key("values").BeginArray();
    for (int r = 1; r <= m.nRows(); ++r) {
        j.BeginArray();
        for (int c = 1; c <= m.nCols(); ++c)
            j.Value(m.Getij(r, c));
        j.EndArray();
    }
    j.EndArray();
    j.EndObject();
}

} // namespace

// Empty or repeated identifiers are kept, because the position ties each one to its score row.
ScoreRows SpecimenRows(const TdataList& data)
{
    ScoreRows rows;
    for (int i = 1; i <= data.Count(); ++i)
        rows.ids.push_back(Trim(data.Item(i).ID()));
    return rows;
}

// k limits only singularValues and crossSet; the vectors, scores, correlations and score
// statistics are written at their full length.
void PlsMembers(JsonWriter& j, const PlsResult& pls, int k, const ScoreRows* rows)
{
    const TwoBlockPLSResult& v = pls.decomposition;
    const ScoreStatistics& sc = pls.scores;
    j.Key("vectors1");
    Matrix(j, *v.Vectors1);
    j.Key("vectors2");
    Matrix(j, *v.Vectors2);
    j.Key("scores1");
    if (rows)
        Scores(j, *sc.Scores1, *rows);
    else
        Matrix(j, *sc.Scores1, false);
    j.Key("scores2");
    if (rows)
        Scores(j, *sc.Scores2, *rows);
    else
        Matrix(j, *sc.Scores2, false);
    // The percentages refer to this stored total, not to the sum of the k values written. With
    // singular values 3 and 1 and a total of 10, the squares 9 and 1 give 90 and 10 percent,
    // cumulative 90 and 100; with k = 1 the list ends at 90. A total of 0 with zero singular
    // values gives NaN, written as null.
    const double total = v.TotalSquaredCovariance;
    j.Key("singularValues");
    VectorValues(j, *v.SingularValues, k);
    j.Key("crossSet").BeginArray();
    double cum = 0;
    for (int l = 1; l <= k && l <= v.SingularValues->n(); ++l) {
        const double w = v.SingularValues->geti(l);
        cum += w * w;
        j.BeginObject();
        j.Key("covariance").Value(w);
        j.Key("covar2").Value(w * w);
        j.Key("percent").Value(100.0 * w * w / total);
        j.Key("cumulative").Value(100.0 * cum / total);
        j.EndObject();
    }
    j.EndArray();
    j.Key("totalSquaredCovariance").Value(total);
    j.Key("vectorCorrs");
    VectorValues(j, *v.VectorCorrs, v.VectorCorrs->n());
    j.Key("scores1Stats");
    ScoreStats(j, *sc.Scores1StdDev, *sc.Scores1Min, *sc.Scores1Max);
    j.Key("scores2Stats");
    ScoreStats(j, *sc.Scores2StdDev, *sc.Scores2Min, *sc.Scores2Max);
}

} // namespace korvane
