#pragma once
// What a plot window needs from the main window. The windows never read the
// analysis: their data come in plain input structures, and the rest through
// this interface.

#include "io/inifile.h"

class QWidget;

namespace korvane {

class PlotHost {
public:
    virtual ~PlotHost() = default;
    // File > "View report...": shows the report window.
    virtual void ViewReport() = 0;
    // The open settings file: window placements and "Files"/"Directory".
    // It must outlive the windows.
    virtual IniFile& SettingsFile() = 0;
    // The help window at `context` (Help > "Contents" asks for 1, F1 for the
    // window's own page).
    virtual void ShowHelp(int context);
    // Help > "About...": shows the program's About box and returns it.
    virtual QWidget* ShowAbout();
    // The decimal character of the numbers the windows show and read.
    virtual char DecimalCharacter() const;
    // The ordination's File > Save > "Variable projections..." (block 1) and
    // "Shape projections..." (block 2): the main window's commands that save
    // the scores. A host without them does nothing.
    virtual void SaveProjections(int block);
};

} // namespace korvane
