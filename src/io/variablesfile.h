#pragma once
// The variables file of the Var/Shape mode: a QMT matrix with one row per
// specimen and one column per variable, numbers always written with a
// period whatever the program's decimal character.

#include "io/textreader.h"
#include "model/error_sink.h"
#include "model/matrix.h"
#include "model/progress.h"

#include <memory>
#include <set>
#include <string>

namespace korvane {

// Returns false for an empty file (no header line before the end), leaving
// matrix and names alone. Otherwise matrix becomes a new Rectangular matrix
// "Variables" with the values (and, when the file has them, its row labels:
// the specimens' names), names a new list of the column labels ("V1",
// "V2", ... without them), and the result is true. More labels than rows
// or columns, and any value after the declared rows x columns (comment
// lines aside), are refused. Format errors raise
// EzelException -- by then matrix and names may already have been replaced
// -- and header counts that are no integers EConvertError. A header with
// fewer than four words is reported through errors.ShowError ("Too few
// tokens in input parameter line") before the next test fails.
bool ReadVariables(TextReader& file, std::unique_ptr<Tmatrix>& matrix, std::unique_ptr<LabelList>& names,
                   ErrorSink& errors);

// Loads the variables file fileName (extension ".QMT" only, otherwise
// EzelException "Only QMT file extension allowed for independent variable
// file"). False for an empty file, with nothing changed. Otherwise
// AllVariables and VarLabels are read, nVarsInFile and nVars become the
// column count, nSpecimens the row count when it is 0, Variables a working
// copy "Variables (working copy)" labelled with VarLabels, and SelectedVars
// every variable number 1..nVarsInFile. Shows the busy cursor; the file is
// closed on every path. Every message of the reader ends with a line naming
// the file and the line.
bool LoadVariablesFile(const std::string& fileName, std::unique_ptr<Tmatrix>& AllVariables,
                       std::unique_ptr<LabelList>& VarLabels, std::unique_ptr<Tmatrix>& Variables, int& nVarsInFile,
                       int& nVars, std::set<int>& SelectedVars, int& nSpecimens, ErrorSink& errors,
                       Progress& progress);

} // namespace korvane
