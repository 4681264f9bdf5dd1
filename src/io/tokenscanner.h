#pragma once
// Free-format reading of numbers: items separated by blanks (or any other
// control character), read across line ends, as the variables and links
// files allow ("a row may spread over several lines and several rows may
// share a line").

#include "io/textreader.h"

#include <string>
#include <string_view>

namespace korvane {

class TokenScanner {
public:
    explicit TokenScanner(TextReader& file) : file_(file) {}

    // The next item, valid until the next call; false at the end of the file.
    bool Next(std::string_view& token);

private:
    TextReader& file_;
    std::string line_;
    std::size_t pos_ = 0;
};

} // namespace korvane
