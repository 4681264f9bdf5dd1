#pragma once
// The ordination window "Partial least-squares ordination plot": the block-1
// scores in the upper plot, the block-2 scores in the lower one, on the pair
// of PLS dimensions chosen with the two spins.
//
// Point mode ("Visualize a point in shape space") and sequence mode
// ("Visualize a sequence of points") turn positions picked with the mouse or
// typed into the edits into predictions, which the visualisation window
// (TOrdVisF) draws; a position picked in one plot is carried to the other.
// In point mode the picked position can be dragged: the prediction follows
// the mouse. In sequence mode every click adds a numbered frame.
//
// The window reads the analysis through its OrdinationData, which keeps the
// results it points into alive while the window is open (the main window
// closes it when the state no longer holds them), and never changes it. It saves its placement
// under "PLSOrdF" when it closes and is freed then.

#include "drawing/ordinationplot.h"
#include "drawing/picturefiles.h"
#include "plots/ordvisf.h"
#include "plots/plotdialogs.h"
#include "plots/plotpane.h"
#include "plots/plothost.h"
#include "plots/plotwidgets.h"
#include "pls/ordination_interaction.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;

namespace korvane {

class PlotBox;
class TPLSOrdOpF;

class TPLSOrdF : public QMainWindow, public OrdinationPaneItems {
    Q_OBJECT
public:
    // The settings objects (PLSOrdOptions1, PLSOrdOptions2, OrdVisOptions)
    // and the host's settings file must outlive the window. `input` must be
    // Complete().
    TPLSOrdF(PlotHost& host, TOptions_YX& options1, TOptions_YX& options2, TOptionsGrid& visOptions,
             const OrdinationData& input, QWidget* parent = nullptr, PlotDialogs dialogs = DefaultPlotDialogs(),
             VisDialogs visDialogs = DefaultVisDialogs());
    ~TPLSOrdF() override;

    // Lays the window out and lets it react to the spins and to resizing.
    void StartPlot();
    bool PlotStarted() const { return plotStarted_; }

    const TOrdination& Ordination() const { return ia_->Ordination(); }
    // What the user did with the ordination and its visualisation.
    const OrdinationInteraction& Interaction() const { return *ia_; }
    // The visualisation window, when it is open.
    TOrdVisF* OrdVisF() const { return visF_; }
    TPLSOrdOpF* OptionsDialog() const;

    // The pixels of plot `block` as last drawn on the screen.
    const OrdinationPixels& Pixels(int block) const { return pixels_[Index(block)]; }
    // The picked pixel of plot `block` (point and sequence mode).
    Ticoords Pick(int block) const { return pick_[Index(block)]; }

    // The groups of the specimens (their points' colours and marks, the
    // pointer's tips) and the blocks of the landmarks (the visualisation's
    // colours); none by default. Both plots and the visualisation repaint.
    void SetColouring(PlotColouring colouring);
    const PlotColouring& Colouring() const { return colouring_; }
    // The tip at a pixel of plot `block` as last drawn on the screen: the
    // identifier and group of the specimen whose point is there, or nothing.
    QString PointTip(int block, QPoint at) const;

    // The options' "Show variables" / "Show shape" (the plot is shown).
    bool ShowsBlock(int block) const;
    bool Biplot() const;

    // The drawing routines of the two plots; `live` adds the pick, the
    // sequence and the focus rectangle and keeps the pixels for the mouse.
    void plot_VarOrd(QPainter& painter, int width, int height, bool live);
    void plot_ShapeOrd(QPainter& painter, int width, int height, bool live);

    // The positions into their edits.
    void VarVisOut();
    void ShapeVisOut();

    // The commands of the menus, for plot 1 or 2.
    void SaveProjections(int block);
    void ShowOptions();
    void Defaults();

    // Repaints the plots that are shown.
    void RepaintPlots();
    // The visualisation window has closed: both modes end.
    void VisualizationClosed();

    QSpinBox *Xspin = nullptr, *Yspin = nullptr;
    QToolButton *PointsSB = nullptr, *SequenceSB = nullptr;
    QLabel *VariableLab = nullptr, *ShapeLab = nullptr;
    QLineEdit *VarVisPointEdit = nullptr, *ShapeVisPointEdit = nullptr;
    QGroupBox *VariablesGB = nullptr, *ShapesGB = nullptr;
    PlotBox *VarOrdinationPB = nullptr, *OrdinationPB = nullptr;
    QWidget* ToolPanel = nullptr;
    // The plots' Save, Print and copy items are OrdinationPaneItems'.
    QAction *SaveVarProjMenu, *SaveShapeProjMenu, *ViewReportMenu, *ExitMenu;
    QAction *OptionMenu, *DefaultsMenu, *ShowVariablesMenu, *ShowShapeMenu, *BiplotMenu;
    QAction *ContentsMenu, *AboutMenu;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::size_t Index(int block) { return block == 1 ? 0 : 1; }
    int BlockOf(const QObject* plotBox) const;
    PlotBox* Box(int block) const { return block == 1 ? VarOrdinationPB : OrdinationPB; }
    QLineEdit* Edit(int block) const { return block == 1 ? VarVisPointEdit : ShapeVisPointEdit; }
    QLabel* EditLabel(int block) const { return block == 1 ? VariableLab : ShapeLab; }
    TOptions_YX& Options(int block) { return block == 1 ? options1_ : options2_; }

    void BuildControls();
    void BuildMenus();
    void ApplyModeCaptions();
    void Relayout();

    void DrawPlot(int block, QPainter& painter, int width, int height, bool live);
    // The screen's canvas (the button face) or the paper's.
    PlotCanvas Canvas(int block, bool forPrinter);
    PlotPaneParts PaneParts(int block);

    // Dimensions, modes, positions.
    void DimensionChanged(bool xAxis, int value);
    void PointsClicked(bool down);
    void SequenceClicked(bool down);
    // Shows what an operation of the interaction changed, then hands the
    // predictions due to the visualisation.
    void Apply(const OrdinationUpdate& u);
    void EndModes();

    // The mouse and the edits.
    void MousePress(int block, QPoint at);
    void MouseMove(int block, QPoint at);
    void MouseRelease(int block, QPoint at);
    // Moves the pick of `block` to a pixel and returns its score position.
    Tcoords MovePick(int block, QPoint at);
    void TypedPosition(int block);

    // The predictions due, handed to the visualisation window.
    void DeliverEstimates();
    void UpdateViews();

    PlotHost& host_;
    TOptions_YX& options1_;
    TOptions_YX& options2_;
    TOptionsGrid& visOptions_;
    PlotDialogs dialogs_;
    VisDialogs visDialogs_;
    // Shared with the visualisation, which reads it and may outlive this
    // window by the moment its closing takes.
    std::shared_ptr<OrdinationInteraction> ia_;
    PlotColouring colouring_;

    std::array<OrdinationPixels, 2> pixels_{};
    std::array<std::unique_ptr<PlotPane>, 2> pane_{};
    std::array<Ticoords, 2> pick_{};
    bool plotStarted_ = false;
    bool ordClosing_ = false;
    bool endingModes_ = false;
    PaintFailureReport reportFailure_{this, dialogs_.presenter};

    QPointer<TOrdVisF> visF_;
    QPointer<TPLSOrdOpF> opF_;
    QPointer<QWidget> about_;
};

} // namespace korvane
