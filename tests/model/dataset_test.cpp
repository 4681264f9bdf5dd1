// Specimens and datasets: access, centroid and size, normalisation, copies.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "model/dataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using korvane::test::NearRel;
using korvane::test::ReportLines;

using korvane::test::MessageOf;

namespace {


const std::string kOob = "subscript out of bounds in\n";

// The fallback seed is fixed, so the random configurations are the same from run to run unless
// TestSeedOr returns another.
unsigned Seed() { return static_cast<unsigned>(korvane::test::TestSeedOr(20240611u)); }

// Builds a two-dimensional specimen with one landmark per point, in order, and hands ownership to
// the caller. Derived values such as centroid, size and extents are not computed here; a test that
// needs them calls Centroids or MinMax itself.
std::unique_ptr<TSpecimen> Specimen2D(const std::vector<Tcoords>& points)
{
    auto s = std::make_unique<TSpecimen>(static_cast<int>(points.size()), 2);
    // Points count from zero and landmarks from one, so points[k] becomes landmark k + 1.
    for (std::size_t k = 0; k < points.size(); ++k)
        s->PutXY(static_cast<int>(k + 1), points[k]);
    return s;
}

// Fills a specimen of n landmarks with coordinates between -10 and 10. The inner loop runs to
// nDims() and not to dims, because the constructor turns any dimension other than 2 into 3, and
// the loop must match what was really allocated.
std::unique_ptr<TSpecimen> Random(std::mt19937& rng, int n, int dims)
{
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    auto s = std::make_unique<TSpecimen>(n, dims);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= s->nDims(); ++j)
            s->putXY3(i, j, u(rng));
    return s;
}

} // namespace

TEST(Specimen, FreshSpecimen)
{
    TSpecimen s(4, 2);
    EXPECT_EQ(s.nLM(), 4);
    EXPECT_EQ(s.nDims(), 2);
    // Landmarks live in one of two arrays: xy for two dimensions, xyz for three. The other pointer
    // is null, so code using them directly must check the dimension first.
    ASSERT_NE(s.xy(), nullptr);
    EXPECT_EQ(s.xyz(), nullptr);
    EXPECT_EQ(s.ID(), "");
    EXPECT_EQ(s.comment(), "");
    EXPECT_EQ(s.Variables(), "");
    EXPECT_EQ(s.ImageFn(), "");
    EXPECT_EQ(s.csize(), 0.0);
    EXPECT_EQ(s.scale(), 0.0);
    EXPECT_EQ(s.OrigScale(), 0.0);
    EXPECT_EQ(s.baseX(), 0.0);
    EXPECT_EQ(s.baseY(), -1.0);
    EXPECT_EQ(s.Curves(), nullptr);
    EXPECT_EQ(s.nCurves(), 0);
    EXPECT_EQ(s.OutlineList(), nullptr);

    TSpecimen s3(2, 3);
    EXPECT_EQ(s3.nDims(), 3);
    EXPECT_EQ(s3.xy(), nullptr);
    ASSERT_NE(s3.xyz(), nullptr);
    EXPECT_EQ(TSpecimen(2, 7).nDims(), 3); // anything but 2 is 3-D

    // Without landmarks neither array exists, so Centroids and MinMax have to cope with both
    // pointers being null.
    TSpecimen none(0, 2);
    EXPECT_EQ(none.xy(), nullptr);
    EXPECT_EQ(none.xyz(), nullptr);
    none.Centroids(); // nothing to do
    none.MinMax();
    EXPECT_THROW(TSpecimen(-1, 2), EzelException);
}

TEST(Specimen, IndexErrors)
{
    TSpecimen s(3, 2);
    // One curve of two points, so curve 2 and point 3 are the first invalid numbers for the curve
    // accessors.
    s.CreateCurve(2);
    TSpecimen s3(3, 3);
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // A wrong dimension is reported as an index error: GetXY(1) fails on the three-dimensional
    // specimen although landmark 1 exists. The curve messages list curve, point and, where given,
    // coordinate, in that order.
    const Case cases[] = {
        {[&] { s.GetXY(0); }, kOob + "TSpecimen.getXY: 0"},
        {[&] { s.GetXY(4); }, kOob + "TSpecimen.getXY: 4"},
        {[&] { s3.GetXY(1); }, kOob + "TSpecimen.getXY: 1"}, // not 2-D
        {[&] { s.PutXY(4, {}); }, kOob + "TSpecimen.putXY: 4"},
        {[&] { s3.PutXY(1, {}); }, kOob + "TSpecimen.putXY: 1"},
        {[&] { s.GetXYc(-2); }, kOob + "TSpecimen.GetXYc: -2"},
        {[&] { s.getXY3(1, 3); }, kOob + "TSpecimen.GetXY3: 1 3"},
        {[&] { s3.getXY3(4, 1); }, kOob + "TSpecimen.GetXY3: 4 1"},
        {[&] { s3.putXY3(1, 4, 0.0); }, kOob + "TSpecimen.putXY3: 1 4"},
        {[&] { s.GetNcurvesI(2); }, kOob + "TSpecimen.GetNcurves: 2"},
        {[&] { s.getCXY(1, 3); }, kOob + "TSpecimen.GetCXY: 1 3"},
        {[&] { s.getCXY(2, 1); }, kOob + "TSpecimen.GetCXY: 2 1"},
        {[&] { s.putCXY(1, 0, {}); }, kOob + "TSpecimen.PutCXY: 1 0"},
        {[&] { s.GetCxy3(1, 1, 3); }, kOob + "TSpecimen.GetCXY3: 1 1 3"},
        {[&] { s.PutCxy3(1, 3, 1, 0.0); }, kOob + "TSpecimen.PutCXY3: 1 3 1"},
        {[&] { s3.getCXY(1, 1); }, kOob + "TSpecimen.GetCXY: 1 1"}, // no curves
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(s.GetXY(i), Tcoords{});
}

TEST(Specimen, CurveCountWithoutCurves)
{
    TSpecimen s(3, 2);
    // No curve list exists yet at this point. The question is answered with the ordinary index
    // error and not by following a null pointer.
    EXPECT_EQ(MessageOf([&] { s.GetNcurvesI(1); }), "subscript out of bounds in\nTSpecimen.GetNcurves: 1");
}

TEST(Specimen, AccessorsAgree)
{
    TSpecimen s(2, 2);
    s.PutXY(2, {3.0, 4.0});
    EXPECT_EQ(s.getXY3(2, 2), 4.0);
    s.putXY3(1, 1, -1.0);
    EXPECT_EQ(s.GetXYc(1), (Tcoords{-1.0, 0.0}));
    EXPECT_EQ(s.xy()->data()[1].x, 3.0);

    // CreateCurve returns a reference to the curve held by the specimen, so what putCXY writes
    // below is visible through it.
    Txy& curve = s.CreateCurve(3);
    EXPECT_EQ(s.nCurves(), 1);
    EXPECT_EQ(s.GetNcurvesI(1), 3);
    s.putCXY(1, 2, {5.0, 6.0});
    EXPECT_EQ(curve.GetXY(2), (Tcoords{5.0, 6.0}));
    // The arguments are curve, point and coordinate: this sets y of point 3 on curve 1, so the
    // whole point reads (0, 7).
    s.PutCxy3(1, 3, 2, 7.0);
    EXPECT_EQ(s.GetCxy3(1, 3, 2), 7.0);
    EXPECT_EQ(s.getCXY(1, 3), (Tcoords{0.0, 7.0}));
    s.CreateCurve(1);
    EXPECT_EQ(s.nCurves(), 2);
    EXPECT_EQ(s.GetNcurvesI(2), 1);

    TSpecimen s3(1, 3);
    s3.putXY3(1, 3, 2.5);
    EXPECT_EQ(s3.xyz()->GetXYZ(1), (Tcoords3{0.0, 0.0, 2.5}));
}

TEST(Specimen, FourLandmarkNormalisation)
{
    auto s = Specimen2D({{6, 5}, {4, 5}, {5, 6}, {5, 4}});
    s->setScale(0.3);
    // The means are (6 + 4 + 5 + 5) / 4 = 5 for x and (5 + 5 + 6 + 4) / 4 = 5 for y. Each landmark
    // is at distance 1 from (5, 5), so the squares sum to 4 and the centroid size is 2.
    s->Centroids();
    EXPECT_EQ(s->Centroid(), (Tcoords3{5, 5, 0}));
    EXPECT_EQ(s->MeanX(), 5.0);
    EXPECT_DOUBLE_EQ(s->csize(), 2.0);

    s->Normalize();
    // Each landmark is centred and divided by the size: (6 - 5) / 2 = 0.5 for the first x.
    const Tcoords expected[] = {{0.5, 0}, {-0.5, 0}, {0, 0.5}, {0, -0.5}};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_DOUBLE_EQ(s->GetXY(i).x, expected[i - 1].x) << i;
        EXPECT_DOUBLE_EQ(s->GetXY(i).y, expected[i - 1].y) << i;
    }
    EXPECT_EQ(s->Centroid(), Tcoords3{});
    EXPECT_EQ(s->csize(), 1.0);
    // The extents are right without a call to MinMax, so Normalize brings them up to date itself.
    EXPECT_DOUBLE_EQ(s->xMin(), -0.5);
    EXPECT_DOUBLE_EQ(s->xMax(), 0.5);
    EXPECT_DOUBLE_EQ(s->yMin(), -0.5);
    EXPECT_DOUBLE_EQ(s->yMax(), 0.5);
    // The scale of 0.3 no longer fits the changed coordinates and is reset to 0. SaveOrigScale has
    // to be called before Normalize if it is to be recovered.
    EXPECT_EQ(s->scale(), 0.0);
}

TEST(Specimen, CoincidentLandmarksAreOnlyCentred)
{
    auto s = Specimen2D({{3, -2}, {3, -2}, {3, -2}});
    s->Centroids();
    EXPECT_EQ(s->csize(), 0.0);
    s->Normalize();
    // The size stays 0 here, whereas normalising any spread configuration sets it to 1. Callers
    // can tell a collapsed specimen by this.
    EXPECT_EQ(s->csize(), 0.0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(s->GetXY(i), (Tcoords{0, 0}));
    EXPECT_EQ(s->xMax(), 0.0);

    // A spread whose sum of squares is not above 1e-15 counts as a point.
    auto tiny = Specimen2D({{1.0, 1.0}, {1.0 + 2e-8, 1.0}, {1.0, 1.0}});
    tiny->Centroids();
    EXPECT_EQ(tiny->csize(), 0.0);
    // And RestoreOrigScale of a collapsed configuration stays finite.
    tiny->RestoreOrigScale();
    EXPECT_TRUE(std::isfinite(tiny->GetXY(2).x));
}

TEST(Specimen, CentroidSizeIsInvariantUnderRigidMotion)
{
    std::mt19937 rng(Seed());
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int dims : {2, 3}) {
        auto s = Random(rng, 9, dims);
        s->Centroids();
        const double size = s->csize();
        const Tcoords3 c = s->Centroid();
        // Rotate about z and translate, then scale by k: size times k,
        // centroid moved with the points.
        const double a = u(rng) * 3.0, k = 2.0 + u(rng), t[3] = {u(rng), u(rng), u(rng)};
        auto moved = std::make_unique<TSpecimen>(9, dims);
        for (int i = 1; i <= 9; ++i) {
            const double x = s->getXY3(i, 1), y = s->getXY3(i, 2);
            moved->putXY3(i, 1, k * (std::cos(a) * x - std::sin(a) * y) + t[0]);
            moved->putXY3(i, 2, k * (std::sin(a) * x + std::cos(a) * y) + t[1]);
            if (dims == 3)
                moved->putXY3(i, 3, k * s->getXY3(i, 3) + t[2]);
        }
        moved->Centroids();
        EXPECT_THAT(moved->csize(), NearRel(k * size, 1e-12)) << dims;
        // The expected centroid is the same rotation, scaling and shift applied to the old
        // centroid, since the mean of transformed points is the transformed mean.
        EXPECT_THAT(moved->Centroid().x, NearRel(k * (std::cos(a) * c.x - std::sin(a) * c.y) + t[0], 1e-12));
        if (dims == 3) {
            EXPECT_THAT(moved->Centroid().z, NearRel(k * c.z + t[2], 1e-12));
        }

        moved->Normalize();
        EXPECT_EQ(moved->csize(), 1.0);
        double ss = 0;
        for (int i = 1; i <= 9; ++i)
            for (int j = 1; j <= dims; ++j)
                ss += moved->getXY3(i, j) * moved->getXY3(i, j);
        EXPECT_THAT(ss, NearRel(1.0, 1e-12));
        // Normalize sets the centroid to zero by itself, so it is recomputed from the coordinates;
        // otherwise the check would read back the assigned value. In two dimensions the z
        // component is 0 anyway.
        moved->Centroids();
        EXPECT_NEAR(moved->Centroid().x, 0.0, 1e-12);
        EXPECT_NEAR(moved->Centroid().z, 0.0, 1e-12);
    }
}

TEST(Specimen, CenterMovesLandmarksNotCurves)
{
    auto s = Specimen2D({{1, 1}, {3, 1}, {2, 4}});
    s->CreateCurve(1).PutXY(1, {10, 10});
    // Center works without a prior call to Centroids: the mean is (2, 2), which moves (1, 1) to
    // (-1, -1). The curve stays at (10, 10), so curves and landmarks no longer share a frame
    // afterwards.
    s->Center();
    EXPECT_EQ(s->Centroid(), Tcoords3{});
    EXPECT_DOUBLE_EQ(s->GetXY(1).x, -1.0);
    EXPECT_DOUBLE_EQ(s->GetXY(1).y, -1.0);
    EXPECT_EQ(s->getCXY(1, 1), (Tcoords{10, 10}));
}

TEST(Specimen, MinMaxTakesInCurvePoints)
{
    auto s = Specimen2D({{1, 2}, {-3, 5}, {4, -1}});
    s->MinMax();
    EXPECT_EQ(s->xMin(), -3.0);
    EXPECT_EQ(s->xMax(), 4.0);
    EXPECT_EQ(s->yMin(), -1.0);
    EXPECT_EQ(s->yMax(), 5.0);
    Txy& c = s->CreateCurve(2);
    c.PutXY(1, {-7, 0});
    c.PutXY(2, {0, 9});
    // After the second call -7 and 9 come from the curve, while the largest x is still the
    // landmark's 4.
    s->MinMax();
    EXPECT_EQ(s->xMin(), -7.0);
    EXPECT_EQ(s->yMax(), 9.0);
    EXPECT_EQ(s->xMax(), 4.0);

    TSpecimen s3(2, 3);
    s3.xyz()->PutXYZ(1, {1, 2, -3});
    s3.xyz()->PutXYZ(2, {0, 5, 8});
    s3.MinMax();
    EXPECT_EQ(s3.zMin(), -3.0);
    EXPECT_EQ(s3.zMax(), 8.0);
    EXPECT_EQ(s3.yMin(), 2.0);
}

TEST(Specimen, MultScalesCoordinatesSizeAndPlaneExtent)
{
    TSpecimen s(2, 3);
    s.xyz()->PutXYZ(1, {1, 2, 3});
    s.xyz()->PutXYZ(2, {-1, 0, 1});
    s.Centroids();
    s.MinMax();
    const double size = s.csize();
    const Tcoords3 centroid = s.Centroid();
    // Coordinates, size and the x and y extents are multiplied in place. The centroid keeps its
    // old value, and zMax stays at 3 although z now reaches 6, so a caller needing either has to
    // run Centroids or MinMax again.
    s.Mult(2.0);
    EXPECT_EQ(s.xyz()->GetXYZ(1), (Tcoords3{2, 4, 6}));
    EXPECT_DOUBLE_EQ(s.csize(), 2.0 * size);
    EXPECT_EQ(s.xMin(), -2.0);
    EXPECT_EQ(s.yMax(), 4.0);
    EXPECT_EQ(s.zMax(), 3.0); // the z extent is not scaled
    EXPECT_EQ(s.Centroid(), centroid);
}

TEST(Specimen, SumDiffAndMismatch)
{
    auto a = Specimen2D({{0, 0}, {1, 0}, {0, 1}, {2, 2}});
    std::unique_ptr<TSpecimen> b;
    a->CopyTo(b);
    EXPECT_EQ(a->Diff(*a), 0.0);
    for (int i = 1; i <= 4; ++i)
        b->PutXY(i, {b->GetXY(i).x + 1.0, b->GetXY(i).y});
    // Diff adds up squared coordinate differences and takes no root or mean: four landmarks
    // shifted by 1 in x give 4 * 1 = 4.
    EXPECT_EQ(a->Diff(*b), 4.0); // nLM
    b->Sum(*a);
    EXPECT_EQ(b->GetXY(4), (Tcoords{5, 4}));

    // Specimens of other sizes raise the coordinate arrays' index messages.
    auto c = Specimen2D({{0, 0}, {1, 0}, {0, 1}});
    // The number is the first landmark one side lacks. It is 4 whichever of the two specimens is
    // the shorter one, for Sum, Diff and Copy alike.
    EXPECT_EQ(MessageOf([&] { a->Sum(*c); }), kOob + "TXY.putXY: 4");
    EXPECT_EQ(MessageOf([&] { c->Diff(*a); }), kOob + "TXY.putXY: 4");
    EXPECT_EQ(MessageOf([&] { a->Copy(*c); }), kOob + "TXY.putXY: 4");
    TSpecimen d3(4, 3);
    EXPECT_THROW(a->Sum(d3), EzelException);
    TSpecimen e3(3, 3);
    EXPECT_EQ(MessageOf([&] { d3.Diff(e3); }), kOob + "TXYZ.putXYZ: 4");
    // The refused calls on this specimen left its landmarks unchanged, so the sizes are compared
    // before anything is added or copied.
    EXPECT_EQ(a->GetXY(4), (Tcoords{2, 2}));

    TSpecimen x(2, 3), y(2, 3);
    x.xyz()->PutXYZ(1, {1, 1, 1});
    EXPECT_EQ(x.Diff(y), 3.0);
    y.Sum(x);
    EXPECT_EQ(y.xyz()->GetXYZ(1), (Tcoords3{1, 1, 1}));
}

TEST(Specimen, ReflectFlipsLastAxis)
{
    auto s = Specimen2D({{1, 2}, {3, -4}, {0, 0}});
    s->MinMax();
    // The last axis is y in two dimensions and z in three. After the flip y runs from -2 to 4, but
    // the stored maximum is still 2 until MinMax is called.
    s->Reflect();
    EXPECT_EQ(s->GetXY(2), (Tcoords{3, 4}));
    EXPECT_EQ(s->yMax(), 2.0); // the extent is not changed
    TSpecimen s3(1, 3);
    s3.xyz()->PutXYZ(1, {1, 2, 3});
    s3.Reflect();
    EXPECT_EQ(s3.xyz()->GetXYZ(1), (Tcoords3{1, 2, -3}));
}

TEST(Specimen, KeepLandmarks)
{
    auto s = Specimen2D({{1, 1}, {2, 2}, {3, 5}, {4, 4}, {5, 5}});
    TSetOfByte keep;
    // The set holds landmark numbers counted from 1. The kept landmarks close up in their old
    // order, so number 3 becomes number 2 and anything that refers to landmarks by number has to
    // be adjusted.
    keep.set(1);
    keep.set(3);
    s->KeepLandmarks(keep);
    ASSERT_EQ(s->nLM(), 2);
    EXPECT_EQ(s->xy()->n(), 2);
    EXPECT_EQ(s->GetXY(1), (Tcoords{1, 1}));
    EXPECT_EQ(s->GetXY(2), (Tcoords{3, 5}));
    // The mean of (1, 1) and (3, 5), which excludes the dropped landmarks.
    EXPECT_EQ(s->Centroid(), (Tcoords3{2, 3, 0})); // Centroids has run
    EXPECT_THROW(s->GetXY(3), EzelException);

    // Landmarks numbered above 255 are always dropped.
    TSpecimen big(300, 3);
    big.xyz()->PutXYZ(255, {7, 7, 7});
    TSetOfByte all;
    // The set covers 0 to 255, so with every member present 255 of the 300 landmarks survive. An
    // empty set afterwards leaves none, which is accepted.
    all.set();
    big.KeepLandmarks(all);
    EXPECT_EQ(big.nLM(), 255);
    EXPECT_EQ(big.xyz()->GetXYZ(255), (Tcoords3{7, 7, 7}));
    big.KeepLandmarks(TSetOfByte{});
    EXPECT_EQ(big.nLM(), 0);
}

TEST(Specimen, RestoreOrigScaleUndoesNormalize)
{
    std::mt19937 rng(Seed());
    for (int dims : {2, 3}) {
        auto s = Random(rng, 6, dims);
        s->setScale(0.25);
        // Centroids has to run before SaveOrigScale, which stores the size and centroid as they
        // stand at that moment.
        s->Centroids();
        std::unique_ptr<TSpecimen> original;
        s->CopyTo(original);
        s->SaveOrigScale();
        EXPECT_EQ(s->OrigScale(), 0.25);
        EXPECT_EQ(s->OrigCsize(), original->csize());
        EXPECT_EQ(s->OrigCentroid(), original->Centroid());

        s->Normalize();
        EXPECT_EQ(s->scale(), 0.0);
        s->RestoreOrigScale();
        EXPECT_EQ(s->scale(), 0.25);
        // Scale, size and centroid are put back from the saved values and match exactly. The
        // coordinates are computed back from the normalised ones and match up to rounding, hence
        // the tolerance below.
        EXPECT_EQ(s->csize(), original->csize());
        EXPECT_EQ(s->Centroid(), original->Centroid());
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= dims; ++j)
                EXPECT_THAT(s->getXY3(i, j), NearRel(original->getXY3(i, j), 1e-12)) << i << "," << j;
        // The copy was taken before any MinMax, so its extents must be computed first.
        // RestoreOrigScale has already done so for s.
        original->MinMax();
        EXPECT_THAT(s->xMin(), NearRel(original->xMin(), 1e-12)); // MinMax has run
        EXPECT_THAT(s->yMax(), NearRel(original->yMax(), 1e-12));
    }
}

TEST(Specimen, CopyKeepsOwnTextsCopyToTakesThem)
{
    auto src = Specimen2D({{1, 2}, {3, 4}, {5, 7}});
    src->setID("A");
    src->setComment("c");
    src->setVariables("v");
    src->setImageFn("a.bmp");
    src->setScale(2.0);
    src->setBaseX(8.0);
    src->setBaseY(9.0);
    src->Centroids();
    src->MinMax();
    src->SaveOrigScale();
    src->CreateCurve(2).PutXY(2, {1.5, 2.5});
    src->CreateOutlineList().Add(std::make_unique<TOutline>(2, 0, 0, TOutlineKind::OutlineChain, 0, 0)).add(4);

    // Copy: coordinates and derived values; the destination's texts and curves stay.
    TSpecimen dst(3, 2);
    dst.setID("B");
    dst.setComment("d");
    dst.CreateCurve(5);
    // Copy needs a destination of the same size and changes its coordinates and derived values.
    // The image name, scale and original scale come along, but ID, comment, variables and curves
    // stay, so the curve of five points survives.
    dst.Copy(*src);
    EXPECT_EQ(dst.GetXY(3), (Tcoords{5, 7}));
    EXPECT_EQ(dst.csize(), src->csize());
    EXPECT_EQ(dst.Centroid(), src->Centroid());
    EXPECT_EQ(dst.yMax(), 7.0);
    EXPECT_EQ(dst.ImageFn(), "a.bmp");
    EXPECT_EQ(dst.scale(), 2.0);
    EXPECT_EQ(dst.OrigScale(), 2.0); // the source's, saved by SaveOrigScale
    EXPECT_EQ(dst.ID(), "B");
    EXPECT_EQ(dst.comment(), "d");
    EXPECT_EQ(dst.Variables(), "");
    EXPECT_EQ(dst.GetNcurvesI(1), 5);
    // The saved size is not copied, although the original scale is. RestoreOrigScale on this
    // specimen would lack the source's size and centroid.
    EXPECT_EQ(dst.OrigCsize(), 0.0);

    // CopyTo: everything but the saved centroid and size and baseX/baseY.
    std::unique_ptr<TSpecimen> copy;
    src->CopyTo(copy);
    EXPECT_EQ(copy->ID(), "A");
    EXPECT_EQ(copy->comment(), "c");
    EXPECT_EQ(copy->Variables(), "v");
    EXPECT_EQ(copy->ImageFn(), "a.bmp");
    EXPECT_EQ(copy->OrigScale(), 2.0);
    EXPECT_EQ(copy->csize(), src->csize());
    EXPECT_EQ(copy->xMin(), 1.0);
    // CopyTo leaves these at the values of a fresh specimen: 0 for the saved size and centroid,
    // and 0 and -1 for the base point, not the 8 and 9 of the source.
    EXPECT_EQ(copy->OrigCsize(), 0.0);
    EXPECT_EQ(copy->OrigCentroid(), Tcoords3{});
    EXPECT_EQ(copy->baseX(), 0.0);
    EXPECT_EQ(copy->baseY(), -1.0);
    ASSERT_EQ(copy->nCurves(), 1);
    EXPECT_EQ(copy->getCXY(1, 2), (Tcoords{1.5, 2.5}));
    ASSERT_NE(copy->OutlineList(), nullptr);
    EXPECT_EQ(copy->OutlineList()->Item(1).geti(1), 4);
    // Independent of the source.
    copy->putCXY(1, 2, {0, 0});
    copy->PutXY(1, {0, 0});
    EXPECT_EQ(src->getCXY(1, 2), (Tcoords{1.5, 2.5}));
    EXPECT_EQ(src->GetXY(1), (Tcoords{1, 2}));

    // Into an existing specimen without curves: it ends up mirroring the source.
    auto bare = Specimen2D({{0, 0}, {0, 0}, {0, 0}});
    std::unique_ptr<TSpecimen> withCurves;
    src->CopyTo(withCurves);
    // The source has no curves or outlines, so those already in the destination are removed. Copy,
    // by contrast, would have kept them.
    bare->CopyTo(withCurves);
    EXPECT_EQ(withCurves->nCurves(), 0);
    EXPECT_EQ(withCurves->OutlineList(), nullptr);
    // And into one of another size: refused.
    auto four = std::make_unique<TSpecimen>(4, 2);
    EXPECT_EQ(MessageOf([&] { src->CopyTo(four); }), kOob + "TXY.putXY: 4");
}

TEST(Specimen, ClearZeroesAndDropsCurves)
{
    auto s = Specimen2D({{1, 2}, {3, 4}, {6, 1}});
    s->setScale(1.5);
    s->setOrigScale(2.5);
    s->setID("kept");
    s->Centroids();
    s->MinMax();
    s->CreateCurve(2);
    // Landmark count, ID and the original scale survive, while coordinates, curves, derived values
    // and the current scale go. The cleared specimen can be filled again at the same size.
    s->clear();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(s->GetXY(i), Tcoords{});
    EXPECT_EQ(s->csize(), 0.0);
    EXPECT_EQ(s->Centroid(), Tcoords3{});
    EXPECT_EQ(s->xMax(), 0.0);
    EXPECT_EQ(s->nCurves(), 0);
    EXPECT_EQ(s->scale(), 0.0);
    EXPECT_EQ(s->OrigScale(), 2.5);
    EXPECT_EQ(s->ID(), "kept");
}

TEST(Specimen, PrintHeadingOnlyIn2D)
{
    auto s = Specimen2D({{1, 2}, {3, 4}, {5, 6}});
    s->setID("A");
    ReportLines out;
    s->print(out.proc(), 10, 5);
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[0], "---A");
    // In two dimensions the ID is printed as a heading before the landmarks. The three-dimensional
    // specimen below has an ID too, but its first line is already landmark 1.
    EXPECT_EQ(out.lines[1], "  1    1.00000    2.00000");

    TSpecimen s3(2, 3);
    s3.setID("B");
    s3.xyz()->PutXYZ(2, {1, 2, 3});
    ReportLines out3;
    s3.print(out3.proc(), 4, 1);
    EXPECT_EQ(out3.lines, (std::vector<std::string>{"  1  0.0  0.0  0.0", "  2  1.0  2.0  3.0"}));
}

TEST(Specimen, DataListCopyIsIndependent)
{
    TdataList data;
    data.setAnyImages(true);
    for (int k = 0; k < 3; ++k) {
        // Add takes ownership and returns a reference to the stored specimen, so the ID can still
        // be set after the pointer has been handed over.
        auto& s = data.Add(Specimen2D({{1.0 * k, 0}, {0, 1}, {1, 1}}));
        s.setID(std::to_string(k));
    }
    // Sizes and dimensions may be mixed in one list, and the copy must preserve them item by item.
    data.Add(std::make_unique<TSpecimen>(2, 3));

    auto copy = std::make_unique<TdataList>();
    // A specimen of nine landmarks that has to disappear; if CopyTo appended, the count would be
    // 5.
    copy->Add(std::make_unique<TSpecimen>(9, 2));
    data.CopyTo(copy);
    ASSERT_EQ(copy->Count(), 4); // emptied first
    EXPECT_TRUE(copy->AnyImages());
    EXPECT_EQ(copy->Item(3).ID(), "2");
    EXPECT_EQ(copy->Item(3).GetXY(1), (Tcoords{2, 0}));
    EXPECT_EQ(copy->Item(4).nDims(), 3);
    copy->Item(3).PutXY(1, {-1, -1});
    copy->Item(1).setID("changed");
    EXPECT_EQ(data.Item(3).GetXY(1), (Tcoords{2, 0}));
    EXPECT_EQ(data.Item(1).ID(), "0");

    std::unique_ptr<TdataList> fresh;
    data.CopyTo(fresh);
    EXPECT_EQ(fresh->Count(), 4);

    ReportLines out;
    data.print(out.proc(), 3, 0);
    EXPECT_EQ(out.lines.size(), 3u * 4u + 2u);
    EXPECT_EQ(out.lines[4], "---1");
    EXPECT_EQ(MessageOf([&] { data.Item(5); }), kOob + "TdataList.Items: 5");
}

TEST(Specimen, CurvePointsBecomeLandmarksAfterTheLandmarks)
{
    TSpecimen s(1, 2);
    s.setID("x");
    s.PutXY(1, {0, 0});
    s.AppendCurvePoints(); // no curves: nothing changes
    EXPECT_EQ(s.nLM(), 1);
    s.CreateCurve(2).PutXY(1, {4, 0});
    s.Curves()->Item(1).PutXY(2, {4, 3});
    // An empty curve between two filled ones must add nothing and must not stop the later curve
    // from being reached.
    s.CreateCurve(0);
    s.CreateCurve(1).PutXY(1, {0, 3});
    s.AppendCurvePoints();
    // One landmark plus 2 + 0 + 1 curve points make 4. They follow curve by curve, so the last
    // landmark is the single point of the third curve.
    ASSERT_EQ(s.nLM(), 4);
    EXPECT_EQ(s.GetXY(2), (Tcoords{4, 0}));
    EXPECT_EQ(s.GetXY(4), (Tcoords{0, 3}));
    // The points are copied, not moved: the curves remain. A second call would therefore append
    // them again.
    EXPECT_EQ(s.nCurves(), 3);
    // The centroid already includes the new landmarks: x is (0 + 4 + 4 + 0) / 4 = 2 and y is (0 +
    // 0 + 3 + 3) / 4 = 1.5. The extents are refreshed as well.
    EXPECT_DOUBLE_EQ(s.Centroid().x, 2.0);
    EXPECT_DOUBLE_EQ(s.Centroid().y, 1.5);
    EXPECT_EQ(s.yMax(), 3.0);

    TSpecimen none(0, 2); // a specimen of curves only
    none.CreateCurve(3);
    // With no landmarks there was no xy array, so it has to be created here instead of extended.
    none.AppendCurvePoints();
    EXPECT_EQ(none.nLM(), 3);
    ASSERT_NE(none.xy(), nullptr);

    TSpecimen solid(3, 3);
    solid.CreateCurve(1);
    // Curve points have two coordinates and cannot become landmarks of a three-dimensional
    // specimen, so the call is refused.
    EXPECT_THROW(solid.AppendCurvePoints(), EzelException);
}
