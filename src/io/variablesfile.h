#pragma once
// The variables file of the Var/Shape mode: a QMT matrix with one row per
// specimen and one column per variable, numbers always written with a
// period whatever the program's decimal character.

#include "io/textreader.h"
#include "model/error_sink.h"
#include "model/matrix.h"
#include "model/progress.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What a variables file holds: the values (a Rectangular matrix "Variables"
// with, when the file has them, its row labels: the specimens' names) and
// the column labels ("V1", "V2", ... without them). A column label may be
// double-quoted to hold blanks ("ln CS"); "" is an empty label.
struct VariablesRead {
    std::unique_ptr<Tmatrix> matrix;
    std::unique_ptr<LabelList> names;
    bool namedColumns = false; // the file carries column labels
};

// The names the analysis gives the variables: the file's column labels as
// they are, or "V1", "V2", ... when the file has none. A column whose label
// is empty (or only blanks), or repeats the label of an earlier column, is
// called V<i> after its number i instead; `notes` gets one report line for
// each such column.
struct NamedVariables {
    LabelList names;
    std::vector<std::string> notes;
};
NamedVariables NameVariables(const LabelList& fileLabels, bool namedColumns);

// Nothing for an empty file (no header line before the end). More labels
// than rows or columns, and any value after the declared rows x columns
// (comment lines aside), are refused. Format errors raise EzelException,
// header counts that are no integers EConvertError. A header with fewer
// than four words is reported through errors.ShowError ("Too few tokens in
// input parameter line") before the next test fails.
std::optional<VariablesRead> ReadVariables(TextReader& file, ErrorSink& errors);

// A variables file as the analysis takes it: the matrix as read and the
// variables' names (NameVariables, with its report lines in nameNotes), a
// working copy "Variables (working copy)" labelled with them (without the
// row labels), and every variable number 1..AllVariables->nCols() selected.
struct VariablesFile {
    std::unique_ptr<Tmatrix> AllVariables;
    std::unique_ptr<LabelList> VarLabels;
    std::vector<std::string> nameNotes;
    std::unique_ptr<Tmatrix> Variables;
    std::set<int> SelectedVars;
};

// Loads the variables file fileName (extension ".QMT" only, otherwise
// EzelException "Only QMT file extension allowed for independent variable
// file"). Nothing for an empty file. Shows the busy cursor; the file is
// closed on every path. Every message of the reader ends with a line naming
// the file and the line.
std::optional<VariablesFile> LoadVariablesFile(const std::string& fileName, ErrorSink& errors, Progress& progress);

} // namespace korvane
