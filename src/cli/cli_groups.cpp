/*
 * Carries the group options from the command line to the session and the groups back out as row
 * names and JSON. ParseGroupOption only stores what it is given; CheckGroupOptions judges the
 * combination once the whole line is parsed, because an option may stand before the one it needs.
 * ReadCliGroups has to run after the landmark data are read, and GroupRows and GroupsJsonMembers
 * work from groups that were read.
 */
#include "cli/cli_groups.h"

#include "app/session.h"
#include "cli/cli_outputs.h"
#include "cli/json_writer.h"
#include "io/filenames.h"
#include "io/safefile.h"
#include "model/numfmt.h"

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
    // Reached only when one of the names above matched. A false return makes ParseCliOptions offer
    // the option to ParseFigureOption, and report it as unknown if that declines too.
    return true;
}

void CheckGroupOptions(const CliOptions& o)
{
    if (o.groups.empty()) {
        // Asks the recorded positions, not the stored values, so an option counts as given
        // whatever its value: --groups "" --compare-groups is refused here.
        for (const char* needs : {"--group-column", "--compare-groups", "--within-groups", "--skip-small-groups"})
            if (o.optionPosition.count(needs))
                throw UsageError(std::string(needs) + " needs --groups");
    } else if (o.groupColumn && o.groupColumn->empty()) {
        // ReadCliGroups passes an empty string when the option is absent, so an empty name given
        // by the user would be taken silently for the default column.
        throw UsageError("--group-column needs a column name");
    }
    if (o.skipSmallGroups && !o.compareGroups)
        throw UsageError("--skip-small-groups belongs to --compare-groups");
    if (o.within && o.sizeCorrect)
        throw UsageError("--size-correct does not belong to the within mode");
    if (o.compareGroups && o.perms == 0)
        throw UsageError("--compare-groups needs permutations (--perms 1 or more)");
    // Either adjustment alone rules out --extended. With both given the message names
    // --within-groups, as that is tested first.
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

ScoreRows GroupRows(const GroupsInput& g)
{
    ScoreRows rows;
    rows.ids = g.ids;
    // Row i gets the name of specimen i's group, so ids and groups stay parallel. Each entry of
    // groupOf must be a valid index into names: a negative one would turn into a huge index
    // through the cast.
    for (int k : g.groups.groupOf)
        rows.groups.push_back(g.groups.names[static_cast<std::size_t>(k)]);
    return rows;
}

bool ReadCliGroups(Session& session, const CliOptions& o, std::ostream& err)
{
    if (o.groups.empty())
        return true;
    // This failure is written to err here; one inside ReadGroups is left to the session to report.
    if (!session.state().Shape2.Data) {
        err << "korvane-cli: " << CleanMessage("The groups need the landmark data.\n" + FileLocation(o.groups, 0))
            << "\n";
        return false;
    }
    session.ReadGroups(o.groups, o.groupColumn.value_or(std::string()));
    // Success is judged by the state: a null pointer after the command means that no groups were
    // read.
    return session.state().groups != nullptr;
}

void RunGroupComparison(Session& session, const CliOptions& o)
{
    session.CompareGroups(o.skipSmallGroups, "(--skip-small-groups leaves such groups out.)");
}

std::string GroupsJsonMembers(const CliOptions& o, const GroupsInput& groups, const GroupComparison* comparison)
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
            // The comparison may hold fewer groups than the file, so its entries are matched by
            // their group number and not by their place in the list.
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
                // Without this mark a group missing from the comparison could not be told from one
                // in a run that made no comparison.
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
            // pair.a and pair.b index the comparison's own list, not g.names. If B of A, B, C was
            // left out, that list is A, C, and the pair 0, 1 means A and C; g.names would give A
            // and B.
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
    // Drops the first and last character, the braces of the outer object: {"n":1} becomes "n":1.
    // This needs the writer's text to begin and end exactly with them, without a trailing newline.
    return text.substr(1, text.size() - 2);
}

} // namespace korvane
