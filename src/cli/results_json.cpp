#include "app/session.h"
#include "cli/cli_app.h"
#include "cli/cli_extended.h"
#include "cli/json_writer.h"

namespace korvane {

namespace {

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
void Matrix(JsonWriter& j, const Tmatrix& m, bool withRowLabels = true)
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

void Gpa(JsonWriter& j, const std::vector<double>& changes, const TSpecimen& consensus)
{
    j.BeginObject();
    j.Key("changes").BeginArray();
    for (double c : changes)
        j.Value(c);
    j.EndArray();
    j.Key("consensus").BeginArray();
    for (int i = 1; i <= static_cast<int>(consensus.nLM()); ++i) {
        j.BeginArray();
        for (int d = 1; d <= static_cast<int>(consensus.nDims()); ++d)
            j.Value(consensus.getXY3(i, d));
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

const char* UniformName(TUniformMethod m)
{
    switch (m) {
    case TUniformMethod::uni_none:
        return "none";
    case TUniformMethod::uni_Affine:
        return "affine";
    case TUniformMethod::uni_Bookstein96:
        return "bookstein96";
    case TUniformMethod::uni_complement:
        return "complement";
    case TUniformMethod::uni_regression:
        return "regression";
    }
    return "none";
}

} // namespace

std::string ResultsJson(const Session& session, bool* allFinite)
{
    const AnalysisState& s = session.state();
    const AnalysisOptions& o = s.options;
    const bool ss = o.ShapeShape();
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").Value(ss ? "shape-shape" : "var-shape");
    j.Key("nSpecimens").Value(s.nSpecimens);
    j.Key("nLM1").Value(ss ? s.Shape1.nLM : 0);
    j.Key("nLM2").Value(s.Shape2.nLM);
    j.Key("nVars").Value(ss ? 0 : s.nVars);
    j.Key("nDims").Value(o.dimensions);
    // The permutations of the test that ran: 0 when none did.
    j.Key("nPerms").Value(s.Permutations ? s.Permutations->nPerms : 0);

    j.Key("options").BeginObject();
    j.Key("alpha").Value(o.alpha);
    j.Key("uniform").Value(UniformName(o.uniformMethod));
    j.Key("standardizeVariables").Value(o.standardizeVariables);
    j.Key("standardizeWarps").Value(o.standardizeWarps);
    j.Key("alignReference").Value(o.alignReference);
    j.Key("flip180").Value(o.flip180);
    j.Key("scale").Value(o.scaling == TScaleAlignedMethod::CosRho ? "cosrho" : "unit");
    j.Key("projection").Value(o.projection == TProjectionMethod::Orthogonal ? "orthogonal" : "stereographic");
    j.Key("detailedListing").Value(o.detailedListing);
    j.Key("dimensions").Value(o.dimensions);
    j.Key("permutations").Value(o.permutations);
    j.Key("selected").BeginArray();
    if (!ss)
        for (int n : o.selectedVariables)
            j.Value(n);
    j.EndArray();
    j.EndObject();

    if (ss && s.Shape1.Consensus) {
        j.Key("gpa1");
        Gpa(j, s.Shape1.GpaChanges, *s.Shape1.Consensus);
    }
    if (s.Shape2.Consensus) {
        j.Key("gpa2");
        Gpa(j, s.Shape2.GpaChanges, *s.Shape2.Consensus);
    }
    // The bending energies of the non-affine warps (the last three are zero).
    auto energies = [&](const char* key, const TVect* e) {
        if (!e)
            return;
        j.Key(key);
        VectorValues(j, *e, std::max(0, e->n() - 3));
    };
    if (ss)
        energies("bendingEnergies1", s.Shape1.BendingEnergies.get());
    energies("bendingEnergies2", s.Shape2.BendingEnergies.get());
    if (ss && s.Shape1.W) {
        j.Key("W1");
        Matrix(j, *s.Shape1.W);
    }
    if (s.Shape2.W) {
        j.Key("W2");
        Matrix(j, *s.Shape2.W);
    }
    if (s.Vectors1 && s.Vectors2 && s.Scores1 && s.Scores2 && s.SingularValues) {
        j.Key("vectors1");
        Matrix(j, *s.Vectors1);
        j.Key("vectors2");
        Matrix(j, *s.Vectors2);
        j.Key("scores1");
        Matrix(j, *s.Scores1, false);
        j.Key("scores2");
        Matrix(j, *s.Scores2, false);
        const int k = o.dimensions;
        const double total = s.TotalSquaredCovariance;
        j.Key("singularValues");
        VectorValues(j, *s.SingularValues, k);
        j.Key("crossSet").BeginArray();
        double cum = 0;
        for (int l = 1; l <= k && l <= s.SingularValues->n(); ++l) {
            double w = s.SingularValues->geti(l);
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
        if (s.VectorCorrs) {
            j.Key("vectorCorrs");
            VectorValues(j, *s.VectorCorrs, s.VectorCorrs->n());
        }
        if (s.Scores1StdDev && s.Scores1Min && s.Scores1Max) {
            j.Key("scores1Stats");
            ScoreStats(j, *s.Scores1StdDev, *s.Scores1Min, *s.Scores1Max);
        }
        if (s.Scores2StdDev && s.Scores2Min && s.Scores2Max) {
            j.Key("scores2Stats");
            ScoreStats(j, *s.Scores2StdDev, *s.Scores2Min, *s.Scores2Max);
        }
    }
    if (s.Permutations) {
        j.Key("permutation").BeginObject();
        j.Key("proportions");
        PermutationRows(j, s.Permutations->proportions);
        j.Key("cumulative");
        PermutationRows(j, s.Permutations->cumulative);
        j.Key("correlations");
        PermutationRows(j, s.Permutations->correlations);
        j.EndObject();
    }
    if (s.Extended) {
        j.Key("extended");
        // Figures the extended statistics cannot give (no resamples, no
        // permutations) are null there.
        j.AllowMissing(true);
        ExtendedJson(j, *s.Extended);
        j.AllowMissing(false);
    }
    j.EndObject();
    if (allFinite)
        *allFinite = j.AllFinite();
    return j.str();
}

} // namespace korvane
