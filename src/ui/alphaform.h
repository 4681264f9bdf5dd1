#pragma once
// The alpha dialog: one entry for the exponent of the partial-warp weighting.
//
// It stays on top and does not block the main window. The entry takes "-",
// the digits and the program's decimal character in effect; every other
// character is dropped. What OK does with the text is the caller's: its
// handler answers whether the dialog may close (an entry that is no number
// keeps it open). Closing saves the placement under "WinPos"/"AlphaF" and
// destroys the dialog.

#include "io/inifile.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

class TAlphaF : public QDialog {
    Q_OBJECT
public:
    // `ini` (may be null, must outlive the dialog) holds its placement.
    explicit TAlphaF(IniFile* ini, QWidget* parent = nullptr);

    // Receives the entry's text; returns true when the dialog may close.
    using OkHandler = std::function<bool(const std::string& text)>;
    void SetOkHandler(OkHandler handler) { onOk_ = std::move(handler); }
    void SetCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }

    // Puts `text` into the entry (not filtered: the caller formats it).
    void SetAlphaText(const QString& text);

    QLineEdit* AlphaEdit() const { return alphaEdit_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }

public slots:
    void accept() override;
    void reject() override;

private:
    QLineEdit* alphaEdit_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    OkHandler onOk_;
    std::function<void()> onCancel_;
};

} // namespace korvane
