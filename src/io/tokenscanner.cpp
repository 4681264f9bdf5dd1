#include "io/tokenscanner.h"

namespace korvane {

namespace {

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
        pos_ = 0;
    }
    std::size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_]))
        ++pos_;
    token = std::string_view(line_).substr(start, pos_ - start);
    return true;
}

} // namespace korvane
