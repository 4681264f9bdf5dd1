#pragma once
// The vector-correlation window: for one PLS dimension every specimen's
// block-2 score (across) against its block-1 score (up), with their
// correlation. The spin button steps through the dimensions.

#include "drawing/corrplots.h"
#include "plots/yxplotf.h"

#include <QStringList>

class QLabel;
class QLineEdit;

namespace korvane {

class SpinButton;

class TLRcorrF : public TYXPlotF {
    Q_OBJECT
public:
    // `options` (LRcorrOptions) and the host's settings file must outlive
    // the window. The window opens at dimension 1.
    TLRcorrF(PlotHost& host, TOptions_YX& options, const LRcorrPlotInput& input, QWidget* parent = nullptr,
             PlotDialogs dialogs = DefaultPlotDialogs());

    // New data: the caption follows the mode; the dimension stays when the
    // new result has it, otherwise it goes back to 1.
    void SetInput(const LRcorrPlotInput& input);
    const LRcorrPlotInput& Input() const { return input_; }

    void StepDown();
    void StepUp();

    int nToPlot = 0;  // the dimensions that can be shown
    int current = 1;  // the dimension shown
    QStringList Ynames; // "1".."nToPlot"

    QLineEdit* YaxisEdit = nullptr;
    SpinButton* YaxisSpin = nullptr;
    QLabel* rLab = nullptr;

protected:
    DrawnPlot Plot(QPainter& painter, int width, int height, const PlotCanvas& canvas) override;
    QString PrintCaption() const override;
    TYXPlotOpF* CreateOptionsDialog() override;
    ScatterData Points() const override;
    const PlotColouring& Colouring() const override { return input_.colouring; }

private:
    void ShowCurrent();

    LRcorrPlotInput input_;
};

} // namespace korvane
