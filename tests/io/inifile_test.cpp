// The settings file: lookups, preservation of what we do not know, and
// writes that either reach the disk in full or leave the old file alone.
#include "io/inifile.h"
#include "model/ezel_exception.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using korvane::test::MessageOf;
using korvane::test::ReadAll;
using korvane::test::TempFolder;
using korvane::test::WriteAll;
namespace fs = std::filesystem;

namespace {

using Keys = std::vector<std::string>;

// Files other than `keep` in the folder (left-over temporary files).
Keys OtherFiles(const fs::path& folder, const std::string& keep)
{
    // The order of a directory listing is unspecified. That does no harm while callers compare the
    // result with an empty list; a longer one would have to be sorted first.
    Keys names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != keep)
            names.push_back(e.path().filename().string());
    return names;
}
} // namespace

TEST(IniFile, MissingFileGivesDefaultsAndIsCreatedByTheFirstWrite)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    // A file that does not exist is no error for the constructor; the object simply starts empty.
    IniFile ini(name);
    EXPECT_EQ(ini.FileName(), name);
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", "."), ".");
    EXPECT_FALSE(ini.SectionExists("Config"));
    EXPECT_FALSE(ini.ValueExists("Config", "DecimalChar"));
    EXPECT_TRUE(ini.ReadSection("Config").empty());
    EXPECT_FALSE(fs::exists(name)); // reading creates nothing

    ini.WriteString("Config", "DecimalChar", ",");
    EXPECT_EQ(ReadAll(name), "[Config]\nDecimalChar=,\n");
    // A second object has to read the disk, whereas the first could answer from memory. Many tests
    // below use this to check what was really saved.
    EXPECT_EQ(IniFile(name).ReadString("Config", "DecimalChar", "."), ",");
}

TEST(IniFile, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    IniFile ini(name);
    ini.WriteString("Prog", "Bits", "");
    // Differs from the line above only in case, so it must change that entry and not add a second
    // one. The spelling in the file stays that of the first write.
    ini.WriteString("PROG", "bits", "64");
    ini.WriteString("prog", "ProgName", "Korvane");
    EXPECT_EQ(ini.ReadString("pRoG", "BITS", "x"), "64");
    EXPECT_TRUE(ini.ValueExists("PROG", "progname"));
    EXPECT_EQ(ini.ReadSection("prog"), (Keys{"Bits", "ProgName"}));
    EXPECT_EQ(ReadAll(name), "[Prog]\nBits=64\nProgName=Korvane\n");
}

TEST(IniFile, AnEmptyValueExistsAndIsNotTheDefault)
{
    TempFolder dir;
    IniFile ini(dir.File("a.ini"));
    ini.WriteString("Prog", "Bits", "");
    EXPECT_TRUE(ini.ValueExists("Prog", "Bits"));
    // The default is for missing keys only. An empty value comes back as empty.
    EXPECT_EQ(ini.ReadString("Prog", "Bits", "default"), "");
}

TEST(IniFile, EraseSectionRemovesItsKeysOnly)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    IniFile ini(name);
    ini.WriteString("LRcorr", "Radius", "3");
    ini.WriteString("WinPos", "LRcorrF", "0 1 -1 -1 -1 -1 10 20 300 400");
    // Goes into the existing section although another one was written in between, so the erase
    // below has to remove both of its keys.
    ini.WriteString("LRcorr", "LabelSize", "10");
    ini.EraseSection("lrcorr");
    EXPECT_FALSE(ini.SectionExists("LRcorr"));
    EXPECT_EQ(ini.ReadString("LRcorr", "Radius", "none"), "none");
    EXPECT_TRUE(ini.ValueExists("WinPos", "LRcorrF"));
    EXPECT_EQ(ReadAll(name), "[WinPos]\nLRcorrF=0 1 -1 -1 -1 -1 10 20 300 400\n");
    ini.EraseSection("NoSuchSection"); // nothing to do, nothing fails
    EXPECT_EQ(IniFile(name).ReadSection("WinPos"), Keys{"LRcorrF"});
}

TEST(IniFile, ReadsHandWrittenFilesAndKeepsWhatItDoesNotKnow)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    // A sample of what people and other programs leave in such a file: a byte order mark, CRLF
    // line ends, comments, a line outside any section, lines without a key and blanks around names
    // and values.
    WriteAll(name,
             "\xEF\xBB\xBF; written by hand\r\n"
             "stray line\r\n"
             "[Style]\r\n"
             "  Name  =  Iceberg Classico  \r\n"
             "# a comment\r\n"
             "no equals here\r\n"
             "\r\n"
             "[Future]\r\n"
             "Option=a=b\r\n"
             "=orphan\r\n"
             "\r\n"
             "[Config]\r\n"
             "DecimalChar=,\r\n");
    IniFile ini(name);
    EXPECT_EQ(ini.ReadString("Style", "Name", ""), "Iceberg Classico");
    // The line is split at its first equals sign, and later ones belong to the value.
    EXPECT_EQ(ini.ReadString("Future", "Option", ""), "a=b");
    // A line with an empty name is kept in the file but not listed as a key.
    EXPECT_EQ(ini.ReadSection("Future"), Keys{"Option"});
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", "."), ",");

    // Three kinds of write, each with its own place. The new key goes to the end of its section,
    // before the blank line; the existing key is changed where it stands; the new section is added
    // at the end of the file.
    ini.WriteString("Style", "Other", "x");
    ini.WriteString("Config", "DecimalChar", ".");
    ini.WriteString("Files", "Directory", "/home/u/data/");
    // Written back as plain UTF-8, with LF line ends.
    EXPECT_EQ(ReadAll(name),
              "; written by hand\n"
              "stray line\n"
              "[Style]\n"
              "Name=Iceberg Classico\n"
              "# a comment\n"
              "no equals here\n"
              "Other=x\n"
              "\n"
              "[Future]\n"
              "Option=a=b\n"
              "=orphan\n"
              "\n"
              "[Config]\n"
              "DecimalChar=.\n"
              "[Files]\n"
              "Directory=/home/u/data/\n");
}

TEST(IniFile, ASectionThatAppearsTwiceIsOne)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    WriteAll(name, "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\nx=4\n");
    IniFile ini(name);
    // The key z stands only in the second part, so lookups must go through all parts with that
    // name.
    EXPECT_EQ(ini.ReadString("A", "z", ""), "3");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1"); // the first one holds
    // The write has to change the entry that reads return, the first x. Changing x=4 instead would
    // leave a new object reading the old value 1.
    ini.WriteString("A", "x", "5");
    EXPECT_EQ(IniFile(name).ReadString("a", "X", ""), "5");
}

TEST(IniFile, ValuesAreTextWithoutEscapesTrimmedAtTheEnds)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    IniFile ini(name);
    // Backslashes, quotes and the semicolon are stored as they are; only the blanks at the two
    // ends are lost.
    ini.WriteString("Files", "Directory", "  C:\\data\\\"quoted\" ;not a comment  ");
    const std::string stored = "C:\\data\\\"quoted\" ;not a comment";
    EXPECT_EQ(ini.ReadString("Files", "Directory", ""), stored);
    EXPECT_EQ(IniFile(name).ReadString("Files", "Directory", ""), stored);
}

TEST(IniFile, NamesAndValuesTheFileCannotHoldAreRefused)
{
    TempFolder dir;
    const std::string name = dir.File("a.ini");
    IniFile ini(name);
    ini.WriteString("S", "k", "v");
    const std::string before = ReadAll(name);
    struct Case {
        std::string section, key, value;
    };
    // Each of these would read back as something else: "S]" would end the section header early,
    // "a=b" would become key a, "[k" would look like a header, ";k" and "#k" like comments, and a
    // line break would split the entry. Empty names cannot be found again.
    const Case cases[] = {
        {"", "k", "v"},  {"S", "", "v"},     {"S]", "k", "v"},  {"S", "a=b", "v"},  {"S", "[k", "v"},
        {"S", ";k", "v"}, {"S", "#k", "v"},  {"S", "k", "a\nb"}, {"S", "k", "a\rb"}, {"S\n", "k", "v"},
        {"S", "k\n", "v"},
    };
    for (const Case& c : cases)
        EXPECT_NE(MessageOf<EInOutError>([&] { ini.WriteString(c.section, c.key, c.value); }).find(name),
                  std::string::npos)
            << c.section << "/" << c.key;
    // The refusal comes before anything is changed, both on disk and in the object.
    EXPECT_EQ(ReadAll(name), before);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
}

TEST(IniFile, FailedRenameLeavesTheTargetAndTheObjectAsTheyWere)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    IniFile ini(name);
    // The file is replaced by a folder behind the object's back: the final
    // rename cannot replace it.
    fs::create_directory(name);
    // With a file inside, the folder also shows whether a failed save removes or empties what it
    // finds at the target.
    WriteAll(name + "/inside", "keep");
    std::string message = MessageOf<EInOutError>([&] { ini.WriteString("Config", "DecimalChar", ","); });
    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_TRUE(fs::is_directory(name));
    EXPECT_EQ(ReadAll(name + "/inside"), "keep");
    // The temporary file must be cleaned up after the failure too.
    EXPECT_EQ(OtherFiles(dir.path(), "Korvane.ini"), Keys{});
    EXPECT_FALSE(ini.ValueExists("Config", "DecimalChar")); // the object still matches the disk
}

TEST(IniFile, FailedWriteLeavesTheOldFileIntact)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    IniFile ini(name);
    ini.WriteString("Config", "DecimalChar", ",");
    const std::string before = ReadAll(name);

    // A file-size limit makes the write of a large value fail half-way, as a
    // full disk would (and does so even for the superuser).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. When it is ignored, the
    // write returns an error that IniFile can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 4096 bytes are ample for the small file but not for the value of 10000 characters. Only the
    // soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message = MessageOf<EInOutError>([&] { ini.WriteString("Files", "Directory", std::string(10000, 'd')); });
    // Limit and signal handler hold for the whole process, so both are put back before the checks,
    // which may write output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_EQ(ReadAll(name), before);
    EXPECT_EQ(OtherFiles(dir.path(), "Korvane.ini"), Keys{});
    EXPECT_FALSE(ini.ValueExists("Files", "Directory"));
    ini.WriteString("Files", "Directory", "/data/"); // and the next write works
    EXPECT_EQ(IniFile(name).ReadString("Files", "Directory", ""), "/data/");
}

TEST(IniFile, ReadOnlyFolderLeavesTheOldFileIntact)
{
    TempFolder dir;
    fs::path sub = dir.path() / "zel";
    fs::create_directory(sub);
    const std::string name = (sub / "Korvane.ini").string();
    IniFile ini(name);
    ini.WriteString("Config", "DecimalChar", ",");
    const std::string before = ReadAll(name);
    // The folder can still be entered and listed, but no file can be created in it, and so no
    // temporary one either.
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser is not bound by permission bits, and the write would succeed. Permissions are
    // restored before skipping, so that the folder can be removed.
    if (::access(sub.c_str(), W_OK) == 0) {
        fs::permissions(sub, fs::perms::owner_all);
        GTEST_SKIP() << "this user may write into read-only folders";
    }
    std::string message = MessageOf<EInOutError>([&] { ini.WriteString("Config", "DecimalChar", "."); });
    // Restored before the checks, so that the folder can be cleaned up whatever they find.
    fs::permissions(sub, fs::perms::owner_all);
    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_EQ(ReadAll(name), before);
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", ""), ",");
}

TEST(IniFile, MissingFolderIsAWriteError)
{
    TempFolder dir;
    const std::string name = dir.File("gone/Korvane.ini");
    // Opening does not complain about the missing folder; the error comes with the first write,
    // which does not create the folder.
    IniFile ini(name);
    EXPECT_NE(MessageOf<EInOutError>([&] { ini.WriteString("A", "b", "c"); }).find(name), std::string::npos);
}

TEST(IniFile, AnExistingFileThatCannotBeReadIsNotTakenAsEmpty)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    // A folder under the file's name exists but cannot be read as a file. Taking it as empty would
    // let the next write replace settings that were never seen.
    fs::create_directory(name);
    EXPECT_NE(MessageOf<EInOutError>([&] { IniFile ini(name); }).find(name), std::string::npos);
}

TEST(IniFile, RewriteKeepsPermissionsAndSymbolicLinks)
{
    TempFolder dir;
    const std::string real = dir.File("real.ini");
    const std::string link = dir.File("Korvane.ini");
    WriteAll(real, "[A]\nx=1\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    fs::create_symlink(real, link);
    IniFile ini(link);
    // Saving ends in a rename, which would replace the link itself if it were given the link's
    // name. The target has to be resolved first, and its permissions carried over to the new file.
    ini.WriteString("A", "y", "2");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "[A]\nx=1\ny=2\n");
    // The mask keeps only the permission bits for the comparison.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(IniFile, ABatchWritesItsChangesOnceAndTakesThemBackWhenItIsNotCommitted)
{
    TempFolder dir;
    const std::string name = dir.File("Korvane.ini");
    IniFile ini(name);
    ini.WriteString("A", "kept", "1");
    const std::string before = ReadAll(name);
    {
        IniFile::Batch batch(ini);
        ini.WriteString("A", "x", "2");
        ini.WriteString("B", "y", "3");
        // Erasing and then writing again moves section A behind B, which explains the order
        // expected after the commit. It also drops the key "kept", which was already on disk.
        ini.EraseSection("A");
        ini.WriteString("A", "z", "4");
        // Reads see the changes; the disk does not yet.
        EXPECT_EQ(ini.ReadString("B", "y", ""), "3");
        EXPECT_FALSE(ini.ValueExists("A", "kept"));
        EXPECT_EQ(ReadAll(name), before);
        EXPECT_THROW(IniFile::Batch{ini}, EInOutError); // one batch at a time
        batch.Commit();
    }
    EXPECT_EQ(ReadAll(name), "[B]\ny=3\n[A]\nz=4\n");
    EXPECT_EQ(IniFile(name).ReadString("A", "z", ""), "4");

    // Not committed: the object holds what the disk holds again.
    const std::string committed = ReadAll(name);
    {
        IniFile::Batch batch(ini);
        // The batch ends with the block, and ending without Commit() undoes the change.
        ini.WriteString("B", "y", "changed");
    }
    EXPECT_EQ(ini.ReadString("B", "y", ""), "3");
    EXPECT_EQ(ReadAll(name), committed);
    // A write refused inside a batch takes the batch back too.
    EXPECT_THROW(
        {
            IniFile::Batch batch(ini);
            ini.WriteString("B", "y", "5");
            ini.WriteString("B", "bad=key", "6");
            batch.Commit();
        },
        EInOutError);
    // The value 5 was itself accepted, but it is taken back because the exception left the block
    // before Commit().
    EXPECT_EQ(ini.ReadString("B", "y", ""), "3");
}

TEST(IniFile, ABatchThatCannotBeWrittenLeavesTheObjectAsTheDisk)
{
    TempFolder dir;
    IniFile ini(dir.File("gone/Korvane.ini"));
    IniFile::Batch batch(ini);
    ini.WriteString("A", "b", "c");
    // The folder is missing, so the commit fails at writing. The changes must then leave the
    // object as well, or it would show settings that are on no disk.
    EXPECT_THROW(batch.Commit(), EInOutError);
    EXPECT_FALSE(ini.SectionExists("A"));
    // The first batch object is still in scope here. Since a second open batch is refused with an
    // exception, getting past this line shows that the failed commit closed the first.
    IniFile::Batch again(ini); // the batch is over
}
