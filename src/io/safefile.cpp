#include "io/safefile.h"

#include "model/ezel_exception.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

[[noreturn]] void WriteFailed(const std::string& fileName, int error)
{
    throw EInOutError("Cannot write file " + fileName + ": " + std::generic_category().message(error));
}

} // namespace

SafeFile::SafeFile(std::string fileName) : fileName_(std::move(fileName))
{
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

    // A hidden name beside the target, unique to this process and attempt.
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += '.';
    prefix += std::to_string(::getpid());
    prefix += '-';
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = (folder / (prefix + std::to_string(attempt) + ".tmp")).string();
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        WriteFailed(fileName_, errno);
    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd_, old.st_mode & 07777) != 0)
        Fail(errno);
    buffer_.reserve(kFlushSize + 1024);
}

SafeFile::~SafeFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

void SafeFile::Fail(int error)
{
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    WriteFailed(fileName_, error);
}

void SafeFile::Write(std::string_view text)
{
    if (fd_ < 0)
        WriteFailed(fileName_, EBADF);
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize)
        Flush();
}

void SafeFile::Flush()
{
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void SafeFile::Commit()
{
    if (fd_ < 0)
        WriteFailed(fileName_, EBADF);
    Flush();
    if (::fsync(fd_) != 0)
        Fail(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temp_.c_str());
        WriteFailed(fileName_, error);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        int error = errno;
        ::unlink(temp_.c_str());
        WriteFailed(fileName_, error);
    }
    // Make the rename itself durable; the file is complete already, so a
    // failure here is no reason to report one.
    fs::path folder = fs::path(target_).parent_path();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace korvane
