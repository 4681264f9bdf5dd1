#pragma once
// Rich text out: a QTextDocument written as RTF that word processors open
// with its fonts, sizes, styles, colours, alignment and pictures.
//
// Lists and tables are written as plain paragraphs (list items keep their
// bullet or number as text); hyperlinks become HYPERLINK fields; pictures
// are embedded as PNG. Every paragraph ends with \par, as word processors do.

#include <QByteArray>

class QTextDocument;

namespace korvane {

QByteArray WriteRtf(const QTextDocument& doc);

} // namespace korvane
