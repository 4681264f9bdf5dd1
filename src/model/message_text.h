#pragma once
// The shape of every message the program shows or prints.
//
// A message quotes pieces of the user's files: tokens, whole lines, labels,
// identifiers, file names. Whatever those hold, the message stays readable
// and short: a quoted piece keeps at most kTokenLength characters, the whole
// message at most kMessageBytes bytes, and no byte of a file can reach the
// terminal or the error box as a control character or as broken UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

// Longest piece of a file quoted in a message, in characters ("…" follows
// when it was cut).
constexpr std::size_t kTokenLength = 40;
// Longest message, all its lines together, in bytes.
constexpr std::size_t kMessageBytes = 300;

// Every byte below 0x20 other than the line break, 0x7F, and every byte
// that is not part of a well-formed UTF-8 sequence written as \xHH (a NUL
// included, so it cannot end the message early). Printable text is kept.
std::string EscapeMessageBytes(std::string_view text);

// A piece of a file for quoting in a message: escaped as above (its line
// breaks too) and cut after kTokenLength characters as they are seen (an
// escape counts four and is never split), with "…" appended when cut.
std::string ShortToken(std::string_view text);

// The message as it is shown: escaped as above and, when longer than
// kMessageBytes, shortened by cutting its longest lines in their middle
// ("…" in place of the cut) so that each line keeps its start and its end
// -- the program's own words, the file's name and the line number.
// Applying it twice changes nothing.
std::string CleanMessage(std::string_view message);

// Whether text is a message CleanMessage would leave as it is.
bool IsCleanMessage(std::string_view text);

} // namespace korvane
