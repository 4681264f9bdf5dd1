#pragma once
// korvane-cli's result names, checked before any input is read: a result
// never replaces an input, two results never share one file or stream, and
// every name is one the program can write.
//
// Files are compared by what they are, not by how they are spelled: an
// existing file by device and inode after following links (so a symbolic
// link, a hard link, "./" and ".." spellings are all caught); a file that
// does not exist yet by its folder (device and inode, or its resolved path
// when the folder is missing too) and its name. --figures DIR counts as
// every figure name the run can write there. /dev/null may take any number
// of results.

#include "cli/cli_app.h"

#include <string>

namespace korvane {

// The extension of a result name as the writers see it, in lower case: a
// name that only begins with a period has none (the writers would add
// ".QMT" to it), so it is refused rather than written under another name.
std::string LowerExtension(const std::string& fileName);

// Empty names and extensions no writer knows (UsageError).
void CheckOutputNames(const CliOptions& o);

// A result named like an input, or two results on the same file or stream
// (UsageError, with the message that says which options).
void CheckOutputIdentities(const CliOptions& o);

// Whether the JSON goes to the standard output (by any of its names).
bool JsonToStandardOutput(const CliOptions& o);

} // namespace korvane
