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
// decide what is a blank. A line may be up to kMaxLineLength bytes long; a
// longer one (a file without line breaks, /dev/zero) stops the reading
// while it is read, before the memory for it is taken. A file in UTF-16 is
// refused at its start with a message that says so. A read error of the
// underlying stream raises EInOutError rather than passing for the end of
// the file, so a damaged file is never taken as a shorter valid one.
//
// Messages of the readers end with a line naming the file and the line
// (Location); the loaders add it with WithLocation.

#include "model/error_sink.h"
#include "model/ezel_exception.h"
#include "model/message_text.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Far above any line of a real data file.
constexpr std::size_t kMaxLineLength = 64 * 1024 * 1024;

// A reader's message that names the file and the line already; it is in
// its final shape (CleanMessage): short, without control bytes.
class EFileFormatError : public EzelException {
public:
    explicit EFileFormatError(const std::string& message) : EzelException(CleanMessage(message)) {}
};

// "In file NAME, line N." ("In file NAME." without a line number).
std::string FileLocation(const std::string& name, int line);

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

    // Where the reading stands, for a message: FileLocation of the line
    // returned last, or "In file NAME, at its end (after line N)." once a
    // ReadLine found no further line.
    std::string Location() const;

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
    bool pastEnd_ = false; // a ReadLine found no further line
    int lineNumber_ = 0;
    std::uint64_t pulled_ = 0;    // bytes taken from the stream so far
    bool measured_ = false;       // the stream's length has been asked for
    bool seekable_ = false;
    std::uint64_t streamEnd_ = 0; // seekable: pulled_ once the stream is used up
};

// Passes the messages a reader shows itself (a short header's "Too few
// tokens in input parameter line") on to `inner` with the reader's
// Location() as one more line.
class LocatedErrors : public ErrorSink {
public:
    LocatedErrors(ErrorSink& inner, const TextReader& reader) : inner_(inner), reader_(reader) {}
    void ShowError(const std::string& message) override
    {
        inner_.ShowError(CleanMessage(message + "\n" + reader_.Location()));
    }
    void DefaultError(const std::string& message) override
    {
        inner_.DefaultError(CleanMessage(message + "\n" + reader_.Location()));
    }

private:
    ErrorSink& inner_;
    const TextReader& reader_;
};

// Passes on the first message of a reading and drops the rest: a reader
// that shows a fault and reads on (a header item missing) stumbles over
// the same fault again (the empty item is no number), and the user is to
// hear of it once.
class FirstMessageOnly : public ErrorSink {
public:
    explicit FirstMessageOnly(ErrorSink& inner) : inner_(inner) {}
    void ShowError(const std::string& message) override
    {
        if (!shown_)
            inner_.ShowError(message);
        shown_ = true;
    }
    void DefaultError(const std::string& message) override
    {
        if (!shown_)
            inner_.DefaultError(message);
        shown_ = true;
    }
    bool Shown() const { return shown_; }

private:
    ErrorSink& inner_;
    bool shown_ = false;
};

// Runs read() and gives back its result. A message of the program or of a
// conversion that it raises gets one more line, the reader's Location(), so
// that the user learns where in which file the reading stopped, and leaves
// in its final shape (CleanMessage).
template <class F>
decltype(auto) WithLocation(const TextReader& reader, F&& read)
{
    try {
        return std::forward<F>(read)();
    } catch (const EFileFormatError&) {
        throw;
    } catch (const EzelException& e) {
        throw EFileFormatError(std::string(e.what()) + "\n" + reader.Location());
    } catch (const EConvertError& e) {
        throw EConvertError(CleanMessage(std::string(e.what()) + "\n" + reader.Location()));
    } catch (const EInOutError& e) {
        throw EInOutError(CleanMessage(std::string(e.what()) + "\n" + reader.Location()));
    }
}

// WithLocation for a reader that shows messages through `shown` (a
// FirstMessageOnly): when the reading fails after a message was shown, the
// failure is that same fault and ends the command silently (EAbort).
template <class F>
decltype(auto) WithLocationOnce(const TextReader& reader, const FirstMessageOnly& shown, F&& read)
{
    try {
        return WithLocation(reader, std::forward<F>(read));
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        if (shown.Shown())
            throw EAbort("reported already");
        throw;
    }
}

} // namespace korvane
