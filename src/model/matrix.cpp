/*
 * Holds matrices of doubles either as a full column-major block or as a packed lower triangle, and
 * a smaller integer matrix as a full block. Element reads and writes of Tmatrix test the logical
 * size first and then ask cell() for an address, which is null when the storage has no place for
 * the pair. Bulk operations instead walk whole columns through col() or run over the raw vectors.
 * The logical size can shrink while the allocation stays, so addresses are computed with the
 * allocated row count and not with the current one. Errors are raised as EzelException.
 */
#include "model/matrix.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <algorithm>

namespace korvane {

namespace {

// Being noreturn lets the callers use the pointer or index directly after their test, since a
// failed test ends here.
[[noreturn]] void OutOfBoundsIJ(const char* where, int i, int j, const std::string& comment)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " +
                        Format("%d %d. comment = %s", i, j, comment));
}

[[noreturn]] void OutOfBoundsI(const char* where, int i)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + Format("%d", i));
}

void CheckSize(int nRows, int nCols)
{
    if (nRows < 0 || nCols < 0)
        throw EzelException(Format("Invalid matrix size %d x %d", nRows, nCols));
}

// Both factors are widened before multiplying, so a large n does not overflow int. For n = 3 the
// result is 3 * 4 / 2 = 6 cells.
std::size_t PackedLength(int n) { return static_cast<std::size_t>(n) * (static_cast<std::size_t>(n) + 1) / 2; }

} // namespace

int TkindTypeCode(Tkind kind)
{
    switch (kind) {
    case Tkind::Rectangular:
        return 1;
    case Tkind::dSymmetric:
    case Tkind::HalfdSymmetric:
        return 2;
    case Tkind::sSymmetric:
    case Tkind::HalfsSymmetric:
        return 3;
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer;
    // it counts as rectangular.
    return 1;
}

bool IsPackedKind(Tkind kind) { return kind == Tkind::HalfdSymmetric || kind == Tkind::HalfsSymmetric; }

// --- Tmatrix ---------------------------------------------------------------------

Tmatrix::Tmatrix(std::string comment, Tkind kind, int nRows, int nCols)
    : comment_(std::move(comment)), kind_(kind), packedStorage_(IsPackedKind(kind)), nRows_(nRows),
      nCols_(nCols), allocRows_(nRows), allocCols_(nCols), nn_(0)
{
    // Must come before the allocations: a negative count cast to size_t would ask for an enormous
    // vector.
    CheckSize(nRows, nCols);
    if (packedStorage_) {
        // The length follows from nRows alone; nCols has no part in the size of a triangle.
        packed_.assign(PackedLength(nRows), 0.0);
        nn_ = static_cast<int>(packed_.size());
    } else {
        full_.assign(static_cast<std::size_t>(nRows) * static_cast<std::size_t>(nCols), 0.0);
    }
}

void Tmatrix::setNRows(int nRows)
{
    // The limit is the allocation and not the current count, so a matrix that was cut down can be
    // raised again, and the hidden rows still hold their old values.
    if (nRows < 0 || nRows > allocRows_)
        throw EzelException(Format("Matrix %s cannot grow to %d rows", comment_, nRows));
    nRows_ = nRows;
}

void Tmatrix::setNCols(int nCols)
{
    if (nCols < 0 || nCols > allocCols_)
        throw EzelException(Format("Matrix %s cannot grow to %d columns", comment_, nCols));
    nCols_ = nCols;
}

const std::string& Tmatrix::RowLabel(int i) const
{
    // The index is tested against the list's own length, which may differ from nRows_.
    if (!RowLabs || i < 1 || i > static_cast<int>(RowLabs->size()))
        OutOfBoundsIJ("TMatrix.RowLabs", i, 0, comment_);
    return (*RowLabs)[static_cast<std::size_t>(i - 1)];
}

const std::string& Tmatrix::ColLabel(int j) const
{
    if (!ColLabs || j < 1 || j > static_cast<int>(ColLabs->size()))
        OutOfBoundsIJ("TMatrix.ColLabs", 0, j, comment_);
    return (*ColLabs)[static_cast<std::size_t>(j - 1)];
}

const double* Tmatrix::cell(int i, int j) const
{
    // setKind() can move the kind to the other storage family while the data stays where it was;
    // no address is valid then.
    if (IsPackedKind(kind_) != packedStorage_)
        return nullptr;
    if (packedStorage_) {
        // The larger index becomes the row, which folds the upper triangle onto the lower one. For
        // (2, 3) the pair turns into (3, 2) and pos is 3 * 2 / 2 + 1 = 4, the fifth cell.
        if (i < j)
            std::swap(i, j);
        std::size_t pos = static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 +
                          static_cast<std::size_t>(j - 1);
        return pos < packed_.size() ? &packed_[pos] : nullptr;
    }
    // Only the upper bounds are tested here; callers must have ensured i >= 1 and j >= 1. With 4
    // allocated rows, (2, 3) lies at 2 * 4 + 1 = 9, even after nRows_ was lowered.
    if (i > allocRows_ || j > allocCols_)
        return nullptr;
    return &full_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(allocRows_) +
                  static_cast<std::size_t>(i - 1)];
}

double* Tmatrix::cell(int i, int j)
{
    // Reuses the const address computation; the cast is valid because this overload runs on a
    // non-const object.
    return const_cast<double*>(static_cast<const Tmatrix*>(this)->cell(i, j));
}

double Tmatrix::Getij(int i, int j) const
{
    // The logical size is tested before the storage, so rows and columns cut off by setNRows() or
    // setNCols() raise an error although their cells still exist.
    const double* p = (i >= 1 && i <= nRows_ && j >= 1 && j <= nCols_) ? cell(i, j) : nullptr;
    if (!p)
        OutOfBoundsIJ("TMatrix.Getij", i, j, comment_);
    return *p;
}

void Tmatrix::Putij(int i, int j, double x)
{
    double* p = (i >= 1 && i <= nRows_ && j >= 1 && j <= nCols_) ? cell(i, j) : nullptr;
    if (!p)
        OutOfBoundsIJ("TMatrix.Putij", i, j, comment_);
    *p = x;
}

double Tmatrix::geti(int i) const
{
    if (i < 1 || i > nRows_)
        OutOfBoundsI("TMatrix.Geti", i);
    if (kind_ != Tkind::Rectangular)
        throw EzelException("Wrong matrix type in geti");
    // Column 1 may still be allocated after the column count was lowered to 0, hence the test
    // before cell().
    const double* p = nCols_ >= 1 ? cell(i, 1) : nullptr;
    if (!p)
        OutOfBoundsI("TMatrix.Geti", i);
    return *p;
}

void Tmatrix::Puti(int i, double x)
{
    if (i < 1 || i > nRows_)
        OutOfBoundsI("TMatrix.Puti", i);
    if (kind_ != Tkind::Rectangular)
        throw EzelException("Wrong matrix type in puti");
    double* p = nCols_ >= 1 ? cell(i, 1) : nullptr;
    if (!p)
        OutOfBoundsI("TMatrix.Puti", i);
    *p = x;
}

double* Tmatrix::col(int j)
{
    // j is held against the allocation, so a column beyond nCols_ can still be addressed here,
    // unlike in Getij().
    if (packedStorage_ || j < 1 || j > allocCols_)
        OutOfBoundsIJ("TMatrix.col", 1, j, comment_);
    return full_.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(allocRows_);
}

const double* Tmatrix::col(int j) const { return const_cast<Tmatrix*>(this)->col(j); }

std::string TableLabel(std::string label)
{
    std::replace(label.begin(), label.end(), ' ', '_');
    return label;
}

void Tmatrix::print(const AddProc& add, int width, int decimal) const
{
    if (!add)
        return;
    if (width < 3)
        width = 3;
    // A cell takes width + 1 characters, and about 75 characters of cells go on a line, but never
    // fewer than two columns. Width 8 gives 75 / 9 = 8 columns per block.
    const int perBlock = std::max(75 / (width + 1), 2);
    const int columns = kind_ == Tkind::Rectangular ? nCols_ : nRows_;
    add("");
    add(comment_);
    add("");
    const std::string blank = Format("%*s |", width, " ");
    // A label list shorter than the matrix is allowed: rows past its end show their number
    // instead.
    auto rowLead = [&](int r) {
        return RowLabs && r <= static_cast<int>(RowLabs->size()) ? Format("%*s |", width, TableLabel((*RowLabs)[static_cast<std::size_t>(r - 1)]))
                                                                 : Format("%*d |", width, r);
    };
    // Wide matrices are printed as successive blocks of columns. With 20 columns and 8 per block
    // these are 1-8, 9-16 and 17-20.
    for (int b = 1; b <= columns; b += perBlock) {
        const int e = std::min(b + perBlock - 1, columns);
        std::string header = blank;
        for (int c = b; c <= e; ++c)
            header += ColLabs && c <= static_cast<int>(ColLabs->size())
                          ? Format("%*s ", width, TableLabel((*ColLabs)[static_cast<std::size_t>(c - 1)]))
                          : Format("%*d ", width, c);
        add(header);
        add(blank + std::string(static_cast<std::size_t>((e - b + 1) * (width + 1)), '-'));
        if (kind_ == Tkind::Rectangular) {
            for (int r = 1; r <= nRows_; ++r) {
                std::string line = rowLead(r);
                for (int c = b; c <= e; ++c)
                    line += Format("%*.*f ", width, decimal, Getij(r, c));
                add(line);
            }
        } else {
            // Symmetric kinds show the lower triangle only. Rows above b have nothing in this
            // block, and each row stops at its diagonal: in block 9-16, row 10 prints columns 9
            // and 10.
            for (int r = b; r <= nRows_; ++r) {
                std::string line = rowLead(r);
                for (int c = b; c <= std::min(r, e); ++c)
                    line += Format("%*.*f ", width, decimal, Getij(r, c));
                add(line);
            }
        }
        add(" ");
    }
}

void Tmatrix::CopyTo(std::unique_ptr<Tmatrix>& dest) const
{
    // A new destination is allocated at the current logical size, without the spare rows of the
    // source. An existing one keeps its own kind, comment and logical size.
    if (!dest)
        dest = std::make_unique<Tmatrix>(comment_, kind_, nRows_, nCols_);
    Tmatrix& d = *dest;
    auto tooSmall = [&] {
        throw EzelException("Matrix copy: destination \"" + d.comment_ + "\" cannot hold \"" + comment_ + "\"");
    };
    if (!packedStorage_) {
        // Element by element into the destination's full storage.
        if (d.packedStorage_ || nRows_ > d.allocRows_ || nCols_ > d.allocCols_)
            tooSmall();
        // Copied column by column because the two allocations may have different strides.
        for (int j = 1; j <= nCols_; ++j)
            std::copy_n(col(j), nRows_, d.col(j));
        if (RowLabs)
            d.RowLabs = std::make_unique<LabelList>(*RowLabs);
        if (ColLabs)
            d.ColLabs = std::make_unique<LabelList>(*ColLabs);
        return;
    }
    if (d.kind_ == Tkind::Rectangular) {
        // Getij() mirrors the packed cells, so both triangles of the rectangle get filled. Putij()
        // checks against the destination's logical size and raises an index error if it is too
        // small.
        for (int i = 1; i <= nRows_; ++i)
            for (int j = 1; j <= nCols_; ++j)
                d.Putij(i, j, Getij(i, j));
        return;
    }
    if (!d.packedStorage_ || d.packed_.size() < packed_.size())
        tooSmall();
    // The position of a packed cell does not depend on the matrix size, so a smaller triangle fits
    // as the leading part of a larger one.
    std::copy(packed_.begin(), packed_.end(), d.packed_.begin());
}

void Tmatrix::TransposeTo(Tmatrix& dest) const
{
    // Both logical sizes must match exactly. dest has to be a different object, since writing into
    // the source would overwrite elements that are still to be read.
    if (dest.nRows() != nCols_ || dest.nCols() != nRows_)
        throw EzelException("Matrix transpose: destination \"" + dest.comment_ + "\" has the wrong size");
    for (int i = 1; i <= nRows_; ++i)
        for (int j = 1; j <= nCols_; ++j)
            dest.Putij(j, i, Getij(i, j));
}

void Tmatrix::fill(double x)
{
    // One of the two vectors is empty, so no test of the storage family is needed. The whole
    // allocation is filled, including cells beyond the logical size.
    std::fill(full_.begin(), full_.end(), x);
    std::fill(packed_.begin(), packed_.end(), x);
    nc_ = false;
}

void Tmatrix::Sum(const Tmatrix& a)
{
    if (a.kind_ != kind_ || a.nRows_ != nRows_ || a.nCols_ != nCols_ || a.packedStorage_ != packedStorage_)
        throw EzelException("Matrix sum: \"" + a.comment_ + "\" differs in kind or size from \"" + comment_ + "\"");
    if (packedStorage_) {
        for (std::size_t k = 0; k < packed_.size() && k < a.packed_.size(); ++k)
            packed_[k] += a.packed_[k];
        return;
    }
    for (int j = 1; j <= nCols_; ++j) {
        // Equal logical sizes do not imply equal strides, so each matrix locates its own column.
        double* dst = col(j);
        const double* src = a.col(j);
        for (int i = 0; i < nRows_; ++i)
            dst[i] += src[i];
    }
}

void Tmatrix::ScalarMult(double x)
{
    for (double& v : full_)
        v *= x;
    for (double& v : packed_)
        v *= x;
}

// --- TiMatrix --------------------------------------------------------------------

TiMatrix::TiMatrix(int nRows, int nCols) : nRows_(nRows), nCols_(nCols)
{
    CheckSize(nRows, nCols);
    m_.assign(static_cast<std::size_t>(nRows) * static_cast<std::size_t>(nCols), 0);
}

void TiMatrix::fill(std::int32_t x) { std::fill(m_.begin(), m_.end(), x); }

std::int32_t TiMatrix::Getij(int i, int j) const
{
    if (i < 1 || i > nRows_ || j < 1 || j > nCols_)
        throw EzelException(std::string("subscript out of bounds in\nTiMatrix.Getij: ") + Format("%d %d", i, j));
    // This class has no separate allocation size: the dimensions stay as constructed, so nRows_
    // itself is the stride. In a 2 x 3 matrix, (2, 3) lies at 2 * 2 + 1 = 5, the last cell.
    return m_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nRows_) + static_cast<std::size_t>(i - 1)];
}

void TiMatrix::Putij(int i, int j, std::int32_t x)
{
    if (i < 1 || i > nRows_ || j < 1 || j > nCols_)
        throw EzelException(std::string("subscript out of bounds in\nTiMatrix.Putij: ") + Format("%d %d", i, j));
    m_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nRows_) + static_cast<std::size_t>(i - 1)] = x;
}

} // namespace korvane
