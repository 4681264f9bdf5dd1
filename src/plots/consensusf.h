#pragma once
// The consensus window "Consensus": the consensus configuration of each
// shape dataset with, on request, every aligned specimen's landmarks as
// points or as arrows from the consensus landmark, and the links.
//
// Two panes: "Shape 1" for dataset 1 (Shape/Shape only) and "Shape 2"
// (captioned "Shape" in Var/Shape mode). The Options menu chooses the panes
// shown (both share the height), the points, vectors and links; a right
// click opens the options dialog. The window draws what its input names and
// nothing else; the main window feeds it with SetInput and closes it when
// those results are reset. It saves its placement under "consensusF" when it
// closes and is freed then.

#include "drawing/consensusplot.h"
#include "drawing/picturefiles.h"
#include "plots/plotdialogs.h"
#include "plots/plotpane.h"
#include "plots/plothost.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QGroupBox;

namespace korvane {

class PlotBox;
class TconsensusOpF;

class TconsensusF : public QMainWindow {
    Q_OBJECT
public:
    // `options` (ConsensusOptions) and the host's settings file must outlive
    // the window.
    TconsensusF(PlotHost& host, TOptionsConsen& options, const ConsensusPlotInput& input, QWidget* parent = nullptr,
                PlotDialogs dialogs = DefaultPlotDialogs());
    ~TconsensusF() override;

    // New data (the same analysis state after a command, or its pointers
    // again): captions, the panes offered and "Show links" follow the mode
    // and the links of the input; the panes repaint.
    void SetInput(const ConsensusPlotInput& input);
    const ConsensusPlotInput& Input() const { return input_; }

    // Sets the current background colour for the screen and repaints the
    // panes that have a consensus; true.
    bool plot_consen();

    // The size of the last drawn plot (whichever pane drew last), and of each
    // pane's own last plot: the size of its pictures and copies.
    int ConsensusPlotWidth() const { return lastExtent_.width(); }
    int ConsensusPlotHeight() const { return lastExtent_.height(); }
    QSize PaneExtent(int pane) const;
    // The tip at a pixel of pane 1 or 2 as last drawn on the screen, while
    // the specimens are shown: the identifier and group of the specimen
    // whose point is there, or nothing.
    QString PointTip(int pane, QPoint at) const;

    // The commands of the Options menu (Save, Print and the copies go
    // through each pane's PlotPane).
    void ShowOptions();
    void Defaults();

    // The drawing routine of a pane, as the screen, the printer, the files
    // and the clipboard use it.
    void DrawPane(int pane, QPainter& painter, int width, int height);
    // The screen's canvas (the button face) or the paper's.
    PlotCanvas Canvas(bool forPrinter) const;
    ConsensusView View() const;

    PlotBox* ConsensusPB1() const { return pb_[0]; }
    PlotBox* ConsensusPB() const { return pb_[1]; }
    QGroupBox* PaneGroup(int pane) const { return group_[static_cast<std::size_t>(pane - 1)]; }
    TconsensusOpF* consensusOpF() const { return opF_; }
    // A menu item by its caption ("Save plot1...", "Points", ...).
    QAction* MenuItem(const QString& caption) const;

    // Save, Print and the copies of pane 1 or 2.
    const PlotExportItems& PaneItems(int pane) const { return items_.at(static_cast<std::size_t>(pane - 1)); }
    QAction *ViewReportMenu, *ExitMenu;
    QAction *DisplayShape1Menu, *DisplayShape2Menu, *OptionsMenu, *DefaultsMenu, *PointsMenu, *VectorsMenu,
        *ShowLinksMenu;
    QAction *ContentsMenu, *AboutMenu;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void ApplyMode();
    void Relayout();
    void RepaintPanes();
    const ConsensusPaneData& Pane(int pane) const { return pane == 1 ? input_.shape1 : input_.shape2; }
    PlotPaneParts PaneParts(int pane);
    bool AnyLinks() const;

    PlotHost& host_;
    TOptionsConsen& options_;
    ConsensusPlotInput input_;
    PlotDialogs dialogs_;
    std::array<PlotBox*, 2> pb_{};
    std::array<QGroupBox*, 2> group_{};
    std::array<std::unique_ptr<PlotPane>, 2> pane_{};
    std::vector<PlotExportItems> items_;
    std::array<std::optional<PlotScaling>, 2> scaling_{};
    QSize lastExtent_;
    QPointer<TconsensusOpF> opF_;
    QPointer<QWidget> about_;
    bool linksAvailable_ = false;
};

} // namespace korvane
