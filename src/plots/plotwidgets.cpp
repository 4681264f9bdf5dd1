/*
 * Builds the controls that plot windows and their options dialogs share. PlotBox hands painting
 * and point tips to functions its window sets, while SpinButton passes clicks on and ColorButton
 * keeps the colour it was given. The free functions set up windows, entries and button rows.
 * PaintFailureReport is called when drawing fails and puts the error box off until control is back
 * in the event loop.
 */
#include "plots/plotwidgets.h"

#include "drawing/plotoptions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace korvane {

PlotBox::PlotBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    setMinimumSize(60, 60);
}

QString PlotBox::TipAt(QPoint at) const
{
    const QString point = tip_ ? tip_(at) : QString();
    return point.isEmpty() ? toolTip() : point;
}

bool PlotBox::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && tip_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString point = tip_(help->pos());
        // An empty text falls through to QWidget, which shows the box's own tooltip; TipAt follows
        // the same rule without showing anything.
        if (!point.isEmpty()) {
            QToolTip::showText(help->globalPos(), point, this);
            return true;
        }
    }
    return QWidget::event(event);
}

void PlotBox::paintEvent(QPaintEvent*)
{
    if (!draw_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());
    // Counted before the call, so a routine that throws is counted too; a box without a routine is
    // not.
    ++paintCount_;
    draw_(painter, width(), height());
}

void PlotBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit RightButtonReleased();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto make = [this, layout](Qt::ArrowType arrow, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setArrowType(arrow);
        // Holding an arrow down repeats the click, so the value keeps stepping; NoFocus below
        // leaves the keyboard focus where it was.
        b->setAutoRepeat(true);
        b->setFixedSize(18, 12);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        return b;
    };
    up_ = make(Qt::UpArrow, "UpButton");
    down_ = make(Qt::DownArrow, "DownButton");
    connect(up_, &QToolButton::clicked, this, &SpinButton::UpClicked);
    connect(down_, &QToolButton::clicked, this, &SpinButton::DownClicked);
}

ColorButton::ColorButton(const char* name, const char* hint, Ask ask, QWidget* parent)
    : QPushButton(QStringLiteral("Color"), parent), ask_(std::move(ask))
{
    setObjectName(QString::fromUtf8(name));
    if (hint)
        setToolTip(QString::fromUtf8(hint));
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // Without `ask_`, or after a cancelled dialog, the colour is invalid and the old one
        // stays.
        const QColor chosen = ask_ ? ask_(window(), color_) : QColor();
        if (chosen.isValid())
            SetColor(chosen);
    });
}

void ColorButton::SetColor(const QColor& color)
{
    color_ = color;
    QPixmap swatch(14, 14);
    swatch.fill(color);
    {
        // The painter's own scope ends it before the pixmap goes into the icon. With a pen one
        // pixel wide, a 13 by 13 rectangle from 0 covers pixels 0 to 13, which is the edge of the
        // 14-pixel swatch.
        QPainter p(&swatch);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(0, 0, 13, 13);
    }
    setIcon(QIcon(swatch));
}

PlotCanvas OnScreen(PlotCanvas canvas, const QWidget& box)
{
    canvas.devicePixelRatio = box.devicePixelRatioF();
    return canvas;
}

void SetUpPlotWindow(QMainWindow& window, const char* name, QSize size)
{
    window.setObjectName(QString::fromUtf8(name));
    window.setWindowFlag(Qt::Window, true);
    window.setAttribute(Qt::WA_DeleteOnClose, true);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    window.resize(size);
}

QSpinBox* NamedSpin(QWidget* parent, const char* name, int min, int max, const char* hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    if (hint)
        s->setToolTip(QString::fromUtf8(hint));
    return s;
}

QComboBox* PenStyleCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->addItems(PenStyleNames());
    return c;
}

void SolidWhenWide(QSpinBox* width, QComboBox* style)
{
    // Going from 1 to 3 selects the first style; going back to 1 leaves it selected. The signal
    // comes on a change, so a width set before this call does not touch the style.
    QObject::connect(width, &QSpinBox::valueChanged, style, [style](int w) {
        if (w != 1)
            style->setCurrentText(PenStyleNames()[0]);
    });
}

OkApplyCancel AddOkApplyCancel(QWidget* dialog)
{
    auto button = [dialog](const char* text, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(text), dialog);
        b->setObjectName(QString::fromUtf8(text) + QStringLiteral("Btn"));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        return b;
    };
    // The row has no parent and the buttons are not connected: the caller puts the row into a
    // layout and gives the buttons their actions.
    OkApplyCancel b{button("OK", "Save and then close this window"), button("Apply", "Save the changes to the plot"),
                    button("Cancel", "Close this window"), new QHBoxLayout};
    b.ok->setDefault(true);
    b.row->addStretch(1);
    b.row->addWidget(b.ok);
    b.row->addWidget(b.apply);
    b.row->addWidget(b.cancel);
    return b;
}

void PaintFailureReport::operator()(const QString& message)
{
    // pending_ holds until ShowError returns, so a paint in the meantime doesn't queue a second
    // box, even for a different message.
    if (pending_ || !owner_ || message == shown_)
        return;
    pending_ = true;
    shown_ = message;
    // With owner_ as the context, the call is dropped when the owner goes first. The lambda holds
    // `this`, so the report must last until the call has run or the owner is gone.
    QTimer::singleShot(0, owner_, [this, message] {
        QtErrorSink(owner_, presenter_).ShowError(message.toStdString());
        pending_ = false;
    });
}

} // namespace korvane
