/*
 * Shows one dimension of the input at a time, with a stepper to change it and the text for r
 * beside it. SetInput and both step handlers end in ShowCurrent, which refreshes the two texts and
 * calls Changed; Plot, Points and PrintCaption then read the same current dimension.
 */
#include "plots/lrcorrf.h"

#include "model/numfmt.h"
#include "plots/plotwidgets.h"
#include "plots/yxplotopf.h"
#include "ui/help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace korvane {

TLRcorrF::TLRcorrF(PlotHost& host, TOptions_YX& options, const LRcorrPlotInput& input, QWidget* parent,
                   PlotDialogs dialogs)
    : TYXPlotF(host, options, "LRcorrF", kHelpLRcorr, QStringLiteral("copy metafile"), std::move(dialogs), parent)
{
    AddStepper(QStringLiteral("Dimension:"), "YaxisEdit", "YaxisSpin", YaxisEdit, YaxisSpin);
    rLab = new QLabel(QStringLiteral("r = ??"), centralWidget());
    rLab->setObjectName(QStringLiteral("rLab"));
    TopRow()->addWidget(rLab);
    TopRow()->addStretch(1);
    connect(YaxisSpin, &SpinButton::UpClicked, this, &TLRcorrF::StepUp);
    connect(YaxisSpin, &SpinButton::DownClicked, this, &TLRcorrF::StepDown);
    // Comes last because it writes to YaxisEdit and rLab.
    SetInput(input);
}

void TLRcorrF::SetInput(const LRcorrPlotInput& input)
{
    input_ = input;
    setWindowTitle(LRcorrCaption(input_));
    nToPlot = input_.scores.nDims;
    Ynames.clear();
    for (int k = 1; k <= nToPlot; ++k)
        Ynames << QString::fromStdString(Format("%d", k));
    // The dimension shown is kept if the new data have it: with 3 dimensions, 2 stays and 4 goes
    // back to 1.
    if (current < 1 || current > nToPlot)
        current = 1;
    ShowCurrent();
}

void TLRcorrF::ShowCurrent()
{
    // Without dimensions current is 1 and Ynames is empty, so the box is left blank.
    YaxisEdit->setText(current <= Ynames.size() ? Ynames[current - 1] : QString());
    rLab->setText(LRcorrText(input_, current, host_.DecimalCharacter()));
    Changed();
}

void TLRcorrF::StepDown()
{
    if (current - 1 < 1)
        return;
    --current;
    ShowCurrent();
}

void TLRcorrF::StepUp()
{
    if (current + 1 > nToPlot)
        return;
    ++current;
    ShowCurrent();
}

DrawnPlot TLRcorrF::Plot(QPainter& painter, int width, int height, const PlotCanvas& canvas)
{
    return plot_LRcorr(painter, width, height, canvas, input_, current, FixedScale(), options_);
}

QString TLRcorrF::PrintCaption() const
{
    // With pair1 = 1 and pair2 = 2, the first dimension reads "Vector 1 block 2 vs. block 1."
    if (input_.pair1 > 0)
        return QStringLiteral("Vector %1 block %2 vs. block %3.")
            .arg(current <= Ynames.size() ? Ynames[current - 1] : QString())
            .arg(input_.pair2)
            .arg(input_.pair1);
    return QStringLiteral("Vector ") + (current <= Ynames.size() ? Ynames[current - 1] : QString()) +
           QStringLiteral(" variables vs. shape.");
}

TYXPlotOpF* TLRcorrF::CreateOptionsDialog()
{
    return new TLRcorrOpF(
        options_, &host_.SettingsFile(), [this](int c) { host_.ShowHelp(c); }, [this] { do_Plot_YX(); }, dialogs_,
        this);
}

ScatterData TLRcorrF::Points() const { return LRcorrData(input_, current, FixedScale()); }

} // namespace korvane
