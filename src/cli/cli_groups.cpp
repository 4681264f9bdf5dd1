#include "cli/cli_groups.h"

#include "app/session.h"
#include "cli/cli_outputs.h"
#include "cli/json_writer.h"
#include "io/filenames.h"
#include "io/safefile.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "pls/group_blocks.h"
#include "pls/permutation_tests.h"

#include <algorithm>
#include <cctype>

namespace korvane {

bool ParseGroupOption(CliOptions& o, const std::string& a, const std::function<const std::string&()>& value)
{
    if (a == "--groups")
        o.groups = value();
    else if (a == "--group-column")
        o.groupColumn = value();
    else if (a == "--compare-groups")
        o.compareGroups = true;
    else if (a == "--within-groups")
        o.withinGroups = true;
    else if (a == "--skip-small-groups")
        o.skipSmallGroups = true;
    else if (a == "--size-correct")
        o.sizeCorrect = true;
    else
        return false;
    return true;
}

void CheckGroupOptions(const CliOptions& o)
{
    if (o.groups.empty()) {
        for (const char* needs : {"--group-column", "--compare-groups", "--within-groups", "--skip-small-groups"})
            if (o.optionPosition.count(needs))
                throw UsageError(std::string(needs) + " needs --groups");
    } else if (o.groupColumn && o.groupColumn->empty()) {
        throw UsageError("--group-column needs a column name");
    }
    if (o.skipSmallGroups && !o.compareGroups)
        throw UsageError("--skip-small-groups belongs to --compare-groups");
    if (o.within && o.sizeCorrect)
        throw UsageError("--size-correct does not belong to the within mode");
    if (o.compareGroups && o.perms == 0)
        throw UsageError("--compare-groups needs permutations (--perms 1 or more)");
    if (AdjustedAnalysis(o) && o.extended)
        throw UsageError(std::string(o.withinGroups ? "--within-groups" : "--size-correct") +
                         " cannot be combined with --extended");
}

std::string GroupUsage()
{
    return "Groups of specimens:\n"
           "  --groups F                     groups file: a table with a header row, specimen\n"
           "                                 identifiers in its first column\n"
           "  --group-column NAME            the column of the group labels (default: the second)\n"
           "  --compare-groups               compare the strength of integration between the groups\n"
           "                                 (r-PLS, permutation p, effect size Z, pairwise z-tests)\n"
           "  --skip-small-groups            leave out groups that cannot be analysed instead of\n"
           "                                 refusing the comparison\n"
           "  --within-groups                centre both blocks on their group means and permute\n"
           "                                 only within groups\n"
           "  --size-correct                 shape block: residuals from the regression on log\n"
           "                                 centroid size (pooled within groups with --within-groups)\n";
}

bool AdjustedAnalysis(const CliOptions& o) { return o.withinGroups || o.sizeCorrect; }

ScoreRows CliGroups::Rows() const
{
    ScoreRows rows;
    rows.ids = ids;
    for (int g : groups.groupOf)
        rows.groups.push_back(groups.names[static_cast<std::size_t>(g)]);
    return rows;
}

CliGroups ReadCliGroups(const CliOptions& o, const TdataList& data)
{
    CliGroups g;
    g.fileName = o.groups;
    g.groups = ReadGroupsFile(o.groups, data, o.groupColumn.value_or(std::string()));
    // The identifiers as the rows were matched to them, without the blanks
    // at their ends.
    for (std::string id : IdentifiersOf(data).ids) {
        const std::size_t first = id.find_first_not_of(" \t");
        const std::size_t last = id.find_last_not_of(" \t");
        g.ids.push_back(first == std::string::npos ? std::string() : id.substr(first, last - first + 1));
    }
    return g;
}

void ReportGroups(const CliGroups& g, const AddProc& add)
{
    const SpecimenGroups& s = g.groups;
    add("@H..... Groups .....");
    add(Format("Groups read from %s, column \"%s\": %d groups", g.fileName.c_str(), s.column.c_str(), s.nGroups()));
    if (s.matchedByOrder)
        add("The data file names no specimen: the rows were matched to the specimens by order.");
    add("");
    std::size_t width = 8;
    for (const std::string& name : s.names)
        width = std::max(width, name.size());
    auto pad = [&](const std::string& t) { return t + std::string(width - std::min(width, t.size()), ' '); };
    add(pad("Group") + Format(" %6s", "n"));
    for (int k = 0; k < s.nGroups(); ++k)
        add(pad(s.names[static_cast<std::size_t>(k)]) + Format(" %6d", s.sizes[static_cast<std::size_t>(k)]));
    add(" ");
}

namespace {

PlsOptions PlsOptionsOf(const AnalysisOptions& o)
{
    return {o.mode, o.standardizeVariables, o.standardizeWarps, o.IncludesUniform(), o.detailedListing, o.alpha};
}

// What the PLS command copies its blocks from.
const Tmatrix& Source1(const AnalysisState& s)
{
    const Tmatrix* m = s.options.ShapeShape() ? (s.Shape1.warps ? s.Shape1.warps->W.get() : nullptr) : s.Variables.get();
    if (!m)
        throw EzelException("PLS cannot run with these inputs");
    return *m;
}

const Tmatrix& Source2(const AnalysisState& s)
{
    if (!s.Shape2.warps)
        throw EzelException("PLS cannot run with these inputs");
    return *s.Shape2.warps->W;
}

BlockAdjustment AdjustmentOf(const AnalysisState& s, const CliOptions& o, const CliGroups* groups)
{
    BlockAdjustment adj;
    if (o.withinGroups && groups) {
        adj.groupOf = groups->groups.groupOf;
        adj.nGroups = groups->groups.nGroups();
    }
    if (o.sizeCorrect) {
        if (s.options.ShapeShape() && s.Shape1.Data)
            adj.logSize1 = LogCentroidSizes(*s.Shape1.Data, s.Shape1.nLM);
        if (s.Shape2.Data)
            adj.logSize2 = LogCentroidSizes(*s.Shape2.Data, s.Shape2.nLM);
    }
    return adj;
}

std::string ShapeBlockWord(const AnalysisState& s) { return s.options.ShapeShape() ? "Both shape blocks" : "The shape block"; }

} // namespace

void RunAdjustedPls(Session& session, const CliOptions& o, const CliGroups* groups, Progress& progress,
                    const AddProc& add)
{
    AnalysisState& s = session.state();
    const Tmatrix& source1 = Source1(s);
    const Tmatrix& source2 = Source2(s);
    const BlockAdjustment adj = AdjustmentOf(s, o, groups);
    add(adj.WithinGroups() ? "@H..... Compute PLS within groups ....." : "@H..... Compute PLS .....");
    if (adj.WithinGroups())
        add(Format("Both blocks centred on the means of the %d groups of column \"%s\" (pooled within-group",
                   adj.nGroups, groups->groups.column.c_str()));
    if (adj.WithinGroups())
        add(Format("covariation, at most n - k = %d dimensions); the permutations stay within the groups.",
                   source1.nRows() - adj.nGroups));
    if (o.sizeCorrect) {
        add(ShapeBlockWord(s) + " replaced by residuals from the regression on log centroid size" +
            (adj.WithinGroups() ? "" : "."));
        if (adj.WithinGroups())
            add("(the slope pooled within the groups).");
    }
    PlsResult r = AdjustedPls({source1, source2, source1.nRows(), s.options.dimensions}, PlsOptionsOf(s.options), adj,
                              progress, add);
    s.options.dimensions = r.blocks.nDims;
    s.pls = std::make_shared<const PlsResult>(std::move(r));
}

void RunAdjustedPermutationTests(Session& session, const CliOptions& o, const CliGroups* groups, Progress& progress,
                                 const AddProc& add)
{
    AnalysisState& s = session.state();
    if (!s.pls)
        throw EzelException("Permutation tests cannot run with these inputs");
    const PlsResult& pls = *s.pls;
    const BlockPreparation& b = pls.blocks;
    PermutationOptions options;
    const bool within = o.withinGroups && groups;
    if (within)
        options.groupOf = groups->groups.groupOf;
    add(within ? "@H..... Permutation tests within groups ....." : "@H..... Permutation tests .....");
    // As the session's own test: from a copy of its generator, which the
    // test replaces once it has run.
    RandomGenerator generator = session.generator();
    PermutationResult result = RunReported<PermutationResult>(
        [&] {
            return PermutationTests({*b.Block1, *b.Block2, *pls.statistics.AllCovariances, b.Block1->nCols(),
                                     b.Block2->nCols(), b.nLargerBlock, s.options.ShapeShape(), true},
                                    s.options.dimensions, s.options.permutations, generator, progress, options);
        },
        [&](const PermutationResult& v) { ReportPermutationTests(v, add); });
    session.generator() = generator;
    s.permutations = std::make_shared<const PermutationResult>(std::move(result));
}

GroupComparison RunGroupComparison(Session& session, const CliOptions& o, const CliGroups& groups,
                                   Progress& progress, const AddProc& add)
{
    const AnalysisState& s = session.state();
    const bool ss = s.options.ShapeShape();
    // The blocks as the analysis has them, the shape blocks size-corrected
    // as the analysis corrects them; each group is then centred on its own.
    std::unique_ptr<Tmatrix> block1, block2;
    Source1(s).CopyTo(block1);
    Source2(s).CopyTo(block2);
    const BlockAdjustment adj = AdjustmentOf(s, o, &groups);
    if (ss && !adj.logSize1.empty())
        RemoveRegression(*block1, adj.logSize1, adj.groupOf, adj.nGroups);
    if (!adj.logSize2.empty())
        RemoveRegression(*block2, adj.logSize2, adj.groupOf, adj.nGroups);
    GroupComparisonInput input{*block1, *block2, !ss, {}, {}, {}, 99, false};
    input.standardize = ss ? BlockStandardization{s.options.standardizeWarps, s.options.standardizeWarps}
                           : BlockStandardization{s.options.standardizeVariables, s.options.standardizeWarps};
    input.groupOf = groups.groups.groupOf;
    input.names = groups.groups.names;
    input.nPerms = o.perms;
    input.skipRefused = o.skipSmallGroups;
    add("@H..... Compare groups .....");
    add("The groups' blocks are taken from the common superimposition of all specimens.");
    RandomGenerator generator = session.generator();
    GroupComparison c;
    try {
        c = CompareGroupIntegration(input, generator, progress);
    } catch (const EzelException& e) {
        if (o.skipSmallGroups)
            throw;
        throw EzelException(std::string(e.what()) + "\n(--skip-small-groups compares the other groups.)");
    }
    session.generator() = generator;
    ReportGroupComparison(c, add);
    return c;
}

GroupComparison CompareGroupsWithinCli(const WithinAnalysis& analysis, const WithinOptions& wo,
                                       const WithinTestOptions& test, const CliOptions& o, const CliGroups& groups,
                                       RandomGenerator& generator, Progress& progress, const AddProc& add)
{
    add("@H..... Compare groups .....");
    add(Format("Blocks %d and %d of the configuration, %s.", analysis.pair1, analysis.pair2,
               test.refit ? "every round superimposing all specimens again" : "the common superimposition"));
    GroupComparison c;
    try {
        c = CompareGroupsWithin(analysis, wo, test, groups.groups.groupOf, groups.groups.names, o.skipSmallGroups,
                                generator, progress);
    } catch (const EzelException& e) {
        if (o.skipSmallGroups)
            throw;
        throw EzelException(std::string(e.what()) + "\n(--skip-small-groups compares the other groups.)");
    }
    ReportGroupComparison(c, add);
    return c;
}

std::string GroupsJsonMembers(const CliOptions& o, const CliGroups& groups, const GroupComparison* comparison)
{
    const SpecimenGroups& g = groups.groups;
    JsonWriter j;
    j.BeginObject();
    j.Key("groupColumn").Value(g.column);
    j.Key("groupsMatchedByOrder").Value(g.matchedByOrder);
    j.Key("groups").BeginArray();
    for (int k = 0; k < g.nGroups(); ++k) {
        j.BeginObject();
        j.Key("name").Value(g.names[static_cast<std::size_t>(k)]);
        j.Key("n").Value(g.sizes[static_cast<std::size_t>(k)]);
        if (comparison) {
            const auto it = std::find_if(comparison->groups.begin(), comparison->groups.end(),
                                         [&](const GroupIntegration& gi) { return gi.group == k; });
            if (it != comparison->groups.end()) {
                j.Key("dims").Value(it->dims);
                j.Key("rpls").Value(it->rpls);
                j.Key("count").Value(it->count);
                j.Key("p").Value(it->p);
                j.Key("z").Value(it->effect.z);
                j.Key("lambda").Value(it->effect.lambda);
            } else {
                j.Key("leftOut").Value(true);
            }
        }
        j.EndObject();
    }
    j.EndArray();
    if (comparison) {
        j.Key("pairwiseGroups").BeginArray();
        for (const GroupPair& pair : comparison->pairs) {
            j.BeginObject();
            j.Key("groups").BeginArray();
            j.Value(comparison->groups[static_cast<std::size_t>(pair.a)].name);
            j.Value(comparison->groups[static_cast<std::size_t>(pair.b)].name);
            j.EndArray();
            j.Key("z").Value(pair.test.z);
            j.Key("p").Value(pair.test.p);
            j.Key("pHolm").Value(pair.pHolm);
            j.EndObject();
        }
        j.EndArray();
    }
    if (o.withinGroups) {
        j.Key("withinGroups").BeginObject();
        j.Key("column").Value(g.column);
        j.Key("groups").Value(g.nGroups());
        j.EndObject();
    }
    j.EndObject();
    // The members without the braces of their object.
    const std::string& text = j.str();
    return text.substr(1, text.size() - 2);
}

bool ScoresWithGroups(const std::string& fileName) { return LowerExtension(fileName) == ".csv"; }

namespace {

// A field of the separated values, quoted when it holds the separator, a
// quote or a line break.
std::string Field(const std::string& text, char separator)
{
    if (text.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

void SaveScoresWithGroups(const Session& session, bool block1, const CliGroups& groups, const std::string& fileName)
{
    const PlsResult& pls = *session.state().pls;
    const Tmatrix& m = block1 ? *pls.scores.Scores1 : *pls.scores.Scores2;
    const char separator = OutputSeparator();
    std::string name = ExtractFileName(fileName);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ')
            c = '_';
    }
    std::string text = "' " + name + "\n";
    text += "id" + std::string(1, separator) + "group";
    for (int c = 1; c <= m.nCols(); ++c)
        text += separator + (m.ColLabs ? Field(m.ColLabel(c), separator) : Format("D%d", c));
    text += "\n";
    const ScoreRows rows = groups.Rows();
    for (int i = 1; i <= m.nRows(); ++i) {
        text += Field(rows.ids[static_cast<std::size_t>(i - 1)], separator) + separator +
                Field(rows.groups[static_cast<std::size_t>(i - 1)], separator);
        for (int c = 1; c <= m.nCols(); ++c)
            text += separator + Format("%e", m.Getij(i, c));
        text += "\n";
    }
    text += "\n";
    SafeFile file(fileName);
    file.Write(text);
    file.Commit();
}

} // namespace korvane
