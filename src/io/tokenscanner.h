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

    // Once every declared value has been read: raises EFileFormatError when
    // any item follows -- on the rest of the current line or on a later line
    // that is no comment line (a double quote or an apostrophe first) --
    // naming the line of the first one, the declared rows and columns, and
    // how many values the file holds in all. Values beyond the declared
    // counts would otherwise be dropped without a word.
    void RefuseValuesBeyond(long long rows, long long cols);

private:
    TextReader& file_;
    std::string line_;
    std::size_t pos_ = 0;
    int lineNumber_ = 0; // the file's line that line_ holds
};


} // namespace korvane
