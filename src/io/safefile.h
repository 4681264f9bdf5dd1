#pragma once
// Writing a result file so that a failure never costs the user an existing
// file, and so that a name that is no regular file is never replaced.
//
// What the name points to decides how it is written:
//  - a regular file, or a name that does not exist yet: the text goes to a
//    new hidden file beside the target (same folder, so the same file system
//    and an atomic rename), is flushed to the disk, and only then renamed
//    over the target. An existing target's mode, owner and group are copied
//    onto the new file first (as far as the user may set them). A hard link
//    elsewhere to the old file keeps the old contents: the rename gives the
//    name a new file. A write that fails on the way -- disk full, no
//    permission, a file-size limit -- leaves whatever the target held before
//    untouched and raises EInOutError naming the target; the temporary file
//    is removed on every path (RAII).
//  - "-" (kStandardOutput), /dev/stdout, /dev/stderr, /dev/fd/N and
//    /proc/self/fd/N (also through symbolic links) are written in place to
//    that open descriptor, whatever it leads to, so that results can be
//    piped or redirected.
//  - character devices and FIFOs are opened and written in place (a FIFO
//    without a reader blocks, as it does for any program writing into it).
//  - block devices, sockets and folders are refused, naming the path,
//    before anything is written.
// In-place targets get their text only on Commit, in one piece.
//
// Temporary files are named ".korvane-HOST-PID-N.tmp". Before a run writes
// into a folder it removes those a run of this host left there after being
// killed outright (its process gone, the file older than an hour).
//
// Writers check the extension of the name before they construct a SafeFile,
// so an unknown form creates nothing.

#include <functional>
#include <signal.h>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class SafeFileSet;

// The name of the standard output among result names; its messages say
// "Cannot write standard output: ...".
inline constexpr const char* kStandardOutput = "-";

// A temporary file of another run is left alone for this long.
constexpr long kStaleAfterSeconds = 3600;
// Whether folder/name is a temporary file (or folder) that a run of this
// host left behind: its process no longer runs and it is older than
// kStaleAfterSeconds.
bool IsStaleTemporary(const std::string& folder, const std::string& name);
// Removes such files from the folder (once per folder and process).
void RemoveStaleTemporaries(const std::string& folder);

// Raises the EInOutError that a SafeFile of this name would raise for a
// target it refuses (a block device, a socket, a folder, a descriptor that
// is not open, a device this user may not write), without creating
// anything: a program can check its output names before a long run.
void CheckOutputTarget(const std::string& fileName);

class SafeFile {
public:
    // Decides how the name is written and, for a regular file, creates the
    // temporary file. Raises EInOutError naming fileName when the target is
    // refused or the folder cannot take the file.
    explicit SafeFile(std::string fileName);
    // Removes the temporary file unless Commit succeeded.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    void Write(std::string_view text);
    void WriteLine(std::string_view text)
    {
        Write(text);
        Write("\n");
    }

    // Writes what is buffered, syncs, closes and renames the file over the
    // target (or writes an in-place target). While a SafeFileSet is open the
    // finished file is handed to it instead, and the set replaces the
    // targets together. Raises EInOutError naming the target on failure.
    void Commit();

    const std::string& FileName() const { return fileName_; }

private:
    friend class SafeFileSet;
    friend class NewFolder;

    enum class Mode { Replace, Descriptor, Device };

    void Flush();
    [[noreturn]] void Fail(int error);

    std::string fileName_;
    Mode mode_ = Mode::Replace;
    std::string target_; // Replace: the file the rename replaces (links followed); Device: the path to open
    int descriptor_ = -1; // Descriptor: the open descriptor written to
    std::string temp_;
    int slot_ = -1; // the temporary name's entry among those a signal removes
    int fd_ = -1;
    std::string buffer_;
};

// A file or an empty folder of the program's own (a toolkit's runtime
// folder) that a terminating signal removes along with the temporary
// files, for as long as the object lives.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::string& path);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    int slot_ = -1;
};

// A folder that does not exist yet, filled under a temporary name beside
// it (Path()) and renamed into place at Commit, so that a failed run leaves
// no folder. While a SafeFileSet is open, Commit hands the folder to the
// set, which renames it after the files written into it. Without Commit
// the temporary folder and all in it are removed.
class NewFolder {
public:
    // Raises EInOutError naming folder when the temporary folder cannot be
    // made (its parent missing, no permission).
    explicit NewFolder(std::string folder);
    ~NewFolder();
    NewFolder(const NewFolder&) = delete;
    NewFolder& operator=(const NewFolder&) = delete;

    // Where the folder's files are written until the commit.
    const std::string& Path() const { return temp_; }
    void Commit();

private:
    friend class SafeFileSet;
    std::string folder_, temp_;
    int slot_ = -1;
};

// The result files of one run, replaced all together or not at all.
//
// While a set is open, SafeFile::Commit only finishes a regular file (its
// text complete and on the disk under the temporary name) or keeps an
// in-place target's text; CommitAll then writes the in-place targets, runs
// beforeRenames (what goes to the standard output), and only when all of
// that succeeded renames every finished file over its target, with SIGINT,
// SIGTERM and SIGHUP held back during the renames. A failure of an
// in-place target or of beforeRenames removes every temporary file, so the
// regular files stay as they were. When one of those signals
// comes before the renames, every temporary file is removed, the signal's
// default action restored and the signal raised again, so the exit status
// tells which signal ended the program and the old files stay as they were;
// a signal during the renames takes effect once they are done. A set that
// is destroyed without CommitAll removes its temporary files. One set at a
// time, on the thread that writes the files.
class SafeFileSet {
public:
    SafeFileSet();
    ~SafeFileSet();
    SafeFileSet(const SafeFileSet&) = delete;
    SafeFileSet& operator=(const SafeFileSet&) = delete;

    // Replaces the targets. afterRename(k) runs after the k-th rename, with
    // the signals still held back (a test pauses there). Raises EInOutError
    // naming the target of a rename or in-place write that fails (or what
    // beforeRenames raises); a failed rename leaves the targets renamed
    // before it replaced.
    void CommitAll(const std::function<void(int renamed)>& afterRename = {},
                   const std::function<void()>& beforeRenames = {});

    // Regular files finished and waiting for CommitAll.
    int Pending() const;

private:
    friend class SafeFile;
    friend class NewFolder;
    // A file whose text is complete: a temporary file waiting to be renamed
    // over target, or the text of an in-place target.
    struct Finished {
        std::string fileName;
        SafeFile::Mode mode;
        std::string target;
        int descriptor;
        std::string temp;
        int slot;
        std::string text;
        bool folder = false; // a NewFolder: temp is a folder, removed with all in it
    };
    void Add(SafeFile& file);
    void Add(NewFolder& folder);
    void Discard();

    std::vector<Finished> files_;
    // The actions of SIGINT, SIGTERM and SIGHUP before the set took them
    // over; a signal the program was started to ignore stays ignored.
    struct sigaction previous_[3] = {};
    bool installed_[3] = {false, false, false};
};

// Ends the program by `sig` as if it had never been caught: the default
// action restored, the signal unblocked and raised again.
[[noreturn]] void EndBySignal(int sig);

} // namespace korvane
