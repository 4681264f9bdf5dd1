#include "ui/charfilter.h"

#include "model/numfmt.h"

#include <QLineEdit>

namespace korvane {

CharFilter::CharFilter(Allowed allowed, QObject* parent) : QValidator(parent), allowed_(std::move(allowed)) {}

QValidator::State CharFilter::validate(QString& input, int& /*pos*/) const
{
    // A character of another kind may stay where it already was, but no
    // edit may add one.
    for (QChar c : input) {
        if (!allowed_(c) && input.count(c) > current_.count(c))
            return Invalid;
    }
    return Acceptable;
}

bool IsDigitChar(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsAlphaChar(QChar c) { return IsDigitChar(c) || c == QLatin1Char('-') || c == QLatin1Char(DecimalChar()); }

void FilterChars(QLineEdit& edit, CharFilter::Allowed allowed)
{
    auto* filter = new CharFilter(std::move(allowed), &edit);
    filter->SetCurrentText(edit.text());
    QObject::connect(&edit, &QLineEdit::textChanged, filter, &CharFilter::SetCurrentText);
    edit.setValidator(filter);
}

} // namespace korvane
