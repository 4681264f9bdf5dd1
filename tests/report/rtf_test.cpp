// The report's RTF reader and writer: our own files read back as written,
// files of another word processor read with their text and basic
// formatting, and damaged files read without failing.

#include "report_test_support.h"
#include "common/test_support.h"

#include "model/ezel_exception.h"
#include "report/rtfreader.h"
#include "report/rtfwriter.h"
#include "report/textimages.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace korvane::test {
namespace {

// The default font of both the written and the read document, so that text whose format names no
// font comes out as Courier New 10 on either side of a comparison.
QFont ReportFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(10);
    return f;
}

std::unique_ptr<QTextDocument> NewDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(ReportFont());
    return doc;
}

// ReadRtf fills a document it is given, so each call starts from a new, empty one and nothing
// carries over between reads. An exception of the reader passes straight through to the test.
std::unique_ptr<QTextDocument> Read(const QByteArray& rtf)
{
    auto doc = NewDocument();
    ReadRtf(rtf, *doc);
    return doc;
}

QByteArray Fixture(const char* name)
{
    QFile f(QString::fromStdString(DataPath(std::string("rtf/") + name)));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. If the file cannot be opened, the failure is recorded with its name and the read
    // gives an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QTextCharFormat Run(const char* family, int points, bool bold = false)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QString::fromLatin1(family)});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// Columns 0 to 5 are red and 6 to 11 blue, so a picture with its colour channels swapped or its
// sides mirrored no longer compares equal.
QImage TwoColourImage()
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 6; x < 12; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255));
    return image;
}

// A report as the window writes it, plus everything the toolbar can add.
std::unique_ptr<QTextDocument> RichReport()
{
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    const QTextCharFormat line = Run("Courier New", 10);
    const QTextCharFormat heading = Run("Courier New", 14, true);
    // A new document already has one block, which no insertBlock call made, so its character
    // format is set here; the later blocks get theirs as the second argument of insertBlock.
    c.setBlockCharFormat(line);
    c.insertText(QStringLiteral("Korvane -- PLS of shape"), line);
    c.insertBlock(QTextBlockFormat(), line);
    c.insertBlock(QTextBlockFormat(), heading);
    c.insertText(QStringLiteral("..... Compute PLS ....."), heading);
    c.insertBlock(QTextBlockFormat(), line);
    c.insertText(QStringLiteral("    1      0.123456    12.3456"), line);

    c.insertBlock(QTextBlockFormat(), line);
    // Each run changes its own copy of the plain line format, so bold or a colour set for one
    // piece of text does not reach the next. It writes wherever the cursor stands, so it also
    // serves the paragraphs opened further down.
    auto run = [&](const QString& text, auto change) {
        QTextCharFormat f = line;
        change(f);
        c.insertText(text, f);
    };
    run(QStringLiteral("plain "), [](QTextCharFormat&) {});
    run(QStringLiteral("bold "), [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    run(QStringLiteral("italic "), [](QTextCharFormat& f) { f.setFontItalic(true); });
    run(QStringLiteral("under "), [](QTextCharFormat& f) { f.setFontUnderline(true); });
    run(QStringLiteral("struck "), [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    run(QStringLiteral("H"), [](QTextCharFormat&) {});
    run(QStringLiteral("2"), [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
    run(QStringLiteral("O x"), [](QTextCharFormat&) {});
    run(QStringLiteral("2"), [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    run(QStringLiteral(" Arial"), [](QTextCharFormat& f) {
        f.setFontFamilies(QStringList{QStringLiteral("Arial")});
        f.setFontPointSize(12);
    });

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred, line);
    run(QStringLiteral("red"), [](QTextCharFormat& f) { f.setForeground(QColor(200, 0, 0)); });
    run(QStringLiteral(" on yellow"), [](QTextCharFormat& f) {
        f.setForeground(QColor(0, 0, 128));
        f.setBackground(QColor(255, 255, 0));
    });

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    right.setLeftMargin(30);
    c.insertBlock(right, line);
    c.insertText(QStringLiteral("right, indented"), line);

    c.insertBlock(QTextBlockFormat(), line);
    // One string for the cases of the writer's escaping: letters inside and outside Windows-1252,
    // a character that takes two 16-bit units, the braces and backslash that RTF uses itself, a
    // tab and a no-break space.
    c.insertText(QString::fromUtf8("Ünïcödé α€ \U0001F600 {braces} back\\slash\ttab\u00A0nbsp"), line);

    c.insertBlock(QTextBlockFormat(), line);
    QTextImageFormat pict;
    // The picture lives in the document under the name AddDocumentImage returns, and the format
    // only refers to it. The size shown, 48 by 32, is four times the 12 by 8 pixels, so a reader
    // that used the pixel size would be noticed.
    pict.setName(AddDocumentImage(*doc, TwoColourImage()));
    pict.setWidth(48);
    pict.setHeight(32);
    c.insertImage(pict);
    c.insertText(QStringLiteral(" after the picture"), line);

    c.insertBlock(QTextBlockFormat(), line);
    c.insertText(QStringLiteral("see "), line);
    run(QStringLiteral("the site"), [](QTextCharFormat& f) {
        f.setAnchor(true);
        f.setAnchorHref(QStringLiteral("https://example.org/a?b=1&c=2"));
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
    });

    c.insertBlock(QTextBlockFormat(), line);
    // A line separator breaks the line inside the block, so the two words must come back as one
    // paragraph and not as two.
    c.insertText(QString(QStringLiteral("line")) + QChar(QChar::LineSeparator) + QStringLiteral("break"), line);
    // A report may end with an empty line.
    c.insertBlock(QTextBlockFormat(), line);
    return doc;
}

void ExpectSameLook(const QTextDocument& expected, const QTextDocument& actual)
{
    // The texts are asserted first, because the loops index both looks by the blocks and
    // characters of the expected one. A failed ASSERT leaves only this function; the calling test
    // goes on.
    const auto e = LookAt(expected), a = LookAt(actual);
    ASSERT_EQ(BlockTexts(actual), BlockTexts(expected));
    for (std::size_t b = 0; b < e.size(); ++b) {
        EXPECT_EQ(a[b].align, e[b].align) << "block " << b;
        EXPECT_EQ(a[b].leftMargin, e[b].leftMargin) << "block " << b;
        ASSERT_EQ(a[b].chars.size(), e[b].chars.size()) << "block " << b;
        for (std::size_t i = 0; i < e[b].chars.size(); ++i)
            EXPECT_EQ(Describe(a[b].chars[i]), Describe(e[b].chars[i])) << "block " << b << " char " << i;
    }
}

// The images of a document in order.
std::vector<std::pair<QImage, QSizeF>> Images(const QTextDocument& doc)
{
    std::vector<std::pair<QImage, QSizeF>> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                out.emplace_back(DocumentImage(doc, f.name()), QSizeF(f.width(), f.height()));
            }
    return out;
}

class Rtf : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(Rtf, ReportRoundTripKeepsTextFormattingAndPictures)
{
    const auto original = RichReport();
    const QByteArray rtf = WriteRtf(*original);
    const auto back = Read(rtf);
    ExpectSameLook(*original, *back);

    const auto images = Images(*back);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].second, QSizeF(48, 32));
    // QImage takes images of different pixel formats as unequal, and a decoded picture need not
    // come back in the format it was drawn in, so it is converted to RGB32 first.
    EXPECT_EQ(images[0].first.convertToFormat(QImage::Format_RGB32), TwoColourImage());
}

TEST_F(Rtf, WritingWhatWasReadGivesTheSameFile)
{
    // Comparing bytes goes further than ExpectSameLook: whatever the look leaves out, such as the
    // order of the font and colour tables, must also settle after one write and read.
    const QByteArray once = WriteRtf(*RichReport());
    EXPECT_EQ(WriteRtf(*Read(once)), once);
}

TEST_F(Rtf, WrittenFileIsPlainAsciiWithUnicodeEscapes)
{
    const QByteArray rtf = WriteRtf(*RichReport());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    // Where char is signed, the byte 0xE9 is -23 and would pass a plain comparison with 0x80; the
    // cast makes it 233.
    for (char ch : rtf)
        ASSERT_TRUE(static_cast<unsigned char>(ch) < 0x80);
    EXPECT_TRUE(rtf.contains("\\u233\\'e9"));       // é with its Windows-1252 byte
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?")); // a character beyond 16 bits: two units
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    EXPECT_TRUE(rtf.contains("HYPERLINK \"https://example.org/a?b=1&c=2\""));
    EXPECT_TRUE(rtf.contains("Courier New;"));
}

TEST_F(Rtf, ListsAreWrittenAsParagraphsWithTheirMarks)
{
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("first"));
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    // createList makes the current block the first item, and insertBlock copies that block's
    // format, list included, so the second text becomes item 2 without another call.
    c.createList(numbered);
    c.insertBlock();
    c.insertText(QStringLiteral("second"));
    const auto back = Read(WriteRtf(*doc));
    EXPECT_EQ(BlockTexts(*back), (QStringList{QStringLiteral("1.\tfirst"), QStringLiteral("2.\tsecond")}));
    // The text after the number starts at the item's indent.
    const QTextBlockFormat item = back->firstBlock().blockFormat();
    ASSERT_EQ(item.tabPositions().size(), 1);
    EXPECT_DOUBLE_EQ(item.tabPositions()[0].position, item.leftMargin());
    // A negative first-line indent makes the hanging layout: the number starts left of the margin,
    // and the tab stop at the margin carries the text back to where the following lines start.
    EXPECT_LT(item.textIndent(), 0);
}

// ---- files written by LibreOffice -------------------------------------------

TEST_F(Rtf, LibreOfficeFormattingFile)
{
    const auto doc = Read(Fixture("lo_formatting.rtf"));
    const QStringList expected = {
        QStringLiteral("Heading One"),
        QStringLiteral("Plain text, bold text, italic text, underlined text and struck text."),
        QStringLiteral("Red words and yellow background."),
        QStringLiteral("H2O and x2."),
        QString::fromUtf8("Accents: café naïve Zürich señor Ørsted Łódź € — α β γ"),
        QStringLiteral("Centred line"),
        QStringLiteral("Right line"),
        QStringLiteral("Heading Two"),
        QStringLiteral("Mono spaced 1.234"),
    };
    ASSERT_EQ(BlockTexts(*doc), expected);
    const auto look = LookAt(*doc);

    const CharLook& h1 = look[0].chars[0];
    EXPECT_TRUE(h1.bold);
    // Sizes are compared in half-points, the unit of RTF's \fs, so 48 is 24 pt here and 36 is 18
    // pt for the second heading.
    EXPECT_EQ(h1.halfPoints, 48);
    EXPECT_EQ(h1.family, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(look[7].chars[0].halfPoints, 36);

    const QString& p = expected[1];
    auto at = [&](int block, const QString& word) { return look[block].chars[expected[block].indexOf(word)]; };
    EXPECT_FALSE(at(1, QStringLiteral("Plain")).bold);
    EXPECT_EQ(at(1, QStringLiteral("Plain")).halfPoints, 24);
    EXPECT_TRUE(at(1, QStringLiteral("bold")).bold);
    EXPECT_TRUE(at(1, QStringLiteral("italic")).italic);
    EXPECT_FALSE(at(1, QStringLiteral("italic")).bold);
    EXPECT_TRUE(at(1, QStringLiteral("underlined")).underline);
    EXPECT_TRUE(at(1, QStringLiteral("struck")).strike);
    EXPECT_FALSE(at(1, QStringLiteral(" and s")).underline) << p.toStdString();

    EXPECT_EQ(at(2, QStringLiteral("Red")).fg, qRgb(255, 0, 0));
    EXPECT_EQ(at(2, QStringLiteral("yellow")).bg, qRgb(255, 255, 0));
    // Zero stands for no background. It cannot be mistaken for black, since qRgb sets the alpha
    // byte and gives 0xFF000000 for that.
    EXPECT_EQ(at(2, QStringLiteral(" and")).bg, 0u);

    EXPECT_EQ(look[3].chars[1].vshift, -1); // H2O
    EXPECT_EQ(look[3].chars[0].vshift, 0);
    EXPECT_EQ(look[3].chars[expected[3].indexOf(QStringLiteral("x2")) + 1].vshift, 1);

    EXPECT_EQ(look[5].align, Qt::AlignHCenter);
    EXPECT_EQ(look[6].align, Qt::AlignRight);
    EXPECT_EQ(look[8].chars[0].family, QStringLiteral("Courier New"));
    EXPECT_EQ(look[8].chars[0].halfPoints, 20);
}

TEST_F(Rtf, LibreOfficeTableAndListFile)
{
    const auto doc = Read(Fixture("lo_table_list.rtf"));
    const QString bullet = QString(QChar(0x2022)) + u'\t';
    // Each table row is read as one paragraph with a tab between its cells. Bullets and numbers
    // appear as text with a tab after them, and the blank in front of the numbers is kept.
    const QStringList expected = {
        QStringLiteral("Before the table."), QStringLiteral("Name\tValue"), QStringLiteral("alpha\t1.5"),
        QStringLiteral("beta\t2.25"),        QStringLiteral("Between."),    bullet + QStringLiteral("First item"),
        bullet + QStringLiteral("Second item"), QStringLiteral(" 1.\tOne"),  QStringLiteral(" 2.\tTwo"),
        QStringLiteral("After the lists."),
    };
    EXPECT_EQ(BlockTexts(*doc), expected);
    // List items keep their hanging indent (709 twips), and the tab after the
    // bullet goes to it.
    EXPECT_EQ(LookAt(*doc)[5].leftMargin, 47);
    const QList<QTextOption::Tab> tabs = doc->findBlockByNumber(5).blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    // At 1440 twips and 96 pixels to the inch, 15 twips make a pixel, so the tab stands at 709 /
    // 15 = 47.27. The margin above is compared as the whole number 47, while the tab keeps its
    // fraction.
    EXPECT_NEAR(tabs[0].position, 709 / 15.0, 1e-9);
}

TEST_F(Rtf, LibreOfficePictureAndLinkFile)
{
    const auto doc = Read(Fixture("lo_picture_link.rtf"));
    const QStringList expected = {
        QStringLiteral("Picture: ") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" end."),
        QStringLiteral("Visit the example site today."),
        QStringLiteral("Tab separated words and a line") + QChar(QChar::LineSeparator) + QStringLiteral("break."),
    };
    ASSERT_EQ(BlockTexts(*doc), expected);

    const auto images = Images(*doc);
    ASSERT_EQ(images.size(), 1u); // the PNG; the metafile copy for old readers is skipped
    EXPECT_EQ(images[0].second, QSizeF(48, 32));
    EXPECT_EQ(images[0].first.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(images[0].first.pixelColor(11, 7), QColor(0, 0, 255));

    const auto look = LookAt(*doc);
    const int link = expected[1].indexOf(QStringLiteral("the example"));
    EXPECT_EQ(look[1].chars[link].href, QStringLiteral("https://example.org/page"));
    EXPECT_TRUE(look[1].chars[link].underline);
    // The words before and after the link carry no address, which shows that it begins and ends
    // with the field's own text.
    EXPECT_TRUE(look[1].chars[0].href.isEmpty());
    EXPECT_TRUE(look[1].chars[expected[1].indexOf(QStringLiteral("today"))].href.isEmpty());
}

// ---- the language itself ----------------------------------------------------

struct TextCase {
    const char* rtf;
    const char* text; // UTF-8; paragraphs joined with "\n"
};

// GoogleTest finds this function by its argument type and uses it to print a failing case as its
// RTF source rather than as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.rtf; }

class RtfText : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_P(RtfText, GivesText)
{
    const auto doc = Read(QByteArray(GetParam().rtf));
    EXPECT_EQ(BlockTexts(*doc).join(u'\n'), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfText,
    ::testing::Values(
        TextCase{"{\\rtf1 Hello}", "Hello"},
        TextCase{"{\\rtf1\\ansi caf\\'e9 \\'80\\'96\\'93}", "café €–“"},
        TextCase{"{\\rtf1 \\u233?x}", "éx"},
        TextCase{"{\\rtf1\\uc2 a\\u233 XYb}", "aéb"},
        TextCase{"{\\rtf1\\uc0 \\u233 c}", "éc"},
        TextCase{"{\\rtf1 {\\uc2 \\u233 ab}c \\u233?}", "éc é"},
        TextCase{"{\\rtf1 \\u8226\\'95\\tab x}", "•\tx"},
        TextCase{"{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600"},
        TextCase{"{\\rtf1 a\\tab b\\line c\\par d}", "a\tb\u2028c\nd"},
        TextCase{"{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
        TextCase{"{\\rtf1 x\\~y\\_z\\-w}", "x\u00A0y\u2011zw"},
        TextCase{"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}", "—–•‘’“”"},
        TextCase{"{\\rtf1 {\\*\\unknown hidden}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}shown}", "shown"},
        TextCase{"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}text}", "text"},
        TextCase{"{\\rtf1 a{\\v hidden}b}", "ab"},
        TextCase{"{\\rtf1 one\\par two\\par }", "one\ntwo"},
        TextCase{"{\\rtf1 one\\par\\par }", "one\n"},
        TextCase{"{\\rtf1 a\\\nb}", "a\nb"},
        TextCase{"{\\rtf1 in}out", "in"},
        TextCase{"{\\rtf1 \\trowd\\cellx100\\cellx200 a\\cell\\cell c\\cell\\row after}", "a\t\tc\nafter"},
        TextCase{"{\\rtf1 {\\pict\\wmetafile8 0100}x}", "x"},
        TextCase{"{\\rtf1 {\\header head}{\\footnote note}body}", "body"},
        // damaged files
        TextCase{"{\\rtf1 abc", "abc"},
        TextCase{"{\\rtf1 abc}}}}", "abc"},
        TextCase{"{\\rtf1 \\fs99999999999999999999 big}", "big"},
        TextCase{"{\\rtf1 \\u99999999999 ?x}", "x"},
        TextCase{"{\\rtf1 \\bin99999999 abc}", ""},
        TextCase{"{\\rtf1 x\\'", "x"},
        TextCase{"{\\rtf1 x\\'4", "x"},
        TextCase{"{\\rtf1 x\\", "x"},
        TextCase{"{\\rtf1 {\\pict\\pngblip 89504e47", ""},
        TextCase{"{\\rtf1 {\\colortbl;\\red999\\green-5\\blue300;}\\cf1 c\\cf99 d\\cf-3 e}", "cde"},
        TextCase{"{\\rtf1 {\\fonttbl{\\f0 A;}}\\f5 x\\f-1 y}", "xy"},
        TextCase{"{\\rtf1 \\li99999999\\fi-99999999\\sb-5 x\\par}", "x"},
        TextCase{"{\\rtf1 \\uc99999 \\u65 abc}", "A"},
        TextCase{"{\\rtf1 \\*\\*\\* x}", " x"}, // a blank after a symbol is text
        TextCase{"{\\rtf1 {\\field{\\*\\fldinst}{\\fldrslt}}{\\fldrslt r}{\\fldinst i}}", "r"}));

TEST_F(Rtf, HyperlinkFieldWithBookmark)
{
    // Four backslashes here are two in the RTF and one in the field instruction. The \l switch
    // names a bookmark, which is joined to the address with #, while the \o tip must not show up
    // in the address.
    const auto doc =
        Read("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x.org/p\" \\\\l \"sec\" \\\\o \"tip\"}{\\fldrslt link}}}");
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("link"));
    EXPECT_EQ(FormatAt(*doc, 0, 0).anchorHref(), QStringLiteral("http://x.org/p#sec"));
}

TEST_F(Rtf, VeryLongControlWordIsIgnored)
{
    const QByteArray rtf = "{\\rtf1 \\" + QByteArray(1000, 'b') + " y}";
    EXPECT_EQ(Read(rtf)->toPlainText(), QStringLiteral("y"));
}

TEST_F(Rtf, DeepNestingIsSkippedNotFollowed)
{
    // Deep enough to exhaust the stack of a reader that called itself for each group. The skipped
    // groups still have to be counted, or a closing brace among them would end the outer group and
    // the text after them would be lost.
    const int depth = 100000;
    const QByteArray rtf = "{\\rtf1 before" + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + " after}";
    const QString text = Read(rtf)->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("before")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("after")));
    EXPECT_FALSE(text.contains(QStringLiteral("deep")));
}

TEST_F(Rtf, HugeSizesAreBounded)
{
    // Taken as it stands, \fs99999999 would be about 50 million points. The picture has no data,
    // one huge and one negative size, and must not stop the read.
    const auto doc = Read("{\\rtf1 \\fs99999999 a{\\pict\\pngblip\\picwgoal999999999\\pichgoal-5 }}");
    EXPECT_LE(FormatAt(*doc, 0, 0).fontPointSize(), 1638.0);
}

TEST_F(Rtf, NotRtfIsRefusedAndTheDocumentKept)
{
    auto doc = NewDocument();
    // The text put in first shows when the check happens: input without the RTF opening has to be
    // refused before anything in the document is cleared.
    doc->setPlainText(QStringLiteral("kept"));
    EXPECT_THROW(ReadRtf("plain text, not rich text", *doc), EInOutError);
    EXPECT_THROW(ReadRtf("", *doc), EInOutError);
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(LooksLikeRtf("\xEF\xBB\xBF \r\n{\\rtf1}"));
}

// Damaged copies of real files -- cut, bytes changed, braces and backslashes
// thrown in -- must read without failing. KORVANE_TEST_SEED picks another set.
TEST_F(Rtf, DamagedFilesNeverFail)
{
    const char* seedText = std::getenv("KORVANE_TEST_SEED");
    // With no seed given the same damage is made on every run, so a failure can be repeated; a
    // setting that is no number counts as 0. Failures print the seed and the round.
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20210u;
    std::mt19937 rng(seed);
    const std::vector<QByteArray> sources = {WriteRtf(*RichReport()), Fixture("lo_formatting.rtf"),
                                             Fixture("lo_table_list.rtf"), Fixture("lo_picture_link.rtf")};
    const char noise[] = "{}\\\\\\'*0123456789-;uc bin par pict ";
    for (int round = 0; round < 240; ++round) {
        QByteArray data = sources[round % sources.size()];
        std::uniform_int_distribution<int> kind(0, 3);
        const int edits = 1 + round % 8;
        for (int e = 0; e < edits && data.size() > 8; ++e) {
            // Made again for each edit because the size changes. Starting at 6 spares the leading
            // {\rtf1, so the input is still taken for RTF and not refused with an exception; the
            // loop's check on more than 8 bytes keeps the range from being empty.
            std::uniform_int_distribution<qsizetype> at(6, data.size() - 1);
            switch (kind(rng)) {
            case 0: data.truncate(at(rng)); break;
            case 1: data[at(rng)] = static_cast<char>(rng() & 0xFF); break;
            // sizeof counts the closing zero byte of the string, which the - 1 leaves out of the
            // choice.
            case 2: data.insert(at(rng), noise[rng() % (sizeof noise - 1)]); break;
            default: data.remove(at(rng), 1 + rng() % 40); break;
            }
        }
        auto doc = NewDocument();
        EXPECT_NO_THROW(ReadRtf(data, *doc)) << "seed " << seed << " round " << round;
        // No character of the text may cost less than one byte of input, which catches a reader
        // that repeats or invents text. The 1 is for the final paragraph mark, which Qt counts
        // even in an empty document.
        EXPECT_LE(doc->characterCount(), data.size() + 1) << "seed " << seed << " round " << round;
    }
}

} // namespace
} // namespace korvane::test
