#pragma once
// Specimen labels of the two blocks of an analysis, and the report lines
// that show a user a wrong specimen order before the PLS is trusted.
//
// The blocks are paired row by row: specimen i of the variables (or of
// dataset 1) with specimen i of dataset 2. Labels are optional in every
// file format, so nothing here refuses anything; the lines only appear when
// both blocks name their specimens and the names disagree, or when a block
// names two specimens alike.

#include "model/dataset.h"
#include "model/matrix.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One block's labels, row by row, trimmed of blanks; empty where the file
// gave none (the readers' own "0", "1", ... and "Spec1", ... name no
// specimen).
using BlockLabels = std::vector<std::optional<std::string>>;

BlockLabels DatasetLabels(const TdataList& data);
// The row labels of a matrix; none at all without RowLabs.
BlockLabels MatrixRowLabels(const Tmatrix& matrix);

// Empty when the rows both blocks label agree (or no row is labelled in
// both). Otherwise two lines: the first row whose labels differ, with both
// labels and the files they come from, and how many of the rows labelled in
// both differ.
std::vector<std::string> LabelMismatchLines(const BlockLabels& block1, const std::string& name1,
                                            const BlockLabels& block2, const std::string& name2);

// Empty when no label occurs twice; otherwise one line naming the labels
// that do (the first ten, then how many more), in the order they recur.
std::vector<std::string> DuplicateLabelLines(const BlockLabels& labels, const std::string& name);

} // namespace korvane
