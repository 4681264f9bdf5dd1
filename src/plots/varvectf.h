#pragma once
// The variables-versus-vectors window (Var/Shape): one variable of block 1
// (up) against the scores on one PLS vector of either block (across), with
// their correlation. Two spin buttons step through the variables and the
// vectors.

#include "drawing/corrplots.h"
#include "plots/yxplotf.h"

#include <QStringList>

class QLabel;
class QLineEdit;

namespace korvane {

class SpinButton;

class TVarVectF : public TYXPlotF {
    Q_OBJECT
public:
    // `options` (VarVectOptions) and the host's settings file must outlive
    // the window. The window opens at variable 1 and vector 1.
    TVarVectF(PlotHost& host, TOptions_YX& options, const VarVectPlotInput& input, QWidget* parent = nullptr,
              PlotDialogs dialogs = DefaultPlotDialogs());

    // New data (also when the main window's "Standarize variables" changes);
    // the choices stay where the new result has them.
    void SetInput(const VarVectPlotInput& input);
    const VarVectPlotInput& Input() const { return input_; }

    void StepY(int delta);
    void StepX(int delta);

    int currentY = 1; // the variable shown, 1..nVars
    int currentX = 1; // the vector shown: 1..nDims block 1, nDims+1..2 nDims block 2
    QStringList Ynames; // the variables' names
    QStringList Xnames; // "VarVec1".., "ShpVec1"..

    QLineEdit *YaxisEdit = nullptr, *XaxisEdit = nullptr;
    SpinButton *YaxisSpin = nullptr, *XaxisSpin = nullptr;
    QLabel* CorrelationLab = nullptr;

protected:
    DrawnPlot Plot(QPainter& painter, int width, int height, const PlotCanvas& canvas) override;
    QString PrintCaption() const override;
    TYXPlotOpF* CreateOptionsDialog() override;
    ScatterData Points() const override;
    const PlotColouring& Colouring() const override { return input_.colouring; }

private:
    void ShowCurrent();

    VarVectPlotInput input_;
};

} // namespace korvane
