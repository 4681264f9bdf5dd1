#pragma once
// The window-style dialog: pick one of the program's styles, preview it on
// every window, keep it (OK) or go back to the one active before (Cancel).

#include "io/inifile.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvane {

class TAvailableStylesF : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` is disabled while a previewed style is on show; `ini` (may
    // be null) receives the kept style's name on OK. The dialog belongs to
    // the application, not to the main window, so that disabling the main
    // window leaves the dialog usable.
    TAvailableStylesF(QWidget* mainWindow, IniFile* ini);

    QLineEdit* CurrentStyleEdit() const { return currentStyleEdit_; }
    QComboBox* AvailableStylesCombo() const { return availableStylesCombo_; }
    QPushButton* PreviewBtn() const { return previewBtn_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }

public slots:
    void Preview();
    void accept() override;
    // Cancel, Escape and the close box: the original style comes back.
    void reject() override;

private:
    void EnableMainWindow();

    QPointer<QWidget> mainWindow_;
    IniFile* ini_;
    QLineEdit* currentStyleEdit_;
    QComboBox* availableStylesCombo_;
    QPushButton* previewBtn_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
};

// The "Windows style options ..." command: runs a new dialog modally and then,
// whatever the answer, writes the active style's name to "Style"/"Name".
// Returns the dialog's result.
int RunStylesDialog(QWidget* mainWindow, IniFile& ini);

} // namespace korvane
