#pragma once
// Helpers of the widget tests: the one QApplication of the test program, a
// settings file in a temporary folder, and a recording message presenter.

#include "io/inifile.h"
#include "ui/qt_sinks.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

// The application of the test program (app_environment.cpp creates it
// before the first test and destroys it after the last, while Qt's own
// globals still exist).
inline QApplication& App() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Lets pending events run and deferred deletions happen.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Whether the widget shows a pixel of `colour`.
inline bool Shows(QWidget* widget, const QColor& colour)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// A settings file that does not exist yet, in a folder removed at the end.
class TempIni {
public:
    TempIni() : ini_(dir_.filePath(QStringLiteral("Korvane.ini")).toStdString()) {}
    IniFile& ini() { return ini_; }
    std::string Path() const { return ini_.FileName(); }

private:
    QTemporaryDir dir_;
    IniFile ini_;
};

// Records the boxes instead of showing them.
class RecordingPresenter : public MessagePresenter {
public:
    struct Box {
        QString title;
        QString text;
    };
    void Beep() override { events.push_back(QStringLiteral("beep")); }
    void Critical(QWidget*, const QString& title, const QString& text) override
    {
        events.push_back(QStringLiteral("box"));
        boxes.push_back({title, text});
    }
    std::vector<QString> events;
    std::vector<Box> boxes;
};

} // namespace korvane::test
