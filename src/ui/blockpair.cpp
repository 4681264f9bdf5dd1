/*
 * Builds a two-spin-box form and lets a callback decide whether OK closes it. SetUp supplies the
 * range, the starting pair and the callback, and should run before the dialog is shown; Cancel
 * goes to the inherited reject and leaves the callback uncalled.
 */
#include "ui/blockpair.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace korvane {

TBlockPairF::TBlockPairF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BlockPairF"));
    auto* form = new QFormLayout(this);
    block1_ = new QSpinBox(this);
    block1_->setObjectName(QStringLiteral("Block1Edit"));
    block2_ = new QSpinBox(this);
    block2_->setObjectName(QStringLiteral("Block2Edit"));
    form->addRow(QStringLiteral("First block:"), block1_);
    form->addRow(QStringLiteral("Second block:"), block2_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okBtn_ = buttons->button(QDialogButtonBox::Ok);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TBlockPairF::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TBlockPairF::reject);
    setFixedSize(sizeHint());
}

void TBlockPairF::SetUp(const QString& caption, int nBlocks, int pair1, int pair2, std::function<bool(int, int)> take)
{
    setWindowTitle(caption);
    // The range comes before the values because a spin box clamps setValue to its current range:
    // under the default maximum of 99, a block 120 would become 99.
    for (QSpinBox* box : {block1_, block2_})
        box->setRange(1, nBlocks);
    block1_->setValue(pair1);
    block2_->setValue(pair2);
    take_ = std::move(take);
}

void TBlockPairF::accept()
{
    // Without a callback OK simply closes; a false answer skips QDialog::accept, leaving the
    // dialog open with its values.
    if (!take_ || take_(block1_->value(), block2_->value()))
        QDialog::accept();
}

} // namespace korvane
