#pragma once
// Link files: pairs of landmark numbers joined by lines in the plots, kept
// as a QMT matrix of exactly `columns` columns (the program asks for 2).

#include "io/textreader.h"
#include "model/error_sink.h"
#include "model/matrix.h"

#include <memory>
#include <string>

namespace korvane {

// Reads a links matrix: a Rectangular matrix with the comment name + "
// matrix", each value rounded to the nearest integer (halves to even). An
// empty file, or one holding only blank and comment lines, gives null
// without an error; every failure raises EzelException with name in its message (EConvertError for header
// counts that are no integers). Numbers are always read with the period.
// Every rounded value must name a landmark: 1 to nLandmarks, the count of
// the dataset the links are read for (any positive whole number when it is
// 0, no dataset being loaded); values beyond the declared rows and columns,
// and more labels than rows or columns, are refused too.
std::unique_ptr<Tmatrix> ReadLinks(TextReader& file, const std::string& name, int columns, ErrorSink& errors,
                                   int nLandmarks = 0);

// Opens the file (closed again on every path) and reads it with
// ReadLinks(reader, "Links", 2, errors, nLandmarks); every message
// then ends with a line naming the file and the line. A name without the
// ".QMT" extension raises EzelException "Only QMT file extension allowed
// for links file"; a file that cannot be opened raises EInOutError naming
// it.
std::unique_ptr<Tmatrix> ReadLinksFile(const std::string& fileName, ErrorSink& errors, int nLandmarks = 0);

} // namespace korvane
