#pragma once
// The main window's plot windows: the plot settings of the run, the windows
// the Display commands open, and the rule that no plot window outlives the
// results it draws.
//
// The settings objects are created after the report window and released
// after the plot windows have closed (the windows hold references into
// them). A window is fed the stage values it draws and holds shared
// ownership of them, so nothing it reads is freed while it is open; it is
// closed as soon as the state holds other values of that stage (they were
// replaced, dropped as outdated, or a command is about to compute them
// again), so it never shows results that are not current.

#include "app/session.h"
#include "drawing/plotsettings.h"
#include "plots/plothost.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace korvane {

class TconsensusF;
class TLRcorrF;
class TVarVectF;
class TPLSOrdF;

class PlotWindows : public PlotHost {
public:
    struct Hooks {
        std::function<void()> viewReport;
        std::function<void(SaveItem)> save; // runs a File > Save command of the main window
    };
    // Creates the settings objects from `ini`. A stored value that is no
    // number leaves the windows unavailable; SettingsProblem() says why.
    PlotWindows(QWidget& mainWindow, IniFile& ini, Hooks hooks);
    ~PlotWindows() override;
    PlotWindows(const PlotWindows&) = delete;
    PlotWindows& operator=(const PlotWindows&) = delete;

    const std::string& SettingsProblem() const { return problem_; }
    PlotSettings* Settings() const { return settings_.get(); }

    // Opens (or brings to the front, fed anew) the window of a Display
    // command. Raises EzelException when the windows are unavailable or the
    // results cannot be shown.
    void Show(Display what, const Session& session);
    // Closes every window whose stage values the state no longer holds:
    // the one place where a window goes with the results it draws.
    void CloseReplaced(const AnalysisState& state);
    // Closes every window that draws `from` or a later stage.
    void CloseViewsOf(Stage from);
    // Shutdown: closes every plot window, then releases the settings.
    void CloseAll();
    void ReleaseSettings();

    TconsensusF* consensusF() const;
    TLRcorrF* LRcorrF() const;
    TVarVectF* VarVectF() const;
    TPLSOrdF* PLSOrdF() const;

    // PlotHost
    void ViewReport() override;
    IniFile& SettingsFile() override { return ini_; }
    void SaveProjections(int block) override;

private:
    QWidget& main_;
    IniFile& ini_;
    Hooks hooks_;
    std::unique_ptr<PlotSettings> settings_;
    std::string problem_;
    // Each window is a QPointer in the source file: it clears when the window
    // is deleted.
    struct Open;
    std::unique_ptr<Open> open_;
};

} // namespace korvane
