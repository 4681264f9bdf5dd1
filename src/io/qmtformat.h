#pragma once
// The QMT matrix file: the general reader and the writers of matrices and
// vectors (QMT, Matlab ".M" and separated values ".CSV").
//
// File form, line by line: comment lines beginning with a double quote or an
// apostrophe (blank lines may stand among them); the header
//   type rows[L|B|E] cols[L] missingFlag [missingCode] [DIM=n]
// where the type is 1 (rectangular; the writers also write 2 and 3 for the
// symmetric kinds), L announces labels on the lines after the header, B and
// E a label at the beginning or end of every data row, a non-zero missing
// flag is followed by the missing-value code, and DIM gives the coordinates
// per landmark of a landmark matrix; then the row labels, the column labels
// and the values row by row, each row starting on a new line.

#include "io/textreader.h"
#include "model/matrix.h"
#include "model/progress.h"
#include "model/vectors.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A matrix file as read: every data value as the text it was written in
// (each verified to be a number with the program's decimal character, or
// with a period under "," -- the matrix holds landmarks, which the program
// writes with a period).
class TQMTMatrix {
public:
    int nRows = 0;
    int nCols = 0;
    std::unique_ptr<LabelList> RowLabels; // null without a row-label flag
    std::unique_ptr<LabelList> ColLabels; // null without the column flag
    std::unique_ptr<LabelList> Comments;  // the whole comment lines, null when none
    int MissingFlag = 0;
    std::string MissingCode = "9999";
    int nDims = 2;
    int HeaderLine = 0; // the file's line that holds the header

    // Value (i, j), 1-based; a missing value gives MissingCode.
    std::string_view Item(int i, int j) const;
    // True when value (i, j) was given as the decimal character alone.
    bool IsMissing(int i, int j) const;

    // The reader's side: values arrive row by row.
    void AddItem(std::string_view text);
    void AddMissing();
    std::size_t ItemCount() const { return ends_.size(); }

private:
    std::size_t index(int i, int j) const;

    // All values back to back; value k ends at ends_[k]. A missing value is
    // stored empty (no number is empty), so the code is not repeated.
    std::string text_;
    std::vector<std::size_t> ends_;
};

// Reads a QMT matrix of type 1 from the file. Raises EzelException with the
// format's messages ("Empty file", "Bad format for QMT header line.", ...),
// EConvertError for header counts that are no integers. Every 200 rows the
// interface may process its pending messages.
TQMTMatrix ReadQMTMatrix(TextReader& file, Progress& progress = NoProgress());

// The "save" writer of a matrix, the form chosen by the extension of the
// name: ".QMT" (labels, missing-value header, lower triangle of the
// symmetric kinds), ".M" (a Matlab assignment), ".CSV" (separated values).
// Any other extension raises EzelException "Invalid file type: " and the
// extension before anything is created. Shows the busy cursor.
void SaveMatrix(const Tmatrix& m, const std::string& fileName, Progress& progress);

// The scores of the specimens: as SaveMatrix, except that the ".CSV" form
// has a header row ("id", "group" when `groups` is not empty, then the
// columns' labels or D1, D2, ...) and begins each row with the specimen's
// identifier and group, so that the rows can be matched in other programs.
void SaveScores(const Tmatrix& m, const std::vector<std::string>& ids, const std::vector<std::string>& groups,
                const std::string& fileName, Progress& progress);

// The "saveRev" writer: the QMT form whatever the extension, columns in
// reverse order, no labels, values in the "%*.*f" form.
void SaveMatrixRev(const Tmatrix& m, const std::string& fileName, int width, int decimal,
                   Progress& progress = NoProgress());

// The "save" writer of a vector: ".QMT" (an n x 1 matrix), ".M" or ".CSV";
// values "%e" when width < 1, otherwise "%*.*f" with width and decimal.
void SaveVect(const TVect& v, const std::string& fileName, int width, int decimal, Progress& progress);

} // namespace korvane
