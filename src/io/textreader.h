#pragma once
// Line-by-line reading of the program's text files.
//
// Every input file (matrices, landmarks, links, variables, the settings file)
// is read through this class, so that all of them accept the same line ends:
// LF, CRLF and a lone CR (files from old Macintosh programs), and a UTF-8
// byte-order mark at the very start, which editors on some systems add.
//
// The reader never interprets the bytes of a line: NUL bytes and any other
// control or non-ASCII byte come back as they are, and the text helpers
// decide what is a blank. A line may be of any length that fits in memory.
// A read error of the underlying stream raises EInOutError rather than
// passing for the end of the file, so a damaged file is never taken as a
// shorter valid one.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace korvane {

class TextReader {
public:
    // The stream must outlive the reader. `name` only labels error messages
    // (usually the file's path).
    explicit TextReader(std::istream& in, std::string name = {});
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Reads the next line into `line`, without its terminator. Returns false,
    // with `line` empty, when the end of the input was reached before it.
    bool ReadLine(std::string& line);

    // True when no further line can be read.
    bool AtEnd();

    // True when at least `bytes` bytes (line ends included) are still unread.
    // Readers ask this before they allocate room for a count announced in
    // the file, so that a damaged or hostile count is refused instead of
    // reserving memory for data that cannot be there. A seekable stream is
    // measured; any other is read ahead into the buffer, which then grows
    // only as far as the input really goes.
    bool HasBytes(std::uint64_t bytes);

    // 1-based number of the line returned last; 0 before the first.
    int LineNumber() const { return lineNumber_; }

    const std::string& Name() const { return name_; }

private:
    // Makes at least one unread byte available; false at the end of input.
    bool Fill();
    // Reads from the stream into buffer_[at ...]; returns the bytes read.
    std::size_t Pull(std::size_t at);

    std::istream& in_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool started_ = false; // the byte-order mark check has been done
    bool eof_ = false;
    int lineNumber_ = 0;
    std::uint64_t pulled_ = 0;    // bytes taken from the stream so far
    bool measured_ = false;       // the stream's length has been asked for
    bool seekable_ = false;
    std::uint64_t streamEnd_ = 0; // seekable: pulled_ once the stream is used up
};

} // namespace korvane
