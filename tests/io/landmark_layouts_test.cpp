// The landmark files users bring from other programs -- TPS files and
// tables of separated values -- and the program's own configurations under
// either decimal character: each layout of the same data gives the numbers
// of the zel file, each malformed one its message naming file and line.
// Fixtures in tests/data/io/layouts (see the README there).
#include "io/csvformat.h"
#include "io/datafiles.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

std::string Layout(const std::string& name) { return DataPath("io/layouts/" + name); }

// The extension of the path matters, not just the content: the tests below load the same text
// under different names. A refused file ends in an exception, whose text the tests fetch with
// MessageOf.
LoadedDataset Load(const std::string& path, bool curvesAsLandmarks = false)
{
    return LoadDataset2(path, NoErrors(), NoProgress(), {curvesAsLandmarks});
}

// Strips blanks only, not tabs: "  ab " has b = 2 and e = 3, which gives "ab". Without the npos
// check, a text of blanks would make substr throw.
std::string Trimmed(const std::string& s)
{
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Same specimens, landmarks and (when `labelled`) labels as the zel file.
void ExpectSameAsReference(const LoadedDataset& got, bool labelled)
{
    // The reference is read with a period whatever decimal character the caller has set. `got` is
    // not affected: it was loaded as the argument, before this scope began.
    DecimalCharScope period('.');
    LoadedDataset ref = Load(Layout("reference.zel"));
    ASSERT_TRUE(got.read);
    // The counts are asserted before the loops, since Item and GetXY are then called with the
    // reference's indices, which start at 1. A failed ASSERT leaves this helper only, not the
    // calling test.
    ASSERT_EQ(got.nSpecimens, ref.nSpecimens);
    ASSERT_EQ(got.nLM, ref.nLM);
    for (int q = 1; q <= ref.nSpecimens; ++q) {
        const TSpecimen& a = got.data->Item(q);
        const TSpecimen& b = ref.data->Item(q);
        ASSERT_EQ(a.nLM(), b.nLM());
        // Coordinates are compared exactly: the same decimal number must become the same double in
        // each layout. The centroid size below is computed, so it gets the small tolerance of
        // EXPECT_DOUBLE_EQ.
        for (int i = 1; i <= b.nLM(); ++i)
            EXPECT_EQ(a.GetXY(i), b.GetXY(i)) << "specimen " << q << ", landmark " << i;
        EXPECT_EQ(a.Labelled(), labelled) << q;
        // Identifiers can carry blanks from their layout, so labels are compared trimmed. Without
        // labels the reader numbers the specimens itself, Spec1, Spec2 and so on, and that text
        // must match exactly.
        if (labelled)
            EXPECT_EQ(Trimmed(a.ID()), Trimmed(b.ID()));
        else
            EXPECT_EQ(a.ID(), Format("Spec%d", q));
        EXPECT_DOUBLE_EQ(a.csize(), b.csize());
    }
}

} // namespace

TEST(LandmarkLayouts, EveryValidLayoutGivesTheNumbersOfTheZelFile)
{
    struct Case {
        const char* file;
        char decimal;
        bool curvesAsLandmarks;
        bool labelled;
    };
    // The curve layouts need curvesAsLandmarks to reach the reference's landmark count; with the
    // option off, the refusal test below expects curves.tps to stop at 2 landmarks. In plain.csv
    // the option is on to show that a table is read the same with it.
    const Case cases[] = {
        {"same.tps", '.', false, true},
        {"same.tps", ',', false, true}, // a TPS file's period whatever the decimal character
        {"crlf_bom.tps", ',', true, true},
        {"curves.tps", '.', true, true},
        {"curves.tps", ',', true, true},
        {"curves_only.tps", '.', true, true},
        {"labels.csv", '.', false, true},
        {"plain.csv", '.', true, false},
        {"semicolon_comma.csv", ',', false, true},
        {"tabs.csv", '.', false, true},
        {"own_export.cvs", '.', false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with '" + c.decimal + "'" + (c.curvesAsLandmarks ? ", curves" : ""));
        // Must be in force before Load runs in the next line, and ends with the round, so that no
        // case inherits the decimal character of the one before.
        DecimalCharScope decimal(c.decimal);
        ExpectSameAsReference(Load(Layout(c.file), c.curvesAsLandmarks), c.labelled);
    }
}

TEST(LandmarkLayouts, TpsFilesKeepWhatTheZelReaderReads)
{
    LoadedDataset tps = Load(Layout("same.tps"));
    ASSERT_TRUE(tps.read);
    EXPECT_TRUE(tps.data->AnyImages());
    EXPECT_EQ(tps.data->Item(2).ImageFn(), "skull2.jpg");
    EXPECT_EQ(tps.data->Item(3).scale(), 0.0125);

    // The curves stay curves besides their points as landmarks.
    LoadedDataset curves = Load(Layout("curves_only.tps"), true);
    // Points of a curve are used twice: they become landmarks, and the curve itself must still be
    // listed, so the count stays at 2 rather than dropping to 0.
    ASSERT_TRUE(curves.read);
    EXPECT_EQ(curves.data->Item(1).nCurves(), 2);
    // A zel file's curves are never landmarks: the option belongs to TPS files.
    TempFolder dir;
    // The same bytes under another extension: with curvesAsLandmarks on, curves.tps loads with its
    // curve points, while the copy named .zel must still be refused for its 2 landmarks.
    std::filesystem::copy_file(Layout("curves.tps"), dir.File("curves.zel"));
    EXPECT_NE(MessageOf([&] { Load(dir.File("curves.zel"), true); }).find("too few landmarks (2)"),
              std::string::npos);
}

TEST(LandmarkLayouts, EveryRefusedLayoutSaysWhyAndWhere)
{
    struct Case {
        const char* file;
        char decimal;
        bool curvesAsLandmarks;
        std::string message; // without the line naming the file
        std::string where;   // ", line N." or ", at its end (after line N)."
    };
    // Expected only where a TPS file has too few landmarks while curvesAsLandmarks is off, that is
    // in the first two cases; the other messages end without it.
    const std::string hint = std::string("\n") + kCurvesAsLandmarksHint;
    // The number of fields decides how a table row is understood: 8 is even, so all fields are
    // coordinates and "three" is a fault; 5 is odd, so one field is the label and 2 pairs remain,
    // one short of the minimum. The TPS file with decimal commas is refused under both settings,
    // because its decimal character does not follow the program's.
    const Case cases[] = {
        {"curves.tps", '.', false, "Error in specimen 1 (ID=),\ntoo few landmarks (2)" + hint, ", line 1."},
        {"curves_only.tps", ',', false, "Error in specimen 1 (ID=),\ntoo few landmarks (0)" + hint, ", line 1."},
        {"comma_decimal.tps", '.', false,
         ", character found but the numbers of a TPS file\nuse the period as decimal character", ", line 5."},
        {"comma_decimal.tps", ',', false,
         ", character found but the numbers of a TPS file\nuse the period as decimal character", ", line 5."},
        {"ragged.csv", '.', false, "This row has 8 fields, but the first line has 9:\nevery row must hold the same fields.",
         ", line 3."},
        {"even_text.csv", '.', false,
         "Field 8, \"three\", is not a number;\nwith an even number of fields (8) the rows have no label column\n"
         "(the coordinates x, y come in pairs).",
         ", line 3."},
        {"two_landmarks.csv", '.', false,
         "The rows hold 5 fields, so 2 landmarks (x, y pairs) and a label;\nat least 3 landmarks are needed.",
         ", line 1."},
        {"header_only.csv", '.', false, "The file holds no rows of coordinates below its header line.",
         ", at its end (after line 2)."},
        {"blank.csv", '.', false, "The file holds no rows of coordinates.", ", at its end (after line 3)."},
        {"period_under_comma.csv", ',', false,
         "Field 9, \"3.5\", is not a number.\nNumbers are read with the decimal character \",\".", ", line 2."},
        {"unclosed_quote.csv", '.', false, "Field 1 opens a double quote that is not closed on its line.",
         ", line 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with '" + c.decimal + "'");
        DecimalCharScope decimal(c.decimal);
        const std::string path = Layout(c.file);
        // The whole message is compared, including the path as it was passed in, so any change of
        // wording in a reader has to be repeated in the table above.
        EXPECT_EQ(MessageOf([&] { Load(path, c.curvesAsLandmarks); }), c.message + "\nIn file " + path + c.where);
    }
}

TEST(LandmarkLayouts, CurvePointsFollowTheLandmarksCurveByCurve)
{
    // Specimen 2 has its curves in the other order; its points keep the
    // file's order, and the counts are checked after the curves are added.
    const std::string text = "LM=1\n0 0\nCURVES=2\nPOINTS=1\n1 0\nPOINTS=1\n2 0\n"
                             "LM=1\n5 5\nCURVES=2\nPOINTS=1\n7 5\nPOINTS=1\n6 5\n"
                             "LM=2\n0 0\n1 1\nCURVES=1\nPOINTS=2\n2 2\n3 3\n";
    // The source is named t.tps, and the message must quote that name. Specimen 3 has 2 landmarks
    // and 2 curve points, 4 in all, against 1 + 1 + 1 = 3 before it; the line reported, 15, is its
    // "LM=2" line.
    TextSource source(text, "t.tps");
    LandmarkFileOptions options;
    // ReadLandmarkFile gets a text source here, not a path through Load, so the test sets the TPS
    // format itself along with the curve option.
    options.tps = options.curvesAsLandmarks = true;
    EXPECT_EQ(MessageOf([&] { ReadLandmarkFile(source, NoErrors(), NoProgress(), options); }),
              "Error in specimen 3, number of landmarks (4)\nnot the same as for previous specimen (3)\nIn file t.tps, "
              "line 15.");

    // The text is cut just before the third specimen, which leaves two that agree, and a new
    // source starts again from the first line.
    TextSource two(text.substr(0, text.find("LM=2")), "t.tps");
    LandmarksRead read = ReadLandmarkFile(two, NoErrors(), NoProgress(), options);
    ASSERT_TRUE(read.read);
    const std::unique_ptr<TdataList>& data = read.data;
    ASSERT_EQ(data->Count(), 2);
    // Landmark 1 is (5, 5) from the LM block; 2 and 3 are the curve points as they stand in the
    // file, 7 before 6. Sorting them would swap the two.
    EXPECT_EQ(data->Item(2).GetXY(2), (Tcoords{7, 5}));
    EXPECT_EQ(data->Item(2).GetXY(3), (Tcoords{6, 5}));
    // The points 0, 1 and 2 give a mean x of 1 and a maximum of 2. Had these values been taken
    // before the curve points were added, both would be 0.
    EXPECT_DOUBLE_EQ(data->Item(1).Centroid().x, 1.0);
    EXPECT_EQ(data->Item(1).xMax(), 2.0);
}

// Any table of coordinates a spreadsheet could write reads back: random
// numbers in shortest round-trip form, either decimal character, every
// separator it allows, with or without header, labels (quoted or not), CRLF
// and blank lines.
TEST(LandmarkLayouts, TablesOfRandomCoordinatesReadBack)
{
    // Each run draws new tables. The trace prints the seed on a failure; putting that number here
    // repeats the run.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, so n must be positive; pick(2) serves as a coin toss.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::uniform_real_distribution<double> coordinate(-1e3, 1e3);
    TempFolder dir;
    for (int round = 0; round < 40; ++round) {
        const char decimal = pick(2) ? ',' : '.';
        DecimalCharScope scope(decimal);
        // Under the decimal comma a comma cannot separate fields as well: "1,5,2" could be split
        // in more than one way.
        const std::string separators = decimal == ',' ? ";\t" : ",;\t";
        const char sep = separators[static_cast<std::size_t>(pick(static_cast<int>(separators.size())))];
        const bool header = pick(2), labels = pick(2), quoted = pick(2);
        const std::string eol = pick(2) ? "\r\n" : "\n";
        // 3 to 10 landmarks and 1 to 6 specimens; 3 is the fewest the table reader accepts.
        const int nLM = 3 + pick(8), nSpecimens = 1 + pick(6);
        std::string text;
        if (header) {
            if (labels)
                text += std::string(quoted ? "\"name\"" : "name") + sep;
            for (int k = 1; k <= nLM; ++k)
                text += Format("x%d%sy%d", k, std::string(1, sep), k) + (k < nLM ? std::string(1, sep) : "");
            text += eol;
        }
        std::vector<std::vector<double>> rows;
        for (int q = 1; q <= nSpecimens; ++q) {
            // About one row in four is preceded by an empty line, which can also be the first line
            // of the file or stand right below the header.
            if (pick(4) == 0)
                text += eol; // a blank line
            // With a comma as separator the quoted label of specimen 1 is "sp 1, ;", so the
            // separator in use stands inside the quotes and must not split the field. The label
            // makes the number of fields odd: 3 landmarks give 7 fields with it and 6 without.
            if (labels)
                text += (quoted ? Format("\"sp %d, %s\"", q, std::string(1, sep == ',' ? ';' : ',')) : Format("sp%d", q)) +
                        sep;
            rows.emplace_back();
            for (int k = 0; k < 2 * nLM; ++k) {
                // About one value in five is a whole number from 0 to 99, written without a
                // decimal character, so that rows mix both forms.
                double v = pick(5) == 0 ? static_cast<double>(pick(100)) : coordinate(rng);
                rows.back().push_back(v);
                char buffer[64];
                // to_chars writes a period whatever the locale and adds no terminating null, so
                // the string is built up to the returned end pointer. The period is then replaced
                // by the decimal character of this round.
                std::string number(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
                for (char& ch : number)
                    if (ch == '.')
                        ch = decimal;
                text += (k > 0 ? std::string(1, sep) : "") + number;
            }
            text += eol;
        }
        // WriteAll opens the file in binary mode, so the chosen line ends reach the reader
        // unchanged; each round overwrites the same file.
        WriteAll(dir.File("t.csv"), text);
        SCOPED_TRACE(text);
        LoadedDataset back = Load(dir.File("t.csv"));
        ASSERT_TRUE(back.read);
        ASSERT_EQ(back.nSpecimens, nSpecimens);
        ASSERT_EQ(back.nLM, nLM);
        for (int q = 1; q <= nSpecimens; ++q) {
            const TSpecimen& s = back.data->Item(q);
            for (int i = 1; i <= nLM; ++i) {
                // Landmark i has its x at index 2i - 2 and its y at 2i - 1, so landmark 2 uses 2
                // and 3. Shortest round-trip text must give back the identical double, hence no
                // tolerance.
                EXPECT_EQ(s.GetXY(i).x, rows[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(2 * i - 2)]);
                EXPECT_EQ(s.GetXY(i).y, rows[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(2 * i - 1)]);
            }
            EXPECT_EQ(s.Labelled(), labels);
        }
    }
}

// What the program writes, it reads back under the same decimal character:
// configurations are written with a period whatever it is.
TEST(LandmarkLayouts, ConfigurationsWrittenWithAPeriodReadBackUnderComma)
{
    // In force for the writing and for the reading. A writer that followed the setting would put
    // "0,375" in the files.
    DecimalCharScope comma(',');
    TempFolder dir;
    TSpecimen consensus(3, 2);
    consensus.PutXY(1, {-0.5, 0.25});
    consensus.PutXY(2, {0.125, -0.3});
    consensus.PutXY(3, {0.375, 0.05});
    // The name's extension selects the form written and the way it is read back, so both forms get
    // the same check.
    for (const char* name : {"c.zel", "c.qmt"}) {
        SaveConsensus(dir.File(name), consensus, 3, "data.zel", NoProgress());
        LoadedDataset back = Load(dir.File(name));
        ASSERT_TRUE(back.read) << name;
        EXPECT_EQ(back.data->Item(1).GetXY(3), (Tcoords{0.375, 0.05})) << name;
    }
    Save(*consensus.xy(), dir.File("p.zel"), "predicted");
    LoadedDataset predicted = Load(dir.File("p.zel"));
    ASSERT_TRUE(predicted.read);
    EXPECT_EQ(predicted.data->Item(1).GetXY(2), (Tcoords{0.125, -0.3}));
    // The title given to Save has to come back as a label; otherwise the specimen would count as
    // unlabelled.
    EXPECT_TRUE(predicted.data->Item(1).Labelled());

    // The aligned data, in every form the program writes them.
    TdataList aligned;
    // The two specimens differ in landmark 1 only, at x = -0.5 and -1.5. The check on Item(2)
    // below therefore fails if the first specimen is written twice or the order changes.
    for (int q = 0; q < 2; ++q) {
        std::unique_ptr<TSpecimen> copy;
        consensus.CopyTo(copy);
        copy->PutXY(1, {-0.5 - q, 0.25});
        // The list takes over the copy, so each round needs a new pointer.
        aligned.Add(std::move(copy));
    }
    for (const char* name : {"a.zel", "a.qmt", "a.cvs"}) {
        SaveAlignedData(dir.File(name), aligned, 3, 2, NoProgress());
        LoadedDataset back = Load(dir.File(name));
        ASSERT_TRUE(back.read) << name;
        ASSERT_EQ(back.nSpecimens, 2) << name;
        EXPECT_EQ(back.data->Item(2).GetXY(1), (Tcoords{-1.5, 0.25})) << name;
    }
}
