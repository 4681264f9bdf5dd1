/*
 * Turns a QTextDocument into one RTF byte string in two walks over its blocks. The first resolves
 * each block and fragment format into a RunStyle and collects the font names and colours, because
 * RTF wants both tables ahead of the text that refers to them by index. The second writes the
 * blocks in document order: paragraph settings, a base character style, then the fragments as
 * braced groups. Both walks resolve styles through the same function, or a run could refer to a
 * font or colour that the tables lack.
 */
#include "report/rtfwriter.h"

#include "report/cp1252.h"
#include "report/textimages.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// One screen pixel of the document layout is 1/96 inch; RTF measures in
// twips (1/1440 inch).
constexpr double kTwipsPerPixel = 15.0;

// Rounds to the nearest twip: 40 pixels give 600, and 0.75 pixel (11.25) gives 11.
int Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwipsPerPixel)); }

// The character properties of one run, resolved against the document's font.
struct RunStyle {
    QString family;
    // The unit of \fs; 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int vshift = 0; // -1 subscript, +1 superscript
    QColor fg, bg;  // invalid = automatic
};

RunStyle ResolveStyle(const QTextCharFormat& fmt, const QFont& defaultFont)
{
    RunStyle s;
    // resolve() fills in what the format leaves unset, so a fragment without a font of its own
    // gets the document's.
    const QFont f = fmt.font().resolve(defaultFont);
    s.family = f.family();
    double pt = f.pointSizeF();
    // A font sized in pixels reports no positive point size. At 96 pixels per inch a pixel is 0.75
    // pt, so 16 pixels become 12 pt.
    if (pt <= 0 && f.pixelSize() > 0)
        pt = f.pixelSize() * 0.75;
    if (pt <= 0)
        pt = 12;
    // Half points keep 10.5 pt exact (21). The bounds limit the size to 1 to 1638 pt.
    s.halfPoints = std::clamp(static_cast<int>(std::lround(pt * 2)), 2, 3276);
    s.bold = f.bold();
    s.italic = f.italic();
    s.underline = f.underline() || fmt.underlineStyle() != QTextCharFormat::NoUnderline;
    s.strike = f.strikeOut();
    if (fmt.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s.vshift = -1;
    else if (fmt.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s.vshift = 1;
    if (fmt.hasProperty(QTextFormat::ForegroundBrush) && fmt.foreground().style() != Qt::NoBrush)
        s.fg = fmt.foreground().color();
    // RTF colours have no alpha, so a fully transparent background would come out solid; it counts
    // as none.
    if (fmt.hasProperty(QTextFormat::BackgroundBrush) && fmt.background().style() != Qt::NoBrush &&
        fmt.background().color().alpha() != 0)
        s.bg = fmt.background().color();
    return s;
}

// One object serves one run(): the tables and the output only grow and are not reset.
class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& doc) : doc_(doc), defaultFont_(doc.defaultFont()) {}

    QByteArray run()
    {
        // Must come first: the table indexes written into the body are fixed here.
        collectTables();
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deftab720\n";
        writeFontTable();
        writeColorTable();
        out_ += "{\\*\\generator Korvane;}\n";
        // A4 with the margins of the program's PDF pages (20 pt sides, 50 pt top and bottom).
        out_ += "\\paperw11906\\paperh16838\\margl400\\margr400\\margt1000\\margb1000\\sectd\n";
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next())
            writeBlock(b);
        out_ += "}\n";
        return out_;
    }

private:
    // A position in these lists becomes the index in the written table, so entries are appended
    // and never moved. Colours are compared without alpha, so two that differ only in alpha share
    // an entry.
    void noteStyle(const RunStyle& s)
    {
        if (!fonts_.contains(s.family))
            fonts_.append(s.family);
        for (const QColor& c : {s.fg, s.bg})
            if (c.isValid() && !colors_.contains(c.rgb()))
                colors_.append(c.rgb());
    }

    void collectTables()
    {
        // The default font goes first to get index 0, the one that \deff0 names.
        fonts_.append(defaultFont_.family());
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            // The paragraph mark uses the block's own format, so its font and colours need entries
            // even if no fragment has them.
            noteStyle(ResolveStyle(b.charFormat(), defaultFont_));
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid())
                    noteStyle(ResolveStyle(it.fragment().charFormat(), defaultFont_));
        }
    }

    void writeFontTable()
    {
        out_ += "{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            // The font actually used for the name ("Courier New" may be an alias).
            const bool fixed = QFontInfo(QFont(fonts_[i])).fixedPitch();
            out_ += "{\\f" + QByteArray::number(i) + (fixed ? "\\fmodern\\fprq1" : "\\fnil\\fprq2") +
                    "\\fcharset0 ";
            // Escaped like body text, since a brace in a font name would unbalance the table.
            appendText(fonts_[i]);
            out_ += ";}";
        }
        out_ += "}\n";
    }

    void writeColorTable()
    {
        // Entry 0 stays empty: the automatic colour.
        out_ += "{\\colortbl;";
        for (QRgb c : colors_)
            out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                    "\\blue" + QByteArray::number(qBlue(c)) + ";";
        out_ += "}\n";
    }

    // The +1 skips the automatic entry: the first collected colour is index 1. A colour not found
    // (-1) also ends up as 0, automatic.
    int colorIndex(const QColor& c) const { return c.isValid() ? colors_.indexOf(c.rgb()) + 1 : 0; }

    // A bold 10 pt run in the second font without colours gives \f1\fs20\b. The result has no
    // delimiter at its end; the caller adds the space that closes the last control word.
    QByteArray styleWords(const RunStyle& s) const
    {
        QByteArray w = "\\f" + QByteArray::number(std::max(0, int(fonts_.indexOf(s.family)))) + "\\fs" +
                       QByteArray::number(s.halfPoints);
        if (s.bold)
            w += "\\b";
        if (s.italic)
            w += "\\i";
        if (s.underline)
            w += "\\ul";
        if (s.strike)
            w += "\\strike";
        if (s.vshift < 0)
            w += "\\sub";
        else if (s.vshift > 0)
            w += "\\super";
        if (s.fg.isValid())
            w += "\\cf" + QByteArray::number(colorIndex(s.fg));
        if (s.bg.isValid())
            w += "\\highlight" + QByteArray::number(colorIndex(s.bg));
        return w;
    }

    // The block must belong to a list. U+2022 has the Windows-1252 byte 95 (hex) as its fallback;
    // the other two bullets use a question mark.
    static QByteArray listMarker(const QTextBlock& b)
    {
        const QTextList* list = b.textList();
        switch (list->format().style()) {
        case QTextListFormat::ListDisc: return QByteArray("\\u8226\\'95");
        case QTextListFormat::ListCircle: return QByteArray("\\u9702?");
        case QTextListFormat::ListSquare: return QByteArray("\\u9642?");
        default: break;
        }
        QByteArray ascii;
        // Numbered items use Qt's own label, such as "3.". It goes out without escaping, so RTF's
        // special characters and everything outside printable ASCII are dropped here.
        for (QChar c : list->itemText(b))
            if (c.unicode() < 0x80 && c.unicode() >= 0x20 && c != u'\\' && c != u'{' && c != u'}')
                ascii += char(c.unicode());
        return ascii;
    }

    void writeBlock(const QTextBlock& b)
    {
        const QTextBlockFormat bf = b.blockFormat();
        // \pard resets the paragraph settings, so zero values below can be left out without
        // inheriting from the paragraph before.
        out_ += "\\pard";
        switch (bf.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: out_ += "\\qc"; break;
        case Qt::AlignRight: out_ += "\\qr"; break;
        case Qt::AlignJustify: out_ += "\\qj"; break;
        default: out_ += "\\ql"; break;
        }
        double left = bf.leftMargin() + bf.indent() * doc_.indentWidth();
        double first = bf.textIndent();
        const QTextList* list = b.textList();
        if (list) {
            // Qt keeps a list's indent in the list format, apart from the block's. With an indent
            // width of 40 pixels, list indent 1 gives \li600 and \fi-300, so the marker hangs left
            // of the text.
            left += list->format().indent() * doc_.indentWidth();
            first = -doc_.indentWidth() / 2;
        }
        if (left != 0)
            out_ += "\\li" + QByteArray::number(Twips(left));
        if (first != 0)
            out_ += "\\fi" + QByteArray::number(Twips(first));
        if (bf.rightMargin() != 0)
            out_ += "\\ri" + QByteArray::number(Twips(bf.rightMargin()));
        if (bf.topMargin() != 0)
            out_ += "\\sb" + QByteArray::number(Twips(bf.topMargin()));
        if (bf.bottomMargin() != 0)
            out_ += "\\sa" + QByteArray::number(Twips(bf.bottomMargin()));
        QList<QTextOption::Tab> tabs = bf.tabPositions();
        if (list && tabs.isEmpty())
            tabs.append(QTextOption::Tab(left, QTextOption::LeftTab)); // the text after the bullet
        for (const QTextOption::Tab& t : tabs)
            out_ += "\\tx" + QByteArray::number(Twips(t.position));
        // The paragraph mark carries the block's own character format, which
        // sets the height of an empty line.
        out_ += "\\plain" + styleWords(ResolveStyle(b.charFormat(), defaultFont_)) + " ";
        if (list)
            out_ += "{" + listMarker(b) + "\\tab}";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                writeFragment(frag);
        }
        out_ += "\\par\n";
    }

    void writeFragment(const QTextFragment& frag)
    {
        const QTextCharFormat fmt = frag.charFormat();
        if (fmt.isImageFormat()) {
            // Neighbouring pictures of equal format share a fragment, with one placeholder
            // character for each, so the picture is written once per placeholder.
            for (QChar c : frag.text())
                if (c == QChar::ObjectReplacementCharacter)
                    writePicture(fmt.toImageFormat());
            return;
        }
        const bool link = fmt.isAnchor() && !fmt.anchorHref().isEmpty();
        if (link) {
            QString href = fmt.anchorHref();
            // A quote would end the field's quoted argument early; %22 is its percent-encoded
            // form.
            href.replace(u'"', QStringLiteral("%22"));
            out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
            appendText(href);
            out_ += "\"}}{\\fldrslt";
        }
        out_ += "{" + styleWords(ResolveStyle(fmt, defaultFont_)) + " ";
        appendText(frag.text());
        out_ += "}";
        // Closes \fldrslt and \field, left open above so that the run becomes the link's visible
        // text.
        if (link)
            out_ += "}}";
    }

    void writePicture(const QTextImageFormat& fmt)
    {
        // A picture that is not found or cannot be encoded is left out, and the text goes on.
        const QImage image = DocumentImage(doc_, fmt.name());
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        // A size in the format wins. Otherwise an image 200 pixels wide at ratio 2 is shown 100
        // pixels wide, which is 1500 twips.
        const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
        const double w = fmt.width() > 0 ? fmt.width() : image.width() / dpr;
        const double h = fmt.height() > 0 ? fmt.height() : image.height() / dpr;
        out_ += "{\\*\\shppict{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(Twips(w)) +
                "\\pichgoal" + QByteArray::number(Twips(h)) + "\n";
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out_ += hex.mid(i, 128) + "\n";
        out_ += "}}";
    }

    // Text with RTF's special characters escaped; everything beyond ASCII as
    // \uN followed by its Windows-1252 byte (or "?") for older readers.
    void appendText(const QString& text)
    {
        for (QChar qc : text) {
            const char16_t c = qc.unicode();
            switch (c) {
            case u'\\': out_ += "\\\\"; continue;
            case u'{': out_ += "\\{"; continue;
            case u'}': out_ += "\\}"; continue;
            case u'\t': out_ += "\\tab "; continue;
            case 0x2028: out_ += "\\line "; continue;
            case 0x00A0: out_ += "\\~"; continue;
            case 0x00AD: out_ += "\\-"; continue;
            case 0x2011: out_ += "\\_"; continue;
            case 0xFFFC: continue;
            default: break;
            }
            if (c < 0x20)
                continue;
            if (c < 0x80) {
                out_ += char(c);
                continue;
            }
            const int signedUnit = c > 32767 ? int(c) - 65536 : int(c);
            out_ += "\\u" + QByteArray::number(signedUnit);
            const int b = UnicodeToCp1252(c);
            if (b >= 0)
                out_ += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            else
                out_ += "?";
        }
    }

    // Held by reference, so the document must outlive the writer.
    const QTextDocument& doc_;
    QFont defaultFont_;
    QStringList fonts_;
    QList<QRgb> colors_;
    QByteArray out_;
};

} // namespace

QByteArray WriteRtf(const QTextDocument& doc) { return RtfWriter(doc).run(); }

} // namespace korvane
