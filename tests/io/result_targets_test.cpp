// Where a result file goes: a name that is no regular file is never
// replaced (devices, FIFOs and open descriptors are written in place,
// block devices, sockets and folders refused), a replaced file keeps its
// mode, owner and group, the longest legal names can be written, and a
// SafeFileSet replaces its targets together or not at all.
//
// Every special file is a stand-in made in a scratch folder (mkfifo, mknod,
// a socket, links to /proc/self/fd/N), never a real device file; the mknod
// cases need root and are skipped, visibly, without it.
#include "io/safefile.h"
#include "model/ezel_exception.h"
#include "common/test_support.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

std::size_t FilesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

bool IsRoot() { return ::geteuid() == 0; }

mode_t TypeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & S_IFMT;
}

void WriteThrough(const std::string& name, const std::string& text)
{
    SafeFile out(name);
    out.Write(text);
    out.Commit();
}

// Everything the read end of a pipe holds once the write end is closed.
std::string Drain(int fd)
{
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// A pipe whose write end stays open while the test writes to it.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
    std::string ReadAllWritten()
    {
        ::close(fd[1]);
        fd[1] = -1;
        return Drain(fd[0]);
    }
};

// A bound Unix-domain socket at path (closed when the test ends).
struct SocketFile {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    explicit SocketFile(const std::string& path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    }
    ~SocketFile() { ::close(fd); }
};

} // namespace

TEST(ResultTargets, DescriptorsAndFifosAreWrittenInPlace)
{
    TempFolder dir;
    Pipe pipe;
    const std::string fdName = std::to_string(pipe.fd[1]);
    // Stand-ins for /dev/stdout: links to an open descriptor, and the names themselves.
    const std::string procLink = dir.File("proc-link.txt"), devLink = dir.File("dev-link.txt");
    fs::create_symlink("/proc/self/fd/" + fdName, procLink);
    fs::create_symlink("/dev/fd/" + fdName, devLink);
    const std::string fifo = dir.File("fifo.qmt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        std::string name;
        mode_t type; // what the name must still be afterwards
    };
    const std::vector<Case> descriptors = {
        {procLink, S_IFLNK},
        {devLink, S_IFLNK},
        {"/proc/self/fd/" + fdName, 0},
        {"/dev/fd/" + fdName, 0},
    };
    std::string expected;
    for (const Case& c : descriptors) {
        WriteThrough(c.name, "to " + c.name + "\n");
        expected += "to " + c.name + "\n";
        if (c.type) {
            EXPECT_EQ(TypeOf(c.name), c.type) << c.name;
        }
    }
    EXPECT_EQ(pipe.ReadAllWritten(), expected);

    // A FIFO is opened and written; a reader on the other side gets the text.
    auto reader = std::async(std::launch::async, [&] { return ReadAll(fifo); });
    WriteThrough(fifo, "through the fifo\n");
    EXPECT_EQ(reader.get(), "through the fifo\n");
    EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(FilesIn(dir.path()), 3u); // no temporary file, no regular file in place of a special one
}

TEST(ResultTargets, ADescriptorLeadingToARegularFileIsWrittenThereNotReplaced)
{
    // "--report /dev/stdout" with the standard output redirected to a file:
    // the text goes into that open file at its current position.
    TempFolder dir;
    const std::string file = dir.File("redirected.txt");
    WriteAll(file, "earlier output\n");
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::string link = dir.File("stdout-link.txt");
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
    WriteThrough(link, "the report\n");
    ::close(fd);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // the same file, not a new one renamed over it
    EXPECT_EQ(ReadAll(file), "earlier output\nthe report\n");
    EXPECT_EQ(TypeOf(link), static_cast<mode_t>(S_IFLNK));
}

TEST(ResultTargets, FoldersSocketsAndClosedDescriptorsAreRefusedBeforeAnythingIsWritten)
{
    TempFolder dir;
    const std::string folder = dir.File("folder.qmt"), socket = dir.File("socket.qmt");
    fs::create_directory(folder);
    SocketFile bound(socket);
    int closed = ::open("/dev/null", O_WRONLY);
    ::close(closed); // a descriptor number that is not open now
    struct Case {
        std::string name, reason;
    };
    const std::vector<Case> cases = {
        {folder, "it is a folder"},
        {socket, "it is a socket"},
        {"/dev/fd/" + std::to_string(closed), "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        const std::string message = MessageOf<EInOutError>([&] { SafeFile out(c.name); });
        EXPECT_EQ(message.rfind("Cannot write file " + c.name + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(MessageOf<EInOutError>([&] { CheckOutputTarget(c.name); }), message);
    }
    EXPECT_EQ(TypeOf(folder), static_cast<mode_t>(S_IFDIR));
    EXPECT_EQ(TypeOf(socket), static_cast<mode_t>(S_IFSOCK));
    EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(ResultTargets, DeviceNodesStayDevicesAsRoot)
{
    if (!IsRoot())
        GTEST_SKIP() << "mknod of the device stand-ins needs root";
    TempFolder dir;
    const std::string null = dir.File("null.qmt"), block = dir.File("loop.qmt");
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno); // like /dev/null
    ASSERT_EQ(::mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0) << std::strerror(errno); // like /dev/loop0

    WriteThrough(null, "into the character device");
    EXPECT_EQ(TypeOf(null), static_cast<mode_t>(S_IFCHR));
    struct stat st {};
    ASSERT_EQ(::stat(null.c_str(), &st), 0);
    EXPECT_EQ(st.st_rdev, makedev(1, 3));

    const std::string message = MessageOf<EInOutError>([&] { SafeFile out(block); });
    EXPECT_EQ(message, "Cannot write file " + block + ": it is a block device, not a file");
    EXPECT_EQ(TypeOf(block), static_cast<mode_t>(S_IFBLK));
    EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(ResultTargets, AReplacedFileKeepsItsModeOwnerAndGroup)
{
    TempFolder dir;
    const std::string file = dir.File("shared.qmt");
    WriteAll(file, "old");
    // As root, a file of another user and group; otherwise the user's own.
    const uid_t uid = IsRoot() ? 1234 : ::geteuid();
    const gid_t gid = IsRoot() ? 4321 : ::getegid();
    ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02640), 0);
    WriteThrough(file, "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(ReadAll(file), "new");
    // A hard link made to the old file keeps the old contents.
    const std::string link = dir.File("hard-link.qmt");
    fs::create_hard_link(file, link);
    WriteThrough(file, "newer");
    EXPECT_EQ(ReadAll(file), "newer");
    EXPECT_EQ(ReadAll(link), "new");
}

TEST(ResultTargets, TheLongestLegalNamesCanBeWritten)
{
    TempFolder dir;
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GE(nameMax, 255);
    for (std::size_t length = 246; length <= 255; ++length) {
        const std::string name = dir.File(std::string(length - 4, 'n') + ".qmt");
        WriteAll(name, "old");
        WriteThrough(name, "new");
        EXPECT_EQ(ReadAll(name), "new") << length;
        fs::remove(name);
    }
    EXPECT_EQ(FilesIn(dir.path()), 0u);
}

TEST(ResultTargets, ASetReplacesItsTargetsTogetherOrNotAtAll)
{
    TempFolder dir;
    const std::vector<std::string> names = {dir.File("a.qmt"), dir.File("b.csv"), dir.File("c.zel")};
    for (const std::string& n : names)
        WriteAll(n, "old " + n);
    Pipe pipe;
    const std::string inPlace = "/dev/fd/" + std::to_string(pipe.fd[1]);

    // Abandoned: every old file stays, every temporary file goes.
    {
        SafeFileSet set;
        for (const std::string& n : names)
            WriteThrough(n, "new " + n);
        WriteThrough(inPlace, "in place\n");
        EXPECT_EQ(set.Pending(), 3);
        for (const std::string& n : names)
            EXPECT_EQ(ReadAll(n), "old " + n);
        EXPECT_EQ(FilesIn(dir.path()), 6u); // the three temporary files wait beside their targets
    }
    for (const std::string& n : names)
        EXPECT_EQ(ReadAll(n), "old " + n);
    EXPECT_EQ(FilesIn(dir.path()), 3u);

    // Committed: all new; the in-place target is written before the renames,
    // so that its failure could still leave every file as it was.
    {
        SafeFileSet set;
        for (const std::string& n : names)
            WriteThrough(n, "new " + n);
        WriteThrough(inPlace, "in place\n");
        std::vector<int> seen;
        set.CommitAll([&](int renamed) {
            seen.push_back(renamed);
            int available = 0;
            EXPECT_EQ(::ioctl(pipe.fd[0], FIONREAD, &available), 0);
            EXPECT_EQ(available, 9) << "in-place text at rename " << renamed;
        });
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(set.Pending(), 0);
    }
    for (const std::string& n : names)
        EXPECT_EQ(ReadAll(n), "new " + n);
    EXPECT_EQ(pipe.ReadAllWritten(), "in place\n");
    EXPECT_EQ(FilesIn(dir.path()), 3u);

    // One set at a time.
    SafeFileSet one;
    EXPECT_THROW(SafeFileSet two, EInOutError);
}
