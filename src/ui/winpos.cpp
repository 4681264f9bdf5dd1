#include "ui/winpos.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

// The frame margins the window has now (all 0 before the window system has
// framed it).
QMargins FrameMargins(const QWidget& w)
{
    const QRect frame = w.frameGeometry();
    const QRect client = w.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

bool ApplicationMinimised()
{
    // Qt counts a minimised window as visible, so one visible window that is not minimised settles
    // the answer. With no visible window at all the result is false.
    bool anyVisible = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        anyVisible = true;
        if (!w->isMinimized())
            return false;
    }
    return anyVisible;
}

// QRect's corner is inclusive, hence the -1: left 100 and right 900 give a QRect from 100 to 899,
// 800 pixels wide.
QRect FrameRect(const WindowPlacement& p) { return QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1)); }

} // namespace

WindowPlacement PlacementOf(const QWidget& window, WinPosRole role)
{
    WindowPlacement p;
    // 1 is normal, 2 minimised, 3 maximised; full screen is stored as maximised.
    int show = 1;
    if (window.isMinimized())
        show = 2;
    else if (window.isMaximized() || window.isFullScreen())
        show = 3;
    p.showCmd = StoredShowCommand(show, role == WinPosRole::MainWindow && ApplicationMinimised());

    QRect frame = window.frameGeometry();
    if (show != 1) {
        // The normal rectangle of a minimised or maximised window is the one
        // it returns to.
        QRect normal = window.normalGeometry();
        // normalGeometry() leaves out the frame, so the margins are added. If it is not valid, the
        // current frame rectangle stays in use.
        if (normal.isValid())
            frame = normal.marginsAdded(FrameMargins(window));
    }
    p.left = frame.left();
    p.top = frame.top();
    p.right = frame.left() + frame.width();
    p.bottom = frame.top() + frame.height();
    return p;
}

bool PlacementOnScreen(const WindowPlacement& p)
{
    if (p.right <= p.left || p.bottom <= p.top)
        return false;
    const QRect rect = FrameRect(p);
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Any overlap with one screen is enough; the window need not fit on it.
        if (screen->geometry().intersects(rect))
            return true;
    }
    return false;
}

void ApplyPlacement(QWidget& window, const WindowPlacement& p)
{
    // A window not shown yet has no frame, whatever it reports: one whose
    // native window exists already reports margins of its own (even
    // negative ones), which the window manager's frame then replaces.
    const QMargins m = window.isVisible() ? FrameMargins(window) : QMargins();
    const QRect frame = FrameRect(p);
    if (window.isMaximized() || window.isMinimized())
        window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // For a window, move() places the frame; resize() sizes the client area.
    window.move(frame.topLeft());
    window.resize(std::max(1, frame.width() - m.left() - m.right()),
                  std::max(1, frame.height() - m.top() - m.bottom()));
    if (!window.isVisible())
        new FrameSizeFixer(window, frame);
    if (p.showCmd == 3)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

FrameSizeFixer::FrameSizeFixer(QWidget& window, QRect frame) : QObject(&window), frame_(frame)
{
    window.installEventFilter(this);
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &FrameSizeFixer::Tick);
}

void FrameSizeFixer::Tick()
{
    if (settleTicks_ < 0) {
        if (!TryFix() && ++tries_ >= 100)
            Done();
        return;
    }
    if (settleTicks_-- == 0) {
        Done();
        return;
    }
    TryFix();
}

bool FrameSizeFixer::TryFix()
{
    auto* window = qobject_cast<QWidget*>(parent());
    if (!window || !window->isVisible() || window->isMaximized() || window->isMinimized())
        return false;
    const QMargins m = FrameMargins(*window);
    if (m.isNull())
        return false;
    if (settleTicks_ < 0) {
        settleTicks_ = 10;
        timer_.start();
    }
    // Placed before it had a frame, the window may have its client area
    // where its frame belongs.
    if (window->frameGeometry().topLeft() != frame_.topLeft())
        window->move(frame_.topLeft());
    const QSize client(std::max(1, frame_.width() - m.left() - m.right()),
                       std::max(1, frame_.height() - m.top() - m.bottom()));
    if (window->size() != client)
        window->resize(client);
    return true;
}

void FrameSizeFixer::Done()
{
    timer_.stop();
    if (parent())
        parent()->removeEventFilter(this);
    deleteLater();
}

bool FrameSizeFixer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!TryFix())
            timer_.start();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Before the correction only: afterwards the moves are the
        // window's own (or the user's).
        if (settleTicks_ < 0)
            TryFix();
        break;
    case QEvent::Close:
        Done();
        break;
    default:
        break;
    }
    return false;
}

void SaveWinPos(const QWidget& window, IniFile& ini, const std::string& key, WinPosRole role)
{
    WriteWinPos(ini, key, PlacementOf(window, role));
}

bool RestoreWinPos(QWidget& window, const IniFile& ini, const std::string& key)
{
    const std::optional<WindowPlacement> p = ReadWinPos(ini, key);
    // A placement on a screen that has since been removed fails this test, and the window keeps
    // the position it had.
    if (!p || !PlacementOnScreen(*p))
        return false;
    ApplyPlacement(window, *p);
    return true;
}

WinPosKeeper::WinPosKeeper(QWidget& window, IniFile* ini, std::string key, WinPosRole role)
    : QObject(&window), window_(&window), ini_(ini), key_(std::move(key)), role_(role)
{
    if (ini_)
        restored_ = RestoreWinPos(window, *ini_, key_);
    window.installEventFilter(this);
}

void WinPosKeeper::Save()
{
    if (!ini_ || !window_)
        return;
    try {
        SaveWinPos(*window_, *ini_, key_, role_);
    } catch (const std::exception&) {
        // A placement that cannot be written is not worth keeping a window
        // open for; the next successful close writes it.
    }
}

bool WinPosKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        // A filter sees the event before the window does, so the placement is written even if the
        // window then refuses to close.
        if (event->type() == QEvent::Close)
            Save();
        // Dialogs closed by OK or Cancel only hide; a window minimised by
        // the user (a spontaneous hide) is not closing.
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            Save();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
