#pragma once
// A partition of the landmarks of one configuration into blocks (modules,
// such as the face and the braincase) whose covariation is studied after a
// single superimposition of the whole configuration.
//
// It is given in one of two forms:
//  - a text of blocks separated by "/", each a list of landmark numbers as
//    io/numberlist.h reads them ("1-5/6-12", "4,10-17/1-3,5-9"); the blocks
//    are numbered 1, 2, ... in the order of the text;
//  - a file with one block number per landmark, in landmark order, separated
//    by blanks or line ends: 1 ... K, each used, or 0 for a landmark that is
//    superimposed with the others but in no block.
// Landmarks not named in the text are in no block either. The rules hold
// for both: at least two blocks, at least two landmarks in each, a landmark
// in one block at most.

#include "io/textreader.h"
#include "model/ezel_exception.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct LandmarkPartition {
    // Block k (1-based) at index k - 1: its landmark numbers (1-based), ascending.
    std::vector<std::vector<int>> blocks;
    // Landmark i (1-based) at index i - 1: its block 1 ... K, 0 when in none.
    // It covers the landmarks of the data: empty when their number was not
    // known (0) as the partition was read.
    std::vector<int> blockOf;
    int nBlocks() const { return static_cast<int>(blocks.size()); }
};

// A partition text that is malformed or does not fit the data: a fault of
// the command, like a malformed list of variables, not of a file.
class EPartitionTextError : public EzelException {
public:
    explicit EPartitionTextError(const std::string& message) : EzelException(message) {}
};

// The partition written as `partition`, for a configuration of nLandmarks
// landmarks (0: not known yet, so that only the form and the rules are
// checked). Every fault raises EPartitionTextError naming the block.
LandmarkPartition ParsePartition(std::string_view partition, int nLandmarks);

// The partition file of a configuration of nLandmarks landmarks (0: not
// known yet; the count is not checked and blockOf covers the numbers read).
// A file that does not fit -- another count of numbers, a line of two block
// numbers in a file of one line per landmark, text that is no block number,
// a block number that is skipped, a block with fewer than two landmarks,
// fewer than two blocks -- raises EFileFormatError whose last line names
// the file and the line ("In file F, line N.", or "at its end").
LandmarkPartition ReadPartition(TextReader& file, int nLandmarks);

// Opens fileName (any extension; closed on every path) and reads it with
// ReadPartition. A file that cannot be opened raises EInOutError naming it.
LandmarkPartition ReadPartitionFile(const std::string& fileName, int nLandmarks);

} // namespace korvane
