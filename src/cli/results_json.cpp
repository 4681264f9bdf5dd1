/*
 * Writes the state of a session as one JSON object, for either kind of analysis: shape against
 * shape, or variables against shape. The mode decides whether the first block is reported as a
 * shape or as variables, while the second block is a shape in both. Results such as
 * superimpositions, warps, PLS and permutations are written only when the session holds them, so a
 * missing key means a missing result. The session is only read, and the text leaves the writer in
 * parts.
 */
#include "app/session.h"
#include "cli/cli_app.h"
#include "cli/cli_extended.h"
#include "cli/json_writer.h"
#include "cli/result_json_parts.h"

namespace korvane {

namespace {

// Writes only the value, so the caller puts the key first. The layout matches the "gpa" object of
// the within results: the changes in order, then one array of coordinates per landmark.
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

// The switch has no default, so a compiler can warn when an enumerator is added without a name.
// The return after it covers a value that matches no case.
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

// rows, when given, names the score rows in place of the specimens' own identifiers and may bring
// groups; allFinite may be null when the caller does not need the answer.
JsonText ResultsJson(const Session& session, bool* allFinite, const ScoreRows* rows)
{
    const AnalysisState& s = session.state();
    const AnalysisOptions& o = s.options;
    const bool ss = o.ShapeShape();
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").Value(ss ? "shape-shape" : "var-shape");
    j.Key("nSpecimens").Value(s.nSpecimens);
    // The counts that do not apply to the mode are written as 0 rather than left out, so both
    // modes have the same keys here.
    j.Key("nLM1").Value(ss ? s.Shape1.nLM : 0);
    j.Key("nLM2").Value(s.Shape2.nLM);
    j.Key("nVars").Value(ss ? 0 : s.nVars);
    j.Key("nDims").Value(o.dimensions);
    // The permutations of the test that ran: 0 when none did.
    j.Key("nPerms").Value(s.permutations ? s.permutations->nPerms : 0);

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
    // This is the number set in the options, while nPerms above belongs to the test that ran: with
    // 999 set and no test, the document has 999 here and 0 there.
    j.Key("permutations").Value(o.permutations);
    // In shape-shape mode the array stays empty even if the options still hold selected variables.
    j.Key("selected").BeginArray();
    if (!ss)
        for (int n : o.selectedVariables)
            j.Value(n);
    j.EndArray();
    j.EndObject();

    if (ss && s.Shape1.superimposition) {
        j.Key("gpa1");
        Gpa(j, s.Shape1.superimposition->changes, *s.Shape1.superimposition->consensus);
    }
    if (s.Shape2.superimposition) {
        j.Key("gpa2");
        Gpa(j, s.Shape2.superimposition->changes, *s.Shape2.superimposition->consensus);
    }
    // The bending energies of the non-affine warps (the last three are zero).
    auto energies = [&](const char* key, const ShapeBlock& b) {
        // Leaving before Key() matters: a key without a value would break the document.
        if (!b.warps)
            return;
        const TVect& e = *b.warps->energies;
        j.Key(key);
        // Ten energies give the first seven; three or fewer give an empty array.
        VectorValues(j, e, std::max(0, e.n() - 3));
    };
    if (ss)
        energies("bendingEnergies1", s.Shape1);
    energies("bendingEnergies2", s.Shape2);
    if (ss && s.Shape1.warps) {
        j.Key("W1");
        Matrix(j, *s.Shape1.warps->W);
    }
    if (s.Shape2.warps) {
        j.Key("W2");
        Matrix(j, *s.Shape2.warps->W);
    }
    if (s.pls) {
        // The scores' rows are named by the specimens' identifiers.
        const ScoreRows ids = !rows && s.Shape2.Data ? SpecimenRows(*s.Shape2.Data) : ScoreRows{};
        // The caller's rows come first, then the identifiers of the second block's data. With
        // neither, the null pointer makes PlsMembers write the scores with an empty "rows" array.
        PlsMembers(j, *s.pls, o.dimensions, rows ? rows : s.Shape2.Data ? &ids : nullptr);
    }
    if (s.permutations) {
        j.Key("permutation").BeginObject();
        j.Key("proportions");
        PermutationRows(j, s.permutations->proportions);
        j.Key("cumulative");
        PermutationRows(j, s.permutations->cumulative);
        j.Key("correlations");
        PermutationRows(j, s.permutations->correlations);
        j.EndObject();
    }
    if (s.extended) {
        j.Key("extended");
        // Figures the extended statistics cannot give (no resamples, no
        // permutations) are null there.
        j.AllowMissing(true);
        ExtendedJson(j, *s.extended);
        j.AllowMissing(false);
    }
    j.EndObject();
    // Nulls among the extended figures leave this true; a non-finite number in any other part
    // makes it false.
    if (allFinite)
        *allFinite = j.AllFinite();
    return std::move(j).TakeText();
}

} // namespace korvane
