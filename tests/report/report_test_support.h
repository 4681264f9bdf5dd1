#pragma once

#include "common/qt_app.h"
// Helpers of the report window tests: the application object, temporary
// folders and a look at documents run by run.

#include <QString>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextDocument>

#include <ostream>
#include <string>
#include <vector>

// Readable values in GoogleTest's failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace korvane::test {


// The characters of one paragraph with the properties that the report's
// files must keep.
struct CharLook {
    QChar ch;
    QString family;
    int halfPoints = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    int vshift = 0;
    QRgb fg = 0, bg = 0; // 0 = automatic
    QString href;
    bool operator==(const CharLook&) const = default;
};

struct BlockLook {
    QString text;
    Qt::Alignment align;
    int leftMargin = 0;
    std::vector<CharLook> chars;
    bool operator==(const BlockLook&) const = default;
};

std::vector<BlockLook> LookAt(const QTextDocument& doc);
QStringList BlockTexts(const QTextDocument& doc);
// The format of the character at `pos` of block `block`.
QTextCharFormat FormatAt(const QTextDocument& doc, int block, int pos);

std::string Describe(const CharLook& c);

} // namespace korvane::test
