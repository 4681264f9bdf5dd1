// The command line "korvane [-E] [FILE]": the file it names opens as the
// shape data, exactly as the Data button opens the file chosen in its
// dialog; "-E" on a program whose folder cannot be written.
#include "gui_test_support.h"

#include <QDir>
#include <QFile>

using namespace korvane;
using namespace korvane::test;

namespace {

using CommandLine = MainWindowTest;

// The report from its first line that mentions `from` on.
QStringList ReportFrom(const QStringList& lines, const QString& from)
{
    // The comparison is with whole lines, so `from` has to be the complete text of a report line,
    // and the first such line wins.
    const qsizetype at = lines.indexOf(from);
    // Without a matching line the result is an empty list rather than the whole report.
    return at < 0 ? QStringList() : lines.mid(at);
}

} // namespace

// A plain TEST without the window fixture: CommandLineFile works on the argument list alone.
TEST(CommandLineFile, IsTheArgumentAfterTheOptionalE)
{
    struct Case {
        QStringList arguments;
        QString file;
    };
    // Element 0 is the program itself. In {"korvane", "-e", "a.zel", "b.zel"} element 1 is the
    // switch, in either letter case, element 2 is the file and the rest is ignored. "-Ex" is not
    // the switch, so it counts as a file name.
    const Case cases[] = {
        {{"korvane"}, ""},
        {{"korvane", "-E"}, ""},
        {{"korvane", "-e"}, ""},
        {{"korvane", "a.zel"}, "a.zel"},
        {{"korvane", "-E", "/data/a b.tps"}, "/data/a b.tps"},
        {{"korvane", "-e", "a.zel", "b.zel"}, "a.zel"},
        {{"korvane", "a.zel", "-E"}, "a.zel"}, // "-E" counts only as the first argument
        {{"korvane", "-Ex"}, "-Ex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineFile(c.arguments), c.file) << c.arguments.join(' ').toStdString();
}

TEST_F(CommandLine, LandmarkFilesOpenAsTheShapeDataOfEitherMode)
{
    // The files open one after another in the same window, so the counts 70 and 67 could still be
    // those of the previous file; the caption and the report line, which carry the name, tell the
    // rounds apart.
    for (const char* name : {"papionin.zel", "papionin.tps", "papionin.csv"}) {
        window->OpenDataFile(QString::fromStdString(Example(name)));
        Settle();
        EXPECT_TRUE(boxes.boxes.empty()) << name;
        EXPECT_EQ(session().state().Shape2.nLM, 70u) << name;
        EXPECT_EQ(session().state().nSpecimens, 67u) << name;
        EXPECT_EQ(window->ControlCaption(Control::Data2_lab), QString::fromUtf8(name)) << name;
        EXPECT_TRUE(Reported(QStringLiteral("Data file: ") + QString::fromStdString(Example(name)))) << name;
    }
    ExpectWindowMirrorsSession(*window, "after opening from the command line");

    // In this mode too the file goes to Shape2: 16 landmarks replace the 70 from the loop, and
    // Shape1 stays empty.
    Click(Control::ShapeShapeRB);
    window->OpenDataFile(QString::fromStdString(Example("papionin_inner.zel")));
    Settle();
    EXPECT_EQ(session().state().Shape2.nLM, 16u);
    EXPECT_EQ(session().state().Shape1.nLM, 0u);
}

TEST_F(CommandLine, ARelativeNameOpensFromTheCurrentFolderAndItsFolderIsRemembered)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(ExamplesDir()));
    window->OpenDataFile(QStringLiteral("papionin.zel"));
    Settle();
    // The current folder belongs to the whole process, so it is put back before the checks and the
    // tests that follow.
    QDir::setCurrent(before);
    EXPECT_EQ(session().state().Shape2.nLM, 70u);
    EXPECT_TRUE(Reported(QStringLiteral("Data file: ") + QString::fromStdString(Example("papionin.zel"))));
    EXPECT_EQ(QString::fromStdString(window->iniFile().ReadString("Files", "Directory", "")),
              ExamplesDir() + QLatin1Char('/'));
}

TEST_F(CommandLine, AFileThatIsNoLandmarkFileGetsTheMessageOfTheDataButton)
{
    QFile other(workDir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not landmarks\n");
    other.close();
    // A text file without landmarks, a file that does not exist, and an example file of another
    // kind.
    const QString cases[] = {other.fileName(), workDir.filePath(QStringLiteral("missing.zel")),
                             QString::fromStdString(Example("papionin_links.qmt"))};
    for (const QString& file : cases) {
        ClickWithFile(Control::ReadData2Btn, file.toStdString());
        ASSERT_EQ(boxes.boxes.size(), 1u) << file.toStdString();
        // A copy, because the list it comes from is cleared before the second opening.
        const RecordingBoxes::Box fromDialog = boxes.boxes.back();
        const QStringList reportFromDialog = ReportFrom(ReportLines(), QStringLiteral("Data file: ") + file);
        boxes.boxes.clear();
        // ReportFrom takes the first matching line, so the dialog's lines have to go before the
        // same file is opened again.
        window->zelLstF()->Editor()->clear();

        window->OpenDataFile(file);
        Settle();
        ASSERT_EQ(boxes.boxes.size(), 1u) << file.toStdString();
        EXPECT_EQ(boxes.boxes.back().title, fromDialog.title);
        EXPECT_EQ(boxes.boxes.back().text, fromDialog.text);
        EXPECT_EQ(ReportFrom(ReportLines(), QStringLiteral("Data file: ") + file), reportFromDialog);
        EXPECT_EQ(session().state().Shape2.nLM, 0u);
        boxes.boxes.clear();
    }
}

TEST_F(CommandLine, EOnAProgramFolderThatCannotBeWrittenSaysSoOnceAndKeepsTheUsualPlace)
{
    // The fixture's own window goes first; the one under test is built from changed places.
    window.reset();
    information.clear();
    QTemporaryDir documents;
    ASSERT_TRUE(documents.isValid());
    StartupPlaces places = Places();
    places.arguments = {QStringLiteral("korvane"), QStringLiteral("-E")};
    // With no override, the settings file's place follows from "-E" and the two folders.
    places.settingsDirOverride.clear();
    places.documentsFolder = documents.path();
    // Only this flag says that the folder cannot be written; workDir keeps its real permissions.
    places.programFolderWritable = false;
    window = std::make_unique<TkorvaneF>(places, Hooks());
    window->show();
    Settle();
    const QString usual = QDir(documents.path()).filePath(QStringLiteral("zel/Korvane.ini"));
    EXPECT_EQ(QString::fromStdString(window->IniFileName()), usual);
    EXPECT_TRUE(QFileInfo::exists(usual));
    EXPECT_FALSE(QFileInfo::exists(QDir(workDir.path()).filePath(QStringLiteral("Korvane.ini"))));
    ASSERT_EQ(information.size(), 1u);
    EXPECT_TRUE(information[0].text.contains(workDir.path())) << information[0].text.toStdString();
    EXPECT_TRUE(information[0].text.contains(QDir(documents.path()).filePath(QStringLiteral("zel"))));

    // Working on says nothing more.
    window->OpenDataFile(QString::fromStdString(Example("papionin.zel")));
    Settle();
    EXPECT_EQ(information.size(), 1u);
    window.reset();

    // A folder that can be written keeps the file beside the program, silently.
    places.programFolderWritable = true;
    // The information list is not cleared here, so a count still at 1 below means that this start
    // added no message.
    window = std::make_unique<TkorvaneF>(places, Hooks());
    EXPECT_EQ(QString::fromStdString(window->IniFileName()),
              QDir(workDir.path()).filePath(QStringLiteral("Korvane.ini")));
    EXPECT_EQ(information.size(), 1u);
    // The window is a fixture member and would outlive the local `documents` folder, so it is
    // closed while that folder still exists.
    window.reset();
}
