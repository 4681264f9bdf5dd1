/*
 * Paints most of the report's icons in code, so they need no image files. MakeReportIcon maps a
 * kind either to a standard icon of the application's style or to a lambda built from the small
 * shape helpers, and Drawn runs that lambda once per scale and gathers the pixmaps in one QIcon.
 * The ink argument colours letters and lines, while accents such as the blue arrows are fixed. A
 * QApplication must exist first, since both the style and the pixmaps depend on it.
 */
#include "report/reporticons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>

namespace korvane {

namespace {

using Draw = std::function<void(QPainter&)>;

// Every picture is drawn on a 16 x 16 grid and rendered at 1x and 2x.
QIcon Drawn(const Draw& draw)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        // A new pixmap has undefined content, so it is cleared before anything is painted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The drawing code stays in grid units: at scale 2 the point (15, 3) lands on pixel (30,
        // 6) of a 32 x 32 pixmap.
        p.scale(scale, scale);
        // Each scale has its own painter, so a lambda may leave pens, brushes or rotations changed
        // without affecting the next run.
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Centres the text in box, given in grid units. It sets the painter's font and pen and leaves them
// set for whatever is drawn next.
void Glyph(QPainter& p, const QColor& ink, const QString& text, bool bold, bool italic, bool underline, bool strike,
           const QRectF& box = QRectF(0, 0, 16, 16), double pixels = 13)
{
    QFont f(QStringLiteral("Liberation Serif"));
    // A pixel size ties the letter to the 16-unit grid whatever the screen's dpi; the painter's
    // scale doubles it for the 2x picture. A fractional size is cut to a whole number.
    f.setPixelSize(int(pixels));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, text);
}

// Draws one horizontal stroke per span, from its first to its second x, each one step below the
// last. Four spans with top 3 and step 3.5 lie at y = 3, 6.5, 10 and 13.5.
void Lines(QPainter& p, const QColor& ink, const QList<QPair<double, double>>& spans, double top = 3,
           double step = 3)
{
    p.setPen(QPen(ink, 1.2));
    double y = top;
    for (const auto& [x0, x1] : spans) {
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        y += step;
    }
}

// Draws a curved shaft and a solid head at its upper end. The two directions mirror each other
// about x = 8, so a changed x in one branch needs 16 - x in the other.
void Arrow(QPainter& p, bool back)
{
    QPainterPath path;
    p.setPen(QPen(QColor(30, 80, 160), 1.6));
    p.setBrush(Qt::NoBrush);
    if (back) {
        path.moveTo(4, 7);
        path.cubicTo(7, 3, 13, 4, 13, 9);
        path.cubicTo(13, 12, 10, 13, 8, 13);
    } else {
        path.moveTo(12, 7);
        path.cubicTo(9, 3, 3, 4, 3, 9);
        path.cubicTo(3, 12, 6, 13, 8, 13);
    }
    p.drawPath(path);
    // The shaft is stroked without a brush, since a brush would fill the bend; the head is the
    // reverse, filled without an outline.
    p.setBrush(QColor(30, 80, 160));
    p.setPen(Qt::NoPen);
    // d flips the head with the direction: the corner at x - 2.5 * d is 1.5 for back and 14.5 for
    // forward.
    const double x = back ? 4 : 12, d = back ? 1 : -1;
    p.drawPolygon(QPolygonF({QPointF(x - 2.5 * d, 3.5), QPointF(x + 2.5 * d, 8.5), QPointF(x - 3 * d, 9)}));
}

void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    // The white fill hides what lies beneath, which lets overlapping pages look stacked.
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // The text lines keep clear of the frame. A page from y = 1.5 to 11.5 gets them at 4.5, 7 and
    // 9.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void IndentArrow(QPainter& p, const QColor& ink, bool in)
{
    // The first three lines start at x = 7 to leave room for the arrow, whose tip at y = 6.5 is
    // level with the second line; the fourth runs the full width.
    Lines(p, ink, {{7, 15}, {7, 15}, {7, 15}, {1, 15}}, 3, 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 160));
    if (in)
        p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(5, 6.5), QPointF(1, 10)}));
    else
        p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(1, 6.5), QPointF(5, 10)}));
}

} // namespace

// The switch has no default, so a compiler can warn when a new kind lacks a case.
QIcon MakeReportIcon(ReportIcon kind, const QColor& ink)
{
    QStyle* style = QApplication::style();
    switch (kind) {
    case ReportIcon::Open: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case ReportIcon::Save: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case ReportIcon::Cut:
        // ink is captured by reference, here and below. That holds because Drawn calls the lambda
        // before it returns and keeps no copy.
        return Drawn([&ink](QPainter& p) {
            p.setPen(QPen(ink, 1.3));
            // The blades mirror each other about x = 8, cross near y = 7 and end just inside the
            // rings drawn after them.
            p.drawLine(QPointF(4, 1), QPointF(10.5, 11));
            p.drawLine(QPointF(12, 1), QPointF(5.5, 11));
            p.setPen(QPen(QColor(180, 30, 30), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
            p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
        });
    case ReportIcon::Copy:
        return Drawn([](QPainter& p) {
            Page(p, QRectF(1.5, 1.5, 8, 10));
            // Drawn second so that it covers the lower right part of the first page.
            Page(p, QRectF(6.5, 4.5, 8, 10));
        });
    case ReportIcon::Paste:
        return Drawn([](QPainter& p) {
            p.setPen(QPen(QColor(110, 70, 20), 1));
            p.setBrush(QColor(200, 150, 80));
            p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
            p.setBrush(QColor(120, 120, 120));
            p.drawRect(QRectF(4, 1, 5, 3));
            // The page comes last because it has to lie over the board and its clip.
            Page(p, QRectF(6.5, 6.5, 8, 8.5));
        });
    case ReportIcon::Undo: return Drawn([](QPainter& p) { Arrow(p, true); });
    case ReportIcon::Redo: return Drawn([](QPainter& p) { Arrow(p, false); });
    case ReportIcon::Bold:
        // The four flags are bold, italic, underline and strike, in that order. The three icons
        // after this one stay bold and add one flag each.
        return Drawn([&ink](QPainter& p) { Glyph(p, ink, QStringLiteral("B"), true, false, false, false); });
    case ReportIcon::Italic:
        return Drawn([&ink](QPainter& p) { Glyph(p, ink, QStringLiteral("I"), true, true, false, false); });
    case ReportIcon::Underline:
        return Drawn([&ink](QPainter& p) { Glyph(p, ink, QStringLiteral("U"), true, false, true, false); });
    case ReportIcon::Strike:
        return Drawn([&ink](QPainter& p) { Glyph(p, ink, QStringLiteral("S"), true, false, false, true); });
    case ReportIcon::Subscript:
        return Drawn([&ink](QPainter& p) {
            Glyph(p, ink, QStringLiteral("x"), false, false, false, false, QRectF(0, 0, 11, 14));
            p.setPen(QColor(30, 80, 160));
            Glyph(p, ink, QStringLiteral("2"), true, false, false, false, QRectF(9, 8, 7, 8), 8);
        });
    case ReportIcon::Superscript:
        return Drawn([&ink](QPainter& p) {
            // The mirror of the subscript: the "x" box moves down by 2 and the small box sits at
            // the top, from y = 0 to 8 instead of 8 to 16.
            Glyph(p, ink, QStringLiteral("x"), false, false, false, false, QRectF(0, 2, 11, 14));
            Glyph(p, ink, QStringLiteral("2"), true, false, false, false, QRectF(9, 0, 7, 8), 8);
        });
    case ReportIcon::Picture:
        return Drawn([](QPainter& p) {
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.setBrush(QColor(210, 230, 250));
            // Painted from back to front: sky with its frame, then the hills, then the sun.
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 150, 60));
            p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 7), QPointF(10, 10), QPointF(12, 8), QPointF(14, 13)}));
            p.setBrush(QColor(240, 200, 40));
            p.drawEllipse(QPointF(11, 5.5), 1.6, 1.6);
        });
    case ReportIcon::SpecialChar:
        return Drawn([&ink](QPainter& p) { Glyph(p, ink, QString(QChar(0x03A9)), false, false, false, false); });
    case ReportIcon::Bullets:
        return Drawn([&ink](QPainter& p) {
            // The lines fall at y = 3.5, 8 and 12.5, the same values the dots use below; a changed
            // top or step must be changed there too.
            Lines(p, ink, {{6, 15}, {6, 15}, {6, 15}}, 3.5, 4.5);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            for (double y : {3.5, 8.0, 12.5})
                p.drawEllipse(QPointF(2.5, y), 1.4, 1.4);
        });
    case ReportIcon::Numbering:
        return Drawn([&ink](QPainter& p) {
            Lines(p, ink, {{6, 15}, {6, 15}, {6, 15}}, 3.5, 4.5);
            QFont f(QStringLiteral("Liberation Sans"));
            f.setPixelSize(5);
            f.setBold(true);
            p.setFont(f);
            p.setPen(ink);
            int n = 1;
            for (double y : {3.5, 8.0, 12.5})
                p.drawText(QRectF(0, y - 3, 5, 6), Qt::AlignCenter, QString::number(n++));
        });
    case ReportIcon::TextColor:
        return Drawn([&ink](QPainter& p) {
            // The box starts above the grid, at -2, so the letter's centre is at y = 5 and it
            // stays clear of the colour bar at 12.
            Glyph(p, ink, QStringLiteral("A"), true, false, false, false, QRectF(0, -2, 16, 14), 12);
            p.fillRect(QRectF(2, 12, 12, 3), QColor(220, 20, 20));
        });
    case ReportIcon::BackColor:
        return Drawn([](QPainter& p) {
            p.fillRect(QRectF(1, 2, 14, 9), QColor(255, 240, 60));
            // The letters have a fixed dark colour because they stand on the yellow marker, where
            // a light ink would be hard to read.
            Glyph(p, QColor(30, 30, 30), QStringLiteral("ab"), false, false, false, false, QRectF(0, 0, 16, 13), 10);
            p.fillRect(QRectF(2, 12, 12, 3), QColor(255, 220, 0));
        });
    case ReportIcon::AlignLeft:
        // Long and short lines alternate, and only the short ones tell the three alignments apart:
        // 1 to 10 here, 4 to 12 for centred and 6 to 15 for right.
        return Drawn([&ink](QPainter& p) { Lines(p, ink, {{1, 15}, {1, 10}, {1, 15}, {1, 10}}, 3, 3.5); });
    case ReportIcon::AlignCenter:
        return Drawn([&ink](QPainter& p) { Lines(p, ink, {{1, 15}, {4, 12}, {1, 15}, {4, 12}}, 3, 3.5); });
    case ReportIcon::AlignRight:
        return Drawn([&ink](QPainter& p) { Lines(p, ink, {{1, 15}, {6, 15}, {1, 15}, {6, 15}}, 3, 3.5); });
    case ReportIcon::Hyperlink:
        return Drawn([](QPainter& p) {
            p.setPen(QPen(QColor(30, 80, 160), 1.6));
            p.setBrush(Qt::NoBrush);
            // The origin moves to the grid's centre first, so that the rotation turns the chain
            // about its middle. The two links span -7 to 1 and -1 to 7 and overlap by 2 units.
            p.translate(8, 8);
            p.rotate(-45);
            p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
            p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
        });
    case ReportIcon::Indent: return Drawn([&ink](QPainter& p) { IndentArrow(p, ink, true); });
    case ReportIcon::Unindent: return Drawn([&ink](QPainter& p) { IndentArrow(p, ink, false); });
    }
    // A value outside the listed kinds gets an empty icon.
    return {};
}

} // namespace korvane
