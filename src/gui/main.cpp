// korvane: the program's window front end.

#include "gui/korvanef.h"
#include "model/program_version.h"
#include "model/sanitizer_defaults.h"
#include "ui/logo.h"
#include "ui/styles.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application's name only; no display name, which Qt would append
    // to the title of every window on Linux desktops. The message boxes take
    // the program's title ("Korvane -- PLS of shape") from ApplicationTitle().
    QCoreApplication::setApplicationName(
        QString::fromUtf8(korvane::kProgramName.data(), static_cast<qsizetype>(korvane::kProgramName.size())));
    QGuiApplication::setWindowIcon(QIcon(korvane::KorvaneLogo(64)));
    // The program's default look; the main window then applies the stored one.
    korvane::ApplyStyle(QString::fromUtf8(korvane::kDefaultStyleName));

    korvane::TkorvaneF korvaneF;
    korvaneF.show();
    return app.exec();
}
