#pragma once
// What the two correlation windows share: the plot box with its menus (save,
// print, view report, copy bitmap and metafile, options, defaults, "Fixed
// scale", help, About), the Close button, the options dialog, and the
// report of a plot that cannot be drawn.
//
// A window draws only what its input names; the main window feeds it and
// closes it when the results it shows are reset. It saves its placement when
// it closes and is freed then.

#include "drawing/corrplots.h"
#include "drawing/picturefiles.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotoptions.h"
#include "plots/plotdialogs.h"
#include "plots/plotpane.h"
#include "plots/plothost.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <memory>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

class PlotBox;
class SpinButton;
class TYXPlotOpF;

class TYXPlotF : public QMainWindow {
    Q_OBJECT
public:
    ~TYXPlotF() override;

    // Repaints the plot.
    void do_Plot_YX();
    // The plot has been drawn since the window opened.
    bool Plotted() const { return plotted_; }
    // Width and height of the last picture with both margins: the size of
    // copies and saved pictures.
    QSize Extent() const;
    // How the plot last drawn on the screen mapped its data to pixels.
    const PlotScaling& Scaling() const { return scaling_; }
    bool FixedScale() const;

    // The commands of the menus.
    // Options > "Options...": creates the dialog when there is none and
    // shows it. A right click does the same but loads an open dialog again.
    void ShowOptions();
    void RightClickOptions();
    TYXPlotOpF* OptionsDialog() const { return opF_; }

    // The drawing routine of the window on any painter.
    void DrawPlot(QPainter& painter, int width, int height);
    // The tip at a pixel of the plot as last drawn on the screen: the
    // identifier and group of the specimen whose point is there, or nothing.
    QString PointTip(QPoint at) const;
    // The screen's canvas (the button face) or the paper's (the settings'
    // background colour).
    PlotCanvas Canvas(bool forPrinter) const;

    PlotBox* PlotYXPB = nullptr;
    QPushButton* CloseBtn = nullptr;
    QAction *SavePlotMenu, *PrintPlotMenu, *ViewReportMenu, *ExitMenu, *CopyBitmapMenu, *CopyMetafileMenu,
        *OptionsMenu, *DefaultsMenu, *FixedScaleMenu, *ContentsMenu, *AboutMenu;

protected:
    TYXPlotF(PlotHost& host, TOptions_YX& options, const char* name, int helpContext, const QString& copyMetafileCaption,
             PlotDialogs dialogs, QWidget* parent);

    // The plot of the current choice; its extent.
    virtual DrawnPlot Plot(QPainter& painter, int width, int height, const PlotCanvas& canvas) = 0;
    virtual QString PrintCaption() const = 0;
    virtual TYXPlotOpF* CreateOptionsDialog() = 0;
    // The points of the current choice, one per specimen, and their groups.
    virtual ScatterData Points() const = 0;
    virtual const PlotColouring& Colouring() const = 0;
    // The plot's data changed (step, new input): the labels follow and the
    // plot repaints; an error is reported again.
    void Changed();

    // A row of the window's own controls above the plot.
    QHBoxLayout* TopRow() const { return topRow_; }
    // A label, a read-only entry and its spin button in the top row.
    void AddStepper(const QString& label, const char* editName, const char* spinName, QLineEdit*& edit,
                    SpinButton*& spin);

    PlotHost& host_;
    TOptions_YX& options_;
    PlotDialogs dialogs_;

    void closeEvent(QCloseEvent* event) override;

private:
    PlotPaneParts PaneParts();
    void ReportFailure(const QString& message);

    QHBoxLayout* topRow_ = nullptr;
    std::unique_ptr<PlotPane> pane_;
    PlotScaling scaling_;
    bool plotted_ = false;
    bool failureShown_ = false;
    QPointer<TYXPlotOpF> opF_;
    QPointer<QWidget> about_;
};

} // namespace korvane
