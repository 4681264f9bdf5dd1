#pragma once
// The toolbar pictures of the report window, drawn with QPainter (or taken
// from the style's standard icons) so that no icon set has to ship with the
// program.

#include <QIcon>

namespace korvane {

enum class ReportIcon {
    Open, Save, Cut, Copy, Paste, Undo, Redo,
    Bold, Italic, Underline, Strike, Subscript, Superscript, Picture, SpecialChar,
    Bullets, Numbering, TextColor, BackColor, AlignLeft, AlignCenter, AlignRight,
    Hyperlink, Indent, Unindent,
};

QIcon MakeReportIcon(ReportIcon kind);

} // namespace korvane
