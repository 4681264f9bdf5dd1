#pragma once
// The program's help: HTML pages bundled as resources, shown in one help
// window that opens a page by context number.
//
// Context 1 is the table of contents; every window and dialog that has a
// help context opens its own page. The help window is found among the
// application's windows by its name "HelpF", so no global of ours holds it.

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <vector>

class QAction;
class QTextBrowser;

namespace korvane {

// The contexts the program's windows use.
inline constexpr int kHelpContents = 1;
inline constexpr int kHelpReport = 29;      // report listing
inline constexpr int kHelpMainWindow = 32;  // main window
inline constexpr int kHelpConsensus = 37;   // consensus plot
inline constexpr int kHelpLRcorr = 38;      // correlation between vectors
inline constexpr int kHelpLRcorrOp = 39;    // its options
inline constexpr int kHelpVarVect = 40;     // variable vs. vector
inline constexpr int kHelpVarVectOp = 41;   // its options
inline constexpr int kHelpPLSOrd = 42;      // PLS ordination
inline constexpr int kHelpPLSOrdOp = 43;    // its options
inline constexpr int kHelpOrdVis = 44;      // PLS visualization
inline constexpr int kHelpOrdVisOp = 45;    // its options

// Makes the bundled pages available; called by everything below, and safe
// to call any number of times.
void InitUiResources();

// Every context number that has a page.
std::vector<int> HelpContexts();
// The page of a context ("qrc:/help/....html"), or an empty URL for an
// unknown one.
QUrl HelpPageForContext(int context);
// The table of contents.
QUrl HelpContentsPage();

// The help window: a browser of the bundled pages with Contents, Back and
// Forward, coloured by the active window style. Links to web or mail
// addresses open in the desktop's programs; links of any other kind are not
// followed.
class THelpF : public QMainWindow {
    Q_OBJECT
public:
    explicit THelpF(QWidget* parent = nullptr);

    void ShowPage(const QUrl& page);
    QUrl CurrentPage() const;

    QTextBrowser* Browser() const { return browser_; }
    QAction* ContentsAction() const { return contentsAction_; }
    QAction* BackAction() const { return backAction_; }
    QAction* ForwardAction() const { return forwardAction_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void FollowLink(const QUrl& url);
    // The pages carry no colours of their own: headings, examples and table
    // heads take theirs from the active window style.
    void ApplyPageColours();

    QTextBrowser* browser_;
    QAction* contentsAction_;
    QAction* backAction_;
    QAction* forwardAction_;
};

// Shows the help window at the page of `context` (the contents for an
// unknown context, then returning false), creating the window when there is
// none.
bool ShowHelp(int context);
void ShowHelpContents();
// The open (visible) help window, or null.
THelpF* FindHelpWindow();
// Closes the help window if one is open (the main window does so as it
// closes).
void CloseHelp();

} // namespace korvane
