#pragma once
// The dialog that asks for the pair of blocks whose whole two-block account
// is reported, when a configuration is split into more than two blocks.
//
// Two spin boxes of 1 to nBlocks; OK hands the pair to the command given,
// and the dialog closes only when the command takes it (two different
// blocks), so a refused pair can be corrected in place.

#include <QDialog>

#include <functional>

class QSpinBox;
class QPushButton;

namespace korvane {

class TBlockPairF : public QDialog {
    Q_OBJECT
public:
    explicit TBlockPairF(QWidget* parent = nullptr);

    // Caption, the number of blocks, the pair shown first, and the command
    // that takes the answer (true: the dialog may close).
    void SetUp(const QString& caption, int nBlocks, int pair1, int pair2, std::function<bool(int, int)> take);

    QSpinBox* Block1Edit() const { return block1_; }
    QSpinBox* Block2Edit() const { return block2_; }
    QPushButton* OKBtn() const { return okBtn_; }

public slots:
    void accept() override;

private:
    QSpinBox* block1_;
    QSpinBox* block2_;
    QPushButton* okBtn_;
    std::function<bool(int, int)> take_;
};

} // namespace korvane
