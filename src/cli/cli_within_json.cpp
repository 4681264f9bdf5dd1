/*
 * Writes a within-configuration analysis as one JSON object, through a single JsonWriter whose
 * call order is the order of the keys. Run facts, options, partition and superimposition come
 * first, then the PLS of the pair, then the parts that depend on a test, on more than two blocks
 * or on extended statistics. PlsMembers adds its keys to the object left open here, while
 * PermutationRows and ExtendedJson each supply the value of a key written just before.
 */
#include "cli/cli_within.h"

#include "cli/cli_extended.h"
#include "cli/json_writer.h"
#include "cli/result_json_parts.h"

namespace korvane {

JsonText WithinResultsJson(const WithinAnalysis& a, const WithinOptions& o, const WithinPermutationResult* test,
                              const ExtendedStatistics* extended, bool* allFinite)
{
    JsonWriter j;
    j.BeginObject();
    j.Key("mode").Value("within");
    j.Key("nSpecimens").Value(a.joint.superimposition.aligned->Count());
    j.Key("nLM").Value(a.joint.superimposition.consensus->nLM());
    j.Key("nDims").Value(a.pls.blocks.nDims);
    // Without a test nPerms is 0 but refit still reads true, so refit alone does not show that a
    // test ran.
    j.Key("nPerms").Value(test ? test->nPerms : 0);
    j.Key("refit").Value(test ? test->refit : true);
    j.Key("options").BeginObject();
    j.Key("alignReference").Value(o.consensus.alignReference);
    j.Key("flip180").Value(o.consensus.flip180);
    // Any scaling but CosRho is written as "unit", and below any projection but Orthogonal as
    // "stereographic", so a further enumerator would need a name of its own.
    j.Key("scale").Value(o.consensus.scaling == TScaleAlignedMethod::CosRho ? "cosrho" : "unit");
    j.Key("projection").Value(o.consensus.projection == TProjectionMethod::Orthogonal ? "orthogonal" : "stereographic");
    j.Key("detailedListing").Value(o.detailedListing);
    j.EndObject();
    // One inner array per block: blocks 1, 2, 3 and 4, 5 give [[1, 2, 3], [4, 5]].
    j.Key("partition").BeginArray();
    for (const auto& block : a.blocks) {
        j.BeginArray();
        for (int l : block)
            j.Value(l);
        j.EndArray();
    }
    j.EndArray();
    j.Key("pair").BeginArray().Value(a.pair1).Value(a.pair2).EndArray();
    j.Key("gpa").BeginObject();
    j.Key("changes").BeginArray();
    for (double c : a.joint.superimposition.changes)
        j.Value(c);
    j.EndArray();
    const TSpecimen& consensus = *a.joint.superimposition.consensus;
    j.Key("consensus").BeginArray();
    for (int i = 1; i <= consensus.nLM(); ++i) {
        j.BeginArray();
        for (int d = 1; d <= consensus.nDims(); ++d)
            j.Value(consensus.getXY3(i, d));
        j.EndArray();
    }
    j.EndArray();
    j.EndObject();

    // SpecimenRows fills no groups, so the scores get no "groups" key here.
    const ScoreRows ids = SpecimenRows(*a.joint.superimposition.aligned);
    PlsMembers(j, a.pls, a.pls.blocks.nDims, &ids);
    j.Key("rv").Value(RVCoefficient(a.pls));
    if (test) {
        j.Key("permutation").BeginObject();
        j.Key("proportions");
        PermutationRows(j, test->axes.proportions);
        j.Key("cumulative");
        PermutationRows(j, test->axes.cumulative);
        j.Key("correlations");
        PermutationRows(j, test->axes.correlations);
        j.Key("rvCount").Value(test->rvCount);
        j.Key("rvP").Value(test->rvP);
        j.EndObject();
    }
    if (a.blocks.size() > 2) {
        j.Key("pairwise").BeginArray();
        // The index also reads test->pairs, which must therefore list the pairs in the order of
        // a.pairwise and be at least as long.
        for (std::size_t i = 0; i < a.pairwise.size(); ++i) {
            const PairStatistic& s = a.pairwise[i];
            j.BeginObject();
            j.Key("blocks").BeginArray().Value(s.i).Value(s.j).EndArray();
            j.Key("rpls").Value(s.rpls);
            j.Key("rv").Value(s.rv);
            if (test) {
                j.Key("p").Value(test->pairs[i].p);
                j.Key("z").Value(test->pairs[i].z);
            }
            j.EndObject();
        }
        j.EndArray();
        j.Key("meanRpls").Value(a.meanRpls);
        if (test) {
            j.Key("meanRplsP").Value(test->meanP);
            j.Key("meanRplsZ").Value(test->meanZ);
        }
    }
    if (extended) {
        j.Key("extended");
        // Figures the extended statistics cannot give (no resamples, no
        // permutations) are null there.
        j.AllowMissing(true);
        ExtendedJson(j, *extended);
        // The allowance is a counter, so each true needs its false; left open, it would let later
        // non-finite numbers pass.
        j.AllowMissing(false);
    }
    j.EndObject();
    // Asked after the last number, so that it covers the whole document.
    if (allFinite)
        *allFinite = j.AllFinite();
    return std::move(j).TakeText();
}

} // namespace korvane
