#include "io/safefile.h"

#include "model/ezel_exception.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

[[noreturn]] void WriteFailed(const std::string& fileName, int error)
{
    if (fileName == kStandardOutput)
        throw EInOutError("Cannot write standard output: " + std::generic_category().message(error));
    throw EInOutError("Cannot write file " + fileName + ": " + std::generic_category().message(error));
}

[[noreturn]] void Refused(const std::string& fileName, const char* what)
{
    throw EInOutError("Cannot write file " + fileName + ": it is " + what + ", not a file");
}

// --- the temporary names a terminating signal removes ----------------------------------
//
// The handler may run at any moment, so it only reads: a fixed table of
// names, each published by its `used` flag after the name is complete and
// withdrawn before the slot is reused. The name is entered before the file
// is created, so no moment exists at which a temporary file is on the disk
// but unknown to the handler (unlinking a name not yet created does no harm).

constexpr int kSlots = 256; // every figure of a run and its result files
constexpr std::size_t kNameRoom = PATH_MAX;

char gNames[kSlots][kNameRoom];
std::atomic<bool> gUsed[kSlots];
bool gReserved[kSlots]; // touched by the writing thread only

int ReserveSlot(const std::string& name)
{
    if (name.size() >= kNameRoom)
        return -1; // written without the signal clean-up
    for (int k = 0; k < kSlots; ++k)
        if (!gReserved[k]) {
            gReserved[k] = true;
            std::memcpy(gNames[k], name.c_str(), name.size() + 1);
            gUsed[k].store(true);
            return k;
        }
    return -1;
}

void RenameSlot(int slot, const std::string& name)
{
    if (slot < 0)
        return;
    gUsed[slot].store(false);
    std::memcpy(gNames[slot], name.c_str(), name.size() + 1);
    gUsed[slot].store(true);
}

void ReleaseSlot(int& slot)
{
    if (slot < 0)
        return;
    gUsed[slot].store(false);
    gReserved[slot] = false;
    slot = -1;
}

// --- temporary names --------------------------------------------------------------------------
//
// ".korvane-HOST-PID-N.tmp": the host and the process tell, years later,
// whether the file still belongs to a run. A run removes those of another
// run of this host beside its own outputs when that process no longer
// exists and the file is older than an hour; a file of another host (a
// shared folder) is never touched, since its process cannot be asked.

constexpr std::string_view kTempPrefix = ".korvane-";
constexpr std::string_view kTempSuffix = ".tmp";

const std::string& HostName()
{
    static const std::string host = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
            return std::string("localhost");
        std::string h(name);
        for (char& c : h)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
                c = '_';
        return h.substr(0, 64);
    }();
    return host;
}

std::string NextTemporaryName()
{
    static unsigned counter = 0;
    return std::string(kTempPrefix) + HostName() + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + std::string(kTempSuffix);
}

// The process of a temporary name of this host; 0 for any other name.
pid_t TemporaryOwner(const std::string& name)
{
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix))
        return 0;
    const std::string middle = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    const std::size_t last = middle.rfind('-');
    if (last == std::string::npos || last == 0)
        return 0;
    const std::size_t before = middle.rfind('-', last - 1);
    if (before == std::string::npos || middle.compare(0, before, HostName()) != 0 || before != HostName().size())
        return 0;
    const std::string pid = middle.substr(before + 1, last - before - 1);
    const std::string n = middle.substr(last + 1);
    auto digits = [](const std::string& s) {
        return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(pid) || !digits(n))
        return 0;
    return static_cast<pid_t>(std::stol(pid));
}

} // namespace

bool IsStaleTemporary(const std::string& folder, const std::string& name)
{
    const pid_t owner = TemporaryOwner(name);
    if (owner <= 0 || owner == ::getpid())
        return false;
    if (::kill(owner, 0) == 0 || errno != ESRCH)
        return false; // still running (or not ours to ask)
    struct stat st {};
    if (::lstat((fs::path(folder.empty() ? "." : folder) / name).c_str(), &st) != 0)
        return false;
    return st.st_mtime + kStaleAfterSeconds < ::time(nullptr);
}

void RemoveStaleTemporaries(const std::string& folder)
{
    static std::set<std::string> done;
    const std::string key = folder.empty() ? "." : folder;
    if (!done.insert(key).second)
        return;
    std::error_code ec;
    for (fs::directory_iterator it(key, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsStaleTemporary(key, name))
            fs::remove_all(it->path(), ec);
    }
}

namespace {

// --- signals ---------------------------------------------------------------------------------

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

SafeFileSet* gCurrentSet = nullptr;
std::atomic<int> gRenaming{0};
std::atomic<int> gDeferredSignal{0};

// The files first, then the temporary folders they were written into.
void RemoveTemporaries()
{
    for (int k = 0; k < kSlots; ++k)
        if (gUsed[k].load())
            ::unlink(gNames[k]);
    for (int k = 0; k < kSlots; ++k)
        if (gUsed[k].load())
            ::rmdir(gNames[k]);
}


extern "C" void OnTerminatingSignal(int sig)
{
    if (gRenaming.load()) {
        // Delivered to another thread while the renames run: they finish
        // first, then the signal takes effect.
        gDeferredSignal.store(sig);
        return;
    }
    int saved = errno;
    RemoveTemporaries();
    errno = saved;
    EndBySignal(sig);
}

sigset_t TerminatingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals)
        sigaddset(&set, sig);
    return set;
}

// --- where the text goes ----------------------------------------------------------------------

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// names; -1 for any other path.
int DescriptorNamed(const std::string& path)
{
    if (path == "/dev/stdout" || path == kStandardOutput)
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (path.size() <= prefix.size() || path.size() > prefix.size() + 9 || !path.starts_with(prefix))
            continue;
        int n = 0;
        for (char c : path.substr(prefix.size())) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    }
    return -1;
}

// The descriptor a name leads to through the names above, following
// symbolic links one step at a time (a link to /proc/self/fd/1 must not be
// resolved through the descriptor's own target); -1 when it leads to none.
int DescriptorOf(const std::string& fileName)
{
    if (fileName == kStandardOutput)
        return STDOUT_FILENO;
    fs::path p(fileName);
    for (int hop = 0; hop < 40; ++hop) {
        int fd = DescriptorNamed(p.lexically_normal().string());
        if (fd >= 0)
            return fd;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return -1;
        char link[PATH_MAX];
        ssize_t n = ::readlink(p.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link)
            return -1;
        fs::path next(std::string(link, static_cast<std::size_t>(n)));
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return -1;
}

// Writes all of text to fd. SIGPIPE is held back meanwhile, so that a pipe
// whose reader has gone fails with EPIPE instead of ending the program
// without a word. Returns 0 or the error.
int WriteAll(int fd, std::string_view text)
{
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    int error = 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (error == EPIPE && !wasPending) {
        timespec now{0, 0};
        ::sigtimedwait(&pipe, nullptr, &now); // the SIGPIPE of this write
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return error;
}

void WriteInPlace(const std::string& fileName, bool device, const std::string& path, int descriptor,
                  std::string_view text)
{
    int fd = descriptor;
    if (device) {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            WriteFailed(fileName, errno);
    }
    int error = WriteAll(fd, text);
    if (device && ::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        WriteFailed(fileName, error);
}

void SyncFolder(const fs::path& folder)
{
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// How a name is written; raises the EInOutError of a target that is refused.
struct Output {
    enum Kind { Regular, Descriptor, Device } kind;
    int descriptor;
};

Output Classify(const std::string& fileName)
{
    int descriptor = DescriptorOf(fileName);
    if (descriptor >= 0) {
        if (::fcntl(descriptor, F_GETFD) < 0)
            WriteFailed(fileName, errno);
        return {Output::Descriptor, descriptor};
    }
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        if (errno != ENOENT)
            WriteFailed(fileName, errno);
        return {Output::Regular, -1}; // a new file (or a folder that does not exist: the creation says so)
    }
    if (S_ISREG(st.st_mode))
        return {Output::Regular, -1};
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        if (::access(fileName.c_str(), W_OK) != 0)
            WriteFailed(fileName, errno);
        return {Output::Device, -1};
    }
    if (S_ISDIR(st.st_mode))
        Refused(fileName, "a folder");
    if (S_ISBLK(st.st_mode))
        Refused(fileName, "a block device");
    if (S_ISSOCK(st.st_mode))
        Refused(fileName, "a socket");
    Refused(fileName, "a special file");
}

} // namespace

void CheckOutputTarget(const std::string& fileName) { (void)Classify(fileName); }

// --- SafeFile ---------------------------------------------------------------------------------

SafeFile::SafeFile(std::string fileName) : fileName_(std::move(fileName))
{
    const Output output = Classify(fileName_);
    if (output.kind == Output::Descriptor) {
        mode_ = Mode::Descriptor;
        descriptor_ = output.descriptor;
        return;
    }
    if (output.kind == Output::Device) {
        mode_ = Mode::Device;
        target_ = fileName_;
        return;
    }

    fs::path target(fileName_);
    std::error_code ec;
    // Through a symbolic link, replace the file it names and keep the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    target_ = target.string();
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    // A short hidden name beside the target: a target name of the longest
    // length a folder allows must not make the temporary name too long.
    RemoveStaleTemporaries(folder.string());
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = (folder / NextTemporaryName()).string();
        if (slot_ < 0)
            slot_ = ReserveSlot(temp_);
        else
            RenameSlot(slot_, temp_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (fd_ >= 0 && fd_ <= STDERR_FILENO) {
            // Standard output was closed: the file must not take its place.
            const int moved = ::fcntl(fd_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            error = errno;
            ::close(fd_);
            fd_ = moved;
            if (fd_ < 0) {
                ::unlink(temp_.c_str());
                break;
            }
        }
        if (fd_ < 0 && error != EEXIST)
            break;
    }
    if (fd_ < 0) {
        ReleaseSlot(slot_);
        temp_.clear();
        WriteFailed(fileName_, error);
    }
    // The new file keeps the owner, group and permissions of the one it
    // replaces, as far as this user may give them (another user's file
    // becomes this user's, with its group when the user belongs to it).
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Then the group alone; a user outside it keeps their own, which
            // is no failure of the write.
            const int groupKept = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
            static_cast<void>(groupKept);
        }
        if (::fchmod(fd_, old.st_mode & 07777) != 0)
            Fail(errno);
    }
    buffer_.reserve(kFlushSize + 1024);
}

SafeFile::~SafeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    ReleaseSlot(slot_);
}

void SafeFile::Fail(int error)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseSlot(slot_);
    WriteFailed(fileName_, error);
}

void SafeFile::Write(std::string_view text)
{
    if (mode_ == Mode::Replace && fd_ < 0)
        WriteFailed(fileName_, EBADF);
    if (mode_ == Mode::Replace && buffer_.empty() && text.size() >= kFlushSize) {
        // A large text (the results document of a large configuration) goes
        // out as it is, without a copy into the buffer first.
        if (int error = WriteAll(fd_, text); error != 0)
            Fail(error);
        return;
    }
    buffer_.append(text);
    if (mode_ == Mode::Replace && buffer_.size() >= kFlushSize)
        Flush();
}

void SafeFile::Flush()
{
    int error = WriteAll(fd_, buffer_);
    if (error != 0)
        Fail(error);
    buffer_.clear();
}

void SafeFile::Commit()
{
    if (mode_ != Mode::Replace) {
        if (gCurrentSet) {
            gCurrentSet->Add(*this);
            return;
        }
        WriteInPlace(fileName_, mode_ == Mode::Device, target_, descriptor_, buffer_);
        buffer_.clear();
        return;
    }
    if (fd_ < 0)
        WriteFailed(fileName_, EBADF);
    Flush();
    if (::fsync(fd_) != 0)
        Fail(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (gCurrentSet) {
        gCurrentSet->Add(*this);
        return;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    temp_.clear();
    ReleaseSlot(slot_);
    // Make the rename itself durable; the file is complete already, so a
    // failure here is no reason to report one.
    SyncFolder(fs::path(target_).parent_path());
}

// --- SafeFileSet ------------------------------------------------------------------------------

SafeFileSet::SafeFileSet()
{
    if (gCurrentSet)
        throw EInOutError("Only one set of result files can be written at a time");
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnTerminatingSignal;
        sigemptyset(&action.sa_mask);
        for (int sig : kSignals)
            sigaddset(&action.sa_mask, sig); // one handler at a time
        installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
    gCurrentSet = this;
}

SafeFileSet::~SafeFileSet()
{
    Discard();
    gCurrentSet = nullptr;
    for (int i = 0; i < 3; ++i)
        if (installed_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
}

void SafeFileSet::Add(SafeFile& file)
{
    Finished f{file.fileName_, file.mode_, file.target_, file.descriptor_, file.temp_, file.slot_,
               std::move(file.buffer_)};
    files_.push_back(std::move(f));
    // The file now belongs to the set.
    file.temp_.clear();
    file.slot_ = -1;
    file.buffer_.clear();
}

void SafeFileSet::Add(NewFolder& folder)
{
    files_.push_back({folder.folder_, SafeFile::Mode::Replace, folder.folder_, -1, folder.temp_, folder.slot_, {}, true});
    folder.temp_.clear();
    folder.slot_ = -1;
}

namespace {

void RemoveTemporary(const std::string& temp, bool folder)
{
    if (temp.empty())
        return;
    if (folder) {
        std::error_code ec;
        fs::remove_all(temp, ec);
    } else {
        ::unlink(temp.c_str());
    }
}

} // namespace

void SafeFileSet::Discard()
{
    // Files before the folders they were written into.
    for (Finished& f : files_)
        if (!f.folder)
            RemoveTemporary(f.temp, false);
    for (Finished& f : files_) {
        if (f.folder)
            RemoveTemporary(f.temp, true);
        ReleaseSlot(f.slot);
    }
    files_.clear();
}

// --- RemovedOnSignal --------------------------------------------------------------------------

RemovedOnSignal::RemovedOnSignal(const std::string& path) : slot_(ReserveSlot(path)) {}

RemovedOnSignal::~RemovedOnSignal() { ReleaseSlot(slot_); }

// --- NewFolder --------------------------------------------------------------------------------

NewFolder::NewFolder(std::string folder) : folder_(std::move(folder))
{
    fs::path parent = fs::path(folder_).parent_path();
    if (parent.empty())
        parent = ".";
    RemoveStaleTemporaries(parent.string());
    int error = 0;
    for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
        const std::string name = (parent / NextTemporaryName()).string();
        if (slot_ < 0)
            slot_ = ReserveSlot(name);
        else
            RenameSlot(slot_, name);
        if (::mkdir(name.c_str(), 0777) == 0)
            temp_ = name;
        else if ((error = errno) != EEXIST)
            break;
    }
    if (temp_.empty()) {
        ReleaseSlot(slot_);
        throw EInOutError("Cannot create the folder " + folder_ + ": " + std::generic_category().message(error));
    }
}

NewFolder::~NewFolder()
{
    RemoveTemporary(temp_, true);
    ReleaseSlot(slot_);
}

void NewFolder::Commit()
{
    if (temp_.empty())
        throw EInOutError("Cannot create the folder " + folder_ + ": " + std::generic_category().message(EBADF));
    if (gCurrentSet) {
        gCurrentSet->Add(*this);
        return;
    }
    if (::rename(temp_.c_str(), folder_.c_str()) != 0) {
        const int error = errno;
        throw EInOutError("Cannot create the folder " + folder_ + ": " + std::generic_category().message(error));
    }
    temp_.clear();
    ReleaseSlot(slot_);
}

int SafeFileSet::Pending() const
{
    int n = 0;
    for (const Finished& f : files_)
        n += f.mode == SafeFile::Mode::Replace ? 1 : 0;
    return n;
}

void SafeFileSet::CommitAll(const std::function<void(int renamed)>& afterRename,
                            const std::function<void()>& beforeRenames)
{
    // Devices, pipes and the standard output first: they cannot be taken
    // back, so the files are replaced only once all of them took their text.
    try {
        for (const Finished& f : files_)
            if (f.mode != SafeFile::Mode::Replace)
                WriteInPlace(f.fileName, f.mode == SafeFile::Mode::Device, f.target, f.descriptor, f.text);
        if (beforeRenames)
            beforeRenames();
    } catch (...) {
        Discard();
        throw;
    }

    const sigset_t held = TerminatingSignals();
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &held, &old);
    gRenaming.store(1);

    std::string failedName, folderFailure;
    int error = 0;
    int renamed = 0;
    std::set<std::string> folders;
    for (Finished& f : files_) {
        if (f.mode != SafeFile::Mode::Replace)
            continue;
        if (::rename(f.temp.c_str(), f.target.c_str()) != 0) {
            error = errno;
            failedName = f.fileName;
            if (f.folder) {
                const std::string reason = std::generic_category().message(error);
                failedName.clear();
                error = 0;
                folderFailure = "Cannot create the folder " + f.fileName + ": " + reason;
            }
            break;
        }
        f.temp.clear();
        ReleaseSlot(f.slot);
        folders.insert(fs::path(f.target).parent_path().string());
        if (afterRename)
            afterRename(++renamed);
    }
    for (const std::string& folder : folders)
        SyncFolder(folder);
    std::vector<Finished> files = std::move(files_);
    files_.clear();
    if (error != 0 || !folderFailure.empty()) {
        for (Finished& f : files)
            if (!f.folder)
                RemoveTemporary(f.temp, false);
        for (Finished& f : files) {
            if (f.folder)
                RemoveTemporary(f.temp, true);
            ReleaseSlot(f.slot);
        }
    }

    gRenaming.store(0);
    // A signal that came meanwhile takes effect here, with every temporary
    // file renamed or removed.
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (int sig = gDeferredSignal.exchange(0); sig != 0)
        EndBySignal(sig);
    if (error != 0)
        WriteFailed(failedName, error);
    if (!folderFailure.empty())
        throw EInOutError(folderFailure);
}

// Ends the program by `sig` as if it had never been caught.
[[noreturn]] void EndBySignal(int sig)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig); // not reached: the default action of these signals ends the process
}

} // namespace korvane
