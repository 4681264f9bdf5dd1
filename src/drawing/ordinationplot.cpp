/*
 * Draws one block's scores as a scatter of specimens, with optional biplot arrows, and converts
 * between scores and pixels in both directions. DrawOrdination takes the limits from the block's
 * score extremes, reserves room for the legend, fixes the scaling, and then paints background,
 * axes, specimens, arrows, legend, pick and sequence in that order. The scaling it returns is what
 * SpecimenPixels and the OrdinationPixels conversions work from, so they answer for that one
 * drawing. When the mapping of a specimen or arrow raises EPlatformError, that item is left out
 * and a failure text is set, while the rest is still drawn.
 */
#include "drawing/ordinationplot.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <QPainter>

namespace korvane {

namespace {

const QString kInvalidOperation = QStringLiteral("Invalid floating point operation in PLSOrd");
constexpr int kMarkRadius = 5;  // the pick and the frames of a sequence
constexpr int kBiplotHead = 15; // arrowheads of the singular vectors
constexpr int kFrameHead = 15;  // arrowheads between frames

struct Limits {
    double min_x, max_x, min_y, max_y;
};

// The limits are the extremes of the scores themselves, with no margin added. In one dimension the
// height is made up from the length: scores from -2 to 3 give max_y = 5 / 20 = 0.25, with the
// specimens on the lower edge at y = 0.
Limits PlotLimits(const TOrdination& ord, const OrdinationBlock& b)
{
    Limits l{};
    l.min_x = b.ScoresMin->geti(ord.XVect());
    l.max_x = b.ScoresMax->geti(ord.XVect());
    if (ord.OneDimensional()) {
        l.min_y = 0;
        l.max_y = (l.max_x - l.min_x) / 20;
    } else {
        l.min_y = b.ScoresMin->geti(ord.YVect());
        l.max_y = b.ScoresMax->geti(ord.YVect());
    }
    return l;
}

// The specimens, each as a circle (and its number); a point without a pixel
// is skipped and reported.
void DrawSpecimens(QPainter& painter, const TOrdination& ord, const OrdinationBlock& b, const TOptions_YX& o,
                   const PlotColouring& colouring, const PlotScaling& scaling, int rightEdge, double ratio,
                   QString& failure)
{
    const QColor color = ColorFromPacked(o.PointColor);
    const bool named = o.Style == FigureStyle::Annotated;
    if (o.LabelPoints)
        painter.setFont(PlotFont(named ? FigureTextSize(o.LabelSize) : o.LabelSize));
    // The Annotated style names the specimens by their identifiers.
    auto label = [&](int i) {
        // Specimens count from 1 here and the identifiers from 0. A specimen beyond the end of the
        // identifier list falls back to its number.
        if (named && i >= 1 && i <= static_cast<int>(colouring.specimenIds.size()))
            return QString::fromStdString(colouring.specimenIds[static_cast<std::size_t>(i - 1)]);
        return QString::number(i);
    };
    // The smaller of the two counts, so that no row beyond the score matrix is read.
    const int n = std::min(ord.Data().nSpecimens, b.Scores->nRows());
    for (int i = 1; i <= n; ++i) {
        // The try stands inside the loop, so one specimen that cannot be mapped does not cost the
        // ones after it.
        try {
            const double x = b.Scores->Getij(i, ord.XVect());
            const double y = ord.OneDimensional() ? 0.0 : b.Scores->Getij(i, ord.YVect());
            const Ticoords p = ToScreen(scaling, x, y);
            // The colouring is asked by zero-based index, hence i - 1, while the matrix rows and
            // the label use i.
            if (o.radius > 0)
                DrawSpecimenMark(painter, p.x, p.y, o.radius, colouring, i - 1, o.GroupColors, o.GroupMarkers, color,
                                 o.PointFill, ratio);
            if (o.LabelPoints) {
                if (ord.OneDimensional()) {
                    painter.setPen(QPen(Qt::black));
                    // On the one line of specimens every label goes straight above its point; a
                    // radius of 3 lifts it by 18 pixels.
                    DrawTextAt(painter, p.x - 4, p.y - 6 * o.radius, label(i));
                } else {
                    DrawPointLabel(painter, p.x, p.y, o.radius, label(i), rightEdge);
                }
            }
        } catch (const EPlatformError&) {
            failure = kInvalidOperation;
        }
    }
}

// The singular vectors as arrows from the origin, scaled so that the
// longest reaches the edge of the plot on its side.
void DrawBiplot(QPainter& painter, const TOrdination& ord, const OrdinationBlock& b, const TOptions_YX& o,
                const PlotScaling& scaling, const Limits& l, Ticoords origin, int rightEdge, double ratio,
                QString& failure)
{
    const Tmatrix& v = *b.Vectors;
    // Starting at 0 keeps the origin inside the extremes. A side to which no vector points stays 0
    // and is passed over below, which also avoids dividing by 0.
    double loX = 0, hiX = 0, loY = 0, hiY = 0;
    for (int k = 1; k <= v.nRows(); ++k) {
        loX = std::min(loX, v.Getij(k, ord.XVect()));
        hiX = std::max(hiX, v.Getij(k, ord.XVect()));
        loY = std::min(loY, v.Getij(k, ord.YVect()));
        hiY = std::max(hiY, v.Getij(k, ord.YVect()));
    }
    // Finds the largest common factor that keeps the arrows within the score limits. The right
    // side replaces the starting value outright, and the other sides can only lower it. With max_x
    // = 2 and hiX = 0.5 the factor is 4; min_y = -1.5 and loY = -0.5 then lower it to 3, and the
    // downward arrow ends exactly on the lower limit. One factor for both axes keeps the arrows'
    // directions.
    double s = 999;
    if (hiX > 0)
        s = l.max_x / hiX;
    if (loX < 0 && l.min_x / loX < s)
        s = l.min_x / loX;
    if (hiY > 0 && l.max_y / hiY < s)
        s = l.max_y / hiY;
    if (loY < 0 && l.min_y / loY < s)
        s = l.min_y / loY;
    // The Annotated style names the arrows of a block of few columns (the
    // variables); a shape's many coordinates would only hide each other.
    const bool annotated = o.Style == FigureStyle::Annotated;
    // LabelVects asks for names whatever the number of rows; without it, 30 rows are named in the
    // Annotated style and 31 are not.
    const bool labels = o.LabelVects || (annotated && v.nRows() <= 30);
    if (labels)
        painter.setFont(PlotFont(annotated ? FigureTextSize(o.VectLabelSize) : o.VectLabelSize));
    for (int k = 1; k <= v.nRows(); ++k) {
        try {
            const Ticoords p = ToScreen(scaling, s * v.Getij(k, ord.XVect()), s * v.Getij(k, ord.YVect()));
            DrawArrow(painter, 1, TPenStyle::psSolid, o.VectColor, kBiplotHead, origin.x, origin.y, p.x, p.y, ratio);
            // The row labels may be absent or fewer than the rows; such an arrow is drawn without
            // a name.
            if (labels && v.RowLabs && k <= static_cast<int>(v.RowLabs->size()))
                DrawPointLabel(painter, p.x, p.y, o.radius, QString::fromStdString(v.RowLabel(k)), rightEdge);
        } catch (const EPlatformError&) {
            failure = kInvalidOperation;
        }
    }
}

// The frames of a sequence in red: circles numbered from 1, each joined to
// the one before by an arrow.
void DrawSequence(QPainter& painter, const TVisSeqList& seq, int block, const TOptions_YX& o,
                  const PlotScaling& scaling, double ratio)
{
    const QColor red(Qt::red);
    painter.setFont(PlotFont(o.LabelSize));
    // Empty for the first frame, so a sequence of n frames gets n - 1 arrows.
    std::optional<Ticoords> previous;
    int f = 0;
    for (const auto& frame : seq) {
        ++f;
        // Each frame holds a position for both blocks, and the plot takes the one of its own
        // block. Nothing is caught here: a frame without a pixel ends the path, and DrawOrdination
        // reports it.
        const Tcoords pos = block == 1 ? frame->XY1 : frame->XY2;
        const Ticoords p = ToScreen(scaling, pos.x, pos.y);
        if (previous)
            DrawArrow(painter, 1, TPenStyle::psSolid, PackedFromColor(red), kFrameHead, previous->x, previous->y, p.x,
                      p.y, ratio);
        DrawPointCircle(painter, p.x, p.y, kMarkRadius, red, false, ratio);
        painter.setPen(red);
        DrawTextAt(painter, p.x + o.radius, p.y - 2 * o.radius, QString::number(f));
        previous = p;
    }
}

// What the axes of an ordination show, and the correlation of the pair.
FigureTitles OrdinationTitles(const TOrdination& ord, int block)
{
    const OrdinationData& d = ord.Data();
    QString name;
    // A title supplied with the data goes before the built-in names.
    const std::string& title = block == 1 ? d.blockTitle1 : d.blockTitle2;
    if (!title.empty())
        name = QString::fromStdString(title);
    else if (d.within)
        name = QStringLiteral("block %1").arg(block);
    else if (d.shapeShape)
        name = QStringLiteral("shape %1").arg(block);
    else
        name = block == 1 ? QStringLiteral("variables") : QStringLiteral("shape");
    FigureTitles t;
    // The name is put in last, so a percent sign followed by a digit in a supplied title is not
    // taken for a place to fill.
    t.x = QStringLiteral("PLS %1, %2").arg(ord.XVect()).arg(name);
    // The squared singular value as a percentage of the total squared covariance: 3 against a
    // total of 12 gives 100 * 9 / 12 = 75.0 %. The text is empty when there are no singular
    // values, the dimension is out of range or the total is not above 0; the negated comparison
    // catches NaN as well.
    auto share = [&](int dim) {
        if (!d.SingularValues || dim < 1 || dim > d.SingularValues->n() || !(d.TotalSquaredCovariance > 0))
            return QString();
        const double sv = d.SingularValues->geti(dim);
        return QStringLiteral("PLS %1: %2 %").arg(dim).arg(QString::number(100 * sv * sv / d.TotalSquaredCovariance, 'f', 1));
    };
    if (ord.OneDimensional()) {
        const QString s = share(ord.XVect());
        if (!s.isEmpty())
            t.note = QStringLiteral("share of squared covariance ") + s;
        // The height of a one-dimensional plot is no score, so it gets no y axis, and the
        // correlation of two dimensions is not asked for.
        t.yAxis = false;
        return t;
    }
    t.y = QStringLiteral("PLS %1, %2").arg(ord.YVect()).arg(name);
    const OrdinationBlock& b = d.Block(block);
    if (b.CorrAmongVectors)
        t.note = QStringLiteral("r = %1").arg(QString::number(b.CorrAmongVectors->Getij(ord.XVect(), ord.YVect()), 'f', 3));
    const QString sx = share(ord.XVect()), sy = share(ord.YVect());
    // The shares appear only as a pair; if one is empty, neither is shown.
    if (!sx.isEmpty() && !sy.isEmpty())
        // On lines of their own, so that the note stays narrower than the
        // plot when a legend takes the side of the picture.
        t.note += QStringLiteral("\nshare of squared covariance\n") + sx + QStringLiteral(", ") + sy;
    return t;
}

} // namespace

Ticoords OrdinationPixels::PixelOf(Tcoords pos) const { return ToScreen(scaling, pos.x, pos.y); }

Tcoords OrdinationPixels::PositionOf(int px, int py) const
{
    // Pixel rows grow downwards and scores upwards, so y is counted down from max_y, which lies at
    // the top margin. With a margin of 20, a factor of 50 and min_x = -2, px = 120 gives 100 / 50
    // - 2 = 0. Both factors must differ from 0.
    const PlotScaling& s = scaling;
    return {(px - s.xMargin) / s.FactX + s.min_x, s.max_y - (py - s.yMargin) / s.FactY};
}

OrdinationPlotResult DrawOrdination(QPainter& painter, int width, int height, const PlotCanvas& canvas,
                                    const TOrdination& ord, int block,
                                    const TOptions_YX& o, bool biplot, const OrdinationOverlay& overlay,
                                    const PlotColouring& colouring)
{
    const OrdinationBlock& b = ord.Data().Block(block);
    const Limits l = PlotLimits(ord, b);
    // Made before the scaling, because the plot only gets the width that the legend leaves over.
    const LegendBeside legend(painter, MakeLegend(colouring, &o.GroupColors, &o.GroupMarkers, nullptr, QColor()),
                              o.LabelSize, o.radius, width, height);
    OrdinationPlotResult result;
    OrdinationPixels& px = result.pixels;
    const bool annotated = o.Style == FigureStyle::Annotated;
    std::optional<AnnotatedFrame> frame;
    if (annotated) {
        frame.emplace(painter, o, OrdinationTitles(ord, block), l.min_x, l.min_y, l.max_x, l.max_y);
        px.scaling = frame->Scale(o, true, legend.PlotWidth(width), height);
        px.extent = frame->Extent(px.scaling);
    } else {
        px.scaling = ScreenScale(o, legend.PlotWidth(width), height, l.min_x, l.min_y, l.max_x, l.max_y);
        // The greatest x and the smallest y meet in the lower right corner of the plot. Adding the
        // margins once more gives the whole picture: a corner at (420, 320) with margins of 20
        // makes 440 x 340.
        const Ticoords corner = ToScreen(px.scaling, l.max_x, l.min_y);
        px.extent = QSize(corner.x + px.scaling.xMargin, corner.y + px.scaling.yMargin);
    }
    const PlotScaling& s = px.scaling;
    px.origin = ToScreen(s, 0, 0);

    const double ratio = canvas.devicePixelRatio;
    // The whole canvas is cleared first, then the picture's own background is laid over its
    // extent, which may be smaller.
    painter.fillRect(0, 0, width, height, canvas.background);
    if (frame) {
        painter.fillRect(QRect(QPoint(0, 0), px.extent), ColorFromPacked(o.BackgroundColor));
        frame->Draw(painter, o, s);
    } else {
        DrawAxes(painter, o, s, px.extent.width(), px.extent.height(), l.min_x, l.min_y, l.max_x, l.max_y, ratio);
    }
    DrawSpecimens(painter, ord, b, o, colouring, s, px.extent.width(), ratio, result.failure);
    // Arrows need two different dimensions; on a one-dimensional plot the request is ignored.
    if (biplot && !ord.OneDimensional())
        DrawBiplot(painter, ord, b, o, s, l, px.origin, px.extent.width(), ratio, result.failure);

    // Stays after the specimens and arrows: up to here the extent's width is the plot's right
    // edge, by which their labels are placed, and from here on it includes the legend.
    px.extent = legend.Draw(painter, px.extent, ColorFromPacked(o.BackgroundColor), o.PointFill, ratio);

    if (overlay.pick) {
        try {
            const Ticoords p = ToScreen(s, overlay.pick->x, overlay.pick->y);
            // The pixel is handed back even when it lies off the canvas; only the circle depends
            // on that.
            result.pick = p;
            if (p.x >= 0 && p.x < width && p.y >= 0 && p.y < height)
                DrawPointCircle(painter, p.x, p.y, kMarkRadius, Qt::red, false, ratio);
            if (overlay.focus) {
                painter.setPen(QPen(QColor(0, 0, 0, 160), 1, Qt::DotLine));
                painter.setBrush(Qt::NoBrush);
                // A square of 20 pixels centred on the pick. The shift by half a pixel puts the
                // one-pixel pen on pixel centres, so its lines stay sharp.
                painter.drawRect(QRectF(p.x - 10, p.y - 10, 20, 20).translated(0.5, 0.5));
            }
        } catch (const EPlatformError&) {
            result.failure = kInvalidOperation;
        }
    }
    if (overlay.sequence && b.IsShape()) {
        try {
            DrawSequence(painter, *overlay.sequence, block, o, s, ratio);
        } catch (const EPlatformError&) {
            result.failure = kInvalidOperation;
        }
    }
    return result;
}

// Repeats the choice of rows and coordinates made in DrawSpecimens, so the two must change
// together. Without scores the list is empty.
std::vector<Ticoords> SpecimenPixels(const TOrdination& ord, int block, const OrdinationPixels& pixels)
{
    const OrdinationBlock& b = ord.Data().Block(block);
    std::vector<Ticoords> at;
    if (!b.Scores)
        return at;
    const int n = std::min(ord.Data().nSpecimens, b.Scores->nRows());
    for (int i = 1; i <= n; ++i) {
        try {
            const double x = b.Scores->Getij(i, ord.XVect());
            const double y = ord.OneDimensional() ? 0.0 : b.Scores->Getij(i, ord.YVect());
            at.push_back(pixels.PixelOf({x, y}));
        } catch (const EPlatformError&) {
            at.push_back({-1000000, -1000000});
        }
    }
    return at;
}

QString OrdinationCaption(const TOrdination& ord, int block, char decimal)
{
    const bool ss = ord.ShapeShape();
    if (ord.Data().within) {
        // Blocks of one configuration: each plot is named by its block's number.
        const QString name = QStringLiteral("Block %1").arg(ord.Data().Block(block).blockNumber);
        if (ord.OneDimensional())
            return name;
        const double r = ord.Data().Block(block).CorrAmongVectors->Getij(ord.XVect(), ord.YVect());
        return name + QString::fromStdString(FormatWith(decimal, ", r=%6.3f ", {r}));
    }
    if (ord.OneDimensional()) {
        if (block == 1)
            return ss ? QStringLiteral("Shape1") : QStringLiteral("Variables");
        return ss ? QStringLiteral("Shapes2") : QStringLiteral("Shapes");
    }
    // The field width of six leaves room for a minus sign, so 0.812 and -0.812 give captions of
    // the same length.
    const double r = ord.Data().Block(block).CorrAmongVectors->Getij(ord.XVect(), ord.YVect());
    const char* form = block == 1 ? (ss ? "Shape1, r=%6.3f " : "Variables, r=%6.3f ")
                                  : (ss ? "Shape2, r=%6.3f " : "Shape, r=%6.3f ");
    return QString::fromStdString(FormatWith(decimal, form, {r}));
}

} // namespace korvane
