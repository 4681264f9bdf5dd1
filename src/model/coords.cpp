/*
 * Stores landmark points in bounds-checked arrays, integer 2-D, floating-point 2-D and
 * floating-point 3-D, and copies lists of the 2-D ones. Callers count points and columns from 1;
 * the accessors here test the index first and only then convert it to a vector position. Sizes
 * pass through one check before a vector is allocated or resized, and errors leave as exceptions.
 * Normalizing centres and scales the points in place through one template shared by both
 * floating-point types, while conversion to integers rounds each coordinate half to even.
 */
#include "model/coords.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {

namespace {

[[noreturn]] void OutOfBounds(const char* where, int i)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + Format("%d", i));
}

[[noreturn]] void OutOfBounds(const char* where, int i, int j)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + Format("%d %d", i, j));
}

// Takes a long long so that a sum of two ints can be tested before it is narrowed. The
// constructors call it in their initializers, so a negative count throws before the vector exists.
std::size_t CheckedSize(const char* what, long long n)
{
    if (n < 0 || n > std::numeric_limits<int>::max())
        throw EzelException(Format("Invalid number of points for %s: %d", what, n));
    return static_cast<std::size_t>(n);
}

// Does no checking itself: an index of 0 would wrap to a huge unsigned position, so callers must
// test the range first.
std::size_t At(int i) { return static_cast<std::size_t>(i - 1); }

// Centres the points on their mean and returns the root of the sum of squares
// of the centred coordinates. Works for both record types through the member
// pointers of their coordinates.
template <class Point, std::size_t D>
double CentreAndSize(std::vector<Point>& p, double Point::*const (&axes)[D])
{
    // Without this the mean below would divide by zero.
    if (p.empty())
        return 0.0;
    double sum = 0.0;
    // One axis at a time, with its mean complete before any coordinate is shifted. For (0,0) and
    // (6,8) the means are 3 and 4, the points become (-3,-4) and (3,4), and the sum is 18 + 32 =
    // 50, giving a size of about 7.07.
    for (auto axis : axes) {
        double mean = 0.0;
        for (const Point& q : p)
            mean += q.*axis;
        mean /= static_cast<double>(p.size());
        for (Point& q : p) {
            q.*axis -= mean;
            sum += q.*axis * q.*axis;
        }
    }
    return std::sqrt(sum);
}

// Divides the centred points by their size, unless the points coincide: the
// size is then 0 and the points stay centred, the same rule that specimens
// follow, so that a degenerate configuration never turns into not-a-numbers.
template <class Point, std::size_t D>
double NormalizePoints(std::vector<Point>& p, double Point::*const (&axes)[D])
{
    double size = CentreAndSize(p, axes);
    // The limit applies to the squared size, so sizes up to about 3.2e-8 count as zero. Writing
    // the test as a negated "greater than" also sends a not-a-number size this way, since every
    // comparison with it is false.
    if (!(size * size > 1e-15))
        return 0.0;
    for (Point& q : p)
        for (auto axis : axes)
            q.*axis /= size;
    return size;
}

// The order is the column order: Txyz::Getij and Putij pick column j as entry j - 1.
constexpr double Tcoords::*kXY[] = {&Tcoords::x, &Tcoords::y};
constexpr double Tcoords3::*kXYZ[] = {&Tcoords3::x, &Tcoords3::y, &Tcoords3::z};

} // namespace

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(double x)
{
    // nearbyint rounds in the current rounding mode, which the program never
    // changes from round-to-nearest-even.
    double r = std::nearbyint(x);
    // Tested after rounding, because converting an out-of-range double to an integer is undefined.
    // 2147483647.4 rounds to the largest value and passes, while 2147483647.5 rounds up and
    // throws. Not-a-number fails both comparisons and throws too.
    if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          r <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw EPlatformError("Invalid floating point operation");
    return static_cast<std::int32_t>(r);
}

// --- Tixy ------------------------------------------------------------------------

Tixy::Tixy(int n) : p_(CheckedSize("Tixy", n)) {}

Ticoords Tixy::GetXY(int i) const
{
    if (i < 1 || i > n())
        OutOfBounds("TiXY.putXY", i);
    return p_[At(i)];
}

void Tixy::PutXY(int i, Ticoords p)
{
    if (i < 1 || i > n())
        OutOfBounds("TiXY.putXY", i);
    p_[At(i)] = p;
}

std::int32_t Tixy::Getij(int i, int j) const
{
    if (i < 1 || i > n() || j < 1 || j > 2)
        OutOfBounds("TiXY.get", i, j);
    return j == 1 ? p_[At(i)].x : p_[At(i)].y;
}

void Tixy::Putij(int i, int j, std::int32_t value)
{
    if (i < 1 || i > n() || j < 1 || j > 2)
        OutOfBounds("TiXY.put", i, j);
    (j == 1 ? p_[At(i)].x : p_[At(i)].y) = value;
}

void Tixy::Getixy(int i, std::int32_t& x, std::int32_t& y) const
{
    if (i < 1 || i > n())
        OutOfBounds("TiXY.get", i);
    x = p_[At(i)].x;
    y = p_[At(i)].y;
}

void Tixy::Putixy(int i, std::int32_t x, std::int32_t y)
{
    if (i < 1 || i > n())
        OutOfBounds("TiXY.put", i);
    p_[At(i)] = {x, y};
}

// A negative num drops points from the end. The sum is formed in long long so it cannot overflow,
// and a result below zero throws with the array unchanged.
void Tixy::IncreaseSize(int num)
{
    p_.resize(CheckedSize("Tixy", static_cast<long long>(n()) + num));
}

// Later points move down one index. The last remaining point is kept: the call then returns
// without an error.
void Tixy::DeletePoint(int i)
{
    if (i < 1 || i > n())
        OutOfBounds("TiXY.DeletePoint", i);
    if (n() > 1)
        p_.erase(p_.begin() + static_cast<std::ptrdiff_t>(At(i)));
}

void Tixy::print(const AddProc& add, int width) const
{
    if (!add)
        return;
    for (int i = 1; i <= n(); ++i)
        add(Format("%3d %*d %*d", i, width, p_[At(i)].x, width, p_[At(i)].y));
}

// Always replaces the destination, whatever its size, unlike Txy::CopyTo, which writes into an
// existing one.
void Tixy::CopyTo(std::unique_ptr<Tixy>& another) const
{
    auto copy = std::make_unique<Tixy>(n());
    copy->p_ = p_;
    another = std::move(copy);
}

// --- Txy -------------------------------------------------------------------------

Txy::Txy(int n) : p_(CheckedSize("Txy", n)) {}

Tcoords Txy::GetXY(int i) const
{
    if (i < 1 || i > n())
        OutOfBounds("TXY.putXY", i);
    return p_[At(i)];
}

void Txy::PutXY(int i, Tcoords p)
{
    if (i < 1 || i > n())
        OutOfBounds("TXY.putXY", i);
    p_[At(i)] = p;
}

double Txy::Getij(int i, int j) const
{
    if (i < 1 || i > n() || j < 1 || j > 2)
        OutOfBounds("TXY.get", i, j);
    return j == 1 ? p_[At(i)].x : p_[At(i)].y;
}

void Txy::Putij(int i, int j, double value)
{
    if (i < 1 || i > n() || j < 1 || j > 2)
        OutOfBounds("TXY.put", i, j);
    (j == 1 ? p_[At(i)].x : p_[At(i)].y) = value;
}

void Txy::print(const AddProc& add, int width, int decimal) const
{
    if (!add)
        return;
    add("---" + id_);
    printPoints(add, width, decimal);
}

void Txy::printPoints(const AddProc& add, int width, int decimal) const
{
    if (!add)
        return;
    for (int i = 1; i <= n(); ++i)
        add(Format("%3d %*.*f %*.*f", i, width, decimal, p_[At(i)].x, width, decimal, p_[At(i)].y));
}

// Reuses an existing destination: its points beyond n() keep their values, and its identifier is
// not touched.
void Txy::CopyTo(std::unique_ptr<Txy>& other) const
{
    if (!other)
        other = std::make_unique<Txy>(n());
    if (other.get() == this)
        return;
    // Reports the first index that does not fit, before anything is written: copying 5 points into
    // 3 names index 4.
    if (other->n() < n())
        OutOfBounds("TXY.putXY", other->n() + 1);
    std::copy(p_.begin(), p_.end(), other->p_.begin());
}

void Txy::CopyToInt(std::unique_ptr<Tixy>& other) const
{
    // Round everything first, so that a value without an integer leaves the
    // destination untouched.
    std::vector<Ticoords> rounded(p_.size());
    for (std::size_t k = 0; k < p_.size(); ++k)
        rounded[k] = {RoundHalfEven(p_[k].x), RoundHalfEven(p_[k].y)};
    if (!other)
        other = std::make_unique<Tixy>(n());
    if (other->n() < n())
        OutOfBounds("TiXY.putXY", other->n() + 1);
    std::copy(rounded.begin(), rounded.end(), other->data());
}

// Scales about the origin, so the centroid of points that are not centred moves as well.
void Txy::MultBy(double s)
{
    for (Tcoords& q : p_) {
        q.x *= s;
        q.y *= s;
    }
}

// csize receives the size before scaling, or 0 when the points are empty or coincide.
void Txy::Normalize(double& csize) { csize = NormalizePoints(p_, kXY); }

// --- Txyz ------------------------------------------------------------------------

Txyz::Txyz(int n) : p_(CheckedSize("Txyz", n)) {}

Tcoords3 Txyz::GetXYZ(int i) const
{
    if (i < 1 || i > n())
        OutOfBounds("TXYZ.putXYZ", i);
    return p_[At(i)];
}

void Txyz::PutXYZ(int i, Tcoords3 p)
{
    if (i < 1 || i > n())
        OutOfBounds("TXYZ.putXYZ", i);
    p_[At(i)] = p;
}

double Txyz::Getij(int i, int j) const
{
    if (i < 1 || i > n() || j < 1 || j > 3)
        OutOfBounds("TXYZ.get", i, j);
    return p_[At(i)].*kXYZ[j - 1];
}

void Txyz::Putij(int i, int j, double value)
{
    if (i < 1 || i > n() || j < 1 || j > 3)
        OutOfBounds("TXYZ.put", i, j);
    p_[At(i)].*kXYZ[j - 1] = value;
}

void Txyz::print(const AddProc& add, int width, int decimal) const
{
    if (!add)
        return;
    for (int i = 1; i <= n(); ++i) {
        const Tcoords3& q = p_[At(i)];
        add(Format("%3d %*.*f %*.*f %*.*f", i, width, decimal, q.x, width, decimal, q.y, width, decimal, q.z));
    }
}

// Follows the same rules as Txy::CopyTo: a larger destination keeps its extra points, a smaller
// one throws.
void Txyz::CopyTo(std::unique_ptr<Txyz>& other) const
{
    if (!other)
        other = std::make_unique<Txyz>(n());
    if (other.get() == this)
        return;
    if (other->n() < n())
        OutOfBounds("TXYZ.putXYZ", other->n() + 1);
    std::copy(p_.begin(), p_.end(), other->p_.begin());
}

void Txyz::Normalize() { NormalizePoints(p_, kXYZ); }

// --- lists -----------------------------------------------------------------------

void TixyList::CopyTo(std::unique_ptr<TixyList>& other) const
{
    // Must come before Clear, which would otherwise empty the source.
    if (other.get() == this)
        return;
    if (!other)
        other = std::make_unique<TixyList>();
    other->Clear();
    for (const auto& item : *this) {
        std::unique_ptr<Tixy> p;
        item->CopyTo(p);
        other->Add(std::move(p));
    }
}

void TxyList::CopyTo(std::unique_ptr<TxyList>& other) const
{
    if (other.get() == this)
        return;
    if (!other)
        other = std::make_unique<TxyList>();
    other->Clear();
    for (const auto& item : *this) {
        std::unique_ptr<Txy> p;
        item->CopyTo(p);
        // Txy::CopyTo leaves the identifier behind, so it is carried over here.
        p->setID(item->ID());
        other->Add(std::move(p));
    }
}

// Appends to whatever other already holds, where CopyTo clears first. If a coordinate cannot be
// rounded, the exception leaves the items converted so far in the list.
void TxyList::CopyToInt(std::unique_ptr<TixyList>& other) const
{
    if (!other)
        other = std::make_unique<TixyList>();
    for (const auto& item : *this) {
        std::unique_ptr<Tixy> p;
        item->CopyToInt(p);
        other->Add(std::move(p));
    }
}

} // namespace korvane
