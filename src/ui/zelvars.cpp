/*
 * Builds the dialog's widgets in code and hands the user's choice to the caller through callbacks.
 * The constructor connects the two buttons to the overridden accept and reject slots; each runs
 * its handler, if one is set, and only then the base version, which closes the dialog. List rows
 * count from 0 while variable numbers count from 1, and SetVariables and SelectedNumbers convert
 * between them.
 */
#include "ui/zelvars.h"

#include "ui/winpos.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

TzelVarsF::TzelVarsF(IniFile* ini, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zelVarsF"));
    setWindowTitle(QStringLiteral("Select variables"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    // The dialog deletes itself after accept or reject, so it must live on the heap and no pointer
    // to it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose, true);

    indepVarsList_ = new QListWidget(this);
    indepVarsList_->setObjectName(QStringLiteral("IndepVarsList"));
    indepVarsList_->setToolTip(QStringLiteral("Select variables to be used"));
    // A click toggles one variable without touching the others.
    indepVarsList_->setSelectionMode(QAbstractItemView::MultiSelection);

    okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setToolTip(QStringLiteral("Accept changes and close"));
    okBtn_->setDefault(true);
    cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn_->setToolTip(QStringLiteral("Cancel changes"));
    cancelBtn_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(indepVarsList_, 1);
    layout->addLayout(buttons);
    resize(240, 320);

    connect(okBtn_, &QPushButton::clicked, this, &TzelVarsF::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &TzelVarsF::reject);

    // Comes after resize, so a stored placement replaces the 240 by 320 default, which stays when
    // nothing is restored.
    new WinPosKeeper(*this, ini, "zelVarsF");
}

void TzelVarsF::SetVariables(const std::vector<std::string>& labels, const std::function<bool(int)>& selected)
{
    indepVarsList_->clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(labels[i]), indepVarsList_);
        // setSelected works only on an item already in a list, which the constructor's second
        // argument ensures. An empty function selects nothing.
        item->setSelected(selected && selected(static_cast<int>(i) + 1));
    }
}

std::vector<int> TzelVarsF::SelectedNumbers() const
{
    std::vector<int> numbers;
    for (int i = 0; i < indepVarsList_->count(); ++i) {
        if (indepVarsList_->item(i)->isSelected())
            numbers.push_back(i + 1);
    }
    return numbers;
}

void TzelVarsF::accept()
{
    if (onOk_)
        onOk_(SelectedNumbers());
    QDialog::accept();
}

// Qt also routes Escape and the title bar's close button here, so the cancel handler runs for them
// too.
void TzelVarsF::reject()
{
    if (onCancel_)
        onCancel_();
    QDialog::reject();
}

} // namespace korvane
