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
//    residuals from log centroid size (pls/group_blocks.h). These two take the
//    place of the PLS command and the permutation test of the session.

#include "cli/cli_app.h"
#include "cli/result_json_parts.h"
#include "io/groupsfile.h"
#include "model/report_lines.h"
#include "pls/group_comparison.h"
#include "pls/within_configuration.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

class Session;
class Progress;

// Takes the option `a` (reading its value with `value`) when it is one of
// these; false for any other option.
bool ParseGroupOption(CliOptions& o, const std::string& a, const std::function<const std::string&()>& value);
// Options that need --groups, and what cannot be combined (UsageError).
void CheckGroupOptions(const CliOptions& o);
std::string GroupUsage();
// Whether the PLS and its test are the adjusted ones of this file.
bool AdjustedAnalysis(const CliOptions& o);

struct CliGroups {
    std::string fileName;
    SpecimenGroups groups;
    std::vector<std::string> ids; // the specimens' identifiers, in data order
    ScoreRows Rows() const;
};

// Reads the groups of the landmark data's specimens; raises the reader's
// errors, which name the file and the line.
CliGroups ReadCliGroups(const CliOptions& o, const TdataList& data);
void ReportGroups(const CliGroups& groups, const AddProc& add);

// The PLS command and the permutation test on the adjusted blocks, with
// their report sections; the results go into the session's state as the
// session's own commands leave them. Raise what the computations raise.
void RunAdjustedPls(Session& session, const CliOptions& o, const CliGroups* groups, Progress& progress,
                    const AddProc& add);
void RunAdjustedPermutationTests(Session& session, const CliOptions& o, const CliGroups* groups, Progress& progress,
                                 const AddProc& add);

// --compare-groups after the analysis, drawing from the session's generator.
GroupComparison RunGroupComparison(Session& session, const CliOptions& o, const CliGroups& groups,
                                   Progress& progress, const AddProc& add);

// --compare-groups in the blocks-of-one-configuration mode: the chosen
// pair compared between the groups, with its report section.
GroupComparison CompareGroupsWithinCli(const WithinAnalysis& analysis, const WithinOptions& wo,
                                       const WithinTestOptions& test, const CliOptions& o, const CliGroups& groups,
                                       RandomGenerator& generator, Progress& progress, const AddProc& add);

// The JSON members of the groups ("groups", "groupColumn", and with the
// comparison "pairwiseGroups", with --within-groups "withinGroups"),
// joined for WithMember.
std::string GroupsJsonMembers(const CliOptions& o, const CliGroups& groups, const GroupComparison* comparison);

// Whether the saved scores get their rows' identifiers and groups: a CSV
// file with groups read. SaveScoresWithGroups writes it (through SafeFile).
bool ScoresWithGroups(const std::string& fileName);
void SaveScoresWithGroups(const Session& session, bool block1, const CliGroups& groups, const std::string& fileName);

} // namespace korvane
