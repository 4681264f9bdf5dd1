// Coordinate arrays and curve lists: checked access, rounding, copies, print.
#include "common/test_support.h"
#include "model/coords.h"
#include "model/ezel_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using korvane::test::NearRel;
using korvane::test::ReportLines;

using korvane::test::MessageOf;

namespace {


const std::string kOob = "subscript out of bounds in\n";

// The fixed fallback makes the random tests repeatable: the same seed gives the same generator
// sequence, so a failing configuration can be produced again.
unsigned Seed() { return static_cast<unsigned>(korvane::test::TestSeedOr(20240611u)); }

} // namespace

TEST(Coords, IndexErrors)
{
    Tixy ixy(2);
    Txy xy(2);
    Txyz xyz(2);
    std::int32_t ix = 0, iy = 0;
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // With two numbers in the message, the first is the point and the second the coordinate, and
    // both are shown whichever is wrong. The accessor names are shared: GetXY reports itself as
    // putXY and GetXYZ as putXYZ, Getixy uses the same "get" as Getij but with one number.
    // Searching for a message by method name can therefore mislead.
    const Case cases[] = {
        {[&] { ixy.GetXY(0); }, kOob + "TiXY.putXY: 0"},
        {[&] { ixy.PutXY(3, {}); }, kOob + "TiXY.putXY: 3"},
        {[&] { ixy.Getij(1, 3); }, kOob + "TiXY.get: 1 3"},
        {[&] { ixy.Getij(3, 1); }, kOob + "TiXY.get: 3 1"},
        {[&] { ixy.Putij(1, 0, 5); }, kOob + "TiXY.put: 1 0"},
        {[&] { ixy.Getixy(3, ix, iy); }, kOob + "TiXY.get: 3"},
        {[&] { ixy.Putixy(-1, 1, 1); }, kOob + "TiXY.put: -1"},
        {[&] { xy.GetXY(3); }, kOob + "TXY.putXY: 3"},
        {[&] { xy.PutXY(0, {}); }, kOob + "TXY.putXY: 0"},
        {[&] { xy.Getij(2, 3); }, kOob + "TXY.get: 2 3"},
        {[&] { xy.Putij(3, 1, 1.0); }, kOob + "TXY.put: 3 1"},
        {[&] { xyz.GetXYZ(3); }, kOob + "TXYZ.putXYZ: 3"},
        {[&] { xyz.PutXYZ(0, {}); }, kOob + "TXYZ.putXYZ: 0"},
        {[&] { xyz.Getij(1, 4); }, kOob + "TXYZ.get: 1 4"},
        {[&] { xyz.Putij(1, 0, 1.0); }, kOob + "TXYZ.put: 1 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message);
    // Nothing was written.
    for (int i = 1; i <= 2; ++i) {
        // The refused element writes carried values such as 5 and 1, so a write that slipped into
        // a valid point would differ from the zero default.
        EXPECT_EQ(ixy.GetXY(i), Ticoords{});
        EXPECT_EQ(xy.GetXY(i), Tcoords{});
        EXPECT_EQ(xyz.GetXYZ(i), Tcoords3{});
    }
    EXPECT_THROW(Txy(-1), EzelException);
    EXPECT_THROW(Tixy(-1), EzelException);
    EXPECT_THROW(Txyz(-3), EzelException);
}

// Coordinates are numbered 1, 2 and 3 for x, y and z. A value written by one accessor must be
// found by the others, as they work on the same points.
TEST(Coords, ElementAccessAgreesAcrossAccessors)
{
    Txyz xyz(2);
    xyz.PutXYZ(2, {1.0, 2.0, 3.0});
    EXPECT_EQ(xyz.Getij(2, 3), 3.0);
    xyz.Putij(1, 2, -4.0);
    // data() counts from zero, so point 1 is element 0.
    EXPECT_EQ(xyz.data()[0].y, -4.0);

    Tixy ixy(1);
    ixy.Putixy(1, 7, -8);
    std::int32_t x = 0, y = 0;
    ixy.Getixy(1, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -8);
    // Writing coordinate 2 replaces y and leaves x at 7.
    ixy.Putij(1, 2, 9);
    EXPECT_EQ(ixy.GetXY(1), (Ticoords{7, 9}));
}

TEST(Coords, RoundingHalvesToEven)
{
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and the sign does not matter, so
    // -2.5 gives -2. Rounding ties away from zero would give 3 and -3. The last two values are the
    // ends of the 32-bit range, which must still be accepted; the lowest is written as a
    // difference because 2147483648 does not fit an int literal.
    const std::pair<double, std::int32_t> cases[] = {{2.5, 2},   {3.5, 4},   {-2.5, -2},  {-3.5, -4},  {0.5, 0},
                                                     {1.5, 2},   {1.49, 1},  {-0.51, -1}, {7.0, 7},    {2147483647.0, 2147483647},
                                                     {-2147483648.0, -2147483647 - 1}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(RoundHalfEven(x), expected) << x;
    // NaN, infinity and values outside the 32-bit range have no result and raise EPlatformError,
    // not the EzelException used for bad indices, so a caller has to handle both.
    EXPECT_THROW(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), EPlatformError);
    EXPECT_THROW(RoundHalfEven(3e9), EPlatformError);
    EXPECT_THROW(RoundHalfEven(-std::numeric_limits<double>::infinity()), EPlatformError);
}

TEST(Coords, CopyToIntRoundsEveryCoordinate)
{
    Txy xy(3);
    xy.PutXY(1, {2.5, 3.5});
    xy.PutXY(2, {-1.2, 0.7});
    xy.PutXY(3, {10.5, -10.5});
    std::unique_ptr<Tixy> ints;
    xy.CopyToInt(ints);
    ASSERT_EQ(ints->n(), 3);
    // Both coordinates are ties: 2.5 goes down to 2 and 3.5 up to 4. In point 3, 10.5 and -10.5 go
    // to 10 and -10.
    EXPECT_EQ(ints->GetXY(1), (Ticoords{2, 4}));
    EXPECT_EQ(ints->GetXY(2), (Ticoords{-1, 1}));
    EXPECT_EQ(ints->GetXY(3), (Ticoords{10, -10}));

    // A larger destination keeps its further points.
    auto larger = std::make_unique<Tixy>(4);
    larger->PutXY(4, {9, 9});
    xy.CopyToInt(larger);
    EXPECT_EQ(larger->GetXY(1), (Ticoords{2, 4}));
    EXPECT_EQ(larger->GetXY(4), (Ticoords{9, 9}));
    // A smaller one is refused before anything is written.
    auto smaller = std::make_unique<Tixy>(2);
    // Index 3 is the source's last point. The check comes before the copying, so point 1 of the
    // smaller array is still zero.
    EXPECT_EQ(MessageOf([&] { xy.CopyToInt(smaller); }), kOob + "TiXY.putXY: 3");
    EXPECT_EQ(smaller->GetXY(1), Ticoords{});
    // A coordinate without an integer leaves the destination alone.
    xy.PutXY(2, {std::numeric_limits<double>::quiet_NaN(), 0.0});
    // Point 2 keeps (-1, 1) from the previous copy: neither the NaN nor the valid 0.0 beside it
    // was stored.
    EXPECT_THROW(xy.CopyToInt(larger), EPlatformError);
    EXPECT_EQ(larger->GetXY(2), (Ticoords{-1, 1}));
}

TEST(Coords, TxyCopyToCopiesPointsNotId)
{
    Txy xy(2);
    xy.setID("A");
    xy.PutXY(1, {1.0, 2.0});
    xy.PutXY(2, {3.0, 4.0});
    std::unique_ptr<Txy> copy;
    xy.CopyTo(copy);
    ASSERT_EQ(copy->n(), 2);
    // The ID is not copied; a caller that prints the copy under a heading has to set it.
    EXPECT_EQ(copy->ID(), "");
    EXPECT_EQ(copy->GetXY(2), (Tcoords{3.0, 4.0}));
    copy->PutXY(1, {0.0, 0.0});
    EXPECT_EQ(xy.GetXY(1), (Tcoords{1.0, 2.0}));

    auto larger = std::make_unique<Txy>(3);
    larger->PutXY(3, {7.0, 7.0});
    xy.CopyTo(larger);
    EXPECT_EQ(larger->GetXY(1), (Tcoords{1.0, 2.0}));
    EXPECT_EQ(larger->GetXY(3), (Tcoords{7.0, 7.0}));
    auto smaller = std::make_unique<Txy>(1);
    // The refusal leaves point 1 at zero, so the size is compared before any point is copied.
    EXPECT_EQ(MessageOf([&] { xy.CopyTo(smaller); }), kOob + "TXY.putXY: 2");
    EXPECT_EQ(smaller->GetXY(1), Tcoords{});

    Txyz xyz(2);
    xyz.PutXYZ(2, {1.0, 2.0, 3.0});
    std::unique_ptr<Txyz> copy3;
    xyz.CopyTo(copy3);
    EXPECT_EQ(copy3->GetXYZ(2), (Tcoords3{1.0, 2.0, 3.0}));
    auto smaller3 = std::make_unique<Txyz>(1);
    EXPECT_EQ(MessageOf([&] { xyz.CopyTo(smaller3); }), kOob + "TXYZ.putXYZ: 2");
}

TEST(Coords, NormalizeRecoversSizeOfASimilarCopy)
{
    // A configuration normalised, then scaled by k and moved, normalises back
    // to the same points with size k.
    std::mt19937 rng(Seed());
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int n : {3, 7, 20}) {
        Txy base(n);
        for (int i = 1; i <= n; ++i)
            base.PutXY(i, {u(rng), u(rng)});
        double size = 0;
        base.Normalize(size);
        // A size of zero would mean that the points were only centred, and the sum of squares
        // below could not be 1.
        ASSERT_GT(size, 0.0);
        double ss = 0, mx = 0, my = 0;
        for (int i = 0; i < n; ++i) {
            ss += base.data()[i].x * base.data()[i].x + base.data()[i].y * base.data()[i].y;
            mx += base.data()[i].x;
            my += base.data()[i].y;
        }
        // The expected 1 allows a relative tolerance. The sums of coordinates are expected to be
        // 0, where a relative tolerance has no meaning, so they use an absolute one.
        EXPECT_THAT(ss, NearRel(1.0, 1e-13));
        EXPECT_NEAR(mx, 0.0, 1e-13);
        EXPECT_NEAR(my, 0.0, 1e-13);

        // k lies between 0.5 and 5.5 and is never zero or negative. A negative factor would turn
        // the points round, and the comparison with base would fail although the size was right.
        const double k = 0.5 + std::abs(u(rng)), tx = u(rng), ty = u(rng);
        Txy moved(n);
        for (int i = 1; i <= n; ++i)
            moved.PutXY(i, {base.GetXY(i).x * k + tx, base.GetXY(i).y * k + ty});
        double movedSize = 0;
        moved.Normalize(movedSize);
        // base is centred with a sum of squares of 1, so after scaling by k and moving, the
        // centred sum is k * k and its root k: for k = 2 the size is 2. The translation drops out
        // in the centring.
        EXPECT_THAT(movedSize, NearRel(k, 1e-13));
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(moved.GetXY(i).x, base.GetXY(i).x, 1e-13);
            EXPECT_NEAR(moved.GetXY(i).y, base.GetXY(i).y, 1e-13);
        }

        Txyz xyz(n);
        for (int i = 1; i <= n; ++i)
            xyz.PutXYZ(i, {u(rng) * k + tx, u(rng), u(rng) - ty});
        // The three-coordinate version does not return a size, so the test looks at the result
        // alone: unit sum of squares and a z sum of zero.
        xyz.Normalize();
        double ss3 = 0, mz = 0;
        for (int i = 0; i < n; ++i) {
            const Tcoords3& p = xyz.data()[i];
            ss3 += p.x * p.x + p.y * p.y + p.z * p.z;
            mz += p.z;
        }
        EXPECT_THAT(ss3, NearRel(1.0, 1e-13));
        EXPECT_NEAR(mz, 0.0, 1e-13);
    }
}

TEST(Coords, NormalizeOfCoincidingPointsOnlyCentres)
{
    Txy xy(3);
    for (int i = 1; i <= 3; ++i)
        xy.PutXY(i, {2.0, -1.0});
    // It starts at -1 so that the 0 below proves Normalize assigned it. With all points equal the
    // spread is 0, and dividing by it would fill the array with NaN; the points are moved to the
    // origin and left there.
    double size = -1;
    xy.Normalize(size);
    EXPECT_EQ(size, 0.0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(xy.GetXY(i), (Tcoords{0.0, 0.0}));
    Txyz xyz(2);
    xyz.PutXYZ(1, {1, 2, 3});
    xyz.PutXYZ(2, {1, 2, 3});
    xyz.Normalize();
    EXPECT_EQ(xyz.GetXYZ(2), (Tcoords3{0, 0, 0}));

    xy.PutXY(1, {1.0, 1.0});
    // A negative factor is applied as it is, so (1, 1) becomes (-2, -2).
    xy.MultBy(-2.0);
    EXPECT_EQ(xy.GetXY(1), (Tcoords{-2.0, -2.0}));
}

TEST(Coords, PrintLayouts)
{
    Txy xy(2);
    xy.setID("A");
    xy.PutXY(1, {1.5, -2.0});
    xy.PutXY(2, {10.0, 0.25});
    ReportLines out;
    xy.print(out.proc(), 6, 2);
    // Txy prints a heading line made of dashes and its ID; Txyz and Tixy below start with the
    // first point. The index takes three characters, and each coordinate a space plus the given
    // width.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"---A", "  1   1.50  -2.00", "  2  10.00   0.25"}));

    Txyz xyz(1);
    xyz.PutXYZ(1, {1.0, 2.0, -3.0});
    ReportLines out3;
    xyz.print(out3.proc(), 5, 1);
    EXPECT_EQ(out3.lines, (std::vector<std::string>{"  1   1.0   2.0  -3.0"}));

    Tixy ixy(2);
    ixy.PutXY(1, {3, -4});
    ixy.PutXY(2, {120, 5});
    ReportLines outI;
    ixy.print(outI.proc(), 4);
    EXPECT_EQ(outI.lines, (std::vector<std::string>{"  1    3   -4", "  2  120    5"}));
    xy.print(AddProc(), 6, 2); // an unassigned procedure writes nothing
}

TEST(Coords, TixyGrowsShrinksAndCopies)
{
    Tixy ixy(3);
    for (int i = 1; i <= 3; ++i)
        ixy.PutXY(i, {i, 10 * i});
    // The argument is the change in size, not the new size: 3 + 2 = 5. Existing points stay and
    // the added ones are zero.
    ixy.IncreaseSize(2);
    ASSERT_EQ(ixy.n(), 5);
    EXPECT_EQ(ixy.GetXY(3), (Ticoords{3, 30}));
    EXPECT_EQ(ixy.GetXY(5), Ticoords{});
    // Later points move down by one, so the former point 3 is now point 2. Code deleting several
    // points by number should go from the highest down.
    ixy.DeletePoint(2);
    ASSERT_EQ(ixy.n(), 4);
    EXPECT_EQ(ixy.GetXY(2), (Ticoords{3, 30}));
    EXPECT_EQ(MessageOf([&] { ixy.DeletePoint(5); }), kOob + "TiXY.DeletePoint: 5");
    EXPECT_EQ(ixy.n(), 4);
    // Four points less five would be negative, which is refused.
    EXPECT_THROW(ixy.IncreaseSize(-5), EzelException);
    // A negative change cuts points from the end: 4 - 3 = 1 leaves the first point.
    ixy.IncreaseSize(-3);
    ASSERT_EQ(ixy.n(), 1);
    ixy.DeletePoint(1); // the only point stays
    EXPECT_EQ(ixy.n(), 1);
    EXPECT_EQ(ixy.GetXY(1), (Ticoords{1, 10}));

    // CopyTo always hands over a new array.
    auto another = std::make_unique<Tixy>(5);
    // Kept to compare addresses and not to be followed, since the array it points to is replaced
    // by the copy.
    const Tixy* before = another.get();
    ixy.CopyTo(another);
    EXPECT_EQ(another->n(), 1);
    EXPECT_NE(another.get(), before);
    EXPECT_EQ(another->GetXY(1), (Ticoords{1, 10}));
}

TEST(Coords, CurveListsCopyDeeply)
{
    TxyList curves;
    for (int c = 1; c <= 2; ++c) {
        auto curve = std::make_unique<Txy>(c + 1);
        // Curve c has c + 1 points and starts at (c + 0.5, -c - 0.5), so both the length and the
        // first point identify it.
        curve->PutXY(1, {c + 0.5, -c - 0.5});
        curves.Add(std::move(curve));
    }
    auto other = std::make_unique<TxyList>();
    // A curve of nine points that must be gone after CopyTo; if the lists were merged, the count
    // would be 3.
    other->Add(std::make_unique<Txy>(9));
    curves.CopyTo(other);
    ASSERT_EQ(other->Count(), 2); // emptied first
    EXPECT_EQ(other->Item(2).n(), 3);
    EXPECT_EQ(other->Item(2).GetXY(1), (Tcoords{2.5, -2.5}));
    other->Item(1).PutXY(1, {0, 0});
    EXPECT_EQ(curves.Item(1).GetXY(1), (Tcoords{1.5, -1.5}));

    // CopyToInt appends to what the destination holds.
    std::unique_ptr<TixyList> ints;
    curves.CopyToInt(ints);
    ASSERT_EQ(ints->Count(), 2);
    // Both curves start at the same integers, because 1.5 goes up to 2 and 2.5 down to 2.
    EXPECT_EQ(ints->Item(1).GetXY(1), (Ticoords{2, -2}));
    EXPECT_EQ(ints->Item(2).GetXY(1), (Ticoords{2, -2}));
    // The second call adds two more curves, 2 + 2 = 4. A caller wanting a replacement has to start
    // with an empty list.
    curves.CopyToInt(ints);
    EXPECT_EQ(ints->Count(), 4);

    std::unique_ptr<TixyList> intsCopy = std::make_unique<TixyList>();
    intsCopy->Add(std::make_unique<Tixy>(1));
    ints->CopyTo(intsCopy);
    // Unlike CopyToInt, this copy replaces the contents: 4 and not 5. Item 3 is the first curve of
    // the second round, hence its 2 points.
    EXPECT_EQ(intsCopy->Count(), 4);
    EXPECT_EQ(intsCopy->Item(3).n(), 2);

    EXPECT_EQ(MessageOf([&] { curves.Item(3); }), kOob + "TxyList.Items: 3");
    EXPECT_EQ(MessageOf([&] { ints->Item(0); }), kOob + "TixyList.Items: 0");
    curves.Delete(1);
    EXPECT_EQ(curves.Count(), 1);
    // The remaining curve moves up to number 1; its three points show that the second curve was
    // the one kept.
    EXPECT_EQ(curves.Item(1).n(), 3);
}
