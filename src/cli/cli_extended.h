#pragma once
// korvane-cli's Extended statistics: the step after the permutation tests
// and its JSON object.

#include <iosfwd>

namespace korvane {

class JsonWriter;
class Session;
struct CliOptions;
struct ExtendedStatistics;

// Runs Extended statistics when the options ask for it. False (with a
// message on err) when the session does not offer it; a failure of the
// computation itself reaches the session's error sink.
bool RunExtendedStatistics(Session& session, const CliOptions& options, std::ostream& err);

// The "extended" object: every figure of the report section.
void ExtendedJson(JsonWriter& j, const ExtendedStatistics& stats);

} // namespace korvane
