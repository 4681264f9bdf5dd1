#pragma once
// The main window's controls as the session sees them: every button, menu
// item and label that a command enables, disables, ticks, relabels or hides.
//
// The session owns this table; the window only mirrors it. A button and the
// menu item that run the same handler form one command and are switched
// together, except where a control has a rule of its own.

#include <array>
#include <string>
#include <string_view>

namespace korvane {

enum class Control {
    // "Data" group
    VarShapeRB, ShapeShapeRB, BlocksRB, ReadVariables1Btn, Var_lab, Var_lab2, ReadData2Btn, Data2_lab, Data2_lab2,
    // "Computations"
    ConsensusBtn, PLSBtn, PartialWarpsBtn, PermutationTestBtn,
    // "Display"
    PlotConsensusBtn, CorrVectBtn, VariablesVectorsBtn, OrdinationsBtn,
    CloseBtn,
    // File menu
    ReadvarMenu, ReadData2Menu, Openlinks1Menu, Openlinks2Menu, ViewreportMenu, ClearreportMenu,
    SaveConsensusMenu, SaveAligneddataMenu, PrincipalwarpsMenu, SaveWMenu,
    SaveStandarddeviationsofpartialwaprsMenu, SaveVariablesVectorsMenu, SaveShapeVectorsMenu,
    SaveProjectionsofvariablesMenu, SaveProjectionsofshapesMenu, eXit1,
    ReadGroupsMenu,
    // Options menu
    DecimalMenuPeriod, DecimalMenuComma, SelectVarsMenu, DimensionsMenu, AlphaZeroMenu, AlphaOtherMenu,
    DetailedlistingMenu, IncludeUniformMenu, StandardizevariablesMenu, StandardizePartialWarpsMenu,
    AlignreferenceMenu, Flip180Menu, cosrhoMenu, N1Menu, OrthogonalMenu, StereographicMenu,
    PermutationsMenu, Windowsstyle1,
    CurvesAsLandmarksMenu, RefitMenu, PairMenu,
    WithinGroupsMenu, SizeCorrectMenu,
    // Actions menu
    ConsensusMenu, PartialwarpsMenu, PLSMenu, PermutationtestsMenu, ExtendedstatisticsMenu,
    CompareGroupsMenu,
    // Display menu
    PlotConsensusMenu, LRcorrMenu, VarVsVectorsMenu, OrdinationsMenu,
    // Help menu
    Contents1, Hollinwwwsite1, About1,
};

inline constexpr int kControlCount = static_cast<int>(Control::About1) + 1;

// The component name of a control ("ConsensusBtn", "PLSMenu", ...).
std::string_view ControlName(Control c);

// Commands: a button and a menu item that run the same handler.
enum class Command {
    LoadBlock1,      // ReadVariables1Btn + ReadvarMenu (the partition file in the Blocks mode)
    LoadData2,       // ReadData2Btn + ReadData2Menu
    Consensus,       // ConsensusBtn + ConsensusMenu
    PartialWarps,    // PartialWarpsBtn + PartialwarpsMenu
    PLS,             // PLSBtn + PLSMenu
    PermutationTests, // PermutationTestBtn + PermutationtestsMenu
    PlotConsensus,   // PlotConsensusBtn + PlotConsensusMenu
    CorrVect,        // CorrVectBtn + LRcorrMenu
    Ordinations,     // OrdinationsBtn + OrdinationsMenu
};

struct ControlState {
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::string caption;
    std::string hint;
};

class ControlTable {
public:
    // The main window as it is designed, before the start-up sequence runs.
    ControlTable();

    const ControlState& operator[](Control c) const { return states_[static_cast<std::size_t>(c)]; }
    ControlState& operator[](Control c) { return states_[static_cast<std::size_t>(c)]; }

    bool Enabled(Control c) const { return (*this)[c].enabled; }
    bool Checked(Control c) const { return (*this)[c].checked; }
    void Enable(Control c, bool on = true);
    void Disable(Control c) { Enable(c, false); }
    void Check(Control c, bool on = true) { (*this)[c].checked = on; }
    void SetCaption(Control c, std::string caption) { (*this)[c].caption = std::move(caption); }
    void SetHint(Control c, std::string hint) { (*this)[c].hint = std::move(hint); }
    void Show(Control c, bool on = true) { (*this)[c].visible = on; }

    // A command switches its button and its menu item together.
    void EnableCommand(Command cmd, bool on = true);
    void DisableCommand(Command cmd) { EnableCommand(cmd, false); }
    bool CommandEnabled(Command cmd) const;

private:
    std::array<ControlState, kControlCount> states_;
};

// The button and the menu item of a command.
std::array<Control, 2> CommandControls(Command cmd);

} // namespace korvane
