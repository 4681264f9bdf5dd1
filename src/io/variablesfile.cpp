/*
 * Loads a file of independent variables into a matrix, with a name for each column.
 * LoadVariablesFile opens the file and runs ReadVariables, which takes the header, the optional
 * row and column labels and then the values from one TextReader; that order must stay, as each
 * part starts where the previous one stopped. NameVariables then turns the labels into the names
 * used, and the loader makes a working copy of the matrix and selects every column.
 */
#include "io/variablesfile.h"

#include "io/filenames.h"
#include "io/qmtheader.h"
#include "io/textinput.h"
#include "io/tokenscanner.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <fstream>

namespace korvane {

namespace {

// A value longer than this is no number the file could mean.
constexpr std::size_t kMaxValueLength = 64;

} // namespace

std::optional<VariablesRead> ReadVariables(TextReader& file, ErrorSink& errors)
{
    std::string header;
    if (!FindHeaderLine(file, header))
        return std::nullopt;
    // GetWord shows a message for a missing word and returns "", so a header without this word
    // fails the comparison; WithLocationOnce then ends the load with EAbort instead of a second
    // message.
    if (GetWord(header, 1, errors) != "1")
        throw EzelException("Must be QMT matrix type = 1");
    std::string rowsWord = GetWord(header, 2, errors);
    std::string colsWord = GetWord(header, 3, errors);
    bool rowLabels = TakeLabelFlag(rowsWord);
    bool colLabels = TakeLabelFlag(colsWord);
    int rows = StrToInt(rowsWord);
    int cols = StrToInt(colsWord);
    CheckMatrixSize(file, rows, cols);
    VariablesRead out;
    out.matrix = std::make_unique<Tmatrix>("Variables", Tkind::Rectangular, rows, cols);
    Tmatrix* matrix = out.matrix.get();
    if (GetWord(header, 4, errors) != "0")
        throw EzelException("No misssing values permitted");

    std::string line;
    if (rowLabels) {
        // The row labels name the specimens; they are kept so that they can
        // be compared with the landmark file's, which pairs its specimens
        // with these rows by position.
        auto rowNames = std::make_unique<LabelList>();
        // Whole lines are taken, so more labels than rows may arrive: with 3 rows, the lines "a b"
        // and "c d" give 4, and that number goes to RefuseLabelsBeyond.
        while (static_cast<long long>(rowNames->size()) < rows) {
            if (!file.ReadLine(line))
                throw EzelException("End of file reading row labels.");
            for (std::string& word : Words(line))
                rowNames->push_back(std::move(word));
        }
        RefuseLabelsBeyond(file, "rows", rows, static_cast<long long>(rowNames->size()));
        matrix->RowLabs = std::move(rowNames);
    }
    auto labels = std::make_unique<LabelList>();
    if (colLabels) {
        // Quoted items, so that a name may hold blanks: a variable's name is
        // shown whole in the plots and the results.
        std::vector<std::string> items;
        while (static_cast<long long>(labels->size()) < cols) {
            if (!file.ReadLine(line))
                throw EzelException("End of file reading column labels.");
            SplitLine(line, items);
            for (std::string& item : items)
                labels->push_back(std::move(item));
        }
        RefuseLabelsBeyond(file, "columns", cols, static_cast<long long>(labels->size()));
    } else {
        for (int j = 1; j <= cols; ++j)
            labels->push_back(Format("V%d", j));
    }
    out.names = std::move(labels);
    out.namedColumns = colLabels;

    TokenScanner scanner(file);
    std::string_view token;
    double value = 0.0;
    // Values fill the matrix row by row whatever the line breaks: with 3 columns the fourth value
    // goes to row 2, column 1. The test on cols saves running through the rows when there are no
    // columns.
    for (int i = 1; i <= rows && cols > 0; ++i)
        for (int j = 1; j <= cols; ++j) {
            if (!scanner.Next(token))
                throw EzelException(Format("End of file in trying to read%s variable %d for specimen %d", "\n", j, i));
            // The length is tested first, so an overlong token is never converted. The decimal
            // mark is a period here, whatever DecimalChar() gives.
            if (token.size() > kMaxValueLength || !TryStrToFloat(token, value, '.'))
                throw EzelException(Format("Bad value for variable for\nspecimen %d", i));
            matrix->Putij(i, j, value);
        }
    scanner.RefuseValuesBeyond(rows, cols);
    return out;
}

// Gives one name per label, in the same order, and a note for each label it replaces: "age", "",
// "age" become age, V2 and V3, with two notes. Without named columns the names are V1, V2 and so
// on, and no notes are made.
NamedVariables NameVariables(const LabelList& fileLabels, bool namedColumns)
{
    NamedVariables out;
    std::set<std::string> used;
    for (std::size_t k = 0; k < fileLabels.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        const std::string fallback = Format("V%d", number);
        if (!namedColumns) {
            out.names.push_back(fallback);
            continue;
        }
        const std::string& label = fileLabels[k];
        if (Trim(label).empty()) {
            out.notes.push_back(Format("Variable %d has no label in the file; it is called %s.", number, fallback));
            out.names.push_back(fallback);
        } else if (used.count(label) > 0) {
            // The search needs no end test, because used holds only strings already in names; a
            // position there is also the column's index, since every column adds one name.
            std::size_t first = 0;
            while (out.names[first] != label)
                ++first;
            out.notes.push_back(Format("Variable %d repeats the label %s of variable %d; it is called %s.", number,
                                       label, static_cast<int>(first) + 1, fallback));
            out.names.push_back(fallback);
        } else
            out.names.push_back(label);
        used.insert(out.names.back());
    }
    return out;
}

std::optional<VariablesFile> LoadVariablesFile(const std::string& fileName, ErrorSink& errors, Progress& progress)
{
    BusyGuard busy(progress);
    if (UpperFileExt(fileName) != ".QMT")
        throw EzelException("Only QMT file extension allowed for independent variable file");
    std::ifstream in;
    OpenInputFile(fileName, in);
    TextReader reader(in, fileName);
    FirstMessageOnly once(errors);
    // A message passes through located, which adds the place, and then through once, which lets
    // only the first reach errors. Each object refers to earlier ones, so the order of declaration
    // matters.
    LocatedErrors located(once, reader);
    std::optional<VariablesRead> read = WithLocationOnce(reader, once, [&] { return ReadVariables(reader, located); });
    if (!read)
        return std::nullopt;

    VariablesFile out;
    out.AllVariables = std::move(read->matrix);
    NamedVariables named = NameVariables(*read->names, read->namedColumns);
    out.VarLabels = std::make_unique<LabelList>(std::move(named.names));
    out.nameNotes = std::move(named.notes);
    const Tmatrix& all = *out.AllVariables;
    out.Variables =
        std::make_unique<Tmatrix>("Variables (working copy)", Tkind::Rectangular, all.nRows(), all.nCols());
    all.CopyTo(out.Variables);
    out.Variables->RowLabs.reset(); // the specimens' names stay with the file's matrix
    out.Variables->ColLabs = std::make_unique<LabelList>(*out.VarLabels);
    // Columns are numbered from 1, as in Putij, and all of them start out selected.
    for (int v = 1; v <= all.nCols(); ++v)
        out.SelectedVars.insert(v);
    return out;
}

} // namespace korvane
