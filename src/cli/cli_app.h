#pragma once
// korvane-cli: runs a whole analysis from the command line through the same
// session commands as the main window, so the same inputs and options give
// the same report.

#include "cli/json_writer.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

class Session;
struct ScoreRows;

// A command line the program cannot run (exit status 2).
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& m) : std::runtime_error(m) {}
};

struct CliOptions {
    bool shapeShape = false;
    // Blocks of one configuration (--mode within): the partition of the
    // landmarks of --data, the pair of the full account and the scheme of
    // the permutation test.
    bool within = false;
    std::string partition, partitionFile;
    int pair1 = 1, pair2 = 2;
    bool refit = true;
    std::string variables, data1, data, links1, links;
    std::optional<std::vector<int>> select;
    std::optional<double> alpha;
    std::string alphaText;
    bool curvesAsLandmarks = false;
    bool noUniform = false;
    std::optional<std::string> uniformMethod; // bookstein96 | affine | complement | regression
    bool standardizeVariables = true;
    bool standardizeWarps = false;
    bool alignReference = true;
    bool flip180 = false;
    bool scaleCosRho = false;
    bool stereographic = false;
    std::optional<int> dims;
    int perms = 99;
    bool extended = false;
    std::optional<int> bootstrap; // resamples of Extended statistics
    bool detailed = false;
    char decimalChar = '.';
    std::string report, json;
    std::string saveConsensus, saveAligned, saveWeights, savePwSd, saveVectors1, saveVectors2, saveScores1,
        saveScores2;
    // Figures and predicted shapes (cli/cli_figures.h).
    std::string figuresDir, figureFormat = "svg";
    std::string figureStyle = "annotated"; // or "classic"
    double figureWidthMm = 0;               // 0: the style's width
    int figureDpi = 0;                      // 0: the style's resolution
    std::string predict, predictAxes = "1,2";
    int predictX = 1, predictY = 2;
    std::string savePredicted, savePredicted1;
    // Groups of specimens (cli/cli_groups.h).
    std::string groups;
    std::optional<std::string> groupColumn;
    bool compareGroups = false, withinGroups = false, skipSmallGroups = false;
    bool sizeCorrect = false;
    // How many times the predicted shapes exaggerate their deformation from
    // the consensus (--predict, --save-predicted and the figures).
    double magnify = 1.0;
    bool quiet = false;
    bool help = false;
    bool version = false;
    // Where each option stands on the command line (its last use), so that
    // a message about two of them names them in the user's order.
    std::map<std::string, int> optionPosition;
};

// Raises UsageError for an unknown option, a missing or malformed value, or
// contradictory options.
CliOptions ParseCliOptions(const std::vector<std::string>& args);
std::string CliUsage();
// The variable numbers of --select, such as "1,3-5"; UsageError names a
// malformed item.
std::vector<int> ParseSelectList(const std::string& text);

// Runs the analysis; returns the exit status (0, 1 for an error of the
// analysis, 2 for a usage error found while running).
int RunCli(const CliOptions& options, std::ostream& out, std::ostream& err);
int CliMain(int argc, char** argv, std::ostream& out, std::ostream& err);

// Every result of the session that a script would want, as JSON;
// *allFinite (when given) tells whether every number in it is finite.
// (with rows: the scores' rows are named, cli/result_json_parts.h).
JsonText ResultsJson(const Session& session, bool* allFinite = nullptr, const ScoreRows* rows = nullptr);

} // namespace korvane
