// Lists of numbers and partitions of a configuration's landmarks into
// blocks: the list grammar item by item, the partition text and the
// partition file each against a table of cases and of faults (every fault
// of a file with the line it names), and the bundled papionin_modules.txt
// against the landmarks of papionin.zel and the two Shape/Shape files made
// from it.
#include "io/datafiles.h"
#include "io/numberlist.h"
#include "io/partition.h"
#include "common/test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

using Blocks = std::vector<std::vector<int>>;

// The environment variable takes precedence over the source tree, so that a test program run
// elsewhere can still be pointed at the example data.
std::string ExamplesFolder()
{
    if (const char* env = std::getenv("KORVANE_EXAMPLES_DIR"))
        return env;
    return std::string(KORVANE_SOURCE_DIR) + "/examples";
}

// Both ends belong to the result, hence the + 1: Range(10, 17) holds 8 numbers. With to equal to
// from - 1 the vector is empty; a smaller to would make the size negative and the cast would turn
// it into a huge one.
std::vector<int> Range(int from, int to)
{
    std::vector<int> r(static_cast<std::size_t>(to - from + 1));
    std::iota(r.begin(), r.end(), from);
    return r;
}

LandmarkPartition FromText(const std::string& text, int nLandmarks)
{
    // The name given to the source is the one the fault table expects after "In file", so the two
    // have to change together.
    TextSource source(text, "modules.txt");
    return ReadPartition(source, nLandmarks);
}

// blockOf as the blocks give it, for landmarks 1 ... n.
std::vector<int> BlockOfFrom(const Blocks& blocks, int n)
{
    // Zero stays for a landmark that no block lists. Both counts shift by one: landmark i sits at
    // index i - 1, and block index k is stored as k + 1. Blocks {1,2} and {4,5} with n = 5 give 1
    // 1 0 2 2. The blocks must hold numbers from 1 to n, since the index is not checked here.
    std::vector<int> of(static_cast<std::size_t>(n), 0);
    for (std::size_t k = 0; k < blocks.size(); ++k)
        for (int i : blocks[k])
            of[static_cast<std::size_t>(i - 1)] = static_cast<int>(k + 1);
    return of;
}

} // namespace

// Accepted lists are compared with the numbers they stand for, refused ones with the exact
// message. The second argument of ParseNumberList is the noun of that message: the faults pass
// "variable" and expect "variable number" in the text.
TEST(NumberList, ItemsAndRanges)
{
    struct Case {
        std::string text;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"1,3-5", {1, 3, 4, 5}},
        {"5,1", {5, 1}},    // in the order given
        {"2,2-3", {2, 2, 3}}, // repeats kept
        {" 7 ", {7}},
        {" 1 - 3 ", {1, 2, 3}},
        {"4-4", {4}},
        {"+2", {2}},
        {"2147483647", {2147483647}}, // the largest int ends its range
        {"2147483645-2147483647", {2147483645, 2147483646, 2147483647}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumberList(c.text, "landmark"), c.numbers) << c.text;
    // The longest range accepted: 100001 numbers, where last minus first is 100000. The fault
    // table holds its neighbour, 1-100002, which is refused.
    EXPECT_EQ(ParseNumberList("1-100001", "landmark").size(), 100001u);

    struct Fault {
        std::string text, message;
    };
    // The wording shows how an item was understood. A minus sign in front belongs to a number, so
    // "-3" is no variable number, while one further on makes a range, so "3-" and "1-2-3" are
    // faulty ranges. An empty item, also one after a last comma, is quoted as ''. 2147483648 is
    // one more than the largest int.
    const Fault faults[] = {
        {"", "'' is not a variable number"},
        {"1,,2", "'' is not a variable number"},
        {"1,", "'' is not a variable number"},
        {"0", "'0' is not a variable number"},
        {"-3", "'-3' is not a variable number"},
        {"x", "'x' is not a variable number"},
        {"1.5", "'1.5' is not a variable number"},
        {"2147483648", "'2147483648' is not a variable number"},
        {"3-", "'3-' is not a range of variable numbers"},
        {"5-3", "'5-3' is not a range of variable numbers"},
        {"0-3", "'0-3' is not a range of variable numbers"},
        {"1-2-3", "'1-2-3' is not a range of variable numbers"},
        {"1-100002", "'1-100002' is not a range of variable numbers"},
        {"1/2", "'1/2' is not a variable number"},
    };
    for (const Fault& f : faults)
        EXPECT_EQ(MessageOf<ENumberListError>([&] { ParseNumberList(f.text, "variable"); }), f.message) << f.text;
}

TEST(Partition, TextsOfBlocks)
{
    struct Case {
        std::string written;
        int nLandmarks;
        Blocks blocks;
    };
    const Case cases[] = {
        {"1-5/6-12", 12, {Range(1, 5), Range(6, 12)}},
        {"4,10-17,39-56/1-3,5-9,18-38", 56,
         {[] {
              // The expected block is put together from its three runs, 4, 10 to 17 and 39 to 56,
              // which makes 1 + 8 + 18 = 27 landmarks. The block after it has 3 + 5 + 21 = 29, so
              // the two cover all 56 landmarks.
              std::vector<int> b{4};
              for (int i : Range(10, 17))
                  b.push_back(i);
              for (int i : Range(39, 56))
                  b.push_back(i);
              return b;
          }(),
          [] {
              std::vector<int> b = Range(1, 3);
              for (int i : Range(5, 9))
                  b.push_back(i);
              for (int i : Range(18, 38))
                  b.push_back(i);
              return b;
          }()}},
        {"1-3/4-6/8,7", 9, {{1, 2, 3}, {4, 5, 6}, {7, 8}}}, // landmark 9 in no block
        {" 1 - 3 / 5,6 ", 6, {{1, 2, 3}, {5, 6}}},
        {"1,1-3/5,4,5", 5, {{1, 2, 3}, {4, 5}}}, // sorted, a repeat within a block is one landmark
    };
    for (const Case& c : cases) {
        const LandmarkPartition p = ParsePartition(c.written, c.nLandmarks);
        EXPECT_EQ(p.blocks, c.blocks) << c.written;
        // The expected blockOf is derived from the expected blocks and not from p.blocks, so a
        // parser that filled both members from the same wrong blocks would still fail here.
        EXPECT_EQ(p.blockOf, BlockOfFrom(c.blocks, c.nLandmarks)) << c.written;
        EXPECT_EQ(p.nBlocks(), static_cast<int>(c.blocks.size()));
    }
    // Before the data are known, only the form and the rules count.
    const LandmarkPartition early = ParsePartition("1-3/100-101", 0);
    // A landmark count of 0 stands for data not yet known: landmark 101 passes without an upper
    // limit, and blockOf stays empty because the text does not tell how long it should be.
    EXPECT_EQ(early.blocks, (Blocks{{1, 2, 3}, {100, 101}}));
    EXPECT_TRUE(early.blockOf.empty());
}

TEST(Partition, FaultsOfTheText)
{
    struct Fault {
        std::string written;
        int nLandmarks;
        std::string message;
    };
    // Shared by three rows, in which the second block is empty between two slashes, after the last
    // slash, or holds a blank only.
    const std::string empty2 = "Block 2 of the partition is empty:\nthe blocks are lists of landmark numbers separated "
                               "by \"/\", such as 1-5/6-12.";
    // The rows also fix which fault is reported first. An empty text or a bad item is blamed on
    // its block before the lack of a second block is noticed, as "1-5;6-9" shows. A range that
    // runs past the data names the first landmark too many, 71 for 6-80 with 70 landmarks. Repeats
    // are merged before the size is checked, so "6,6" counts as one landmark.
    const Fault faults[] = {
        {"1-12", 12, "The partition names one block only:\nat least two are needed, separated by \"/\" (such as "
                     "1-5/6-12)."},
        {"1-5//6-9", 12, empty2},
        {"1-5/", 12, empty2},
        {"1-5/ /6-9", 12, empty2},
        {"", 12, "Block 1 of the partition is empty:\nthe blocks are lists of landmark numbers separated by \"/\", "
                 "such as 1-5/6-12."},
        {"1-5/6-x", 12, "Block 2: '6-x' is not a range of landmark numbers"},
        {"1-5/0,6", 12, "Block 2: '0' is not a landmark number"},
        {"1-5/9-6", 12, "Block 2: '9-6' is not a range of landmark numbers"},
        {"1-5;6-9", 12, "Block 1: '1-5;6-9' is not a range of landmark numbers"},
        {"1-5/6-80", 70, "Block 2 names landmark 71, but the data have 70 landmarks."},
        {"1-5/5-9", 12, "Landmark 5 is in block 1 and in block 2:\na landmark is in one block at most."},
        {"1-3/4-6/7,2", 12, "Landmark 2 is in block 1 and in block 3:\na landmark is in one block at most."},
        {"1-5/6", 12, "Block 2 holds landmark 6 only:\nevery block needs at least two landmarks."},
        {"1-5/6,6", 12, "Block 2 holds landmark 6 only:\nevery block needs at least two landmarks."},
    };
    for (const Fault& f : faults)
        EXPECT_EQ(MessageOf<EPartitionTextError>([&] { ParsePartition(f.written, f.nLandmarks); }), f.message)
            << f.written;
}

TEST(Partition, FilesOfBlockNumbers)
{
    struct Case {
        const char* name;
        std::string text;
        int nLandmarks;
        Blocks blocks;
        std::vector<int> blockOf;
    };
    // In a file the position is the landmark and the number is its block, so "2 1 2 1" gives block
    // 1 the landmarks 2 and 4. Line ends do not matter as long as the count is right. Unlike the
    // text form, a file read with the count 0 still fills blockOf, since the number of entries
    // gives its length.
    const Case cases[] = {
        {"one line", "1 1 2 2 0\n", 5, {{1, 2}, {3, 4}}, {1, 1, 2, 2, 0}},
        {"a line per landmark", "2\n1\n2\n1\n", 4, {{2, 4}, {1, 3}}, {2, 1, 2, 1}},
        {"CRLF, tabs, blank lines, no last line end", "1\t1\r\n\r\n 0 2\r\n2", 5, {{1, 2}, {4, 5}}, {1, 1, 0, 2, 2}},
        {"three blocks", "3 3 1 1 2 2", 6, {{3, 4}, {5, 6}, {1, 2}}, {3, 3, 1, 1, 2, 2}},
        {"count not known yet", "1 1 2 2 0 0", 0, {{1, 2}, {3, 4}}, {1, 1, 2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        const LandmarkPartition p = FromText(c.text, c.nLandmarks);
        EXPECT_EQ(p.blocks, c.blocks) << c.name;
        EXPECT_EQ(p.blockOf, c.blockOf) << c.name;
    }
}

TEST(Partition, EachFaultOfAFileNamesTheLine)
{
    struct Fault {
        std::string text;
        int nLandmarks;
        std::string message, where; // where: what follows "In file modules.txt"
    };
    const std::string fewer = "The file gives 3 block numbers for the data's 4 landmarks:\nit needs one for each "
                              "landmark, 0 for a landmark in no block.";
    // The string starts with the closing quotation mark of the quoted word; a row puts the opening
    // mark and the word in front of it.
    const std::string junk = "\" is no block number:\nthe file gives one whole number per landmark, 0 for a landmark "
                             "in no block.";
    // For a gap the message names the lowest empty block and the first landmark of the highest
    // block: "2 2 3 3" reports landmark 3 in block 3 and the empty block 1. A fault tied to one
    // number gives the line of that number, one of the whole file gives its end, and a text
    // without lines gives no line at all.
    const Fault faults[] = {
        {"1 1 2\n", 4, fewer, ", at its end (after line 1)."},
        {"1\n1\n2\n\n", 4, fewer, ", at its end (after line 4)."},
        {"1 1 2 2 0\n", 4, "The file gives more block numbers than the data's 4 landmarks: this is number 5.",
         ", line 1."},
        {"1 1\n2 2\n1\n", 4, "The file gives more block numbers than the data's 4 landmarks: this is number 5.",
         ", line 3."},
        // One line per landmark, and one line names two blocks.
        {"1\n1\n2 1\n2\n", 4,
         "This line gives more than one block number, and the file gives one line for each of the data's 4 "
         "landmarks:\nit would put landmark 3 in two blocks; a landmark is in one block at most.",
         ", line 3."},
        {"1 1 x 2\n", 4, "\"x" + junk, ", line 1."},
        {"1\n1\n1.0\n2\n", 4, "\"1.0" + junk, ", line 3."},
        {"1\n1\n-1\n2\n", 4, "\"-1" + junk, ", line 3."},
        {"1 1 2 2\n# modules\n", 4, "\"#" + junk, ", line 2."},
        {"1 1 99999999999 2\n", 4, "\"99999999999" + junk, ", line 1."},
        {"1\n1\n0\n3\n3\n", 5,
         "This line puts landmark 4 in block 3, but no landmark is in block 2:\nthe blocks are numbered from 1 "
         "without a gap.",
         ", line 4."},
        {"2 2 3 3\n", 4,
         "This line puts landmark 3 in block 3, but no landmark is in block 1:\nthe blocks are numbered from 1 "
         "without a gap.",
         ", line 1."},
        // A huge block number is a gap, not a reason to make room for it.
        {"1 1 2147483647 2147483647\n", 4,
         "This line puts landmark 3 in block 2147483647, but no landmark is in block 2:\nthe blocks are numbered "
         "from 1 without a gap.",
         ", line 1."},
        {"1\n1\n2\n0\n", 4, "Block 2 holds landmark 3 only:\nevery block needs at least two landmarks.", ", line 3."},
        {"1 1 1 0\n", 4, "Every landmark is in block 1 or in none:\nat least two blocks are needed.",
         ", at its end (after line 1)."},
        {"0 0 0 0\n", 4, "Every landmark is in block 0, that is in no block:\nat least two blocks are needed.",
         ", at its end (after line 1)."},
        {"", 4, "The file holds no block numbers:\nit gives one for each landmark, 0 for a landmark in no block.", "."},
        {"\n \n", 0, "The file holds no block numbers:\nit gives one for each landmark, 0 for a landmark in no block.",
         ", at its end (after line 2)."},
    };
    for (const Fault& f : faults)
        EXPECT_EQ(MessageOf<EFileFormatError>([&] { FromText(f.text, f.nLandmarks); }),
                  f.message + "\nIn file modules.txt" + f.where)
            << f.text;
    // A file that cannot be opened is an input error of its own type, not a format fault.
    EXPECT_THROW(ReadPartitionFile(DataPath("io/no_such_partition.txt"), 4), EInOutError);
}

TEST(Partition, TheTextAndTheFileOfOnePartitionAgree)
{
    // Random partitions written both ways -- the text with runs as ranges,
    // the landmarks of a block in shuffled order, the file with blanks and
    // line ends mixed -- read back to the same blocks.
    const std::uint64_t seed = TestSeedOr(7031);
    // The note on the seed goes with any failure below, so that the same partitions can be made
    // again.
    SCOPED_TRACE(SeedNoteFor(seed));
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 200; ++round) {
        // Two to five blocks, and from 2 * nBlocks up to 2 * nBlocks + 29 landmarks, so that there
        // is room for two landmarks in each block.
        const int nBlocks = 2 + static_cast<int>(rng() % 4);
        const int nLandmarks = 2 * nBlocks + static_cast<int>(rng() % 30);
        // Two landmarks for each block first, the others anywhere (0: none).
        std::vector<int> blockOf(static_cast<std::size_t>(nLandmarks));
        // Integer division pairs the first entries: i = 0 and 1 give block 1, i = 2 and 3 give
        // block 2. This keeps the partition valid, as a block with fewer than two landmarks is
        // refused. The shuffle that follows moves the entries about but leaves the counts as they
        // are.
        for (int i = 0; i < nLandmarks; ++i)
            blockOf[static_cast<std::size_t>(i)] =
                i < 2 * nBlocks ? 1 + i / 2 : static_cast<int>(rng() % static_cast<unsigned>(nBlocks + 1));
        std::shuffle(blockOf.begin(), blockOf.end(), rng);

        std::string written, file;
        for (int k = 1; k <= nBlocks; ++k) {
            std::vector<std::string> items;
            for (int i = 1; i <= nLandmarks; ++i) {
                if (blockOf[static_cast<std::size_t>(i - 1)] != k)
                    continue;
                int last = i;
                // Index last is landmark last + 1, so the loop looks one landmark ahead, and the
                // bound has to be tested before the access. A run goes on with a chance of three
                // in four; landmarks 3 to 5 may therefore come out as "3-5" or as "3-4,5".
                while (last < nLandmarks && blockOf[static_cast<std::size_t>(last)] == k && rng() % 4 != 0)
                    ++last;
                items.push_back(last > i ? std::to_string(i) + "-" + std::to_string(last) : std::to_string(i));
                // The loop's own ++i then steps past the run, so no landmark is written twice.
                i = last;
            }
            std::shuffle(items.begin(), items.end(), rng);
            written += k > 1 ? "/" : "";
            for (std::size_t j = 0; j < items.size(); ++j)
                written += (j > 0 ? "," : "") + items[j];
        }
        // Exactly nLandmarks numbers are written, so the line ends may fall anywhere without
        // causing a fault of too few or too many.
        for (int b : blockOf)
            file += std::to_string(b) + (rng() % 3 == 0 ? "\n" : " ");

        const LandmarkPartition fromText = ParsePartition(written, nLandmarks);
        const LandmarkPartition fromFile = FromText(file, nLandmarks);
        EXPECT_EQ(fromText.blocks, fromFile.blocks) << written << " | " << file;
        // Comparing with the partition drawn at the start catches an error that both readers would
        // share.
        EXPECT_EQ(fromText.blockOf, blockOf) << written;
        EXPECT_EQ(fromFile.blockOf, blockOf) << file;
    }
}

TEST(Partition, PapioninModulesFitTheConfiguration)
{
    const std::string folder = ExamplesFolder();
    // Without the bundled examples the test is skipped, not failed.
    if (!std::filesystem::exists(folder + "/papionin_modules.txt"))
        GTEST_SKIP() << "no examples in " << folder;
    const LoadedDataset data = LoadDataset2(folder + "/papionin.zel", NoErrors(), NoProgress());
    ASSERT_EQ(data.nLM, 70);

    const std::string file = folder + "/papionin_modules.txt";
    const LandmarkPartition p = ReadPartitionFile(file, data.nLM);
    // Stops the test here if it fails, because blocks[0] and blocks[1] are used below.
    ASSERT_EQ(p.nBlocks(), 2);
    // The points of papionin_outline.zel and papionin_inner.zel (numbers of the whole configuration).
    const LandmarkPartition written =
        ParsePartition("1-29,31,32,36,38,42-46,48,50,52-64,70/30,33-35,37,39-41,47,49,51,65-69", 70);
    EXPECT_EQ(p.blocks, written.blocks);
    EXPECT_EQ(p.blockOf, written.blockOf);
    // The list above adds up to 29 + 4 + 5 + 2 + 13 + 1 = 54 landmarks in block 1; the other 16 of
    // the 70 are in block 2.
    EXPECT_EQ(p.blocks[0].size(), 54u);
    EXPECT_EQ(p.blocks[1].size(), 16u);
    for (const char* part : {"papionin_outline.zel", "papionin_inner.zel"}) {
        const LoadedDataset d = LoadDataset2(folder + "/" + part, NoErrors(), NoProgress());
        // The character after "papionin_" has index 9: 'o' selects the outline and with it the
        // first block, 'i' the inner points and the second.
        EXPECT_EQ(static_cast<std::size_t>(d.nLM), p.blocks[part[9] == 'o' ? 0 : 1].size()) << part;
    }

    // For a configuration of another size the file does not fit.
    EXPECT_EQ(MessageOf<EFileFormatError>([&] { ReadPartitionFile(file, 69); }),
              "The file gives more block numbers than the data's 69 landmarks: this is number 70.\nIn file " + file +
                  ", line 70.");
    // The bundled file has one number on each of its 70 lines, so with one landmark more it is the
    // end of the file that is at fault.
    EXPECT_EQ(MessageOf<EFileFormatError>([&] { ReadPartitionFile(file, 71); }),
              "The file gives 70 block numbers for the data's 71 landmarks:\nit needs one for each landmark, 0 for a "
              "landmark in no block.\nIn file " +
                  file + ", at its end (after line 70).");
}
