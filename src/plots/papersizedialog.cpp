/*
 * Modal dialog that asks for a picture's width in millimetres and its resolution. The two spin
 * boxes hold the answer; the combo boxes are presets that write into them, and Size reads the spin
 * boxes alone. Update runs after each change to enable the spin boxes and recompute the pixel
 * count.
 */
#include "plots/papersizedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The order must match the entries of WidthCombo, whose captions are written out by hand, because
// the combo index picks the value. "Custom" follows the presets, at index 2 for widths and 3 for
// resolutions, and those numbers recur in the constructor and in Update.
constexpr double kWidths[] = {kSingleColumnMm, kDoubleColumnMm};
constexpr int kDpis[] = {300, 600, 1200};

} // namespace

PaperSizeDialog::PaperSizeDialog(QWidget* parent, PaperSize initial) : QDialog(parent)
{
    setObjectName(QStringLiteral("PaperSizeDialog"));
    setWindowTitle(QStringLiteral("Picture size"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    WidthCombo = new QComboBox(this);
    WidthCombo->setObjectName(QStringLiteral("WidthCombo"));
    WidthCombo->addItem(QStringLiteral("85 mm (single column)"));
    WidthCombo->addItem(QStringLiteral("174 mm (double column)"));
    WidthCombo->addItem(QStringLiteral("Custom"));
    WidthSpin = new QDoubleSpinBox(this);
    WidthSpin->setObjectName(QStringLiteral("WidthSpin"));
    WidthSpin->setRange(kMinWidthMm, kMaxWidthMm);
    // The spin box rounds to one decimal, so 100.26 is held and returned as 100.3.
    WidthSpin->setDecimals(1);
    WidthSpin->setSuffix(QStringLiteral(" mm"));

    DpiCombo = new QComboBox(this);
    DpiCombo->setObjectName(QStringLiteral("DpiCombo"));
    for (const int dpi : kDpis)
        DpiCombo->addItem(QStringLiteral("%1 dpi").arg(dpi));
    DpiCombo->addItem(QStringLiteral("Custom"));
    DpiSpin = new QSpinBox(this);
    DpiSpin->setObjectName(QStringLiteral("DpiSpin"));
    DpiSpin->setRange(kMinDpi, kMaxDpi);
    DpiSpin->setSuffix(QStringLiteral(" dpi"));

    PixelsLabel = new QLabel(this);
    PixelsLabel->setObjectName(QStringLiteral("PixelsLabel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), WidthCombo);
    form->addRow(QString(), WidthSpin);
    form->addRow(QStringLiteral("Resolution:"), DpiCombo);
    form->addRow(QString(), DpiSpin);
    form->addRow(QString(), PixelsLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The starting values and presets are set before any signal is connected, so no handler runs
    // on a half-prepared dialog; the Update at the end brings everything into line once.
    WidthSpin->setValue(initial.widthMm);
    DpiSpin->setValue(initial.dpi);
    // Starts at "Custom" and moves to a preset only on an exact match: 174 gives index 1, 100
    // stays at 2.
    int w = 2;
    for (int i = 0; i < 2; ++i)
        if (initial.widthMm == kWidths[i])
            w = i;
    WidthCombo->setCurrentIndex(w);
    int d = 3;
    for (int i = 0; i < 3; ++i)
        if (initial.dpi == kDpis[i])
            d = i;
    DpiCombo->setCurrentIndex(d);

    // Choosing "Custom" leaves the number alone, so editing starts from the last preset. The
    // explicit Update is needed there, because no value changes and the spin box would otherwise
    // stay disabled.
    connect(WidthCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < 2)
            WidthSpin->setValue(kWidths[i]);
        Update();
    });
    connect(DpiCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < 3)
            DpiSpin->setValue(kDpis[i]);
        Update();
    });
    connect(WidthSpin, &QDoubleSpinBox::valueChanged, this, [this] { Update(); });
    connect(DpiSpin, &QSpinBox::valueChanged, this, [this] { Update(); });
    Update();
}

PaperSize PaperSizeDialog::Size() const { return {WidthSpin->value(), DpiSpin->value()}; }

void PaperSizeDialog::Update()
{
    // Only "Custom" takes a number of one's own.
    WidthSpin->setEnabled(WidthCombo->currentIndex() == 2);
    DpiSpin->setEnabled(DpiCombo->currentIndex() == 3);
    // For example, 85 mm at 600 dpi is 85 / 25.4 * 600, about 2008 pixels.
    const PaperSize s = Size();
    PixelsLabel->setText(QStringLiteral("%1 pixels across").arg(PixelsAcross(s.widthMm, s.dpi)));
}

std::optional<PaperSize> AskPaperSize(QWidget* parent, PaperSize initial)
{
    // The dialog lives on the stack and its controls still exist after exec returns, so Size can
    // be read then.
    PaperSizeDialog dialog(parent, initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Size();
}

} // namespace korvane
