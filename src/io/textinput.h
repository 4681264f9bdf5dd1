#pragma once
// Small routines shared by every reader of the program's text files.
//
// Two notions of "separated by blanks" live side by side, and readers rely on
// the difference:
//  - an item (SplitLine, CountItems) ends at any blank or control character,
//    and may be a double-quoted text holding blanks ("" stands for one ");
//  - a word (WordCount, GetWord) ends at the blank character alone, so a tab
//    inside a line does not separate words.
//
// The decimal-character checks turn a number written with the other decimal
// convention into a message that tells the user what to change, rather than
// a bare conversion error.

#include "io/textreader.h"
#include "model/error_sink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The text without the blanks and control characters (codes up to 32) at
// both ends. Bytes of non-ASCII characters are kept.
std::string Trim(std::string_view text);

// ASCII letters in upper case; every other byte unchanged.
std::string UpperCase(std::string_view text);

// The text trimmed of blanks and control characters at both ends, every
// remaining control character (tab included) turned into a blank, and each
// pair of blanks replaced by one blank in a single left-to-right pass.
std::string CleanLine(std::string_view text);

// Splits CleanLine(text) into its items, which replace the contents of
// `list`, and returns their number. The delimiter separates items besides the
// blanks; every caller of the program passes a blank.
int SplitLine(std::string_view text, std::vector<std::string>& list, char delimiter = ' ');

// The number of items SplitLine would find.
int CountItems(std::string_view text);

// Trims `s` in place and returns its number of blank-separated words.
int WordCount(std::string& s);

// The n-th blank-separated word of s (n from 1); n <= 0 gives "". When s has
// fewer than n words, shows "Too few tokens in input parameter line" and
// returns "": the caller goes on with the empty word.
std::string GetWord(std::string_view s, int n, ErrorSink& errors);

// All the words of s, in order, as GetWord(s, 1), GetWord(s, 2), ... would
// give them one by one -- in one pass, for lines of many words.
std::vector<std::string> Words(std::string_view s);

// The longest value2 a parameter line yields, in characters.
constexpr int kMaxParameterValue = 999;

// Splits one KEY=value line. When the line holds "=": key becomes the text
// before the first "=" in upper case, not trimmed (a blank before the "="
// stays part of the key); the text after it is trimmed and split at its
// first blank into value1 and value2 (value2 trimmed, at most 999
// characters), or is all value1 when it holds no blank. Returns true.
// Without "=" it returns false, empties value1 and value2 and leaves key as
// it was, so that a reader can raise its own error naming the line.
bool SplitParameterLine(std::string_view line, std::string& key, std::string& value1, std::string& value2);

// Reads one line from `file` and splits it with SplitParameterLine. A line
// without "=" is reported through ShowError ("Error in input file, "=" not
// found") and gives false; the reading may go on.
bool ReadParameterLine(TextReader& file, std::string& key, std::string& value1, std::string& value2,
                       ErrorSink& errors);

// -1 for an empty text, otherwise the signed 32-bit decimal integer it
// spells. Anything else raises EzelException
// "Error in file,\n"<s>" not a valid integer".
std::int32_t ParseInt(std::string_view s);

// The message for a number that holds InputSeparator(): the separator,
// " character found but decimal option set to ", the decimal character and
// "\nChange decimal separation character?".
std::string DecimalCharMessage();

// Raises EzelException(DecimalCharMessage()) when InputSeparator() occurs in
// `field` (a single number or a whole line of numbers).
void CheckInputSeparator(std::string_view field);

// Converts `text` with the program's decimal character. On failure raises
// EzelException with the conversion's message
// ("'<text>' is not a valid floating point value"), a line break and the
// reader's `question`, such as "Bad decimal character in coordinates?".
double FieldToFloat(std::string_view text, std::string_view question);

// The same with an explicit decimal character; with periodToo a number
// written with a period is taken as well (the message names `decimal`).
double FieldToFloat(std::string_view text, std::string_view question, char decimal, bool periodToo);

// Whether the landmark readers (zel, and QMT landmark matrices) take a
// period besides the program's decimal character: under ",". The program
// writes configurations (consensus, predicted shapes) with a period
// whatever its decimal character, so its readers must take both to read
// back what it wrote; a number holds at most one mark and thousands
// separators are never read, so "1.5" has no other meaning under ",".
bool LandmarkPeriodToo();
// A landmark coordinate by that rule.
bool TryLandmarkFloat(std::string_view text, double& value);

} // namespace korvane
