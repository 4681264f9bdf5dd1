// The report section of the extended statistics, in the fixed-width style of
// the permutation tables.
#include "model/numfmt.h"
#include "pls/extended_statistics.h"

#include <cmath>

namespace korvane {

namespace {

using Lines = std::vector<std::string>;

// A number in a fixed width, "n/a" when it is not defined.
std::string Number(const char* format, int width, double value)
{
    // NaN is replaced by text padded to the same width, so the columns stay aligned. The caller
    // must pass the width that its format uses, as in "%9.4f" with 9; nothing checks that the two
    // agree.
    if (std::isnan(value))
        return Format("%*s", width, "n/a");
    return Format(format, value);
}

// Singular values follow the cross-set table: fixed decimals unless the
// squared covariances are tiny.
std::string SingularValue(double value, bool tiny)
{
    // Both formats are 12 wide, so either fits under the same heading. A value of 0.00000123 would
    // print as 0.000001 in fixed decimals and keeps its digits as 1.23000e-06.
    return tiny ? Number("%12.5e", 12, value) : Number("%12.6f", 12, value);
}

// Only z goes through Number, because EffectSizeOf leaves it NaN when too few permuted values are
// usable or when they are all equal. The widths repeat those of the "Statistic" heading in
// PermutationSection; change them together.
void EffectLine(Lines& out, const char* name, const EffectSize& e)
{
    out.push_back(Format(" %-24s %10.6f %s %6d %9d", name, e.observed, Number("%9.4f", 9, e.z), e.used, e.leftOut));
}

// One line per dimension, numbered, or the single line `label`.
void PValueTable(Lines& out, const std::string& title, const std::vector<PValueLine>& lines,
                 const char* label = nullptr)
{
    out.push_back(title);
    // With a label the first column holds a name, not a dimension, so its heading stays blank at
    // the same width.
    out.push_back(Format(" %5s %6s %9s %10s %10s %10s", label ? "" : "Dim.", "Count", "p", "Std.err.", "95% lower",
                         "95% upper"));
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const PValueLine& v = lines[l];
        // The vector index starts at 0 and the printed dimensions at 1.
        const std::string name = label ? std::string(label) : Format("%d", static_cast<int>(l + 1));
        out.push_back(Format(" %5s %6d %9.6f %10.6f %10.6f %10.6f", name, v.count, v.p, v.standardError,
                             v.interval.lower, v.interval.upper));
    }
    out.push_back(" ");
}

// Writes either a short notice or the full set of tables. s.permutations is filled only when the
// last test drew at least two permutations, so its presence alone decides.
void PermutationSection(Lines& out, const ExtendedStatistics& s)
{
    if (!s.permutations) {
        // The value -1 means that no test was run. A test with 0 or 1 permutations takes the other
        // branch, where only 1 gives the singular "permutation".
        if (s.lastTestPermutations < 0)
            out.push_back("No permutation test has been run on this PLS result: the RV test, the effect");
        else
            out.push_back(Format("The last permutation test drew %d permutation%s: the RV test, the effect",
                                 s.lastTestPermutations, s.lastTestPermutations == 1 ? "" : "s"));
        // This line continues the sentence begun in both branches above, so each of them has to
        // end in "the effect".
        out.push_back("sizes and the uncertainty of the p-values need one with at least 2.");
        out.push_back(" ");
        return;
    }
    const PermutationFigures& f = *s.permutations;
    out.push_back(Format("--- From the last permutation test (%d permutations; none drawn here) ---", f.nPerms));
    out.push_back("");
    out.push_back("Permutation test of the RV coefficient");
    out.push_back("(total squared covariance >= observed; counts include observed)");
    out.push_back(Format(" %9s %6s %8s", "Observed", "Count", "Percent"));
    // p is a proportion and is scaled here: a count of 5 with 99 permutations has p = 0.05 and
    // prints as 5.00%.
    out.push_back(Format(" %9.6f %6d %8.2f%%", f.rvTest.observed, f.rvTest.count, 100.0 * f.rvTest.p));
    out.push_back(" ");

    out.push_back("Effect sizes against the permutations");
    out.push_back("(Z = (ln observed - mean ln permuted) / sd ln permuted, sd with N - 1;");
    out.push_back(" permuted values <= 0 are left out)");
    out.push_back(Format(" %-24s %10s %9s %6s %9s", "Statistic", "Observed", "Z", "Used", "Left out"));
    EffectLine(out, "First singular value", f.firstSingularValue);
    EffectLine(out, "First PLS correlation", f.firstCorrelation);
    EffectLine(out, "RV coefficient", f.rv);
    out.push_back(" ");

    out.push_back("Monte-Carlo uncertainty of the permutation p-values");
    // The two divisors differ on purpose. With 999 permutations the text reads count / 1000, since
    // the observed value is counted too, but p (1 - p) / 999, since only the permutations were
    // drawn at random.
    out.push_back(Format("(p = count / %d; Std.err. = sqrt(p (1 - p) / %d); exact Clopper-Pearson", f.nPerms + 1,
                         f.nPerms));
    out.push_back(" 95% interval for the chance that a permuted value reaches the observed");
    out.push_back(Format(" one, from count - 1 of %d permutations)", f.nPerms));
    out.push_back("");
    PValueTable(out, "Squared singular values (proportion of the total):", f.proportions);
    PValueTable(out, "Cumulative squared singular values:", f.cumulative);
    PValueTable(out, "Correlations:", f.correlations);
    // The single RV line is wrapped in a one-element list so that it shares the table code; the
    // label "RV" takes the place of a dimension number.
    PValueTable(out, "RV coefficient (total squared covariance):", {f.rvTest}, "RV");
}

// The widths 5 and 12 must match the rows written in BootstrapSection. The mark for values outside
// the limits follows the last column and has no heading.
void LimitsHeader(Lines& out, const std::string& title)
{
    out.push_back(title);
    out.push_back(Format(" %5s %12s %12s %12s", "Dim.", "Observed", "2.5%", "97.5%"));
}

// Percentile limits need not contain the observed value: where resampling
// shifts a statistic's distribution (the smaller singular values and their
// correlations, which the repeated specimens of a resample fit better), the
// observed value can fall outside, and the limits say little about its
// uncertainty. Such lines are marked, and a note under the tables says why.
bool OutsideLimits(const BootstrapStatistic& v)
{
    // Comparisons with NaN are false, so a statistic with undefined limits is not marked. A value
    // equal to a limit counts as inside.
    return v.observed < v.limits.lower || v.observed > v.limits.upper;
}

void BootstrapSection(Lines& out, const ExtendedStatistics& s, bool shapeShape)
{
    const BootstrapResult& b = s.bootstrap;
    // Without replicates the limits are all NaN, so the tables are left out altogether.
    if (b.replicates <= 0) {
        out.push_back("--- Bootstrap skipped (0 resamples) ---");
        out.push_back(" ");
        return;
    }
    out.push_back(Format("--- Bootstrap with %d resamples of the specimens ---", b.replicates));
    out.push_back("(Specimens drawn with replacement; the superimposition is kept as computed,");
    out.push_back(" each resample's blocks are centred and standardised again as for PLS;");
    out.push_back(" percentile limits 2.5% and 97.5%.)");
    out.push_back(Format("Resamples drawn again because a column was invariant: %d", b.redrawn));
    out.push_back("");
    // Decided once from the total, so that all singular values share one notation. The negated
    // comparison also sends a NaN total to the exponent format.
    const bool tiny = !(s.totalSquaredCovariance > 0.0001);
    bool marked = false;
    // Besides returning the suffix for a line, this records that a mark was given. The note at the
    // end depends on it, so each printed statistic has to pass through here first.
    auto mark = [&marked](const BootstrapStatistic& v) -> const char* {
        if (!OutsideLimits(v))
            return "";
        marked = true;
        return " *";
    };
    LimitsHeader(out, "Singular values:");
    for (std::size_t l = 0; l < b.singularValues.size(); ++l) {
        const BootstrapStatistic& v = b.singularValues[l];
        out.push_back(Format(" %5d %s %s %s%s", static_cast<int>(l + 1), SingularValue(v.observed, tiny),
                             SingularValue(v.limits.lower, tiny), SingularValue(v.limits.upper, tiny), mark(v)));
    }
    out.push_back(" ");
    // The format passed in must be 12 wide, because Number pads "n/a" to 12 here.
    auto fixed = [&](const std::string& title, const std::vector<BootstrapStatistic>& rows, const char* format) {
        LimitsHeader(out, title);
        for (std::size_t l = 0; l < rows.size(); ++l)
            out.push_back(Format(" %5d %s %s %s%s", static_cast<int>(l + 1), Number(format, 12, rows[l].observed),
                                 Number(format, 12, rows[l].limits.lower), Number(format, 12, rows[l].limits.upper),
                                 mark(rows[l])));
        out.push_back(" ");
    };
    fixed("Percent of the squared covariance:", b.percentCovariance, "%12.4f");
    fixed(shapeShape ? "Correlations between shape1 and shape2 vectors:"
                     : "Correlations between variable and shape vectors:",
          b.correlations, "%12.6f");
    // The heading is written out instead of using LimitsHeader, because the first column holds the
    // name "RV" and not a dimension.
    out.push_back("RV coefficient:");
    out.push_back(Format(" %5s %12s %12s %12s", "", "Observed", "2.5%", "97.5%"));
    out.push_back(Format(" %5s %s %s %s%s", "RV", Number("%12.6f", 12, b.rv.observed),
                         Number("%12.6f", 12, b.rv.limits.lower), Number("%12.6f", 12, b.rv.limits.upper),
                         mark(b.rv)));
    out.push_back(" ");
    // Tested after the RV line, the last one that can set the flag; any earlier and a mark on the
    // RV alone would go unexplained.
    if (marked) {
        out.push_back("* The observed value lies outside its percentile limits: resampling shifts");
        out.push_back("  this statistic (usual for the smaller singular values and their");
        out.push_back("  correlations, which the repeated specimens of a resample fit better),");
        out.push_back("  so these limits do not describe its uncertainty.");
        out.push_back(" ");
    }
}

} // namespace

// The sections are appended in reading order and nothing is recomputed. The mode affects only the
// title of the bootstrap correlations.
std::vector<std::string> ExtendedStatisticsReport(const ExtendedStatistics& s, TAnalysisMode mode)
{
    const bool shapeShape = mode == TAnalysisMode::ShapeShape;
    Lines out;
    out.push_back("@H..... Extended statistics .....");
    out.push_back(" ");
    out.push_back(Format("RV coefficient of the two blocks as prepared for PLS = %10.6f", s.rv));
    out.push_back(" ");
    PermutationSection(out, s);
    BootstrapSection(out, s, shapeShape);
    return out;
}

} // namespace korvane
