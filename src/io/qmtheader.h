#pragma once
// Pieces shared by the readers of the variables and links files, which take
// their header word by word.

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

} // namespace korvane
