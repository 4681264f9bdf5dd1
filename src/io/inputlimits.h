#pragma once
// Guards the readers put between a file and the memory it asks for.
//
// Every count a file announces (landmarks, points, radii, codes, matrix
// sizes) is a promise about the lines that follow. Before a reader reserves
// room for a large count it checks that the unread rest of the file could
// hold that many items at all; a damaged or hostile count such as
// LM=2000000000 is then refused with a message instead of reserving
// gigabytes. Small counts pass unchecked, so that a file cut short a few
// lines early still ends in the reader's own end-of-file message.

#include "io/textreader.h"
#include "model/message_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Counts up to this many items are not compared with the rest of the file.
constexpr std::int64_t kUncheckedCount = 4096;

// True when count <= kUncheckedCount, or when the unread rest of the file
// has room for `count` items of at least `bytesPerItem` bytes each (the
// last one without its separator).
bool CountFits(TextReader& file, std::int64_t count, int bytesPerItem);

// Longest piece of a line quoted in a message, in characters.
constexpr std::size_t kShownTextLength = kTokenLength;

// The text for a message (ShortToken): cut after kShownTextLength
// characters, with "…" appended when cut, so that a 10 MB line does not
// become a 10 MB dialog, and its control bytes shown as \xHH.
std::string ShownText(std::string_view text);

} // namespace korvane
