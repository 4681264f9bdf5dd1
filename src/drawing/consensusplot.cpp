#include "drawing/consensusplot.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace korvane {

namespace {

DrawnPlot Layout(int width, int height, const ConsensusPaneData& pane, const TOptionsConsen& o)
{
    const auto& e = pane.extent; // min x, max y, max x, min y
    const PlotScaling s = ConsensusScale(o, width, height, e[0], e[3], e[2], e[1]);
    const Ticoords corner = ToScreen(s, s.max_x, s.min_y);
    return {QSize(corner.x + s.xMargin, corner.y + s.yMargin), s};
}

} // namespace

QSize ConsensusPlotExtent(int width, int height, const ConsensusPaneData& pane, const TOptionsConsen& o)
{
    if (!pane.HasConsensus())
        return {};
    return Layout(width, height, pane, o).extent;
}

DrawnPlot DrawConsensusPlot(QPainter& painter, int width, int height, const PlotCanvas& canvas,
                            const ConsensusPaneData& pane, const TOptionsConsen& o, const ConsensusView& view)
{
    if (!pane.HasConsensus())
        return {};
    const DrawnPlot drawn = Layout(width, height, pane, o);
    const QSize extent = drawn.extent;
    const PlotScaling& s = drawn.scaling;
    painter.fillRect(0, 0, width, height, canvas.background);
    painter.fillRect(0, 0, extent.width(), extent.height(), ColorFromPacked(o.BackgroundColor));

    if (o.LabelPoints)
        painter.setFont(PlotFont(o.LabelSize));

    const Txy& consensus = *pane.consensus->xy();
    const int n = consensus.n();
    std::vector<Ticoords> at(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        at[static_cast<std::size_t>(i)] = ToScreen(s, consensus.data()[i].x, consensus.data()[i].y);

    if (view.showLinks && pane.HasLinks()) {
        painter.setPen(PlotPen(o.LinksColor, o.LinksWidth, o.LinksStyle));
        DrawLinkLines(painter, *pane.links, pane.nLinks, at);
    }

    const QColor pointColor = ColorFromPacked(o.PointColor);
    for (int i = 0; i < n; ++i) {
        const Ticoords c = at[static_cast<std::size_t>(i)];
        if (o.radius > 0)
            DrawPointCircle(painter, c.x, c.y, o.radius, pointColor, o.PointFill);
        if (!(view.points || view.vectors) || !pane.aligned)
            continue;
        for (const auto& specimen : *pane.aligned) {
            const Txy* xy = specimen->xy();
            if (!xy || xy->n() <= i)
                continue;
            const Ticoords a = ToScreen(s, xy->data()[i].x, xy->data()[i].y);
            // The specimens' points are filled where the consensus points are
            // hollow, and the other way round.
            if (view.points && o.radius > 0)
                DrawPointCircle(painter, a.x, a.y, o.radius, pointColor, !o.PointFill);
            if (view.vectors && o.ArrowWidth > 0)
                DrawArrow(painter, o.ArrowWidth, o.ArrowStyle, o.ArrowColor, o.MaxArrowProp.PixelsOn(width), c.x, c.y,
                          a.x, a.y);
        }
    }
    // The numbers go on top of everything, so that the specimens drawn after
    // a landmark do not hide its number.
    if (o.LabelPoints)
        for (int i = 0; i < n; ++i)
            DrawPointLabel(painter, at[static_cast<std::size_t>(i)].x, at[static_cast<std::size_t>(i)].y, o.radius,
                           QString::number(i + 1), extent.width());
    return drawn;
}

} // namespace korvane
