/*
 * Builds and runs the modal dialog that chooses a window style. The read-only field is filled
 * once, with the style active at opening, and doubles as the memory of what Cancel must restore;
 * the combo box holds the candidate. Preview applies the candidate and disables the main window,
 * and both ways out, accept and reject, settle the style and enable that window again.
 * RunStylesDialog wraps all this and writes the resulting name after the dialog is gone.
 */
#include "ui/stylesdialog.h"

#include "ui/styles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace korvane {

TAvailableStylesF::TAvailableStylesF(QWidget* mainWindow, IniFile* ini)
    : QDialog(nullptr), mainWindow_(mainWindow), ini_(ini)
{
    setObjectName(QStringLiteral("AvailableStylesF"));
    setWindowTitle(QStringLiteral("Window styles"));
    setWindowModality(Qt::ApplicationModal);

    auto* currentLabel = new QLabel(QStringLiteral("Current style"), this);
    currentStyleEdit_ = new QLineEdit(this);
    currentStyleEdit_->setObjectName(QStringLiteral("CurrentStyleEdit"));
    currentStyleEdit_->setReadOnly(true);
    currentStyleEdit_->setText(ActiveStyleName());
    currentLabel->setBuddy(currentStyleEdit_);

    auto* availableLabel = new QLabel(QStringLiteral("Available Styles:"), this);
    availableStylesCombo_ = new QComboBox(this);
    availableStylesCombo_->setObjectName(QStringLiteral("AvailableStylesCombo"));
    availableStylesCombo_->addItems(AvailableStyleNames());
    // findText gives -1 when the name is not in the list; max turns that into the first entry, so
    // that the box never starts without a selection.
    availableStylesCombo_->setCurrentIndex(std::max(0, availableStylesCombo_->findText(ActiveStyleName())));
    availableStylesCombo_->setMinimumContentsLength(18);
    availableLabel->setBuddy(availableStylesCombo_);

    previewBtn_ = new QPushButton(QStringLiteral("Preview"), this);
    previewBtn_->setObjectName(QStringLiteral("PreviewBtn"));
    previewBtn_->setToolTip(QStringLiteral("Preview style"));
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
    // take the Enter key from OK.
    previewBtn_->setAutoDefault(false);
    okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);
    cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn_->setToolTip(QStringLiteral("Restore original style"));
    cancelBtn_->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(currentLabel, 0, 0);
    fields->addWidget(currentStyleEdit_, 0, 1);
    fields->addWidget(availableLabel, 1, 0);
    fields->addWidget(availableStylesCombo_, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewBtn_);
    buttons->addStretch(1);
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it and it follows when
    // a previewed style changes the widgets' sizes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(previewBtn_, &QPushButton::clicked, this, &TAvailableStylesF::Preview);
    connect(okBtn_, &QPushButton::clicked, this, &TAvailableStylesF::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &TAvailableStylesF::reject);
}

void TAvailableStylesF::Preview()
{
    // The field with the original name is left alone, so several previews in a row still lead back
    // to the style from before the first.
    ApplyStyle(availableStylesCombo_->currentText());
    if (mainWindow_)
        mainWindow_->setEnabled(false);
}

void TAvailableStylesF::accept()
{
    // Applies the selection again because it may never have been previewed, or may have changed
    // since the last preview.
    ApplyStyle(availableStylesCombo_->currentText());
    EnableMainWindow();
    if (ini_) {
        try {
            StoreActiveStyle(*ini_);
        } catch (const std::exception&) {
            // The command that opened the dialog writes the name again and
            // reports a settings file that cannot be written.
        }
    }
    QDialog::accept();
}

void TAvailableStylesF::reject()
{
    // Opened under Iceberg Classico with Sand previewed, this brings Iceberg Classico back, as the
    // field still holds that name.
    ApplyStyle(currentStyleEdit_->text());
    EnableMainWindow();
    QDialog::reject();
}

void TAvailableStylesF::EnableMainWindow()
{
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

int RunStylesDialog(QWidget* mainWindow, IniFile& ini)
{
    int result = QDialog::Rejected;
    {
        TAvailableStylesF dialog(mainWindow, &ini);
        result = dialog.exec();
    }
    // Reads the active style, not the dialog, so after Cancel it writes the restored name. Unlike
    // the write in accept(), an exception here reaches the caller.
    StoreActiveStyle(ini);
    return result;
}

} // namespace korvane
