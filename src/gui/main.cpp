// korvane: the program's window front end.
//
//   korvane [-E] [FILE]

#include "gui/korvanef.h"
#include "gui/startup.h"
#include "model/program_version.h"
#include "model/sanitizer_defaults.h"
#include "ui/logo.h"
#include "ui/styles.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before any window system is needed.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        if (std::strcmp(argv[1], "--help") == 0)
            std::fputs(korvane::CommandLineUsage().toUtf8().constData(), stdout);
        else
            std::printf("korvane %.*s\n", static_cast<int>(korvane::kProgramVersion.size()),
                        korvane::kProgramVersion.data());
        return 0;
    }

    QApplication app(argc, argv);
    // The application's name only; no display name, which Qt would append
    // to the title of every window on Linux desktops. The message boxes take
    // the program's title ("Korvane -- PLS of shape") from ApplicationTitle().
    QCoreApplication::setApplicationName(
        QString::fromUtf8(korvane::kProgramName.data(), static_cast<qsizetype>(korvane::kProgramName.size())));
    // The desktop finds the menu entry's icon and name through the desktop file.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.korvane.Korvane"));
    QGuiApplication::setWindowIcon(QIcon(korvane::KorvaneLogo(64)));
    // The program's default look; the main window then applies the stored one.
    korvane::ApplyStyle(QString::fromUtf8(korvane::kDefaultStyleName));

    const korvane::StartupPlaces places = korvane::CurrentStartupPlaces();
    korvane::TkorvaneF korvaneF(places);
    korvaneF.show();
    // A file named on the command line (a double click in the file manager)
    // opens once the window is on the screen, so that a message about it
    // appears over the window.
    const QString file = korvane::CommandLineFile(places.arguments);
    if (!file.isEmpty())
        QTimer::singleShot(0, &korvaneF, [&korvaneF, file] { korvaneF.OpenDataFile(file); });
    return app.exec();
}
