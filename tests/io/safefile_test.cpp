// Result files replace an existing file only once they are complete: an
// unknown extension or a failing write leaves the old file as it was.
#include "io/datafiles.h"
#include "io/qmtformat.h"
#include "io/safefile.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "common/test_support.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Counts direct entries only, so a subfolder or a link is one entry whatever it holds. The
// iterator skips "." and ".." but does yield names with a leading dot, so a hidden temporary left
// behind changes the count.
std::size_t FilesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Lowers the largest file this process may write, so that a write fails as
// on a full disk (even for a privileged user); restored on destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN); // a failed write instead of the end of the process
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit keeps its old value, which lets an
        // unprivileged process raise the soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old signal action returns; in the other order there would
        // be a moment when an oversized write could end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // Not copyable, because the destructor of a copy would lift the limit while the first object
    // still counts on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// Input for the writers, sized so that each output passes the 4096-byte limit used below. The
// matrix alone has 60 x 60 = 3600 values; with at least a digit and a separator each, that is 7200
// bytes or more.
struct Contents {
    std::unique_ptr<Tmatrix> matrix = std::make_unique<Tmatrix>("big", Tkind::Rectangular, 60, 60);
    std::unique_ptr<TVect> vect = std::make_unique<TVect>(5000);
    std::unique_ptr<TdataList> aligned = std::make_unique<TdataList>();
    std::unique_ptr<TSpecimen> consensus = std::make_unique<TSpecimen>(3000, 2);
    std::unique_ptr<Txy> points = std::make_unique<Txy>(3000);
    Contents()
    {
        for (int q = 0; q < 20; ++q)
            aligned->Add(std::make_unique<TSpecimen>(100, 2));
    }
};

// Every writer with a name of its own form and content well beyond 4 KiB.
std::vector<std::pair<std::string, std::function<void(const std::string&)>>> Writers(const Contents& c)
{
    // The lambdas refer to the caller's Contents and copy nothing, so that object must outlive the
    // returned list. The names must stay distinct, because the test that uses them counts one file
    // per entry.
    return {
        {"m.qmt", [&](const std::string& f) { SaveMatrix(*c.matrix, f, NoProgress()); }},
        {"m.csv", [&](const std::string& f) { SaveMatrix(*c.matrix, f, NoProgress()); }},
        {"r.qmt", [&](const std::string& f) { SaveMatrixRev(*c.matrix, f, 12, 6); }},
        {"v.m", [&](const std::string& f) { SaveVect(*c.vect, f, 9, 6, NoProgress()); }},
        {"a.zel", [&](const std::string& f) { SaveAlignedData(f, *c.aligned, 100, 20, NoProgress()); }},
        {"a.cvs", [&](const std::string& f) { SaveAlignedData(f, *c.aligned, 100, 20, NoProgress()); }},
        {"c.qmt", [&](const std::string& f) { SaveConsensus(f, *c.consensus, 3000, "d.zel", NoProgress()); }},
        {"p.zel", [&](const std::string& f) { Save(*c.points, f, "points"); }},
    };
}

} // namespace

TEST(SafeFile, ReplacesTheTargetOnlyOnCommit)
{
    TempFolder dir;
    const std::string target = dir.File("out.qmt");
    WriteAll(target, "old");
    {
        // The inner block ends the SafeFile before the next check, so that check sees the state
        // after its destructor as well.
        SafeFile out(target);
        out.WriteLine("new contents");
        EXPECT_EQ(ReadAll(target), "old");
        out.Commit();
    }
    EXPECT_EQ(ReadAll(target), "new contents\n");
    {
        // Leaving the block without Commit must discard what was written: the target keeps the
        // earlier contents, and the count of one below shows that the temporary is gone too.
        SafeFile abandoned(target);
        abandoned.Write("never committed");
    }
    EXPECT_EQ(ReadAll(target), "new contents\n");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(SafeFile, LargeAndSmallPiecesArriveInTheirOrder)
{
    // A large piece on an empty buffer is written as it is; one after small
    // pieces follows them; either fails as the buffered writes do.
    TempFolder dir;
    const std::string target = dir.File("out.json");
    const std::string large(200 * 1024, 'x'), small = "small\n";
    const std::vector<std::vector<std::string>> orders = {
        {large}, {large, small, large}, {small, large, small}, {small, small, large, large}};
    // From the second round on, the target already exists with the previous round's text, so each
    // commit also replaces a complete file.
    for (const auto& pieces : orders) {
        std::string expected;
        {
            SafeFile out(target);
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                std::string piece = pieces[i];
                // Marks the position of each piece, so that swapped pieces of equal length show
                // up. For {small, large, small} the expected text is "amall\n", then "b" with the
                // x's, then "cmall\n".
                piece[0] = static_cast<char>('a' + i); // every piece its own first letter
                out.Write(piece);
                expected += piece;
            }
            out.Commit();
        }
        EXPECT_EQ(ReadAll(target), expected) << pieces.size() << " pieces";
    }
    WriteAll(target, "the user's old file");
    std::string message;
    {
        // The limit covers only the failing write. The old file is written before it and the
        // checks run after it, so neither is affected.
        FileSizeLimit limit(4096);
        // Write and Commit are both inside the lambda, so the test holds whether the failure
        // surfaces at once or only when buffered data is flushed.
        message = MessageOf<EInOutError>([&] {
            SafeFile out(target);
            out.Write(large);
            out.Commit();
        });
    }
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // reason that follows the colon comes from outside the test and is left open.
    EXPECT_EQ(message.rfind("Cannot write file " + target + ": ", 0), 0u) << message;
    EXPECT_EQ(ReadAll(target), "the user's old file");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(SafeFile, KeepsPermissionsAndSymbolicLinks)
{
    TempFolder dir;
    const std::string real = dir.File("real.qmt"), link = dir.File("link.qmt");
    WriteAll(real, "old");
    // Mode 0640 is neither the 0600 that mkstemp gives nor the 0644 usual under a umask of 022, so
    // a replacement that kept its own mode would be noticed.
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, link);
    SafeFile out(link);
    out.Write("new");
    out.Commit();
    // is_symlink looks at the link itself. Renaming a new file over the link's name would turn it
    // into a regular file and leave real.qmt with the old text.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "new");
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
}

TEST(SafeFile, FolderThatCannotTakeTheFileNamesIt)
{
    const std::string name = "/no/such/folder/out.qmt";
    // Nothing is written here: the constructor alone has to fail, and its message must carry the
    // name the caller gave.
    std::string message = MessageOf<EInOutError>([&] { SafeFile out(name); });
    EXPECT_EQ(message.rfind("Cannot write file " + name, 0), 0u) << message;
}

TEST(SafeFile, EveryWriterKeepsTheExistingFileWhenTheWriteFails)
{
    TempFolder dir;
    Contents contents;
    for (const auto& [name, write] : Writers(contents)) {
        const std::string target = dir.File(name);
        WriteAll(target, "the user's old file");
        std::string message;
        {
            FileSizeLimit limit(4096);
            // clang 14 cannot capture a structured binding (C++20 allows it),
            // so the lambda captures the writer under a name of its own.
            message = MessageOf<EInOutError>([&, &run = write] { run(target); });
        }
        EXPECT_EQ(message.rfind("Cannot write file " + target + ": ", 0), 0u) << name << ": " << message;
        EXPECT_EQ(ReadAll(target), "the user's old file") << name;
        // Without the limit the same writer succeeds.
        write(target);
        // A size above 4096 proves that the limit really cut this writer short. If a format
        // becomes more compact, enlarge Contents rather than drop this check.
        EXPECT_GT(ReadAll(target).size(), 4096u) << name;
    }
    EXPECT_EQ(FilesIn(dir.path()), Writers(contents).size()); // no temporary file left behind
}

TEST(SafeFile, UnknownExtensionsCreateNothing)
{
    TempFolder dir;
    Contents contents;
    const std::vector<std::function<void(const std::string&)>> writers = {
        [&](const std::string& f) { SaveMatrix(*contents.matrix, f, NoProgress()); },
        [&](const std::string& f) { SaveVect(*contents.vect, f, 9, 6, NoProgress()); },
        [&](const std::string& f) { SaveAlignedData(f, *contents.aligned, 100, 20, NoProgress()); },
        [&](const std::string& f) { SaveConsensus(f, *contents.consensus, 3000, "d.zel", NoProgress()); },
        [&](const std::string& f) { Save(*contents.points, f, "points"); },
    };
    WriteAll(dir.File("keep.doc"), "precious");
    for (const auto& write : writers) {
        // Both situations matter: keep.doc must not be truncated before the extension is refused,
        // and new.doc must not be created. The final count of one entry covers new.doc and
        // temporaries together.
        EXPECT_THROW(write(dir.File("keep.doc")), EzelException);
        EXPECT_THROW(write(dir.File("new.doc")), EzelException);
    }
    EXPECT_EQ(ReadAll(dir.File("keep.doc")), "precious");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

namespace {

// Rebuilds the host part of the temporary names, so it has to follow the same rules as SafeFile.
// Letters, digits, ".", "_" and "-" stay and other characters become "_", as in "my host" to
// "my_host"; an empty name becomes "localhost", and 64 characters are the most that is kept.
std::string ThisHost()
{
    // A cut-off name need not be terminated by gethostname. The zeroed array, with its last byte
    // withheld from the call, guarantees a terminator.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::string h(name);
    for (char& c : h)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '_';
    return h.empty() ? "localhost" : h.substr(0, 64);
}

// A process number that no longer runs: a child that has ended.
pid_t EndedProcess()
{
    // The child leaves through _exit, which skips exit handlers and does not flush the copied
    // stdio buffers. waitpid then reaps it; until that happens the number would still belong to a
    // zombie and count as existing.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

void MakeOld(const std::string& path, long seconds)
{
    // last_write_time expects a time of the file system's own clock, so "now" is taken from that
    // clock and not from system_clock.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
    std::filesystem::last_write_time(path, when);
}

} // namespace

TEST(SafeFile, TemporaryNamesCarryHostAndProcess)
{
    TempFolder dir;
    // Stays uncommitted for the whole test, so the only entry in the folder is the temporary and
    // not result.qmt.
    SafeFile file(dir.File("result.qmt"));
    file.Write("x");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    // On a host "box" with process 42 the name would have to start with ".korvane-box-42-". What
    // stands between this prefix and ".tmp" is not checked.
    const std::string prefix = ".korvane-" + ThisHost() + "-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
    EXPECT_TRUE(names[0].ends_with(".tmp")) << names[0];
}

TEST(SafeFile, RemovesOnlyStaleTemporariesOfThisHostBesideItsOutput)
{
    TempFolder dir, elsewhere;
    const std::string host = ThisHost();
    const std::string dead = std::to_string(EndedProcess());
    struct Entry {
        std::string name;
        long age;     // seconds
        bool folder;
        bool removed;
    };
    // The first two rows meet every condition for removal. Each later row breaks one of them, so a
    // failure points to the condition that was lost. Process 1 serves as a running process that
    // belongs to someone else.
    const Entry entries[] = {
        {".korvane-" + host + "-" + dead + "-0.tmp", 7200, false, true},      // ended, old: removed
        {".korvane-" + host + "-" + dead + "-1.tmp", 7200, true, true},       // a figures folder of it too
        {".korvane-" + host + "-" + dead + "-2.tmp", 60, false, false},       // too young
        {".korvane-other.host-" + dead + "-3.tmp", 7200, false, false},       // another host's
        {".korvane-" + host + "-1-4.tmp", 7200, false, false},                // its process still runs
        {".korvane-" + host + "-" + std::to_string(::getpid()) + "-5.tmp", 7200, false, false}, // this run's
        {".korvane-" + host + "-" + dead + "-x.tmp", 7200, false, false},     // no name of ours
        {"korvane-" + host + "-" + dead + "-6.tmp", 7200, false, false},      // not hidden: not ours
    };
    // The same entries go into both folders; those in "elsewhere" show that the cleaning stays in
    // the folder of the output.
    for (const TempFolder* d : {&dir, &elsewhere})
        for (const Entry& e : entries) {
            const std::string path = d->File(e.name);
            if (e.folder) {
                std::filesystem::create_directory(path);
                WriteAll(path + "/consensus.svg", "x");
            } else {
                WriteAll(path, "x");
            }
            // The age is set last, because writing a file into a folder renews the folder's
            // modification time.
            MakeOld(path, e.age);
        }
    {
        SafeFile file(dir.File("result.qmt"));
        file.Write("new\n");
        file.Commit();
    }
    for (const Entry& e : entries) {
        EXPECT_EQ(std::filesystem::exists(dir.File(e.name)), !e.removed) << e.name;
        EXPECT_TRUE(std::filesystem::exists(elsewhere.File(e.name))) << "not beside the output: " << e.name;
    }
}
