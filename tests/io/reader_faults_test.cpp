// Input files the readers must not take at face value: values beyond the
// counts the header declares, more labels than rows or columns, a line
// without end, UTF-16 text, a specimen without its coordinates, link
// numbers that name no landmark. Each stops the read with a message, and
// every message of a loaded file ends with one line naming the file and,
// where known, the line -- after the format's own message, kept word for
// word. The small files that show each fault are in tests/data/io/faults.
#include "io/datafiles.h"
#include "io/linksfile.h"
#include "io/textreader.h"
#include "io/variablesfile.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>

using namespace korvane;
using namespace korvane::test;
namespace fs = std::filesystem;

namespace {

std::string Fault(const std::string& name) { return DataPath("io/faults/" + name); }

enum class Loader { Dataset, Variables, Links };

struct Loaded {
    std::string message; // empty when the file was read
    std::vector<std::string> shown; // what the reader showed on its own
    bool aborted = false;           // failed silently after what it showed
};

// Loads a file the way the commands do (the links for a dataset of
// nLandmarks landmarks) and returns the message it stops with.
Loaded Load(Loader loader, const std::string& file, int nLandmarks = 6)
{
    Loaded result;
    RecordingErrors errors;
    try {
        switch (loader) {
        case Loader::Dataset:
            LoadDataset2(file, errors, NoProgress());
            break;
        case Loader::Variables: {
            LoadVariablesFile(file, errors, NoProgress());
            break;
        }
        case Loader::Links: {
            ReadLinksFile(file, errors, nLandmarks);
            break;
        }
        }
    } catch (const EzelException& e) {
        result.message = e.what();
    } catch (const EPlatformError& e) {
        result.message = e.what();
    } catch (const EAbort&) {
        result.aborted = true; // the fault was shown already
    }
    result.shown = errors.shown;
    return result;
}

// The message of the format's own reader, on the same file without the
// loader around it ("" when it reads the file or gives up without one).
std::string InnerMessage(Loader loader, const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    TextReader reader(in, file);
    try {
        switch (loader) {
        case Loader::Dataset: {
            if (file.ends_with(".zel"))
                ReadLandmarkFile(reader, NoErrors());
            else
                ReadLandmarkMatrix(reader);
            break;
        }
        case Loader::Variables: {
            ReadVariables(reader, NoErrors());
            break;
        }
        case Loader::Links: {
            ReadLinks(reader, "Links", 2, NoErrors(), 6);
            break;
        }
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string LastLine(const std::string& text) { return text.substr(text.rfind('\n') + 1); }

} // namespace

TEST(ReaderFaults, EachFaultStopsTheReadWithAMessageThatSaysWhere)
{
    struct Case {
        Loader loader;
        std::string file, message; // the message up to the line naming the file
        std::string where;         // what follows "In file <path>"
    };
    auto Beyond = [](int rows, int cols, int found) {
        return Format("The file holds more values than its header declares:\nthe header gives %d rows and %d columns "
                      "(%d values), the file holds %d values.",
                      rows, cols, rows * cols, found);
    };
    const Case cases[] = {
        // More values than the header declares.
        {Loader::Dataset, "landmarks_extra_columns.qmt",
         "Row 1 holds 14 values, but the header declares 12 columns.", ", line 3."},
        {Loader::Dataset, "landmarks_extra_rows.qmt", Beyond(3, 8, 32), ", line 6."},
        {Loader::Dataset, "landmarks_extra_row_labels.qmt",
         "The header declares 2 rows, but the file gives 3 labels for them.", ", line 3."},
        {Loader::Variables, "variables_extra_column.qmt", Beyond(4, 2, 12), ", line 5."},
        {Loader::Variables, "variables_extra_rows.qmt", Beyond(4, 2, 10), ", line 8."},
        {Loader::Variables, "variables_extra_labels.qmt",
         "The header declares 2 columns, but the file gives 3 labels for them.", ", line 3."},
        {Loader::Links, "links_extra_values.qmt", Beyond(2, 2, 6), ", line 5."},
        // Our own messages say plainly what is wrong.
        {Loader::Dataset, "utf16.zel",
         "The file is in UTF-16 (Unicode) encoding;\nsave it as UTF-8 or ANSI text and read it again.", ", line 1."},
        {Loader::Dataset, "utf16_no_mark.qmt",
         "The file is in UTF-16 (Unicode) encoding;\nsave it as UTF-8 or ANSI text and read it again.", ", line 1."},
        {Loader::Dataset, "missing_coordinates.zel",
         "Error in specimen 2: the file ends after LM=6 in line 9;\nthe coordinates of this specimen are missing.",
         ", line 9."},
        {Loader::Dataset, "empty_count.zel",
         "Error in specimen 2:\nLM= in line 9 gives no count, so the file cannot be read.", "."},
        // Link numbers that name no landmark of the 6.
        {Loader::Links, "links_zero.qmt",
         "Links: the value 0 in row 2, column 2 names no landmark;\nthe dataset's landmarks are numbered 1 to 6.",
         ", line 4."},
        {Loader::Links, "links_negative.qmt",
         "Links: the value -1 in row 2, column 2 names no landmark;\nthe dataset's landmarks are numbered 1 to 6.",
         ", line 4."},
        {Loader::Links, "links_beyond.qmt",
         "Links: the value 999 in row 2, column 2 names no landmark;\nthe dataset's landmarks are numbered 1 to 6.",
         ", line 4."},
        {Loader::Links, "links_huge.qmt",
         "Links: the value 1e308 in row 2, column 2 names no landmark;\nthe dataset's landmarks are numbered 1 to "
         "6.",
         ", line 4."},
    };
    for (const Case& c : cases) {
        const std::string file = Fault(c.file);
        EXPECT_EQ(Load(c.loader, file).message, c.message + "\nIn file " + file + c.where) << c.file;
    }
    // The links reader checks its extension like the other readers, before it reads anything.
    EXPECT_EQ(Load(Loader::Links, Fault("links.txt")).message, "Only QMT file extension allowed for links file");
}

TEST(ReaderFaults, WhatTheFormatAllowsIsStillRead)
{
    // Comment lines after the values are no values.
    EXPECT_EQ(Load(Loader::Variables, Fault("variables_trailing_comment.qmt")).message, "");
    // Link values are rounded first (halves to even): 2.7 gives 3, 5.5 gives 6.
    std::unique_ptr<Tmatrix> links = ReadLinksFile(Fault("links_rounded.qmt"), NoErrors(), 6);
    ASSERT_TRUE(links);
    EXPECT_EQ(links->Getij(1, 1), 3.0);
    EXPECT_EQ(links->Getij(2, 1), 6.0);
    // Too large for 5 landmarks.
    EXPECT_NE(Load(Loader::Links, Fault("links_rounded.qmt"), 5).message.find("the value 5.5 in row 2, column 1"),
              std::string::npos);
    // A failed read keeps no links.
    EXPECT_THROW(ReadLinksFile(Fault("links_beyond.qmt"), NoErrors(), 6), EzelException);
    // Without a dataset every positive whole number may name a landmark.
    EXPECT_EQ(Load(Loader::Links, Fault("links_beyond.qmt"), 0).message, "");
    EXPECT_EQ(Load(Loader::Links, Fault("links_zero.qmt"), 0).message,
              "Links: the value 0 in row 2, column 2 names no landmark;\nlandmarks are numbered from 1.\nIn file " +
                  Fault("links_zero.qmt") + ", line 4.");
    EXPECT_NE(Load(Loader::Links, Fault("links_huge.qmt"), 0).message, "");
}

TEST(ReaderFaults, EveryMessageOfAFileKeepsTheFormatsWordsAndAddsWhere)
{
    // Every fixture of the readers that fails: the loader's message is the
    // reader's own, word for word, followed by one line naming the file; a
    // message the reader shows itself (a short header) gets the same line.
    struct Folder {
        std::string folder;
        Loader loader;
    };
    const Folder folders[] = {{"fuzz/zel", Loader::Dataset},
                              {"fuzz/qmt", Loader::Dataset},
                              {"fuzz/variables", Loader::Variables},
                              {"fuzz/links", Loader::Links},
                              {"io/faults", Loader::Dataset}};
    int failures = 0;
    for (const Folder& f : folders)
        for (const auto& entry : fs::directory_iterator(DataPath(f.folder))) {
            std::string file = entry.path().string();
            Loader loader = f.loader;
            const std::string name = entry.path().filename().string();
            if (f.folder == "io/faults") {
                if (name.starts_with("variables"))
                    loader = Loader::Variables;
                else if (name.starts_with("links"))
                    loader = Loader::Links;
            }
            if (name.ends_with(".md"))
                continue;
            const Loaded loaded = Load(loader, file);
            for (const std::string& shown : loaded.shown)
                EXPECT_EQ(LastLine(shown).rfind("In file " + file, 0), 0u) << shown;
            if (loaded.message.empty())
                continue;
            ++failures;
            if (loaded.message.starts_with("Only QMT file extension"))
                continue;
            EXPECT_EQ(LastLine(loaded.message).rfind("In file " + file, 0), 0u) << loaded.message;
            const std::string inner = InnerMessage(loader, file);
            if (!inner.empty() && inner.find("\nIn file ") == std::string::npos) {
                EXPECT_EQ(loaded.message.substr(0, loaded.message.rfind('\n')), inner) << file;
            }
        }
    EXPECT_GT(failures, 25);
}

TEST(ReaderFaults, OneFaultGivesOneMessage)
{
    // A header item missing is shown by the reader, which reads on and then
    // fails on the same empty item: the user hears of it once, and the
    // command still fails. Every loader, every file that fails: exactly one
    // message in all.
    struct Folder {
        std::string folder;
        Loader loader;
    };
    const Folder folders[] = {{"fuzz/zel", Loader::Dataset},   {"fuzz/tps", Loader::Dataset},
                              {"fuzz/qmt", Loader::Dataset},   {"fuzz/variables", Loader::Variables},
                              {"fuzz/links", Loader::Links},   {"io/faults", Loader::Dataset}};
    int failures = 0;
    for (const Folder& f : folders)
        for (const auto& entry : fs::directory_iterator(DataPath(f.folder))) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".md"))
                continue;
            const Loaded loaded = Load(f.loader, entry.path().string());
            if (loaded.message.empty() && !loaded.aborted)
                continue; // read, perhaps after a message
            ++failures;
            EXPECT_EQ(loaded.shown.size() + (loaded.message.empty() ? 0 : 1), 1u) << entry.path();
        }
    EXPECT_GT(failures, 25);

    TempFolder dir;
    for (const char* header : {"1 67\n", "1\n", "1 67L\n"}) {
        const std::string file = dir.File("short.qmt");
        WriteAll(file, header);
        const Loaded loaded = Load(Loader::Variables, file);
        EXPECT_TRUE(loaded.aborted) << header;
        ASSERT_EQ(loaded.shown.size(), 1u) << header;
        EXPECT_EQ(loaded.shown[0], "Too few tokens in input parameter line\nIn file " + file + ", line 1.");
    }
}

TEST(ReaderFaults, ALineWithoutEndStopsAtTheLimitWhileItIsRead)
{
    // An endless supply of bytes without a line break, like /dev/zero: the
    // reader must stop soon after the limit, not when the memory runs out.
    struct Endless : std::streambuf {
        char block[65536];
        std::uint64_t served = 0;
        Endless() { std::fill(std::begin(block), std::end(block), '7'); }
        int_type underflow() override
        {
            if (served > kMaxLineLength + 16 * 1024 * 1024)
                throw std::runtime_error("the reader went on far beyond its limit");
            served += sizeof block;
            setg(block, block, block + sizeof block);
            return traits_type::to_int_type(block[0]);
        }
    } endless;
    std::istream in(&endless);
    TextReader reader(in, "endless.zel");
    std::string line;
    EXPECT_EQ(MessageOf<EFileFormatError>([&] { reader.ReadLine(line); }),
              "Line 1 is longer than 64 MiB: this is no text file the program reads.\nIn file endless.zel, line 1.");
    EXPECT_LE(endless.served, kMaxLineLength + 2 * sizeof endless.block);
    EXPECT_LE(line.capacity(), kMaxLineLength + 1);

    // The same through a loader, from a file whose second line has no end.
    TempFolder dir;
    const std::string file = dir.File("no_breaks.zel");
    {
        std::ofstream out(file, std::ios::binary);
        out << "LM=3\n";
        const std::string chunk(1 << 20, '1');
        for (std::size_t i = 0; i <= kMaxLineLength >> 20; ++i)
            out << chunk;
    }
    EXPECT_EQ(Load(Loader::Dataset, file).message,
              "Line 2 is longer than 64 MiB: this is no text file the program reads.\nIn file " + file + ", line 2.");
}
