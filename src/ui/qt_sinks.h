#pragma once
// The error boxes, the progress bar and the busy cursor on Qt.
//
// The boxes go through a MessagePresenter so that tests (and any caller that
// must not block) can record them instead of showing a modal box.

#include "model/error_sink.h"
#include "model/program_version.h"
#include "model/progress.h"

#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QWidget>

namespace korvane {

// The application title of the plain error message: the display name the
// program has given the application, or this one when it has set none.
inline constexpr const char* kApplicationTitle = kProgramTitle.data();
QString ApplicationTitle();

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void Beep();
    // A modal box with the critical icon, `title`, `text` as plain text and
    // one OK button, centred on `parent` (or on the screen without one).
    virtual void Critical(QWidget* parent, const QString& title, const QString& text);
};

class QtErrorSink : public ErrorSink {
public:
    // `presenter` (not owned) defaults to the real message boxes.
    explicit QtErrorSink(QWidget* parent = nullptr, MessagePresenter* presenter = nullptr);

    void SetParent(QWidget* parent) { parent_ = parent; }

    // The beep, then the box titled "Error".
    void ShowError(const std::string& message) override;
    // The box titled with the application title, no beep.
    void DefaultError(const std::string& message) override;

private:
    MessagePresenter& Presenter();

    QPointer<QWidget> parent_;
    MessagePresenter* presenter_;
    MessagePresenter ownPresenter_;
};

// Gives a progress bar the program's gauge look: 0 to 100 percent, a lime
// chunk, hidden until a computation shows it.
void SetUpGauge(QProgressBar& gauge);

// The main window's gauge and the busy cursor.
//
// Show/Hide and Begin/End may nest (a command around a computation that
// shows the gauge itself): the gauge is hidden when the outermost HideGauge
// comes, and every BeginBusy pushes one wait cursor that its EndBusy pops.
// An EndBusy without a BeginBusy pops nothing, and the cursors still pushed
// when the object dies are popped, so a missed EndBusy cannot leave the
// program showing the hourglass.
class QtProgress : public Progress {
public:
    explicit QtProgress(QProgressBar* gauge = nullptr);
    ~QtProgress() override;
    QtProgress(const QtProgress&) = delete;
    QtProgress& operator=(const QtProgress&) = delete;

    void SetGaugeWidget(QProgressBar* gauge);

    void ShowGauge() override;
    void SetGauge(int percent) override; // clamped to 0..100
    void HideGauge() override;
    void ProcessMessages() override;
    void BeginBusy() override;
    void EndBusy() override;

    int BusyDepth() const { return busyDepth_; }

private:
    QPointer<QProgressBar> gauge_;
    int gaugeDepth_ = 0;
    int busyDepth_ = 0;
};

} // namespace korvane
