#pragma once
// Entries that accept only some characters.
//
// The filter is a validator: an edit that would bring in a character of
// another kind, typed or pasted, is refused as a whole, so the entry keeps
// what it had. Editing keys (Backspace, Delete, the arrows, Home, End,
// selection, Tab, the clipboard shortcuts) are not characters and keep
// working. Characters already in the entry -- a text the program put there,
// or one written before the rule changed (a decimal character switched while
// the dialog is open) -- do not block later edits: only new ones are judged.

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace korvane {

class CharFilter : public QValidator {
    Q_OBJECT
public:
    using Allowed = std::function<bool(QChar)>;
    // `allowed` is asked at every edit, so a rule that depends on the
    // program's state (its decimal character) follows that state.
    explicit CharFilter(Allowed allowed, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    // The entry's text as it stands (kept up to date by FilterChars).
    void SetCurrentText(const QString& text) { current_ = text; }

private:
    Allowed allowed_;
    QString current_;
};

// The digits 0 to 9 only.
bool IsDigitChar(QChar c);
// "-", the digits and the program's decimal character in effect now.
bool IsAlphaChar(QChar c);

// Installs a CharFilter on `edit` (owned by the edit).
void FilterChars(QLineEdit& edit, CharFilter::Allowed allowed);

} // namespace korvane
