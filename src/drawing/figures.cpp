#include "drawing/figures.h"

#include "drawing/ordinationplot.h"
#include "drawing/ordvisplot.h"
#include "drawing/picturefiles.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotsettings.h"
#include "model/ezel_exception.h"
#include "shape/shape_estimate.h"

#include <QImage>
#include <QPainter>

#include <cctype>
#include <functional>

namespace korvane {

namespace {

// The size a figure is laid out on; it is then cut to the plot's extent.
constexpr int kPlotSide = 800;
constexpr int kPngScale = 2;

struct Renderer {
    FigureFormat format;
    std::vector<FigureFile>& out;

    const char* Extension() const
    {
        switch (format) {
        case FigureFormat::SVG:
            return ".svg";
        case FigureFormat::PDF:
            return ".pdf";
        case FigureFormat::PNG:
            return ".png";
        }
        return "";
    }

    PictureKind Kind() const
    {
        return format == FigureFormat::SVG ? PictureKind::SVG
               : format == FigureFormat::PDF ? PictureKind::PDF
                                             : PictureKind::PNG;
    }

    // `draw` returns the plot's extent on the size it is given: laid out on
    // width x height first, the figure is the extent.
    void Add(const std::string& name, int width, int height, const std::function<QSize(QPainter&, int, int)>& draw)
    {
        try {
            QImage scratch(width, height, QImage::Format_RGB32);
            QSize extent;
            {
                QPainter p(&scratch);
                extent = draw(p, width, height);
            }
            if (extent.isEmpty())
                extent = QSize(width, height);
            const DrawProc proc = [&draw](QPainter& p, int w, int h) { draw(p, w, h); };
            out.push_back({name + Extension(),
                           RenderPicture(Kind(), extent.width(), extent.height(), proc, kPngScale)});
        } catch (const EzelException& e) {
            throw EzelException("Figure " + name + Extension() + ": " + e.what());
        } catch (const EPlatformError& e) {
            throw EzelException("Figure " + name + Extension() + ": " + e.what());
        }
    }
};

void ConsensusFigures(Renderer& r, const ConsensusPlotInput& input, const TOptionsConsen& o)
{
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    const ConsensusView view{true, false, true};
    auto pane = [&](const ConsensusPaneData& data, const std::string& name) {
        if (!data.HasConsensus())
            return;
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

void CorrelationFigures(Renderer& r, const LRcorrPlotInput& input, const TOptions_YX& o)
{
    if (!input.scores.Complete())
        return;
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    for (int d = 1; d <= input.scores.nDims; ++d)
        r.Add("correlation-pls" + std::to_string(d), 640, 480,
              [&, d](QPainter& p, int w, int h) { return plot_LRcorr(p, w, h, canvas, input, d, false, o).extent; });
}

std::string BlockName(const OrdinationData& data, int block)
{
    if (data.shapeShape)
        return block == 1 ? "shape1" : "shape2";
    return block == 1 ? "variables" : "shape";
}

void OrdinationFigures(Renderer& r, const OrdinationData& data, const TOptions_YX& o)
{
    TOrdination ord(data);
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    for (int block : {1, 2})
        r.Add("ordination-" + BlockName(data, block), kPlotSide, kPlotSide, [&, block](QPainter& p, int w, int h) {
            return DrawOrdination(p, w, h, canvas, ord, block, o, false).pixels.extent;
        });
}

// The predictions at the smallest and largest block-2 score of every
// dimension.
void PredictionFigures(Renderer& r, const OrdinationData& data, const TOptionsGrid& o, double magnify)
{
    const PlotCanvas canvas = PaperCanvas(o.BackgroundColor);
    for (int d = 1; d <= data.nDims; ++d) {
        for (const bool atMax : {false, true}) {
            TOrdination ord(data);
            ord.XVect = ord.YVect = d;
            ord.VisPoint = true;
            ord.ShapePos = {atMax ? data.block2.ScoresMax->geti(d) : data.block2.ScoresMin->geti(d), 0.0};
            ord.CarryFrom(2);
            const std::string at = atMax ? "-max" : "-min";
            for (int block : {2, 1}) {
                ord.UpdateEstimate(block);
                const std::string name = "pls" + std::to_string(d) + "-" + BlockName(data, block) + at;
                const OrdinationBlock& b = data.Block(block);
                if (!b.IsShape()) {
                    r.Add(name, 600, 400, [&](QPainter& p, int w, int h) {
                        return plot_VarProfile(p, w, h, canvas, ord.EstimatedVi(), data.nVars, o).extent;
                    });
                    continue;
                }
                std::unique_ptr<Txy> coeffs;
                ord.Coeffs(block)->CopyTo(coeffs);
                MagnifySplineCoefficients(b.nLM(), magnify, *coeffs);
                ShapePicture picture;
                picture.consensus = b.Consensus;
                picture.coeffs = coeffs.get();
                picture.links = b.Links;
                picture.nLinks = b.nLinks;
                picture.showLinks = true;
                r.Add(name, kPlotSide, kPlotSide,
                      [&](QPainter& p, int w, int h) { return plot_Warp(p, w, h, canvas, picture, o).extent; });
                r.Add(name + "-vectors", kPlotSide, kPlotSide,
                      [&](QPainter& p, int w, int h) { return plot_Vectors(p, w, h, canvas, picture, o).extent; });
            }
        }
    }
}

} // namespace

std::optional<FigureFormat> FigureFormatNamed(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "svg")
        return FigureFormat::SVG;
    if (lower == "pdf")
        return FigureFormat::PDF;
    if (lower == "png")
        return FigureFormat::PNG;
    return std::nullopt;
}

std::vector<FigureFile> RenderAnalysisFigures(const AnalysisFigures& input, FigureFormat format)
{
    // Every setting at its default: a settings file that does not exist, and
    // is never written.
    IniFile defaults{std::string()};
    PlotSettings settings(defaults);
    std::vector<FigureFile> out;
    Renderer r{format, out};
    ConsensusFigures(r, input.consensus, settings.ConsensusOptions());
    CorrelationFigures(r, input.correlations, settings.LRcorrOptions());
    if (input.ordination.Complete()) {
        OrdinationFigures(r, input.ordination, settings.PLSOrdOptions1());
        PredictionFigures(r, input.ordination, settings.OrdVisOptions(), input.magnify);
    }
    return out;
}

} // namespace korvane
