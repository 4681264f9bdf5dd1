/*
 * Keeps landmark configurations in 2-D or 3-D arrays, gives index-checked access to them, computes
 * and undoes centring and scaling, and copies and prints specimens and lists of them. The geometry
 * runs through EachCoordinate, which walks whichever array exists, so the same arithmetic serves
 * both dimensions. Centroid, centroid size and extent are stored state: the setters, Sum and
 * Reflect leave them as they were, and the caller must then run Centroids and MinMax. To get back
 * from normalised to original coordinates, SaveOrigScale has to run with current values before
 * Normalize, and RestoreOrigScale afterwards.
 */
#include "model/dataset.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Below this sum of squares a configuration counts as collapsed to a point.
constexpr double kTinySize = 1e-15;

// Builds the two-line message shared by the checked accessors, for example "subscript out of
// bounds in", then "TSpecimen.getXY: 7".
[[noreturn]] void OutOfBounds(const char* where, const std::string& indices)
{
    throw EzelException(std::string("subscript out of bounds in\n") + where + ": " + indices);
}

} // namespace

// --- creation ----------------------------------------------------------------------

TSpecimen::TSpecimen(int n, int dims) : nLM_(n), nDims_(dims == 2 ? 2 : 3)
{
    if (n < 0)
        throw EzelException(Format("Invalid number of landmarks %d", n));
    // With zero landmarks both arrays stay null. Other methods rely on this: nLM_ above 0 means
    // that exactly the array matching nDims_ exists and holds nLM_ points.
    if (n > 0) {
        if (nDims_ == 2)
            xy_ = std::make_unique<Txy>(n);
        else
            xyz_ = std::make_unique<Txyz>(n);
    }
}

TOutlineList& TSpecimen::CreateOutlineList()
{
    if (!outlines_)
        outlines_ = std::make_unique<TOutlineList>();
    return *outlines_;
}

Txy& TSpecimen::CreateCurve(int nPts)
{
    // The curve is built before the list, so a failure here does not leave an empty curve list
    // behind.
    auto curve = std::make_unique<Txy>(nPts);
    if (!curves_)
        curves_ = std::make_unique<TxyList>();
    return curves_->Add(std::move(curve));
}

// Builds the longer array completely before replacing the old one, so an exception on the way
// leaves the landmarks untouched. With 4 landmarks and curves of 3 and 2 points, the curve points
// become landmarks 5 to 7 and 8 to 9, and nLM_ ends at 9.
void TSpecimen::AppendCurvePoints()
{
    if (nDims_ != 2)
        throw EzelException("Curve points can become landmarks of two-dimensional specimens only");
    if (!curves_)
        return;
    int added = 0;
    for (const auto& c : *curves_)
        added += c->n();
    if (added == 0)
        return;
    auto points = std::make_unique<Txy>(nLM_ + added);
    int k = 0;
    // xy_ may be null here, but only when nLM_ is 0, and then the loop body does not run.
    for (int i = 1; i <= nLM_; ++i)
        points->PutXY(++k, xy_->GetXY(i));
    for (const auto& c : *curves_)
        for (int j = 1; j <= c->n(); ++j)
            points->PutXY(++k, c->GetXY(j));
    // The new array starts without an ID, so the old one has to be carried over before the old
    // array is freed.
    if (xy_)
        points->setID(xy_->ID());
    xy_ = std::move(points);
    nLM_ = k;
    Centroids();
    MinMax();
}

// --- checked access ------------------------------------------------------------------

Tcoords TSpecimen::GetXY(int i) const
{
    // The null test also turns away 3-D specimens, which have landmarks but no xy_.
    if (!xy_ || i < 1 || i > nLM_)
        OutOfBounds("TSpecimen.getXY", Format("%d", i));
    return xy_->data()[i - 1];
}

void TSpecimen::PutXY(int i, Tcoords xy)
{
    if (!xy_ || i < 1 || i > nLM_)
        OutOfBounds("TSpecimen.putXY", Format("%d", i));
    xy_->data()[i - 1] = xy;
}

Tcoords TSpecimen::GetXYc(int i) const
{
    if (!xy_ || i < 1 || i > nLM_)
        OutOfBounds("TSpecimen.GetXYc", Format("%d", i));
    return xy_->data()[i - 1];
}

double TSpecimen::getXY3(int i, int j) const
{
    // No null test is needed: an i that passes implies at least one landmark, so one of the two
    // arrays exists.
    if (i < 1 || i > nLM_ || j < 1 || j > nDims_)
        OutOfBounds("TSpecimen.GetXY3", Format("%d %d", i, j));
    return xy_ ? xy_->Getij(i, j) : xyz_->Getij(i, j);
}

void TSpecimen::putXY3(int i, int j, double x)
{
    if (i < 1 || i > nLM_ || j < 1 || j > nDims_)
        OutOfBounds("TSpecimen.putXY3", Format("%d %d", i, j));
    if (xy_)
        xy_->Putij(i, j, x);
    else
        xyz_->Putij(i, j, x);
}

int TSpecimen::GetNcurvesI(int i) const
{
    // nCurves() is 0 while the list is null, so any i is refused before curves_ is dereferenced.
    // The curve accessors below depend on the same left-to-right order of tests.
    if (i < 1 || i > nCurves())
        OutOfBounds("TSpecimen.GetNcurves", Format("%d", i));
    return curves_->Item(i).n();
}

const Txy& TSpecimen::curve(const char* where, int i, int j) const
{
    if (i < 1 || i > nCurves() || j < 1 || j > curves_->Item(i).n())
        OutOfBounds(where, Format("%d %d", i, j));
    return curves_->Item(i);
}

Tcoords TSpecimen::getCXY(int i, int j) const { return curve("TSpecimen.GetCXY", i, j).data()[j - 1]; }

void TSpecimen::putCXY(int i, int j, Tcoords xy)
{
    // Called only for its bounds check, which raises under this accessor's name; the write then
    // goes through the non-const list.
    curve("TSpecimen.PutCXY", i, j);
    curves_->Item(i).data()[j - 1] = xy;
}

double TSpecimen::GetCxy3(int i, int j, int k) const
{
    if (i < 1 || i > nCurves() || j < 1 || j > curves_->Item(i).n() || k < 1 || k > 2)
        OutOfBounds("TSpecimen.GetCXY3", Format("%d %d %d", i, j, k));
    return curves_->Item(i).Getij(j, k);
}

void TSpecimen::PutCxy3(int i, int j, int k, double x)
{
    if (i < 1 || i > nCurves() || j < 1 || j > curves_->Item(i).n() || k < 1 || k > 2)
        OutOfBounds("TSpecimen.PutCXY3", Format("%d %d %d", i, j, k));
    curves_->Item(i).Putij(j, k, x);
}

// --- geometry ----------------------------------------------------------------------------

namespace {

// Calls f(coordinate, axis) for every coordinate of every landmark, axis
// 0 = x, 1 = y, 2 = z.
template <class Xy, class Xyz, class F>
void EachCoordinate(Xy* xy, Xyz* xyz, F&& f)
{
    // f receives a reference, so a callback can change the coordinate as well as read it. With
    // neither array present f is not called.
    if (xy) {
        for (int k = 0; k < xy->n(); ++k) {
            f(xy->data()[k].x, 0);
            f(xy->data()[k].y, 1);
        }
    } else if (xyz) {
        for (int k = 0; k < xyz->n(); ++k) {
            f(xyz->data()[k].x, 0);
            f(xyz->data()[k].y, 1);
            f(xyz->data()[k].z, 2);
        }
    }
}

// Returns a reference so that callers can accumulate into a component as well as read it.
double& Axis(Tcoords3& c, int axis) { return axis == 0 ? c.x : axis == 1 ? c.y : c.z; }

} // namespace

// Takes two passes, since the deviations need the finished mean. For (0, 0) and (2, 0) the mean is
// (1, 0), the sum of squares 2 and the size about 1.414. In 2-D mean.z stays 0. Without landmarks
// the stored centroid and size keep their former values.
void TSpecimen::Centroids()
{
    if (nLM_ == 0)
        return;
    Tcoords3 mean;
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int axis) { Axis(mean, axis) += c; });
    mean.x /= nLM_;
    mean.y /= nLM_;
    mean.z /= nLM_;
    double sum = 0.0;
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int axis) {
        const double d = c - Axis(mean, axis);
        sum += d * d;
    });
    centroid_ = mean;
    csize_ = sum > kTinySize ? std::sqrt(sum) : 0.0;
}

void TSpecimen::Center()
{
    Centroids();
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int axis) { c -= Axis(centroid_, axis); });
    // Reset only after the pass, because the callback reads centroid_ for each coordinate.
    centroid_ = Tcoords3{};
}

void TSpecimen::MinMax()
{
    // The search is seeded with the first landmark, so there must be one. A specimen with curves
    // but no landmarks keeps its former extent.
    if (nLM_ == 0)
        return;
    if (xy_) {
        const Tcoords* p = xy_->data();
        xMin_ = xMax_ = p[0].x;
        yMin_ = yMax_ = p[0].y;
        for (int k = 1; k < nLM_; ++k) {
            xMin_ = std::min(xMin_, p[k].x), xMax_ = std::max(xMax_, p[k].x);
            yMin_ = std::min(yMin_, p[k].y), yMax_ = std::max(yMax_, p[k].y);
        }
    } else {
        const Tcoords3* p = xyz_->data();
        xMin_ = xMax_ = p[0].x;
        yMin_ = yMax_ = p[0].y;
        zMin_ = zMax_ = p[0].z;
        for (int k = 1; k < nLM_; ++k) {
            xMin_ = std::min(xMin_, p[k].x), xMax_ = std::max(xMax_, p[k].x);
            yMin_ = std::min(yMin_, p[k].y), yMax_ = std::max(yMax_, p[k].y);
            zMin_ = std::min(zMin_, p[k].z), zMax_ = std::max(zMax_, p[k].z);
        }
    }
    // Curve points are two-dimensional and can widen only the x and y ranges.
    if (curves_)
        for (const auto& c : *curves_)
            for (int k = 0; k < c->n(); ++k) {
                const Tcoords& q = c->data()[k];
                xMin_ = std::min(xMin_, q.x), xMax_ = std::max(xMax_, q.x);
                yMin_ = std::min(yMin_, q.y), yMax_ = std::max(yMax_, q.y);
            }
}

// The extent is shifted and divided along with the landmarks instead of being searched again:
// curve points count in MinMax but are not moved here, so a new search would mix two coordinate
// systems. For (0, 0) and (2, 0) the x values become about -0.707 and 0.707, and xMin_ and xMax_
// follow. Coinciding landmarks are only centred and keep size 0.
void TSpecimen::Normalize()
{
    Centroids();
    MinMax();
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int axis) { c -= Axis(centroid_, axis); });
    xMin_ -= centroid_.x, xMax_ -= centroid_.x;
    yMin_ -= centroid_.y, yMax_ -= centroid_.y;
    if (nDims_ == 3)
        zMin_ -= centroid_.z, zMax_ -= centroid_.z;
    // A not-a-number size is divided through as well, so that it shows.
    if (!(csize_ <= kTinySize)) {
        const double size = csize_;
        EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int) { c /= size; });
        xMin_ /= size, xMax_ /= size;
        yMin_ /= size, yMax_ /= size;
        if (nDims_ == 3)
            zMin_ /= size, zMax_ /= size;
        csize_ = 1.0;
    }
    centroid_ = Tcoords3{};
    scale_ = 0.0;
}

void TSpecimen::Mult(double s)
{
    // Scales about the origin, not the centroid: with s = 2 a landmark at (1, 3) goes to (2, 6).
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int) { c *= s; });
    csize_ *= s;
    xMin_ *= s, xMax_ *= s;
    yMin_ *= s, yMax_ *= s;
}

// Passing this check is what lets Sum, Diff and Copy index other's array without tests of their
// own. Two specimens without landmarks pass even when their dimensions differ, as there is nothing
// to access.
void TSpecimen::checkSameShape(const TSpecimen& other) const
{
    if (other.nDims_ != nDims_ && (nLM_ > 0 || other.nLM_ > 0))
        OutOfBounds("TXY.get", Format("%d %d", 1, 3)); // the 2-D one has no z
    // Reports the first landmark that only one side has: for 5 against 8 landmarks the index is 6.
    if (other.nLM_ != nLM_)
        OutOfBounds(nDims_ == 2 ? "TXY.putXY" : "TXYZ.putXYZ", Format("%d", std::min(nLM_, other.nLM_) + 1));
}

void TSpecimen::Sum(const TSpecimen& other)
{
    checkSameShape(other);
    if (xy_)
        for (int k = 0; k < nLM_; ++k) {
            xy_->data()[k].x += other.xy_->data()[k].x;
            xy_->data()[k].y += other.xy_->data()[k].y;
        }
    else if (xyz_)
        for (int k = 0; k < nLM_; ++k) {
            xyz_->data()[k].x += other.xyz_->data()[k].x;
            xyz_->data()[k].y += other.xyz_->data()[k].y;
            xyz_->data()[k].z += other.xyz_->data()[k].z;
        }
}

// A landmark at (0, 0) against one at (3, 4) contributes 25. No superimposition is done, so the
// result depends on how both specimens are placed and scaled.
double TSpecimen::Diff(const TSpecimen& other) const
{
    checkSameShape(other);
    double sum = 0.0;
    auto sq = [](double d) { return d * d; };
    if (xy_)
        for (int k = 0; k < nLM_; ++k)
            sum += sq(xy_->data()[k].x - other.xy_->data()[k].x) + sq(xy_->data()[k].y - other.xy_->data()[k].y);
    else if (xyz_)
        for (int k = 0; k < nLM_; ++k)
            sum += sq(xyz_->data()[k].x - other.xyz_->data()[k].x) + sq(xyz_->data()[k].y - other.xyz_->data()[k].y) +
                   sq(xyz_->data()[k].z - other.xyz_->data()[k].z);
    return sum;
}

void TSpecimen::Reflect()
{
    // The last axis is nDims_ - 1, which is 1 (y) in 2-D and 2 (z) in 3-D.
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int axis) {
        if (axis == nDims_ - 1)
            c = -c;
    });
}

void TSpecimen::KeepLandmarks(const TSetOfByte& keep)
{
    // The set ends at 255 and test() throws beyond its range, so landmarks numbered above 255 are
    // dropped.
    auto kept = [&](int i) { return i <= 255 && keep.test(static_cast<std::size_t>(i)); };
    int count = 0;
    for (int i = 1; i <= nLM_; ++i)
        count += kept(i) ? 1 : 0;
    if (xy_) {
        // Keeping nothing yields a null array, in line with nLM_ being 0; fewer is then never
        // dereferenced. Keeping 2 and 4 makes them landmarks 1 and 2.
        auto fewer = count > 0 ? std::make_unique<Txy>(count) : nullptr;
        for (int i = 1, k = 0; i <= nLM_; ++i)
            if (kept(i))
                fewer->data()[k++] = xy_->data()[i - 1];
        xy_ = std::move(fewer);
    } else if (xyz_) {
        auto fewer = count > 0 ? std::make_unique<Txyz>(count) : nullptr;
        for (int i = 1, k = 0; i <= nLM_; ++i)
            if (kept(i))
                fewer->data()[k++] = xyz_->data()[i - 1];
        xyz_ = std::move(fewer);
    }
    // Has to precede Centroids, which divides by nLM_.
    nLM_ = count;
    Centroids();
}

void TSpecimen::SaveOrigScale()
{
    origScale_ = scale_;
    origCsize_ = csize_;
    origCentroid_ = centroid_;
}

// Inverts the centring and scaling: with saved size 10 and saved centroid x 5, a normalised x of
// 0.3 becomes 0.3 * 10 + 5 = 8. SaveOrigScale must have run on this very specimen, since copies do
// not take over the saved size and centroid; with a saved size of 0 the landmarks would collapse
// onto one point.
void TSpecimen::RestoreOrigScale()
{
    scale_ = origScale_;
    // A configuration collapsed to a point (size 0) has no scale to undo: it
    // is only moved back, rather than turned into not-a-numbers.
    const double factor = csize_ != 0.0 ? origCsize_ / csize_ : 1.0;
    EachCoordinate(xy_.get(), xyz_.get(), [&](double& c, int axis) {
        c = (c - Axis(centroid_, axis)) * factor + Axis(origCentroid_, axis);
    });
    // The current size and centroid are replaced only now, because the factor and the pass above
    // still needed them.
    csize_ = origCsize_;
    centroid_ = origCentroid_;
    MinMax();
}

// --- copies ---------------------------------------------------------------------------------

void TSpecimen::Copy(const TSpecimen& other)
{
    if (&other == this)
        return;
    checkSameShape(other);
    if (xy_)
        std::copy_n(other.xy_->data(), nLM_, xy_->data());
    else if (xyz_)
        std::copy_n(other.xyz_->data(), nLM_, xyz_->data());
    csize_ = other.csize_;
    centroid_ = other.centroid_;
    xMin_ = other.xMin_, yMin_ = other.yMin_, zMin_ = other.zMin_;
    xMax_ = other.xMax_, yMax_ = other.yMax_, zMax_ = other.zMax_;
    imageFn_ = other.imageFn_;
    scale_ = other.scale_;
    origScale_ = other.origScale_;
}

void TSpecimen::CopyTo(std::unique_ptr<TSpecimen>& other) const
{
    if (other.get() == this)
        return;
    if (!other)
        other = std::make_unique<TSpecimen>(nLM_, nDims_);
    TSpecimen& o = *other;
    // An existing destination of another shape is refused before anything in it is changed.
    o.checkSameShape(*this);
    o.Copy(*this);
    // The copy mirrors the curves and outlines of this specimen, none included.
    if (curves_)
        curves_->CopyTo(o.curves_);
    else
        o.curves_.reset();
    if (outlines_)
        outlines_->CopyTo(o.outlines_);
    else
        o.outlines_.reset();
    o.id_ = id_;
    o.labelled_ = labelled_;
    o.comment_ = comment_;
    o.variables_ = variables_;
}

// The number of landmarks and their array remain, as do the outlines, the texts and the saved
// scale values.
void TSpecimen::clear()
{
    EachCoordinate(xy_.get(), xyz_.get(), [](double& c, int) { c = 0.0; });
    csize_ = 0.0;
    centroid_ = Tcoords3{};
    xMin_ = yMin_ = xMax_ = yMax_ = zMin_ = zMax_ = 0.0;
    curves_.reset();
    scale_ = 0.0;
}

void TSpecimen::print(const AddProc& add, int width, int decimal) const
{
    if (!add)
        return;
    if (xy_) {
        // The heading uses the specimen's own ID; Txy::print would print the array's ID instead,
        // hence printPoints.
        add("---" + id_);
        xy_->printPoints(add, width, decimal);
    } else if (xyz_) {
        xyz_->print(add, width, decimal);
    }
}

// --- TdataList -------------------------------------------------------------------------------

void TdataList::CopyTo(std::unique_ptr<TdataList>& NewData) const
{
    // Clearing the destination below would otherwise destroy the source.
    if (NewData.get() == this)
        return;
    if (!NewData)
        NewData = std::make_unique<TdataList>();
    NewData->Clear();
    NewData->anyImages_ = anyImages_;
    for (const auto& s : *this) {
        // Created with the source's shape, so the shape check in TSpecimen::CopyTo passes even
        // when a list mixes sizes or dimensions.
        auto copy = std::make_unique<TSpecimen>(s->nLM(), s->nDims());
        s->CopyTo(copy);
        NewData->Add(std::move(copy));
    }
}

void TdataList::print(const AddProc& add, int width, int decimal) const
{
    for (const auto& s : *this)
        s->print(add, width, decimal);
}

} // namespace korvane
