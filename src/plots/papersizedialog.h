#pragma once
// The small dialog before a picture is saved at a size on paper (PNG or
// TIFF): its width in millimetres (85 mm single column, 174 mm double
// column, or a width of one's own) and its resolution (300, 600 or 1200 dpi,
// or one's own from 72 to 2400), and the number of pixels that gives.

#include "drawing/paperpicture.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace korvane {

class PaperSizeDialog : public QDialog {
public:
    explicit PaperSizeDialog(QWidget* parent = nullptr, PaperSize initial = {});
    PaperSize Size() const;

    QComboBox* WidthCombo = nullptr;   // the presets and "Custom"
    QDoubleSpinBox* WidthSpin = nullptr;
    QComboBox* DpiCombo = nullptr;
    QSpinBox* DpiSpin = nullptr;
    QLabel* PixelsLabel = nullptr;     // "2008 pixels across"

private:
    void Update();
};

// Shows the dialog; nothing when it was cancelled.
std::optional<PaperSize> AskPaperSize(QWidget* parent, PaperSize initial = {});

} // namespace korvane
