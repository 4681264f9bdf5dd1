// The zel landmark reader, landmark matrices, and the writers of the
// coordinate arrays.
#include "io/qmtformat.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

using Lines = std::vector<std::string>;

// Keeps the outcome of one read together with the recorded messages and progress. "current" does
// not own its specimen: it points into data and is valid only as long as the list is.
struct Zel {
    bool read = false;
    std::unique_ptr<TdataList> data;
    TSpecimen* current = nullptr;
    RecordingErrors errors;
    RecordingProgress progress;

    void Read(TextReader& source)
    {
        LandmarksRead r = ReadLandmarkFile(source, errors, progress);
        read = r.read;
        // Moving the unique_ptr hands over the list without moving the specimens, so r.current
        // still points to the right one. If the reader throws, these lines are not reached and the
        // fields keep their defaults, while errors keeps what was shown.
        data = std::move(r.data);
        current = r.current;
    }
};

std::unique_ptr<Zel> ReadZel(const std::string& text)
{
    auto z = std::make_unique<Zel>();
    TextSource source(text);
    z->Read(source);
    return z;
}

// The message of the EzelException the text raises.
std::string ZelError(const std::string& text)
{
    // Built here and not through ReadZel, because the read must run inside the lambda that
    // MessageOf watches. Only the exception's text is returned; a test that also needs the shown
    // messages keeps its own Zel.
    Zel z;
    TextSource source(text);
    return MessageOf<EzelException>([&] { z.Read(source); });
}

const std::string kThree = "LM=3\n0 0\n4 0\n0 3\n";

// The counterpart of ReadZel for landmark matrices. This reader takes no error object, so
// z->errors stays empty.
std::unique_ptr<Zel> ReadMatrixText(const std::string& text)
{
    auto z = std::make_unique<Zel>();
    TextSource source(text);
    LandmarksRead r = ReadLandmarkMatrix(source, z->progress);
    z->read = r.read;
    z->data = std::move(r.data);
    z->current = r.current;
    return z;
}

std::string MatrixError(const std::string& text)
{
    return MessageOf<EzelException>([&] { ReadMatrixText(text); });
}

} // namespace

// --- the zel reader -------------------------------------------------------------------------------

TEST(ZelRead, Messages)
{
    struct Case {
        std::string text, message;
    };
    const std::string six = "LM=6\n1 1\n2 2\n3 3\n4 4\n5 5\n6 7\n";
    const Case cases[] = {
        {"ID=x\n" + kThree, "Invalid format: a zel file must begin with LM= or LM3="},
        {"LM =3\n0 0\n1 0\n0 1\n", "Invalid format: a zel file must begin with LM= or LM3="},
        {"LM=2\n1 2\n3 4\n", "Error in specimen 1 (ID=),\ntoo few landmarks (2)"},
        {"LM=-7\n", "Error in specimen 1 (ID=),\ntoo few landmarks (-7)"},
        {"LM3=2\n1 2 3\n4 5 6\n", "Error in specimen 1 (ID=),\ntoo few landmarks"},
        {"LM=abc\n", "Error in file,\n\"abc\" not a valid integer"},
        {"LM=3\n1 2 3\n", "Error in reading coordinates: 1 2 3"},
        {"LM=3\n1 2\n", "Error in reading coordinates: "},
        {"LM=3\n1,5 2,5\n", ", character found but decimal option set to .\nChange decimal separation character?"},
        {"LM=3\n1 y\n", "'y' is not a valid floating point value\nBad decimal character in coordinates?"},
        {kThree + "CURVES=1\nPOINTS=1\n1 1\nCURVES=1\n",
         "Error in file,\nCURVES given more than once\nfor same specimen"},
        {kThree + "CURVES=1\nLM=3\n", "Error in file,\nPOINTS= not found"},
        {kThree + "CURVES=2\nPOINTS=1\n1 1\n", "Error in file,\nPOINTS= not found"},
        {kThree + "OUTLINES=0\nOUTLINES=0\n", "Error in file,\nOUTLINES given more than once\nfor same specimen"},
        {kThree + "OUTLINES=1\nCURVE=3\n", "Error in file,\nPOINTS= or CHAIN= or RADII= not found"},
        {kThree + "OUTLINES=1\n", "Error in file,\nPOINTS= or CHAIN= or RADII= not found"},
        {kThree + "OUTLINES=1\nPOINTS=1\nx 2\n",
         "'x' is not a valid floating point value\nBad decimal character in XY points? should be:."},
        {kThree + "OUTLINES=1\nRADII=2\n1 2 3 4\n1 y\n",
         "'y' is not a valid floating point value\nBad decimal character in radii? should be:."},
        {kThree + "OUTLINES=1\nRADII=2\n1 2 3 z\n",
         "'z' is not a valid floating point value\nBad decimal character in radii? should be:."},
        {kThree + "OUTLINES=1\nRADII=2\n1.5 2 3 4\n", "Error in file,\n\"1.5\" not a valid integer"},
        {kThree + "OUTLINES=1\nRADIIXY=1\n1 q\n",
         "'q' is not a valid floating point value\nBad decimal character in XY radii?"},
        {kThree + "OUTLINES=1\nRADII=2\n1 2 3 4\n1 2 3\n", "subscript out of bounds in\nTVect.puti: 3"},
        {kThree + "OUTLINES=1\nRADII=3\n1 2 3 4\n1 2\n", "Error in reading outline for specimen 1 (ID=0"},
        {kThree + "OUTLINES=1\nPOINTS=2\n1 2\n", "Error in reading outline for specimen 1 (ID=0"},
        {kThree + "OUTLINES=1\nPOINTS=1\n1e300 2\n", "Error in reading outline for specimen 1 (ID=0"},
        {kThree + "ID=x\n" + kThree + "OUTLINES=1\nCHAIN=2\n1.5 2\n01\n",
         "Error in reading outline for specimen 2 (ID=1"},
        {kThree + "OUTLINES=1\nCHAIN=2\n7\n", "Error in reading outline for specimen 1 (ID=0"},
        {kThree + "IMAGE=a\nIMAGE=b\n", "Error in file,\nIMAGE given more than once\nfor same specimen"},
        {kThree + "COMMENT=\nCOMMENT=b\n", "Error in file,\nCOMMENT given more than once\nfor same specimen"},
        {kThree + "VARIABLES=1 2\nvariables=3\n", "Error in file,\nVARIABLES given more than once\nfor same specimen"},
        {kThree + "SCALE=0.5\nSCALE=0.5\n", "Error in file,\nSCALE given more than once\nfor same specimen"},
        {kThree + "FOO=1\n", "Error in file,\nunrecognized parameter: FOO"},
        {kThree + "LM3=3\n1 2 3\n1 2 3\n1 2 3\nfoo bar=1\n", "Error in file,\nunrecognized parameter: FOO BAR"},
        {kThree + "0 0\n", "Error in input file, \"=\" not found\nline 5: 0 0"},
        {"\n\n  LM=3\n1 1\n2 2\n3 3\n   \n  ID x\n", "Error in input file, \"=\" not found\nline 8:   ID x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZelError(c.text), c.message) << c.text;
}

TEST(ZelRead, ConversionOfTheScaleFailsWithThePlatformsMessage)
{
    // The scale is converted without the extra line about the decimal character that coordinates
    // get, and the error arrives as EConvertError, so the helper ZelError is not used here.
    EXPECT_EQ(MessageOf<EConvertError>([] { ReadZel(kThree + "SCALE=x\n"); }),
              "'x' is not a valid floating point value");
}

TEST(ZelRead, OutlinePointWithOneWordShowsTooFewTokensBeforeItsConversionError)
{
    Zel z;
    // RADIIXY needs two words and the line has one. The missing word is first reported through the
    // error object, then read as an empty text, which the conversion refuses.
    TextSource source(kThree + "OUTLINES=1\nRADIIXY=1\n7\n");
    EXPECT_EQ(MessageOf<EzelException>([&] { z.Read(source); }),
              "'' is not a valid floating point value\nBad decimal character in XY radii?");
    EXPECT_EQ(z.errors.shown, Lines{"Too few tokens in input parameter line"});
}

TEST(ZelRead, ALandmarkCountMismatchStopsTheReadingWithItsMessage)
{
    const std::string six = "LM=6\n1 1\n2 2\n3 3\n4 4\n5 5\n6 7\n";
    // No coordinates follow LM=5, so the mismatch has to be noticed at the count itself and not
    // after reading the points.
    EXPECT_EQ(ZelError(six + "LM=5\n"),
              "Error in specimen 2, number of landmarks (5)\nnot the same as for previous specimen (6)");
    // The check also holds between the two kinds of specimen: LM3=4 is compared with the 3 of the
    // LM specimen before it. The wording differs from the LM case and is tested as it stands.
    EXPECT_EQ(ZelError(kThree + "LM3=4\n"),
              "Error in specimen 2 (ID=),\nnumber of landmarks not\nthe same as for previous specimen");
    // With equal counts the third specimen gets past that check and then runs out of lines; the
    // missing line appears as empty text after the colon.
    EXPECT_EQ(ZelError(kThree + kThree + "LM=3\n1 2\n"), "Error in reading coordinates: ");
}

TEST(ZelRead, EmptyCountsAbandonTheFileWithoutAMessage)
{
    // Besides counts left empty, a RADII outline is given up when the line after it does not hold
    // exactly four numbers: three, five and none are all here. These cases end without an
    // exception, unlike a wrong number of radii further on.
    const std::string abandoned[] = {
        "LM=\n",
        kThree + "LM3=\n",
        kThree + "CURVES=\n",
        kThree + "CURVES=1\nPOINTS=\n",
        kThree + "OUTLINES=\n",
        kThree + "OUTLINES=1\nPOINTS=\n",
        kThree + "OUTLINES=1\nRADII=\n",
        kThree + "OUTLINES=1\nRADIIXY=\n",
        kThree + "OUTLINES=1\nCHAIN=\n",
        kThree + "OUTLINES=1\nRADII=4\n1 2 3\n",
        kThree + "OUTLINES=1\nRADII=4\n1 2 3 4 5\n",
        kThree + "OUTLINES=1\nRADII=4\n",
    };
    // A caller can recognise this outcome only by read being false and data being null, since
    // nothing is thrown and nothing is shown.
    for (const std::string& text : abandoned) {
        auto z = ReadZel(text);
        EXPECT_FALSE(z->read) << text;
        EXPECT_FALSE(z->data) << text;
        EXPECT_EQ(z->current, nullptr) << text;
        EXPECT_TRUE(z->errors.shown.empty()) << text;
    }
}

TEST(ZelRead, IdentifiersTextsAndScale)
{
    // The keys are found in any case. In IDs and comments a run of blanks shrinks to one, and file
    // names lose the blanks around them. A repeated ID is allowed and the last one wins. SCALE=0
    // may also be repeated, whereas SCALE=0.5 given twice is an error.
    auto z = ReadZel(kThree + "ID=My  specimen 1\n" + kThree + "id=A\nimage=  my leaf.bmp \nCOMMENT=wing  left\n" +
                     "VARIABLES=1 2 3\nSCALE=0,5\n" + kThree + "SCALE=0\nScale=0\nID=first\nID=last\n");
    ASSERT_TRUE(z->read);
    ASSERT_EQ(z->data->Count(), 3);
    EXPECT_EQ(z->data->Item(1).ID(), "My specimen 1");
    // An ID of a single word comes back with a blank after it, while one of several words does
    // not. Comparisons with IDs read from zel files have to allow for that.
    EXPECT_EQ(z->data->Item(2).ID(), "A ");
    EXPECT_EQ(z->data->Item(2).ImageFn(), "my leaf.bmp");
    EXPECT_EQ(z->data->Item(2).comment(), "wing left");
    EXPECT_EQ(z->data->Item(2).Variables(), "1 2 3");
    EXPECT_EQ(z->data->Item(2).scale(), 0.5); // the separator is taken as the decimal character
    EXPECT_EQ(z->data->Item(3).ID(), "last ");
    EXPECT_EQ(z->data->Item(3).scale(), 0.0);
    EXPECT_TRUE(z->data->AnyImages());
    // After a zel file the current specimen is the first one; the landmark matrix reader leaves
    // the last one current.
    EXPECT_EQ(z->current, &z->data->Item(1));

    auto plain = ReadZel(kThree + kThree + kThree);
    EXPECT_EQ(plain->data->Item(1).ID(), "0");
    EXPECT_EQ(plain->data->Item(3).ID(), "2");
    EXPECT_FALSE(plain->data->AnyImages());
    EXPECT_EQ(plain->progress.cancelChecks, 3); // once per 2-D specimen
}

TEST(ZelRead, CoordinatesCentroidAndExtentInBothConventions)
{
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        // A leading tab, double blanks, a blank at the line end and an exponent are all allowed:
        // "\t3  2e1 " is the point (3, 20).
        std::string text = "LM=3\n-1.5 2\n\t3  2e1 \n0.25 -4\n";
        // Under the comma convention the same numbers are written with commas, so that both rounds
        // must give identical coordinates.
        if (decimal == ',')
            for (char& c : text)
                if (c == '.')
                    c = ',';
        auto z = ReadZel(text);
        ASSERT_TRUE(z->read);
        const TSpecimen& s = z->data->Item(1);
        EXPECT_EQ(s.GetXY(2), (Tcoords{3.0, 20.0}));
        EXPECT_EQ(s.GetXY(3), (Tcoords{0.25, -4.0}));
        // The sum is 1.75, so the expected centroid is about 0.5833. It is compared with a
        // tolerance, while the extents are values taken straight from the file and must match
        // exactly.
        EXPECT_DOUBLE_EQ(s.Centroid().x, (-1.5 + 3.0 + 0.25) / 3);
        EXPECT_EQ(s.xMin(), -1.5);
        EXPECT_EQ(s.yMax(), 20.0);
        EXPECT_GT(s.csize(), 0.0);
    }
    DecimalCharScope comma(',');
    // The program writes configurations with a period whatever its decimal
    // character, so a period is read under "," too -- but not a mixture of
    // marks in one number.
    EXPECT_EQ(ZelError("LM=3\n1.5,2 2.5\n"),
              "'1.5,2' is not a valid floating point value\nBad decimal character in coordinates?");
    // A semicolon between digits is taken for a foreign decimal mark and reported together with
    // the current setting, not as a faulty number.
    EXPECT_EQ(ZelError("LM=3\n1;5 2\n"),
              "; character found but decimal option set to ,\nChange decimal separation character?");
}

TEST(ZelRead, ThreeDimensionalSpecimens)
{
    // A lower-case key works for three dimensions too. The coordinates are reached through xyz()
    // and not through GetXY.
    auto z = ReadZel("lm3=3\n1 2 3\n4 5 6\n7 8 9.5\nID=cube\n");
    ASSERT_TRUE(z->read);
    const TSpecimen& s = z->data->Item(1);
    EXPECT_EQ(s.nDims(), 3);
    EXPECT_EQ(s.xyz()->GetXYZ(3), (Tcoords3{7, 8, 9.5}));
    EXPECT_EQ(s.ID(), "cube ");
    // Reading a 3-D specimen asks for no cancel, in contrast to the one check for each 2-D
    // specimen.
    EXPECT_EQ(z->progress.cancelChecks, 0);
}

TEST(ZelRead, CurvesAndOutlines)
{
    // One specimen with two curves and all four outline forms. RADII is followed by the start
    // point, the centre and then the radii, which may spread over lines; its minus sign means
    // clockwise and is not part of the count. CHAIN is followed by a start point and a run of
    // codes.
    auto z = ReadZel(kThree +
                     "CURVES=2\nPOINTS=2\n1 2\n3 4\n\n  points=1\n5 6\n"
                     "OUTLINES=5\n"
                     "POINTS=2\n1.5 2.5\n-3.5\t7\n"
                     "RADII=-4\n10 20 10.5 20.5\n1 2\n3 4\n"
                     "RADIIXY=1\n7.4 8.6 ignored\n"
                     "CHAIN=5\n3 4\n0 1 2 3 4\n"
                     "CHAIN=5\n3\n4 rest of the line\n0x1\n");
    ASSERT_TRUE(z->read);
    const TSpecimen& s = z->data->Item(1);
    ASSERT_EQ(s.nCurves(), 2);
    EXPECT_EQ(s.GetNcurvesI(1), 2);
    EXPECT_EQ(s.getCXY(1, 2), (Tcoords{3, 4}));
    EXPECT_EQ(s.getCXY(2, 1), (Tcoords{5, 6}));

    const TOutlineList& outlines = *s.OutlineList();
    // Stops the test if an outline is missing, since the lines below take items 1 to 5 without
    // asking.
    ASSERT_EQ(outlines.Count(), 5);
    const TOutline& points = outlines.Item(1);
    EXPECT_EQ(points.kind(), TOutlineKind::OutlineXY);
    EXPECT_EQ(points.n(), 2);
    // 1.5 and 2.5 both become 2 and -3.5 becomes -4. Rounding halves away from zero would give 3
    // for the second.
    EXPECT_EQ(points.getPij(1, 1), 2); // rounded, halves to even
    EXPECT_EQ(points.getPij(1, 2), 2);
    EXPECT_EQ(points.getPij(2, 1), -4);

    const TOutline& radii = outlines.Item(2);
    EXPECT_EQ(radii.kind(), TOutlineKind::OutlineRadii);
    // Comes from the minus in RADII=-4; the count below is the positive 4.
    EXPECT_TRUE(radii.clockwise());
    EXPECT_EQ(radii.n(), 4);
    EXPECT_EQ(radii.x1(), 10);
    EXPECT_EQ(radii.y1(), 20);
    EXPECT_EQ(radii.xBar(), 10.5);
    EXPECT_EQ(radii.yBar(), 20.5);
    EXPECT_EQ(radii.getri(4), 4.0);

    const TOutline& ends = outlines.Item(3);
    EXPECT_EQ(ends.kind(), TOutlineKind::OutlineRadiiXY);
    // The same rounding applies to radii given as end points: 7.4 becomes 7 and 8.6 becomes 9. The
    // third word of that line is ignored.
    EXPECT_EQ(ends.getRij(1, 1), 7);
    EXPECT_EQ(ends.getRij(1, 2), 9);

    const TOutline& chain = outlines.Item(4);
    EXPECT_EQ(chain.kind(), TOutlineKind::OutlineChain);
    EXPECT_EQ(chain.x1(), 3);
    EXPECT_EQ(chain.y1(), 4);
    EXPECT_EQ(chain.n(), 5);
    // The codes are numbered from 1 and their values are 0 to 4, hence i - 1.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(chain.geti(i), i - 1);

    // Start point across a line end; codes that end with the file stay 0.
    const TOutline& cut = outlines.Item(5);
    // The start point is put together from "3" on one line and "4" on the next, where the
    // remaining words are dropped.
    EXPECT_EQ(cut.y1(), 4);
    EXPECT_EQ(cut.n(), 5);
    EXPECT_EQ(cut.geti(1), 0);
    // In "0x1" the x is passed over and takes no place, so the 1 is the second code. Three of the
    // five codes are never supplied.
    EXPECT_EQ(cut.geti(2), 1);
    EXPECT_EQ(cut.geti(5), 0);
}

TEST(ZelRead, LineEndsByteOrderMarkBlankLinesAndAnEmptyFile)
{
    // The same specimen with CRLF line ends after a byte order mark, with single CRs, and with LF
    // and blank lines before the first key. Each has to give the same ID and the same second
    // point.
    for (const std::string& text :
         {std::string("\xEF\xBB\xBFLM=3\r\n0 0\r\n1 0\r\n0 1\r\n\r\nID=a\r\n"),
          std::string("LM=3\r0 0\r1 0\r0 1\r\rID=a"),
          std::string("\n \t\n  lm=3\n0 0\n1 0\n0 1\n\n   Id=a\n\n")}) {
        auto z = ReadZel(text);
        ASSERT_TRUE(z->read);
        EXPECT_EQ(z->data->Item(1).ID(), "a ");
        EXPECT_EQ(z->data->Item(1).GetXY(2), (Tcoords{1, 0}));
    }
    auto empty = ReadZel("");
    // An empty text counts as read, with a list that exists but has no specimens, so current is
    // null. This differs from the abandoned files above, where data is null, and from the landmark
    // matrix reader, which throws "Empty file".
    EXPECT_TRUE(empty->read);
    EXPECT_EQ(empty->data->Count(), 0);
    EXPECT_EQ(empty->current, nullptr);
}

TEST(ZelRead, HostileCountsAreRefusedBeforeAnythingIsReserved)
{
    struct Case {
        std::string text, message;
    };
    // The count is compared with what is left of the file before memory is set aside.
    // RADII=-2147483648 is the delicate one: its magnitude, 2147483648, does not fit in a 32-bit
    // int, so plain negation would overflow. A minus is meaningful for RADII only; CURVES, POINTS,
    // OUTLINES and CHAIN refuse it.
    const Case cases[] = {
        {"LM=2000000000\n1 2\n",
         "Error in file,\nLM=2000000000 in line 1 announces more data than the rest of the file holds"},
        {"LM3=2147483647\n",
         "Error in file,\nLM3=2147483647 in line 1 announces more data than the rest of the file holds"},
        {kThree + "CURVES=1\nPOINTS=1000000\n1 2\n",
         "Error in file,\nPOINTS=1000000 in line 6 announces more data than the rest of the file holds"},
        {kThree + "OUTLINES=1\nRADII=-2147483648\n1 2 3 4\n",
         "Error in file,\nRADII=-2147483648 in line 6 announces more data than the rest of the file holds"},
        {kThree + "OUTLINES=1\nCHAIN=100000\n1 2\n0123\n",
         "Error in file,\nCHAIN=100000 in line 6 announces more data than the rest of the file holds"},
        {kThree + "OUTLINES=1\nRADIIXY=9999\n", "Error in file,\nRADIIXY=9999 in line 6 announces more data than the "
                                                "rest of the file holds"},
        {kThree + "CURVES=-1\n", "Error in file,\nCURVES=-1 in line 5 is not a valid count"},
        {kThree + "CURVES=1\nPOINTS=-3\n", "Error in file,\nPOINTS=-3 in line 6 is not a valid count"},
        {kThree + "OUTLINES=-2\n", "Error in file,\nOUTLINES=-2 in line 5 is not a valid count"},
        {kThree + "OUTLINES=1\nCHAIN=-1\n", "Error in file,\nCHAIN=-1 in line 6 is not a valid count"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZelError(c.text), c.message) << c.text;

    // A count the rest of the file can hold is read as the format says.
    std::string text = "LM=5000\n";
    // Each landmark takes four bytes, "1 2\n", so the 5000 announced have 20000 bytes behind them.
    // This guards against a size check that is too strict for short numbers.
    for (int i = 0; i < 5000; ++i)
        text += "1 2\n";
    auto z = ReadZel(text);
    ASSERT_TRUE(z->read);
    EXPECT_EQ(z->data->Item(1).nLM(), 5000);
}

TEST(ZelRead, VeryLongLinesAndBinaryJunkEndInMessages)
{
    // A line of 10 MiB must not end up whole in a message: the quotation is cut after 40
    // characters and closed with a three-byte mark.
    std::string longLine(10 * 1024 * 1024, '7');
    std::string message = ZelError("LM=3\n" + longLine + " 1 2\n");
    EXPECT_EQ(message, "Error in reading coordinates: " + std::string(40, '7') + "\xE2\x80\xA6");
    EXPECT_EQ(ZelError(longLine), "Error in input file, \"=\" not found\nline 1: " + std::string(40, '7') + "\xE2\x80\xA6");

    // The fixed seed repeats the same sequence of bytes on each run with the same library, so a
    // failing round can be run again.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20; ++round) {
        std::string junk(5000, '\0');
        for (char& c : junk)
            c = static_cast<char>(byte(rng));
        EXPECT_NO_THROW({
            try {
                // The junk follows a valid specimen, so it gets past the test of the first line
                // and reaches the parsing of keys. Ending normally is as good as either of the two
                // exception types; another type would escape and fail the test.
                ReadZel(kThree + junk);
            } catch (const EzelException&) {
            } catch (const EConvertError&) {
            }
        });
    }
}

// --- landmark matrices ------------------------------------------------------------------------------

TEST(LandmarkMatrix, Messages)
{
    struct Case {
        std::string text, message;
    };
    // The number of landmarks is columns divided by dimensions, with 2 dimensions unless DIM= says
    // otherwise: 6 columns with DIM=3 make only 2 landmarks, and 7 columns cannot be split into
    // pairs. A missing value is refused both as "." and as the code the header declares, here -9.
    const Case cases[] = {
        {"1 1 6 0 DIM=3\n1 2 3 4 5 6\n", "Error: cannot use < 3 landmarks"},
        {"1 1 7 0\n1 2 3 4 5 6 7\n", "Error: number of columns not a multple of dimensions"},
        {"1 1 8 0 DIM=4\n1 2 3 4 5 6 7 8\n", "Error: number of dimensions must be 2 or 3, not 4"},
        {"1 1 6 0 DIM=0\n1 2 3 4 5 6\n", "Error: number of dimensions must be 2 or 3, not 0"},
        {"1 1 6 0\n1 2 . 4 5 6\n", "No misssing values permitted"},
        {"1 1 6 1 -9\n1 2 -9 4 5 6\n", "No misssing values permitted"},
        {"LM=3\n", "Wrong format, perhaps this is a zel file?"},
        {"", "Empty file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatrixError(c.text), c.message) << c.text;
}

TEST(LandmarkMatrix, SpecimensFromRows)
{
    // The B after the row count means that each row starts with its label. A label ending in .bmp
    // serves as image name as well as ID, and an empty one is replaced by "Spec" and the row
    // number. The header declares -9 for missing values, which is accepted because none of the
    // rows contains it.
    auto z = ReadMatrixText("\" leaves\n1 3B 6L 1 -9\nx1 y1 x2 y2 x3 y3\n"
                            "leaf01.bmp 0 0 4 0 0 3\nplain 1 1 2 2 3 4\n\"\" 5 5 6 6 7 8\n");
    ASSERT_TRUE(z->read);
    ASSERT_EQ(z->data->Count(), 3);
    const TSpecimen& first = z->data->Item(1);
    EXPECT_EQ(first.ID(), "leaf01.bmp");
    EXPECT_EQ(first.ImageFn(), "leaf01.bmp");
    EXPECT_EQ(first.GetXY(2), (Tcoords{4, 0}));
    EXPECT_DOUBLE_EQ(first.Centroid().x, 4.0 / 3);
    EXPECT_EQ(first.xMax(), 4.0);
    EXPECT_EQ(first.scale(), 0.0);
    EXPECT_EQ(z->data->Item(2).ID(), "plain");
    EXPECT_EQ(z->data->Item(2).ImageFn(), "");
    EXPECT_EQ(z->data->Item(3).ID(), "Spec3");
    // Stays false although the first specimen has an image name, so this flag must not be used to
    // find out whether image names exist.
    EXPECT_FALSE(z->data->AnyImages());
    // The last row is current here, not the first as after a zel file.
    EXPECT_EQ(z->current, &z->data->Item(3));

    // Nine columns in three dimensions are three landmarks, taken from the row in groups of three,
    // so the second row starts with (9, 8, 7).
    auto three = ReadMatrixText("1 2 9 0 DIM=3\n1 2 3 4 5 6 7 8 9\n9 8 7 6 5 4 3 2 1\n");
    ASSERT_TRUE(three->read);
    EXPECT_EQ(three->data->Item(2).nDims(), 3);
    EXPECT_EQ(three->data->Item(2).xyz()->GetXYZ(1), (Tcoords3{9, 8, 7}));
    EXPECT_EQ(three->data->Item(1).ID(), "Spec1");

    // A header with zero rows raises no error. The result counts as not read, yet data is an empty
    // list and not null, so read has to be tested and not the pointer.
    auto none = ReadMatrixText("1 0 6 0\n");
    EXPECT_FALSE(none->read);
    ASSERT_TRUE(none->data);
    EXPECT_EQ(none->data->Count(), 0);
}

TEST(LandmarkMatrix, CommaAsDecimalCharacterAndBreathingPoints)
{
    // Unlike the variables and links files, a landmark matrix follows the program's decimal
    // character, so "0,5" is one half here.
    DecimalCharScope comma(',');
    std::string text = "1 400 6 0\n";
    for (int i = 0; i < 400; ++i)
        text += "0,5 0 1 0 0 1,5\n";
    auto z = ReadMatrixText(text);
    ASSERT_TRUE(z->read);
    EXPECT_EQ(z->data->Item(400).GetXY(1), (Tcoords{0.5, 0}));
    // 400 rows give two checks in each of the two passes, 2 + 2 = 4. Changing the interval or
    // joining the passes changes this number.
    EXPECT_EQ(z->progress.cancelChecks, 4); // every 200 rows, in the matrix reader and in the specimens
}

// --- writers of coordinate arrays --------------------------------------------------------------------

TEST(CoordinateWriters, TxyAsZelReadsBack)
{
    TempFolder dir;
    Txy points(3);
    points.PutXY(1, {1.0, -2.5});
    points.PutXY(2, {12.345678912, 0.125});
    // Eight decimals turn this value into -0.00000000: the digits vanish but the minus stays in
    // the text expected below.
    points.PutXY(3, {-0.000000004, 99.0});
    {
        // The scope closes before the file is read back, so the reader runs with the decimal
        // character that was set before the test.
        DecimalCharScope comma(','); // the fixed-point writers always use the period
        RecordingProgress progress;
        Save(points, dir.File("three.zel"), "my points", progress);
        EXPECT_EQ(progress.busy, 0);
    }
    EXPECT_EQ(ReadAll(dir.File("three.zel")),
              "LM=3\n1.00000000 -2.50000000\n12.34567891 0.12500000\n-0.00000000 99.00000000\nID=my points\n");
    std::ifstream in(dir.File("three.zel"), std::ios::binary);
    TextReader reader(in);
    const LandmarksRead read = ReadLandmarkFile(reader, NoErrors());
    ASSERT_TRUE(read.read);
    const TSpecimen* current = read.current;
    for (int i = 1; i <= 3; ++i) {
        // The tolerance is half a unit of the eighth decimal, the most that rounding to eight
        // places can change a value. Point 3 comes close, with a difference of 4e-9.
        EXPECT_NEAR(current->GetXY(i).x, points.GetXY(i).x, 5e-9);
        EXPECT_NEAR(current->GetXY(i).y, points.GetXY(i).y, 5e-9);
    }
    EXPECT_EQ(current->ID(), "my points");
}

TEST(CoordinateWriters, TxyAsQMTAndMatlab)
{
    TempFolder dir;
    Txy points(2);
    points.PutXY(1, {1.5, 2.0});
    points.PutXY(2, {-3.0, 4.25});
    Save(points, dir.File("pts.qmt"), "two points");
    std::ifstream in(dir.File("pts.qmt"), std::ios::binary);
    TextReader reader(in);
    TQMTMatrix m = ReadQMTMatrix(reader);
    EXPECT_EQ(*m.Comments, Lines{"\" two points"});
    ASSERT_EQ(m.nRows, 2);
    ASSERT_EQ(m.nCols, 2);
    // Item returns the entry as text, so this compares the written digits, trailing zeros
    // included, and not only the number.
    EXPECT_EQ(m.Item(2, 2), "4.25000000");
    EXPECT_EQ(m.Item(2, 1), "-3.00000000");

    Save(points, dir.File("pts.m"), "ignored");
    // The variable's name is the file name in capitals with its extension, and the title given to
    // Save does not appear. Rows are parted by line ends, and the closing bracket follows the last
    // value directly.
    EXPECT_EQ(ReadAll(dir.File("pts.m")), "PTS.M=[1.50000000 2.00000000\n-3.00000000 4.25000000];\n");
}

TEST(CoordinateWriters, TxyWithAnUnknownExtensionKeepsTheExistingFile)
{
    TempFolder dir;
    Txy points(3);
    WriteAll(dir.File("old.txt"), "keep me");
    // The message gives the extension in capitals however the file was named; the check after it
    // shows that the refusal comes before the old file is touched.
    EXPECT_EQ(MessageOf<EzelException>([&] { Save(points, dir.File("old.txt"), "x"); }), "Invalid file type: .TXT");
    EXPECT_EQ(ReadAll(dir.File("old.txt")), "keep me");
}

TEST(CoordinateWriters, TxyzAndTixyForms)
{
    TempFolder dir;
    Txyz p3(2);
    p3.PutXYZ(1, {1, 2, 3});
    p3.PutXYZ(2, {-1.5, 0.5, 10});
    // The capital extension selects the zel form. There the first coordinate of each point has six
    // decimals and the other two have eight, whereas the matrix form below writes all three with
    // eight; the texts are compared exactly.
    Save(p3, dir.File("c.ZEL"), "cube");
    EXPECT_EQ(ReadAll(dir.File("c.ZEL")),
              "LM3=2\n1.000000 2.00000000 3.00000000\n-1.500000 0.50000000 10.00000000\nID=cube\n");
    // For this type .dat is a known extension and gives the matrix form, with the title as a
    // comment line and the header "1 2 3 0" for two points in three columns.
    Save(p3, dir.File("c.dat"), "cube");
    EXPECT_EQ(ReadAll(dir.File("c.dat")),
              "\" cube\n1 2 3 0\n1.00000000 2.00000000 3.00000000\n-1.50000000 0.50000000 10.00000000\n");

    // Whole-number coordinates are written without decimals in both forms, so these files look
    // different from those of Txy even for equal points.
    Tixy pi(2);
    pi.PutXY(1, {3, -4});
    pi.PutXY(2, {10, 20});
    Save(pi, dir.File("i.zel"), "ints");
    EXPECT_EQ(ReadAll(dir.File("i.zel")), "LM=2\n3 -4\n10 20\nID=ints\n");
    Save(pi, dir.File("i.qmt"), "ints");
    EXPECT_EQ(ReadAll(dir.File("i.qmt")), "\" ints\n1 2 2 0\n3 -4\n10 20\n");
}
