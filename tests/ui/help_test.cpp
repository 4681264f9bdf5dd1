/*
 * Checks the built-in help at three levels: the mapping from context numbers to pages, the pages
 * with their links and anchors, and the window that shows them. The first two read the HTML
 * straight from the Qt resources, without a window. The window tests follow navigation, closing
 * and reopening, and a change of style. The help window is shared state reached through
 * FindHelpWindow, so the test that opens it also closes it.
 */
#include "ui/help.h"
#include "ui/styles.h"
#include "ui_test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>

#include <QTextBlock>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace korvane {
namespace {

using test::App;

// Returns an empty string when the file cannot be opened, so the callers' checks on the text fail
// instead of passing unnoticed.
QString ReadResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// QFile wants the colon form of a resource name, not a URL: qrc:/help/index.html becomes
// :/help/index.html.
QString ResourcePath(const QUrl& url) { return QStringLiteral(":") + url.path(); }

TEST(Help, EveryContextTheWindowsUseHasItsOwnPage)
{
    App();
    const std::vector<int> contexts = HelpContexts();
    EXPECT_EQ(std::set<int>(contexts.begin(), contexts.end()),
              (std::set<int>{1, 29, 32, 37, 38, 39, 40, 41, 42, 43, 44, 45}));
    std::set<QString> pages;
    for (int context : contexts) {
        const QUrl page = HelpPageForContext(context);
        ASSERT_EQ(page.scheme(), "qrc") << context;
        const QString text = ReadResource(ResourcePath(page));
        EXPECT_TRUE(text.contains("<h1>")) << context << " " << page.toString().toStdString();
        pages.insert(page.path());
    }
    // contexts is a list, not a set, so a context listed twice would fail here as well.
    EXPECT_EQ(pages.size(), contexts.size()); // no two contexts share a page
    EXPECT_TRUE(HelpPageForContext(0).isEmpty());
    EXPECT_TRUE(HelpPageForContext(33).isEmpty());
}

TEST(Help, EveryLinkOfEveryPageLeadsToAPageAndAnchorThatExist)
{
    App();
    InitUiResources();
    const QStringList files = QDir(":/help").entryList({"*.html"});
    ASSERT_GE(files.size(), 15);
    std::map<QString, QString> texts;
    for (const QString& f : files)
        texts[f] = ReadResource(":/help/" + f);

    const QRegularExpression href(R"re(href="([^"]*)")re");
    int checked = 0;
    for (const auto& [file, text] : texts) {
        EXPECT_TRUE(text.contains("<title>")) << file.toStdString();
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString link = it.next().captured(1);
            const QUrl url(link);
            ASSERT_TRUE(url.isRelative()) << file.toStdString() << ": " << link.toStdString();
            // A link such as "#zel" has no path and points into its own page; "formats.html#zel"
            // splits into the page and the fragment zel.
            const QString target = url.path().isEmpty() ? file : url.path();
            if (target.endsWith(".css")) {
                EXPECT_TRUE(QFile::exists(":/help/" + target)) << file.toStdString() << ": " << link.toStdString();
                // Stylesheets are left out of the count below, which is meant for links between
                // pages.
                continue;
            }
            // Must stop the test here: indexing the map with an unknown name further down would
            // add an empty page to it.
            ASSERT_TRUE(texts.count(target)) << file.toStdString() << ": " << link.toStdString();
            if (url.hasFragment()) {
                const QString anchor = "id=\"" + url.fragment() + "\"";
                EXPECT_TRUE(texts[target].contains(anchor)) << file.toStdString() << ": " << link.toStdString();
            }
            ++checked;
        }
    }
    // Guards against a pattern that matches nothing, which would let the loop pass without testing
    // a link.
    EXPECT_GT(checked, 50);

    // Every page is reachable from the contents page, directly or not.
    std::set<QString> reached{"index.html"};
    std::vector<QString> todo{"index.html"};
    while (!todo.empty()) {
        const QString page = todo.back();
        todo.pop_back();
        for (auto it = href.globalMatch(texts[page]); it.hasNext();) {
            const QString target = QUrl(it.next().captured(1)).path();
            // insert reports true only for a name not seen before, so each page is queued once and
            // pages that link to each other do not loop for ever.
            if (!target.isEmpty() && reached.insert(target).second)
                todo.push_back(target);
        }
    }
    // A linked stylesheet enters reached too, but reading texts[page] adds an empty entry for it,
    // so both counts grow alike. A lookup that does not insert would upset this comparison.
    EXPECT_EQ(reached.size(), texts.size());
}

TEST(Help, ShowHelpOpensTheContextPageInOneWindow)
{
    App();
    ASSERT_TRUE(ShowHelp(kHelpMainWindow));
    THelpF* help = FindHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->objectName(), "HelpF");
    EXPECT_EQ(help->CurrentPage(), HelpPageForContext(32));
    EXPECT_TRUE(help->Browser()->toPlainText().contains("Computations"));

    // The return value tells only whether the context is known; the same window is used either
    // way.
    EXPECT_FALSE(ShowHelp(12345)); // unknown: the contents
    EXPECT_EQ(FindHelpWindow(), help);
    EXPECT_EQ(help->CurrentPage(), HelpContentsPage());

    // Back, Forward and Contents.
    ShowHelp(kHelpReport);
    // The contents page was shown just before the report page, so one step back leads there and
    // leaves a step forward.
    help->BackAction()->trigger();
    EXPECT_EQ(help->CurrentPage(), HelpContentsPage());
    EXPECT_TRUE(help->ForwardAction()->isEnabled());
    help->ForwardAction()->trigger();
    EXPECT_EQ(help->CurrentPage(), HelpPageForContext(29));
    help->ContentsAction()->trigger();
    EXPECT_EQ(help->CurrentPage(), HelpContentsPage());

    // Every page takes its look from the one shared stylesheet: its h1 is
    // "x-large" (Qt's own default for h1 is larger).
    const QTextBlock heading = [&] {
        for (QTextBlock b = help->Browser()->document()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() == 1)
                return b;
        // An invalid block stands for "no heading found" and is caught by the assertion below.
        return QTextBlock();
    }();
    ASSERT_TRUE(heading.isValid());
    EXPECT_EQ(heading.charFormat().property(QTextFormat::FontSizeAdjustment).toInt(), 2);

    // An internal link is followed inside the window.
    emit help->Browser()->anchorClicked(QUrl("formats.html#zel"));
    EXPECT_EQ(help->CurrentPage().path(), "/help/formats.html");

    // Reopened at once, before the closed window has been freed: a new
    // window comes, not the dying one.
    QPointer<THelpF> closed = help;
    CloseHelp();
    EXPECT_EQ(FindHelpWindow(), nullptr);
    ShowHelpContents();
    EXPECT_NE(FindHelpWindow(), closed.data());
    // No event loop runs in the test, so the postponed deletion is carried out by delivering its
    // event explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    ASSERT_NE(FindHelpWindow(), nullptr);
    EXPECT_EQ(FindHelpWindow()->CurrentPage(), HelpContentsPage());
    CloseHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Help, PagesTakeTheirColoursFromTheActiveStyle)
{
    App();
    // Starts from a known style, whatever an earlier test left active.
    ApplyStyle("Iceberg Classico");
    THelpF help;
    help.ShowPage(HelpContentsPage());
    help.show();
    QCoreApplication::processEvents();
    const QString light = help.Browser()->document()->defaultStyleSheet();
    ApplyStyle("Carbon Dark");
    // Lets the style change reach the open window before its stylesheet is read again.
    QCoreApplication::processEvents();
    const QString dark = help.Browser()->document()->defaultStyleSheet();
    // Put back so that later tests do not start in the dark style. Both stylesheets were already
    // copied, so the comparison is not affected.
    ApplyStyle("Iceberg Classico");
    EXPECT_NE(light, dark);
    EXPECT_TRUE(dark.contains("#7ab7ff")) << dark.toStdString(); // Carbon Dark's link colour
    EXPECT_EQ(help.CurrentPage(), HelpContentsPage()); // still on its page
}

} // namespace
} // namespace korvane
