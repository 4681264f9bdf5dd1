#pragma once
// Rich text in: an RTF file read into a QTextDocument.
//
// The reader keeps the text, fonts, sizes, bold, italic, underline,
// strike-through, sub- and superscript, text and background colours,
// alignment, indents, line breaks and tabs, hyperlink fields, and PNG and
// JPEG pictures. Table cells are separated by tabs, one row per paragraph;
// list items keep their bullet or number as text. Everything else (style
// sheets, document information, headers, footnotes, other picture kinds) is
// skipped. Malformed input -- unbalanced braces, huge numbers, a truncated
// file -- gives whatever text could be read and never fails.

#include <QByteArray>

class QTextDocument;

namespace korvane {

// True when the data starts like an RTF file ("{\rtf").
bool LooksLikeRtf(const QByteArray& data);

// Replaces the document's content with the RTF data. Throws EInOutError when
// the data is not RTF at all (the document is then left unchanged).
void ReadRtf(const QByteArray& data, QTextDocument& doc);

} // namespace korvane
