/*
 * Prepares and draws the two scatter plots of a PLS result, along with their captions, correlation
 * texts and name lists. For each plot a data function picks the columns and ranges, the plot
 * function adds titles and labels when the style is Annotated, and DrawScatterPlot does the
 * painting for both. Dimensions, variables and vectors are numbered from 1, as the matrices are,
 * while the point lists count from 0. Missing results or numbers out of range lead to empty data
 * or a placeholder text.
 */
#include "drawing/corrplots.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotgeometry.h"
#include "model/numfmt.h"

#include <QPainter>

namespace korvane {

namespace {

// Column c of a scores matrix as the abscissa or ordinate of every specimen.
std::vector<double> Column(const Tmatrix& m, int c, int n)
{
    // The count is cut to the rows present, so asking for 30 values from 25 rows returns 25.
    // Raising a negative count to 0 matters because its conversion to size_t would otherwise
    // become huge. The column number is not checked here; callers do that first.
    n = std::max(0, std::min(n, m.nRows()));
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
        v[static_cast<std::size_t>(i - 1)] = m.Getij(i, c);
    return v;
}

} // namespace

// Callers test this before they dereference any score or range pointer. The ranges over all
// dimensions are plain numbers that default to 0, so their absence cannot be detected here.
bool PlsScoresData::Complete() const
{
    return nDims > 0 && Scores1 && Scores2 && Scores1Min && Scores1Max && Scores2Min && Scores2Max;
}

QString CovarianceShareText(const TVect* singularValues, double total, int d)
{
    // Writing the test as !(total > 0) rejects a NaN total as well as zero and negative ones,
    // which total <= 0 would not.
    if (!singularValues || d < 1 || d > singularValues->n() || !(total > 0))
        return {};
    // The share is the squared singular value over the total: a value of 3 with a total of 10
    // gives 100 * 9 / 10, shown as 90.0 %.
    const double sv = singularValues->geti(d);
    return QStringLiteral("share of squared covariance %1 %").arg(QString::number(100 * sv * sv / total, 'f', 1));
}

namespace {

// The scatter plot in the Annotated style: the frame with its titles and
// tick values, the points labelled with their names.
DrawnPlot DrawAnnotatedScatter(QPainter& painter, int width, int height, const PlotCanvas& canvas,
                               const ScatterData& data, const TOptions_YX& o, const PlotColouring& colouring)
{
    // The points are specimens, not landmarks, so no block palette is passed to the legend. It is
    // built first because the frame is scaled to the width it leaves.
    const LegendBeside legend(painter, MakeLegend(colouring, &o.GroupColors, &o.GroupMarkers, nullptr, QColor()),
                              o.LabelSize, o.radius, width, height);
    const AnnotatedFrame frame(painter, o, data.titles, data.xmin, data.ymin, data.xmax, data.ymax);
    const PlotScaling s = frame.Scale(o, false, legend.PlotWidth(width), height);
    painter.fillRect(0, 0, width, height, canvas.background);
    // The extent is known only once the scale is. The background has to be filled before the frame
    // is drawn, or it would cover the axes and titles.
    const QSize extent = frame.Extent(s);
    painter.fillRect(QRect(QPoint(0, 0), extent), ColorFromPacked(o.BackgroundColor));
    frame.Draw(painter, o, s);

    const QColor pointColor = ColorFromPacked(o.PointColor);
    painter.setFont(PlotFont(FigureTextSize(o.LabelSize)));
    // The two columns can come from matrices with different row counts, so only points with both
    // coordinates are drawn.
    const std::size_t n = std::min(data.x.size(), data.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Ticoords p = ToScreen(s, data.x[i], data.y[i]);
        // The position in the list serves as the specimen's index for its group, so the points
        // must stay in specimen order, as Column returns them.
        if (o.radius > 0)
            DrawSpecimenMark(painter, p.x, p.y, o.radius, colouring, static_cast<int>(i), o.GroupColors,
                             o.GroupMarkers, pointColor, o.PointFill);
        if (o.LabelPoints) {
            // A label list shorter than the points is allowed: points past its end show their
            // number, counted from 1.
            const QString label = i < static_cast<std::size_t>(data.labels.size()) ? data.labels[static_cast<int>(i)]
                                                                                  : QString::number(i + 1);
            DrawPointLabel(painter, p.x, p.y, o.radius, label, extent.width());
        }
    }
    return {legend.Draw(painter, extent, ColorFromPacked(o.BackgroundColor), o.PointFill), s};
}

// Keeps the order of specimenIds, because labels are matched to points by position alone.
QStringList SpecimenLabels(const PlotColouring& colouring)
{
    QStringList labels;
    for (const std::string& id : colouring.specimenIds)
        labels << QString::fromStdString(id);
    return labels;
}

} // namespace

DrawnPlot DrawScatterPlot(QPainter& painter, int width, int height, const PlotCanvas& canvas, const ScatterData& data,
                          const TOptions_YX& o, const PlotColouring& colouring)
{
    if (o.Style == FigureStyle::Annotated)
        return DrawAnnotatedScatter(painter, width, height, canvas, data, o, colouring);
    const LegendBeside legend(painter, MakeLegend(colouring, &o.GroupColors, &o.GroupMarkers, nullptr, QColor()), o.LabelSize,
                              o.radius, width, height);
    const PlotScaling s =
        IndependentScale(o, legend.PlotWidth(width), height, data.xmin, data.ymin, data.xmax, data.ymax);
    painter.fillRect(0, 0, width, height, canvas.background);
    painter.setFont(canvas.font);
    // The lower right corner of the data area plus the margins gives the extent, by the same
    // reckoning as in the consensus plot.
    const Ticoords corner = ToScreen(s, s.max_x, s.min_y);
    const QSize extent(corner.x + s.xMargin, corner.y + s.yMargin);
    const double ratio = canvas.devicePixelRatio;
    DrawFramedAxes(painter, o, s, extent.width(), extent.height(), data.xmin, data.ymin, data.xmax, data.ymax, ratio);

    const QColor pointColor = ColorFromPacked(o.PointColor);
    const std::size_t n = std::min(data.x.size(), data.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Ticoords p = ToScreen(s, data.x[i], data.y[i]);
        if (o.radius > 0)
            DrawSpecimenMark(painter, p.x, p.y, o.radius, colouring, static_cast<int>(i), o.GroupColors,
                             o.GroupMarkers, pointColor, o.PointFill, ratio);
        // This style prints numbers even when data.labels holds names, which only the Annotated
        // style reads.
        if (o.LabelPoints)
            DrawPointLabel(painter, p.x, p.y, o.radius, QString::number(i + 1), extent.width());
    }
    return {legend.Draw(painter, extent, ColorFromPacked(o.BackgroundColor), o.PointFill, ratio), s};
}

ScatterData LRcorrData(const LRcorrPlotInput& input, int d, bool fixedScale)
{
    const PlsScoresData& s = input.scores;
    ScatterData data;
    // A dimension out of range returns before any column is read, because neither Column nor the
    // range lookups below check it.
    if (!s.Complete() || d < 1 || d > s.nDims)
        return data;
    // Block 2 runs across and block 1 up, so x pairs with Scores2 and y with Scores1. The ranges
    // below must keep the same pairing.
    data.x = Column(*s.Scores2, d, s.nSpecimens);
    data.y = Column(*s.Scores1, d, s.nSpecimens);
    // The fixed scale gives each dimension the same data rectangle, so the spread of the scores
    // can be compared between dimensions.
    if (fixedScale) {
        data.xmin = s.Scores2AllMin;
        data.xmax = s.Scores2AllMax;
        data.ymin = s.Scores1AllMin;
        data.ymax = s.Scores1AllMax;
    } else {
        data.xmin = s.Scores2Min->geti(d);
        data.xmax = s.Scores2Max->geti(d);
        data.ymin = s.Scores1Min->geti(d);
        data.ymax = s.Scores1Max->geti(d);
    }
    return data;
}

DrawnPlot plot_LRcorr(QPainter& painter, int width, int height, const PlotCanvas& canvas, const LRcorrPlotInput& input,
                      int d, bool fixedScale, const TOptions_YX& options)
{
    if (!input.scores.Complete())
        return {};
    ScatterData data = LRcorrData(input, d, fixedScale);
    if (options.Style == FigureStyle::Annotated) {
        const QString b1 = input.shapeShape ? QStringLiteral("Shape 1") : QStringLiteral("Variables");
        const QString b2 = input.shapeShape ? QStringLiteral("Shape 2") : QStringLiteral("Shape");
        // Each arg call fills the lowest marker left, so the number has to come before the block's
        // name: d = 2 gives PLS 2, block 2 (Shape).
        data.titles.x = QStringLiteral("PLS %1, block 2 (%2)").arg(d).arg(b2);
        data.titles.y = QStringLiteral("PLS %1, block 1 (%2)").arg(d).arg(b1);
        QString note;
        if (input.VectorCorrs && d <= input.VectorCorrs->n())
            note = QStringLiteral("r = %1").arg(QString::number(input.VectorCorrs->geti(d), 'f', 3));
        // Either part of the note may be missing. The comma is added only when the correlation is
        // already there, as in r = 0.912, share of squared covariance 90.0 %.
        const QString share = CovarianceShareText(input.SingularValues, input.TotalSquaredCovariance, d);
        if (!share.isEmpty())
            note += (note.isEmpty() ? QString() : QStringLiteral(", ")) + share;
        data.titles.note = note;
        data.labels = SpecimenLabels(input.colouring);
    }
    return DrawScatterPlot(painter, width, height, canvas, data, options, input.colouring);
}

QString LRcorrText(const LRcorrPlotInput& input, int d, char decimal)
{
    if (!input.VectorCorrs || d < 1 || d > input.VectorCorrs->n())
        return QStringLiteral("r = ??");
    // The width of 8 leaves room for a minus sign, so correlations of either sign take up the same
    // number of characters.
    return QString::fromStdString(FormatWith(decimal, "r = %8.5f", {input.VectorCorrs->geti(d)}));
}

QString LRcorrCaption(const LRcorrPlotInput& input)
{
    // The pair is tested first, since a number above 0 marks the mode of blocks of one
    // configuration.
    if (input.pair1 > 0)
        return QStringLiteral("Correlation between block %1 and block %2 vectors").arg(input.pair1).arg(input.pair2);
    return input.shapeShape ? QStringLiteral("Correlation between shape1 and shape2 vectors")
                            : QStringLiteral("Correlation between var. and shape vectors");
}

ScatterData VarVectData(const VarVectPlotInput& input, int y, int c, bool fixedScale)
{
    const PlsScoresData& s = input.scores;
    const int K = s.nDims;
    ScatterData data;
    if (!s.Complete() || !input.Variables || !input.VarMins || !input.VarMaxs || y < 1 || y > input.nVars || c < 1 ||
        c > 2 * K)
        return data;
    // Vector c counts through block 1 and then block 2. With K = 3, c = 2 is column 2 of Scores1
    // and c = 5 is column 5 - 3 = 2 of Scores2.
    if (c <= K) {
        data.x = Column(*s.Scores1, c, s.nSpecimens);
        data.xmin = fixedScale ? s.Scores1AllMin : s.Scores1Min->geti(c);
        data.xmax = fixedScale ? s.Scores1AllMax : s.Scores1Max->geti(c);
    } else {
        data.x = Column(*s.Scores2, c - K, s.nSpecimens);
        data.xmin = fixedScale ? s.Scores2AllMin : s.Scores2Min->geti(c - K);
        data.xmax = fixedScale ? s.Scores2AllMax : s.Scores2Max->geti(c - K);
    }
    data.y = Column(*input.Variables, y, s.nSpecimens);
    data.ymin = input.VarMins->geti(y);
    data.ymax = input.VarMaxs->geti(y);
    // The values and both limits go through the same conversion, so the points stay inside their
    // rectangle. With mean 10 and deviation 2, a range of 6 to 16 becomes -2 to 3 and a value of
    // 12 becomes 1.
    if (input.standardized && input.VarMeans && input.VarStdDevs) {
        const double mean = input.VarMeans->geti(y);
        const double sd = input.VarStdDevs->geti(y);
        for (double& v : data.y)
            v = (v - mean) / sd;
        data.ymin = (data.ymin - mean) / sd;
        data.ymax = (data.ymax - mean) / sd;
    }
    return data;
}

DrawnPlot plot_VarVect(QPainter& painter, int width, int height, const PlotCanvas& canvas, const VarVectPlotInput& input,
                       int y, int c, bool fixedScale, const TOptions_YX& options)
{
    if (!input.scores.Complete() || !input.Variables)
        return {};
    ScatterData data = VarVectData(input, y, c, fixedScale);
    if (options.Style == FigureStyle::Annotated) {
        const int K = input.scores.nDims;
        const QStringList names = VariableNames(input);
        data.titles.x = c <= K ? QStringLiteral("PLS %1, block 1 scores").arg(c)
                               : QStringLiteral("PLS %1, block 2 scores").arg(c - K);
        data.titles.y = (y >= 1 && y <= names.size() ? names[y - 1] : QString::number(y)) +
                        (input.standardized ? QStringLiteral(" (standardized)") : QString());
        // The text arrives padded, for example r= 0.91234. The replacement turns it into r =
        // 0.91234, and simplified then reduces the double space to one.
        data.titles.note = VarVectText(input, y, c, '.').replace(QStringLiteral("r="), QStringLiteral("r = ")).simplified();
        data.labels = SpecimenLabels(input.colouring);
    }
    return DrawScatterPlot(painter, width, height, canvas, data, options, input.colouring);
}

QString VarVectText(const VarVectPlotInput& input, int y, int c, char decimal)
{
    const int K = input.scores.nDims;
    // The vector number is split between the blocks as in VarVectData. The checks below use the
    // matrix's own size, so a missing matrix or a number out of range gives the placeholder, which
    // is as wide as a formatted value.
    const Tmatrix* corr = c <= K ? input.CorrWithVectors1 : input.CorrWithVectors2;
    const int col = c <= K ? c : c - K;
    if (!corr || y < 1 || y > corr->nRows() || col < 1 || col > corr->nCols())
        return QStringLiteral("r= 0.?????");
    return QString::fromStdString(FormatWith(decimal, "r=%8.5f", {corr->Getij(y, col)}));
}

QStringList VariableNames(const VarVectPlotInput& input)
{
    QStringList names;
    for (int j = 1; j <= input.nVars; ++j) {
        const Tmatrix* v = input.Variables;
        // The fallback is decided for each variable, so a short label list still yields nVars
        // entries and names[y - 1] belongs to variable y.
        if (v && v->ColLabs && j <= static_cast<int>(v->ColLabs->size()))
            names << QString::fromStdString(v->ColLabel(j));
        else
            names << QString::fromStdString(Format("%d", j));
    }
    return names;
}

QStringList VectorNames(int nDims)
{
    // The order has to match the vector numbers used by VarVectData: with nDims = 3, the fourth
    // name is ShpVec1 and belongs to c = 4.
    QStringList names;
    for (int k = 1; k <= nDims; ++k)
        names << QString::fromStdString(Format("VarVec%d", k));
    for (int k = 1; k <= nDims; ++k)
        names << QString::fromStdString(Format("ShpVec%d", k));
    return names;
}

} // namespace korvane
