#pragma once
// The toolbar pictures of the report window, drawn with QPainter (or taken
// from the style's standard icons) so that no icon set has to ship with the
// program.

#include <QColor>
#include <QIcon>

namespace korvane {

enum class ReportIcon {
    Open, Save, Cut, Copy, Paste, Undo, Redo,
    Bold, Italic, Underline, Strike, Subscript, Superscript, Picture, SpecialChar,
    Bullets, Numbering, TextColor, BackColor, AlignLeft, AlignCenter, AlignRight,
    Hyperlink, Indent, Unindent,
};

// `ink` is the colour of the letters and lines: the window style's text
// colour, so that the pictures read on a dark toolbar as on a light one.
QIcon MakeReportIcon(ReportIcon kind, const QColor& ink);

} // namespace korvane
