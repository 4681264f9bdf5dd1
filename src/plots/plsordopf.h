#pragma once
// "PLS ordination plot options": the scatter-plot settings of both
// ordination plots (margins, points, axes, background) and the biplot's
// vectors (colour, labels, label size).
//
// The dialog edits the block-1 plot's settings, and Apply gives the block-2
// plot the same values: both are saved to the one settings section
// "PLSOrd". The vectors' settings are not saved; each setup loads them from
// the point settings.

#include "plots/yxplotopf.h"

class QCheckBox;
class QSpinBox;

namespace korvane {

class ColorButton;

class TPLSOrdOpF : public TYXPlotOpF {
    Q_OBJECT
public:
    // `repaint` redraws the plots that are shown.
    TPLSOrdOpF(TOptions_YX& options1, TOptions_YX& options2, IniFile* ini, std::function<void(int)> showHelp,
               std::function<void()> repaint, const PlotDialogs& dialogs, QWidget* parent = nullptr);

    // Hides the dialog, loads the controls from the block-1 settings (the
    // vectors' from its point settings) and shows it.
    void OrdOpSetup();

    QCheckBox* LabelVectsCheck = nullptr;
    QSpinBox* VectLabelSizeSpin = nullptr;
    ColorButton* VectsColorBtn = nullptr;

private:
    void LoadVectorControls();
    // Apply's second half: the vectors into the block-1 settings, then every
    // value into the block-2 settings, saved.
    void ApplyToBoth();

    TOptions_YX& options1_;
    TOptions_YX& options2_;
    std::function<void()> repaint_;
};

} // namespace korvane
