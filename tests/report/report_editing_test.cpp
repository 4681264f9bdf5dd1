// The editing and formatting commands of the report window, and what a
// click on a hyperlink may open.

#include "report_window_fixture.h"

#include "report/linkfilter.h"
#include "report/textimages.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

namespace korvane::test {
namespace {

// Drives the report window's editor through its toolbar and menu actions and reads the outcome
// back from the document's formats and text. The answers a dialog would give are placed in `fake`
// before the command is triggered, and the addresses the window opens are collected in
// `fake.opened`. Editing tests start from one paragraph, "alpha beta gamma", where alpha fills
// positions 0 to 4, beta 6 to 9 and gamma 11 to 15; the numbers in the tests refer to that text.
// Link opening is tested at three levels: the bare filter, openLink, and mouse clicks on the shown
// editor.
class Editing : public ReportWindow {
protected:
    void SetUp() override
    {
        ReportWindow::SetUp();
        editor().clear();
        // Replaces the whole document and drops its undo history, so block 0 is the sample text
        // and no header line shifts the positions.
        editor().setPlainText(QStringLiteral("alpha beta gamma"));
    }

    // Selects `length` characters from `start` of the first paragraph.
    void select(int start, int length)
    {
        // This cursor is separate from the editor's own, so the selection takes effect with
        // setTextCursor. A length of 0 leaves a plain insertion point, as the inserting tests use
        // it.
        QTextCursor c(editor().document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        editor().setTextCursor(c);
    }

    // With a single paragraph, a position in block 0 is also a position in the document, so
    // select() and at() count alike.
    QTextCharFormat at(int pos) { return FormatAt(*editor().document(), 0, pos); }
};

struct CharCommand {
    const char* name;
    // A pointer to member, because the table of cases is built before a window exists; the test
    // binds it to its own window.
    QAction* TzelLstF::*action;
    std::function<bool(const QTextCharFormat&)> applied;
    // A toggle takes its format off again; a colour is replaced by the next
    // colour chosen.
    bool toggles = true;
};

// GoogleTest finds this by argument lookup and names the failing command by it, not by a dump of
// the struct's bytes.
void PrintTo(const CharCommand& c, std::ostream* os) { *os << c.name; }

class CharacterFormats : public Editing, public ::testing::WithParamInterface<CharCommand> {};

TEST_P(CharacterFormats, ApplyToTheSelectionAndToggleBack)
{
    const CharCommand& c = GetParam();
    QAction* action = (*window).*c.action;
    fake.color = QColor(200, 0, 0);
    select(6, 4); // "beta"
    action->trigger();
    // Both ends of "beta" must carry the format, and a character of each neighbouring word must
    // not.
    EXPECT_TRUE(c.applied(at(6)));
    EXPECT_TRUE(c.applied(at(9)));
    EXPECT_FALSE(c.applied(at(0)));
    EXPECT_FALSE(c.applied(at(11)));
    if (c.toggles) {
        EXPECT_TRUE(action->isChecked());
    }

    // The same command again, on the same selection, takes the format back
    // off every character of it.
    fake.color = QColor(0, 0, 200);
    // For the colour commands the choice is now blue, so `applied`, which looks for exactly (200,
    // 0, 0), turns false although a colour is still set.
    action->trigger();
    for (int pos = 6; pos < 10; ++pos)
        EXPECT_FALSE(c.applied(at(pos))) << "at " << pos;
    if (c.toggles) {
        EXPECT_FALSE(action->isChecked());
    } else {
        // Tells a replaced colour from a removed one: without a brush the selection would look
        // like the untouched "alpha".
        EXPECT_NE(at(6), at(0)) << "the second colour is on the selection";
    }
    EXPECT_FALSE(c.applied(at(0)));
    EXPECT_FALSE(c.applied(at(11)));
}

INSTANTIATE_TEST_SUITE_P(
    Toolbar, CharacterFormats,
    ::testing::Values(
        CharCommand{"bold", &TzelLstF::BoldBtn, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
        CharCommand{"italic", &TzelLstF::ItalicBtn, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        CharCommand{"underline", &TzelLstF::UnderlineBtn, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        CharCommand{"strike", &TzelLstF::StrikeBtn, [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
        CharCommand{"subscript", &TzelLstF::SubscriptBtn,
                    [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        CharCommand{"superscript", &TzelLstF::SuperscriptBtn,
                    [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        CharCommand{"text colour", &TzelLstF::TextColorBtn,
                    [](const QTextCharFormat& f) {
                        // A format without this property still returns a brush with a default
                        // colour, so the property itself is tested before the colour.
                        return f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() == QColor(200, 0, 0);
                    },
                    false},
        CharCommand{"background", &TzelLstF::BackColorBtn, [](const QTextCharFormat& f) {
                        return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().color() == QColor(200, 0, 0);
                    },
                    false}));

TEST_F(Editing, ToggleButtonsFollowTheCursorAndSwitchOff)
{
    select(6, 4);
    window->BoldBtn->trigger();
    EXPECT_TRUE(window->BoldBtn->isChecked());
    window->BoldBtn->trigger();
    EXPECT_FALSE(window->BoldBtn->isChecked());
    // Looks at the document as well, since a button could switch off while the text stayed bold.
    EXPECT_LT(at(6).fontWeight(), QFont::Bold);
}

TEST_F(Editing, CancelledColourChangesNothing)
{
    // With a selection in place, a cancelled choice wrongly applied would show up in the format at
    // position 0.
    select(0, 5);
    const QTextCharFormat before = at(0);
    fake.color = QColor(); // cancelled
    window->TextColorBtn->trigger();
    window->BackColorBtn->trigger();
    EXPECT_EQ(at(0), before);
}

TEST_F(Editing, ParagraphAlignment)
{
    // Left comes last because it is also the starting state: first in the list it would pass with
    // a dead button, here it has to undo the right alignment.
    const std::pair<QAction* TzelLstF::*, Qt::Alignment> cases[] = {
        {&TzelLstF::AlignCenterBtn, Qt::AlignHCenter},
        {&TzelLstF::AlignRightBtn, Qt::AlignRight},
        {&TzelLstF::AlignLeftBtn, Qt::AlignLeft},
    };
    for (const auto& [action, alignment] : cases) {
        ((*window).*action)->trigger();
        // The mask drops the vertical flags, so the comparison sees the horizontal part alone.
        EXPECT_EQ(editor().document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, alignment);
        EXPECT_TRUE(((*window).*action)->isChecked());
    }
}

TEST_F(Editing, BulletsNumberingAndIndent)
{
    QTextDocument& doc = *editor().document();
    window->BulletsBtn->trigger();
    ASSERT_NE(doc.firstBlock().textList(), nullptr);
    EXPECT_EQ(doc.firstBlock().textList()->format().style(), QTextListFormat::ListDisc);
    // Switching from bullets to numbers changes the list's style and keeps the paragraph in a
    // list.
    window->NumberingBtn->trigger();
    EXPECT_EQ(doc.firstBlock().textList()->format().style(), QTextListFormat::ListDecimal);
    // A Qt list starts at indent 1, so one step gives 2. Inside a list the step goes to the list
    // format, not to the paragraph.
    window->IndentBtn->trigger();
    EXPECT_EQ(doc.firstBlock().textList()->format().indent(), 2);
    window->UnindentBtn->trigger();
    EXPECT_EQ(doc.firstBlock().textList()->format().indent(), 1);
    // Numbering pressed while it is in force takes the paragraph out of its list.
    window->NumberingBtn->trigger();
    EXPECT_EQ(doc.firstBlock().textList(), nullptr);

    // Without a list the same two commands work on the paragraph's own indent, which starts at 0.
    window->IndentBtn->trigger();
    EXPECT_EQ(doc.firstBlock().blockFormat().indent(), 1);
    window->UnindentBtn->trigger();
    // One step more than was indented: the indent must stop at 0 and not go to -1.
    window->UnindentBtn->trigger();
    EXPECT_EQ(doc.firstBlock().blockFormat().indent(), 0);
}

TEST_F(Editing, SpecialCharacterIsInsertedAtTheCursor)
{
    // An empty selection at 5 is the gap between "alpha" and the space after it.
    select(5, 0);
    fake.special = QString(QChar(0x00B1));
    window->SpecialCharBtn->trigger();
    EXPECT_EQ(editor().toPlainText(), QString::fromUtf8("alpha± beta gamma"));
}

TEST_F(Editing, PictureFromFile)
{
    // Unequal sides, so a size with width and height swapped would not pass.
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    fake.openName = path("p.png");
    ASSERT_TRUE(image.save(fake.openName));
    select(5, 0);
    window->PictureBtn->trigger();
    const QString text = editor().document()->firstBlock().text();
    // In a document an inline picture is a single character, U+FFFC, and its format holds the name
    // of the image.
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), 1);
    const QTextCharFormat f = at(5);
    ASSERT_TRUE(f.isImageFormat());
    EXPECT_EQ(DocumentImage(*editor().document(), f.toImageFormat().name()).size(), QSize(30, 10));

    // The second picture has the right extension but no image data: it must give one error message
    // and leave the paragraph as it was.
    fake.openName = path("broken.png");
    QFile broken(fake.openName);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    window->PictureBtn->trigger();
    EXPECT_EQ(errors.defaults.size(), 1u);
    EXPECT_EQ(editor().document()->firstBlock().text(), text);
}

TEST_F(Editing, HyperlinkInsertedAndTextAfterItIsPlain)
{
    // Position 16 is the end of the 16 characters of sample text.
    select(16, 0);
    fake.linkText = QStringLiteral(" site");
    fake.linkUrl = QStringLiteral("https://example.org/");
    window->HyperlinkBtn->trigger();
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("alpha beta gamma site"));
    // " site" takes positions 16 to 20, so 18 is inside the link and the X typed next lands at 21.
    EXPECT_EQ(at(18).anchorHref(), QStringLiteral("https://example.org/"));
    editor().insertPlainText(QStringLiteral("X"));
    // Text typed behind a link must not inherit the link's format, or the link would grow with it.
    EXPECT_FALSE(at(21).isAnchor());

    // A selection becomes the link when no other text is given.
    select(0, 5);
    fake.linkText = QStringLiteral("alpha");
    fake.linkUrl = QStringLiteral("mailto:someone@example.org");
    window->HyperlinkBtn->trigger();
    // The link text equals the selected word, so the text stays the same; a doubled "alpha" would
    // mean that the selection was not replaced.
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("alpha beta gamma siteX"));
    EXPECT_EQ(at(2).anchorHref(), QStringLiteral("mailto:someone@example.org"));
}

TEST_F(Editing, EditMenuUsesTheClipboard)
{
    window->SelectAllMenu->trigger();
    window->CopyMenu->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha beta gamma"));
    // Six characters: "alpha" and the space behind it, which is why the pasted text below ends in
    // a space.
    select(0, 6);
    window->CutMenu->trigger();
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("beta gamma"));
    editor().moveCursor(QTextCursor::End);
    window->PasteMenu->trigger();
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("beta gammaalpha "));
    EXPECT_TRUE(window->UndoBtn->isEnabled());
    // One undo takes back the paste and leaves the earlier cut in place.
    window->UndoBtn->trigger();
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("beta gamma"));
    EXPECT_TRUE(window->RedoBtn->isEnabled());
}

// ---- hyperlinks -------------------------------------------------------------

struct LinkCase {
    const char* href;
    bool opens;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.href; }

class LinkFilter : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkFilter, OpensOnlyWebAndMailAddresses)
{
    EXPECT_EQ(IsOpenableLink(QString::fromUtf8(GetParam().href)), GetParam().opens);
}

// Upper case and blanks around an address do not matter. Refused are other schemes, paths without
// a scheme, web addresses without a host, mailto without a recipient and a space inside the host.
INSTANTIATE_TEST_SUITE_P(
    Addresses, LinkFilter,
    ::testing::Values(LinkCase{"http://example.org", true}, LinkCase{"https://example.org/a?b=1#c", true},
                      LinkCase{"HTTPS://EXAMPLE.ORG", true}, LinkCase{"  https://example.org  ", true},
                      LinkCase{"mailto:someone@example.org", true}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"javascript:alert(1)", false}, LinkCase{"ftp://example.org/x", false},
                      LinkCase{"smb://server/share", false}, LinkCase{"vbscript:msgbox", false},
                      LinkCase{"data:text/html,<b>x</b>", false}, LinkCase{"/usr/bin/xterm", false},
                      LinkCase{"report.pdf", false}, LinkCase{"C:\\Windows\\calc.exe", false},
                      LinkCase{"http://", false}, LinkCase{"http:///path", false}, LinkCase{"mailto:", false},
                      LinkCase{"", false}, LinkCase{"http://exa mple.org", false},
                      LinkCase{"x-scheme-handler://run", false}));

TEST_F(ReportWindow, OpenLinkPassesOnlyFilteredAddresses)
{
    for (const char* href : {"https://example.org/", "file:///bin/sh", "javascript:x()", "mailto:a@b.org"})
        window->openLink(QString::fromLatin1(href));
    // Stops the test here if the count is off, since the next lines index the vector. The first
    // and the last of the four addresses pass, in that order.
    ASSERT_EQ(fake.opened.size(), 2u);
    EXPECT_EQ(fake.opened[0], QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(fake.opened[1], QUrl(QStringLiteral("mailto:a@b.org")));
}

class LinkClick : public Editing {
protected:
    // Clicks the middle of the character at `pos` of the first paragraph.
    void clickAt(int pos)
    {
        QTextCursor c(editor().document());
        c.setPosition(pos);
        // cursorRect gives the thin cursor box at the left edge of the character, in viewport
        // coordinates. Three pixels to the right is inside the character, and the click has to go
        // to the viewport to match.
        const QRect r = editor().cursorRect(c);
        const QPoint p(r.left() + 3, r.center().y());
        QTest::mouseClick(editor().viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }

    void addLink(const char* href)
    {
        // The link is appended, so " link" takes positions 16 to 20 and clickAt(18) hits its "i".
        editor().moveCursor(QTextCursor::End);
        fake.linkText = QStringLiteral(" link");
        fake.linkUrl = QString::fromLatin1(href);
        window->HyperlinkBtn->trigger();
    }
};

TEST_F(LinkClick, OpensWebLinks)
{
    // Shown first, so that the text is laid out in a visible viewport when the click is aimed.
    window->show();
    addLink("https://example.org/");
    clickAt(18);
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened[0], QUrl(QStringLiteral("https://example.org/")));
    clickAt(2); // plain text
    // The count stays at one: the click on "alpha" opened nothing more.
    EXPECT_EQ(fake.opened.size(), 1u);
}

TEST_F(LinkClick, IgnoresOtherSchemes)
{
    window->show();
    addLink("file:///usr/bin/xterm");
    clickAt(18);
    EXPECT_TRUE(fake.opened.empty());
}

} // namespace
} // namespace korvane::test
