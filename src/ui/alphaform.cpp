/*
 * Builds the small modeless dialog for alpha and routes its two ways of closing through handlers
 * the caller supplies. OK passes the text to the handler, which may veto the close; Cancel informs
 * its handler and then closes. The dialog deletes itself on closing, so it must live on the heap.
 */
#include "ui/alphaform.h"

#include "ui/charfilter.h"
#include "ui/winpos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

TAlphaF::TAlphaF(IniFile* ini, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AlphaF"));
    setWindowTitle(QStringLiteral("Alpha"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, true);

    auto* label = new QLabel(QStringLiteral("alpha:"), this);
    alphaEdit_ = new QLineEdit(this);
    alphaEdit_->setObjectName(QStringLiteral("AlphaEdit"));
    alphaEdit_->setToolTip(QStringLiteral("Enter value for alpha"));
    alphaEdit_->setMaxLength(24);
    // The rule is asked again at each edit, so a changed decimal character takes effect while the
    // dialog is open.
    FilterChars(*alphaEdit_, IsAlphaChar);
    label->setBuddy(alphaEdit_);

    cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn_->setAutoDefault(false);
    okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);

    auto* entry = new QHBoxLayout;
    entry->addWidget(label);
    entry->addWidget(alphaEdit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(okBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addLayout(buttons);

    connect(okBtn_, &QPushButton::clicked, this, &TAlphaF::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &TAlphaF::reject);

    new WinPosKeeper(*this, ini, "AlphaF");
}

void TAlphaF::SetAlphaText(const QString& text) { alphaEdit_->setText(text); }

void TAlphaF::accept()
{
    // Without a handler the dialog simply closes. A false answer leaves it open with its text
    // untouched.
    if (onOk_ && !onOk_(alphaEdit_->text().toStdString()))
        return;
    QDialog::accept();
}

// Escape and the window's close button also arrive here, so the cancel handler runs for them too.
void TAlphaF::reject()
{
    if (onCancel_)
        onCancel_();
    QDialog::reject();
}

} // namespace korvane
