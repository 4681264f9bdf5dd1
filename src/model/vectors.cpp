/*
 * Implements the integer and floating-point vectors, indexed from 1 and fixed in size by their
 * constructors. Element access checks the index and raises EzelException, and copying relies on
 * the destination's own check. Printing sends one line per element to an AddProc.
 */
#include "model/vectors.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <algorithm>

namespace korvane {

namespace {

[[noreturn]] void OutOfBounds(const char* where, int i)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + Format("%d", i));
}

// Runs before the storage is allocated: a negative n converted to size_t would become a huge
// length.
std::size_t CheckedSize(int n)
{
    if (n < 0)
        throw EzelException(Format("Invalid vector size %d", n));
    return static_cast<std::size_t>(n);
}

} // namespace

// --- TiVect ----------------------------------------------------------------------

TiVect::TiVect(int n) : v_(CheckedSize(n), 0) {}

std::int32_t TiVect::geti(int i) const
{
    if (i < 1 || i > n())
        OutOfBounds("TiVect.geti", i);
    return v_[static_cast<std::size_t>(i - 1)];
}

void TiVect::Puti(int i, std::int32_t value)
{
    if (i < 1 || i > n())
        OutOfBounds("TiVect.puti", i);
    v_[static_cast<std::size_t>(i - 1)] = value;
}

// A longer destination keeps its tail: copying 3 elements into 5 leaves 4 and 5 as they were. A
// shorter one raises from Puti after its own elements have been overwritten.
void TiVect::CopyTo(std::unique_ptr<TiVect>& dest) const
{
    if (!dest)
        dest = std::make_unique<TiVect>(n());
    for (int i = 1; i <= n(); ++i)
        dest->Puti(i, v_[static_cast<std::size_t>(i - 1)]);
}

void TiVect::print(const AddProc& add, int width) const
{
    // Calling an empty std::function would throw, so an unassigned AddProc prints nothing.
    if (!add)
        return;
    add("");
    // The "*" takes width ahead of the value: i = 3, width 6 and value 42 give "  3     42".
    for (int i = 1; i <= n(); ++i)
        add(Format("%3d %*d", i, width, v_[static_cast<std::size_t>(i - 1)]));
}

// --- TVect -----------------------------------------------------------------------

TVect::TVect(int n) : v_(CheckedSize(n), 0.0) {}

double TVect::geti(int i) const
{
    if (i < 1 || i > n())
        OutOfBounds("TVect.geti", i);
    return v_[static_cast<std::size_t>(i - 1)];
}

void TVect::Puti(int i, double value)
{
    if (i < 1 || i > n())
        OutOfBounds("TVect.puti", i);
    v_[static_cast<std::size_t>(i - 1)] = value;
}

void TVect::Zero()
{
    std::fill(v_.begin(), v_.end(), 0.0);
    average_ = 0.0;
}

void TVect::CopyTo(std::unique_ptr<TVect>& dest) const
{
    if (!dest)
        dest = std::make_unique<TVect>(n());
    for (int i = 1; i <= n(); ++i)
        dest->Puti(i, v_[static_cast<std::size_t>(i - 1)]);
}

void TVect::ScalarMult(double f)
{
    for (double& x : v_)
        x *= f;
}

void TVect::MinMax(double& min, double& max) const
{
    // Reading through geti makes an empty vector raise before min or max is changed; the loop can
    // then start at the second element.
    min = max = geti(1);
    for (std::size_t i = 1; i < v_.size(); ++i) {
        if (v_[i] < min)
            min = v_[i];
        if (v_[i] > max)
            max = v_[i];
    }
}

// Stores the mean of the current elements. Puti and ScalarMult do not update it, so call this
// again after changing values.
void TVect::GetAverage()
{
    double sum = 0.0;
    for (double x : v_)
        sum += x;
    average_ = sum / static_cast<double>(v_.size());
}

void TVect::print(const AddProc& add, int width, int decimal) const
{
    if (!add)
        return;
    add("");
    // Width and then decimals are taken before the value; Format writes the program's decimal
    // character.
    for (int i = 1; i <= n(); ++i)
        add(Format("%3d %*.*f", i, width, decimal, v_[static_cast<std::size_t>(i - 1)]));
}

} // namespace korvane
