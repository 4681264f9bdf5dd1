#pragma once
// The formatting commands of the report editor's toolbar. Each acts on the
// selection, or without one on the format of the text typed next (or on the
// current paragraph, for paragraph formats).

#include <QColor>
#include <QString>
#include <QTextListFormat>

class QImage;
class QTextEdit;

namespace korvane {

void ToggleBold(QTextEdit& edit);
void ToggleItalic(QTextEdit& edit);
void ToggleUnderline(QTextEdit& edit);
void ToggleStrikeOut(QTextEdit& edit);
void ToggleSubscript(QTextEdit& edit);
void ToggleSuperscript(QTextEdit& edit);
void SetTextColor(QTextEdit& edit, const QColor& color);
void SetBackgroundColor(QTextEdit& edit, const QColor& color);

// Makes the selected paragraphs list items of the style, or plain paragraphs
// again when they already are.
void ToggleList(QTextEdit& edit, QTextListFormat::Style style);
// One indentation step in (+1) or out (-1).
void ChangeIndent(QTextEdit& edit, int steps);

// Inserts `text` (or the address itself) as a link to `url`; with a
// selection and no text, the selection becomes the link.
void InsertHyperlink(QTextEdit& edit, const QString& text, const QString& url);

// Inserts the picture at the cursor, scaled down to at most `maxWidth` pixels.
void InsertPicture(QTextEdit& edit, const QImage& image, int maxWidth = 640);

} // namespace korvane
