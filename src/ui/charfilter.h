#pragma once
// Entries that accept only some characters.
//
// The filter is a validator: a typed or pasted text holding any other
// character is refused as a whole, so the entry keeps what it had. Editing
// keys (Backspace, Delete, the arrows, Home, End, selection, Tab, the
// clipboard shortcuts) are not characters and keep working.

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

private:
    Allowed allowed_;
};

// The digits 0 to 9 only.
bool IsDigitChar(QChar c);
// "-", the digits and the program's decimal character in effect now.
bool IsAlphaChar(QChar c);

// Installs a CharFilter on `edit` (owned by the edit).
void FilterChars(QLineEdit& edit, CharFilter::Allowed allowed);

} // namespace korvane
