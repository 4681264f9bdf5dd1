/*
 * Puts error messages and progress reports on the screen through Qt. Both error calls clean the
 * message and pass it to a presenter, the caller's or the sink's own, which blocks in a modal box
 * by default. Progress calls keep one depth counter for the gauge and another for the wait cursor,
 * so nested calls must come in pairs.
 */
#include "ui/qt_sinks.h"

#include "model/message_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>

#include <algorithm>

namespace korvane {

QString ApplicationTitle()
{
    // Qt falls back to the application name when no display name was set;
    // that name is the executable's, which is no title for a message box.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString display = QGuiApplication::applicationDisplayName();
        // A display name set to exactly the application name also counts as unset here.
        if (!display.isEmpty() && display != QCoreApplication::applicationName())
            return display;
    }
    return QString::fromUtf8(kApplicationTitle);
}

void MessagePresenter::Beep() { QApplication::beep(); }

void MessagePresenter::Critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    // Messages quote file contents; they must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QtErrorSink::QtErrorSink(QWidget* parent, MessagePresenter* presenter) : parent_(parent), presenter_(presenter) {}

MessagePresenter& QtErrorSink::Presenter() { return presenter_ ? *presenter_ : ownPresenter_; }

void QtErrorSink::ShowError(const std::string& message)
{
    Presenter().Beep();
    Presenter().Critical(parent_, QStringLiteral("Error"), QString::fromStdString(CleanMessage(message)));
}

void QtErrorSink::DefaultError(const std::string& message)
{
    Presenter().Critical(parent_, ApplicationTitle(), QString::fromStdString(CleanMessage(message)));
}

void SetUpGauge(QProgressBar& gauge)
{
    gauge.setRange(0, 100);
    gauge.setValue(0);
    gauge.setTextVisible(false);
    gauge.setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid palette(mid); border-radius: 2px;"
                                       " background: palette(base); }"
                                       "QProgressBar::chunk { background-color: lime; }"));
    gauge.hide();
}

QtProgress::QtProgress(QProgressBar* gauge) : gauge_(gauge) {}

QtProgress::~QtProgress()
{
    // EndBusy lowers busyDepth_, which ends the loop. Override cursors sit on a stack of the whole
    // application, so any left over would outlive this object.
    while (busyDepth_ > 0)
        EndBusy();
}

void QtProgress::SetGaugeWidget(QProgressBar* gauge) { gauge_ = gauge; }

void QtProgress::ShowGauge()
{
    // The depth rises even without a gauge, so the matching HideGauge still balances. A nested
    // call leaves the percentage reached alone.
    if (gaugeDepth_++ == 0 && gauge_) {
        gauge_->setValue(0);
        gauge_->show();
    }
}

void QtProgress::SetGauge(int percent)
{
    if (gauge_)
        gauge_->setValue(std::clamp(percent, 0, 100));
}

void QtProgress::HideGauge()
{
    // At -1 the next ShowGauge would not find 0 and would leave the gauge hidden.
    if (gaugeDepth_ == 0)
        return;
    if (--gaugeDepth_ == 0 && gauge_)
        gauge_->hide();
}

// Handlers for pending events, user input included, run inside this call.
void QtProgress::ProcessMessages() { QCoreApplication::processEvents(); }

void QtProgress::BeginBusy()
{
    ++busyDepth_;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void QtProgress::EndBusy()
{
    if (busyDepth_ == 0)
        return;
    --busyDepth_;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace korvane
