#include "cli/result_json_parts.h"

#include "cli/json_writer.h"

namespace korvane {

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

} // namespace korvane
