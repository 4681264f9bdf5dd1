#pragma once
// The options dialogs of the two correlation plots, twins that differ in
// caption, name and help page: "Y vs. X plot options" (TLRcorrOpF, for the
// vector-correlation plot) and "Variable vs. vector plot options"
// (TVarVectOpF).
//
// Creating a dialog restores its placement, loads every control and the
// pending colours (points, axes, background) from the settings and shows it.
// The colour buttons change only the pending colours. Apply writes every
// control and pending colour into the settings, saves them and repaints the
// plot; OK applies and closes; Cancel closes. A closed dialog saves its
// placement and is freed.

#include "drawing/plotoptions.h"
#include "plots/basepointfields.h"
#include "plots/plotdialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace korvane {

class ColorButton;
class GroupStyleBox;

class TYXPlotOpF : public QDialog {
    Q_OBJECT
public:
    // Hides the dialog, loads the controls from the settings again and shows it.
    void Setup();
    void LoadControls();
    // The fields of `o` (the settings, or a style's defaults).
    void LoadControls(const TOptions_YX& o);
    // False (an error shown) when the settings file cannot be written.
    bool Apply();

    // The margins, the points and the background (PointsColorBtn,
    // BackgroundColorBtn).
    BasePointFields Base;
    QSpinBox* AxesWidthSpin = nullptr;
    QComboBox* AxesStyleCombo = nullptr;
    QComboBox* StyleCombo = nullptr; // the figure style
    ColorButton* AxesColorBtn = nullptr;
    QPushButton *OKBtn = nullptr, *ApplyBtn = nullptr, *CancelBtn = nullptr;
    // The colours and marks of the groups of specimens.
    GroupStyleBox* GroupsBox = nullptr;

protected:
    TYXPlotOpF(TOptions_YX& options, IniFile* ini, const char* name, const QString& caption,
               std::function<void(int)> showHelp, int helpContext, std::function<void()> repaint,
               const PlotDialogs& dialogs, QWidget* parent);

private:
    TOptions_YX& options_;
    std::function<void()> repaint_;
    PlotDialogs dialogs_;
};

class TLRcorrOpF : public TYXPlotOpF {
    Q_OBJECT
public:
    TLRcorrOpF(TOptions_YX& options, IniFile* ini, std::function<void(int)> showHelp, std::function<void()> repaint,
               const PlotDialogs& dialogs, QWidget* parent = nullptr);
    void zel_YXOpSetup() { Setup(); }
};

class TVarVectOpF : public TYXPlotOpF {
    Q_OBJECT
public:
    TVarVectOpF(TOptions_YX& options, IniFile* ini, std::function<void(int)> showHelp, std::function<void()> repaint,
                const PlotDialogs& dialogs, QWidget* parent = nullptr);
    void OpSetup() { Setup(); }
};

} // namespace korvane
