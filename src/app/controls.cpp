/*
 * Holds the start-up state of the window's controls and the rules for switching them. Two tables
 * drive it: one gives each control its component name by enumerator position, the other lists the
 * designed caption, hint, enabled state and check mark, which the ControlTable constructor copies
 * into the live states. Later switching goes through Enable, which keeps two menu items disabled
 * whatever is asked. Commands are mapped to a button and a menu item by CommandControls, and
 * EnableCommand and CommandEnabled both rely on that mapping, the latter on the button coming
 * first.
 */
#include "app/controls.h"

namespace korvane {

namespace {

// Indexed by the numeric value of Control, so the order must match the enum exactly: BlocksRB has
// value 2 and its name is the third entry. A control inserted in the enum needs its name at the
// same place here. Too many names fail to compile, but too few leave empty names at the end, and
// two swapped names go unnoticed by the compiler.
constexpr std::array<std::string_view, kControlCount> kNames = {
    "VarShapeRB", "ShapeShapeRB", "BlocksRB", "ReadVariables1Btn", "Var_lab", "Var_lab2", "ReadData2Btn", "Data2_lab",
    "Data2_lab2",
    "ConsensusBtn", "PLSBtn", "PartialWarpsBtn", "PermutationTestBtn",
    "PlotConsensusBtn", "CorrVectBtn", "VariablesVectorsBtn", "OrdinationsBtn",
    "CloseBtn",
    "ReadvarMenu", "ReadData2Menu", "Openlinks1Menu", "Openlinks2Menu", "ViewreportMenu", "ClearreportMenu",
    "SaveConsensusMenu", "SaveAligneddataMenu", "PrincipalwarpsMenu", "SaveWMenu",
    "SaveStandarddeviationsofpartialwaprsMenu", "SaveVariablesVectorsMenu", "SaveShapeVectorsMenu",
    "SaveProjectionsofvariablesMenu", "SaveProjectionsofshapesMenu", "eXit1",
    "ReadGroupsMenu",
    "DecimalMenuPeriod", "DecimalMenuComma", "SelectVarsMenu", "DimensionsMenu", "AlphaZeroMenu",
    "AlphaOtherMenu", "DetailedlistingMenu", "IncludeUniformMenu", "StandardizevariablesMenu",
    "StandardizePartialWarpsMenu", "AlignreferenceMenu", "Flip180Menu", "cosrhoMenu", "N1Menu",
    "OrthogonalMenu", "StereographicMenu", "PermutationsMenu", "Windowsstyle1",
    "CurvesAsLandmarksMenu", "RefitMenu", "PairMenu",
    "WithinGroupsMenu", "SizeCorrectMenu",
    "ConsensusMenu", "PartialwarpsMenu", "PLSMenu", "PermutationtestsMenu", "ExtendedstatisticsMenu",
    "CompareGroupsMenu",
    "PlotConsensusMenu", "LRcorrMenu", "VarVsVectorsMenu", "OrdinationsMenu",
    "Contents1", "Hollinwwwsite1", "About1",
};

// One row of the designed window. Visibility has no field here, so every control starts with the
// visible = true default of ControlState.
struct Design {
    // The key of the row: the constructor finds the state through it, so the rows could stand in
    // any order, unlike the names above.
    Control control;
    // Captions and hints are string literals here and become std::string copies in the table, so
    // later caption changes never touch the design.
    const char* caption;
    const char* hint;
    // Copied into the state directly, without passing through Enable. The rows of
    // PrincipalwarpsMenu and VarVsVectorsMenu must therefore say false themselves to agree with
    // the rule that Enable keeps.
    bool enabled;
    bool checked;
};

// Captions, hints, enabled states and check marks of the window as designed.
const Design kDesign[] = {
    {Control::VarShapeRB, "Var/Shape", "", true, true},
    {Control::ShapeShapeRB, "Shape/Shape", "", true, false},
    {Control::BlocksRB, "Blocks", "", true, false},
    {Control::ReadVariables1Btn, "Variables", "Load file containing the  variables.", true, false},
    {Control::Var_lab, "<-- select file", "", true, false},
    {Control::Var_lab2, "..........", "", true, false},
    {Control::ReadData2Btn, "Data", "Load file containing coordinate data for specimens", true, false},
    {Control::Data2_lab, "<-- select file", "", true, false},
    {Control::Data2_lab2, "..........", "", true, false},
    {Control::ConsensusBtn, "Consensus", "Perform least-square Procrustes analysis", false, false},
    {Control::PLSBtn, "PLS", "Perform PLS computations", false, false},
    {Control::PartialWarpsBtn, "Partial warps", "Compute partial waps and W matrix", false, false},
    {Control::PermutationTestBtn, "Permutation test", "Perform permutation tests", false, false},
    {Control::PlotConsensusBtn, "Consensus", "Display consensus configuration", false, false},
    {Control::CorrVectBtn, "Corr. of vects.", "Plots of variables vs. shape projections", false, false},
    {Control::VariablesVectorsBtn, "Var. vs. shape", "Plot variables vs. projections on vectors", false, false},
    {Control::OrdinationsBtn, "Ordinations", "Plot ordinations and visualizations", false, false},
    {Control::CloseBtn, "Close", "", true, false},
    {Control::ReadvarMenu, "Open variables file...", "", true, false},
    {Control::ReadData2Menu, "&Open data file...", "", true, false},
    {Control::Openlinks1Menu, "Open links1...", "", true, false},
    {Control::Openlinks2Menu, "Open links file...", "", true, false},
    {Control::ViewreportMenu, "View report...", "", true, false},
    {Control::ClearreportMenu, "Clear report", "", true, false},
    {Control::SaveConsensusMenu, "Consensus...", "", false, false},
    {Control::SaveAligneddataMenu, "Aligned data...", "", false, false},
    {Control::PrincipalwarpsMenu, "Principal warps...", "", false, false},
    {Control::SaveWMenu, "Weight matrix...", "", false, false},
    {Control::SaveStandarddeviationsofpartialwaprsMenu, "Standard deviations of partial waprs...", "", false, false},
    {Control::SaveVariablesVectorsMenu, "Variable vectors...", "", false, false},
    {Control::SaveShapeVectorsMenu, "Shape vectors...", "", false, false},
    {Control::SaveProjectionsofvariablesMenu, "Projections of variables...", "", false, false},
    {Control::SaveProjectionsofshapesMenu, "Projections of shapes...", "", false, false},
    {Control::eXit1, "e&Xit", "", true, false},
    {Control::ReadGroupsMenu, "Read groups...", "", false, false},
    {Control::DecimalMenuPeriod, ".", "", true, false},
    {Control::DecimalMenuComma, ",", "", true, false},
    {Control::SelectVarsMenu, "Select variables...", "", false, false},
    {Control::DimensionsMenu, "Dimensions...", "", true, false},
    {Control::AlphaZeroMenu, "Alpha=0", "", true, true},
    {Control::AlphaOtherMenu, "Alpha...", "", true, false},
    {Control::DetailedlistingMenu, "Detailed listing", "", true, false},
    {Control::IncludeUniformMenu, "Include uniform", "", true, true},
    {Control::StandardizevariablesMenu, "Standarize variables", "", true, true},
    {Control::StandardizePartialWarpsMenu, "Standardize partial warps", "", true, false},
    {Control::AlignreferenceMenu, "Align reference", "", true, true},
    {Control::Flip180Menu, "Flip 180", "", true, false},
    {Control::cosrhoMenu, "cos(rho)", "", true, false},
    {Control::N1Menu, "1", "", true, true},
    {Control::OrthogonalMenu, "Orthogonal", "", true, true},
    {Control::StereographicMenu, "Stereographic", "", true, false},
    {Control::PermutationsMenu, "Permutations...", "", true, false},
    {Control::Windowsstyle1, "Windows style options ...", "", true, false},
    {Control::CurvesAsLandmarksMenu, "Use curve points as landmarks", "", true, false},
    // Blocks of one configuration only.
    {Control::RefitMenu, "Re-fit in permutation test", "", false, true},
    {Control::PairMenu, "Pair of blocks...", "", false, false},
    {Control::WithinGroupsMenu, "Remove group differences", "", false, false},
    {Control::SizeCorrectMenu, "Size correction", "", true, false},
    {Control::ConsensusMenu, "Consensus", "", false, false},
    {Control::PartialwarpsMenu, "Partial warps", "", false, false},
    {Control::PLSMenu, "Partial least-squares", "", false, false},
    {Control::PermutationtestsMenu, "Permutation tests", "", false, false},
    {Control::ExtendedstatisticsMenu, "Extended statistics", "", false, false},
    {Control::CompareGroupsMenu, "Compare groups", "", false, false},
    {Control::PlotConsensusMenu, "Consensus...", "", false, false},
    {Control::LRcorrMenu, "Correlations between vectors...", "", false, false},
    {Control::VarVsVectorsMenu, "Variables vs. vectors...", "", false, false},
    {Control::OrdinationsMenu, "Ordinations ...", "", false, false},
    {Control::Contents1, "Contents", "", true, false},
    {Control::Hollinwwwsite1, "Korvane web site", "", true, false},
    {Control::About1, "About...", "", true, false},
};

} // namespace

// Plain array lookup without a range check: c must be one of the enumerators. The view refers to a
// string literal, so it stays valid for the whole run of the program.
std::string_view ControlName(Control c) { return kNames[static_cast<std::size_t>(c)]; }

// Starts from the defaults of ControlState and overwrites them row by row. A control without a row
// would stay enabled, visible and unchecked with empty texts; if a control had two rows, the last
// would win.
ControlTable::ControlTable()
{
    // Example: the row of RefitMenu leaves that item disabled but ticked, so its check mark
    // already stands when something enables it later.
    for (const Design& d : kDesign) {
        ControlState& s = (*this)[d.control];
        s.caption = d.caption;
        s.hint = d.hint;
        s.enabled = d.enabled;
        s.checked = d.checked;
    }
}

// Disable and EnableCommand both end up here, so the exception below holds for them too. Writing
// to the enabled field through the non-const operator[] bypasses it, so switching code should call
// this method instead.
void ControlTable::Enable(Control c, bool on)
{
    // These two items are never enabled in any state: the Variables vs.
    // vectors plot is reached through its button only, and the principal
    // warps are not offered for saving from the menu.
    if (c == Control::VarVsVectorsMenu || c == Control::PrincipalwarpsMenu)
        on = false;
    (*this)[c].enabled = on;
}

// The order inside each pair matters: the button comes first and the menu item second, because
// CommandEnabled looks at the first element only. VariablesVectorsBtn and VarVsVectorsMenu form no
// pair here, so that button has to be switched by itself with Enable.
std::array<Control, 2> CommandControls(Command cmd)
{
    // There is no default label, which lets compilers that check switches over enums point out a
    // new Command that has no case yet.
    switch (cmd) {
    case Command::LoadBlock1:
        return {Control::ReadVariables1Btn, Control::ReadvarMenu};
    case Command::LoadData2:
        return {Control::ReadData2Btn, Control::ReadData2Menu};
    case Command::Consensus:
        return {Control::ConsensusBtn, Control::ConsensusMenu};
    case Command::PartialWarps:
        return {Control::PartialWarpsBtn, Control::PartialwarpsMenu};
    case Command::PLS:
        return {Control::PLSBtn, Control::PLSMenu};
    case Command::PermutationTests:
        return {Control::PermutationTestBtn, Control::PermutationtestsMenu};
    case Command::PlotConsensus:
        return {Control::PlotConsensusBtn, Control::PlotConsensusMenu};
    case Command::CorrVect:
        return {Control::CorrVectBtn, Control::LRcorrMenu};
    case Command::Ordinations:
        return {Control::OrdinationsBtn, Control::OrdinationsMenu};
    }
    // Reached only for a value that matches no case. The function must return some pair, and the
    // consensus pair is what the caller then switches or queries, so a new Command needs its own
    // case above.
    return {Control::ConsensusBtn, Control::ConsensusMenu};
}

// Both controls get the same state. Where one of them has a rule of its own, the caller must apply
// it with Enable after this call, since this call overwrites whatever the single control had
// before.
void ControlTable::EnableCommand(Command cmd, bool on)
{
    for (Control c : CommandControls(cmd))
        Enable(c, on);
}

// The button's state stands for the whole command. If only the menu item was switched, for example
// by Enable(Control::PLSMenu, false), the answer for Command::PLS does not change.
bool ControlTable::CommandEnabled(Command cmd) const { return Enabled(CommandControls(cmd)[0]); }

} // namespace korvane
