#pragma once
// The small widgets the plot windows are built from: the paint box that
// draws a plot with its routine, the up/down spin button beside a read-only
// entry, and the colour button of the options dialogs.

#include "plots/picturefiles.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

class QComboBox;
class QSpinBox;
class QToolButton;

namespace korvane {

// A widget whose paint event draws a plot routine with the widget's size,
// anti-aliased and sharp at any device pixel ratio. A right-button release
// on it is signalled (the plots open their options dialog on it).
class PlotBox : public QWidget {
    Q_OBJECT
public:
    explicit PlotBox(QWidget* parent = nullptr);

    void SetDrawProc(DrawProc draw) { draw_ = std::move(draw); }
    // Number of times the plot was drawn (a repaint that does not happen
    // shows here).
    int PaintCount() const { return paintCount_; }

signals:
    void RightButtonReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DrawProc draw_;
    int paintCount_ = 0;
};

// Two small arrow buttons, one above the other, that step a value shown
// elsewhere.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void UpClicked();
    void DownClicked();

private:
    QToolButton* up_;
    QToolButton* down_;
};

// A "Color" button that shows its colour as a swatch.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const QString& text, QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

private:
    QColor color_;
};

// The controls of the options dialogs, named for their settings.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int min, int max, const char* hint = nullptr);
ColorButton* MakeColorButton(QWidget* parent, const char* name, const char* hint = nullptr,
                             const QString& text = QStringLiteral("Color"));
// A box of the pen styles "Solid" ... "DashDotDot".
QComboBox* MakeStyleCombo(QWidget* parent, const char* name);
// Wide lines are drawn solid: a width other than 1 turns the style box to
// "Solid" at once.
void SolidWhenWide(QSpinBox* width, QComboBox* style);

} // namespace korvane
