/*
 * Recovers the drawn text of a PDF page by page, so that tests can compare it with what was meant
 * to be printed. The file is first split into numbered objects; the page tree then gives the
 * pages, and each page leads by object references to its fonts and its content stream. Streams are
 * inflated where needed, each font's CMap turns glyph codes into characters, and the content is
 * scanned for text objects. A reference that cannot be followed ends in empty data rather than an
 * error. Counting pages needs none of this and searches the raw bytes.
 */
#include "pdf_text.h"

#include <QMap>
#include <QRegularExpression>

namespace korvane::test {

namespace {

using Objects = QMap<int, QByteArray>;

// Maps object number to object body, for generation 0 only. Latin-1 turns each byte into one
// character and back, so binary stream data survives the trip through QString.
Objects ParseObjects(const QByteArray& pdf)
{
    Objects objects;
    static const QRegularExpression re(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\s*(.*?)endobj"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromLatin1(pdf);
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        objects[m.captured(1).toInt()] = m.captured(2).toLatin1();
    }
    return objects;
}

QByteArray Dictionary(const QByteArray& object)
{
    const qsizetype s = object.indexOf("stream");
    return s < 0 ? object : object.left(s);
}

QByteArray StreamData(const QByteArray& object)
{
    qsizetype s = object.indexOf("stream");
    const qsizetype e = object.lastIndexOf("endstream");
    if (s < 0 || e < 0)
        return {};
    // Skips the six letters of "stream" and then one line end, CRLF or LF, which does not belong
    // to the data.
    s += 6;
    if (object.mid(s, 2) == "\r\n")
        s += 2;
    else if (object.mid(s, 1) == "\n")
        s += 1;
    QByteArray data = object.mid(s, e - s);
    if (Dictionary(object).contains("/FlateDecode")) {
        // qUncompress wants the expected size in front of zlib's stream.
        const quint32 hint = quint32(std::min<qsizetype>(data.size() * 64 + 1024, 64 << 20));
        QByteArray prefixed;
        // The size goes in big-endian: 100 bytes of data give 100 * 64 + 1024 = 7424, written as
        // 00 00 1D 00. The hint is capped at 64 MiB.
        prefixed.append(char(hint >> 24)).append(char(hint >> 16)).append(char(hint >> 8)).append(char(hint));
        data = qUncompress(prefixed + data);
    }
    return data;
}

// Finds an indirect reference: with the key "/Contents", "/Contents 12 0 R" gives 12. The result
// -1 matches no object, so a lookup with it yields an empty array.
int Ref(const QByteArray& dict, const char* key)
{
    const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral("\\s+(\\d+) 0 R"));
    const auto m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QMap<int, QString> ParseCMap(const QByteArray& cmap)
{
    QMap<int, QString> map;
    const QString text = QString::fromLatin1(cmap);
    // Each four hex digits are one UTF-16 unit, so one code can stand for several characters:
    // 00660069 becomes "fi".
    auto hexChar = [](const QString& hex) {
        QString s;
        for (int i = 0; i + 4 <= hex.size(); i += 4)
            s += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
        return s;
    };
    static const QRegularExpression charRe(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression rangeRe(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    // Splitting at "beginbf" leaves the mapping sections starting with "range" or "char"; a piece
    // that starts with neither is skipped.
    for (const QString& section : text.split(QStringLiteral("beginbf"))) {
        if (section.startsWith(QStringLiteral("range"))) {
            const QString body = section.left(section.indexOf(QStringLiteral("endbfrange")));
            for (auto it = rangeRe.globalMatch(body); it.hasNext();) {
                const auto m = it.next();
                const int lo = m.captured(1).toInt(nullptr, 16), hi = m.captured(2).toInt(nullptr, 16);
                const QString dst = m.captured(3);
                if (dst.startsWith(u'[')) {
                    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]+)>"));
                    // The array form lists a target for each code from lo; the loop ends at
                    // whichever runs out first, the list or the range.
                    int code = lo;
                    for (auto j = item.globalMatch(dst); j.hasNext() && code <= hi; ++code)
                        map[code] = hexChar(j.next().captured(1));
                } else {
                    // The single form counts up from its start: <0003> <0005> <0041> maps 3, 4 and
                    // 5 to A, B and C.
                    const int first = dst.mid(1, dst.size() - 2).toInt(nullptr, 16);
                    for (int code = lo; code <= hi; ++code)
                        map[code] = QString(QChar(char16_t(first + code - lo)));
                }
            }
        } else if (section.startsWith(QStringLiteral("char"))) {
            const QString body = section.left(section.indexOf(QStringLiteral("endbfchar")));
            for (auto it = charRe.globalMatch(body); it.hasNext();) {
                const auto m = it.next();
                map[m.captured(1).toInt(nullptr, 16)] = hexChar(m.captured(2));
            }
        }
    }
    return map;
}

} // namespace

int CountPdfPages(const QByteArray& pdf)
{
    // The lookahead keeps the /Pages nodes of the page tree out of the count.
    static const QRegularExpression re(QStringLiteral("/Type\\s*/Page(?![s])"));
    int n = 0;
    for (auto it = re.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++n;
    return n;
}

std::vector<PdfPageText> ExtractPdfText(const QByteArray& pdf)
{
    std::vector<PdfPageText> pages;
    if (!pdf.startsWith("%PDF-"))
        return pages;
    const Objects objects = ParseObjects(pdf);
    // Page order: the /Kids of the page tree.
    QList<int> kids;
    for (const QByteArray& o : objects) {
        const QByteArray dict = Dictionary(o);
        if (!dict.contains("/Type /Pages"))
            continue;
        static const QRegularExpression kidsRe(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
        static const QRegularExpression refRe(QStringLiteral("(\\d+) 0 R"));
        const auto m = kidsRe.match(QString::fromLatin1(dict));
        for (auto it = refRe.globalMatch(m.captured(1)); it.hasNext();)
            kids << it.next().captured(1).toInt();
    }
    for (int pageNum : kids) {
        const QByteArray page = Dictionary(objects.value(pageNum));
        const QByteArray resources = Dictionary(objects.value(Ref(page, "/Resources")));
        // Font resource names to their Unicode maps.
        QMap<QString, QMap<int, QString>> fonts;
        static const QRegularExpression fontRe(QStringLiteral("/(F\\d+)\\s+(\\d+) 0 R"));
        for (auto it = fontRe.globalMatch(QString::fromLatin1(resources)); it.hasNext();) {
            const auto m = it.next();
            const QByteArray font = Dictionary(objects.value(m.captured(2).toInt()));
            fonts[m.captured(1)] = ParseCMap(StreamData(objects.value(Ref(font, "/ToUnicode"))));
        }
        PdfPageText text;
        const QString content = QString::fromLatin1(StreamData(objects.value(Ref(page, "/Contents"))));
        // Four alternatives, told apart below by the group that matched: start of text, end of
        // text, font selection and a hex string being shown.
        static const QRegularExpression tokenRe(
            QStringLiteral("(\\bBT\\b)|(\\bET\\b)|/(F\\d+)\\s+[\\d.]+\\s+Tf|<([0-9A-Fa-f]*)>\\s*Tj"));
        // Lives outside the text objects, so a font chosen in one stays in force until the next
        // Tf.
        QMap<int, QString> current;
        QString chunk;
        bool inText = false;
        for (auto it = tokenRe.globalMatch(content); it.hasNext();) {
            const auto m = it.next();
            if (!m.captured(1).isEmpty()) {
                inText = true;
                chunk.clear();
            } else if (!m.captured(2).isEmpty()) {
                if (inText)
                    text.chunks << chunk;
                inText = false;
            } else if (!m.captured(3).isEmpty()) {
                current = fonts.value(m.captured(3));
            } else {
                // <00030004> looks up codes 3 and 4; a code missing from the font's map becomes
                // "?" and so stays visible in the result.
                const QString hex = m.captured(4);
                for (int i = 0; i + 4 <= hex.size(); i += 4)
                    chunk += current.value(hex.mid(i, 4).toInt(nullptr, 16), QStringLiteral("?"));
            }
        }
        pages.push_back(text);
    }
    return pages;
}

} // namespace korvane::test
