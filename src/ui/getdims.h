#pragma once
// The dialog that asks for a count: the number of PLS dimensions or the
// number of random permutations.
//
// The caller sets the caption, the label, the entry's first text and length,
// and the upper bound, then runs it modally. The dialog shows the range it
// takes. OK takes the entry only when it is a whole number from 1 to nmax;
// otherwise the dialog stays open and says which numbers it takes, as it
// does when a digit is typed into a full entry (nothing is cut silently).

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

class TGetDimsF : public QDialog {
    Q_OBJECT
public:
    explicit TGetDimsF(QWidget* parent = nullptr);

    // Caption, label text, the entry's initial text, its maximum length
    // (3 for dimensions, 4 for permutations) and the upper bound.
    void SetUp(const QString& caption, const QString& label, const QString& initialText, int maxLength, int upper);

    bool done = false; // set by Cancel
    int n = 0;         // the value taken by OK
    int nmax = 99;     // the largest value OK takes

    QLabel* EditLabel() const { return editLabel_; }
    // The range, or the message about a refused value.
    QLabel* RangeLabel() const { return rangeLabel_; }
    QLineEdit* DimsEdit() const { return dimsEdit_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refuse(const QString& message);
    QString RangeText() const;
    QString OverflowText() const;

    QLabel* editLabel_;
    QLabel* rangeLabel_;
    QLineEdit* dimsEdit_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
};

} // namespace korvane
