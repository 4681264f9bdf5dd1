/*
 * Lets the user step through pairs of a variable and a vector, and shows the names, correlation
 * and scatter plot of the chosen pair. SetInput and the two step methods settle currentY and
 * currentX, then ShowCurrent refreshes the texts and has the base class repaint. The repaint comes
 * back through Plot and the tips through Points, both reading the same input and indices.
 */
#include "plots/varvectf.h"

#include "plots/plotwidgets.h"
#include "plots/yxplotopf.h"
#include "ui/help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace korvane {

TVarVectF::TVarVectF(PlotHost& host, TOptions_YX& options, const VarVectPlotInput& input, QWidget* parent,
                     PlotDialogs dialogs)
    : TYXPlotF(host, options, "VarVectF", kHelpVarVect, QStringLiteral("Copy metafile"), std::move(dialogs), parent)
{
    setWindowTitle(QStringLiteral("Plot variable vs. vector"));
    AddStepper(QStringLiteral("Var:"), "YaxisEdit", "YaxisSpin", YaxisEdit, YaxisSpin);
    AddStepper(QStringLiteral("Vect:"), "XaxisEdit", "XaxisSpin", XaxisEdit, XaxisSpin);
    CorrelationLab = new QLabel(QStringLiteral("r= 0.?????"), centralWidget());
    CorrelationLab->setObjectName(QStringLiteral("CorrelationLab"));
    TopRow()->addWidget(CorrelationLab);
    TopRow()->addStretch(1);
    connect(YaxisSpin, &SpinButton::UpClicked, this, [this] { StepY(1); });
    connect(YaxisSpin, &SpinButton::DownClicked, this, [this] { StepY(-1); });
    connect(XaxisSpin, &SpinButton::UpClicked, this, [this] { StepX(1); });
    connect(XaxisSpin, &SpinButton::DownClicked, this, [this] { StepX(-1); });
    // Last, because SetInput writes to the entries and the correlation label created above.
    SetInput(input);
}

void TVarVectF::SetInput(const VarVectPlotInput& input)
{
    input_ = input;
    Ynames = VariableNames(input_);
    Xnames = VectorNames(input_.scores.nDims);
    // Both indices count from 1. With 5 variables in the new data a current choice of 7 goes back
    // to 1, while 4 is kept. An empty list also leaves 1, which is why ShowCurrent tests the size
    // before it reads a name.
    if (currentY < 1 || currentY > Ynames.size())
        currentY = 1;
    if (currentX < 1 || currentX > Xnames.size())
        currentX = 1;
    ShowCurrent();
}

void TVarVectF::ShowCurrent()
{
    YaxisEdit->setText(currentY <= Ynames.size() ? Ynames[currentY - 1] : QString());
    XaxisEdit->setText(currentX <= Xnames.size() ? Xnames[currentX - 1] : QString());
    CorrelationLab->setText(VarVectText(input_, currentY, currentX, host_.DecimalCharacter()));
    Changed();
}

void TVarVectF::StepY(int delta)
{
    const int next = currentY + delta;
    // No wrapping: a step below 1 or past the last name is dropped without a repaint.
    if (next < 1 || next > Ynames.size())
        return;
    currentY = next;
    ShowCurrent();
}

void TVarVectF::StepX(int delta)
{
    const int next = currentX + delta;
    if (next < 1 || next > Xnames.size())
        return;
    currentX = next;
    ShowCurrent();
}

DrawnPlot TVarVectF::Plot(QPainter& painter, int width, int height, const PlotCanvas& canvas)
{
    return plot_VarVect(painter, width, height, canvas, input_, currentY, currentX, FixedScale(), options_);
}

QString TVarVectF::PrintCaption() const
{
    const QString y = currentY <= Ynames.size() ? Ynames[currentY - 1] : QString();
    const QString x = currentX <= Xnames.size() ? Xnames[currentX - 1] : QString();
    return QStringLiteral("Variable ") + y + QStringLiteral(" vs. ") + x;
}

TYXPlotOpF* TVarVectF::CreateOptionsDialog()
{
    return new TVarVectOpF(
        options_, &host_.SettingsFile(), [this](int c) { host_.ShowHelp(c); }, [this] { do_Plot_YX(); }, dialogs_,
        this);
}

// Takes the same indices and fixed-scale setting as Plot, so that the tips test the points that
// were drawn.
ScatterData TVarVectF::Points() const { return VarVectData(input_, currentY, currentX, FixedScale()); }

} // namespace korvane
