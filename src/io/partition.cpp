/*
 * Builds a LandmarkPartition, either from typed text such as 1-5/6-12 or from a file with one
 * block number per landmark. Both routes yield at least two blocks of at least two landmarks, with
 * no landmark in two of them. The lists in blocks hold landmark numbers from 1 in ascending order;
 * blockOf holds the block of landmark i at index i - 1, or 0 for none. The file is scanned whole,
 * then its count is checked, then its numbering, because the later steps index by what the earlier
 * ones have established.
 */
#include "io/partition.h"

#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/numberlist.h"
#include "io/textinput.h"
#include "io/tokenscanner.h"
#include "model/numfmt.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>

namespace korvane {

namespace {

// "Block k holds landmark i only" for the first block with fewer than two.
const std::vector<int>* SmallBlock(const LandmarkPartition& p, int& k)
{
    // k is left at the block found, for the caller's message. Callers take front() of the result,
    // so no block may be empty here; both routes see to that beforehand.
    for (k = 1; k <= p.nBlocks(); ++k)
        if (p.blocks[static_cast<std::size_t>(k - 1)].size() < 2)
            return &p.blocks[static_cast<std::size_t>(k - 1)];
    return nullptr;
}

std::string SmallBlockMessage(int k, int landmark)
{
    return Format("Block %d holds landmark %d only:\nevery block needs at least two landmarks.", k, landmark);
}

// Faults of the file found after the line they concern name it themselves.
[[noreturn]] void Refuse(const TextReader& file, int line, const std::string& message)
{
    // A line of 0 means that no single line is at fault, and the reader's own position is named
    // instead.
    throw EFileFormatError(message + "\n" + (line > 0 ? FileLocation(file.Name(), line) : file.Location()));
}

// The block numbers of the file with their lines: all of them, or the first
// nLandmarks + 1 when the count is known (enough to refuse a longer file).
struct Numbers {
    // Parallel vectors: entry i belongs to landmark i + 1.
    std::vector<int> block, line;
    long long count = 0;
    int linesWithNumbers = 0;
    int crowdedLine = 0;     // the first line with two or more numbers
    int crowdedLandmark = 0; // which landmark that line would give in a file of one line per landmark
};

Numbers ScanNumbers(TextReader& file, int nLandmarks)
{
    Numbers numbers;
    TokenScanner scanner(file);
    std::string_view token;
    int lastLine = 0, onLine = 0;
    while (scanner.Next(token)) {
        const int at = file.LineNumber();
        std::int32_t b = 0;
        if (!TryStrToInt(token, b) || b < 0)
            Refuse(file, at,
                   Format("\"%s\" is no block number:\nthe file gives one whole number per landmark, 0 for a landmark "
                          "in no block.",
                          ShownText(token)));
        ++numbers.count;
        if (at != lastLine) {
            ++numbers.linesWithNumbers;
            lastLine = at;
            onLine = 0;
        }
        // Only the first crowded line is kept. The lines "1", "1 2", "2" give crowdedLine 2 and
        // crowdedLandmark 2; blank lines would raise the former but not the latter.
        if (++onLine == 2 && numbers.crowdedLine == 0) {
            numbers.crowdedLine = at;
            numbers.crowdedLandmark = numbers.linesWithNumbers;
        }
        // Numbers past the limit are still checked and counted, just not stored, so the memory
        // used stays bounded by the data.
        if (nLandmarks <= 0 || numbers.count <= nLandmarks + 1) {
            numbers.block.push_back(b);
            numbers.line.push_back(at);
        }
    }
    return numbers;
}

void CheckCount(const TextReader& file, const Numbers& numbers, int nLandmarks)
{
    if (numbers.count == 0)
        Refuse(file, 0, "The file holds no block numbers:\nit gives one for each landmark, 0 for a landmark in no block.");
    // Without a known count the file itself decides how many landmarks there are.
    if (nLandmarks <= 0)
        return;
    if (numbers.count > nLandmarks) {
        if (numbers.linesWithNumbers == nLandmarks)
            Refuse(file, numbers.crowdedLine,
                   Format("This line gives more than one block number, and the file gives one line for each of the "
                          "data's %d landmarks:\nit would put landmark %d in two blocks; a landmark is in one block "
                          "at most.",
                          nLandmarks, numbers.crowdedLandmark));
        // Index nLandmarks is the first surplus number, which ScanNumbers stores for this purpose.
        Refuse(file, numbers.line[static_cast<std::size_t>(nLandmarks)],
               Format("The file gives more block numbers than the data's %d landmarks: this is number %d.", nLandmarks,
                      nLandmarks + 1));
    }
    if (numbers.count < nLandmarks)
        Refuse(file, 0,
               Format("The file gives %d block numbers for the data's %d landmarks:\nit needs one for each landmark, "
                      "0 for a landmark in no block.",
                      static_cast<int>(numbers.count), nLandmarks));
}

LandmarkPartition ReadNumbers(TextReader& file, int nLandmarks)
{
    const Numbers numbers = ScanNumbers(file, nLandmarks);
    CheckCount(file, numbers, nLandmarks);

    // The first line of each block number, and where a number is skipped.
    std::map<int, std::size_t> firstOf; // block -> index of its first landmark
    // emplace leaves an existing entry alone, so each block keeps the index of its first landmark.
    for (std::size_t i = 0; i < numbers.block.size(); ++i)
        firstOf.emplace(numbers.block[i], i);
    firstOf.erase(0);
    if (firstOf.size() < 2)
        Refuse(file, 0,
               firstOf.empty() ? std::string("Every landmark is in block 0, that is in no block:\nat least two blocks "
                                             "are needed.")
                               : Format("Every landmark is in block %d or in none:\nat least two blocks are needed.",
                                        firstOf.begin()->first));
    // The map runs in ascending order, so the first mismatch reveals the lowest missing number.
    // For blocks 1, 2, 4, 5 it stops with expected at 3 and reports the line that first uses 5,
    // the highest.
    int expected = 1;
    for (const auto& [block, first] : firstOf) {
        if (block != expected) {
            const auto& [highest, index] = *firstOf.rbegin();
            Refuse(file, numbers.line[index],
                   Format("This line puts landmark %d in block %d, but no landmark is in block %d:\nthe blocks are "
                          "numbered from 1 without a gap.",
                          static_cast<int>(index + 1), highest, expected));
        }
        ++expected;
    }

    LandmarkPartition p;
    // The keys are now exactly 1 to firstOf.size(), which keeps the index blockOf[i] - 1 below in
    // range.
    p.blocks.resize(firstOf.size());
    p.blockOf = numbers.block;
    for (std::size_t i = 0; i < p.blockOf.size(); ++i)
        if (p.blockOf[i] > 0)
            p.blocks[static_cast<std::size_t>(p.blockOf[i] - 1)].push_back(static_cast<int>(i + 1));
    int k = 0;
    if (const std::vector<int>* small = SmallBlock(p, k))
        Refuse(file, numbers.line[static_cast<std::size_t>(small->front() - 1)],
               SmallBlockMessage(k, small->front()));
    return p;
}

} // namespace

LandmarkPartition ParsePartition(std::string_view partition, int nLandmarks)
{
    std::map<int, int> blockOfLandmark;
    std::vector<std::vector<int>> blocks;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = partition.find('/', start);
        const std::string_view text = partition.substr(start, slash == std::string_view::npos ? partition.npos : slash - start);
        const int k = static_cast<int>(blocks.size()) + 1;
        // Caught here so that the message can name the block. A trailing slash ends up here as
        // well: "1-5/" has an empty block 2.
        if (Trim(text).empty())
            throw EPartitionTextError(Format("Block %d of the partition is empty:\nthe blocks are lists of landmark "
                                             "numbers separated by \"/\", such as 1-5/6-12.",
                                             k));
        std::vector<int> numbers;
        try {
            numbers = ParseNumberList(text, "landmark");
        } catch (const ENumberListError& e) {
            // Rethrown so that callers meet one error type for the text, with the block named.
            throw EPartitionTextError(Format("Block %d: %s", k, std::string(e.what())));
        }
        for (int n : numbers) {
            if (nLandmarks > 0 && n > nLandmarks)
                throw EPartitionTextError(
                    Format("Block %d names landmark %d, but the data have %d landmarks.", k, n, nLandmarks));
            // For a landmark already seen, emplace returns the older entry. In "1-5/5-8" landmark
            // 5 is known from block 1 when k is 2 and is refused; in "1-3,2" the repeat has the
            // same k and passes.
            const auto [known, isNew] = blockOfLandmark.emplace(n, k);
            if (!isNew && known->second != k)
                throw EPartitionTextError(Format(
                    "Landmark %d is in block %d and in block %d:\na landmark is in one block at most.", n,
                    known->second, k));
        }
        // A landmark named twice within its block is the same landmark.
        std::sort(numbers.begin(), numbers.end());
        // Must precede the size check: "3,3" shrinks to one landmark and is then refused as too
        // small a block.
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        blocks.push_back(std::move(numbers));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }

    LandmarkPartition p;
    p.blocks = std::move(blocks);
    if (p.nBlocks() < 2)
        throw EPartitionTextError("The partition names one block only:\nat least two are needed, separated by \"/\" "
                                  "(such as 1-5/6-12).");
    int k = 0;
    if (const std::vector<int>* small = SmallBlock(p, k))
        throw EPartitionTextError(SmallBlockMessage(k, small->front()));
    // With no landmark count blockOf stays empty. Otherwise landmarks that the text leaves out
    // keep 0: "1-2/4-5" for 6 landmarks gives 1, 1, 0, 2, 2, 0.
    if (nLandmarks > 0) {
        p.blockOf.assign(static_cast<std::size_t>(nLandmarks), 0);
        for (const auto& [landmark, block] : blockOfLandmark)
            p.blockOf[static_cast<std::size_t>(landmark - 1)] = block;
    }
    return p;
}

LandmarkPartition ReadPartition(TextReader& file, int nLandmarks)
{
    return WithLocation(file, [&] { return ReadNumbers(file, nLandmarks); });
}

LandmarkPartition ReadPartitionFile(const std::string& fileName, int nLandmarks)
{
    std::ifstream in;
    OpenInputFile(fileName, in);
    TextReader reader(in, fileName);
    return ReadPartition(reader, nLandmarks);
}

} // namespace korvane
