#pragma once
// The report on paper: the document laid out page by page on a PDF writer
// or a printer, with a header and a page number on every page.
//
// Margins are in points (1/72 inch) from the paper's edges: the text body
// leaves 15 mm at the sides and 25 mm at the top and bottom; the header sits
// in the top margin and the page number in the bottom margin, their text at
// least 10 mm from the paper's edge (where printers still print), in
// "Arial".

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace korvane {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

struct PageMargins {
    double left = 15 * kPointsPerMm, top = 25 * kPointsPerMm, right = 15 * kPointsPerMm, bottom = 25 * kPointsPerMm;
    double header = 10 * kPointsPerMm;     // header and footer text: distance from every edge
    double numberSide = 15 * kPointsPerMm; // page number: distance from the left and right edge
};

struct PageDecoration {
    QString headerLeft;  // the program name
    QString headerRight; // "Report listing"
    QString pageNumberFormat = QStringLiteral("%d");
    QString fontFamily = QStringLiteral("Arial");
    double fontPoints = 9;
    PageMargins margins;
};

// The page number as printed ("%d" replaced by the number).
QString PageNumberText(const PageDecoration& deco, int page);

// Paints the document on the device, starting a new page for each page of
// text; only pages `firstPage` to `lastPage` (1-based, 0 = no limit) when a
// range is given. The device's painter origin must be the paper's top-left
// corner (a full-page printer, or a PDF writer without margins). Returns the
// number of pages painted; throws EInOutError when the device cannot be
// painted on.
int PaintPages(const QTextDocument& doc, QPagedPaintDevice& device, const PageDecoration& deco, int firstPage = 0,
               int lastPage = 0);

// The document as an A4 PDF file's bytes.
QByteArray WritePdf(const QTextDocument& doc, const PageDecoration& deco, const QString& title);

} // namespace korvane
