#pragma once
// korvane-cli's groups of specimens (species, populations, sexes,
// treatments):
//  --groups F [--group-column NAME] reads the group of every specimen of the
//    landmark data (io/groupsfile.h); the report lists the groups, the JSON
//    carries them, and the scores (JSON, saved CSV) name the specimen and
//    group of each row;
//  --compare-groups compares the strength of integration between the
//    groups (pls/group_comparison.h), --skip-small-groups leaving out the
//    groups that cannot be analysed;
//  --within-groups centres both blocks on their group means and permutes
//    only within groups; --size-correct replaces the shape block by its
//    residuals from log centroid size (pls/group_blocks.h): options of the
//    session's PLS command.

#include "cli/cli_app.h"
#include "cli/result_json_parts.h"
#include "app/analysis_state.h"
#include "io/groupsfile.h"
#include "pls/group_comparison.h"

#include <functional>
#include <ostream>
#include <optional>
#include <string>

namespace korvane {

class Session;

// Takes the option `a` (reading its value with `value`) when it is one of
// these; false for any other option.
bool ParseGroupOption(CliOptions& o, const std::string& a, const std::function<const std::string&()>& value);
// Options that need --groups, and what cannot be combined (UsageError).
void CheckGroupOptions(const CliOptions& o);
std::string GroupUsage();
// Whether the PLS and its test are the adjusted ones of this file.
bool AdjustedAnalysis(const CliOptions& o);

// The session's groups as the JSON and the saved scores name their rows.
ScoreRows GroupRows(const GroupsInput& groups);

// Reads the groups (--groups, --group-column) through the session's Read
// groups command once the landmark data are read; false, with the message
// on `err` or from the session, when they were not read.
bool ReadCliGroups(Session& session, const CliOptions& o, std::ostream& err);

// --compare-groups after the analysis: the session's Compare groups command.
void RunGroupComparison(Session& session, const CliOptions& o);

// The JSON members of the groups ("groups", "groupColumn", and with the
// comparison "pairwiseGroups", with --within-groups "withinGroups"),
// joined for WithMember.
std::string GroupsJsonMembers(const CliOptions& o, const GroupsInput& groups, const GroupComparison* comparison);

} // namespace korvane
