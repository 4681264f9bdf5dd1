/*
 * Asks the user for a whole number within a caller-set range. SetUp prepares the texts and the
 * bound before the dialog runs; accept then checks the entry and either stores it in n or shows
 * the reason in the range label. The event filter gives the same kind of message while typing.
 * Results stay in public members, with done telling a cancelled run from an accepted one.
 */
#include "ui/getdims.h"

#include "model/numfmt.h"
#include "ui/charfilter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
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
    // Key presses for the entry now pass through eventFilter first, before the line edit can
    // discard a digit that does not fit.
    dimsEdit_->installEventFilter(this);
    rangeLabel_ = new QLabel(this);
    rangeLabel_->setObjectName(QStringLiteral("RangeLabel"));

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
    layout->addWidget(rangeLabel_);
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
    // The length limit goes first because setText cuts to the limit in force: with the
    // constructor's limit of 3, "1000" would become "100".
    dimsEdit_->setMaxLength(maxLength);
    dimsEdit_->setText(initialText);
    dimsEdit_->selectAll();
    // RangeText and OverflowText both read nmax, so it must be set before either is called below.
    nmax = upper;
    QFont font = rangeLabel_->font();
    font.setBold(false);
    rangeLabel_->setFont(font);
    rangeLabel_->setText(RangeText() + QLatin1Char('.'));
    // Room for the longest message from the start, so the dialog keeps its size.
    font.setBold(true);
    rangeLabel_->setMinimumWidth(QFontMetrics(font).horizontalAdvance(OverflowText()) + 4);
}

QString TGetDimsF::OverflowText() const
{
    return QStringLiteral("At most %1 digits: enter a whole number from 1 to %2.").arg(dimsEdit_->maxLength()).arg(nmax);
}

QString TGetDimsF::RangeText() const { return QStringLiteral("From 1 to %1").arg(nmax); }

// The bold message stays until another refusal replaces it or SetUp restores the plain range.
void TGetDimsF::Refuse(const QString& message)
{
    QApplication::beep();
    QFont font = rangeLabel_->font();
    font.setBold(true);
    rangeLabel_->setFont(font);
    rangeLabel_->setText(message);
}

bool TGetDimsF::eventFilter(QObject* watched, QEvent* event)
{
    // A digit typed into a full entry would be dropped without a word.
    if (watched == dimsEdit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // With a limit of 3 and "100" in the entry, another digit is refused here. When text is
        // selected the digit would replace it, so the key goes through, as do keys that produce no
        // digit.
        if (text.size() == 1 && IsDigitChar(text.front()) && !dimsEdit_->hasSelectedText() &&
            dimsEdit_->text().size() >= dimsEdit_->maxLength()) {
            Refuse(OverflowText());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TGetDimsF::accept()
{
    std::int32_t value = 0;
    // The bound is checked apart from the length: with nmax 99, "100" fits three characters but is
    // refused, and so is "0".
    if (!TryStrToInt(dimsEdit_->text().toStdString(), value) || value < 1 || value > nmax) {
        Refuse(QStringLiteral("Enter a whole number from 1 to %1.").arg(nmax));
        dimsEdit_->setFocus();
        dimsEdit_->selectAll();
        return;
    }
    n = value;
    // Clears the flag a previous Cancel may have left when the same dialog is run again.
    done = false;
    QDialog::accept();
}

// Leaves n as it was, so a caller must look at done or the dialog's result before using n.
void TGetDimsF::reject()
{
    done = true;
    QDialog::reject();
}

} // namespace korvane
