/*
 * Flattens a QTextDocument into plain values that tests can compare with ==. The walk goes from
 * blocks to fragments to characters, so two documents that look the same give equal results even
 * if their text is split into fragments differently. Block texts or the format at one position can
 * also be had without that full walk.
 */
#include "report_test_support.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {

std::vector<BlockLook> LookAt(const QTextDocument& doc)
{
    std::vector<BlockLook> blocks;
    const QFont base = doc.defaultFont();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        BlockLook look;
        look.text = b.text();
        look.align = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // A paragraph without a horizontal flag counts as left-aligned, so it equals one that was
        // set to the left explicitly.
        if (look.align == Qt::AlignLeading || look.align == Qt::Alignment())
            look.align = Qt::AlignLeft;
        look.leftMargin = qRound(b.blockFormat().leftMargin());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            // Properties the fragment leaves unset come from the document's default font, so a run
            // that inherits its size equals one that states the same size.
            const QFont font = fmt.font().resolve(base);
            for (QChar ch : f.text()) {
                CharLook c;
                c.ch = ch;
                c.family = font.family();
                // Half points hold a size such as 10.5 exactly as an integer, 21.
                c.halfPoints = qRound(font.pointSizeF() * 2);
                c.bold = font.bold();
                c.italic = font.italic();
                c.underline = font.underline();
                c.strike = font.strikeOut();
                c.vshift = fmt.verticalAlignment() == QTextCharFormat::AlignSubScript     ? -1
                           : fmt.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                                                                                           : 0;
                // rgb() yields an opaque value, black being 0xff000000, so 0 stays free to mean
                // that no brush is set.
                if (fmt.hasProperty(QTextFormat::ForegroundBrush))
                    c.fg = fmt.foreground().color().rgb();
                if (fmt.hasProperty(QTextFormat::BackgroundBrush))
                    c.bg = fmt.background().color().rgb();
                c.href = fmt.isAnchor() ? fmt.anchorHref() : QString();
                look.chars.push_back(c);
            }
        }
        blocks.push_back(look);
    }
    return blocks;
}

QStringList BlockTexts(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

QTextCharFormat FormatAt(const QTextDocument& doc, int block, int pos)
{
    const QTextBlock b = doc.findBlockByNumber(block);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Fragment positions count from the start of the document: with the block at 30, a
        // fragment at 34 of length 5 covers pos 4 to 8. An empty block has no fragment and ends in
        // the default format below.
        const int start = f.position() - b.position();
        if (pos >= start && pos < start + f.length())
            return f.charFormat();
    }
    return {};
}

std::string Describe(const CharLook& c)
{
    return QStringLiteral("'%1' %2 %3hp b%4 i%5 u%6 s%7 v%8 fg%9 bg%10 %11")
        .arg(c.ch)
        .arg(c.family)
        .arg(c.halfPoints)
        .arg(c.bold)
        .arg(c.italic)
        .arg(c.underline)
        .arg(c.strike)
        .arg(c.vshift)
        .arg(c.fg, 0, 16)
        .arg(c.bg, 0, 16)
        .arg(c.href)
        .toStdString();
}

} // namespace korvane::test
