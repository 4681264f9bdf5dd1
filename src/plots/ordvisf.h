#pragma once
// The visualisation window "PLS visualization plot": what the position
// picked in the ordination predicts.
//
// The lower picture shows the block-2 prediction as a deformation grid or,
// with Options > "Vectors", as arrows from the consensus landmarks. The upper
// picture shows the block-1 prediction: the same pictures of shape 1 in
// Shape/Shape mode, the profile of the variables in Var/Shape mode. In
// sequence mode a button bar plays the frames on a timer, once or in a loop,
// and File > "Export sequence..." writes them as numbered PNG or SVG files
// or as one animated GIF, with interpolated positions between the frames.
//
// The ordination window creates this window and drives it through VisWarps,
// VisSeqWarps, VisVars and VisSeqVars; both read the ordination through the
// interaction they share, and neither knows the other. Closing this window
// emits Closed(), on which the ordination ends its point and sequence mode.
// It saves its placement under "OrdVisF" and is freed when it closes.

#include "drawing/ordvisplot.h"
#include "drawing/picturefiles.h"
#include "plots/plotdialogs.h"
#include "plots/plotpane.h"
#include "plots/plothost.h"
#include "plots/plotwidgets.h"
#include "plots/sequenceexport.h"
#include "pls/ordination_interaction.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvane {

class PlotBox;
class TOrdination;
class TOrdVisOpF;

// The questions the visualisation window asks, replaceable for tests.
struct VisDialogs {
    // The estimated shape's file ("Save estimated shape 2 as", ...), opened
    // in `initialFolder`; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& initialFolder)>
        saveEstimate;
    // What "Export sequence..." writes; nothing when cancelled.
    std::function<std::optional<SequenceExportChoice>(QWidget* parent, const QString& initialFolder)>
        exportSequence;
};
VisDialogs DefaultVisDialogs();

class TOrdVisF : public QMainWindow, public OrdinationPaneItems {
    Q_OBJECT
public:
    // `options` (OrdVisOptions) and the host's settings file must outlive the
    // window; the interaction is shared with the ordination window.
    TOrdVisF(std::shared_ptr<OrdinationInteraction> interaction, PlotHost& host, TOptionsGrid& options,
             PlotDialogs dialogs = DefaultPlotDialogs(), VisDialogs visDialogs = DefaultVisDialogs(),
             QWidget* parent = nullptr);
    ~TOrdVisF() override;

    // Point mode / sequence mode for the lower (Warps) or upper (Vars)
    // picture: the picture has something to show and is repainted; the
    // button bar shows in sequence mode.
    void VisWarps();
    void VisSeqWarps();
    void VisVars();
    void VisSeqVars();
    // The interaction's sequence label into SeqLabel.
    void ShowSequenceLabel();

    bool Started(int block) const { return started_[Index(block)]; }
    bool VectorsMode() const;
    bool ShowLinks() const;

    // The drawing routine of picture `block` (1 upper, 2 lower) as the
    // screen uses it: the profile in Var/Shape mode, otherwise the vector or
    // grid picture. Returns the picture's extent.
    QSize DrawPicture(int block, QPainter& painter, int width, int height);
    // The extent of picture `block` as last drawn (the size of its copies
    // and saved pictures).
    QSize Extent(int block);
    // The prediction of shape block `block` superimposed on its consensus
    // now; null for the variables block.
    std::unique_ptr<Txy> FittedEstimate(int block) const;

    // How many times the shape pictures, their copies, prints, saved
    // estimates and exported frames exaggerate the predicted deformation
    // from the consensus (the field MagnifyEdit, 1 at first).
    double Magnification() const { return magnify_; }
    // Takes the field's text: a positive number in the program's number
    // format, optionally after an "x". Anything else puts the current
    // factor back into the field and returns false.
    bool SetMagnification(const QString& text);

    // Playing a sequence.
    int SeqFrame() const { return ia_->PlayedFrame(); }
    bool Playing() const { return timer_.isActive(); }
    void PlayClicked(bool down);
    void LoopClicked(bool down);
    void StopClicked();
    void Tick();

    // The commands of the menus, for picture 1 (upper) or 2 (lower).
    void SaveEstimate(int block);
    void ExportSequence();
    void ShowOptions();
    void Defaults();

    void Relayout();
    void RepaintPictures();
    // The blocks of the configuration's landmarks, drawn in their colours
    // (empty: one colour).
    void SetLandmarkBlocks(std::vector<int> blocks);

    QLineEdit* MagnifyEdit = nullptr;
    QLabel* SeqLabel = nullptr;
    QWidget* ButtonPanel = nullptr;
    QToolButton *PlaySeqSB = nullptr, *LoopSeqSB = nullptr, *StopSeqSB = nullptr;
    QPushButton* CloseBtn = nullptr;
    QGroupBox *VariablesBox = nullptr, *ShapesBox = nullptr;
    PlotBox *VarVisualPB = nullptr, *VisualPB = nullptr;
    // The plots' Save, Print and copy items are OrdinationPaneItems'.
    QAction *Saveestimate1Menu, *Saveestimate2Menu, *ExportSequenceMenu, *ViewReportMenu, *ExitMenu;
    QAction *PlotOptionsMenu, *DefaultsMenu, *VectorsMenu, *ShowLinksMenu;
    QAction *ContentsMenu, *AboutMenu;
    TOrdVisOpF* OptionsDialog() const;

signals:
    // The window has closed (not when it is deleted without closing).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A new style or palette draws the buttons' pictures anew.
    void changeEvent(QEvent* event) override;

private:
    static std::size_t Index(int block) { return block == 1 ? 0 : 1; }
    PlotBox* Box(int block) const { return block == 1 ? VarVisualPB : VisualPB; }
    bool IsShape(int block) const;
    bool AnyLinks() const;
    ShapePicture Picture(int block) const;
    // The spline coefficients of block `block` as the pictures show them:
    // the ordination's, magnified. Null when the block has none.
    const Txy* ShownCoeffs(int block) const;
    // " (deformation x3)" when magnified, else "".
    QString MagnificationNote() const;
    QSize Draw(int block, QPainter& painter, int width, int height, const PlotCanvas& canvas,
               const std::optional<PictureRegion>& region);
    // The screen's canvas (the button face) or the paper's.
    PlotCanvas Canvas(bool forPrinter) const;
    PlotPaneParts PaneParts(int block);
    void Start(int block, bool sequence);
    // The Play, Loop and Stop pictures from the current style and palette.
    void RefreshIcons();
    void StopPlaying();

    // Export: the frames' positions, one fixed region per picture, the
    // frames' picture.
    void WriteSequence(const SequenceExportChoice& choice);

    std::shared_ptr<OrdinationInteraction> ia_;
    const TOrdination& ord_;
    std::vector<int> landmarkBlocks_;
    PlotHost& host_;
    TOptionsGrid& options_;
    PlotDialogs dialogs_;
    VisDialogs visDialogs_;
    std::array<bool, 2> started_{};
    std::array<std::unique_ptr<PlotPane>, 2> pane_{};
    QTimer timer_;
    double magnify_ = 1.0;
    mutable std::array<std::unique_ptr<Txy>, 2> shownCoeffs_;
    bool visClosing_ = false;
    PaintFailureReport reportFailure_{this, dialogs_.presenter};
    QPointer<TOrdVisOpF> opF_;
    QPointer<QWidget> about_;
};

} // namespace korvane
