// What one run leaves in the settings file and the next one takes up: the
// window style, the decimal character, the data folder and the window
// places; and where the settings file and the examples are found.

#include "gui_test_support.h"

#include "gui/startup.h"
#include "io/inifile.h"
#include "io/settings.h"
#include "ui/stylesdialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPushButton>

namespace korvane::test {
namespace {

// Makes the folder if it is not there yet and returns the full path of the copy. QFile::copy
// leaves an existing target as it is, so a call needs a name not yet used in that folder.
QString CopyTo(const QString& folder, const char* example, const QString& name)
{
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    QFile::copy(QString::fromStdString(Example(example)), target);
    return target;
}

using Settings = MainWindowTest;

// The first half changes everything through the window and checks the file after the close; the
// second half starts again and checks the window. A failure thus tells writing from reading.
TEST_F(Settings, OneRunLeavesWhatTheNextStartTakesUp)
{
    // The style, through its dialog.
    WhenModal<TAvailableStylesF>([](TAvailableStylesF& d) {
        d.AvailableStylesCombo()->setCurrentIndex(d.AvailableStylesCombo()->findText(QStringLiteral("Carbon Dark")));
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
    // The handler above has to be set up before this click, because the dialog is answered while
    // the click is still being handled; the check of the active style below relies on that.
    Click(Control::Windowsstyle1);
    EXPECT_EQ(ActiveStyleName(), "Carbon Dark");
    // The decimal character.
    Click(Control::DecimalMenuComma);
    EXPECT_EQ(DecimalChar(), ',');
    // A data folder of the user's own.
    const QString dataDir = workDir.filePath(QStringLiteral("data"));
    // The folder of the file read here is what the settings should remember. It lies below workDir
    // and is created by CopyTo, so it cannot be mistaken for the examples' folder.
    ClickWithFile(Control::ReadVariables1Btn, CopyTo(dataDir, "papionin_vars.qmt", QStringLiteral("v.qmt")).toStdString());
    // The places of the main window and the report window.
    window->move(61, 73);
    Click(Control::ViewreportMenu);
    EXPECT_TRUE(window->zelLstF()->isVisible());
    window->zelLstF()->move(211, 157);
    Settle();
    // The positions are read back after the events have settled instead of being taken as 61, 73
    // and 211, 157, since a window system may place a window a little differently from what move()
    // asked.
    const QPoint mainPos = window->pos();
    const QPoint reportPos = window->zelLstF()->pos();
    // The name has to be fetched while the window still exists; CloseAndFree ends it.
    const std::string iniName = window->IniFileName();
    CloseAndFree();

    IniFile ini(iniName);
    EXPECT_EQ(ini.ReadString("Style", "Name", ""), "Carbon Dark");
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", ""), ",");
    // The stored folder ends in a slash, while the initial folder of the file dialog at the end of
    // this test is compared without one.
    EXPECT_EQ(ini.ReadString("Files", "Directory", ""), (dataDir + QLatin1Char('/')).toStdString());
    EXPECT_EQ(ini.ReadString("Prog", "ProgName", ""), "Korvane");
    EXPECT_EQ(ini.ReadString("Prog", "ProgVersion", ""), "1.25");
    EXPECT_EQ(ini.ReadString("Prog", "CopyYear", ""), "2021");
    EXPECT_TRUE(ini.ValueExists("Prog", "Bits"));
    EXPECT_TRUE(ReadWinPos(ini, "korvaneF").has_value());
    EXPECT_TRUE(ReadWinPos(ini, "zelLstF").has_value());

    // The next start, from the process-wide defaults.
    SetDecimalChar('.');
    ApplyStyle(QString::fromUtf8(kDefaultStyleName));
    Start();
    EXPECT_EQ(ActiveStyleName(), "Carbon Dark");
    EXPECT_EQ(DecimalChar(), ',');
    EXPECT_TRUE(window->ControlAction(Control::DecimalMenuComma)->isChecked());
    EXPECT_FALSE(window->ControlAction(Control::DecimalMenuPeriod)->isChecked());
    EXPECT_EQ(window->pos(), mainPos);
    EXPECT_EQ(window->zelLstF()->pos(), reportPos);
    // Drops the requests of the first run, so that requests[0] below is the one made by the next
    // click.
    requests.clear();
    Click(Control::ReadVariables1Btn); // cancelled
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(QString::fromStdString(requests[0].initialDir), dataDir);
}

TEST_F(Settings, ClosingWithNothingLoadedWritesTheDecimalCharacterAndThePlaces)
{
    const std::string iniName = window->IniFileName();
    CloseAndFree();
    IniFile ini(iniName);
    // Compares the whole list of keys, so a further key written to Config by an idle run fails
    // here. The report window's place is expected too, although this test does not open that
    // window.
    EXPECT_EQ(ini.ReadSection("Config"), std::vector<std::string>{"DecimalChar"});
    EXPECT_FALSE(ini.SectionExists("Files"));
    EXPECT_TRUE(ini.ValueExists("WinPos", "korvaneF"));
    EXPECT_TRUE(ini.ValueExists("WinPos", "zelLstF"));
}

TEST_F(Settings, UnknownStoredValuesGiveTheDefaults)
{
    // The first window has to be closed before the file is edited, because closing writes the
    // style's neighbours, the decimal character and the places, and would replace the values
    // planted here.
    CloseAndFree();
    {
        IniFile ini(QDir(settingsDir.path()).filePath(QStringLiteral("Korvane.ini")).toStdString());
        ini.WriteString("Style", "Name", "No such style");
        ini.WriteString("Config", "DecimalChar", "x");
        ini.WriteString("WinPos", "korvaneF", "0 1 -1 -1 -1 -1 100 100 200");
    }
    Start();
    EXPECT_EQ(ActiveStyleName(), QString::fromUtf8(kDefaultStyleName));
    EXPECT_EQ(DecimalChar(), '.');
    EXPECT_TRUE(window->ControlAction(Control::DecimalMenuPeriod)->isChecked());
    // Nine numbers are no placement: the window opens centred.
    EXPECT_NE(window->pos(), QPoint(100, 100));
}

TEST_F(Settings, DecimalCharacterChangesFromNowOnAndIsKeptAtOnce)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    Click(Control::ConsensusBtn);
    Click(Control::PartialWarpsBtn);
    // Kept from before the switch, to compare with the same cell afterwards: the change concerns
    // how text is read and written, not numbers in memory.
    const double first = session().state().Variables->Getij(1, 1);
    Click(Control::DecimalMenuComma);
    EXPECT_EQ(DecimalChar(), ',');
    EXPECT_TRUE(Reported(QStringLiteral("--- Decimal character set to , ---")));
    // Read from the file while the window is still open, so the value must have been stored by the
    // menu command and not by the close.
    EXPECT_EQ(IniFile(window->IniFileName()).ReadString("Config", "DecimalChar", ""), ",");
    ExpectWindowMirrorsSession(*window, "comma");
    // Numbers already read keep their values; written files use the comma,
    // and ";" between the values of separated-values files.
    EXPECT_EQ(session().state().Variables->Getij(1, 1), first);
    const QString csv = workDir.filePath(QStringLiteral("w.csv"));
    ClickWithFile(Control::SaveWMenu, csv.toStdString());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text.toStdString());
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains(';'));
    // Landmark files read from now on use it too; the period the program
    // writes configurations with is read as well.
    const QString commaZel = workDir.filePath(QStringLiteral("comma.zel"));
    QFile z(commaZel);
    ASSERT_TRUE(z.open(QIODevice::WriteOnly));
    // Two specimens of three landmarks each. The first coordinate of the first specimen is written
    // 0,5 and is checked below as Item(1).GetXY(1).x == 0.5; both indices count from 1.
    z.write("LM=3\n0,5 0\n1 0\n0 1\nLM=3\n0 0\n1,5 0\n0 1\n");
    z.close();
    // The later checks count from here: the two reads with the comma set must add no box, and the
    // read after the return to the period exactly one.
    const std::size_t shown = boxes.boxes.size();
    ClickWithFile(Control::ReadData2Btn, commaZel.toStdString());
    EXPECT_EQ(session().state().Shape2.Data->Item(1).GetXY(1).x, 0.5);
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    EXPECT_EQ(boxes.boxes.size(), shown);
    EXPECT_EQ(session().state().Shape2.nLM, 70);

    Click(Control::DecimalMenuPeriod);
    EXPECT_EQ(DecimalChar(), '.');
    EXPECT_TRUE(Reported(QStringLiteral("--- Decimal character set to . ---")));
    EXPECT_TRUE(window->ControlAction(Control::DecimalMenuPeriod)->isChecked());
    // The file that was read with the comma set is now refused. The tolerance goes one way: with
    // the comma chosen a period is accepted too, with the period chosen a comma is an error.
    ClickWithFile(Control::ReadData2Btn, commaZel.toStdString());
    ASSERT_EQ(boxes.boxes.size(), shown + 1);
    EXPECT_TRUE(boxes.boxes.back().text.contains(QStringLiteral(", character found")));
}

TEST_F(Settings, EnvironmentVariableChoosesTheSettingsFolder)
{
    window.reset();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    qputenv(kSettingsDirVariable, elsewhere.path().toLocal8Bit());
    window = std::make_unique<TkorvaneF>(CurrentStartupPlaces(), Hooks());
    // The variable is needed only while the window is constructed. It holds for the whole process,
    // so leaving it set would send later tests to this folder.
    qunsetenv(kSettingsDirVariable);
    EXPECT_EQ(QString::fromStdString(window->IniFileName()), QDir(elsewhere.path()).filePath(QStringLiteral("Korvane.ini")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(window->IniFileName())));
    // The window belongs to the fixture and would outlive the local temporary folder that holds
    // its settings file, so it has to go first.
    window.reset();
}

TEST(StartupPlaces, SettingsFolderRule)
{
    struct Case {
        QStringList arguments;
        // Empty stands for no override.
        QString override;
        QString expected;
        bool programFolderWritable = true;
        // True where the user asked for the program folder but the settings go elsewhere because
        // it is not writable.
        bool notice = false;
    };
    // The override wins over everything, then "-E" or "-e" picks the program folder if it is
    // writable, and otherwise it is "zel" in the documents folder. So "-E" with an unwritable
    // program folder gives /home/u/Documents/zel and a notice, but with the override /tmp/k it
    // gives /tmp/k and no notice. "-Ex" does not count as the switch.
    const Case cases[] = {
        {{"korvane"}, "", "/home/u/Documents/zel"},
        {{"korvane", "-E"}, "", "/opt/korvane/bin"},
        {{"korvane", "-e"}, "", "/opt/korvane/bin"},
        {{"korvane", "-Ex"}, "", "/home/u/Documents/zel"},
        {{"korvane", "-E"}, "/tmp/k", "/tmp/k"},
        // An installed program: "-E" cannot keep the file beside it.
        {{"korvane", "-E"}, "", "/home/u/Documents/zel", false, true},
        {{"korvane", "-e", "a.zel"}, "", "/home/u/Documents/zel", false, true},
        {{"korvane"}, "", "/home/u/Documents/zel", false, false},
        {{"korvane", "-E"}, "/tmp/k", "/tmp/k", false, false},
    };
    for (const Case& c : cases) {
        StartupPlaces places;
        places.arguments = c.arguments;
        places.programFolder = QStringLiteral("/opt/korvane/bin");
        places.documentsFolder = QStringLiteral("/home/u/Documents");
        places.settingsDirOverride = c.override;
        places.programFolderWritable = c.programFolderWritable;
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(QString::fromStdString(SettingsFolderOf(places)), c.expected) << what;
        const SettingsPlace place = SettingsPlaceOf(places);
        EXPECT_EQ(QString::fromStdString(place.folder), c.expected) << what;
        EXPECT_EQ(!place.notice.isEmpty(), c.notice) << what;
        if (c.notice) {
            EXPECT_TRUE(place.notice.contains(places.programFolder)) << what;
            EXPECT_TRUE(place.notice.contains(c.expected)) << what;
        }
    }
}

TEST(StartupPlaces, EnvironmentNamesTheSettingsFolder)
{
    qputenv(kSettingsDirVariable, "/tmp/korvane-elsewhere");
    // EXPECT does not leave the test on failure, so the variable is unset below in either case.
    EXPECT_EQ(CurrentStartupPlaces().settingsDirOverride, "/tmp/korvane-elsewhere");
    qunsetenv(kSettingsDirVariable);
    EXPECT_TRUE(CurrentStartupPlaces().settingsDirOverride.isEmpty());
}

TEST(StartupPlaces, ExamplesAreFoundInTheBuildTreeAndInAnInstallation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath(); // the examples' path comes with links resolved
    // An empty papionin.zel is enough to mark a folder as the examples; its content plays no part
    // here.
    auto make = [&](const QString& folder, bool withExample) {
        QDir().mkpath(root + folder);
        if (withExample) {
            QFile f(root + folder + QStringLiteral("/papionin.zel"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
    };
    make(QStringLiteral("/src/examples"), true);
    make(QStringLiteral("/src/build/src/gui"), false);
    make(QStringLiteral("/prefix/bin"), false);
    make(QStringLiteral("/prefix/share/korvane/examples"), true);
    make(QStringLiteral("/other/examples"), false); // not ours
    make(QStringLiteral("/other/bin"), false);

    // In the build tree the examples lie three folders up: from /src/build/src/gui to /src, then
    // "examples".
    EXPECT_EQ(FindExamplesFolder(root + QStringLiteral("/src/build/src/gui")), root + QStringLiteral("/src/examples"));
    EXPECT_EQ(FindExamplesFolder(root + QStringLiteral("/prefix/bin")),
              root + QStringLiteral("/prefix/share/korvane/examples"));
    // /other/examples exists beside bin but has no papionin.zel, so the name of the folder alone
    // does not make it a match.
    EXPECT_EQ(FindExamplesFolder(root + QStringLiteral("/other/bin")), QString());
    EXPECT_EQ(FindExamplesFolder(QString()), QString());
    // This build's program finds this source tree's examples.
    EXPECT_EQ(FindExamplesFolder(QStringLiteral(KORVANE_BINARY_DIR "/src/gui")), ExamplesDir());
}

class UnusableSettings : public MainWindowTest {
protected:
    // Does not call the base SetUp, since the window has to be built from changed places; the
    // checks of the two temporary folders are therefore made here.
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        ASSERT_TRUE(workDir.isValid());
        // A file where the settings folder should be.
        QFile blocker(settingsDir.filePath(QStringLiteral("blocked")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StartupPlaces places = Places();
        // A folder cannot be created below a regular file, whatever rights the user running the
        // test has, so this fails more dependably than a write-protected folder would.
        places.settingsDirOverride = settingsDir.filePath(QStringLiteral("blocked/zel"));
        window = std::make_unique<TkorvaneF>(places, Hooks());
        window->show();
        Settle();
    }
};

TEST_F(UnusableSettings, AreReportedOnceAndTheProgramStillWorks)
{
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Settings will not be kept")));
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    EXPECT_TRUE(ShownEnabled(Control::ConsensusBtn));
    Click(Control::DecimalMenuComma);
    EXPECT_EQ(DecimalChar(), ',');
    CloseAndFree();
    // Still the one box from the start: neither the reads, the change of the decimal character nor
    // the close reported the settings again.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(settingsDir.filePath(QStringLiteral("blocked/zel/Korvane.ini"))));
}

} // namespace
} // namespace korvane::test
