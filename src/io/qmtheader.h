#pragma once
// Pieces shared by the matrix readers: the header of the variables and
// links files, which they take word by word, and the refusal of labels and
// values beyond the declared counts.

#include "io/textreader.h"

#include <string>

namespace korvane {

// Passes over blank lines and comment lines (a double quote or an
// apostrophe first) and returns the first other line in `header`; false
// when the file ends before one.
bool FindHeaderLine(TextReader& file, std::string& header);

// Splits a trailing L (either case) off a count of more than one
// character: "5L" gives "5" and true.
bool TakeLabelFlag(std::string& word);

// Refuses a matrix size that is negative, or larger than the rest of the
// file could hold at two bytes a value, before anything is allocated.
void CheckMatrixSize(TextReader& file, int rows, int cols);

// Raises EFileFormatError when the label lines just read gave more labels
// than the header declares rows (or columns): what is "rows" or "columns",
// declared the header's count, found the labels read. Labels beyond the
// count would shift or drop what follows.
void RefuseLabelsBeyond(const TextReader& file, const char* what, long long declared, long long found);

// The message of values beyond the declared counts: the counts, the values
// found in all, and the line of the first value too many.
[[noreturn]] void ThrowValuesBeyond(const TextReader& file, long long rows, long long cols, long long found,
                                    int firstLine);

} // namespace korvane
