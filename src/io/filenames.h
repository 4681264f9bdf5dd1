#pragma once
// File-name pieces the readers and writers choose their form by, and opening
// an input file with an error that names it.

#include <fstream>
#include <string>
#include <string_view>

namespace korvane {

// The extension of the name -- from the last "." after the last "/" -- in
// upper case: "data/leaf.qmt" gives ".QMT", a name without a period "".
std::string UpperFileExt(std::string_view fileName);

// The name without its folder.
std::string ExtractFileName(std::string_view fileName);

// Opens the file for binary reading (the line reader handles every line
// end itself). Raises EInOutError naming the file when it cannot be opened.
void OpenInputFile(const std::string& fileName, std::ifstream& in);

} // namespace korvane
