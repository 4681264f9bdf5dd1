/*
 * Draws the figures of an analysis and returns them as named files in memory. The Render functions
 * that take FigureOptions read the plot settings of the chosen style and hand one Renderer to the
 * helpers; these wrap a plot routine in a callback and pass it with a name to Renderer::Add, which
 * renders it and appends the result to a shared list. The files therefore come in the order of the
 * calls. An exception from one figure ends the whole call, and the figures made before it are lost
 * with the list.
 */
#include "drawing/figures.h"

#include "drawing/ordinationplot.h"
#include "drawing/ordvisplot.h"
#include "drawing/paperpicture.h"
#include "drawing/picturefiles.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotsettings.h"
#include "model/ezel_exception.h"
#include "shape/shape_estimate.h"
#include "shape/thin_plate_spline.h"
#include "pls/ordination_interaction.h"

#include <QImage>
#include <QPainter>

#include <cctype>
#include <functional>

namespace korvane {

namespace {

// The size a figure is laid out on; it is then cut to the plot's extent.
constexpr int kPlotSide = 800;
constexpr int kPngScale = 2;

// Carries the options and the list through the helpers. `out` refers to the caller's vector, which
// must outlive the Renderer.
struct Renderer {
    FigureOptions options;
    std::vector<FigureFile>& out;

    const char* Extension() const
    {
        switch (options.format) {
        case FigureFormat::SVG:
            return ".svg";
        case FigureFormat::PDF:
            return ".pdf";
        case FigureFormat::PNG:
            return ".png";
        case FigureFormat::TIFF:
            return ".tiff";
        }
        return "";
    }

    // TIFF would come out as PNG here, but Add() asks only when UsualSize() holds, and that
    // excludes TIFF.
    PictureKind Kind() const
    {
        return options.format == FigureFormat::SVG ? PictureKind::SVG
               : options.format == FigureFormat::PDF ? PictureKind::PDF
                                                     : PictureKind::PNG;
    }

    PaperFormat OnPaper() const
    {
        switch (options.format) {
        case FigureFormat::SVG:
            return PaperFormat::SVG;
        case FigureFormat::PDF:
            return PaperFormat::PDF;
        case FigureFormat::PNG:
            return PaperFormat::PNG;
        case FigureFormat::TIFF:
            break;
        }
        return PaperFormat::TIFF;
    }

    // The figures of old: Classic with no size on paper asked for.
    bool UsualSize() const
    {
        // Setting either the width or the resolution is enough to leave this route: Classic at 600
        // dpi is rendered on paper.
        return options.style == FigureStyle::Classic && !options.widthMm && !options.dpi &&
               options.format != FigureFormat::TIFF;
    }

    // `draw` returns the plot's extent on the size it is given: laid out on
    // width x height first, the figure is the extent.
    void Add(const std::string& name, int width, int height, const std::function<QSize(QPainter&, int, int)>& draw)
    {
        // On paper the width defaults to a single column and the resolution to 300 dpi. Otherwise
        // `draw` runs on a scratch image only to learn the extent, and is then used again for the
        // file at that size: a layout of 800 x 800 with an extent of 800 x 640 gives a picture of
        // 800 x 640. It must therefore bear being run more than once.
        try {
            if (!UsualSize()) {
                const PaperSize size{options.widthMm.value_or(kSingleColumnMm), options.dpi.value_or(300)};
                out.push_back({name + Extension(), RenderOnPaper(OnPaper(), width, height, draw, size)});
                return;
            }
            QImage scratch(width, height, QImage::Format_RGB32);
            QSize extent;
            {
                QPainter p(&scratch);
                extent = draw(p, width, height);
            }
            // A plot that reports no extent keeps the full layout size.
            if (extent.isEmpty())
                extent = QSize(width, height);
            const DrawProc proc = [&draw](QPainter& p, int w, int h) { draw(p, w, h); };
            out.push_back({name + Extension(),
                           RenderPicture(Kind(), extent.width(), extent.height(), proc, kPngScale)});
        } catch (const EzelException& e) {
            // Both kinds of error leave as EzelException with the figure's file name in front,
            // such as "Figure consensus.svg: "; other exceptions pass unchanged.
            throw EzelException("Figure " + name + Extension() + ": " + e.what());
        } catch (const EPlatformError& e) {
            throw EzelException("Figure " + name + Extension() + ": " + e.what());
        }
    }
};

// Two shape blocks give a figure each; otherwise shape2 alone is drawn, under the plain name. A
// pane without a consensus gives no file.
void ConsensusFigures(Renderer& r, const ConsensusPlotInput& input, const TOptionsConsen& o,
                      const PlotColouring& colouring)
{
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    const ConsensusView view{true, false, true};
    // Taken by value, so that filling in the common colouring, when the pane has none of its own,
    // changes only this copy.
    auto pane = [&](ConsensusPaneData data, const std::string& name) {
        if (!data.HasConsensus())
            return;
        if (data.colouring.Empty())
            data.colouring = colouring;
        r.Add(name, kPlotSide, kPlotSide,
              [&](QPainter& p, int w, int h) { return DrawConsensusPlot(p, w, h, canvas, data, o, view).extent; });
    };
    if (input.shapeShape) {
        pane(input.shape1, "consensus-shape1");
        pane(input.shape2, "consensus-shape2");
    } else {
        pane(input.shape2, "consensus");
    }
}

// One figure per dimension, counted from 1: correlation-pls1, correlation-pls2 and so on.
// Incomplete scores give none. `input` is a copy because its colouring may be filled in.
void CorrelationFigures(Renderer& r, LRcorrPlotInput input, const TOptions_YX& o, const PlotColouring& colouring)
{
    if (!input.scores.Complete())
        return;
    if (input.colouring.Empty())
        input.colouring = colouring;
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    for (int d = 1; d <= input.scores.nDims; ++d)
        r.Add("correlation-pls" + std::to_string(d), 640, 480,
              [&, d](QPainter& p, int w, int h) { return plot_LRcorr(p, w, h, canvas, input, d, false, o).extent; });
}

// The names of a matrix's rows (the variables of the vectors' matrix).
QStringList RowNames(const Tmatrix* m)
{
    // Stays empty when there is no matrix or it has no row labels. Rows are counted from 1.
    QStringList names;
    if (m && m->RowLabs)
        for (int k = 1; k <= static_cast<int>(m->RowLabs->size()); ++k)
            names << QString::fromStdString(m->RowLabel(k));
    return names;
}

// Goes into the file names, so the two blocks must give different words, or two figures would
// share one name.
std::string BlockName(const OrdinationData& data, int block)
{
    if (data.shapeShape)
        return block == 1 ? "shape1" : "shape2";
    return block == 1 ? "variables" : "shape";
}

void OrdinationFigures(Renderer& r, const OrdinationData& data, const TOptions_YX& o, const PlotColouring& colouring)
{
    const OrdinationInteraction ia(data);
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    for (int block : {1, 2})
        r.Add("ordination-" + BlockName(data, block), kPlotSide, kPlotSide, [&, block](QPainter& p, int w, int h) {
            return DrawOrdination(p, w, h, canvas, ia.Ordination(), block, o, false, {}, colouring).pixels.extent;
        });
}

// The predictions at the smallest and largest block-2 score of every
// dimension.
void PredictionFigures(Renderer& r, const OrdinationData& data, const TOptionsGrid& o, const PlotColouring& colouring,
                       double magnify)
{
    // A shape block gives two files, the warp and the vectors; another block gives one profile.
    // Variables against shape thus makes 3 files at each end, 6 per dimension, with names like
    // pls1-shape-min.
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    for (int d = 1; d <= data.nDims; ++d) {
        for (const bool atMax : {false, true}) {
            // As a user of the windows would: dimension d on both axes,
            // point mode, the score typed into the shape plot.
            OrdinationInteraction ia(data);
            // The object is new for each end, so no setting of the last prediction carries over.
            ia.SetDimension(true, d, '.');
            ia.SetDimension(false, d, '.');
            ia.PointsButton(true, '.');
            ia.Place(2, {atMax ? data.block2.ScoresMax->geti(d) : data.block2.ScoresMin->geti(d), 0.0}, '.');
            const OrdinationDelivery delivered = ia.Deliver();
            // The first failure that is not empty stops the rendering, before anything is drawn
            // from a prediction that was not delivered.
            for (const std::string& failure : delivered.failure)
                if (!failure.empty())
                    throw EzelException(failure);
            const TOrdination& ord = ia.Ordination();
            const std::string at = atMax ? "-max" : "-min";
            for (int block : {2, 1}) {
                const std::string name = "pls" + std::to_string(d) + "-" + BlockName(data, block) + at;
                const OrdinationBlock& b = data.Block(block);
                if (!b.IsShape()) {
                    r.Add(name, 600, 400, [&](QPainter& p, int w, int h) {
                        return plot_VarProfile(p, w, h, canvas, ord.EstimatedVi(), data.nVars, o, RowNames(b.Vectors))
                            .extent;
                    });
                    continue;
                }
                // The magnification works on a copy, so the coefficients held by the ordination
                // stay as they are. `picture` only points to the copy, which lives until both
                // figures below are made.
                std::unique_ptr<Txy> coeffs;
                ord.Coeffs(block)->CopyTo(coeffs);
                MagnifySplineCoefficients(b.nLM(), magnify, *coeffs);
                ShapePicture picture;
                picture.consensus = b.Consensus;
                picture.coeffs = coeffs.get();
                picture.links = b.Links;
                picture.nLinks = b.nLinks;
                picture.showLinks = true;
                picture.colouring = colouring;
                r.Add(name, kPlotSide, kPlotSide,
                      [&](QPainter& p, int w, int h) { return plot_Warp(p, w, h, canvas, picture, o).extent; });
                r.Add(name + "-vectors", kPlotSide, kPlotSide,
                      [&](QPainter& p, int w, int h) { return plot_Vectors(p, w, h, canvas, picture, o).extent; });
            }
        }
    }
}

// Blocks of one configuration: the predictions of the whole configuration at
// the smallest and largest score of the pair's second block on every
// dimension, drawn through the spline of the whole consensus.
void WithinPredictionFigures(Renderer& r, const WithinFigures& input, const TOptionsGrid& o)
{
    // The analysis must not be null here; RenderWithinFigures returns before this call when it is.
    const WithinAnalysis& a = *input.analysis;
    const TSpecimen& consensus = *a.joint.superimposition.consensus;
    const int nLM = consensus.nLM();
    // The spline matrix depends on the consensus alone, so it is inverted once and serves every
    // prediction below.
    const LFactors factors = BuildLMatrix(consensus);
    const std::unique_ptr<Tmatrix> Linv = ComputeLInverse(nLM, *factors.L, *factors.indx);
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    const ScoreStatistics& scores = a.pls.scores;
    for (int d = 1; d <= a.pls.blocks.nDims; ++d) {
        for (const bool atMax : {false, true}) {
            const Tcoords pos2{atMax ? scores.Scores2Max->geti(d) : scores.Scores2Min->geti(d), 0.0};
            const std::unique_ptr<Txy> predicted = PredictWithin(a, pos2, d, d, input.magnify);
            // One row per landmark plus three for the affine part of the thin-plate spline: 10
            // landmarks need 13.
            Txy coeffs(nLM + 3);
            SplineCoefficients(*predicted, *Linv, coeffs);
            ShapePicture picture;
            picture.consensus = &consensus;
            picture.coeffs = &coeffs;
            picture.links = input.links;
            picture.nLinks = input.links ? input.nLinks : 0;
            picture.showLinks = true;
            picture.colouring = input.colouring;
            const std::string name = "pls" + std::to_string(d) + "-blocks" + (atMax ? "-max" : "-min");
            r.Add(name, kPlotSide, kPlotSide,
                  [&](QPainter& p, int w, int h) { return plot_Warp(p, w, h, canvas, picture, o).extent; });
            r.Add(name + "-vectors", kPlotSide, kPlotSide,
                  [&](QPainter& p, int w, int h) { return plot_Vectors(p, w, h, canvas, picture, o).extent; });
        }
    }
}

} // namespace

// Case does not matter, and "tif" means TIFF. Another name, such as one with a leading dot, gives
// no value, which the caller must check.
std::optional<FigureFormat> FigureFormatNamed(std::string_view name)
{
    std::string lower;
    // tolower() is defined only for unsigned char values and EOF; a negative char would be
    // undefined behaviour.
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "svg")
        return FigureFormat::SVG;
    if (lower == "pdf")
        return FigureFormat::PDF;
    if (lower == "png")
        return FigureFormat::PNG;
    if (lower == "tiff" || lower == "tif")
        return FigureFormat::TIFF;
    return std::nullopt;
}

// Short form for the Classic style; options not set here keep their defaults. The type of the
// second argument decides between this and the full version.
std::vector<FigureFile> RenderAnalysisFigures(const AnalysisFigures& input, FigureFormat format)
{
    FigureOptions options;
    options.format = format;
    options.style = FigureStyle::Classic;
    return RenderAnalysisFigures(input, options);
}

std::vector<FigureFile> RenderWithinFigures(const WithinFigures& input, FigureFormat format)
{
    FigureOptions options;
    options.format = format;
    options.style = FigureStyle::Classic;
    return RenderWithinFigures(input, options);
}

std::vector<FigureFile> RenderAnalysisFigures(const AnalysisFigures& input, const FigureOptions& options)
{
    // Every setting at the default of the style: a settings file that does
    // not exist, and is never written.
    IniFile defaults{std::string()};
    PlotSettings settings(defaults, options.style);
    std::vector<FigureFile> out;
    Renderer r{options, out};
    ConsensusFigures(r, input.consensus, settings.ConsensusOptions(), input.colouring);
    CorrelationFigures(r, input.correlations, settings.LRcorrOptions(), input.colouring);
    // The consensus and correlation helpers skip missing data themselves; the two below do not,
    // hence the test here.
    if (input.ordination.Complete()) {
        OrdinationFigures(r, input.ordination, settings.PLSOrdOptions1(), input.colouring);
        PredictionFigures(r, input.ordination, settings.OrdVisOptions(), input.colouring, input.magnify);
    }
    return out;
}

// No analysis gives an empty list, not an error.
std::vector<FigureFile> RenderWithinFigures(const WithinFigures& input, const FigureOptions& options)
{
    IniFile defaults{std::string()};
    PlotSettings settings(defaults, options.style);
    std::vector<FigureFile> out;
    if (!input.analysis)
        return out;
    Renderer r{options, out};
    const WithinAnalysis& a = *input.analysis;
    // The whole configuration goes in as shape2. The pointers borrow from the analysis, which
    // remains the owner.
    ConsensusPlotInput consensus;
    consensus.shape2.consensus = a.joint.superimposition.consensus.get();
    consensus.shape2.aligned = a.joint.superimposition.aligned.get();
    consensus.shape2.links = input.links;
    consensus.shape2.nLinks = input.links ? input.nLinks : 0;
    consensus.shape2.extent = a.joint.superimposition.extent;
    ConsensusFigures(r, consensus, settings.ConsensusOptions(), input.colouring);

    OrdinationData data = WithinOrdinationData(a);
    // Titles and file names carry the numbers of the pair rather than 1 and 2: blocks 2 and 5 give
    // ordination-block2 and ordination-block5.
    data.blockTitle1 = "block " + std::to_string(a.pair1);
    data.blockTitle2 = "block " + std::to_string(a.pair2);
    const OrdinationInteraction ia(data);
    const TOptions_YX& yx = settings.PLSOrdOptions1();
    const PlotCanvas canvas = PaperCanvas(yx.BackgroundColor);
    for (int block : {1, 2})
        r.Add("ordination-block" + std::to_string(block == 1 ? a.pair1 : a.pair2), kPlotSide, kPlotSide,
              [&, block](QPainter& p, int w, int h) {
                  return DrawOrdination(p, w, h, canvas, ia.Ordination(), block, yx, false, {}, input.colouring).pixels.extent;
              });
    WithinPredictionFigures(r, input, settings.OrdVisOptions());
    return out;
}

} // namespace korvane
