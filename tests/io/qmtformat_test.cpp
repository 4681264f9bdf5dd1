// The QMT matrix reader and the writers of matrices and vectors in their
// QMT, Matlab and separated-values forms.
#include "io/qmtformat.h"
#include "io/textinput.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

using Labels = std::vector<std::string>;

// The source gets no name here, and the messages expected below are compared without any mention
// of a file or a line.
TQMTMatrix Read(const std::string& text)
{
    TextSource source(text);
    return ReadQMTMatrix(source);
}

// Serves the faults reported as EzelException. Header numbers that do not convert are expected as
// EConvertError and are tested with MessageOf directly.
std::string ReadError(const std::string& text)
{
    return MessageOf<EzelException>([&] { Read(text); });
}

// Items are counted from 1, and they are kept as text, so a comparison shows exactly what was
// read, not a number converted from it.
std::vector<std::string> Row(const TQMTMatrix& m, int i)
{
    std::vector<std::string> row;
    for (int j = 1; j <= m.nCols; ++j)
        row.emplace_back(m.Item(i, j));
    return row;
}

// A matrix of the given kind filled with values of every magnitude from a
// seeded generator.
std::unique_ptr<Tmatrix> RandomMatrix(Tkind kind, int rows, int cols, unsigned seed)
{
    std::mt19937 rng(seed);
    // Mantissas between -10 and 10 with powers from -30 to 30 give both signs and sizes up to
    // about 1e31, which a form with a fixed number of decimals could not carry.
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    auto m = std::make_unique<Tmatrix>("Random", kind, rows, cols);
    // For the kinds other than Rectangular the inner loop ends at the diagonal, so only the lower
    // triangle is set and cols does not limit the loop.
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= (kind == Tkind::Rectangular ? cols : i); ++j)
            m->Putij(i, j, mantissa(rng) * std::pow(10.0, exponent(rng)));
    return m;
}

} // namespace

// --- reading ---------------------------------------------------------------------------------

TEST(QMTRead, Messages)
{
    struct Case {
        std::string text, message;
    };
    // The header gives type, rows, columns and the missing value flag, then the code if the flag
    // is 1. A letter on a count announces labels: L a list ahead of the data, B one before each
    // row, E one after it. A file that ends too early names the part it was reading, and a lost B
    // label counts as a lost row. The last row shows that a long bad value is cut to 40 characters
    // plus an ellipsis in UTF-8.
    const Case cases[] = {
        {"", "Empty file"},
        {"\" only a comment\n\n' and another\n", "Empty file"},
        {"LM=3\n1 2\n", "Wrong format, perhaps this is a zel file?"},
        {"lm3=3\n", "Wrong format, perhaps this is a zel file?"},
        {"1 2 3\n", "Bad format for QMT header line."},
        {"2 2 2 0\n", "Must be QMT matrix type = 1"},
        {"1 2 2 1\n", "Missing value code must be provided."},
        {"1 1 2 1 9,9\n", ", character found but decimal option set to .\nChange decimal separation character?"},
        {"1 2L 2 0\nA\n", "End of file reading row labels."},
        {"1 2 2L 0\nA\n", "End of file reading column labels."},
        {"1 2 2 0\n1 2\n3\n", "End of file reading row 2."},
        {"1 2B 2 0\nr1 1 2\n", "End of file reading row 2."},
        {"1 1 2 0\n1 x\n", "Invalid data value (x) for row 1, column 2"},
        {"1 3 1 0\n1\n2\n1e\n", "Invalid data value (1e) for row 3, column 1"},
        {"1 1 2 0\n1 2,5\n", ", character found but decimal option set to .\nChange decimal separation character?"},
        {"1 1E 2 0\n1 2\n", "End of file reading end label for row 1."},
        {"1 -2 2 0\n", "Invalid matrix size -2 x 2"},
        {"1 1 1 0\n" + std::string(300, '9') + "x\n",
         "Invalid data value (" + std::string(40, '9') + "\xE2\x80\xA6) for row 1, column 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadError(c.text), c.message) << c.text;
}

TEST(QMTRead, HeaderCountsThatAreNoIntegersGiveThePlatformsMessage)
{
    // A lone L is quoted whole, not taken for a label flag on an empty count. For DIM= only the
    // part after the equals sign is converted and quoted.
    EXPECT_EQ(MessageOf<EConvertError>([] { Read("1 x 2 0\n"); }), "'x' is not a valid integer value");
    EXPECT_EQ(MessageOf<EConvertError>([] { Read("1 L 2 0\n"); }), "'L' is not a valid integer value");
    EXPECT_EQ(MessageOf<EConvertError>([] { Read("1 2 2 0 DIM=x\n"); }), "'x' is not a valid integer value");
}

TEST(QMTRead, LabelFlagsDimensionsAndComments)
{
    // The flag letters work in either case. Values are read until the row is full, whatever the
    // line ends: row 2 continues after a blank line, and the six column labels take two lines. The
    // missing code is "9999" although the header has no missing values.
    TQMTMatrix m = Read("\" Two leaves\n\n' second comment\n"
                        "1 2b 6L 0 DIM=3\n"
                        "c1 c2 c3\nc4 c5 c6\n"
                        "r1 1 2 3 4 5 6\n"
                        "\n"
                        "r2 1 2 3\n\n4 5 6\n");
    EXPECT_EQ(m.nRows, 2);
    EXPECT_EQ(m.nCols, 6);
    EXPECT_EQ(m.nDims, 3);
    EXPECT_EQ(m.MissingFlag, 0);
    EXPECT_EQ(m.MissingCode, "9999");
    // The three members are tested before they are dereferenced, since labels or comments that a
    // file does not have leave them unset, as the next matrix shows.
    ASSERT_TRUE(m.Comments && m.RowLabels && m.ColLabels);
    EXPECT_EQ(*m.Comments, (Labels{"\" Two leaves", "' second comment"}));
    EXPECT_EQ(*m.RowLabels, (Labels{"r1", "r2"}));
    EXPECT_EQ(*m.ColLabels, (Labels{"c1", "c2", "c3", "c4", "c5", "c6"}));
    EXPECT_EQ(Row(m, 1), (Labels{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Row(m, 2), (Labels{"1", "2", "3", "4", "5", "6"}));

    // With e the label follows the values of its row, so row 2 is 3, 4 and then "last", spread
    // over three lines. Quotation marks keep "first row" together as one label.
    TQMTMatrix e = Read("1 2e 2 1 -999 dim=3\n1 2 \"first row\"\n3\n4\nlast\n");
    EXPECT_EQ(e.MissingFlag, 1);
    EXPECT_EQ(e.MissingCode, "-999");
    EXPECT_EQ(e.nDims, 3);
    EXPECT_EQ(*e.RowLabels, (Labels{"first row", "last"}));
    EXPECT_FALSE(e.ColLabels);
    EXPECT_FALSE(e.Comments);

    TQMTMatrix l = Read("1 3L 1 0\na b\nc\n1\n2\n3\n");
    EXPECT_EQ(*l.RowLabels, (Labels{"a", "b", "c"}));
    EXPECT_EQ(Row(l, 3), Labels{"3"});
    // Without DIM= in the header the number of dimensions is 2.
    EXPECT_EQ(l.nDims, 2);
}

TEST(QMTRead, DecimalCharacterAloneIsAMissingValue)
{
    {
        // The lone period turns the missing flag on although the header says 0, and the item then
        // reads as the default code 9999.
        TQMTMatrix m = Read("1 1 3 0\n1.5 . 2\n");
        EXPECT_EQ(m.MissingFlag, 1);
        EXPECT_TRUE(m.IsMissing(1, 2));
        EXPECT_EQ(m.Item(1, 2), "9999");
        EXPECT_EQ(m.Item(1, 1), "1.5");
    }
    {
        // While this scope lasts the comma is the decimal character, so the lone comma is the
        // missing value and takes the header's code -1. Values are separated by blanks, which is
        // why "1,5 , 2e3" is three items.
        DecimalCharScope comma(',');
        TQMTMatrix m = Read("1 1 3 1 -1\n1,5 , 2e3\n");
        EXPECT_TRUE(m.IsMissing(1, 2));
        EXPECT_EQ(m.Item(1, 2), "-1");
        // A value that holds the decimal character as well as a period is simply invalid, whereas
        // the foreign separator in "1;5" leads to the question about the setting.
        EXPECT_EQ(ReadError("1 1 2 0\n1.5,2 2\n"), "Invalid data value (1.5,2) for row 1, column 1");
        EXPECT_EQ(ReadError("1 1 2 0\n1;5 2\n"),
                  "; character found but decimal option set to ,\nChange decimal separation character?");
    }
}

TEST(QMTRead, LineEndsAndByteOrderMark)
{
    // The three texts are the same matrix: with a byte order mark and CRLF, with CR alone and no
    // last line end, and with LF. Comparing the comment exactly shows that neither the mark nor a
    // CR is left in it.
    for (const std::string& text : {std::string("\xEF\xBB\xBF\" c\r\n1 2 2 0\r\n1 2\r\n3 4\r\n"),
                                    std::string("\" c\r1 2 2 0\r1 2\r3 4"), std::string("\" c\n1 2 2 0\n1 2\n3 4\n")}) {
        TQMTMatrix m = Read(text);
        EXPECT_EQ(*m.Comments, Labels{"\" c"});
        EXPECT_EQ(Row(m, 2), (Labels{"3", "4"}));
    }
}

TEST(QMTRead, LetsTheInterfaceBreatheEvery200Rows)
{
    std::string text = "1 450 1 0\n";
    for (int i = 0; i < 450; ++i)
        text += "1\n";
    TextSource source(text);
    RecordingProgress progress;
    ReadQMTMatrix(source, progress);
    // The checks fall due at rows 200 and 400; the 50 rows after that do not reach another one.
    EXPECT_EQ(progress.cancelChecks, 2);
}

TEST(QMTRead, HugeCountsEndAtTheEndOfTheFileWithoutReservingMemory)
{
    // The header promises 4e18 values. Storage reserved from the counts would run out of memory
    // before the reader could notice that the first row is short, so the message shows that it
    // grows with the data.
    EXPECT_EQ(ReadError("1 2000000000 2000000000 0\n1 2\n"), "End of file reading row 1.");
    EXPECT_EQ(ReadError("1 2000000000L 2 0\na b\n"), "End of file reading row labels.");
    // With no columns there is nothing to read for any row, so the file is complete and the row
    // count is kept as given.
    TQMTMatrix empty = Read("1 2000000000 0 0\n");
    EXPECT_EQ(empty.nRows, 2000000000);
    EXPECT_EQ(empty.ItemCount(), 0u);
}

// --- writing ---------------------------------------------------------------------------------

TEST(QMTWrite, RectangularWithColumnLabels)
{
    TempFolder dir;
    Tmatrix m("Example", Tkind::Rectangular, 2, 3);
    // Each value tells its place: row 2, column 3 holds 23.5, so exchanged rows and columns would
    // show in the file.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            m.Putij(i, j, i * 10 + j + 0.5);
    m.ColLabs = std::make_unique<LabelList>(Labels{"A", "B", "C"});
    RecordingProgress progress;
    SaveMatrix(m, dir.File("m.qmt"), progress);
    EXPECT_EQ(progress.busy, 0);
    // Every item is followed by a blank, also the last one of a line, and numbers have 14 decimals
    // and a three-digit exponent. The L on the column count goes with the line of labels.
    EXPECT_EQ(ReadAll(dir.File("m.qmt")), "\" Example\n"
                                           "1 2 3L 0\n"
                                           "A B C \n"
                                           "1.15000000000000E+001 1.25000000000000E+001 1.35000000000000E+001 \n"
                                           "2.15000000000000E+001 2.25000000000000E+001 2.35000000000000E+001 \n");
}

TEST(QMTWrite, RowLabelsMissingHeaderAndPlaceholders)
{
    TempFolder dir;
    Tmatrix m("", Tkind::Rectangular, 2, 2);
    // An empty label and a label list that is too short both have to be filled in, because the
    // reader counts on one label for each row and column: they become Row_1 and Col_2. A label
    // with a blank is put in quotation marks.
    m.RowLabs = std::make_unique<LabelList>(Labels{"", "leaf 2"});
    m.ColLabs = std::make_unique<LabelList>(Labels{"x"});
    m.setNc(true);
    m.setMissing(-1.5);
    SaveMatrix(m, dir.File("m.QMT"), NoProgress());
    std::vector<std::string> lines = SplitText(ReadAll(dir.File("m.QMT")), '\n');
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\" ");
    // Setting the missing value adds its code to the header in the same exponent form as the data.
    // The capital extension of the file name is accepted too.
    EXPECT_EQ(lines[1], "1 2L 2L 1 -1.50000000000000E+000");
    EXPECT_EQ(lines[2], "Row_1 \"leaf 2\" ");
    EXPECT_EQ(lines[3], "x Col_2 ");
}

TEST(QMTWrite, LongRowsBreakAfterEveryTenthValue)
{
    TempFolder dir;
    Tmatrix m("r", Tkind::Rectangular, 1, 25);
    SaveMatrix(m, dir.File("m.qmt"), NoProgress());
    std::vector<std::string> lines = SplitText(ReadAll(dir.File("m.qmt")), '\n');
    ASSERT_EQ(lines.size(), 6u); // comment, header, 10 + 10 + 5 values, final empty piece
    EXPECT_EQ(CountItems(lines[2]), 10);
    EXPECT_EQ(CountItems(lines[3]), 10);
    EXPECT_EQ(CountItems(lines[4]), 5);
}

TEST(QMTWrite, SymmetricKindsWriteTheirTypeCodeAndLowerTriangle)
{
    TempFolder dir;
    const std::string e1 = "1.00000000000000E+000 ", e0 = "0.00000000000000E+000 ";
    struct Case {
        Tkind kind;
        char code;
    };
    // The full and the packed kind of a symmetric matrix share one type code, 3 for the s kinds
    // and 2 for the d kinds, and give the same file. Row i has i values, the diagonal included, so
    // three rows hold 1, 2 and 3 of them.
    for (Case c : {Case{Tkind::HalfsSymmetric, '3'}, Case{Tkind::sSymmetric, '3'}, Case{Tkind::dSymmetric, '2'},
                   Case{Tkind::HalfdSymmetric, '2'}}) {
        Tmatrix m("S", c.kind, 3, 3);
        for (int i = 1; i <= 3; ++i)
            m.Putij(i, i, 1.0);
        SaveMatrix(m, dir.File("s.qmt"), NoProgress());
        EXPECT_EQ(ReadAll(dir.File("s.qmt")), std::string("\" S\n") + c.code + " 3 3 0\n" + e1 + "\n" + e0 + e1 +
                                                  "\n" + e0 + e0 + e1 + "\n");
    }
}

TEST(QMTWrite, RoundTripThroughTheReaderInBothDecimalConventions)
{
    TempFolder dir;
    for (char decimal : {'.', ','}) {
        // The scope covers writing, reading and StrToFloat alike; with a different decimal
        // character in one of them the values would not come back.
        DecimalCharScope scope(decimal);
        for (unsigned seed : {1u, 2u}) {
            // Thirteen columns are more than the ten values of a line, so the reader has to join
            // two lines for each row.
            auto m = RandomMatrix(Tkind::Rectangular, 4, 13, seed);
            // The labels try what could break the quoting: a blank, quotation marks inside the
            // text, and an empty one, which comes back as its placeholder Row_4.
            m->RowLabs = std::make_unique<LabelList>(Labels{"leaf01.bmp", "two words", "say \"hi\"", ""});
            m->ColLabs = std::make_unique<LabelList>();
            for (int j = 1; j <= 13; ++j)
                m->ColLabs->push_back("PW" + std::to_string(j));
            m->setNc(true);
            m->setMissing(9999.0);
            SaveMatrix(*m, dir.File("r.qmt"), NoProgress());

            std::ifstream in(dir.File("r.qmt"), std::ios::binary);
            TextReader reader(in);
            TQMTMatrix back = ReadQMTMatrix(reader);
            ASSERT_EQ(back.nRows, 4);
            ASSERT_EQ(back.nCols, 13);
            EXPECT_EQ(*back.Comments, Labels{"\" Random"});
            EXPECT_EQ(*back.RowLabels, (Labels{"leaf01.bmp", "two words", "say \"hi\"", "Row_4"}));
            EXPECT_EQ(*back.ColLabels, *m->ColLabs);
            EXPECT_EQ(back.MissingFlag, 1);
            EXPECT_EQ(back.MissingCode, Format("%e", 9999.0));
            // With 14 decimals the rounding error is at most 5e-15 of a mantissa that is at least
            // 1, which stays below the tolerance of 1e-14.
            for (int i = 1; i <= 4; ++i)
                for (int j = 1; j <= 13; ++j) // 15 significant digits are written
                    EXPECT_THAT(StrToFloat(back.Item(i, j)), NearRel(m->Getij(i, j), 1e-14)) << i << "," << j;
        }
    }
}

TEST(QMTWrite, MatlabAndSeparatedValuesForms)
{
    TempFolder dir;
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        auto m = RandomMatrix(Tkind::Rectangular, 3, 12, 7);
        m->ColLabs = std::make_unique<LabelList>(Labels{"not", "written"});
        SaveMatrix(*m, dir.File("test 1.m"), NoProgress());
        SaveMatrix(*m, dir.File("Test 1.CSV"), NoProgress());
        std::string matlab = ReadAll(dir.File("test 1.m"));
        std::string csv = ReadAll(dir.File("Test 1.CSV"));
        // The two forms treat the file name differently: the CSV comment has it in lower case with
        // an underscore for the blank, the Matlab variable drops the blank.
        EXPECT_EQ(csv.substr(0, csv.find('\n')), "' test_1.csv");
        EXPECT_EQ(matlab.substr(0, 13), "test1.mMx = [");
        EXPECT_EQ(matlab.substr(matlab.size() - 3), "];\n");

        // With the comma as decimal character the CSV values are separated
        // by ";"; the Matlab values are separated by "," in either
        // convention, so only the period gives Matlab a text it can read.
        std::vector<std::vector<std::vector<double>>> forms;
        forms.push_back(ParseSeparated(csv, decimal == ',' ? ';' : ',', decimal, false));
        if (decimal == '.')
            forms.push_back(ParseMatlab(matlab, "test1.mMx = [", ',', decimal));
        // With the comma forms has one element, so front and back are the same and the CSV values
        // are checked twice; with the period back is the Matlab form.
        for (const auto* rows : {&forms.front(), &forms.back()}) {
            ASSERT_EQ(rows->size(), 3u);
            for (int i = 1; i <= 3; ++i) {
                // Twelve values are more than the ten after which the QMT form starts a new line,
                // and here they still have to make one row.
                ASSERT_EQ((*rows)[i - 1].size(), 12u);
                for (int j = 1; j <= 12; ++j)
                    EXPECT_THAT((*rows)[i - 1][j - 1], NearRel(m->Getij(i, j), 1e-14));
            }
        }
        // The first semicolon found is the one of the closing "];", just before the last line end,
        // so none separates values in either convention.
        EXPECT_EQ(matlab.find(';'), matlab.size() - 2);
    }
}

TEST(QMTWrite, PackedKindsWriteBothTrianglesInMatlabForm)
{
    TempFolder dir;
    Tmatrix m("S", Tkind::HalfsSymmetric, 2, 2);
    m.Putij(1, 1, 1.0);
    m.Putij(2, 1, 2.0);
    m.Putij(2, 2, 3.0);
    SaveMatrix(m, dir.File("s.m"), NoProgress());
    auto rows = ParseMatlab(ReadAll(dir.File("s.m")), "s.mMx = [", ',', '.');
    // Only the lower triangle was set; the 2 in row 1 is the element (2,1) seen from the other
    // side of the diagonal.
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{1.0, 2.0}, {2.0, 3.0}}));
}

TEST(QMTWrite, UnknownExtensionCreatesNothingAndKeepsAnExistingFile)
{
    TempFolder dir;
    Tmatrix m("x", Tkind::Rectangular, 1, 1);
    TVect v(1);
    WriteAll(dir.File("keep.txt"), "precious");
    // The extension is quoted in capitals, and for a name without one nothing follows the colon.
    // The file must be refused before it is opened for writing, or its old contents would be gone.
    EXPECT_EQ(MessageOf<EzelException>([&] { SaveMatrix(m, dir.File("keep.txt"), NoProgress()); }),
              "Invalid file type: .TXT");
    EXPECT_EQ(MessageOf<EzelException>([&] { SaveVect(v, dir.File("keep.txt"), 9, 6, NoProgress()); }),
              "Invalid file type: .TXT");
    EXPECT_EQ(MessageOf<EzelException>([&] { SaveMatrix(m, dir.File("noext"), NoProgress()); }),
              "Invalid file type: ");
    EXPECT_EQ(ReadAll(dir.File("keep.txt")), "precious");
    // The empty braces stand for the end iterator, so this counts the entries of the folder:
    // keep.txt alone, and no "noext".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(QMTWrite, VectorForms)
{
    TempFolder dir;
    TVect v(3);
    v.Puti(1, 1.5);
    v.Puti(2, -0.25);
    v.Puti(3, 100.0);
    // Width 9 and 6 decimals: 1.5 is padded with one blank, while 100.000000 needs ten characters
    // and is written in full. Without a comment the header is the first line.
    SaveVect(v, dir.File("sd.qmt"), 9, 6, NoProgress());
    EXPECT_EQ(ReadAll(dir.File("sd.qmt")), "1 3 1 0\n 1.500000 \n-0.250000 \n100.000000 \n");

    v.setComment("Standard deviations");
    // Width and decimals of 0 choose the exponent form that matrices have.
    SaveVect(v, dir.File("sd.qmt"), 0, 0, NoProgress());
    EXPECT_EQ(ReadAll(dir.File("sd.qmt")), "\" Standard deviations\n1 3 1 0\n1.50000000000000E+000 \n"
                                           "-2.50000000000000E-001 \n1.00000000000000E+002 \n");

    DecimalCharScope comma(',');
    SaveVect(v, dir.File("my sd.m"), 9, 6, NoProgress());
    // The name is written in capitals here, without its blank in Matlab form and with an
    // underscore in CSV. The closing bracket follows the last value on the same line.
    EXPECT_EQ(ReadAll(dir.File("my sd.m")), "MYSD.M=[\n 1,500000 \n-0,250000 \n100,000000  ];\n");
    SaveVect(v, dir.File("my sd.csv"), 9, 6, NoProgress());
    EXPECT_EQ(ReadAll(dir.File("my sd.csv")), "'MY_SD.CSV\n 1,500000 \n-0,250000 \n100,000000 \n");
}

TEST(QMTWrite, ReversedColumnsForm)
{
    TempFolder dir;
    Tmatrix m("Rev", Tkind::Rectangular, 2, 3);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            m.Putij(i, j, i * 10 + j);
    m.ColLabs = std::make_unique<LabelList>(Labels{"a", "b", "c"});
    // The columns run from the last to the first, with width 6 and 1 decimal. The header has no L
    // because the labels are left out, and the .txt extension that SaveMatrix refuses is accepted.
    SaveMatrixRev(m, dir.File("rev.txt"), 6, 1);
    EXPECT_EQ(ReadAll(dir.File("rev.txt")), "\" Rev\n1 2 3 0\n  13.0   12.0   11.0 \n  23.0   22.0   21.0 \n");

    m.setNc(true);
    m.setMissing(99.0);
    SaveMatrixRev(m, dir.File("rev.qmt"), 4, 0);
    // The missing code keeps its exponent form whatever width and decimals the values have.
    EXPECT_EQ(SplitText(ReadAll(dir.File("rev.qmt")), '\n')[1], "1 2 3 1 9.90000000000000E+001");

    Tmatrix s("Sym", Tkind::HalfdSymmetric, 3, 3);
    s.Putij(3, 1, 5.0);
    SaveMatrixRev(s, dir.File("sym.qmt"), 3, 0);
    // Only the columns are reversed, and the lower triangle of the result is written: place (i, j)
    // holds element (i, 4 - j). The 5 set at (3,1) therefore appears twice, in row 1 as element
    // (1,3) and at the end of row 3 as (3,1).
    EXPECT_EQ(ReadAll(dir.File("sym.qmt")), "\" Sym\n2 3 3 0\n  5 \n  0   0 \n  0   0   5 \n");
}
