#include "io/textreader.h"

#include "model/ezel_exception.h"

#include "model/numfmt.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// UTF-16 text begins with its byte-order mark, or, without one, holds a
// NUL byte beside every ASCII character -- never the case in a text file
// the program reads.
bool LooksLikeUtf16(const char* b, std::size_t n)
{
    auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (n >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF)))
        return true;
    if (n < 4)
        return false;
    const bool little = u(0) != 0 && u(1) == 0 && u(2) != 0 && u(3) == 0;
    const bool big = u(0) == 0 && u(1) != 0 && u(2) == 0 && u(3) != 0;
    return little || big;
}

} // namespace

std::string FileLocation(const std::string& name, int line)
{
    const std::string where = name.empty() ? std::string("In the text") : "In file " + name;
    return line > 0 ? Format("%s, line %d.", where, line) : where + ".";
}

std::string TextReader::Location() const
{
    if (pastEnd_ && lineNumber_ > 0)
        return Format("%s, at its end (after line %d).", name_.empty() ? std::string("In the text") : "In file " + name_,
                      lineNumber_);
    return FileLocation(name_, lineNumber_);
}

TextReader::TextReader(std::istream& in, std::string name) : in_(in), name_(std::move(name)), buffer_(kChunk) {}

bool TextReader::Fill()
{
    if (pos_ < end_)
        return true;
    if (eof_)
        return false;
    pos_ = 0;
    end_ = Pull(0);
    if (end_ == 0) {
        eof_ = true;
        return false;
    }
    // The first read brings a whole chunk unless the input is shorter, so a
    // byte-order mark at the start is always seen in one piece.
    if (!started_) {
        started_ = true;
        if (LooksLikeUtf16(buffer_.data(), end_))
            throw EFileFormatError("The file is in UTF-16 (Unicode) encoding;\nsave it as UTF-8 or ANSI text and read "
                                   "it again.\n" +
                                   FileLocation(name_, 1));
        if (end_ >= 3 && static_cast<unsigned char>(buffer_[0]) == 0xEF &&
            static_cast<unsigned char>(buffer_[1]) == 0xBB && static_cast<unsigned char>(buffer_[2]) == 0xBF) {
            pos_ = 3;
            return Fill();
        }
    }
    return true;
}

std::size_t TextReader::Pull(std::size_t at)
{
    in_.read(buffer_.data() + at, static_cast<std::streamsize>(buffer_.size() - at));
    if (in_.bad())
        throw EInOutError("Error reading file " + name_);
    auto got = static_cast<std::size_t>(in_.gcount());
    pulled_ += got;
    return got;
}

bool TextReader::HasBytes(std::uint64_t bytes)
{
    if (!Fill())
        return bytes == 0;
    std::uint64_t buffered = end_ - pos_;
    if (buffered >= bytes)
        return true;
    if (eof_ || in_.eof())
        return false; // everything left is in the buffer already
    if (!measured_) {
        measured_ = true;
        std::istream::pos_type here = in_.tellg();
        if (here != std::istream::pos_type(-1) && in_.seekg(0, std::ios::end)) {
            std::istream::pos_type last = in_.tellg();
            in_.seekg(here);
            if (last != std::istream::pos_type(-1) && last >= here && in_) {
                seekable_ = true;
                streamEnd_ = pulled_ + static_cast<std::uint64_t>(last - here);
            }
        }
        if (!seekable_)
            in_.clear();
    }
    if (seekable_)
        return buffered + (streamEnd_ > pulled_ ? streamEnd_ - pulled_ : 0) >= bytes;

    // Not seekable: read ahead, keeping the unread bytes at the front.
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_), buffer_.begin() + static_cast<std::ptrdiff_t>(end_),
              buffer_.begin());
    end_ -= pos_;
    pos_ = 0;
    while (end_ < bytes && !eof_) {
        if (end_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);
        std::size_t got = Pull(end_);
        if (got == 0)
            eof_ = true;
        end_ += got;
    }
    return end_ >= bytes;
}

bool TextReader::AtEnd() { return !Fill(); }

bool TextReader::ReadLine(std::string& line)
{
    line.clear();
    if (!Fill()) {
        pastEnd_ = true;
        return false;
    }
    while (Fill()) {
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + end_;
        const char* stop = std::find_if(begin, end, IsLineEnd);
        if (line.size() + static_cast<std::size_t>(stop - begin) > kMaxLineLength)
            throw EFileFormatError(Format("Line %d is longer than %d MiB: this is no text file the program reads.\n",
                                          lineNumber_ + 1, static_cast<int>(kMaxLineLength >> 20)) +
                                   FileLocation(name_, lineNumber_ + 1));
        line.append(begin, stop);
        pos_ += static_cast<std::size_t>(stop - begin);
        if (stop == end)
            continue; // the line goes on in the next chunk
        ++pos_;
        // CR LF is one line end; a CR alone is one as well.
        if (*stop == '\r' && Fill() && buffer_[pos_] == '\n')
            ++pos_;
        break;
    }
    ++lineNumber_;
    return true;
}

} // namespace korvane
