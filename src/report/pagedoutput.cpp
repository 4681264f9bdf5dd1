/*
 * Renders a copy of a text document onto a paged Qt device, one body-high slice of the continuous
 * layout after another. PaintPages lays the copy out for the device and shifts and clips each
 * slice into place, then has PaintDecoration add header, rule and page number in paper
 * coordinates. WritePdf runs the same path on a PDF writer that fills a memory buffer.
 */
#include "report/pagedoutput.h"

#include "model/ezel_exception.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <memory>

namespace korvane {

QString PageNumberText(const PageDecoration& deco, int page)
{
    // replace works in place, so the format is copied first. A format without "%d" is printed
    // unchanged.
    QString text = deco.pageNumberFormat;
    return text.replace(QStringLiteral("%d"), QString::number(page));
}

namespace {

// Works from the paper's corner, so PaintPages has to undo its shift and clip before the call. The
// save and restore here keep this font and pen out of the next page's body.
void PaintDecoration(QPainter& p, const QRectF& paper, double dpiX, double dpiY, const PageDecoration& deco,
                     int page)
{
    const PageMargins& m = deco.margins;
    // At 300 dpi, 36 points become 150 device pixels.
    auto px = [](double pt, double dpi) { return pt * dpi / 72.0; };
    QFont font(deco.fontFamily);
    font.setPointSizeF(deco.fontPoints);
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    // The band lies between the header distance and the rule. With the default margins it starts
    // 10 mm down and is 25 - 2 * 10 = 5 mm high, so it ends at the rule, 15 mm down. A top margin
    // of twice the header distance or less leaves it no height.
    const QRectF header(px(m.header, dpiX), px(m.header, dpiY), paper.width() - 2 * px(m.header, dpiX),
                        px(m.top - 2 * m.header, dpiY));
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, deco.headerLeft);
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, deco.headerRight);
    const double ruleY = px(m.top - m.header, dpiY);
    p.setPen(QPen(Qt::gray, px(0.5, dpiY)));
    p.drawLine(QPointF(px(m.left, dpiX), ruleY), QPointF(paper.width() - px(m.right, dpiX), ruleY));
    p.setPen(Qt::black);
    // Mirrors the header band at the bottom: by default it starts 15 mm above the paper's lower
    // edge and ends 10 mm above it.
    const QRectF footer(px(m.numberSide, dpiX), paper.height() - px(m.bottom - m.header, dpiY),
                        paper.width() - 2 * px(m.numberSide, dpiX), px(m.bottom - 2 * m.header, dpiY));
    p.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter, PageNumberText(deco, page));
    p.restore();
}

} // namespace

int PaintPages(const QTextDocument& source, QPagedPaintDevice& device, const PageDecoration& deco, int firstPage,
               int lastPage)
{
    // Laid out again for the device, so that fonts and pictures are measured
    // at its resolution, and cut into pages of the body's height.
    std::unique_ptr<QTextDocument> doc(source.clone());
    doc->documentLayout()->setPaintDevice(&device);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    // The page margins already bound the body, so a margin of the root frame would indent the text
    // a second time.
    frame.setMargin(0);
    doc->rootFrame()->setFrameFormat(frame);

    const double dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    auto px = [](double pt, double dpi) { return pt * dpi / 72.0; };
    const PageMargins& m = deco.margins;
    const QRectF paper(0, 0, device.width(), device.height());
    const QRectF body = paper.adjusted(px(m.left, dpiX), px(m.top, dpiY), -px(m.right, dpiX), -px(m.bottom, dpiY));
    if (body.width() <= 0 || body.height() <= 0)
        throw EInOutError("The page is too small for its margins");
    doc->setPageSize(body.size());
    const int pages = std::max(1, doc->pageCount());
    // Out-of-range requests are pulled into the document. With 5 pages, a range of 0 to 9 becomes
    // 1 to 5, and 4 to 2 becomes page 4 alone.
    const int first = std::clamp(firstPage, 1, pages);
    const int last = lastPage > 0 ? std::clamp(lastPage, first, pages) : pages;

    QPainter painter;
    if (!painter.begin(&device))
        throw EInOutError("Cannot start printing");
    for (int page = first - 1; page < last; ++page) {
        // The device already stands on a fresh page when painting begins, so a break is needed
        // only between pages.
        if (page > first - 1)
            device.newPage();
        painter.save();
        // The layout is one tall column. With a top margin of 100 and a body height of 1000, page
        // index 2 is moved by 100 - 2000, which brings its slice onto the body.
        painter.translate(body.left(), body.top() - page * body.height());
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // A line pushed to the next page starts exactly at this page's bottom
        // edge; the layout would still draw it (clipped away, but its text
        // would be in the file twice).
        ctx.clip = view.adjusted(0, 0, 0, -1);
        // Text without a colour of its own takes the palette's, which can be light on a dark
        // desktop.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, ctx);
        painter.restore();
        PaintDecoration(painter, paper, dpiX, dpiY, deco, page + 1);
    }
    if (!painter.end())
        throw EInOutError("Printing failed");
    return last - first + 1;
}

QByteArray WritePdf(const QTextDocument& doc, const PageDecoration& deco, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before its buffer is closed.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // PaintPages takes the device's width and height for the whole sheet, which holds only
        // without writer margins. Size, margins and resolution must be set before it runs, because
        // it derives its pixel measures from them: 25 mm are about 295 pixels at 300 dpi.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(deco.headerLeft);
        PaintPages(doc, writer, deco);
    }
    buffer.close();
    return bytes;
}

} // namespace korvane
