#pragma once
// The two correlation plots of a PLS result: the vector-correlation plot
// (every specimen's block-2 score against its block-1 score on one
// dimension) and the variables-versus-vectors plot (one variable of block 1
// against the scores on one vector of either block).
//
// Both are scatter plots with framed axes whose two axes scale on their own
// (no equal units). They read only what their inputs name; the main window
// fills the inputs from the analysis.

#include "drawing/plotcolouring.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotoptions.h"
#include "model/matrix.h"
#include "model/vectors.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

namespace korvane {

// The scores of both blocks (nSpecimens x nDims each) with their ranges per
// dimension and over all dimensions (every range holds 0).
struct PlsScoresData {
    int nDims = 0;
    int nSpecimens = 0;
    const Tmatrix* Scores1 = nullptr;
    const Tmatrix* Scores2 = nullptr;
    const TVect* Scores1Min = nullptr;
    const TVect* Scores1Max = nullptr;
    const TVect* Scores2Min = nullptr;
    const TVect* Scores2Max = nullptr;
    double Scores1AllMin = 0, Scores1AllMax = 0, Scores2AllMin = 0, Scores2AllMax = 0;

    bool Complete() const;
};

struct LRcorrPlotInput {
    bool shapeShape = false;
    // Blocks of one configuration: the numbers of the pair's blocks (0: the
    // other modes).
    int pair1 = 0, pair2 = 0;
    PlsScoresData scores;
    const TVect* VectorCorrs = nullptr; // one correlation per dimension
    // For the figures' notes: each dimension's share of the total squared
    // covariance.
    const TVect* SingularValues = nullptr;
    double TotalSquaredCovariance = 0.0;
    PlotColouring colouring;            // the specimens' groups
    // The values the pointers point into, kept alive as long as the input is.
    std::shared_ptr<const void> held;
};

struct VarVectPlotInput {
    PlsScoresData scores;
    int nVars = 0;
    const Tmatrix* Variables = nullptr; // nSpecimens x nVars, the selected variables
    const TVect* VarMeans = nullptr;
    const TVect* VarStdDevs = nullptr;
    const TVect* VarMins = nullptr;
    const TVect* VarMaxs = nullptr;
    const Tmatrix* CorrWithVectors1 = nullptr; // rows: the columns of both blocks
    const Tmatrix* CorrWithVectors2 = nullptr;
    bool standardized = true; // the main window's "Standarize variables"
    PlotColouring colouring;  // the specimens' groups
    // The values the pointers point into, kept alive as long as the input is.
    std::shared_ptr<const void> held;
};

// The points of a scatter plot and the data rectangle they are shown in.
struct ScatterData {
    std::vector<double> x, y;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // The Annotated style's axis titles and note, and the points' labels
    // (their numbers where there are none).
    FigureTitles titles;
    QStringList labels;
};

// "share of squared covariance 97.2 %" of dimension d (1-based); empty when
// the values are not there.
QString CovarianceShareText(const TVect* singularValues, double total, int d);

// Steps common to both plots: each axis fills width x height less the
// margins on its own, the canvas is filled with its background colour, the
// framed axes are drawn on the plot's extent, then every point (numbered
// from 1 in the canvas font when the settings label points). With groups,
// each specimen's point takes its group's colour and mark and a legend
// stands right of the axes, within width. Returns the extent (the legend
// included) and the scaling. A point that has no pixel (not a number) raises EPlatformError
// "Invalid floating point operation", the points before it drawn.
DrawnPlot DrawScatterPlot(QPainter& painter, int width, int height, const PlotCanvas& canvas, const ScatterData& data,
                          const TOptions_YX& options, const PlotColouring& colouring = {});

// The vector-correlation plot of dimension d (1-based): block-2 scores
// across, block-1 scores up; with `fixedScale` the ranges over all
// dimensions, otherwise those of d.
ScatterData LRcorrData(const LRcorrPlotInput& input, int d, bool fixedScale);
DrawnPlot plot_LRcorr(QPainter& painter, int width, int height, const PlotCanvas& canvas, const LRcorrPlotInput& input,
                      int d, bool fixedScale, const TOptions_YX& options);
// "r = %8.5f" of the correlation of dimension d, with `decimal` as the
// decimal character.
QString LRcorrText(const LRcorrPlotInput& input, int d, char decimal);
// The window's caption in the mode of the input.
QString LRcorrCaption(const LRcorrPlotInput& input);

// The variables plot of variable y (1..nVars) against vector c (1..nDims:
// the block-1 vectors, nDims+1..2 nDims: the block-2 vectors).
ScatterData VarVectData(const VarVectPlotInput& input, int y, int c, bool fixedScale);
DrawnPlot plot_VarVect(QPainter& painter, int width, int height, const PlotCanvas& canvas, const VarVectPlotInput& input,
                       int y, int c, bool fixedScale, const TOptions_YX& options);
// "r=%8.5f" of the correlation of variable y with vector c.
QString VarVectText(const VarVectPlotInput& input, int y, int c, char decimal);
// The variables' names: the column labels of Variables (their numbers when
// the matrix has none).
QStringList VariableNames(const VarVectPlotInput& input);
// "VarVec1".."VarVecK", then "ShpVec1".."ShpVecK".
QStringList VectorNames(int nDims);

} // namespace korvane
