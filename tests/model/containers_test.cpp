// Vectors and matrices: checked access, packed storage, report layout, copies.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "model/matrix.h"
#include "model/numfmt.h"
#include "model/vectors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace korvane;
using korvane::test::ReportLines;

using korvane::test::MessageOf;

namespace {

// The message of the EzelException that `f` raises, or "<no exception>".

// Right-aligns `s` in `width` characters, as the report's "%*" fields do.
std::string Pad(const std::string& s, int width)
{
    // The length test comes first because width - s.size() is unsigned arithmetic and would wrap
    // to a huge count for text longer than the field. Pad("7", 3) gives two spaces and the 7,
    // while Pad("1234", 3) returns the text uncut. The width must not be negative, since the cast
    // would make it enormous.
    return s.size() >= static_cast<std::size_t>(width) ? s : std::string(width - s.size(), ' ') + s;
}

// The line break is part of the message. Cases append the class, accessor and offending indices,
// and the comparison is on the whole text, so a change of spelling or spacing fails the test.
const std::string kOob = "subscript out of bounds in\n";

} // namespace

// The lambdas capture the containers by reference and run later, in the loop, so the containers
// have to be declared before the table and outlive it. They are shared by all cases, which lets
// the checks at the end detect anything a refused call left behind in them.
TEST(Containers, IndexErrorsNameClassAndAccessor)
{
    TiVect iv(3);
    TVect v(3);
    Tmatrix m("M", Tkind::Rectangular, 2, 3);
    Tmatrix half("H", Tkind::HalfdSymmetric, 3, 3);
    TiMatrix im(2, 2);
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    // Indices run from 1 to n, so for size 3 both 0 and 4 are outside. The reported names differ
    // from the C++ ones: Puti appears as puti, Tmatrix as TMatrix and its geti as Geti, and Getij
    // and Putij also add the matrix comment. A packed matrix refuses geti and Puti altogether, but
    // the index is judged first: index 0 gives the subscript message, and the kind message needs a
    // valid index such as 1.
    const Case cases[] = {
        {"TiVect geti 0", [&] { iv.geti(0); }, kOob + "TiVect.geti: 0"},
        {"TiVect geti n+1", [&] { iv.geti(4); }, kOob + "TiVect.geti: 4"},
        {"TiVect Puti", [&] { iv.Puti(4, 9); }, kOob + "TiVect.puti: 4"},
        {"TiVect Puti neg", [&] { iv.Puti(-1, 9); }, kOob + "TiVect.puti: -1"},
        {"TVect geti", [&] { v.geti(0); }, kOob + "TVect.geti: 0"},
        {"TVect Puti", [&] { v.Puti(4, 9.0); }, kOob + "TVect.puti: 4"},
        {"Getij row 0", [&] { m.Getij(0, 1); }, kOob + "TMatrix.Getij: 0 1. comment = M"},
        {"Getij row n+1", [&] { m.Getij(3, 1); }, kOob + "TMatrix.Getij: 3 1. comment = M"},
        {"Getij col n+1", [&] { m.Getij(1, 4); }, kOob + "TMatrix.Getij: 1 4. comment = M"},
        {"Putij col 0", [&] { m.Putij(2, 0, 9.0); }, kOob + "TMatrix.Putij: 2 0. comment = M"},
        {"Putij packed", [&] { half.Putij(4, 1, 9.0); }, kOob + "TMatrix.Putij: 4 1. comment = H"},
        {"Tmatrix geti", [&] { m.geti(3); }, kOob + "TMatrix.Geti: 3"},
        {"Tmatrix Puti", [&] { m.Puti(0, 9.0); }, kOob + "TMatrix.Puti: 0"},
        {"geti index before kind", [&] { half.geti(0); }, kOob + "TMatrix.Geti: 0"},
        {"Puti index before kind", [&] { half.Puti(4, 1.0); }, kOob + "TMatrix.Puti: 4"},
        {"geti wrong kind", [&] { half.geti(1); }, "Wrong matrix type in geti"},
        {"Puti wrong kind", [&] { half.Puti(1, 9.0); }, "Wrong matrix type in puti"},
        {"TiMatrix Getij", [&] { im.Getij(3, 1); }, kOob + "TiMatrix.Getij: 3 1"},
        {"TiMatrix Putij", [&] { im.Putij(1, 3, 9); }, kOob + "TiMatrix.Putij: 1 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message) << c.what;

    // A refused write changes nothing.
    for (int i = 1; i <= 3; ++i) {
        // The refused writes carried 9, so a write that had been clamped to the nearest valid
        // element would show up here as something other than the initial 0.
        EXPECT_EQ(iv.geti(i), 0);
        EXPECT_EQ(v.geti(i), 0.0);
        // The full square is read although the packed matrix holds six cells; (1, 3) reads the
        // cell of (3, 1), so both index orders are covered.
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(half.Getij(i, j), 0.0);
    }
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(m.Getij(i, j), 0.0);
}

// The size check belongs to the constructors, so a failed construction leaves no object to clean
// up. Zero is accepted and gives an empty container.
TEST(Containers, NegativeSizesAreRefused)
{
    EXPECT_THROW(TVect(-1), EzelException);
    EXPECT_THROW(TiVect(-2), EzelException);
    // One negative dimension is enough for refusal, whichever it is: here the rows, and in the
    // integer matrix below the columns.
    EXPECT_THROW(Tmatrix("x", Tkind::Rectangular, -1, 2), EzelException);
    EXPECT_THROW(TiMatrix(2, -1), EzelException);
    // Size 0 is fine.
    EXPECT_EQ(TVect(0).n(), 0);
    // With order 0 the packed cell count n(n+1)/2 is 0, so the packed kinds need no special case
    // for an empty matrix.
    Tmatrix empty("e", Tkind::HalfsSymmetric, 0, 0);
    EXPECT_EQ(empty.nn(), 0);
}

TEST(Containers, FreshMatrixState)
{
    Tmatrix m("Variables", Tkind::Rectangular, 2, 2);
    EXPECT_EQ(m.comment(), "Variables");
    // 999 is the value of Missing until setMissing is called. The CopyTo test relies on it to show
    // that a newly created destination starts from the default instead of taking the source's
    // value.
    EXPECT_EQ(m.Missing(), 999.0);
    EXPECT_FALSE(m.nc());
    EXPECT_EQ(m.RowLabs, nullptr);
    EXPECT_EQ(m.ColLabs, nullptr);
    // nn() counts packed cells, so it is 0 for a rectangular matrix even though this one has four
    // elements. Use it to size a walk over data() for the packed kinds only.
    EXPECT_EQ(m.nn(), 0);
    // Order 4 packs into 4 * 5 / 2 = 10 cells.
    EXPECT_EQ(Tmatrix("h", Tkind::HalfdSymmetric, 4, 4).nn(), 10);

    struct KindCode {
        Tkind kind;
        int code;
        bool packed;
    };
    // The type code does not tell full storage from packed: dSymmetric and HalfdSymmetric both
    // give 2, sSymmetric and HalfsSymmetric both give 3. Code that needs the layout has to ask
    // IsPackedKind as well.
    for (auto [kind, code, packed] : {KindCode{Tkind::Rectangular, 1, false}, KindCode{Tkind::dSymmetric, 2, false},
                                      KindCode{Tkind::sSymmetric, 3, false}, KindCode{Tkind::HalfdSymmetric, 2, true},
                                      KindCode{Tkind::HalfsSymmetric, 3, true}}) {
        EXPECT_EQ(TkindTypeCode(kind), code);
        EXPECT_EQ(IsPackedKind(kind), packed);
    }
}

TEST(Containers, PackedLowerTriangleRowByRow)
{
    Tmatrix h("H", Tkind::HalfsSymmetric, 3, 3);
    // Just the cells with j <= i are written, so each packed cell is set once. The value spells
    // out its address: row 3, column 2 holds 32.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j)
            h.Putij(i, j, 10.0 * i + j);
    // Cell (i, j) with i >= j sits at offset i(i-1)/2 + j - 1. For (3, 2) that is 3 + 1 = 4, where
    // the table has 32.
    const double expected[] = {11, 21, 22, 31, 32, 33};
    // This has to be an ASSERT, because the loop below reads data() through a bare pointer up to
    // offset 5 and would run past a smaller allocation.
    ASSERT_EQ(h.nn(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(h.data()[k], expected[k]) << k;
    // (i, j) and (j, i) are the same cell, for reading and for writing.
    EXPECT_EQ(h.Getij(1, 3), 31.0);
    // The address lies above the diagonal, so the write has to be redirected to (3, 2), where it
    // replaces 32.
    h.Putij(2, 3, -1.0);
    EXPECT_EQ(h.Getij(3, 2), -1.0);
}

TEST(Containers, SymmetricKindsFullVersusPacked)
{
    // Packed kinds share one cell for (1,3) and (3,1); the full symmetric kinds
    // touch exactly the element addressed.
    const std::pair<Tkind, double> cases[] = {
        {Tkind::HalfsSymmetric, 5.0}, {Tkind::HalfdSymmetric, 5.0}, {Tkind::dSymmetric, 0.0}, {Tkind::sSymmetric, 0.0}};
    // The second member of each pair is what (3, 1) reads after a write to (1, 3) alone: 5 where
    // the two addresses share a cell, and the initial 0 where a full kind keeps a separate
    // element. Callers filling a full symmetric matrix must therefore write both halves
    // themselves.
    for (auto [kind, mirrored] : cases) {
        Tmatrix m("S", kind, 3, 3);
        m.Putij(1, 3, 5.0);
        EXPECT_EQ(m.Getij(3, 1), mirrored) << TkindTypeCode(kind);
        EXPECT_EQ(m.Getij(1, 3), 5.0);
    }
}

TEST(Containers, ColumnVectorAccessOfRectangular)
{
    Tmatrix m("C", Tkind::Rectangular, 3, 2);
    // Without a column index the access goes to column 1, so geti(i) and Puti(i) are the same
    // element as (i, 1). The next lines check this in both directions.
    m.Puti(2, 7.5);
    EXPECT_EQ(m.Getij(2, 1), 7.5);
    m.Putij(3, 1, -2.0);
    EXPECT_EQ(m.geti(3), -2.0);
    // Column-major storage with stride ld().
    EXPECT_EQ(m.ld(), 3);
    m.Putij(1, 2, 4.0);
    // Row 1 of column 2 has the zero-based offset ld() * 1 + 0 = 3, the first place after the
    // three elements of column 1.
    EXPECT_EQ(m.data()[m.ld() * 1 + 0], 4.0);
    // The column number is one-based, but the result is indexed from zero, so [1] is row 2, set to
    // 7.5 above.
    EXPECT_EQ(m.col(1)[1], 7.5);
    // The column number is checked, 3 being past the two columns; what is then indexed from the
    // result is up to the caller.
    EXPECT_THROW(m.col(3), EzelException);
}

TEST(Containers, LoweringTheLogicalSize)
{
    Tmatrix m("R", Tkind::Rectangular, 3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m.Putij(i, j, 10.0 * i + j);
    // Lowering the size hides row 3 and column 3 from checked access without touching the values,
    // which the later step back up to three rows depends on.
    m.setNRows(2);
    m.setNCols(2);
    // The value 31 is still in storage, but bounds follow the lowered size, so reads and writes
    // beyond it are refused.
    EXPECT_EQ(MessageOf([&] { m.Getij(3, 1); }), kOob + "TMatrix.Getij: 3 1. comment = R");
    EXPECT_EQ(MessageOf([&] { m.Putij(1, 3, 0.0); }), kOob + "TMatrix.Putij: 1 3. comment = R");
    // The storage keeps its allocation and stride.
    EXPECT_EQ(m.ld(), 3);
    // Element (2, 2) stays at offset 3 * 1 + 1 = 4. Had the stride dropped to 2 with the row
    // count, the offset would be 3 and the read would give 12.
    EXPECT_EQ(m.Getij(2, 2), 22.0);
    // Never enlarged beyond the allocation.
    EXPECT_THROW(m.setNRows(4), EzelException);
    EXPECT_THROW(m.setNCols(4), EzelException);
    EXPECT_THROW(m.setNRows(-1), EzelException);
    m.setNRows(3); // back up to the allocation is allowed
    // Row 3 comes back with its old contents. Code that lowers and later raises the size must not
    // expect cleared rows.
    EXPECT_EQ(m.Getij(3, 2), 32.0);
    Tmatrix packed("P", Tkind::HalfsSymmetric, 3, 3);
    packed.setNCols(2);
    // Column 3 is refused although the shared cell (3, 1) lies within three rows and two columns.
    // The indices are judged as the caller gave them, not after being swapped into the lower
    // triangle.
    EXPECT_THROW(packed.Getij(1, 3), EzelException);
    EXPECT_THROW(packed.setNCols(4), EzelException);
    EXPECT_THROW(packed.setNRows(4), EzelException);

    // Printing uses the lowered size.
    m.setNRows(1);
    ReportLines out;
    m.print(out.proc(), 4, 0);
    // Seven lines are the blank, the comment, another blank, the column header, the rule, the
    // single row and the closing line. The column count is still 2 from the earlier setNCols.
    ASSERT_EQ(out.lines.size(), 7u);
    // Width 4 also applies to the row number, and with no decimals no decimal character is
    // printed. Each cell is followed by one space, including the last.
    EXPECT_EQ(out.lines[5], "   1 |  11   12 ");
}

TEST(Containers, PrintTwoByThreeWidthEightDecimalThree)
{
    Tmatrix m("My matrix", Tkind::Rectangular, 2, 3);
    const double values[2][3] = {{1.5, -2.25, 1000.0}, {0.0, 3.14159, -0.25}};
    // The table counts from zero and the matrix from one, hence the + 1 on both indices.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            m.Putij(i + 1, j + 1, values[i][j]);
    ReportLines out;
    m.print(out.proc(), 8, 3);
    // The row label takes the full width of 8, then a space and the bar. Each cell takes 8
    // characters plus one space, so three columns need a rule of 3 * 9 = 27 dashes. 3.14159 is
    // rounded to 3.142, and 1000.000 fills its field exactly.
    const std::vector<std::string> expected = {
        "",
        "My matrix",
        "",
        "         |       1        2        3 ",
        "         |---------------------------",
        "       1 |   1.500   -2.250 1000.000 ",
        "       2 |   0.000    3.142   -0.250 ",
        " ",
    };
    EXPECT_EQ(out.lines, expected);

    // The program's decimal character is used.
    DecimalCharScope comma(',');
    // Same matrix, width and decimals as before, so the separator is the one difference: 1000,000
    // still takes eight characters and the alignment does not move.
    ReportLines outComma;
    m.print(outComma.proc(), 8, 3);
    EXPECT_EQ(outComma.lines[5], "       1 |   1,500   -2,250 1000,000 ");
}

TEST(Containers, PrintColumnsPerBlock)
{
    struct Case {
        int width;
        int nCols;
        // The width the columns really get, after the minimum of 3 is applied; the lengths below
        // are computed from it and not from the requested width.
        int effectiveWidth;
        int perBlock;
    };
    // width 2 is raised to 3 (75 div 4 = 18 columns); width 40 gives 75 div 41 = 1,
    // raised to 2 columns.
    for (auto [width, nCols, effective, perBlock] :
         {Case{2, 20, 3, 18}, Case{40, 3, 40, 2}, Case{8, 9, 8, 8}, Case{3, 18, 3, 18}}) {
        // Width 8 gives 75 div 9 = 8 columns, so nine columns leave a second block with a single
        // one. Eighteen columns of width 3 fill one block exactly and must not start an empty
        // second block.
        Tmatrix m("W", Tkind::Rectangular, 1, nCols);
        ReportLines out;
        m.print(out.proc(), width, 0);
        // Division rounding up: 20 columns at 18 a block give 37 / 18 = 2 blocks, while 18 columns
        // give 35 / 18 = 1.
        const int blocks = (nCols + perBlock - 1) / perBlock;
        // Three heading lines come once; each block then adds a header, a rule, the one matrix row
        // and a closing line. The loop below finds its lines by position, so a wrong total has to
        // stop the test here.
        ASSERT_EQ(out.lines.size(), static_cast<std::size_t>(3 + blocks * 4)) << width;
        for (int b = 0; b < blocks; ++b) {
            const int first = b * perBlock + 1;
            // The last block may be shorter. In the 20-column case block 2 starts at column 19,
            // and min(18, 20 - 19 + 1) leaves 2 columns.
            const int shown = std::min(perBlock, nCols - first + 1);
            const std::string& header = out.lines[3 + 4 * b];
            // The lead is the width plus a space and the bar, and each column adds its width and a
            // space. For 18 columns of width 3 that makes 5 + 18 * 4 = 77 characters.
            EXPECT_EQ(header.size(), static_cast<std::size_t>(effective + 2 + shown * (effective + 1))) << width;
            // Columns keep their number within the whole matrix, so the second block of 20 columns
            // starts with 19 and not with 1.
            EXPECT_EQ(header.substr(effective + 2, effective + 1), Pad(std::to_string(first), effective) + " ");
            EXPECT_EQ(out.lines[3 + 4 * b + 1],
                      std::string(effective + 1, ' ') + "|" + std::string(shown * (effective + 1), '-'));
            EXPECT_EQ(out.lines[3 + 4 * b + 3], " ");
        }
    }
}

TEST(Containers, PrintEmptyMatrixAndUnassignedAdd)
{
    Tmatrix m("Nothing", Tkind::Rectangular, 0, 0);
    ReportLines out;
    m.print(out.proc(), 10, 5);
    // Without columns there are no blocks: the heading is written, but no header, rule or closing
    // line follows.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"", "Nothing", ""}));
    m.print(AddProc(), 10, 5); // does nothing
}

TEST(Containers, PrintWithLabels)
{
    Tmatrix m("Labelled", Tkind::Rectangular, 2, 2);
    m.Putij(1, 1, 1.0);
    m.Putij(2, 2, 2.0);
    // The matrix owns its labels, and setting them replaces the row and column numbers in the
    // report. The list counts from zero, so its first entry belongs to row 1.
    m.RowLabs = std::make_unique<LabelList>(LabelList{"a", "a_long_label"});
    m.ColLabs = std::make_unique<LabelList>(LabelList{"x", "y"});
    ReportLines out;
    m.print(out.proc(), 5, 1);
    // Labels are right-aligned to the width of 5 like numbers. The twelve-character label pushes
    // its own bar and cells to the right, while the header and the other row stay where they are.
    const std::vector<std::string> expected = {
        "",
        "Labelled",
        "",
        "      |    x     y ",
        "      |------------",
        "    a |  1.0   0.0 ",
        "a_long_label |  0.0   2.0 ", // longer than the width: not cut
        " ",
    };
    EXPECT_EQ(out.lines, expected);
}

TEST(Containers, PrintSymmetricShowsLowerTriangleByBlocks)
{
    // Width 30 gives two columns per block: block 1 shows rows 1..3 of columns
    // 1..2, block 2 rows 3..3 of column 3.
    Tmatrix h("Sym", Tkind::HalfsSymmetric, 3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j)
            h.Putij(i, j, 10.0 * i + j);
    ReportLines out;
    h.print(out.proc(), 30, 1);
    // The helpers rebuild the layout for width 30: a cell is 30 characters and a space, the lead
    // 31 spaces and the bar, a row label 30 characters, a space and the bar.
    auto num = [](const std::string& s) { return Pad(s, 30) + " "; };
    const std::string lead = std::string(31, ' ') + "|";
    auto row = [&](int r) { return Pad(std::to_string(r), 30) + " |"; };
    // Row r shows its columns up to r, so row 1 has one number in a two-column block. A block
    // begins at the row of its first column, because earlier rows have nothing on or below the
    // diagonal there. The rules follow the columns shown: 2 * 31 = 62 dashes, then 31.
    const std::vector<std::string> expected = {
        "",
        "Sym",
        "",
        lead + num("1") + num("2"),
        lead + std::string(62, '-'),
        row(1) + num("11.0"),
        row(2) + num("21.0") + num("22.0"),
        row(3) + num("31.0") + num("32.0"),
        " ",
        lead + num("3"),
        lead + std::string(31, '-'),
        row(3) + num("33.0"),
        " ",
    };
    EXPECT_EQ(out.lines, expected);

    // A full symmetric kind prints the same triangle, read element by element.
    Tmatrix d("Sym", Tkind::dSymmetric, 3, 3);
    // Elements above the diagonal get -1, so reading one by mistake would put -1.0 into the report
    // instead of the expected value.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            d.Putij(i, j, i >= j ? 10.0 * i + j : -1.0);
    ReportLines outD;
    d.print(outD.proc(), 30, 1);
    EXPECT_EQ(outD.lines, expected);
}

TEST(Containers, CopyToCreatesWithLabelsButNotMissingState)
{
    Tmatrix src("Source", Tkind::Rectangular, 2, 2);
    src.Putij(1, 2, 3.5);
    src.Putij(2, 1, -1.0);
    // Both settings differ from the defaults, so the later checks can tell a value that was copied
    // from one that was never set.
    src.setNc(true);
    src.setMissing(-9.0);
    src.RowLabs = std::make_unique<LabelList>(LabelList{"r1", "r2"});
    src.ColLabs = std::make_unique<LabelList>(LabelList{"c1", "c2"});

    // An empty pointer asks CopyTo to create the destination. An object already there is written
    // into instead, with other rules, as the second half of the test shows.
    std::unique_ptr<Tmatrix> dest;
    src.CopyTo(dest);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->comment(), "Source");
    EXPECT_EQ(dest->kind(), Tkind::Rectangular);
    EXPECT_EQ(dest->nRows(), 2);
    EXPECT_EQ(dest->nCols(), 2);
    EXPECT_EQ(dest->Getij(1, 2), 3.5);
    EXPECT_EQ(dest->Getij(2, 1), -1.0);
    // The created matrix has the default flag and 999, although the source has true and -9. A
    // caller that needs the missing-value state has to transfer it itself.
    EXPECT_FALSE(dest->nc());
    EXPECT_EQ(dest->Missing(), 999.0);
    ASSERT_NE(dest->RowLabs, nullptr);
    EXPECT_EQ(*dest->RowLabs, (LabelList{"r1", "r2"}));
    EXPECT_EQ(dest->ColLabel(2), "c2");
    // The labels are copies.
    (*src.RowLabs)[0] = "changed";
    EXPECT_EQ(dest->RowLabel(1), "r1");

    // An existing destination keeps its comment, nc and Missing.
    auto existing = std::make_unique<Tmatrix>("Dest", Tkind::Rectangular, 2, 2);
    existing->setNc(true);
    existing->setMissing(-1.0);
    // The values are overwritten while the destination's own comment, flag and missing value
    // survive, so an existing destination is not a full duplicate of the source.
    src.CopyTo(existing);
    EXPECT_EQ(existing->comment(), "Dest");
    EXPECT_TRUE(existing->nc());
    EXPECT_EQ(existing->Missing(), -1.0);
    EXPECT_EQ(existing->Getij(1, 2), 3.5);
}

TEST(Containers, CopyToHonoursLoweredSizeAndKeepsLargerDestination)
{
    Tmatrix src("S", Tkind::Rectangular, 3, 2);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            src.Putij(i, j, 10.0 * i + j);
    src.setNRows(2);
    std::unique_ptr<Tmatrix> dest;
    src.CopyTo(dest);
    // The new matrix is sized by the logical two rows, not by the three allocated ones.
    ASSERT_EQ(dest->nRows(), 2);
    // The source is still laid out with three rows to a column. Reading it as if it were two tall
    // would take offset 2 for (1, 2) and deliver the hidden 31 instead of 12.
    EXPECT_EQ(dest->Getij(1, 2), 12.0);
    EXPECT_EQ(dest->Getij(2, 2), 22.0);

    // A larger destination receives the leading block and keeps the rest.
    auto big = std::make_unique<Tmatrix>("B", Tkind::Rectangular, 3, 3);
    // The background of -7 marks every element the copy leaves alone. The copied block is rows 1
    // to 2 and columns 1 to 2, so (3, 1) and (1, 3) lie outside it in either direction.
    big->fill(-7.0);
    src.CopyTo(big);
    EXPECT_EQ(big->Getij(2, 1), 21.0);
    EXPECT_EQ(big->Getij(3, 1), -7.0);
    EXPECT_EQ(big->Getij(1, 3), -7.0);
}

TEST(Containers, CopyPackedSource)
{
    Tmatrix packed("P", Tkind::HalfdSymmetric, 3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j)
            packed.Putij(i, j, 10.0 * i + j);
    // The labels are set so that their absence from both destinations below shows that they were
    // skipped, not that there were none.
    packed.RowLabs = std::make_unique<LabelList>(LabelList{"a", "b", "c"});

    // Into a rectangular destination: both triangles are filled.
    auto rect = std::make_unique<Tmatrix>("R", Tkind::Rectangular, 3, 3);
    packed.CopyTo(rect);
    // Each pair of mirrored elements must hold the lower triangle's value, which is 10 * max +
    // min: both (1, 3) and (3, 1) read 31.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(rect->Getij(i, j), 10.0 * std::max(i, j) + std::min(i, j)) << i << "," << j;
    EXPECT_EQ(rect->RowLabs, nullptr); // labels are not copied from packed matrices

    // Into a new (packed) destination: the packed values.
    std::unique_ptr<Tmatrix> copy;
    // A created destination takes the kind of the source and so stays packed; the read of (1, 3)
    // is answered from the cell of (3, 1).
    packed.CopyTo(copy);
    EXPECT_EQ(copy->kind(), Tkind::HalfdSymmetric);
    EXPECT_EQ(copy->Getij(1, 3), 31.0);
    EXPECT_EQ(copy->RowLabs, nullptr);
}

TEST(Containers, CopyIntoTooSmallDestinationFailsWithoutWriting)
{
    Tmatrix src("S", Tkind::Rectangular, 3, 3);
    // Source and destination hold different constants, 1 and -5, so a single stray write is
    // visible.
    src.fill(1.0);
    struct Case {
        const char* what;
        Tkind kind;
        int nr, nc;
    };
    // The first two cases are short in one dimension each. The third has the right order but
    // packed storage: a packed source may be copied to a rectangular matrix, but a rectangular
    // source is refused by a packed one.
    for (auto [what, kind, nr, nc] : {Case{"fewer rows", Tkind::Rectangular, 2, 3}, Case{"fewer cols", Tkind::Rectangular, 3, 2},
                                      Case{"packed family", Tkind::HalfsSymmetric, 3, 3}}) {
        auto dest = std::make_unique<Tmatrix>("D", kind, nr, nc);
        dest->fill(-5.0);
        EXPECT_THROW(src.CopyTo(dest), EzelException) << what;
        // All elements are read back, so the refusal must come before the first write and not
        // partway through the copy.
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j)
                EXPECT_EQ(dest->Getij(i, j), -5.0) << what;
    }

    // Packed into a packed destination that is too small.
    Tmatrix packed("P", Tkind::HalfsSymmetric, 4, 4);
    // The source is all zeros and the destination all -5, so a partial copy of the packed cells
    // would replace the -5 with 0.
    auto small = std::make_unique<Tmatrix>("D", Tkind::HalfsSymmetric, 3, 3);
    small->fill(-5.0);
    EXPECT_THROW(packed.CopyTo(small), EzelException);
    EXPECT_EQ(small->Getij(3, 3), -5.0);
    // Packed into a rectangular destination that is too small: the
    // destination's own index error.
    auto rect = std::make_unique<Tmatrix>("D", Tkind::Rectangular, 3, 3);
    // This copy goes through the destination's Putij element by element. The message names (1, 4),
    // so column 4 of row 1 is reached before anything in row 4, and the comment shown is that of
    // the destination.
    EXPECT_EQ(MessageOf([&] { packed.CopyTo(rect); }), kOob + "TMatrix.Putij: 1 4. comment = D");
}

TEST(Containers, FillSumScalarMultAndTranspose)
{
    Tmatrix a("A", Tkind::Rectangular, 2, 3);
    // The flag is raised first because fill is expected to lower it: after a fill no element keeps
    // an earlier missing state.
    a.setNc(true);
    a.fill(2.0);
    EXPECT_FALSE(a.nc());
    Tmatrix b("B", Tkind::Rectangular, 2, 3);
    b.Putij(2, 3, 1.0);
    // Element (2, 3) goes 2 + 1 = 3, then 3 * 0.5 = 1.5; the others go 2 + 0 = 2, then 1.
    a.Sum(b);
    a.ScalarMult(0.5);
    EXPECT_EQ(a.Getij(2, 3), 1.5);
    EXPECT_EQ(a.Getij(1, 1), 1.0);
    // Both matrices have six elements, yet 3 by 2 does not match 2 by 3. An equal element count is
    // not enough.
    EXPECT_THROW(a.Sum(Tmatrix("C", Tkind::Rectangular, 3, 2)), EzelException);
    EXPECT_THROW(a.Sum(Tmatrix("C", Tkind::dSymmetric, 2, 3)), EzelException);

    Tmatrix h("H", Tkind::HalfsSymmetric, 2, 2);
    // Packed cells must be processed once each: 3 * 2 = 6, and the 1 written at (1, 2) is added to
    // the shared cell to give 7. Visiting both halves of the square would scale or add twice.
    h.fill(3.0);
    h.ScalarMult(2.0);
    Tmatrix h2("H2", Tkind::HalfsSymmetric, 2, 2);
    h2.Putij(1, 2, 1.0);
    h.Sum(h2);
    EXPECT_EQ(h.Getij(2, 1), 7.0);
    EXPECT_EQ(h.Getij(2, 2), 6.0);

    Tmatrix t("T", Tkind::Rectangular, 3, 2);
    // The destination must already have the swapped dimensions, 3 by 2 here, since TransposeTo
    // does not resize it. Element (2, 3) arrives at (3, 2).
    a.TransposeTo(t);
    EXPECT_EQ(t.Getij(3, 2), 1.5);
    Tmatrix wrong("W", Tkind::Rectangular, 2, 3);
    EXPECT_THROW(a.TransposeTo(wrong), EzelException);

    TiMatrix im(2, 3);
    im.fill(4);
    im.Putij(2, 3, -1);
    EXPECT_EQ(im.Getij(1, 1), 4);
    EXPECT_EQ(im.Getij(2, 3), -1);
    EXPECT_EQ(im.nRows(), 2);
    EXPECT_EQ(im.nCols(), 3);
}

TEST(Containers, VectorBasics)
{
    TVect v(4);
    EXPECT_EQ(v.n(), 4);
    EXPECT_EQ(v.comment(), "");
    // The average is a stored value: it stays 0 until GetAverage computes it, here (3 - 1 + 7 + 1)
    // / 4 = 2.5.
    EXPECT_EQ(v.Average(), 0.0);
    const double values[] = {3.0, -1.0, 7.0, 1.0};
    for (int i = 1; i <= 4; ++i)
        v.Puti(i, values[i - 1]);
    v.GetAverage();
    EXPECT_EQ(v.Average(), 2.5);
    // Both start at 0, which is neither the minimum nor the maximum, so each result shows that
    // MinMax assigned it.
    double lo = 0, hi = 0;
    v.MinMax(lo, hi);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 7.0);
    v.ScalarMult(2.0);
    EXPECT_EQ(v.geti(3), 14.0);
    // The elements now average 5, but the stored figure is refreshed by GetAverage and not by
    // ScalarMult. Call GetAverage again after changing elements.
    EXPECT_EQ(v.Average(), 2.5); // left as it was

    // CopyTo: values only, into a new, a longer or a shorter vector.
    v.setComment("V");
    std::unique_ptr<TVect> copy;
    v.CopyTo(copy);
    // The copy gets the scaled elements, 3 * 2 = 6 first, but neither the comment "V" nor the
    // stored average.
    EXPECT_EQ(copy->n(), 4);
    EXPECT_EQ(copy->geti(1), 6.0);
    EXPECT_EQ(copy->comment(), "");
    EXPECT_EQ(copy->Average(), 0.0);
    auto longer = std::make_unique<TVect>(5);
    longer->Puti(5, 9.0);
    v.CopyTo(longer);
    EXPECT_EQ(longer->geti(4), 2.0);
    EXPECT_EQ(longer->geti(5), 9.0);
    auto shorter = std::make_unique<TVect>(2);
    // The message names index 3, the first that a vector of two elements cannot take.
    EXPECT_EQ(MessageOf([&] { v.CopyTo(shorter); }), kOob + "TVect.puti: 3");

    v.Zero();
    // Zero also resets the stored average, which was still 2.5 at this point.
    EXPECT_EQ(v.geti(3), 0.0);
    EXPECT_EQ(v.Average(), 0.0);

    ReportLines out;
    v.Puti(2, 1.25);
    v.print(out.proc(), 6, 2);
    // A leading empty line comes first; then each line has the index in three characters, a space
    // and the value in the given width.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"", "  1   0.00", "  2   1.25", "  3   0.00", "  4   0.00"}));
}

TEST(Containers, IntegerVectorBasics)
{
    TiVect iv(3);
    iv.Puti(1, 5);
    iv.Puti(3, -12);
    std::unique_ptr<TiVect> copy;
    iv.CopyTo(copy);
    ASSERT_EQ(copy->n(), 3);
    EXPECT_EQ(copy->geti(3), -12);
    // Changing the copy and reading the source shows that the two do not share storage.
    copy->Puti(3, 0);
    EXPECT_EQ(iv.geti(3), -12); // independent
    auto shorter = std::make_unique<TiVect>(1);
    EXPECT_EQ(MessageOf([&] { iv.CopyTo(shorter); }), kOob + "TiVect.puti: 2");
    // The integer copy writes one element at a time and stops at index 2, so the 5 is already in
    // place when the error is raised. Unlike the rectangular matrix copy, a failed vector copy can
    // leave a changed destination.
    EXPECT_EQ(shorter->geti(1), 5);

    ReportLines out;
    iv.print(out.proc(), 4);
    // Element 2 was never assigned and prints its initial 0. A minus sign counts towards the width
    // of 4, so -12 has one padding space.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"", "  1    5", "  2    0", "  3  -12"}));
}
