#include "ui/getdims.h"

#include "model/numfmt.h"
#include "ui/charfilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace korvane {

TGetDimsF::TGetDimsF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetDimsF"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    editLabel_ = new QLabel(QStringLiteral("Dimensions:"), this);
    editLabel_->setObjectName(QStringLiteral("EditLabel"));
    dimsEdit_ = new QLineEdit(QStringLiteral("3"), this);
    dimsEdit_->setObjectName(QStringLiteral("DimsEdit"));
    dimsEdit_->setToolTip(QStringLiteral("Enter number of dimensions"));
    dimsEdit_->setMaxLength(3);
    FilterChars(*dimsEdit_, IsDigitChar);
    editLabel_->setBuddy(dimsEdit_);

    okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);
    cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn_->setAutoDefault(false);

    auto* entry = new QHBoxLayout;
    entry->addWidget(editLabel_);
    entry->addWidget(dimsEdit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(okBtn_, &QPushButton::clicked, this, &TGetDimsF::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &TGetDimsF::reject);
}

void TGetDimsF::SetUp(const QString& caption, const QString& label, const QString& initialText, int maxLength,
                      int upper)
{
    setWindowTitle(caption);
    editLabel_->setText(label);
    dimsEdit_->setMaxLength(maxLength);
    dimsEdit_->setText(initialText);
    dimsEdit_->selectAll();
    nmax = upper;
}

void TGetDimsF::accept()
{
    std::int32_t value = 0;
    if (!TryStrToInt(dimsEdit_->text().toStdString(), value) || value < 1 || value > nmax)
        return;
    n = value;
    done = false;
    QDialog::accept();
}

void TGetDimsF::reject()
{
    done = true;
    QDialog::reject();
}

} // namespace korvane
