#pragma once
// The main window under test: a settings folder of its own, file dialogs
// answered from a queue, message boxes and information boxes recorded, the
// browser replaced; and checks that the widgets show the session's controls.

#include "common/queued_answers.h"
#include "gui/korvanef.h"
#include "model/numfmt.h"
#include "report/zellstf.h"
#include "ui/help.h"
#include "ui/styles.h"
#include "ui/ui_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {

inline QString ExamplesDir() { return QStringLiteral(KORVANE_SOURCE_DIR "/examples"); }
inline std::string Example(const char* name) { return (ExamplesDir() + QLatin1Char('/') + QLatin1String(name)).toStdString(); }

// Records the boxes instead of showing them.
class RecordingBoxes : public MessagePresenter {
public:
    struct Box {
        QString title;
        QString text;
    };
    void Beep() override { ++beeps; }
    void Critical(QWidget*, const QString& title, const QString& text) override { boxes.push_back({title, text}); }
    int beeps = 0;
    std::vector<Box> boxes;
};

// Runs `act` on the modal dialog of type D as soon as one is open (the
// command that opens it is about to block in its exec()).
template <class D>
void WhenModal(std::function<void(D&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        } else if (++*tries > 400) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    timer->start();
}

// A main window in a settings folder of its own.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        ASSERT_TRUE(workDir.isValid());
        SetDecimalChar('.');
        Start();
    }
    void TearDown() override
    {
        window.reset();
        CloseHelp();
        Settle();
        SetDecimalChar('.');
        ApplyStyle(QString::fromUtf8(kDefaultStyleName));
    }

    StartupPlaces Places() const
    {
        StartupPlaces places;
        places.arguments = {QStringLiteral("korvane")};
        places.programFolder = workDir.path();
        places.settingsDirOverride = settingsDir.path();
        places.examplesFolder = ExamplesDir();
        return places;
    }
    MainWindowHooks Hooks()
    {
        MainWindowHooks hooks;
        hooks.openFileName = [this](QWidget*, const FileRequest& r) { return Answer(r); };
        hooks.saveFileName = [this](QWidget*, const FileRequest& r) { return Answer(r); };
        hooks.information = [this](QWidget*, const QString& title, const QString& text) {
            information.push_back({title, text});
        };
        hooks.askSaveReport = [this](QWidget*) {
            ++saveReportQuestions;
            return saveReportAnswer;
        };
        hooks.closeNotice = [this](QWidget*, const QString& text) { closeNotices.push_back(text); };
        hooks.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        hooks.presenter = &boxes;
        return hooks;
    }
    void Start()
    {
        window = std::make_unique<TkorvaneF>(Places(), Hooks());
        window->show();
        Settle();
    }
    // Closes the window the way the user does and frees it.
    void CloseAndFree()
    {
        window->close();
        Settle();
        window.reset();
        Settle();
    }

    std::optional<std::string> Answer(const FileRequest& r) { return NextAnswer(files, requests, r); }

    Session& session() { return window->session(); }
    const ControlTable& table() { return window->session().controls(); }

    // A click on a button or a menu item, as the user makes it: nothing
    // happens when it is disabled.
    void Click(Control c)
    {
        if (QAction* a = window->ControlAction(c)) {
            a->trigger();
        } else if (auto* b = qobject_cast<QAbstractButton*>(window->ControlWidget(c))) {
            if (b->isEnabled())
                QTest::mouseClick(b, Qt::LeftButton);
        }
        Settle();
    }
    void ClickWithFile(Control c, const std::string& path)
    {
        files.push_back(path);
        Click(c);
    }

    bool ShownEnabled(Control c) const
    {
        if (QAction* a = window->ControlAction(c))
            return a->isEnabled();
        return window->ControlWidget(c)->isEnabled();
    }

    // The report as lines of text.
    QStringList ReportLines() const
    {
        QStringList lines;
        const QTextDocument* doc = window->zelLstF()->Editor()->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }
    bool Reported(const QString& line) const { return ReportLines().contains(line); }

    QTemporaryDir settingsDir;
    QTemporaryDir workDir;
    std::deque<std::optional<std::string>> files;
    std::vector<FileRequest> requests;
    struct Info {
        QString title;
        QString text;
    };
    std::vector<Info> information;
    std::vector<QUrl> opened;
    // "Save the report before closing?": how often it was asked, and the answer.
    int saveReportQuestions = 0;
    SaveReportAnswer saveReportAnswer = SaveReportAnswer::Discard;
    std::vector<QString> closeNotices;
    RecordingBoxes boxes;
    std::unique_ptr<TkorvaneF> window;
};

// Every control shows what the session's table holds: enabled (or disabled
// for all commands while busy), visible, ticked, caption and hint.
void ExpectWindowMirrorsSession(const TkorvaneF& window, const char* when);

// The names of the enabled controls among the ones the commands move, as
// the window shows them.
std::string ShownEnabledSet(const TkorvaneF& window);

} // namespace korvane::test
