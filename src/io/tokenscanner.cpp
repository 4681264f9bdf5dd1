/*
 * Hands out blank-separated items one at a time across line ends, holding one line of the file and
 * a position in it; Next moves both forward, and RefuseValuesBeyond then uses up whatever is left.
 */
#include "io/tokenscanner.h"

#include "io/qmtheader.h"

namespace korvane {

namespace {

// The cast matters where char is signed: bytes of non-ASCII characters would be negative there and
// count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

bool TokenScanner::Next(std::string_view& token)
{
    while (true) {
        while (pos_ < line_.size() && IsBlank(line_[pos_]))
            ++pos_;
        if (pos_ < line_.size())
            break;
        if (!file_.ReadLine(line_))
            return false;
        lineNumber_ = file_.LineNumber();
        pos_ = 0;
    }
    std::size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_]))
        ++pos_;
    token = std::string_view(line_).substr(start, pos_ - start);
    return true;
}

void TokenScanner::RefuseValuesBeyond(long long rows, long long cols)
{
    // With 2 rows and 3 columns declared and "7 8" left over, extra becomes 2 and a total of 8
    // values is reported.
    long long extra = 0;
    int firstLine = 0;
    auto count = [&](std::string_view text, int lineNumber) {
        bool inItem = false;
        for (char c : text) {
            const bool blank = IsBlank(c);
            if (!blank && !inItem) {
                ++extra;
                if (firstLine == 0)
                    firstLine = lineNumber;
            }
            inItem = !blank;
        }
    };
    if (pos_ < line_.size())
        count(std::string_view(line_).substr(pos_), lineNumber_);
    pos_ = line_.size();
    while (file_.ReadLine(line_)) {
        pos_ = line_.size();
        lineNumber_ = file_.LineNumber();
        if (!line_.empty() && (line_[0] == '"' || line_[0] == '\''))
            continue;
        count(line_, lineNumber_);
    }
    if (extra > 0)
        ThrowValuesBeyond(file_, rows, cols, rows * cols + extra, firstLine);
}

} // namespace korvane
