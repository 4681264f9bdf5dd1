/*
 * Turns the argument list into a CliOptions, or throws a UsageError that says what is wrong.
 * ParseCliOptions works in two passes: a loop stores each option and checks its value on its own,
 * then the rules between options are applied to the finished set, so the order on the command line
 * does not matter to them. The optionPosition table filled in the loop links the two, as it tells
 * an option that was given from one left at its default. Apart from --help and --version, a
 * returned CliOptions has passed the checks of the figure, group and output options too.
 */
#include "cli/cli_app.h"

#include "cli/cli_figures.h"
#include "cli/cli_groups.h"
#include "cli/cli_outputs.h"

#include "io/numberlist.h"
#include "io/partition.h"
#include "shape/partial_warps.h"
#include "model/numfmt.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Accepts exactly the lower-case words; anything else, the empty string included, is an error and
// not a silent no.
bool YesNo(const std::string& option, const std::string& value)
{
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    throw UsageError(option + " takes yes or no, not '" + value + "'");
}

int WholeNumber(const std::string& option, const std::string& value)
{
    std::int32_t n = 0;
    // Checks the form only. Ranges are left to the caller, so a negative number gets through here
    // and is refused, for example, by the test of --perms.
    if (!TryStrToInt(value, n))
        throw UsageError(option + " takes a whole number, not '" + value + "'");
    return n;
}

} // namespace

std::string CliUsage()
{
    // The ranges, defaults and file forms in this text are typed by hand and not taken from the
    // checks. A change to a limit in ParseCliOptions, such as 9999 for --perms, or to the
    // extensions in CheckOutputNames has to be made here as well.
    return "Usage: korvane-cli [options]\n"
           "Runs a whole two-block PLS analysis of shape (Consensus, Partial warps, PLS,\n"
           "permutation tests) and prints the report.\n"
           "\n"
           "Inputs:\n"
           "  --mode var-shape|shape-shape|within  analysis mode (default var-shape); within: blocks of\n"
           "                                 the landmarks of one configuration (--data) under one\n"
           "                                 superimposition\n"
           "  --partition BLOCKS             within: blocks separated by /, each a list as --select\n"
           "                                 takes, e.g. 1-5/6-12\n"
           "  --partition-file F             within: one block number per landmark (0: in no block)\n"
           "  --pair I,J                     within: the pair of blocks of the full account (default 1,2)\n"
           "  --refit yes|no                 within: superimpose again in every permutation round\n"
           "                                 (default yes)\n"
           "  --variables F                  variables file (QMT), Var/Shape\n"
           "  --data1 F                      shape dataset 1 (ZEL, TPS, CSV or QMT), Shape/Shape\n"
           "  --data F                       shape dataset (2) (ZEL, TPS, CSV or QMT)\n"
           "  --curves-as-landmarks          TPS files: each specimen's curve points follow its landmarks\n"
           "  --links1 F, --links F          link files for drawing (QMT)\n"
           "  --select LIST                  variables to use, e.g. 1,3-5\n"
           "Options:\n"
           "  --alpha X                      bending-energy exponent, -10 to 10 (alpha <> 0 excludes the uniform\n"
           "                                 component)\n"
           "  --no-uniform                   leave the uniform component out\n"
           "  --uniform-method M             bookstein96|affine|complement|regression\n"
           "  --standardize-variables yes|no (default yes)\n"
           "  --standardize-warps yes|no     (default no)\n"
           "  --align-reference yes|no       (default yes)\n"
           "  --flip-180                     turn the aligned reference by 180 degrees\n"
           "  --scale cosrho|unit            scaling of aligned specimens (default unit)\n"
           "  --projection orthogonal|stereographic (default orthogonal)\n"
           "  --dims K                       number of PLS dimensions\n"
           "  --perms N                      random permutations, 0 to 9999 (default 99; 0 skips the tests)\n"
           "  --extended                     Extended statistics after the permutation tests: RV\n"
           "                                 coefficient and its test, effect sizes, uncertainty of\n"
           "                                 the p-values, bootstrap intervals\n"
           "  --bootstrap B                  bootstrap resamples of --extended, 0 to 99999 (default 999;\n"
           "                                 0 skips the bootstrap)\n"
           "  --detailed                     detailed listing\n"
           "  --decimal-char .|,             decimal character of numbers read and written (default .)\n"
           "Outputs:\n"
           "  --report FILE                  plain-text report (default: standard output)\n"
           "  --json FILE                    results as JSON (with --json - and no --report the report\n"
           "                                 is not printed)\n"
           "                                 \"-\" is standard output, for one of --report and --json\n"
           "  --save-consensus F, --save-aligned F, --save-weights F, --save-pw-sd F,\n"
           "  --save-vectors1 F, --save-vectors2 F, --save-scores1 F, --save-scores2 F\n"
           "                                 results; the form follows the extension (.QMT, .M, .CSV,\n"
           "                                 .ZEL for configurations, .CVS for aligned data)\n"
           "  --quiet                        no progress bar and no report on standard output\n"
           "  --help, --version\n" +
           GroupUsage() + FigureUsage() +
           "\n"
           "Result files are written only when every step succeeded, and all together: each one\n"
           "goes to a temporary file beside it first, and the existing files are replaced only\n"
           "once all are complete (an interrupted run leaves the old ones as they were). A\n"
           "replaced file keeps its permissions, owner and group; a hard link elsewhere to it\n"
           "keeps the old contents. /dev/stdout, /dev/fd/N, devices and FIFOs are written in\n"
           "place, before the files are replaced; when one of them fails, no file is replaced.\n"
           "A result never replaces an input file (by any name or link) and two results never\n"
           "share a file: such a command line is refused before anything is read.\n";
}

std::vector<int> ParseSelectList(const std::string& text)
{
    try {
        // Only the form of the list is judged at this point. A number listed twice is looked for
        // at the end of ParseCliOptions, where the modes that take no --select have already been
        // refused.
        return korvane::ParseNumberList(text, "variable");
    } catch (const ENumberListError& e) {
        throw UsageError(std::string("--select: ") + e.what());
    }
}

CliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    CliOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference, so fetching a value also moves the loop past it. It must be
        // called at most once per option: a second call would swallow the next option as a value.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            // Whatever follows is taken as the value, even if it begins with two dashes: in
            // --report --quiet the report is named "--quiet" and quiet stays off. The variable a
            // still refers to the option itself, since args does not change.
            return args[++i];
        };
        // Recorded before the option is recognised, which does no harm as an unknown one throws
        // below. Values are skipped by value() and so never get an entry. When an option is
        // repeated, the later position replaces the earlier, just as the later value does for
        // options that store one.
        o.optionPosition[a] = static_cast<int>(i);
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--curves-as-landmarks")
            o.curvesAsLandmarks = true;
        else if (a == "--mode") {
            const std::string& v = value();
            if (v != "var-shape" && v != "shape-shape" && v != "within")
                throw UsageError("--mode takes var-shape, shape-shape or within, not '" + v + "'");
            // Both flags are set every time, so a later --mode fully replaces an earlier one and
            // the two can never be true together. With both false the mode is var-shape.
            o.shapeShape = v == "shape-shape";
            o.within = v == "within";
        } else if (a == "--partition")
            o.partition = value();
        else if (a == "--partition-file")
            o.partitionFile = value();
        else if (a == "--pair") {
            const std::string& v = value();
            const std::size_t comma = v.find(',');
            if (comma == std::string::npos)
                throw UsageError("--pair takes two block numbers I,J, not '" + v + "'");
            // Splits at the first comma: for "2,5" the comma is at 1, giving "2" and "5". With
            // "2," the second part is an empty string, which WholeNumber has to judge.
            o.pair1 = WholeNumber(a, v.substr(0, comma));
            o.pair2 = WholeNumber(a, v.substr(comma + 1));
            // Only the lower bound can be tested here, as the number of blocks is not known while
            // the options are parsed.
            if (o.pair1 < 1 || o.pair2 < 1 || o.pair1 == o.pair2)
                throw UsageError("--pair takes two different block numbers from 1, not '" + v + "'");
        } else if (a == "--refit")
            o.refit = YesNo(a, value());
        else if (a == "--variables")
            o.variables = value();
        else if (a == "--data1")
            o.data1 = value();
        else if (a == "--data")
            o.data = value();
        else if (a == "--links1")
            o.links1 = value();
        else if (a == "--links")
            o.links = value();
        else if (a == "--select")
            o.select = ParseSelectList(value());
        else if (a == "--alpha") {
            o.alphaText = value();
            double x = 0;
            // Both decimal characters are tried whatever --decimal-char says, because that option
            // may come later on the line: 0.5 and 0,5 are both accepted.
            if (!TryStrToFloat(o.alphaText, x, '.') && !TryStrToFloat(o.alphaText, x, ','))
                throw UsageError("--alpha takes a number, not '" + o.alphaText + "'");
            // Written as a negated range so that NaN is refused too: every comparison with NaN is
            // false, and x < -kMaxAlpha || x > kMaxAlpha would let it pass.
            if (!(x >= -kMaxAlpha && x <= kMaxAlpha))
                throw UsageError(Format("--alpha takes a number from %g to %g, not '", -kMaxAlpha, kMaxAlpha) +
                                 o.alphaText + "'");
            // Values closer to zero than 1e-6 become exactly 0, so the plain comparison with 0.0
            // further down is reliable. An alpha of 0.0000001 therefore counts as zero and may be
            // combined with --standardize-warps yes, while 0.00001 may not.
            o.alpha = std::abs(x) < 1e-6 ? 0.0 : x;
        } else if (a == "--no-uniform")
            o.noUniform = true;
        else if (a == "--uniform-method") {
            const std::string& v = value();
            if (v != "bookstein96" && v != "affine" && v != "complement" && v != "regression")
                throw UsageError("--uniform-method takes bookstein96, affine, complement or regression, not '" + v +
                                 "'");
            // Stays unset unless the option is given, which is how the checks below tell a method
            // the user chose from the default.
            o.uniformMethod = v;
        } else if (a == "--standardize-variables")
            o.standardizeVariables = YesNo(a, value());
        else if (a == "--standardize-warps")
            o.standardizeWarps = YesNo(a, value());
        else if (a == "--align-reference")
            o.alignReference = YesNo(a, value());
        else if (a == "--flip-180")
            o.flip180 = true;
        else if (a == "--scale") {
            const std::string& v = value();
            if (v != "cosrho" && v != "unit")
                throw UsageError("--scale takes cosrho or unit, not '" + v + "'");
            o.scaleCosRho = v == "cosrho";
        } else if (a == "--projection") {
            const std::string& v = value();
            if (v != "orthogonal" && v != "stereographic")
                throw UsageError("--projection takes orthogonal or stereographic, not '" + v + "'");
            o.stereographic = v == "stereographic";
        } else if (a == "--dims")
            o.dims = WholeNumber(a, value());
        else if (a == "--perms") {
            o.perms = WholeNumber(a, value());
            if (o.perms < 0 || o.perms > 9999)
                throw UsageError("--perms takes 0 to 9999, not " + std::to_string(o.perms));
        } else if (a == "--extended")
            o.extended = true;
        else if (a == "--bootstrap") {
            // Optional, so that a given 0, which skips the bootstrap, differs from no option at
            // all.
            o.bootstrap = WholeNumber(a, value());
            if (*o.bootstrap < 0 || *o.bootstrap > 99999)
                throw UsageError("--bootstrap takes 0 to 99999, not " + std::to_string(*o.bootstrap));
        } else if (a == "--detailed")
            o.detailed = true;
        else if (a == "--decimal-char") {
            const std::string& v = value();
            if (v != "." && v != ",")
                throw UsageError("--decimal-char takes . or ,");
            // The test above leaves exactly one character, so v[0] is the whole value.
            o.decimalChar = v[0];
        } else if (a == "--report")
            o.report = value();
        else if (a == "--json")
            o.json = value();
        else if (a == "--save-consensus")
            o.saveConsensus = value();
        else if (a == "--save-aligned")
            o.saveAligned = value();
        else if (a == "--save-weights")
            o.saveWeights = value();
        else if (a == "--save-pw-sd")
            o.savePwSd = value();
        else if (a == "--save-vectors1")
            o.saveVectors1 = value();
        else if (a == "--save-vectors2")
            o.saveVectors2 = value();
        else if (a == "--save-scores1")
            o.saveScores1 = value();
        else if (a == "--save-scores2")
            o.saveScores2 = value();
        else if (!ParseGroupOption(o, a, value) && !ParseFigureOption(o, a, value))
            throw UsageError("unknown option '" + a + "' (see --help)");
    }
    // Leaves before the rules between options, so --help works without any input file. The loop
    // has already finished, though: an unknown option or a bad value is still an error beside
    // --help.
    if (o.help || o.version)
        return o;
    if (o.within) {
        if (o.data.empty())
            throw UsageError("Blocks of one configuration need --data");
        // The two sides are equal when both names are empty or both are filled, so this one test
        // refuses none as well as two.
        if (o.partition.empty() == o.partitionFile.empty())
            throw UsageError("Blocks of one configuration need one of --partition and --partition-file");
        if (!o.partition.empty()) {
            try {
                // The parsed blocks are thrown away; the call is made for its exception, so that a
                // mistake in the text is reported as a usage error before the data are read.
                ParsePartition(o.partition, 0);
            } catch (const EPartitionTextError& e) {
                throw UsageError(std::string("--partition: ") + e.what());
            }
        }
        // The blocks are tangent coordinates: there are no partial warps to
        // weight, standardise or save.
        for (const char* refused :
             {"--variables", "--data1", "--links1", "--select", "--standardize-variables", "--standardize-warps",
              "--alpha", "--uniform-method", "--no-uniform", "--save-weights", "--save-pw-sd", "--save-predicted1"})
            if (o.optionPosition.count(refused))
                throw UsageError(std::string(refused) + " does not belong to the within mode");
    } else if (!o.partition.empty() || !o.partitionFile.empty() || o.optionPosition.count("--pair") ||
               o.optionPosition.count("--refit")) {
        // --pair and --refit are looked up by position because their stored values have defaults:
        // --refit yes outside the within mode would otherwise look the same as no option.
        throw UsageError("--partition, --partition-file, --pair and --refit belong to the within mode");
    }
    // Deliberately empty: the within mode was checked above, and without this branch it would fall
    // into the last one and be asked for --variables.
    if (o.within) {
    } else if (o.shapeShape) {
        if (o.data1.empty() || o.data.empty())
            throw UsageError("Shape/Shape needs --data1 and --data");
        // select is tested for being set, not for its contents, so even a list that came out empty
        // would be refused in this mode.
        if (!o.variables.empty() || o.select)
            throw UsageError("--variables and --select belong to the var-shape mode");
    } else {
        if (o.variables.empty() || o.data.empty())
            throw UsageError("Var/Shape needs --variables and --data");
        // These look at the value and not the position, so an empty --data1 "" passes as if it had
        // not been given.
        if (!o.data1.empty() || !o.links1.empty())
            throw UsageError("--data1 and --links1 belong to the shape-shape mode");
    }
    // These two complete what ParseFigureOption and ParseGroupOption stored. They must come after
    // the loop, and after the --help exit, since they judge combinations.
    CheckFigureOptions(o);
    CheckGroupOptions(o);
    // Catches only the literal "-" in both. Other spellings, such as --report - with --json
    // /dev/stdout, are matched by descriptor in CheckOutputIdentities.
    if (o.report == "-" && o.json == "-")
        throw UsageError("only one of --report and --json can go to standard output (-)");
    // Looks at the names alone (empty ones and extensions) and touches no file. Whether two names
    // lead to one file is a separate question that CheckOutputIdentities answers.
    CheckOutputNames(o);
    if (o.select) {
        // Sorts a copy, so o.select keeps the order in which the user listed the variables.
        std::vector<int> sorted = *o.select;
        std::sort(sorted.begin(), sorted.end());
        // After sorting, equal numbers are neighbours. If a list yields 3, 1, 2, 3, the copy
        // becomes 1, 2, 3, 3 and the search stops at the first 3, which the message names.
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            throw UsageError("--select: variable " + std::to_string(*twice) + " is listed twice");
    }
    // An alpha that was not given counts as zero here, so the two rules below apply only to a
    // value the user typed.
    const bool alphaNonZero = o.alpha && *o.alpha != 0.0;
    if (alphaNonZero && o.standardizeWarps)
        throw UsageError("--alpha other than 0 cannot be combined with --standardize-warps yes");
    if (alphaNonZero && o.uniformMethod)
        throw UsageError("--alpha other than 0 excludes the uniform component: drop --uniform-method");
    // Since bootstrap is an optional, --bootstrap 0 without --extended is refused as well,
    // although it asks for no resamples.
    if (o.bootstrap && !o.extended)
        throw UsageError("--bootstrap belongs to --extended");
    // Works because uniformMethod is left unset by default; with a default name stored in it,
    // --no-uniform alone would fail here.
    if (o.noUniform && o.uniformMethod)
        throw UsageError("--no-uniform and --uniform-method contradict each other");
    return o;
}

} // namespace korvane
