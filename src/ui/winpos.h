#pragma once
// Window placement on Qt: the ten numbers of "WinPos" taken from a window and
// put back on it.
//
// The numbers are flags (0), the show command (1 normal, 2 minimised,
// 3 maximised), the minimised and the maximised position (-1 -1 each) and the
// normal frame rectangle left, top, right, bottom in screen coordinates, the
// right and bottom edges lying just outside the frame.

#include "io/inifile.h"
#include "io/settings.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <optional>
#include <string>

class QWidget;

namespace korvane {

enum class WinPosRole {
    Ordinary,
    // The program's main window: when it reports itself normal while the
    // application is minimised, it is stored as minimised.
    MainWindow,
};

// The placement of a window as it would be stored now.
WindowPlacement PlacementOf(const QWidget& window, WinPosRole role = WinPosRole::Ordinary);

// True when the frame rectangle of `p` has an area and meets one of the
// screens: a placement saved on a monitor that is gone is not applied, so no
// window can open out of reach.
bool PlacementOnScreen(const WindowPlacement& p);

// Applies `p` to `window`: the frame moves to left/top and the client area
// gets the frame's size less the frame margins; show command 3 maximises it.
// A window that has not been shown yet does not know its margins: it gets
// the frame's place and size now and is corrected once, when it shows and
// the window system has framed it, so that a window neither grows by its
// frame nor moves by its title bar each time it opens. A window stored minimised opens normal: a window that comes
// up as an icon at the start looks as if it had not opened at all.
void ApplyPlacement(QWidget& window, const WindowPlacement& p);

// The one-time correction of ApplyPlacement (a child of the window). The
// window manager frames a window some time after it shows, and not always
// with an event the window gets: after the show the margins are looked at
// every 20 ms, for at most two seconds. The manager may still move the
// window as it finishes placing it, so for 200 ms after the correction the
// window is put back where it belongs.
class FrameSizeFixer : public QObject {
    Q_OBJECT
public:
    FrameSizeFixer(QWidget& window, QRect frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Corrects the window once it has its margins; true when it did.
    bool TryFix();
    void Tick();
    void Done();

    QRect frame_;
    QTimer timer_;
    int tries_ = 0;
    int settleTicks_ = -1; // counts down after the correction
};

// Writes the placement of `window` under "WinPos"/key.
void SaveWinPos(const QWidget& window, IniFile& ini, const std::string& key,
                WinPosRole role = WinPosRole::Ordinary);
// Applies the placement stored under "WinPos"/key when it holds exactly ten
// numbers and its rectangle meets a screen; returns whether it applied one.
bool RestoreWinPos(QWidget& window, const IniFile& ini, const std::string& key);

// Restore on create, save on close, for one window.
//
// The keeper restores the placement at once and writes it back each time
// the window closes or is hidden by the program (a dialog closed by its OK
// or Cancel button only hides). A settings file that cannot be written when
// the window closes does not stop the close.
// `ini` may be null (no settings file: nothing is restored or saved) and must
// outlive the window.
class WinPosKeeper : public QObject {
    Q_OBJECT
public:
    WinPosKeeper(QWidget& window, IniFile* ini, std::string key, WinPosRole role = WinPosRole::Ordinary);

    const std::string& Key() const { return key_; }
    bool Restored() const { return restored_; }
    // Saves now (also done on every close event).
    void Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    IniFile* ini_;
    std::string key_;
    WinPosRole role_;
    bool restored_ = false;
};

} // namespace korvane
