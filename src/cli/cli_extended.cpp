/*
 * Runs the Extended statistics step of a command-line run and turns its figures into one JSON
 * object. RunExtendedStatistics asks the session whether the step is on offer and passes it the
 * bootstrap size; ExtendedJson walks the finished figures, using small helpers that each write one
 * complete value. A key therefore has to be followed by exactly one value or helper call, or the
 * object comes out malformed.
 */
#include "cli/cli_extended.h"

#include "app/session.h"
#include "cli/cli_app.h"
#include "cli/json_writer.h"
#include "pls/extended_statistics.h"

#include <ostream>

namespace korvane {

// True means that the run may go on, not that figures exist: it is also returned when the options
// did not ask for them. RunCli checks its error sink afterwards to catch a failed computation.
bool RunExtendedStatistics(Session& session, const CliOptions& o, std::ostream& err)
{
    if (!o.extended)
        return true;
    if (!session.controls().Enabled(Control::ExtendedstatisticsMenu)) {
        err << "korvane-cli: Extended statistics cannot run with these inputs\n";
        return false;
    }
    // An explicit --bootstrap 0 stays 0, because the default replaces only an absent value.
    session.ExtendedStatistics(o.bootstrap.value_or(Session::kDefaultBootstrapReplicates));
    return true;
}

namespace {

void PValueLineJson(JsonWriter& j, const PValueLine& line)
{
    j.BeginObject();
    j.Key("observed").Value(line.observed);
    j.Key("count").Value(line.count);
    j.Key("p").Value(line.p);
    j.Key("standardError").Value(line.standardError);
    j.Key("lower").Value(line.interval.lower);
    j.Key("upper").Value(line.interval.upper);
    j.EndObject();
}

// A JSON array of `items`, each written by `writeOne`.
template <typename Item>
void ArrayJson(JsonWriter& j, const std::vector<Item>& items, void (*writeOne)(JsonWriter&, const Item&))
{
    // An empty vector gives [], so a reader finds an array under the key either way.
    j.BeginArray();
    for (const Item& item : items)
        writeOne(j, item);
    j.EndArray();
}

void PValueLinesJson(JsonWriter& j, const std::vector<PValueLine>& lines)
{
    ArrayJson(j, lines, PValueLineJson);
}

void EffectSizeJson(JsonWriter& j, const EffectSize& e)
{
    j.BeginObject();
    j.Key("observed").Value(e.observed);
    j.Key("z").Value(e.z); // null when undefined
    j.Key("used").Value(e.used);
    j.Key("leftOut").Value(e.leftOut);
    j.EndObject();
}

void StatisticJson(JsonWriter& j, const BootstrapStatistic& s)
{
    j.BeginObject();
    j.Key("observed").Value(s.observed);
    j.Key("lower").Value(s.limits.lower);
    j.Key("upper").Value(s.limits.upper);
    j.EndObject();
}

void StatisticsJson(JsonWriter& j, const std::vector<BootstrapStatistic>& stats)
{
    ArrayJson(j, stats, StatisticJson);
}

} // namespace

void ExtendedJson(JsonWriter& j, const ExtendedStatistics& x)
{
    j.BeginObject();
    j.Key("rv").Value(x.rv);
    j.Key("totalSquaredCovariance").Value(x.totalSquaredCovariance);
    // The permutations of the test the figures come from; 0 when none was run.
    j.Key("lastTestPermutations").Value(std::max(0, x.lastTestPermutations));
    j.Key("permutations");
    // The key is written in both branches; without permutation figures its value is null, which
    // readers can tell from a result of zeros.
    if (x.permutations) {
        const PermutationFigures& f = *x.permutations;
        j.BeginObject();
        j.Key("nPerms").Value(f.nPerms);
        j.Key("rvTest");
        PValueLineJson(j, f.rvTest);
        j.Key("proportions");
        PValueLinesJson(j, f.proportions);
        j.Key("cumulative");
        PValueLinesJson(j, f.cumulative);
        j.Key("correlations");
        PValueLinesJson(j, f.correlations);
        j.Key("effectSizes").BeginObject();
        j.Key("firstSingularValue");
        EffectSizeJson(j, f.firstSingularValue);
        j.Key("firstCorrelation");
        EffectSizeJson(j, f.firstCorrelation);
        j.Key("rv");
        EffectSizeJson(j, f.rv);
        // Closes effectSizes; the next call closes permutations.
        j.EndObject();
        j.EndObject();
    } else {
        j.Null();
    }
    const BootstrapResult& b = x.bootstrap;
    j.Key("bootstrap").BeginObject();
    j.Key("replicates").Value(b.replicates);
    j.Key("redrawn").Value(b.redrawn);
    // A double holds whole numbers exactly up to 2^53.
    j.Key("seed").Value(static_cast<double>(b.seed));
    j.Key("singularValues");
    StatisticsJson(j, b.singularValues);
    j.Key("percentCovariance");
    StatisticsJson(j, b.percentCovariance);
    j.Key("correlations");
    StatisticsJson(j, b.correlations);
    j.Key("rv");
    StatisticJson(j, b.rv);
    j.EndObject();
    j.EndObject();
}

} // namespace korvane
