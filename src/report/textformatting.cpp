/*
 * Applies formatting commands to whatever the cursor of a QTextEdit covers. Character commands
 * build a format holding just the properties to change and merge it, so the other properties of a
 * mixed selection survive; toggles read the current state first and write its opposite. Paragraph
 * commands change the touched blocks inside one edit block, so a single undo takes the command
 * back. Invalid colours, blank addresses and null pictures change nothing.
 */
#include "report/textformatting.h"

#include "report/textimages.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>

namespace korvane {

namespace {

void Merge(QTextEdit& edit, const QTextCharFormat& f) { edit.mergeCurrentCharFormat(f); }

// Every block the selection touches (the cursor's block without one).
template <typename F>
void ForSelectedBlocks(QTextEdit& edit, F f)
{
    const QTextCursor c = edit.textCursor();
    QTextDocument* doc = edit.document();
    const int start = c.selectionStart(), end = c.selectionEnd();
    // With <=, a selection that ends right at a block's start includes that block. The next block
    // is fetched after f returns, so f may reformat its block but must not remove it.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        f(b);
}

} // namespace

void ToggleBold(QTextEdit& edit)
{
    QTextCharFormat f;
    // DemiBold and heavier count as bold, so semi-bold text turns normal.
    f.setFontWeight(edit.fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
    Merge(edit, f);
}

void ToggleItalic(QTextEdit& edit)
{
    QTextCharFormat f;
    f.setFontItalic(!edit.fontItalic());
    Merge(edit, f);
}

void ToggleUnderline(QTextEdit& edit)
{
    QTextCharFormat f;
    f.setFontUnderline(!edit.fontUnderline());
    Merge(edit, f);
}

void ToggleStrikeOut(QTextEdit& edit)
{
    QTextCharFormat f;
    f.setFontStrikeOut(!edit.currentCharFormat().fontStrikeOut());
    Merge(edit, f);
}

// Subscript and superscript are values of one property, so turning one on replaces the other.
static void ToggleVertical(QTextEdit& edit, QTextCharFormat::VerticalAlignment a)
{
    QTextCharFormat f;
    f.setVerticalAlignment(edit.currentCharFormat().verticalAlignment() == a ? QTextCharFormat::AlignNormal : a);
    Merge(edit, f);
}

void ToggleSubscript(QTextEdit& edit) { ToggleVertical(edit, QTextCharFormat::AlignSubScript); }
void ToggleSuperscript(QTextEdit& edit) { ToggleVertical(edit, QTextCharFormat::AlignSuperScript); }

void SetTextColor(QTextEdit& edit, const QColor& color)
{
    if (!color.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(color);
    Merge(edit, f);
}

void SetBackgroundColor(QTextEdit& edit, const QColor& color)
{
    if (!color.isValid())
        return;
    QTextCharFormat f;
    f.setBackground(color);
    Merge(edit, f);
}

void ToggleList(QTextEdit& edit, QTextListFormat::Style style)
{
    QTextCursor c = edit.textCursor();
    c.beginEditBlock();
    QTextList* current = c.currentList();
    // The list at the cursor decides for the whole selection: the same style takes the blocks out,
    // another style converts the entire list, and no list creates one.
    if (current && current->format().style() == style) {
        ForSelectedBlocks(edit, [](const QTextBlock& b) {
            // Looked up anew for each block, because Qt deletes a list when its last item leaves.
            if (QTextList* list = b.textList())
                list->remove(b);
            QTextCursor bc(b);
            QTextBlockFormat bf = bc.blockFormat();
            bf.setIndent(0);
            bc.setBlockFormat(bf);
        });
    } else if (current) {
        QTextListFormat lf = current->format();
        lf.setStyle(style);
        current->setFormat(lf);
    } else {
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(1);
        c.createList(lf);
    }
    c.endEditBlock();
}

void ChangeIndent(QTextEdit& edit, int steps)
{
    QTextCursor c = edit.textCursor();
    c.beginEditBlock();
    ForSelectedBlocks(edit, [steps](const QTextBlock& b) {
        if (QTextList* list = b.textList()) {
            QTextListFormat lf = list->format();
            lf.setIndent(std::max(1, lf.indent() + steps));
            list->setFormat(lf);
            return;
        }
        QTextCursor bc(b);
        QTextBlockFormat bf = bc.blockFormat();
        // A paragraph at indent 0 stays there when stepped out.
        bf.setIndent(std::max(0, bf.indent() + steps));
        bc.setBlockFormat(bf);
    });
    c.endEditBlock();
}

void InsertHyperlink(QTextEdit& edit, const QString& text, const QString& url)
{
    if (url.trimmed().isEmpty())
        return;
    QTextCursor c = edit.textCursor();
    // Read before anything is inserted. Without its link properties it is the base of the new
    // link's format and the format for typing afterwards.
    QTextCharFormat plain = edit.currentCharFormat();
    plain.setAnchor(false);
    plain.clearProperty(QTextFormat::AnchorHref);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(url.trimmed());
    link.setForeground(QColor(0, 0, 255));
    link.setFontUnderline(true);
    c.beginEditBlock();
    // Merging keeps the fonts and sizes of the selected text; insertText() below would replace the
    // selection.
    if (c.hasSelection() && text.isEmpty()) {
        c.mergeCharFormat(link);
    } else {
        QTextCharFormat f = plain;
        f.merge(link);
        c.insertText(text.isEmpty() ? url.trimmed() : text, f);
    }
    c.endEditBlock();
    edit.setTextCursor(c);
    // Text typed after the link is no part of it.
    c.clearSelection();
    edit.setTextCursor(c);
    // Has to follow setTextCursor(), which takes the current format from the text at the cursor.
    edit.setCurrentCharFormat(plain);
}

void InsertPicture(QTextEdit& edit, const QImage& image, int maxWidth)
{
    if (image.isNull())
        return;
    QTextImageFormat f;
    f.setName(AddDocumentImage(*edit.document(), image));
    double w = image.width(), h = image.height();
    if (maxWidth > 0 && w > maxWidth) {
        // The height is scaled while w still holds the original width: 1280 x 800 with a limit of
        // 640 gives 640 x 400. Only the displayed size changes, and a limit of 0 or less turns
        // scaling off.
        h = h * maxWidth / w;
        w = maxWidth;
    }
    f.setWidth(w);
    f.setHeight(h);
    edit.textCursor().insertImage(f);
}

} // namespace korvane
