#include "ui/charfilter.h"

#include "model/numfmt.h"

#include <QLineEdit>

namespace korvane {

CharFilter::CharFilter(Allowed allowed, QObject* parent) : QValidator(parent), allowed_(std::move(allowed)) {}

QValidator::State CharFilter::validate(QString& input, int& /*pos*/) const
{
    for (QChar c : input) {
        if (!allowed_(c))
            return Invalid;
    }
    return Acceptable;
}

bool IsDigitChar(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsAlphaChar(QChar c) { return IsDigitChar(c) || c == QLatin1Char('-') || c == QLatin1Char(DecimalChar()); }

void FilterChars(QLineEdit& edit, CharFilter::Allowed allowed)
{
    edit.setValidator(new CharFilter(std::move(allowed), &edit));
}

} // namespace korvane
