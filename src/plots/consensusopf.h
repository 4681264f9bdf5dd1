#pragma once
// "Consensus plot options": the dialog that edits the consensus plot's
// settings (margins, points, arrows, background, links).
//
// The colour buttons change four working colours that only Apply copies into
// the settings. Apply writes every control into the settings, saves them and
// repaints the plot; OK applies, hides and closes; Cancel closes. A width
// other than 1 turns the style box beside it to "Solid" at once (wide lines
// are drawn solid). The dialog belongs to its consensus window, which shows
// it again with Setup.

#include "drawing/plotoptions.h"
#include "plots/basepointfields.h"
#include "plots/plotdialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace korvane {

class BlockStyleBox;
class ColorButton;
class GroupStyleBox;

class TconsensusOpF : public QDialog {
    Q_OBJECT
public:
    // `ini` holds the placement; `decimal` gives the decimal character of the
    // arrowhead length; `repaint` redraws the plot after Apply.
    TconsensusOpF(TOptionsConsen& options, IniFile* ini, std::function<char()> decimal,
                  std::function<void()> repaint, const PlotDialogs& dialogs, QWidget* parent = nullptr);

    // Hides the dialog, loads every control and the working colours from the
    // settings, enables the links group when either dataset has links, and
    // shows it.
    void Setup(bool anyLinks);
    // Loads the controls from the settings without showing the dialog.
    void LoadControls();
    // The fields of `o` (the settings, or a style's defaults).
    void LoadControls(const TOptionsConsen& o);
    // Copies the controls into the settings, saves them and repaints; false
    // (nothing changed, an error shown) when the arrowhead length is no
    // number or the settings file cannot be written.
    bool Apply();

    // The margins, the points and the background (Button1, Button3).
    BasePointFields Base;
    QSpinBox *WidthSpin = nullptr, *LinksWidthSpin = nullptr;
    QComboBox *ArrowStyleCombo = nullptr, *LinksStyleCombo = nullptr;
    QComboBox* StyleCombo = nullptr; // the figure style
    QLineEdit* MaxArrowEdit = nullptr;
    ColorButton *Button2 = nullptr, *LinksColorBtn = nullptr;
    QGroupBox* LinksGroup = nullptr;
    // The colours and marks of the groups of specimens, and the colours of
    // the blocks of landmarks.
    GroupStyleBox* GroupsBox = nullptr;
    BlockStyleBox* BlocksBox = nullptr;
    QPushButton *OKBtn = nullptr, *ApplyBtn = nullptr, *CancelBtn = nullptr;

private:
    TOptionsConsen& options_;
    std::function<char()> decimal_;
    std::function<void()> repaint_;
    PlotDialogs dialogs_;
};

} // namespace korvane
