/*
 * Tests how window placements are written to the settings file, read back and applied to windows.
 * A placement is stored as text under the WinPos section, with one key per window, and describes
 * the outer frame and not the client area. SaveWinPos and RestoreWinPos do the round trip for a
 * widget, PlacementOf, ReadWinPos and WriteWinPos give access to the single values, and
 * WinPosKeeper ties restoring and saving to a window's life. Windows are shown and events
 * processed before frames are compared, as the frame is known only then.
 */
#include "io/settings.h"
#include "ui/winpos.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::App;
using test::TempIni;

void ShowAndSettle(QWidget& w)
{
    w.show();
    QCoreApplication::processEvents();
}

// A missing key reads as an empty string, which lets the tests check for "nothing saved yet" with
// a plain comparison.
std::string Stored(const IniFile& ini, const std::string& key) { return ini.ReadString("WinPos", key, ""); }

TEST(WinPos, SavesTheTenNumbersOfTheFrameAndRestoresThemOnANewWindow)
{
    App();
    TempIni t;
    QWidget first;
    first.setGeometry(120, 90, 300, 200);
    ShowAndSettle(first);
    const QRect frame = first.frameGeometry();
    SaveWinPos(first, t.ini(), "consensusF");

    // The last four numbers are left, top, right and bottom, with right and bottom one past the
    // last pixel. QRect::right() is one less than left + width, so it is not used here. Were the
    // frame no larger than the window, 120, 90 and 300 by 200 would give "120 90 420 290".
    const std::string expected = "0 1 -1 -1 -1 -1 " + std::to_string(frame.left()) + " " + std::to_string(frame.top()) +
                                 " " + std::to_string(frame.left() + frame.width()) + " " +
                                 std::to_string(frame.top() + frame.height());
    EXPECT_EQ(Stored(t.ini(), "consensusF"), expected);

    // Restored before the new window is shown (as windows do when they are
    // created): once shown, its frame is where the first one's was, and it
    // has not grown by its frame.
    QWidget second;
    ASSERT_TRUE(RestoreWinPos(second, t.ini(), "consensusF"));
    ShowAndSettle(second);
    EXPECT_EQ(second.frameGeometry(), frame);
    EXPECT_EQ(second.geometry(), first.geometry());

    // Restored onto a window already shown, the frame lands there at once.
    QWidget third;
    // A start rectangle far from the stored one makes sure that the match below comes from the
    // restore.
    third.setGeometry(10, 10, 50, 50);
    ShowAndSettle(third);
    ASSERT_TRUE(RestoreWinPos(third, t.ini(), "consensusF"));
    QCoreApplication::processEvents();
    EXPECT_EQ(third.frameGeometry(), frame);
}

TEST(WinPos, IgnoresAValueThatIsNotTenNumbersOrLiesOffEveryScreen)
{
    App();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int far = screen.right() + 5000;
    const std::vector<std::string> rejected{
        "0 1 -1 -1 -1 -1 10 10 200",                  // nine numbers
        "0 1 -1 -1 -1 -1 10 10 200 150 7",            // eleven
        "0 1 -1 -1 -1 -1 10 10 200 x",                // not a number
        "0 1 -1 -1 -1 -1 " + std::to_string(far) + " 10 " + std::to_string(far + 300) + " 300", // off screen
        "0 1 -1 -1 -1 -1 200 200 100 100",            // no area
        "",
    };
    for (const std::string& value : rejected) {
        TempIni t;
        t.ini().WriteString("WinPos", "LRcorrF", value.empty() ? "junk" : value);
        QWidget w;
        // A refused value must leave the window untouched, so it gets a rectangle that no entry
        // contains and that is compared afterwards.
        w.setGeometry(33, 44, 120, 80);
        EXPECT_FALSE(RestoreWinPos(w, t.ini(), "LRcorrF")) << value;
        EXPECT_EQ(w.geometry(), QRect(33, 44, 120, 80)) << value;
    }
    // A rectangle that only overlaps a screen's edge is still reachable.
    TempIni t;
    // The rectangle is 300 wide and starts 20 pixels before the last column of the screen, so 21
    // columns are visible and the rest lies outside. That overlap is enough for it to be accepted.
    t.ini().WriteString("WinPos", "LRcorrF",
                        "0 1 -1 -1 -1 -1 " + std::to_string(screen.right() - 20) + " 10 " +
                            std::to_string(screen.right() + 280) + " 210");
    QWidget w;
    EXPECT_TRUE(RestoreWinPos(w, t.ini(), "LRcorrF"));
}

TEST(WinPos, StoresTheShowCommandOfMinimisedAndMaximisedWindows)
{
    App();
    TempIni t;
    QWidget main;
    main.setGeometry(50, 60, 200, 100);
    ShowAndSettle(main);
    const QRect normalFrame = main.frameGeometry();
    main.showMinimized();
    QCoreApplication::processEvents();
    // The normal frame was noted before minimising, because the placement must hold that and not
    // the minimised state. The comparison below subtracts 1 from right and bottom, since the
    // stored edges lie one past the last pixel while QRect's corner points are inclusive.
    const WindowPlacement minimised = PlacementOf(main, WinPosRole::MainWindow);
    EXPECT_EQ(minimised.showCmd, 2);
    // The rectangle is the one the window returns to.
    EXPECT_EQ(QRect(QPoint(minimised.left, minimised.top), QPoint(minimised.right - 1, minimised.bottom - 1)),
              normalFrame);

    QWidget big;
    big.setGeometry(70, 80, 220, 120);
    ShowAndSettle(big);
    big.showMaximized();
    QCoreApplication::processEvents();
    SaveWinPos(big, t.ini(), "PLSOrdF");
    EXPECT_EQ(ReadWinPos(t.ini(), "PLSOrdF")->showCmd, 3);

    // Show command 3 maximises the restored window; 2 opens it normal.
    QWidget again;
    ASSERT_TRUE(RestoreWinPos(again, t.ini(), "PLSOrdF"));
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    // Only the show command is changed in a copy of a valid placement, so any difference on
    // restoring is due to it. Stored as 2, the window comes up neither minimised nor maximised.
    WindowPlacement p = *ReadWinPos(t.ini(), "PLSOrdF");
    p.showCmd = 2;
    WriteWinPos(t.ini(), "OrdVisF", p);
    QWidget icon;
    ASSERT_TRUE(RestoreWinPos(icon, t.ini(), "OrdVisF"));
    EXPECT_FALSE(icon.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

TEST(WinPosKeeper, RestoresOnCreateAndSavesOnClose)
{
    App();
    TempIni t;
    QRect closedAt;
    {
        QWidget w;
        WinPosKeeper keeper(w, &t.ini(), "zelLstF");
        // The file is still empty, so there is nothing to restore. The checks below show that
        // showing the window writes nothing and that the entry appears on close.
        EXPECT_FALSE(keeper.Restored());
        w.setGeometry(140, 130, 260, 170);
        ShowAndSettle(w);
        closedAt = w.frameGeometry();
        EXPECT_EQ(Stored(t.ini(), "zelLstF"), "");
        w.close();
        EXPECT_NE(Stored(t.ini(), "zelLstF"), "");
    }
    QWidget w;
    // The keeper is made before the window is shown, so the stored placement is already set when
    // the window first appears.
    auto* keeper = new WinPosKeeper(w, &t.ini(), "zelLstF");
    EXPECT_TRUE(keeper->Restored());
    ShowAndSettle(w);
    EXPECT_EQ(w.frameGeometry(), closedAt);

    // Without a settings file nothing happens.
    QWidget loose;
    WinPosKeeper none(loose, nullptr, "x");
    ShowAndSettle(loose);
    // Closing has to work with a null settings pointer too, although the keeper then has nowhere
    // to save.
    loose.close();
    EXPECT_FALSE(none.Restored());
}

} // namespace
} // namespace korvane
