/*
 * Binds canned answers to the window's dialog callbacks and builds a new window around them for
 * each test. The callbacks read the fields when they run, so a test sets an answer just before it
 * triggers a command and looks at the recorded requests afterwards. By the time a test body
 * starts, the report already holds its three header lines.
 */
#pragma once
// A report window whose dialogs answer from fields and record what was
// asked, so that tests never block and never start other programs.

#include "common/test_support.h"
#include "report_test_support.h"

#include "report/zellstf.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {

struct FakeDialogs {
    // Left unset, a file name acts as a cancelled dialog.
    QString openName, saveName, special;
    QColor color;
    QString linkText, linkUrl;
    bool linkOk = true;
    bool printOk = false;
    QString printTo; // PDF file the "printer" writes
    QStringList openFilters, saveFilters, saveSuffixes;
    std::vector<QUrl> opened;

    // The callbacks capture this object's address, so it must stay in place and outlive the window
    // that gets them.
    ReportDialogs dialogs()
    {
        ReportDialogs d;
        d.openFileName = [this](QWidget*, const QString& filter) {
            openFilters << filter;
            return openName;
        };
        d.saveFileName = [this](QWidget*, const QString& filter, const QString& suffix) {
            saveFilters << filter;
            saveSuffixes << suffix;
            return saveName;
        };
        // Accepting turns the printer into a PDF writer, so the window's printing code runs
        // without a device.
        d.print = [this](QWidget*, QPrinter& printer) {
            if (printOk) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(printTo);
            }
            return printOk;
        };
        d.color = [this](QWidget*, const QColor&, const QString&) { return color; };
        d.specialCharacter = [this](QWidget*) { return special; };
        d.hyperlink = [this](QWidget*, QString& text, QString& url) {
            text = linkText;
            url = linkUrl;
            return linkOk;
        };
        d.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        return d;
    }
};

class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TzelLstF>();
        window->setDialogs(fake.dialogs());
        window->setErrors(errors);
        window->Setup("Korvane", "1.25", "2021", 29);
        window->Initialize();
    }

    QTextEdit& editor() { return *window->Editor(); }
    QStringList lines() { return BlockTexts(*editor().document()); }
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    FakeDialogs fake;
    RecordingErrors errors;
    // Declared last and so destroyed first, while the dialogs and the error recorder are still
    // alive.
    std::unique_ptr<TzelLstF> window;
};

} // namespace korvane::test
