#pragma once
// Matrices of doubles (Tmatrix) and of integers (TiMatrix), 1-based and checked.
//
// Storage: the full kinds keep the whole matrix in column-major order (element
// (i, j) at data()[(j-1)*ld() + (i-1)]), the order in which the decompositions
// walk their columns. The two "half" kinds keep the packed lower triangle row
// by row, (1,1), (2,1), (2,2), (3,1), ...; (i, j) and (j, i) are one cell.
//
// nRows and nCols may be lowered after creation to cut a result down to its
// leading rows or columns; the allocation stays, so the storage stride ld()
// does not change. Every access -- checked or through CopyTo -- is also
// checked against the allocation, so a matrix never writes outside its storage.

#include "model/large_storage.h"
#include "model/report_lines.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

enum class Tkind { Rectangular, dSymmetric, sSymmetric, HalfdSymmetric, HalfsSymmetric };

// Type code of a kind in matrix files: 1 rectangular, 2 "d" symmetric, 3 "s" symmetric.
int TkindTypeCode(Tkind kind);
bool IsPackedKind(Tkind kind);

using LabelList = std::vector<std::string>;

// A label as a report table shows it: a blank inside it would read as two
// columns, so each blank is shown as "_". Plots and result files keep the
// label whole.
std::string TableLabel(std::string label);

class Tmatrix {
public:
    Tmatrix(std::string comment, Tkind kind, int nRows, int nCols);
    Tmatrix(const Tmatrix&) = delete;
    Tmatrix& operator=(const Tmatrix&) = delete;

    const std::string& comment() const { return comment_; }
    void setComment(std::string comment) { comment_ = std::move(comment); }
    Tkind kind() const { return kind_; }
    // Changing the kind does not change the storage family; an access that
    // the storage cannot serve raises an index error.
    void setKind(Tkind kind) { kind_ = kind; }
    int nRows() const { return nRows_; }
    int nCols() const { return nCols_; }
    // Logical size only; may not exceed the allocation.
    void setNRows(int nRows);
    void setNCols(int nCols);
    // Packed length nRows*(nRows+1)/2 at creation for the half kinds, else 0.
    int nn() const { return nn_; }
    bool nc() const { return nc_; }
    void setNc(bool nc) { nc_ = nc; }
    double Missing() const { return missing_; }
    void setMissing(double missing) { missing_ = missing; }

    // Row and column labels (label k for row or column k), null when absent.
    std::unique_ptr<LabelList> RowLabs;
    std::unique_ptr<LabelList> ColLabs;
    const std::string& RowLabel(int i) const; // checked; the list must exist
    const std::string& ColLabel(int j) const;

    double Getij(int i, int j) const;
    void Putij(int i, int j, double x);
    // Element (i, 1); kind Rectangular only.
    double geti(int i) const;
    void Puti(int i, double x);

    // Unchecked access for inner loops whose indices are proven in range.
    bool isPacked() const { return IsPackedKind(kind_) || packedStorage_; }
    int ld() const { return allocRows_; }
    double* data() { return full_.empty() ? packed_.data() : full_.data(); }
    const double* data() const { return full_.empty() ? packed_.data() : full_.data(); }
    // Start of column j of the full storage (j checked once against the allocation).
    double* col(int j);
    const double* col(int j) const;

    void print(const AddProc& add, int width, int decimal) const;
    void CopyTo(std::unique_ptr<Tmatrix>& dest) const;
    // dest must exist as nCols x nRows.
    void TransposeTo(Tmatrix& dest) const;
    void fill(double x);
    void Sum(const Tmatrix& a);
    void ScalarMult(double x);

private:
    double* cell(int i, int j);             // null when the storage cannot serve (i, j)
    const double* cell(int i, int j) const;

    std::string comment_;
    Tkind kind_;
    bool packedStorage_;
    LargeVector<double> full_;
    LargeVector<double> packed_;
    int nRows_, nCols_;
    int allocRows_, allocCols_;
    int nn_;
    bool nc_ = false;
    double missing_ = 999.0;
};

class TiMatrix {
public:
    TiMatrix(int nRows, int nCols);
    TiMatrix(const TiMatrix&) = delete;
    TiMatrix& operator=(const TiMatrix&) = delete;

    int nRows() const { return nRows_; }
    int nCols() const { return nCols_; }
    void fill(std::int32_t x);
    std::int32_t Getij(int i, int j) const;
    void Putij(int i, int j, std::int32_t x);

private:
    std::vector<std::int32_t> m_;
    int nRows_, nCols_;
};

} // namespace korvane
