/*
 * Turns the options for figures and predicted shapes into checked settings, then into files and a
 * JSON member. The work falls in stages: ParseFigureOption reads one option at a time,
 * CheckFigureOptions judges the completed set, CheckFigureTargets looks at the disk, and one of
 * the two Write functions runs on a finished analysis. All stages share CliOptions, so later ones
 * lean on what earlier ones refused. The Write functions parse the position, carry it to block 1,
 * predict, test the result, save it and build the JSON text. WithMember then splices that text
 * into the results.
 */
#include "cli/cli_figures.h"

#include "app/ordination_input.h"
#include "app/session.h"
#include "cli/cli_outputs.h"
#include "cli/cli_within.h"
#include "cli/json_writer.h"
#include "io/filenames.h"
#include "io/safefile.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/message_text.h"
#include "model/numfmt.h"

#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>

namespace korvane {

namespace fs = std::filesystem;

namespace {

// The writer's format is chosen by the file's extension, so a name with any other extension is
// refused as soon as the option is read, not after a long analysis.
void RequireConfigurationExtension(const std::string& option, const std::string& fileName)
{
    if (fileName.empty())
        throw UsageError(option + ": empty file name");
    const std::string ext = LowerExtension(fileName);
    if (ext != ".zel" && ext != ".qmt" && ext != ".m")
        throw UsageError(option + " writes a .zel, .qmt or .m file, not '" + fileName + "'");
}

// "I,J": two dimension numbers from 1.
void ParseAxes(const std::string& text, int& x, int& y)
{
    // The test for a missing comma must stay first in the condition: npos + 1 wraps to 0, and the
    // second number would then be read from the whole text. For "1,3" the comma is at 1, giving a
    // = 1 and b = 3.
    const std::size_t comma = text.find(',');
    std::int32_t a = 0, b = 0;
    if (comma == std::string::npos || !TryStrToInt(text.substr(0, comma), a) ||
        !TryStrToInt(text.substr(comma + 1), b) || a < 1 || b < 1)
        throw UsageError("--predict-axes takes two PLS dimensions such as 1,2, not '" + text + "'");
    // Assigned only once both numbers are good, so a refused text leaves the caller's axes as they
    // were. The upper limit is tested after the analysis, when the number of dimensions is known.
    x = a;
    y = b;
}

// Written as an array of [x,y] pairs in the order of the points, so a reader matches landmarks by
// position.
void Points(JsonWriter& j, const Txy& xy)
{
    j.BeginArray();
    for (int i = 0; i < xy.n(); ++i)
        j.BeginArray().Value(xy.data()[i].x).Value(xy.data()[i].y).EndArray();
    j.EndArray();
}

void Pair(JsonWriter& j, Tcoords p) { j.BeginArray().Value(p.x).Value(p.y).EndArray(); }

// A predicted configuration is a shape only when its coordinates are finite
// and its points do not all fall together (a position far beyond the scores
// overflows the spline, or underflows it to nothing).
bool MeaningfulShape(const Txy& xy)
{
    double cx = 0, cy = 0;
    for (int i = 0; i < xy.n(); ++i) {
        if (!std::isfinite(xy.data()[i].x) || !std::isfinite(xy.data()[i].y))
            return false;
        cx += xy.data()[i].x;
        cy += xy.data()[i].y;
    }
    // Must come before the divisions below: with no points they would be 0/0. An empty
    // configuration counts as no shape.
    if (xy.n() == 0)
        return false;
    cx /= xy.n();
    cy /= xy.n();
    double size = 0;
    for (int i = 0; i < xy.n(); ++i)
        size += (xy.data()[i].x - cx) * (xy.data()[i].x - cx) + (xy.data()[i].y - cy) * (xy.data()[i].y - cy);
    // The squares can overflow to infinity even when every coordinate is finite, hence the second
    // finiteness test. The size is the root of the summed squared distances from the centroid:
    // points (0,0) and (2,0) have centroid (1,0), a sum of 2 and a size of about 1.41.
    return std::isfinite(size) && std::sqrt(size) > 1e-12;
}

// The comment of a saved prediction: its magnification when it has one.
// ", deformation magnified xF" for a factor F other than 1.
std::string MagnifiedNote(double magnify)
{
    return magnify != 1.0 ? ", deformation magnified x" + FloatToStr(magnify, '.') : std::string();
}

std::string EstimateComment(int block, double magnify)
{
    return Format("Estimated shape %d from Korvane", block) + MagnifiedNote(magnify);
}

// The prediction's positions in block 2 and block 1, and its factor.
void Positions(JsonWriter& j, Tcoords pos2, Tcoords pos1, double magnify)
{
    j.Key("position2");
    Pair(j, pos2);
    j.Key("position1");
    Pair(j, pos1);
    if (magnify != 1.0)
        j.Key("magnify").Value(magnify);
}

// Marked noreturn because the callers go straight on to use the shape or position they have just
// refused here.
[[noreturn]] void TooFarOut(const CliOptions& o, const char* what)
{
    throw EzelException(Format("--predict %s lies too far outside the scores of PLS dimensions %s:\n%s; nothing "
                               "was written.",
                               ShortToken(o.predict).c_str(), o.predictAxes.c_str(), what));
}

// Writes the rendered figures into the folder of --figures; a folder that
// is missing is made under a temporary name and takes its own name only
// with the other results.
void WriteFigures(const std::vector<RenderedFigure>& figures, const std::string& dir)
{
    // With an error code is_directory returns false instead of throwing, so a path that cannot be
    // examined is treated as a missing folder.
    std::error_code ec;
    std::unique_ptr<NewFolder> made;
    std::string folder = dir;
    if (!fs::is_directory(dir, ec)) {
        made = std::make_unique<NewFolder>(dir);
        folder = made->Path();
    }
    // Each figure is committed on its own. In a folder that already existed, figures committed
    // before a failure are therefore not held back by this loop.
    for (const RenderedFigure& f : figures) {
        SafeFile file((fs::path(folder) / f.name).string());
        file.Write(f.bytes);
        file.Commit();
    }
    // Last, after every file is complete: an exception in the loop leaves the function without
    // this commit, so a half-filled folder doesn't take the final name.
    if (made)
        made->Commit();
}

} // namespace

// A chain of name tests. value() is called only inside a matching branch, and once there, so an
// option that belongs to another parser gets false back with its value unread and `o` unchanged.
// Rules that involve two options are left to CheckFigureOptions, because the other option may
// still follow.
bool ParseFigureOption(CliOptions& o, const std::string& a, const std::function<const std::string&()>& value)
{
    if (a == "--figures") {
        o.figuresDir = value();
        if (o.figuresDir.empty())
            throw UsageError("--figures needs a folder");
    } else if (a == "--figure-format") {
        o.figureFormat = value();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes. "PNG" is stored as "png", so later
        // comparisons need only the lower case.
        for (char& c : o.figureFormat)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (o.figureFormat != "svg" && o.figureFormat != "pdf" && o.figureFormat != "png" && o.figureFormat != "tiff")
            throw UsageError("--figure-format takes svg, pdf, png or tiff, not '" + o.figureFormat + "'");
    } else if (a == "--figure-style") {
        o.figureStyle = value();
        for (char& c : o.figureStyle)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (o.figureStyle != "annotated" && o.figureStyle != "classic")
            throw UsageError("--figure-style takes annotated or classic, not '" + o.figureStyle + "'");
    } else if (a == "--figure-width") {
        const std::string& v = value();
        char* end = nullptr;
        const double mm = std::strtod(v.c_str(), &end);
        // strtod stops at the first character it can't use, so the end pointer must reach the end
        // of the text: "85mm" is refused. The range is written as a negated "inside" test because
        // strtod also accepts "nan", for which every comparison is false.
        if (v.empty() || end != v.c_str() + v.size() || !(mm >= 10 && mm <= 1000))
            throw UsageError("--figure-width takes a width in millimetres from 10 to 1000, not '" + v + "'");
        o.figureWidthMm = mm;
    } else if (a == "--figure-dpi") {
        const std::string& v = value();
        char* end = nullptr;
        const long dpi = std::strtol(v.c_str(), &end, 10);
        // A number too large for long comes back from strtol as its largest or smallest value,
        // which this range also refuses. Since 0 can't pass either, a figureDpi of 0 still means
        // that no resolution was given.
        if (v.empty() || end != v.c_str() + v.size() || dpi < 72 || dpi > 2400)
            throw UsageError("--figure-dpi takes a whole number of dots per inch from 72 to 2400, not '" + v + "'");
        o.figureDpi = static_cast<int>(dpi);
    } else if (a == "--predict") {
        // Kept as text and not parsed yet: whether it holds one number or two depends on
        // --predict-axes, which may come later on the command line.
        o.predict = value();
    } else if (a == "--predict-axes") {
        o.predictAxes = value();
        ParseAxes(o.predictAxes, o.predictX, o.predictY);
    } else if (a == "--magnify") {
        const std::string& text = value();
        double factor = 0.0;
        // The length is tested first, so an overlong text is never converted. Factors below 1 are
        // allowed and shrink the deformation: 0.5 shows half of it.
        if (text.size() > 64 || !TryStrToFloat(text, factor, '.') || !std::isfinite(factor) || factor <= 0.0)
            throw UsageError("--magnify takes a positive number (with the period), not '" + ShortToken(text) + "'");
        o.magnify = factor;
    } else if (a == "--save-predicted") {
        o.savePredicted = value();
        RequireConfigurationExtension(a, o.savePredicted);
    } else if (a == "--save-predicted1") {
        o.savePredicted1 = value();
        RequireConfigurationExtension(a, o.savePredicted1);
    } else {
        return false;
    }
    return true;
}

// Needs the complete set of options, since its rules compare options that may come in any order.
// The writing functions rely on it: a save name without a position, for example, would otherwise
// be ignored silently.
void CheckFigureOptions(const CliOptions& o)
{
    if (!o.figuresDir.empty() && !FiguresAvailable())
        throw UsageError("--figures is unavailable: this korvane-cli was built without its windows (Qt)");
    if (o.predict.empty() && (!o.savePredicted.empty() || !o.savePredicted1.empty()))
        throw UsageError("--save-predicted and --save-predicted1 need --predict X,Y");
    if (!o.savePredicted1.empty() && !o.shapeShape)
        throw UsageError("--save-predicted1 belongs to the shape-shape mode (block 1 is a shape only there)");
    if (!o.predict.empty()) {
        Tcoords pos;
        try {
            // Equal axes, such as 2,2, ask for a single coordinate, so the third argument tells
            // the parser which form to expect. The position read here serves only as a test; the
            // writing functions parse the text again.
            ParsePosition(o.predict, '.', o.predictX == o.predictY, pos);
        } catch (const std::exception&) {
            throw UsageError("--predict takes a position X,Y with the period as decimal point, not '" + o.predict +
                             "'");
        }
        if (!std::isfinite(pos.x) || !std::isfinite(pos.y))
            throw UsageError("--predict takes finite numbers, not '" + o.predict + "'");
    }
}

std::string FigureUsage()
{
    return "Figures and predicted shapes:\n"
           "  --figures DIR                  write every plot of the analysis into DIR (created when\n"
           "                                 missing, but not its parents): consensus, correlation-plsD,\n"
           "                                 ordination-*, and the deformation grid and vectors of the\n"
           "                                 shape predicted at the smallest and largest block-2 score of\n"
           "                                 each dimension (plsD-shape-min, ...); within: consensus,\n"
           "                                 ordination-block1, -block2, plsD-blocks-min, ...\n"
           "  --figure-format svg|pdf|png|tiff (default svg)\n"
           "  --figure-style annotated|classic  annotated (default): axis titles, tick values, names\n"
           "                                 and text in points; classic: the plain plots of old (PNG\n"
           "                                 at twice the plot's size unless a width or dpi is given)\n"
           "  --figure-width MM              the figures' width on paper (default 85, a single\n"
           "                                 column; 174: a double column)\n"
           "  --figure-dpi N                 PNG and TIFF resolution, 72 to 2400 (default 300)\n"
           "  --predict X,Y                  the configuration predicted at block-2 scores X, Y (with the\n"
           "                                 period) of the dimensions of --predict-axes; in the JSON\n"
           "  --predict-axes I,J             PLS dimensions of the position (default 1,2; I,I: X alone)\n"
           "  --save-predicted F             that configuration, superimposed on the consensus (.ZEL,\n"
           "                                 .QMT or .M); within: the whole configuration, each block\n"
           "                                 of the pair moved by its own vectors, the others in place\n"
           "  --save-predicted1 F            Shape/Shape: the block-1 configuration at the position\n"
           "                                 carried across\n"
           "  --magnify F                    the predicted shapes of --predict, --save-predicted and\n"
           "                                 --figures with their deformation from the consensus F times\n"
           "                                 (any positive number, default 1)\n";
}

// Looks at the disk before the analysis, so that a hopeless target costs no computing time. It
// creates no folder itself; WriteFigures does that later.
void CheckFigureTargets(const CliOptions& o)
{
    for (const std::string* name : {&o.savePredicted, &o.savePredicted1})
        if (!name->empty())
            CheckOutputTarget(*name);
    if (o.figuresDir.empty())
        return;
    std::error_code ec;
    const fs::path dir(o.figuresDir);
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec))
            throw EzelException("--figures " + o.figuresDir + ": this is no folder");
        return;
    }
    // Only the last level of the path can be created, so its parent must exist: "out/figs" needs
    // "out", while a bare "figs" has an empty parent path and is tested against the current
    // folder.
    const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec))
        throw EzelException("--figures " + o.figuresDir + ": the folder " + parent.string() + " does not exist");
}

// Prediction comes first and figures second, each only when asked for. The returned text is a bare
// member without enclosing braces, ready for WithMember, and stays empty when there is no
// --predict.
std::string WriteFiguresAndPredictions(const Session& session, const CliOptions& o)
{
    std::string member;
    if (!o.predict.empty()) {
        const OrdinationData d = OrdinationInput(session.state());
        if (!d.Complete())
            throw EzelException("--predict needs the PLS results.");
        // This can be tested only now, because the number of dimensions comes from the analysis:
        // with 3 dimensions, axes 1,4 are refused.
        if (o.predictX > d.nDims || o.predictY > d.nDims)
            throw UsageError(Format("--predict-axes %s: the analysis has %d PLS dimensions", o.predictAxes.c_str(),
                                    d.nDims));
        const bool oneDim = o.predictX == o.predictY;
        Tcoords pos2;
        ParsePosition(o.predict, '.', oneDim, pos2);
        // The user gives block-2 scores. Both PredictConfiguration calls below take that same
        // position, even the one for block 1; pos1 goes into the JSON and serves the variables'
        // profile.
        const Tcoords pos1 = CarryToBlock1(d, pos2, o.predictX, o.predictY);
        const std::unique_ptr<Txy> shape2 = PredictConfiguration(d, 2, pos2, o.predictX, o.predictY, o.magnify);
        std::unique_ptr<Txy> shape1;
        if (d.shapeShape)
            shape1 = PredictConfiguration(d, 1, pos2, o.predictX, o.predictY, o.magnify);
        // These tests stand before the Save calls, so an unusable position or shape stops the run
        // before a configuration file is written from it.
        if (!std::isfinite(pos1.x) || !std::isfinite(pos1.y))
            TooFarOut(o, "the position carried to block 1 is not finite");
        if (!MeaningfulShape(*shape2) || (shape1 && !MeaningfulShape(*shape1)))
            TooFarOut(o, "the predicted shape has no finite size");
        if (!o.savePredicted.empty())
            Save(*shape2, o.savePredicted, EstimateComment(2, o.magnify));
        // Dereferencing shape1 relies on CheckFigureOptions, which refuses --save-predicted1
        // outside the shape-shape mode; in the other mode the pointer is null.
        if (!o.savePredicted1.empty())
            Save(*shape1, o.savePredicted1, EstimateComment(1, o.magnify));

        JsonWriter j;
        j.BeginObject();
        j.Key("axes").BeginArray().Value(o.predictX).Value(o.predictY).EndArray();
        Positions(j, pos2, pos1, o.magnify);
        j.Key("shape2");
        Points(j, *shape2);
        if (shape1) {
            j.Key("shape1");
            Points(j, *shape1);
        } else {
            // The variables' profile at the carried position, in the units the
            // PLS analysed them in.
            TVect profile(d.block1.Vectors->nRows());
            // Block 1 holds variables here, not landmarks, so the result is one value per row of
            // its vectors, read below with indices from 1.
            EstimateProfile(*d.block1.Vectors, o.predictX, o.predictY, pos1, profile);
            j.Key("profile1").BeginArray();
            for (int k = 1; k <= profile.n(); ++k)
                j.Value(profile.geti(k));
            j.EndArray();
        }
        j.EndObject();
        // The positions and shapes were tested above, but the profile was not; the writer's own
        // record of non-finite numbers catches it here.
        if (!j.AllFinite())
            TooFarOut(o, "the predicted profile of the variables is not finite");
        member = JsonWriter::Quote("prediction") + ": " + j.str();
    }
    // The figures are rendered completely before WriteFigures is entered, so a failure while
    // drawing leaves no folder or file from this step.
    if (!o.figuresDir.empty())
        WriteFigures(RenderFigures(session, o), o.figuresDir);
    return member;
}

// Follows the same order as WriteFiguresAndPredictions, but a single shape covers both blocks of
// the pair, so there is no second file and no profile. `groups` is only handed on to the drawing.
std::string WriteWithinFiguresAndPredictions(const WithinAnalysis& a, const Tmatrix* links, int nLinks,
                                             const CliOptions& o, const SpecimenGroups* groups)
{
    std::string member;
    if (!o.predict.empty()) {
        const OrdinationData d = WithinOrdinationData(a);
        if (o.predictX > d.nDims || o.predictY > d.nDims)
            throw UsageError(Format("--predict-axes %s: the analysis has %d PLS dimensions", o.predictAxes.c_str(),
                                    d.nDims));
        Tcoords pos2;
        ParsePosition(o.predict, '.', o.predictX == o.predictY, pos2);
        const Tcoords pos1 = CarryToBlock1(d, pos2, o.predictX, o.predictY);
        const std::unique_ptr<Txy> shape = PredictWithin(a, pos2, o.predictX, o.predictY, o.magnify);
        if (!std::isfinite(pos1.x) || !std::isfinite(pos1.y))
            TooFarOut(o, "the position carried to block 1 is not finite");
        if (!MeaningfulShape(*shape))
            TooFarOut(o, "the predicted shape has no finite size");
        if (!o.savePredicted.empty())
            Save(*shape, o.savePredicted,
                 "Estimated configuration from Korvane" + MagnifiedNote(o.magnify));

        JsonWriter j;
        j.BeginObject();
        j.Key("axes").BeginArray().Value(o.predictX).Value(o.predictY).EndArray();
        // Names the pair, since with more than two blocks the positions alone would not tell which
        // blocks they refer to.
        j.Key("blocks").BeginArray().Value(a.pair1).Value(a.pair2).EndArray();
        Positions(j, pos2, pos1, o.magnify);
        j.Key("shape");
        Points(j, *shape);
        j.EndObject();
        member = JsonWriter::Quote("prediction") + ": " + j.str();
    }
    if (!o.figuresDir.empty())
        WriteFigures(RenderWithinFigures(a, links, nLinks, o, groups), o.figuresDir);
    return member;
}

// Takes the JSON by value and returns the changed copy. The member goes in with a leading comma,
// so the object must already have at least one member: {"a":1} becomes {"a":1,"prediction": ...}.
JsonText WithMember(JsonText json, const std::string& member)
{
    if (member.empty())
        return json;
    // Searches from the back because the object's closing brace is the last one in the text,
    // though the last part need not contain it. If no part has a brace, the text comes back
    // unchanged.
    for (auto part = json.parts.rbegin(); part != json.parts.rend(); ++part) {
        const std::size_t close = part->find_last_of('}');
        if (close != std::string::npos) {
            part->insert(close, "," + member);
            return json;
        }
    }
    return json;
}

} // namespace korvane
