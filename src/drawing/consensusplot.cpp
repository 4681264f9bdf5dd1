/*
 * Draws one consensus pane, or works out its size without drawing. Both paths measure the legend
 * first and scale the plot into the width that is left. The consensus landmarks are turned into
 * pixels once, and the links, points, arrows and numbers all share that list. Later steps paint
 * over earlier ones, so the order of the calls decides what stays visible. The Annotated style
 * leaves the common path after the backgrounds and positions are done and follows its own order.
 */
#include "drawing/consensusplot.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace korvane {

namespace {

// The legend and both drawing styles use this one test, so they agree on whether the view includes
// specimens. A true result also guarantees that pane.aligned may be dereferenced.
bool ShowsSpecimens(const ConsensusPaneData& pane, const ConsensusView& view)
{
    return (view.points || view.vectors) && pane.aligned;
}

Legend PaneLegend(const ConsensusPaneData& pane, const TOptionsConsen& o, const ConsensusView& view)
{
    const bool groups = ShowsSpecimens(pane, view);
    // With no specimens in view, nothing on the plot carries a group's colour, so the group
    // palette is passed as null.
    return MakeLegend(pane.colouring, groups ? &o.GroupColors : nullptr, &o.GroupMarkers, &o.BlockColors,
                      ColorFromPacked(o.PointColor));
}

DrawnPlot Layout(int width, int height, const ConsensusPaneData& pane, const TOptionsConsen& o)
{
    const auto& e = pane.extent; // min x, max y, max x, min y
    // The extent is stored as min x, max y, max x, min y, but the scale takes both minima first.
    // An extent of {-5, 3, 6, -4} is therefore passed as -5, -4, 6, 3.
    const PlotScaling s = ConsensusScale(o, width, height, e[0], e[3], e[2], e[1]);
    // Screen y grows downwards, so the largest x and smallest y give the lower right corner.
    // Adding the margins to it gives the plot's size, which can differ from the area offered.
    const Ticoords corner = ToScreen(s, s.max_x, s.min_y);
    return {QSize(corner.x + s.xMargin, corner.y + s.yMargin), s};
}

// The Annotated style: the specimens first, as small light points (their
// vectors as thin arrows), then the consensus over them, clearly visible:
// its links, its landmarks larger and dark (in their block's colour), and
// their numbers.
void DrawAnnotatedConsensus(QPainter& painter, const ConsensusPaneData& pane, const TOptionsConsen& o,
                            const ConsensusView& view, const PlotScaling& s, const std::vector<Ticoords>& at,
                            int rightEdge, int width)
{
    const PlotColouring& colouring = pane.colouring;
    const int n = static_cast<int>(at.size());
    const QColor specimenColor = ColorFromPacked(o.PointColor);
    // Half the radius in whole pixels, but at least 1: a radius of 5 gives 2, and a radius of 1
    // gives 1 instead of 0. A radius of 0 still hides the specimen points through the test in the
    // loop.
    const int specimenRadius = std::max(1, o.radius / 2);
    if (ShowsSpecimens(pane, view)) {
        int k = 0;
        for (const auto& specimen : *pane.aligned) {
            // The index advances before the null test, so a specimen without coordinates still
            // uses up its number and those after it keep their own groups.
            const int index = k++;
            const Txy* xy = specimen->xy();
            if (!xy)
                continue;
            // The smaller count bounds the loop, since specimen and consensus may differ in length
            // and both arrays are read at i.
            for (int i = 0; i < std::min(n, xy->n()); ++i) {
                const Ticoords a = ToScreen(s, xy->data()[i].x, xy->data()[i].y);
                const Ticoords c = at[static_cast<std::size_t>(i)];
                if (view.points && o.radius > 0)
                    DrawSpecimenMark(painter, a.x, a.y, specimenRadius, colouring, index, o.GroupColors,
                                     o.GroupMarkers, specimenColor, o.PointFill);
                if (view.vectors && o.ArrowWidth > 0) {
                    const auto g = colouring.GroupOf(index);
                    // DrawArrow takes a packed colour, so the group's colour is converted back to
                    // that form. A specimen without a group keeps the ArrowColor setting.
                    const std::int32_t arrow = g ? PackedFromColor(GroupColour(o.GroupColors, *g)) : o.ArrowColor;
                    DrawArrow(painter, o.ArrowWidth, o.ArrowStyle, arrow, o.MaxArrowProp.PixelsOn(width), c.x, c.y,
                              a.x, a.y);
                }
            }
        }
    }
    if (view.showLinks && pane.HasLinks()) {
        const QPen plain = PlotPen(o.LinksColor, o.LinksWidth, o.LinksStyle);
        painter.setPen(plain);
        if (colouring.HasBlocks())
            DrawLinkLines(painter, *pane.links, pane.nLinks, at,
                          [&](int a, int b) { return LinkPen(colouring, o.BlockColors, a, b, plain); });
        else
            DrawLinkLines(painter, *pane.links, pane.nLinks, at);
    }
    // One and a half times the radius, rounded up at a half: 3 gives 5 and 4 gives 6. The minimum
    // of 2 means the landmarks are drawn here even when the radius is 0.
    const int radius = std::max(2, (3 * o.radius + 1) / 2);
    for (int i = 0; i < n; ++i) {
        const Ticoords c = at[static_cast<std::size_t>(i)];
        DrawPointCircle(painter, c.x, c.y, radius, BlockColour(o.BlockColors, colouring.BlockOf(i), Qt::black), true);
    }
    if (o.LabelPoints) {
        painter.setFont(PlotFont(FigureTextSize(o.LabelSize)));
        for (int i = 0; i < n; ++i)
            DrawPointLabel(painter, at[static_cast<std::size_t>(i)].x, at[static_cast<std::size_t>(i)].y, radius,
                           QString::number(i + 1), rightEdge);
    }
}

} // namespace

QSize ConsensusPlotExtent(int width, int height, const ConsensusPaneData& pane, const TOptionsConsen& o,
                          const ConsensusView& view)
{
    if (!pane.HasConsensus())
        return {};
    // No painter is available for a size query, so the legend is measured from the settings and
    // the offered area alone. Pass the same view as for drawing, because the view decides whether
    // groups enter the legend.
    const LegendBeside legend(PaneLegend(pane, o, view), o.LabelSize, o.radius, width, height);
    const QSize plot = Layout(legend.PlotWidth(width), height, pane, o).extent;
    return {plot.width() + legend.layout.width, plot.height()};
}

DrawnPlot DrawConsensusPlot(QPainter& painter, int width, int height, const PlotCanvas& canvas,
                            const ConsensusPaneData& pane, const TOptionsConsen& o, const ConsensusView& view)
{
    // This test comes before any painting and protects the dereference of consensus->xy() below.
    // Without a consensus even the canvas background is left untouched.
    if (!pane.HasConsensus())
        return {};
    const LegendBeside legend(painter, PaneLegend(pane, o, view), o.LabelSize, o.radius, width, height);
    DrawnPlot drawn = Layout(legend.PlotWidth(width), height, pane, o);
    // A copy is needed because drawn.extent is replaced at the end by the extent with the legend,
    // while the background and labels need the plot's own size.
    const QSize extent = drawn.extent;
    const PlotColouring& colouring = pane.colouring;
    const PlotScaling& s = drawn.scaling;
    const double ratio = canvas.devicePixelRatio;
    painter.fillRect(0, 0, width, height, canvas.background);
    painter.fillRect(0, 0, extent.width(), extent.height(), ColorFromPacked(o.BackgroundColor));

    if (o.LabelPoints)
        painter.setFont(PlotFont(o.LabelSize));

    const Txy& consensus = *pane.consensus->xy();
    const int n = consensus.n();
    // Entry i holds landmark i + 1: the positions count from 0, while the link rows and the
    // printed numbers count from 1.
    std::vector<Ticoords> at(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        at[static_cast<std::size_t>(i)] = ToScreen(s, consensus.data()[i].x, consensus.data()[i].y);

    if (o.Style == FigureStyle::Annotated) {
        DrawAnnotatedConsensus(painter, pane, o, view, s, at, extent.width(), width);
        drawn.extent = legend.Draw(painter, extent, ColorFromPacked(o.BackgroundColor), true);
        return drawn;
    }

    // Links are drawn before the points so that the marks cover the line ends.
    if (view.showLinks && pane.HasLinks()) {
        const QPen plain = PlotPen(o.LinksColor, o.LinksWidth, o.LinksStyle);
        painter.setPen(plain);
        if (colouring.HasBlocks())
            DrawLinkLines(painter, *pane.links, pane.nLinks, at,
                          [&](int a, int b) { return LinkPen(colouring, o.BlockColors, a, b, plain); }, ratio);
        else
            DrawLinkLines(painter, *pane.links, pane.nLinks, at, ratio);
    }

    const QColor pointColor = ColorFromPacked(o.PointColor);
    // The outer loop runs over landmarks and the inner one over specimens, so the marks of a later
    // landmark can cover those of an earlier one. Swapping the loops would change which marks end
    // up on top.
    for (int i = 0; i < n; ++i) {
        const Ticoords c = at[static_cast<std::size_t>(i)];
        if (o.radius > 0)
            DrawPointCircle(painter, c.x, c.y, o.radius, BlockColour(o.BlockColors, colouring.BlockOf(i), pointColor),
                            o.PointFill, ratio);
        if (!ShowsSpecimens(pane, view))
            continue;
        int k = 0;
        for (const auto& specimen : *pane.aligned) {
            const int index = k++;
            const Txy* xy = specimen->xy();
            // A shorter specimen only lacks its last landmarks: one with 8 landmarks is skipped at
            // i = 8 and beyond but drawn for 0 to 7.
            if (!xy || xy->n() <= i)
                continue;
            const Ticoords a = ToScreen(s, xy->data()[i].x, xy->data()[i].y);
            // The specimens' points are filled where the consensus points are
            // hollow, and the other way round.
            if (view.points && o.radius > 0)
                DrawSpecimenMark(painter, a.x, a.y, o.radius, colouring, index, o.GroupColors, o.GroupMarkers,
                                 pointColor, !o.PointFill, ratio);
            if (view.vectors && o.ArrowWidth > 0) {
                const auto g = colouring.GroupOf(index);
                const std::int32_t arrow = g ? PackedFromColor(GroupColour(o.GroupColors, *g)) : o.ArrowColor;
                // The arrow limit is computed from the full width, not from the width left beside
                // the legend, so showing a legend does not alter it.
                DrawArrow(painter, o.ArrowWidth, o.ArrowStyle, arrow, o.MaxArrowProp.PixelsOn(width), c.x, c.y, a.x,
                          a.y, ratio);
            }
        }
    }
    // Groups and blocks: the consensus landmarks again on top of the
    // specimens, a little larger and filled, so that the blocks stay
    // visible under a crowd of coloured points.
    if (!colouring.Empty() && o.radius > 0)
        for (int i = 0; i < n; ++i)
            DrawPointCircle(painter, at[static_cast<std::size_t>(i)].x, at[static_cast<std::size_t>(i)].y,
                            o.radius + 1, BlockColour(o.BlockColors, colouring.BlockOf(i), pointColor), true, ratio);
    // The numbers go on top of everything, so that the specimens drawn after
    // a landmark do not hide its number.
    if (o.LabelPoints)
        for (int i = 0; i < n; ++i)
            DrawPointLabel(painter, at[static_cast<std::size_t>(i)].x, at[static_cast<std::size_t>(i)].y, o.radius,
                           QString::number(i + 1), extent.width());
    // The legend gets the same inverted fill flag as the specimens' marks above, not the one used
    // for the consensus points.
    drawn.extent = legend.Draw(painter, extent, ColorFromPacked(o.BackgroundColor), !o.PointFill, ratio);
    return drawn;
}

} // namespace korvane
