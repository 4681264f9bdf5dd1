#pragma once
// Outlines of a specimen: a chain code, radii from a centre, integer end
// points of radii, or integer outline points.
//
// An outline is created with a capacity (the count announced in the file) and
// holds n <= capacity elements in the storage of its kind; the storage of the
// other kinds does not exist. Reading an element beyond n gives 0; writing
// element i beyond n raises n to i. Every write is checked against the
// capacity and raises EzelException rather than reaching past the storage;
// chain codes in particular have no fixed upper limit on the capacity.

#include "model/coords.h"
#include "model/owned_list.h"
#include "model/vectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane {

enum class TOutlineKind { OutlineChain, OutlineRadii, OutlineRadiiXY, OutlineXY };

class TOutline {
public:
    TOutline(int max, std::int32_t x1, std::int32_t y1, TOutlineKind kind, double xBar, double yBar);
    TOutline(const TOutline&) = delete;
    TOutline& operator=(const TOutline&) = delete;

    int n() const { return n_; }
    // The reader announces the count; 0 <= n <= capacity.
    void setN(int n);
    int capacity() const { return max_; }
    std::int32_t x1() const { return x1_; }
    std::int32_t y1() const { return y1_; }
    double xBar() const { return xBar_; }
    void setXBar(double x) { xBar_ = x; }
    double yBar() const { return yBar_; }
    void setYBar(double y) { yBar_ = y; }
    TOutlineKind kind() const { return kind_; }
    bool clockwise() const { return clockwise_; }
    void setClockwise(bool c) { clockwise_ = c; }
    // Carried along with the outline; no meaning for the data itself.
    std::int32_t hObj() const { return hObj_; }
    void setHObj(std::int32_t h) { hObj_ = h; }

    // Chain codes (0..7).
    // Appends a code; when the buffer is full the last code is overwritten.
    void add(std::uint8_t c);
    std::uint8_t geti(int i) const;
    void Puti(int i, std::uint8_t c);

    // Radii.
    double getri(int i) const;
    void putri(int i, double r);

    // Coordinate j (1 = x, 2 = y) of outline point i, and of radius end point i.
    std::int32_t getPij(int i, int j) const;
    void putPij(int i, int j, std::int32_t x);
    std::int32_t getRij(int i, int j) const;
    void putRij(int i, int j, std::int32_t x);

    // The storage of the kind, null for the other kinds (for drawing loops).
    const std::uint8_t* Chain() const { return kind_ == TOutlineKind::OutlineChain ? chain_.data() : nullptr; }
    const Tixy* Points() const { return points_.get(); }
    const TVect* Radii() const { return radii_.get(); }
    const Tixy* RadiiXY() const { return radiiXY_.get(); }

    // other is created (same capacity, start point, kind and centre) when
    // missing; clockwise, the first n elements, n and hObj are copied. An
    // existing other must be of the same kind and hold n elements.
    void CopyTo(std::unique_ptr<TOutline>& other) const;
    // As CopyTo, but clockwise is not copied: a new copy runs anticlockwise.
    void CreateCopy(std::unique_ptr<TOutline>& other) const;
    // As CopyTo, with every outline point's y replaced by base - y, rounded
    // half to even.
    void CreateCopyRefl(std::unique_ptr<TOutline>& another, double base) const;
    // Keeps the first nNew radii (0 beyond n); n and the capacity become nNew.
    void TruncateRadii(int nNew);

private:
    void copyInto(std::unique_ptr<TOutline>& other, bool withClockwise) const;
    void raiseN(int i)
    {
        if (i > n_)
            n_ = i;
    }

    int n_ = 0;
    int max_;
    std::int32_t x1_, y1_;
    double xBar_, yBar_;
    TOutlineKind kind_;
    std::vector<std::uint8_t> chain_;
    std::unique_ptr<Tixy> points_;
    std::unique_ptr<TVect> radii_;
    std::unique_ptr<Tixy> radiiXY_;
    bool clockwise_ = false;
    std::int32_t hObj_ = -1;
};

class TOutlineList : public TOwnedList<TOutline> {
public:
    TOutlineList() : TOwnedList("TOutlineList") {}
    // other is created when missing and emptied, then receives copies in order.
    void CopyTo(std::unique_ptr<TOutlineList>& other) const;
};

} // namespace korvane
