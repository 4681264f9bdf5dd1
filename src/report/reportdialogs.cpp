/*
 * Fills the ReportDialogs table with Qt's stock dialogs and two built by hand, for a special
 * character and for a hyperlink. The dialog functions run modally and return only when the user
 * has answered, so their results can be used at once and their dialogs can live on the stack.
 */
#include "report/reportdialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString AskOpenFileName(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& suffix)
{
    // Uses a dialog object because the static getSaveFileName has no parameter for a default
    // suffix.
    QFileDialog dialog(parent, QStringLiteral("Save listing file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool AskPrint(QWidget* parent, QPrinter& printer)
{
    // The dialog stores the user's choices in the caller's printer, so the same object must be
    // used for painting afterwards.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QColor AskColor(QWidget* parent, const QColor& initial, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

// Signs a scientific text needs that keyboards lack.
const char16_t kSpecialCharacters[] = u"±×÷°µ‰≈≠≤≥∞√∑∏∂∆∫·•…–—‘’“”«»§¶©®™€£¥"
                                      u"¹²³¼½¾αβγδεζηθκλμνξπρστφχψωΓΔΘΛΞΠΣΦΨΩ"
                                      u"←→↑↓↔⇒⇔∈∉∩∪⊂⊃∀∃¬∧∨♀♂Å";

// Shows one button per sign, and a click both picks the sign and closes the dialog. Cancel leaves
// the result empty.
QString AskSpecialCharacter(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Special character"));
    auto* grid = new QGridLayout(&dialog);
    QString chosen;
    const int columns = 16;
    int i = 0;
    // Stops at the literal's terminating zero. Each step takes one UTF-16 unit, so a sign that
    // needs a surrogate pair would be split over two buttons.
    for (const char16_t* p = kSpecialCharacters; *p; ++p, ++i) {
        auto* button = new QToolButton(&dialog);
        const QString ch{QChar(*p)};
        button->setText(ch);
        button->setMinimumSize(28, 28);
        // ch changes with each button and is captured by value; chosen and dialog outlive exec()
        // and are captured by reference.
        QObject::connect(button, &QToolButton::clicked, &dialog, [&dialog, &chosen, ch] {
            chosen = ch;
            dialog.accept();
        });
        // Sign index 20 goes to row 1, column 4.
        grid->addWidget(button, i / columns, i % columns);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // i now holds the number of signs. With 40 of them, rows 0 to 2 are in use and Cancel spans
    // row 3.
    grid->addWidget(buttons, i / columns + 1, 0, 1, columns);
    return dialog.exec() == QDialog::Accepted ? chosen : QString();
}

// text and url supply the initial contents and are written only after OK. A blank address returns
// false just as a cancel does.
bool AskHyperlink(QWidget* parent, QString& text, QString& url)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Hyperlink"));
    auto* form = new QFormLayout(&dialog);
    auto* textEdit = new QLineEdit(text, &dialog);
    auto* urlEdit = new QLineEdit(url.isEmpty() ? QStringLiteral("https://") : url, &dialog);
    form->addRow(QStringLiteral("Text:"), textEdit);
    form->addRow(QStringLiteral("Address:"), urlEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    urlEdit->setFocus();
    urlEdit->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = textEdit->text();
    url = urlEdit->text().trimmed();
    return !url.isEmpty();
}

} // namespace

ReportDialogs DefaultReportDialogs()
{
    ReportDialogs d;
    d.openFileName = AskOpenFileName;
    d.saveFileName = AskSaveFileName;
    d.print = AskPrint;
    d.color = AskColor;
    d.specialCharacter = AskSpecialCharacter;
    d.hyperlink = AskHyperlink;
    // The slot returns nothing, so the success flag of QDesktopServices is dropped here.
    d.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return d;
}

} // namespace korvane
