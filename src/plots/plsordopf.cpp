/*
 * Edits one set of plot options through the base dialog's controls plus a group of vector
 * controls, and gives the result to two plots. The base class's Apply stores its own controls in
 * the first options and saves them, then calls the function it holds as its repaint, which here is
 * ApplyToBoth. That adds the vector values, copies everything to the second options and repaints
 * through the caller's function.
 */
#include "plots/plsordopf.h"

#include "plots/plotwidgets.h"
#include "ui/help.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {

TPLSOrdOpF::TPLSOrdOpF(TOptions_YX& options1, TOptions_YX& options2, IniFile* ini,
                       std::function<void(int)> showHelp, std::function<void()> repaint,
                       const PlotDialogs& dialogs, QWidget* parent)
    : TYXPlotOpF(options1, ini, "PLSOrdOpF", QStringLiteral("PLS ordination plot options"), std::move(showHelp),
                 kHelpPLSOrdOp, [this] { ApplyToBoth(); }, dialogs, parent),
      options1_(options1), options2_(options2), repaint_(std::move(repaint))
{
    // The base constructor loaded the margins under its limit of 99, and a spin box cuts a larger
    // value to its maximum. OrdOpSetup at the end of this constructor loads them again, so a
    // margin of 250 shows as 250.
    Base.xMargin->setRange(0, 999);
    Base.yMargin->setRange(0, 999);

    auto* vectors = new QGroupBox(QStringLiteral("Vectors"), this);
    vectors->setObjectName(QStringLiteral("VectorsGroup"));
    LabelVectsCheck = new QCheckBox(QStringLiteral("Label vectors"), vectors);
    LabelVectsCheck->setObjectName(QStringLiteral("LabelVectsCheck"));
    VectLabelSizeSpin = NamedSpin(vectors, "VectLabelSizeSpin", 3, 72, "Size of labels of vectors");
    VectsColorBtn = new ColorButton("VectsColorBtn", "Color of vectors", dialogs.color, vectors);
    auto* form = new QFormLayout(vectors);
    form->addRow(LabelVectsCheck);
    form->addRow(QStringLiteral("Label size:"), VectLabelSizeSpin);
    form->addRow(VectsColorBtn);
    // Between the groups and the buttons of the dialog.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, vectors);
    OrdOpSetup();
}

void TPLSOrdOpF::LoadVectorControls()
{
    LabelVectsCheck->setChecked(options1_.LabelPoints);
    VectLabelSizeSpin->setValue(options1_.LabelSize);
    VectsColorBtn->SetColor(ColorFromPacked(options1_.PointColor));
}

void TPLSOrdOpF::OrdOpSetup()
{
    hide();
    LoadControls();
    LoadVectorControls();
    show();
    raise();
    activateWindow();
}

void TPLSOrdOpF::ApplyToBoth()
{
    // The base Apply has already filled options1_ from the other controls. The vector values must
    // join them before the copy, or the second plot would miss them.
    options1_.VectColor = PackedFromColor(VectsColorBtn->Color());
    options1_.LabelVects = LabelVectsCheck->isChecked();
    options1_.VectLabelSize = VectLabelSizeSpin->value();
    // The block-2 plot takes every value; its own scaling is set again by
    // its next drawing.
    options2_ = options1_;
    options2_.Save();
    if (repaint_)
        repaint_();
}

} // namespace korvane
