#pragma once
// The report's rich-text editor: a QTextEdit that reports a click on a
// hyperlink (press and release on the same link, without selecting text).

#include <QTextEdit>

namespace korvane {

class ReportEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit ReportEditor(QWidget* parent = nullptr);

signals:
    void linkClicked(const QString& href);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QString pressedAnchor_;
};

} // namespace korvane
