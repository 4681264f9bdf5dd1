// Outlines: the four kinds, counts against capacity, copies.
#include "model/ezel_exception.h"
#include "model/outline.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace korvane;

using korvane::test::MessageOf;

namespace {


// Shared start of the index messages; the method name and the offending index or indices follow
// after the line break.
const std::string kOob = "subscript out of bounds in\n";

} // namespace

TEST(Outline, FreshOutline)
{
    // The first argument is the capacity, not the count: n starts at 0 although storage for four
    // radii already exists. Only the storage of the outline's own kind is allocated, so the other
    // three pointers are null.
    TOutline o(4, 3, 5, TOutlineKind::OutlineRadii, 3.5, 5.5);
    EXPECT_EQ(o.n(), 0);
    EXPECT_EQ(o.capacity(), 4);
    EXPECT_EQ(o.x1(), 3);
    EXPECT_EQ(o.y1(), 5);
    EXPECT_EQ(o.xBar(), 3.5);
    EXPECT_EQ(o.yBar(), 5.5);
    EXPECT_EQ(o.kind(), TOutlineKind::OutlineRadii);
    EXPECT_FALSE(o.clockwise());
    EXPECT_EQ(o.hObj(), -1);
    ASSERT_NE(o.Radii(), nullptr);
    EXPECT_EQ(o.Chain(), nullptr);
    EXPECT_EQ(o.Points(), nullptr);
    EXPECT_EQ(o.RadiiXY(), nullptr);
    EXPECT_THROW(TOutline(-1, 0, 0, TOutlineKind::OutlineChain, 0, 0), EzelException);
}

TEST(Outline, ChainCodes)
{
    TOutline o(3, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    o.add(1);
    o.add(2);
    o.add(3);
    // With capacity 3 and n at 3, the code 7 replaces the 3 in the last place and n stays 3.
    o.add(7); // full: the last code is overwritten
    EXPECT_EQ(o.n(), 3);
    EXPECT_EQ(o.geti(2), 2);
    EXPECT_EQ(o.geti(3), 7);

    TOutline p(5, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    // The count jumps from 0 to 4, and the skipped places 1 to 3 read as 0.
    p.Puti(4, 6); // writing beyond n raises n
    EXPECT_EQ(p.n(), 4);
    EXPECT_EQ(p.geti(1), 0);
    EXPECT_EQ(p.geti(4), 6);
    EXPECT_EQ(p.geti(5), 0); // beyond n
    // Reading is more lenient than writing: any index above n gives 0, even one above the capacity
    // of 5. Index 0 is still an error, because places count from 1.
    EXPECT_EQ(p.geti(100), 0);
    // Writing beyond the capacity is refused and changes nothing.
    EXPECT_EQ(MessageOf([&] { p.Puti(6, 1); }), kOob + "TOutline.puti: 6");
    EXPECT_EQ(MessageOf([&] { p.geti(0); }), kOob + "TOutline.geti: 0");
    EXPECT_EQ(p.n(), 4);
    TOutline empty(0, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    // With capacity 0 there is no last code to overwrite, so add must throw here instead.
    EXPECT_THROW(empty.add(1), EzelException);

    // Long chains are not limited to a fixed buffer.
    TOutline longChain(20000, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    longChain.Puti(20000, 5);
    EXPECT_EQ(longChain.n(), 20000);
    // Chain() exposes the raw array, which counts from 0, so place 20000 is element 19999.
    EXPECT_EQ(longChain.Chain()[19999], 5);
}

TEST(Outline, RadiiAndPoints)
{
    TOutline r(4, 10, 20, TOutlineKind::OutlineRadii, 10.5, 20.5);
    r.putri(2, 1.5);
    EXPECT_EQ(r.n(), 2);
    EXPECT_EQ(r.getri(2), 1.5);
    EXPECT_EQ(r.getri(3), 0.0);
    // One radius more than announced: the radii vector's index message.
    EXPECT_EQ(MessageOf([&] { r.putri(5, 1.0); }), kOob + "TVect.puti: 5");
    // The refused write must leave the count alone, so n may be raised only once the index has
    // been accepted.
    EXPECT_EQ(r.n(), 2);

    TOutline p(3, 0, 0, TOutlineKind::OutlineXY, 0, 0);
    // The first index is the point, the second its coordinate: 1 for x and 2 for y. Point 4
    // exceeds the capacity of 3 and coordinate 3 does not exist; both fail with a message giving
    // the two indices.
    p.putPij(3, 2, -7);
    EXPECT_EQ(p.n(), 3);
    EXPECT_EQ(p.getPij(3, 2), -7);
    EXPECT_EQ(p.getPij(2, 1), 0);
    EXPECT_EQ(MessageOf([&] { p.putPij(4, 1, 1); }), kOob + "TiXY.put: 4 1");
    EXPECT_EQ(MessageOf([&] { p.getPij(1, 3); }), kOob + "TiXY.get: 1 3");

    TOutline rxy(2, 0, 0, TOutlineKind::OutlineRadiiXY, 0, 0);
    rxy.putRij(1, 1, 4);
    EXPECT_EQ(rxy.n(), 1);
    EXPECT_EQ(rxy.getRij(1, 1), 4);
    EXPECT_EQ(rxy.getRij(2, 1), 0);

    // The storage of another kind does not exist.
    EXPECT_EQ(MessageOf([&] { p.putri(1, 1.0); }), "Wrong outline kind in putri");
    EXPECT_EQ(MessageOf([&] { r.Puti(1, 1); }), "Wrong outline kind in puti");
    EXPECT_EQ(MessageOf([&] { r.putRij(1, 1, 1); }), "Wrong outline kind in putRij");
    EXPECT_EQ(MessageOf([&] { rxy.getPij(1, 1); }), "Wrong outline kind in getPij");

    // The reader announces the count.
    r.setN(4);
    EXPECT_EQ(r.n(), 4);
    EXPECT_THROW(r.setN(5), EzelException);
}

TEST(Outline, CopiesAndReflection)
{
    TOutline pts(4, 1, 2, TOutlineKind::OutlineXY, 1.5, 2.5);
    pts.putPij(1, 1, 5);
    pts.putPij(1, 2, 3);
    pts.putPij(2, 2, 4);
    pts.setClockwise(true);
    pts.setHObj(17);

    std::unique_ptr<TOutline> copy;
    // An empty pointer makes CopyTo allocate the copy itself. The capacity is copied as well as
    // the count, along with the direction flag and hObj.
    pts.CopyTo(copy);
    EXPECT_EQ(copy->capacity(), 4);
    EXPECT_EQ(copy->n(), 2);
    EXPECT_EQ(copy->x1(), 1);
    EXPECT_EQ(copy->yBar(), 2.5);
    EXPECT_TRUE(copy->clockwise());
    EXPECT_EQ(copy->hObj(), 17);
    EXPECT_EQ(copy->getPij(1, 1), 5);
    // Changing the copy must not reach the source, which would happen if both shared one point
    // array.
    copy->putPij(1, 1, 0);
    EXPECT_EQ(pts.getPij(1, 1), 5);

    std::unique_ptr<TOutline> created;
    pts.CreateCopy(created);
    // Unlike CopyTo, CreateCopy does not carry over the direction flag: the source has it set, the
    // new outline does not.
    EXPECT_FALSE(created->clockwise());
    EXPECT_EQ(created->getPij(2, 2), 4);

    // y becomes base - y, rounded half to even: 10.5 - 3 = 7.5 -> 8, 10.5 - 4 = 6.5 -> 6.
    std::unique_ptr<TOutline> refl;
    pts.CreateCopyRefl(refl, 10.5);
    EXPECT_EQ(refl->getPij(1, 1), 5);
    EXPECT_EQ(refl->getPij(1, 2), 8);
    EXPECT_EQ(refl->getPij(2, 2), 6);
    EXPECT_TRUE(refl->clockwise());
    EXPECT_EQ(pts.getPij(1, 2), 3);

    // An existing copy of another kind or too small is refused.
    auto chain = std::make_unique<TOutline>(4, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    // This target has enough capacity but the wrong kind. The next has the right kind but room for
    // one point only, and its count must still be 0 after the refusal.
    EXPECT_THROW(pts.CopyTo(chain), EzelException);
    auto tiny = std::make_unique<TOutline>(1, 0, 0, TOutlineKind::OutlineXY, 0, 0);
    EXPECT_THROW(pts.CopyTo(tiny), EzelException);
    EXPECT_EQ(tiny->n(), 0);
}

TEST(Outline, TruncateRadii)
{
    TOutline r(5, 0, 0, TOutlineKind::OutlineRadii, 0, 0);
    for (int i = 1; i <= 3; ++i)
        r.putri(i, i * 1.5);
    // The argument becomes both the count and the capacity, so a call can also raise n: here it
    // goes from 3 to 4, and the added radius reads as 0.
    r.TruncateRadii(4);
    EXPECT_EQ(r.n(), 4);
    EXPECT_EQ(r.capacity(), 4);
    EXPECT_EQ(r.getri(3), 4.5);
    EXPECT_EQ(r.getri(4), 0.0);
    r.TruncateRadii(2);
    EXPECT_EQ(r.n(), 2);
    EXPECT_EQ(r.Radii()->n(), 2);
    // The vector itself was shortened to 2, so index 3, valid before, is now out of bounds.
    EXPECT_EQ(MessageOf([&] { r.putri(3, 1.0); }), kOob + "TVect.puti: 3");
    TOutline chain(2, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    EXPECT_THROW(chain.TruncateRadii(1), EzelException);
}

TEST(Outline, ListCopyIsIndependent)
{
    TOutlineList list;
    // Add returns a reference to the stored outline, so it can be filled in the same statement
    // after the list has taken ownership.
    list.Add(std::make_unique<TOutline>(2, 0, 0, TOutlineKind::OutlineChain, 0, 0)).add(3);
    list.Add(std::make_unique<TOutline>(2, 0, 0, TOutlineKind::OutlineRadii, 1, 1)).putri(1, 2.0);
    auto other = std::make_unique<TOutlineList>();
    // The target starts with an outline of its own; a count of 2 rather than 3 after CopyTo shows
    // that the old contents are replaced, not added to.
    other->Add(std::make_unique<TOutline>(1, 0, 0, TOutlineKind::OutlineXY, 0, 0));
    list.CopyTo(other);
    ASSERT_EQ(other->Count(), 2);
    EXPECT_EQ(other->Item(1).geti(1), 3);
    EXPECT_EQ(other->Item(2).kind(), TOutlineKind::OutlineRadii);
    // Writing through the copied list tests that the outlines themselves were duplicated, not just
    // the pointers to them.
    other->Item(2).putri(1, 9.0);
    EXPECT_EQ(list.Item(2).getri(1), 2.0);
}
