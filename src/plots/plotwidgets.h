#pragma once
// The small widgets the plot windows are built from: the paint box that
// draws a plot with its routine, the up/down spin button beside a read-only
// entry, the colour button of the options dialogs, and the set-up every
// plot window shares.

#include "drawing/picturefiles.h"
#include "drawing/plotoptions.h"
#include "ui/qt_sinks.h"

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QWidget>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QMainWindow;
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
    // What resting the pointer at a position shows: the text `tip` gives for
    // it (a specimen's identifier and group), or the box's own tooltip where
    // it gives none. Nothing else happens: a tip never moves a pick.
    using PointTip = std::function<QString(QPoint)>;
    void SetPointTip(PointTip tip) { tip_ = std::move(tip); }
    QString TipAt(QPoint at) const;
    // Number of times the plot was drawn (a repaint that does not happen
    // shows here).
    int PaintCount() const { return paintCount_; }

signals:
    void RightButtonReleased();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DrawProc draw_;
    PointTip tip_;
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

// A "Color" button of an options dialog: it shows its colour as a swatch,
// and a click asks for a new one (`ask`, the colour dialog) and keeps it
// when one is chosen.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    using Ask = std::function<QColor(QWidget* parent, const QColor& initial)>;
    ColorButton(const char* name, const char* hint, Ask ask, QWidget* parent);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

private:
    QColor color_;
    Ask ask_;
};

// `canvas` on the screen `box` is shown on: at the box's device pixel ratio,
// so that the strokes lie on the pixels of a high-density screen. Pictures
// for files, paper and the clipboard keep the ratio 1.
PlotCanvas OnScreen(PlotCanvas canvas, const QWidget& box);

// A plot window: a window of its own named `name`, freed when it closes,
// that does not keep the program running once the main window has closed,
// at `size` until its placement is restored.
void SetUpPlotWindow(QMainWindow& window, const char* name, QSize size);

// The controls the options dialogs share.
QSpinBox* NamedSpin(QWidget* parent, const char* name, int min, int max, const char* hint = nullptr);
// A box of the five pen style names.
QComboBox* PenStyleCombo(QWidget* parent, const char* name);
// Wide lines are drawn solid: a width other than 1 sets the style box to
// "Solid" at once.
void SolidWhenWide(QSpinBox* width, QComboBox* style);

// OK, Apply and Cancel with their hints, right-aligned in a row.
struct OkApplyCancel {
    QPushButton* ok;
    QPushButton* apply;
    QPushButton* cancel;
    QHBoxLayout* row;
};
OkApplyCancel AddOkApplyCancel(QWidget* dialog);

// Shows a failure of a plot's drawing in the error box after the paint
// event that met it (a box opened while painting would paint the plot again
// under it), and only once: every later paint meets the same failure until
// the plot's data or view change, which Reset says.
class PaintFailureReport {
public:
    PaintFailureReport(QWidget* owner, MessagePresenter* presenter) : owner_(owner), presenter_(presenter) {}
    void operator()(const QString& message);
    void Reset() { shown_.clear(); }

private:
    QPointer<QWidget> owner_;
    MessagePresenter* presenter_;
    bool pending_ = false;
    QString shown_;
};

} // namespace korvane
