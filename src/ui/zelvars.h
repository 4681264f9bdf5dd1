#pragma once
// The variable-selection dialog: a multi-select list of the variables of the
// loaded file. It stays on top without blocking the main window; what OK
// does with the choice is the caller's. Closing saves the placement under
// "WinPos"/"zelVarsF" and destroys the dialog.

#include "io/inifile.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace korvane {

class TzelVarsF : public QDialog {
    Q_OBJECT
public:
    explicit TzelVarsF(IniFile* ini, QWidget* parent = nullptr);

    // Fills the list with `labels`; item i (from 0) is selected when
    // `selected(i + 1)` is true.
    void SetVariables(const std::vector<std::string>& labels, const std::function<bool(int)>& selected);
    // The numbers (from 1) of the selected items, in list order.
    std::vector<int> SelectedNumbers() const;

    // OK hands over SelectedNumbers() and then closes the dialog, whatever
    // the handler does (an empty selection included).
    void SetOkHandler(std::function<void(const std::vector<int>&)> handler) { onOk_ = std::move(handler); }
    void SetCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }

    QListWidget* IndepVarsList() const { return indepVarsList_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }

public slots:
    void accept() override;
    void reject() override;

private:
    QListWidget* indepVarsList_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    std::function<void(const std::vector<int>&)> onOk_;
    std::function<void()> onCancel_;
};

} // namespace korvane
