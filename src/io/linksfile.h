#pragma once
// Link files: pairs of landmark numbers joined by lines in the plots, kept
// as a QMT matrix of exactly `columns` columns (the program asks for 2).

#include "io/textreader.h"
#include "model/error_sink.h"
#include "model/matrix.h"

#include <memory>
#include <string>

namespace korvane {

// Reads a links matrix. On success matrix holds a Rectangular matrix with
// the comment name + " matrix", each value rounded to the nearest integer
// (halves to even). An empty file, or one holding only blank and comment
// lines, leaves matrix null without an error; so does every failure, which
// raises EzelException with name in its message (EConvertError for header
// counts that are no integers). Numbers are always read with the period.
void ReadLinks(TextReader& file, std::unique_ptr<Tmatrix>& matrix, const std::string& name, int columns,
               ErrorSink& errors);

// Opens the file (closed again on every path) and reads it with
// ReadLinks(reader, links, "Links", 2, errors). A file that cannot be
// opened raises EInOutError naming it.
void ReadLinksFile(const std::string& fileName, std::unique_ptr<Tmatrix>& links, ErrorSink& errors);

} // namespace korvane
