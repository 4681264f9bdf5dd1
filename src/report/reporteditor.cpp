/*
 * Recognises a link click by remembering the anchor under a left press and comparing it with the
 * one under the release.
 */
#include "report/reporteditor.h"

#include <QMouseEvent>

namespace korvane {

// Without tracking, move events arrive only while a button is held, and hovering would not change
// the cursor.
ReportEditor::ReportEditor(QWidget* parent) : QTextEdit(parent) { setMouseTracking(true); }

void ReportEditor::mousePressEvent(QMouseEvent* e)
{
    // A press with another button clears the remembered link.
    pressedAnchor_ = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(e);
}

void ReportEditor::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class goes first so that the selection tested below is up to date.
    QTextEdit::mouseReleaseEvent(e);
    const QString pressed = pressedAnchor_;
    pressedAnchor_.clear();
    if (e->button() != Qt::LeftButton || pressed.isEmpty() || textCursor().hasSelection())
        return;
    if (anchorAt(e->position().toPoint()) == pressed)
        emit linkClicked(pressed);
}

void ReportEditor::mouseMoveEvent(QMouseEvent* e)
{
    QTextEdit::mouseMoveEvent(e);
    const bool overLink = !anchorAt(e->position().toPoint()).isEmpty();
    // The text is shown in the viewport, so the cursor is set there.
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

} // namespace korvane
