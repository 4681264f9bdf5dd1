#pragma once
// Landmark data as separated values: one row per specimen, x1, y1, x2, y2, ...
// the way spreadsheets and most morphometrics packages export a table.
//
// The layout is found from the file itself:
//  - the separator is the one of "," ";" and tab that splits the first line
//    into the most fields (only ";" and tab when the decimal character is
//    ",", which the numbers themselves use); a tie goes to the earlier one;
//  - the first line is a header (its names are passed over) when any of its
//    coordinate fields is not a number (a label is no number in any row);
//  - an odd number of fields means a label column: the first field, whose
//    values name the specimens (coordinates come in pairs).
// Numbers follow the strict grammar of the other readers with the program's
// decimal character. A field may be enclosed in double quotes (holding the
// separator; "" stands for one quote); it ends on its line. Blank lines and
// lines that begin with an apostrophe (the program's own separated-values
// files name themselves on such a line) are passed over.
//
// Every malformed layout -- rows of different lengths, a field that is no
// number, fewer than 3 landmarks, no data rows -- raises EzelException; the
// loader adds the line naming the file and the line.

#include "io/textreader.h"
#include "model/dataset.h"
#include "model/progress.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

// Reads the rows into a dataset (AnyImages false). Specimens are 2-D; a
// label becomes the identifier (and the specimen is labelled), an empty one
// or none gives "Spec%d" with the row number. Every failure raises.
std::unique_ptr<TdataList> ReadLandmarkCsv(TextReader& file, Progress& progress = NoProgress());

// The same separators and fields for the program's tables of text (groups
// of specimens), so that every table is read alike -- except that a comma
// separates fields whatever the decimal character, since no number is read.

// The separator of such a table whose first line is `firstLine`: the one of
// "," ";" and tab that splits it into the most fields, a tie to the earlier.
char TextTableSeparatorOf(std::string_view firstLine);

// Calls field(k, text) for the fields k = 1, 2, ... of one line in turn,
// each without its surrounding blanks and quotes, and returns their number;
// one field at a time, so that a line of millions of separators costs no
// memory. A quote that is not closed, or text after a closing one, raises
// EzelException.
int ScanCsvFields(std::string_view line, char separator,
                  const std::function<void(int k, const std::string& text)>& field);

} // namespace korvane
