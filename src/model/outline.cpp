/*
 * Stores an outline in one of four storages, picked by its kind at construction, and guards access
 * to it. Writers have the index checked before they raise n, so a refused write leaves n alone;
 * readers answer 0 for elements beyond n without touching the storage. The copy routines share one
 * path that checks kind and room before it writes, and the list copy builds on it to duplicate its
 * items one by one.
 */
#include "model/outline.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <algorithm>

namespace korvane {

namespace {

[[noreturn]] void OutOfBounds(const char* where, int i)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + Format("%d", i));
}

[[noreturn]] void WrongKind(const char* where)
{
    throw EzelException(std::string("Wrong outline kind in ") + where);
}

// Tests only j; the readers call it before their beyond-n shortcut, so a bad j raises even where
// the answer would have been 0.
void CheckCoordinate(const char* where, int i, int j)
{
    if (j < 1 || j > 2)
        throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + Format("%d %d", i, j));
}

} // namespace

TOutline::TOutline(int max, std::int32_t x1, std::int32_t y1, TOutlineKind kind, double xBar, double yBar)
    : max_(max), x1_(x1), y1_(y1), xBar_(xBar), yBar_(yBar), kind_(kind)
{
    // Must come before the switch: a negative max cast to size_t would ask for an enormous chain.
    if (max < 0)
        throw EzelException(Format("Invalid outline size %d", max));
    // Only the storage of this kind is created; the other pointers stay null, and the radii and
    // point accessors use that as their kind test.
    switch (kind) {
    case TOutlineKind::OutlineChain:
        chain_.assign(static_cast<std::size_t>(max), 0);
        break;
    case TOutlineKind::OutlineRadii:
        radii_ = std::make_unique<TVect>(max);
        break;
    case TOutlineKind::OutlineRadiiXY:
        radiiXY_ = std::make_unique<Tixy>(max);
        break;
    case TOutlineKind::OutlineXY:
        points_ = std::make_unique<Tixy>(max);
        break;
    }
}

// Changes only the count. Lowering n keeps the stored elements, so raising it again makes them
// readable once more.
void TOutline::setN(int n)
{
    if (n < 0 || n > max_)
        OutOfBounds("TOutline.setN", n);
    n_ = n;
}

// --- chain codes -------------------------------------------------------------------

void TOutline::add(std::uint8_t c)
{
    if (kind_ != TOutlineKind::OutlineChain)
        WrongKind("add");
    // With no capacity n_ stays 0, and the index n_ - 1 below would fall before the start of the
    // chain.
    if (max_ == 0)
        OutOfBounds("TOutline.add", 1);
    if (n_ < max_)
        ++n_;
    chain_[static_cast<std::size_t>(n_ - 1)] = c;
}

std::uint8_t TOutline::geti(int i) const
{
    if (i < 1)
        OutOfBounds("TOutline.geti", i);
    // Tested before the kind, so an outline of another kind also gives 0 here for i > n and raises
    // only for i within 1..n.
    if (i > n_)
        return 0;
    if (kind_ != TOutlineKind::OutlineChain)
        WrongKind("geti");
    return chain_[static_cast<std::size_t>(i - 1)];
}

void TOutline::Puti(int i, std::uint8_t c)
{
    if (kind_ != TOutlineKind::OutlineChain)
        WrongKind("puti");
    if (i < 1 || i > max_)
        OutOfBounds("TOutline.puti", i);
    chain_[static_cast<std::size_t>(i - 1)] = c;
    // Writing element 5 when n is 2 makes n 5; elements 3 and 4 then read as whatever the chain
    // holds, 0 if never written.
    raiseN(i);
}

// --- radii and points ----------------------------------------------------------------

double TOutline::getri(int i) const
{
    // An i below 1 falls through on purpose, so that the radii vector raises its index error
    // instead of 0 being returned.
    if (i >= 1 && i > n_)
        return 0.0;
    if (!radii_)
        WrongKind("getri");
    return radii_->geti(i);
}

void TOutline::putri(int i, double r)
{
    if (!radii_)
        WrongKind("putri");
    radii_->Puti(i, r); // beyond the capacity: the radii vector's own index error
    raiseN(i);
}

std::int32_t TOutline::getPij(int i, int j) const
{
    CheckCoordinate("TiXY.get", i, j);
    if (i >= 1 && i > n_)
        return 0;
    if (!points_)
        WrongKind("getPij");
    return points_->Getij(i, j);
}

void TOutline::putPij(int i, int j, std::int32_t x)
{
    if (!points_)
        WrongKind("putPij");
    // Stored first: if this raises, n is not moved past the valid points.
    points_->Putij(i, j, x);
    raiseN(i);
}

std::int32_t TOutline::getRij(int i, int j) const
{
    CheckCoordinate("TiXY.get", i, j);
    if (i >= 1 && i > n_)
        return 0;
    if (!radiiXY_)
        WrongKind("getRij");
    return radiiXY_->Getij(i, j);
}

void TOutline::putRij(int i, int j, std::int32_t x)
{
    if (!radiiXY_)
        WrongKind("putRij");
    radiiXY_->Putij(i, j, x);
    raiseN(i);
}

// --- copies ----------------------------------------------------------------------------

void TOutline::copyInto(std::unique_ptr<TOutline>& other, bool withClockwise) const
{
    // Copying an outline onto itself is a no-op.
    if (other.get() == this)
        return;
    if (!other)
        other = std::make_unique<TOutline>(max_, x1_, y1_, kind_, xBar_, yBar_);
    TOutline& o = *other;
    if (o.kind_ != kind_)
        WrongKind("CopyTo");
    // The room needed is n, not the source's capacity: 10 elements held in a capacity of 50 fit a
    // destination of 10.
    if (o.max_ < n_)
        OutOfBounds("TOutline.CopyTo", n_);
    const auto count = static_cast<std::size_t>(n_);
    switch (kind_) {
    case TOutlineKind::OutlineChain:
        std::copy_n(chain_.begin(), count, o.chain_.begin());
        break;
    case TOutlineKind::OutlineRadii:
        std::copy_n(radii_->data(), count, o.radii_->data());
        break;
    case TOutlineKind::OutlineRadiiXY:
        std::copy_n(radiiXY_->data(), count, o.radiiXY_->data());
        break;
    case TOutlineKind::OutlineXY:
        std::copy_n(points_->data(), count, o.points_->data());
        break;
    }
    // An existing destination keeps its own capacity, start point and centre.
    o.n_ = n_;
    o.hObj_ = hObj_;
    if (withClockwise)
        o.clockwise_ = clockwise_;
}

void TOutline::CopyTo(std::unique_ptr<TOutline>& other) const { copyInto(other, true); }

void TOutline::CreateCopy(std::unique_ptr<TOutline>& other) const { copyInto(other, false); }

// With base 10.5, a y of 3 gives 7.5 and is stored as 8, while a y of 4 gives 6.5 and is stored as
// 6. Kinds other than outline points are copied unchanged.
void TOutline::CreateCopyRefl(std::unique_ptr<TOutline>& another, double base) const
{
    // Round first: a y without an integer leaves the destination untouched.
    std::vector<std::int32_t> reflected;
    if (points_)
        for (int i = 1; i <= n_; ++i)
            reflected.push_back(RoundHalfEven(base - points_->Getij(i, 2)));
    copyInto(another, true);
    if (points_ && another.get() != this)
        for (int i = 1; i <= n_; ++i)
            another->points_->Putij(i, 2, reflected[static_cast<std::size_t>(i - 1)]);
}

void TOutline::TruncateRadii(int nNew)
{
    if (!radii_)
        WrongKind("TruncateRadii");
    if (nNew < 0)
        OutOfBounds("TOutline.TruncateRadii", nNew);
    // The new vector starts as zeros, so with n = 3 and nNew = 5 radii 4 and 5 are 0 and n becomes
    // 5. It replaces the old one only when filled; a pointer taken earlier from Radii() is then no
    // longer valid.
    auto kept = std::make_unique<TVect>(nNew);
    for (int i = 1; i <= std::min(nNew, n_); ++i)
        kept->Puti(i, radii_->geti(i));
    radii_ = std::move(kept);
    n_ = nNew;
    max_ = nNew;
}

// --- TOutlineList ----------------------------------------------------------------------

void TOutlineList::CopyTo(std::unique_ptr<TOutlineList>& other) const
{
    // Without this test, Clear() below would destroy the very items about to be copied.
    if (other.get() == this)
        return;
    if (!other)
        other = std::make_unique<TOutlineList>();
    other->Clear();
    for (const auto& item : *this) {
        // Null on each pass, so CopyTo creates a fresh outline whose ownership then moves into the
        // list.
        std::unique_ptr<TOutline> p;
        item->CopyTo(p);
        other->Add(std::move(p));
    }
}

} // namespace korvane
