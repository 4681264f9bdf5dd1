/*
 * Maps context numbers to bundled HTML pages and shows them in a single browser window. ShowHelp
 * looks up the page, reuses the visible help window or creates one, and brings it to the front.
 * Inside the window, link clicks go through FollowLink, which separates bundled pages from outside
 * addresses, while the browser's own history drives Back and Forward. Page colours come from a
 * style sheet built from the palette and rebuilt when the palette or style changes.
 */
#include "ui/help.h"

#include "ui/weblinks.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>

#include <array>
#include <utility>

// Resource registration must happen outside any namespace.
static int RegisterUiResources()
{
    Q_INIT_RESOURCE(korvane_help);
    return 1;
}

namespace korvane {

namespace {

// Lookups take the first match, so each context should appear once. The size must equal the number
// of rows: a larger one still compiles but adds rows of zero and null, and HelpContexts would then
// list context 0.
constexpr std::array<std::pair<int, const char*>, 12> kContextPages{{
    {kHelpContents, "index.html"},
    {kHelpReport, "report.html"},
    {kHelpMainWindow, "mainwindow.html"},
    {kHelpConsensus, "consensusplot.html"},
    {kHelpLRcorr, "corrplot.html"},
    {kHelpLRcorrOp, "corrplot-options.html"},
    {kHelpVarVect, "varvect.html"},
    {kHelpVarVectOp, "varvect-options.html"},
    {kHelpPLSOrd, "ordination.html"},
    {kHelpPLSOrdOp, "ordination-options.html"},
    {kHelpOrdVis, "visualization.html"},
    {kHelpOrdVisOp, "visualization-options.html"},
}};

QUrl PageUrl(const char* page) { return QUrl(QStringLiteral("qrc:/help/") + QString::fromUtf8(page)); }

} // namespace

void InitUiResources()
{
    // A local static is initialised on the first call only, so later calls cost nothing and
    // register nothing twice.
    static const int registered = RegisterUiResources();
    (void)registered;
}

std::vector<int> HelpContexts()
{
    std::vector<int> contexts;
    for (const auto& [context, page] : kContextPages)
        contexts.push_back(context);
    return contexts;
}

QUrl HelpPageForContext(int context)
{
    // Registering here means that any URL handed out already refers to a page the browser can
    // load.
    InitUiResources();
    for (const auto& [known, page] : kContextPages) {
        if (known == context)
            return PageUrl(page);
    }
    return {};
}

QUrl HelpContentsPage() { return HelpPageForContext(kHelpContents); }

THelpF::THelpF(QWidget* parent) : QMainWindow(parent)
{
    InitUiResources();
    setObjectName(QStringLiteral("HelpF"));
    setWindowTitle(QStringLiteral("Korvane Help"));
    // Open help must not keep the program running once the main window has
    // closed, and a closed help window is freed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, true);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // With link opening off, a click only emits anchorClicked, and FollowLink decides what
    // happens. Otherwise the browser would also navigate by itself.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    setCentralWidget(browser_);
    ApplyPageColours();

    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    contentsAction_ = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
    contentsAction_->setObjectName(QStringLiteral("ContentsAction"));
    backAction_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    backAction_->setObjectName(QStringLiteral("BackAction"));
    backAction_->setShortcut(QKeySequence::Back);
    // Back and Forward start disabled because there is no history yet; the browser's availability
    // signals switch them from then on.
    backAction_->setEnabled(false);
    forwardAction_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    forwardAction_->setObjectName(QStringLiteral("ForwardAction"));
    forwardAction_->setShortcut(QKeySequence::Forward);
    forwardAction_->setEnabled(false);

    connect(contentsAction_, &QAction::triggered, this, [this] { ShowPage(HelpContentsPage()); });
    connect(backAction_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forwardAction_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, backAction_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardAction_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &THelpF::FollowLink);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Korvane Help") : QStringLiteral("Korvane Help - ") + title);
    });

    resize(760, 560);
}

void THelpF::ShowPage(const QUrl& page) { browser_->setSource(page); }

void THelpF::ApplyPageColours()
{
    const QPalette p = palette();
    const QString css = QStringLiteral("h1, h2, h3 { color: %1; }"
                                       "pre { background-color: %2; color: %3; }"
                                       "th { background-color: %4; color: %5; }"
                                       "a { color: %1; }")
                            .arg(p.color(QPalette::Link).name(), p.color(QPalette::AlternateBase).name(),
                                 p.color(QPalette::Text).name(), p.color(QPalette::Button).name(),
                                 p.color(QPalette::ButtonText).name());
    // Both a palette and a style event can arrive for one theme change. Comparing first avoids a
    // needless reload, which would make the page flicker or lose its place.
    if (browser_->document()->defaultStyleSheet() == css)
        return;
    browser_->document()->setDefaultStyleSheet(css);
    // A default style sheet affects only HTML loaded after it is set, so an open page must be
    // loaded again. During construction there is no page yet and nothing is reloaded.
    if (!browser_->source().isEmpty())
        browser_->reload();
}

void THelpF::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyPageColours();
}

QUrl THelpF::CurrentPage() const { return browser_->source(); }

void THelpF::FollowLink(const QUrl& url)
{
    // Relative links are resolved against the current page: "report.html" on qrc:/help/index.html
    // becomes qrc:/help/report.html and stays in this window.
    const QUrl target = browser_->source().resolved(url);
    if (target.scheme() == QLatin1String("qrc")) {
        browser_->setSource(target);
        return;
    }
    OpenSafeUrl(target, UrlSchemes::WebAndMail);
}

THelpF* FindHelpWindow()
{
    // A closed help window is hidden until it is freed; it must not be
    // shown again.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<THelpF*>(w);
            help && help->isVisible() && w->objectName() == QLatin1String("HelpF"))
            return help;
    }
    return nullptr;
}

// For example, 39 opens corrplot-options.html and returns true, while 7 has no page, opens the
// contents and returns false.
bool ShowHelp(int context)
{
    QUrl page = HelpPageForContext(context);
    const bool known = !page.isEmpty();
    if (!known)
        page = HelpContentsPage();
    THelpF* help = FindHelpWindow();
    if (!help)
        help = new THelpF;
    help->ShowPage(page);
    help->show();
    help->raise();
    help->activateWindow();
    return known;
}

void ShowHelpContents() { ShowHelp(kHelpContents); }

void CloseHelp()
{
    if (THelpF* help = FindHelpWindow())
        help->close();
}

} // namespace korvane
