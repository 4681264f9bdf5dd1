// PDF export of the report: pagination, the header and the page number of
// every page, checked by reading the text back out of the written file.

#include "pdf_text.h"
#include "report_test_support.h"

#include "report/pagedoutput.h"
#include "report/textformatting.h"
#include "report/zellstf.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdio>

namespace korvane::test {
namespace {

// Drops all whitespace, so comparisons depend only on the visible characters: "Report listing" and
// "Reportlisting" compare equal.
QString NoSpace(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

class PdfExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt widgets need an application object before they are constructed.
        EnsureApplication();
        window = std::make_unique<TzelLstF>();
        window->Setup("Korvane", "1.25", "2021", 29);
        window->Initialize();
        // A listing long enough for several pages, with headings among the lines.
        char buf[128];
        for (int i = 1; i <= 400; ++i) {
            // True for i = 1, 91, 181, 271 and 361, so the listing has five headings and opens
            // with one.
            if (i % 90 == 1)
                window->add("@H..... Section " + std::to_string(i) + " .....");
            // The fields take 6 + 1 + 16 + 1 + 14 = 38 characters, well within buf.
            std::snprintf(buf, sizeof buf, "%6d %16.6f %14.4f", i, 1000.0 / i, 0.5 * i);
            window->add(buf);
        }
        // A fatal failure here keeps the test body from running without a directory to write to.
        ASSERT_TRUE(dir.isValid());
    }

    // Saves through the window and reads the bytes back. ASSERT macros need a void function, so a
    // file that does not open is reported with EXPECT and the caller then checks an empty array.
    QByteArray exportPdf()
    {
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        window->SavePdf(path);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
    std::unique_ptr<TzelLstF> window;
};

TEST_F(PdfExport, LongReportGivesSeveralPagesEachWithHeaderAndNumber)
{
    const QByteArray pdf = exportPdf();
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    const int pages = CountPdfPages(pdf);
    // 400 lines of 10-point text on A4 with 25 mm top and bottom margins.
    EXPECT_GE(pages, 6);
    EXPECT_LE(pages, 9);

    const auto text = ExtractPdfText(pdf);
    ASSERT_EQ(static_cast<int>(text.size()), pages);
    QString body;
    for (int i = 0; i < pages; ++i) {
        const QStringList& chunks = text[i].chunks;
        // Three chunks of page decoration plus at least one of body text; the indexes down to n -
        // 3 rely on it.
        ASSERT_GE(chunks.size(), 4) << "page " << i + 1;
        const qsizetype n = chunks.size();
        // The decoration is expected as the last three chunks of the page; whatever comes before
        // them is body text, collected below.
        EXPECT_EQ(NoSpace(chunks[n - 3]), QStringLiteral("Korvane")) << "page " << i + 1;
        EXPECT_EQ(NoSpace(chunks[n - 2]), QStringLiteral("Reportlisting")) << "page " << i + 1;
        EXPECT_EQ(NoSpace(chunks[n - 1]), QString::number(i + 1)) << "page " << i + 1;
        for (qsizetype c = 0; c < n - 3; ++c)
            body += chunks[c];
    }
    // Every line of the report once, in order: nothing lost or repeated at a page break.
    EXPECT_EQ(NoSpace(body), NoSpace(window->Editor()->toPlainText()));
}

TEST_F(PdfExport, PageCountFollowsTheLayout)
{
    PageDecoration deco;
    const int painted = [&] {
        const QByteArray pdf = WritePdf(*window->Editor()->document(), deco, QStringLiteral("t"));
        return CountPdfPages(pdf);
    }();
    // Adds 201 lines to the same document, so the second export must need more pages than the
    // first.
    window->add("@H..... more .....");
    for (int i = 0; i < 200; ++i)
        window->add("another line");
    const QByteArray longer = WritePdf(*window->Editor()->document(), deco, QStringLiteral("t"));
    EXPECT_GT(CountPdfPages(longer), painted);
}

TEST_F(PdfExport, EmptyReportGivesOnePage)
{
    window->Editor()->clear();
    EXPECT_EQ(CountPdfPages(exportPdf()), 1);
}

TEST_F(PdfExport, PicturesOfTheReportArePrinted)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    window->Editor()->moveCursor(QTextCursor::End);
    InsertPicture(*window->Editor(), image);
    // The search works on the raw file because a stream's dictionary stays uncompressed even when
    // its data is not.
    EXPECT_TRUE(exportPdf().contains("/Subtype /Image"));
}

TEST_F(PdfExport, PageRangeIsHonoured)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the bytes are read, so the PDF is finished by
        // then.
        QPdfWriter writer(&buffer);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        PageDecoration deco;
        deco.headerLeft = QStringLiteral("Korvane");
        EXPECT_EQ(PaintPages(*window->Editor()->document(), writer, deco, 2, 3), 2);
    }
    const auto text = ExtractPdfText(bytes);
    ASSERT_EQ(text.size(), 2u);
    // The numbers are those of the whole document, 2 and 3, rather than restarting at 1 for the
    // printed range.
    EXPECT_EQ(text[0].chunks.constLast(), QStringLiteral("2"));
    EXPECT_EQ(text[1].chunks.constLast(), QStringLiteral("3"));
}

TEST(PageNumber, FormatTakesTheNumber)
{
    PageDecoration deco;
    EXPECT_EQ(PageNumberText(deco, 7), QStringLiteral("7"));
    deco.pageNumberFormat = QStringLiteral("Page %d");
    EXPECT_EQ(PageNumberText(deco, 12), QStringLiteral("Page 12"));
}

} // namespace
} // namespace korvane::test
