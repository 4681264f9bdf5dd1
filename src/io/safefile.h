#pragma once
// Writing a result file so that a failure never costs the user an existing
// file.
//
// The text goes to a new hidden file beside the target (same folder, so the
// same file system and an atomic rename), is flushed to the disk, and only
// then renamed over the target. A write that fails on the way -- disk full,
// no permission, a file-size limit -- leaves whatever the target held before
// untouched and raises EInOutError naming the target; the temporary file is
// removed on every path (RAII). Writers check the extension of the name
// before they construct a SafeFile, so an unknown form creates nothing.

#include <string>
#include <string_view>

namespace korvane {

class SafeFile {
public:
    // Creates the temporary file. Raises EInOutError naming fileName when
    // the folder cannot take it.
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
    // target. Raises EInOutError naming the target on failure.
    void Commit();

    const std::string& FileName() const { return fileName_; }

private:
    void Flush();
    [[noreturn]] void Fail(int error);

    std::string fileName_;
    std::string target_; // the file the rename replaces (a link is followed)
    std::string temp_;
    int fd_ = -1;
    std::string buffer_;
};

} // namespace korvane
