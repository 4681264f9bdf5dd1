#pragma once
// A small reader of the PDF files Qt writes, enough to check what a page
// says: objects, Flate streams, the ToUnicode maps of the fonts, and the
// text shown between BT and ET. Not a general PDF parser.

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace korvane::test {

struct PdfPageText {
    QStringList chunks; // one entry per BT ... ET text object, in drawing order
};

// The text of every page in page order; an empty list when the bytes are no
// PDF of that kind.
std::vector<PdfPageText> ExtractPdfText(const QByteArray& pdf);

// The number of page objects ("/Type /Page").
int CountPdfPages(const QByteArray& pdf);

} // namespace korvane::test
