#include "io/textreader.h"

#include "model/ezel_exception.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

} // namespace

TextReader::TextReader(std::istream& in, std::string name) : in_(in), name_(std::move(name)), buffer_(kChunk) {}

bool TextReader::Fill()
{
    if (pos_ < end_)
        return true;
    if (eof_)
        return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (in_.bad())
        throw EInOutError("Error reading file " + name_);
    pos_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    if (end_ == 0) {
        eof_ = true;
        return false;
    }
    // The first read brings a whole chunk unless the input is shorter, so a
    // byte-order mark at the start is always seen in one piece.
    if (!started_) {
        started_ = true;
        if (end_ >= 3 && static_cast<unsigned char>(buffer_[0]) == 0xEF &&
            static_cast<unsigned char>(buffer_[1]) == 0xBB && static_cast<unsigned char>(buffer_[2]) == 0xBF) {
            pos_ = 3;
            return Fill();
        }
    }
    return true;
}

bool TextReader::AtEnd() { return !Fill(); }

bool TextReader::ReadLine(std::string& line)
{
    line.clear();
    if (!Fill())
        return false;
    while (Fill()) {
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + end_;
        const char* stop = std::find_if(begin, end, IsLineEnd);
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
