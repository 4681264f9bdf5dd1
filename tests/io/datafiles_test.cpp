// Loading shape datasets by extension, and the consensus and aligned-data
// writers read back as datasets.
#include "io/datafiles.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/report_lines.h"
#include "common/test_support.h"
#include "io/io_test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

using Lines = std::vector<std::string>;

// A 2-D specimen of n landmarks with coordinates from a seeded generator.
std::unique_ptr<TSpecimen> RandomSpecimen(int n, std::mt19937& rng)
{
    // The range is half-open, from -0.5 up to but not including 0.5. The tests below rely on it
    // when they count characters, as each number then has a single digit before the decimal point.
    std::uniform_real_distribution<double> coord(-0.5, 0.5);
    auto s = std::make_unique<TSpecimen>(n, 2);
    // Landmarks are numbered from 1. Inside the braces x is drawn before y, because a braced list
    // is evaluated from left to right, so a seed gives the same specimen each time.
    for (int i = 1; i <= n; ++i)
        s->PutXY(i, {coord(rng), coord(rng)});
    return s;
}

std::unique_ptr<TdataList> RandomAligned(int nSpecimens, int nLM, unsigned seed)
{
    // One generator runs through all specimens, so they differ from each other while the whole set
    // can be repeated from its seed.
    std::mt19937 rng(seed);
    auto data = std::make_unique<TdataList>();
    for (int q = 0; q < nSpecimens; ++q)
        data->Add(RandomSpecimen(nLM, rng));
    return data;
}

void ExpectSameLandmarks(const TdataList& read, const TdataList& written, double tolerance)
{
    // A failed ASSERT leaves this helper only, and the calling test goes on. It is needed here
    // because the loops index both lists by the count of the first.
    ASSERT_EQ(read.Count(), written.Count());
    for (int q = 1; q <= read.Count(); ++q) {
        ASSERT_EQ(read.Item(q).nLM(), written.Item(q).nLM());
        for (int i = 1; i <= read.Item(q).nLM(); ++i) {
            EXPECT_NEAR(read.Item(q).GetXY(i).x, written.Item(q).GetXY(i).x, tolerance) << q << "/" << i;
            EXPECT_NEAR(read.Item(q).GetXY(i).y, written.Item(q).GetXY(i).y, tolerance) << q << "/" << i;
        }
    }
}

} // namespace

// --- loading ----------------------------------------------------------------------------------------

TEST(LoadDataset, ChoosesTheReaderByExtension)
{
    RecordingProgress progress;
    LoadedDataset zel = LoadDataset2(DataPath("io/papionin_head.zel"), NoErrors(), progress);
    // Back at zero, so each time the loader showed the program as busy it also ended that state.
    EXPECT_EQ(progress.busy, 0);
    // As many cancel checks as there are specimens in the file.
    EXPECT_EQ(progress.cancelChecks, 3);
    ASSERT_TRUE(zel.read);
    EXPECT_EQ(zel.nSpecimens, 3);
    EXPECT_EQ(zel.nLM, 70);
    // The trailing blank is part of the ID as the reader delivers it, so code that compares IDs
    // must reckon with it.
    EXPECT_EQ(zel.data->Item(3).ID(), "Cercocebus_agilis_3 ");
    EXPECT_EQ(zel.data->Item(1).GetXY(1), (Tcoords{18.688430, 137.943805}));

    TempFolder dir;
    // The header gives 2 rows of 6 columns. Each row is one specimen, its values read in pairs as
    // x and y, which makes 3 landmarks. The capitals in the extension must not matter.
    WriteAll(dir.File("data.QMT"), "1 2 6 0\n0 0 1 0 0 1\n0 0 2 0 0 2\n");
    LoadedDataset qmt = LoadDataset1(dir.File("data.QMT"), NoErrors(), progress);
    ASSERT_TRUE(qmt.read);
    EXPECT_EQ(qmt.nSpecimens, 2);
    EXPECT_EQ(qmt.nLM, 3);
    // The file has no labels, so the reader makes up an ID from the specimen's position.
    EXPECT_EQ(qmt.data->Item(2).ID(), "Spec2");
}

TEST(LoadDataset, UnknownExtensionFalseResultsAndFailures)
{
    TempFolder dir;
    RecordingProgress progress;
    // The file was never created, yet the message is about its extension: the type is decided
    // before anything is opened. The message shows the extension in capitals.
    EXPECT_EQ(MessageOf<EzelException>([&] { LoadDataset1(dir.File("data.txt"), NoErrors(), progress); }),
              "Unknown file extension: .TXT");

    // A file the zel reader abandons for an empty count says where.
    WriteAll(dir.File("abandoned.zel"), "LM=3\n0 0\n1 0\n0 1\nCURVES=\n");
    EXPECT_EQ(MessageOf<EzelException>([&] { LoadDataset2(dir.File("abandoned.zel"), NoErrors(), progress); }),
              "Error in specimen 1:\nCURVES= in line 5 gives no count, so the file cannot be read.\nIn file " +
                  dir.File("abandoned.zel") + ".");

    WriteAll(dir.File("norows.qmt"), "1 0 6 0\n");
    // A table without rows is not an error. The result says read = false but still holds a list,
    // an empty one, so callers have to test the flag and not the pointer.
    LoadedDataset noRows = LoadDataset2(dir.File("norows.qmt"), NoErrors(), progress);
    EXPECT_FALSE(noRows.read);
    ASSERT_TRUE(noRows.data);
    EXPECT_EQ(noRows.data->Count(), 0);
    EXPECT_EQ(noRows.nLM, 0);

    WriteAll(dir.File("bad.zel"), "ID=first\n");
    EXPECT_EQ(MessageOf<EzelException>([&] { LoadDataset2(dir.File("bad.zel"), NoErrors(), progress); }),
              "Invalid format: a zel file must begin with LM= or LM3=\nIn file " + dir.File("bad.zel") +
                  ", line 1.");
    std::string missing = dir.File("missing.zel");
    // Looks only for the file name, so that the test does not depend on the wording of the rest of
    // the message.
    EXPECT_NE(MessageOf<EInOutError>([&] { LoadDataset2(missing, NoErrors(), progress); }).find(missing),
              std::string::npos);
    EXPECT_EQ(progress.busy, 0); // the cursor comes back on every path
}

// --- consensus ------------------------------------------------------------------------------------------

TEST(SaveConsensus, ZelQmtAndMatlabForms)
{
    TempFolder dir;
    TSpecimen consensus(3, 2);
    consensus.PutXY(1, {-0.5, 0.25});
    consensus.PutXY(2, {0.123456789, -0.3});
    consensus.PutXY(3, {0.376543211, 0.05});
    const std::string dataFile = "/home/user/my data/wings.zel";
    // Coordinates are written with six decimals and rounded, not cut: 0.123456789 becomes 0.123457
    // and 0.376543211 becomes 0.376543.
    const std::string lines = "-0.500000 0.250000\n0.123457 -0.300000\n0.376543 0.050000\n";
    DecimalCharScope comma(','); // the period whatever the decimal character
    RecordingProgress progress;

    SaveConsensus(dir.File("cons.zel"), consensus, 3, dataFile, progress);
    EXPECT_EQ(ReadAll(dir.File("cons.zel")), "LM=3\n" + lines + "ID=Consensus (Data=" + dataFile + ")\n");
    consensus.setImageFn("wing.bmp");
    // Saves under the same name again, so the old content has to be replaced, not added to. The
    // IMAGE line appears only once the specimen has an image name.
    SaveConsensus(dir.File("cons.zel"), consensus, 3, dataFile, progress);
    EXPECT_EQ(ReadAll(dir.File("cons.zel")),
              "LM=3\n" + lines + "ID=Consensus (Data=" + dataFile + ")\nIMAGE=wing.bmp\n");
    // The image name is still set, but this form has no place for it. The header means one row of
    // 6 columns, from 3 landmarks with 2 coordinates each.
    SaveConsensus(dir.File("cons.qmt"), consensus, 3, dataFile, progress);
    EXPECT_EQ(ReadAll(dir.File("cons.qmt")), "\"Consensus (Data=" + dataFile + ")\n1 1 6 0\n" + lines);
    SaveConsensus(dir.File("my cons.m"), consensus, 3, dataFile, progress);
    // The matrix is named after the whole file name in capitals, with its blank and its extension.
    EXPECT_EQ(ReadAll(dir.File("my cons.m")), "MY CONS.M=[\n" + lines + "];\n");
    EXPECT_EQ(progress.busy, 0);
}

TEST(SaveConsensus, ReadsBackAsADataset)
{
    TempFolder dir;
    std::mt19937 rng(11);
    auto consensus = RandomSpecimen(7, rng);
    TdataList expected;
    std::unique_ptr<TSpecimen> copy;
    // A copy goes into the expected list, which takes ownership, while the original stays usable
    // for saving.
    consensus->CopyTo(copy);
    expected.Add(std::move(copy));
    for (const char* name : {"c.zel", "c.qmt"}) {
        SaveConsensus(dir.File(name), *consensus, 7, "data.zel", NoProgress());
        LoadedDataset back = LoadDataset2(dir.File(name), NoErrors(), NoProgress());
        ASSERT_TRUE(back.read) << name;
        EXPECT_EQ(back.nLM, 7);
        // Half a unit of the sixth decimal, the most that rounding can change: 0.1234564 is
        // written as 0.123456 and comes back 0.0000004 off.
        ExpectSameLandmarks(*back.data, expected, 5e-7);
    }
}

TEST(SaveConsensus, UnknownTypeCreatesNothing)
{
    TempFolder dir;
    TSpecimen consensus(3, 2);
    // One target exists and the other does not, which covers both ways to do harm: emptying an old
    // file and leaving a new empty one. The type must therefore be refused before the file is
    // opened for writing.
    WriteAll(dir.File("c.csv"), "old");
    EXPECT_EQ(MessageOf<EzelException>([&] { SaveConsensus(dir.File("c.csv"), consensus, 3, "d", NoProgress()); }),
              "Unknown file type");
    // The extension .cvs is refused here although SaveAlignedData accepts it: the two writers
    // support different sets of types.
    EXPECT_EQ(MessageOf<EzelException>([&] { SaveConsensus(dir.File("new.cvs"), consensus, 3, "d", NoProgress()); }),
              "Unknown file type");
    EXPECT_EQ(ReadAll(dir.File("c.csv")), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.cvs")));
}

// --- aligned data ---------------------------------------------------------------------------------------

TEST(SaveAlignedData, QMTLayoutAndRoundTripInBothConventions)
{
    TempFolder dir;
    auto owner = RandomAligned(2, 12, 5);
    const TdataList& aligned = *owner;
    // The layout has to be the same under both decimal characters, and the file must read back
    // under the setting it was written with.
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        SaveAlignedData(dir.File("al.qmt"), aligned, 12, 2, NoProgress());
        Lines lines = SplitText(ReadAll(dir.File("al.qmt")), '\n');
        // Two comment lines, the header and 2 specimens of 3 rows make 9 lines; the tenth entry is
        // the empty text after the last line end.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[0], "\"Aligned specimens");
        EXPECT_EQ(lines[1], std::string("\"(from ") + std::string(kProgramName) + " " +
                                std::string(kProgramVersion) + ")");
        // 2 rows of 24 columns: 12 landmarks with 2 coordinates each.
        EXPECT_EQ(lines[2], "1 2 24 0");
        // Each number takes 11 characters, or 12 with a minus sign, plus a blank, so the first
        // landmark fills 24 to 26. Cutting both sides at 24 keeps the comparison inside it
        // whatever the signs.
        EXPECT_EQ(lines[3].substr(0, 24), Format("%10.9f %10.9f ", aligned.Item(1).GetXY(1).x,
                                                 aligned.Item(1).GetXY(1).y).substr(0, 24));
        // A row holds at most 5 landmarks, so 12 are spread as 5, 5 and 2. Each number is followed
        // by a blank, which gives 10, 10 and 4 blanks. Entries 3 to 5 are the first specimen; the
        // second starts at 6.
        for (int row : {3, 4, 6, 7})
            EXPECT_EQ(std::count(lines[row].begin(), lines[row].end(), ' '), 10) << lines[row]; // 5 landmarks
        EXPECT_EQ(std::count(lines[5].begin(), lines[5].end(), ' '), 4);                        // 2 landmarks

        LoadedDataset back = LoadDataset2(dir.File("al.qmt"), NoErrors(), NoProgress());
        ASSERT_TRUE(back.read);
        EXPECT_EQ(back.nSpecimens, 2);
        // Nine decimals are written here, so the rounding error is at most half a unit of the
        // ninth.
        ExpectSameLandmarks(*back.data, aligned, 5e-10);
    }
}

TEST(SaveAlignedData, ZelFormNumbersTheSpecimensAndReadsBack)
{
    TempFolder dir;
    auto owner = RandomAligned(3, 4, 9);
    const TdataList& aligned = *owner;
    const std::string comment =
        std::string("GLS aligned (from ") + std::string(kProgramName) + ", ver. " + std::string(kProgramVersion) + ")";
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        SaveAlignedData(dir.File("al.zel"), aligned, 4, 3, NoProgress());
        Lines lines = SplitText(ReadAll(dir.File("al.zel")), '\n');
        EXPECT_EQ(lines[0], "LM=4");
        EXPECT_EQ(lines[1], Format("%10.9f %10.9f ", aligned.Item(1).GetXY(1).x, aligned.Item(1).GetXY(1).y));
        // Entry 0 is LM=4 and entries 1 to 4 are the landmarks, so the ID follows at 5. It is the
        // running number, as the random specimens were given no ID.
        EXPECT_EQ(lines[5], "ID=1");
        EXPECT_EQ(lines[6], "COMMENT=" + comment);
        LoadedDataset back = LoadDataset1(dir.File("al.zel"), NoErrors(), NoProgress());
        ASSERT_TRUE(back.read);
        EXPECT_EQ(back.data->Item(3).ID(), "3 ");
        EXPECT_EQ(back.data->Item(2).comment(), comment);
        ExpectSameLandmarks(*back.data, aligned, 5e-10);
    }
}

TEST(SaveAlignedData, MatlabAndSeparatedForms)
{
    TempFolder dir;
    auto owner = RandomAligned(2, 3, 13);
    const TdataList& aligned = *owner;
    // Rows count from 0 and specimens from 1. Landmark i has its x in column 2i-2 and its y in
    // 2i-1, so the third uses columns 4 and 5 of the 6.
    auto expectRows = [&](const std::vector<std::vector<double>>& rows) {
        ASSERT_EQ(rows.size(), 2u);
        for (int q = 1; q <= 2; ++q) {
            ASSERT_EQ(rows[q - 1].size(), 6u);
            for (int i = 1; i <= 3; ++i) {
                EXPECT_NEAR(rows[q - 1][2 * i - 2], aligned.Item(q).GetXY(i).x, 5e-10);
                EXPECT_NEAR(rows[q - 1][2 * i - 1], aligned.Item(q).GetXY(i).y, 5e-10);
            }
        }
    };
    SaveAlignedData(dir.File("al.m"), aligned, 3, 2, NoProgress());
    expectRows(ParseMatlab(ReadAll(dir.File("al.m")), "AL.M=[\n", ',', '.'));
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        SaveAlignedData(dir.File("x.cvs"), aligned, 3, 2, NoProgress());
        std::string text = ReadAll(dir.File("x.cvs"));
        EXPECT_EQ(text.substr(0, text.find('\n')), "'X.CVS");
        // With a decimal comma the separator becomes a semicolon; otherwise 0,5 and 0,25 in one
        // row could not be told apart.
        expectRows(ParseSeparated(text, decimal == ',' ? ';' : ',', decimal, true));
    }
    // Only the spelling .cvs is known to this writer. With .csv it must fail without leaving a
    // file behind.
    EXPECT_EQ(MessageOf<EzelException>([&] { SaveAlignedData(dir.File("x.csv"), aligned, 3, 2, NoProgress()); }),
              "Unknown file type");
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.csv")));
}
