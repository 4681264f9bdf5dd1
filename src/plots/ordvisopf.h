#pragma once
// "PLS visualization plot options": margins, landmarks, background, the
// deformation grid (width, style, colour, number of lines, square cells),
// the delay between the frames of a sequence, and the links.
//
// The colour buttons change pending colours that only Apply copies into the
// settings. Apply writes every control into the settings (a delay that is no
// number stops it, the settings written before it staying), saves them and
// repaints; OK applies and closes; Cancel closes. A width other than 1 turns
// the style box beside it to "Solid" at once. The delay entry takes only the
// digits 0 to 9.

#include "drawing/plotoptions.h"
#include "plots/basepointfields.h"
#include "plots/plotdialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace korvane {

class BlockStyleBox;
class ColorButton;

class TOrdVisOpF : public QDialog {
    Q_OBJECT
public:
    // `ini` holds the placement; `anyLinks`: either dataset has links (the
    // links group is enabled); `repaint` redraws the pictures after Apply.
    TOrdVisOpF(TOptionsGrid& options, IniFile* ini, bool anyLinks, std::function<void()> repaint,
               const PlotDialogs& dialogs, QWidget* parent = nullptr);

    // Hides the dialog, loads every control and pending colour from the
    // settings, and shows it.
    void VisOpSetup();
    void LoadControls();
    // The fields of `o` (the settings, or a style's defaults).
    void LoadControls(const TOptionsGrid& o);
    // False (an error shown) when the delay is no number or the settings
    // file cannot be written.
    bool Apply();

    // The margins, the landmarks and the background (Button1, Button3).
    BasePointFields Base;
    QSpinBox *GridSpin = nullptr, *nXSpin = nullptr, *nYSpin = nullptr, *WidthSpin = nullptr,
             *LinksWidthSpin = nullptr;
    QCheckBox* SquareCB = nullptr;
    QComboBox *GridStyleCombo = nullptr, *CurveStyleCombo = nullptr, *LinksStyleCombo = nullptr;
    QComboBox* StyleCombo = nullptr; // the figure style
    ColorButton *Button2 = nullptr, *Button4 = nullptr, *LinksColorBtn = nullptr;
    QLabel* XGridLab = nullptr;
    QLineEdit* SeqDelayEdit = nullptr;
    QGroupBox *CurvesBox = nullptr, *LinksBox = nullptr;
    // The colours of the blocks of landmarks.
    BlockStyleBox* BlocksBox = nullptr;
    QPushButton *OKBtn = nullptr, *ApplyBtn = nullptr, *CancelBtn = nullptr;

private:
    void SquareChanged(bool square);

    TOptionsGrid& options_;
    bool anyLinks_;
    std::function<void()> repaint_;
    PlotDialogs dialogs_;
};

} // namespace korvane
