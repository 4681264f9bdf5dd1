#pragma once
// Specimens (one landmark configuration with its curves, outlines and texts)
// and datasets (TdataList).
//
// A specimen holds its landmarks in a Txy (2-D) or a Txyz (3-D); both are
// absent when it has no landmarks. Landmark and curve indices count from 1.
// The derived values -- centroid, centroid size and extent -- are stored and
// brought up to date only by Centroids and MinMax (and the operations that
// call them), never implicitly.

#include "model/coords.h"
#include "model/outline.h"
#include "model/owned_list.h"
#include "model/report_lines.h"

#include <memory>
#include <string>

namespace korvane {

class TSpecimen {
public:
    // n landmarks in 2-D when dims is 2, in 3-D otherwise.
    TSpecimen(int n, int dims);
    TSpecimen(const TSpecimen&) = delete;
    TSpecimen& operator=(const TSpecimen&) = delete;

    // --- properties --------------------------------------------------------------
    int nLM() const { return nLM_; }
    int nDims() const { return nDims_; }
    // The landmark arrays: xy() for 2-D specimens, xyz() for 3-D ones; null
    // otherwise and when there are no landmarks. data() of either is the fast
    // unchecked path: landmark i at data()[i - 1], i <= nLM().
    Txy* xy() { return xy_.get(); }
    const Txy* xy() const { return xy_.get(); }
    Txyz* xyz() { return xyz_.get(); }
    const Txyz* xyz() const { return xyz_.get(); }

    const std::string& ID() const { return id_; }
    void setID(std::string id) { id_ = std::move(id); }
    // True when the identifier is the specimen's label in its file (an ID=
    // line, a row label, a label column); false for the numbers and "Spec%d"
    // names the readers give specimens their file does not name, which say
    // nothing about which specimen it is.
    bool Labelled() const { return labelled_; }
    void setLabelled(bool labelled) { labelled_ = labelled; }
    const std::string& comment() const { return comment_; }
    void setComment(std::string c) { comment_ = std::move(c); }
    const std::string& Variables() const { return variables_; }
    void setVariables(std::string v) { variables_ = std::move(v); }
    const std::string& ImageFn() const { return imageFn_; }
    void setImageFn(std::string fn) { imageFn_ = std::move(fn); }

    // The scale given in the landmark file, 0 when none.
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    double OrigScale() const { return origScale_; }
    void setOrigScale(double s) { origScale_ = s; }
    double OrigCsize() const { return origCsize_; }
    const Tcoords3& OrigCentroid() const { return origCentroid_; }

    const Tcoords3& Centroid() const { return centroid_; }
    void setCentroid(const Tcoords3& c) { centroid_ = c; }
    double MeanX() const { return centroid_.x; }
    double csize() const { return csize_; }
    void setCsize(double s) { csize_ = s; }

    double xMin() const { return xMin_; }
    double yMin() const { return yMin_; }
    double xMax() const { return xMax_; }
    double yMax() const { return yMax_; }
    double zMin() const { return zMin_; }
    double zMax() const { return zMax_; }

    // Carried along; no meaning for the data model.
    double baseX() const { return baseX_; }
    void setBaseX(double x) { baseX_ = x; }
    double baseY() const { return baseY_; }
    void setBaseY(double y) { baseY_ = y; }

    // Curves: null until the first curve is created.
    TxyList* Curves() { return curves_.get(); }
    const TxyList* Curves() const { return curves_.get(); }
    int nCurves() const { return curves_ ? curves_->Count() : 0; }
    // Outlines: null unless outlines were given.
    TOutlineList* OutlineList() { return outlines_.get(); }
    const TOutlineList* OutlineList() const { return outlines_.get(); }
    // Creates the outline list when needed and returns it.
    TOutlineList& CreateOutlineList();

    // --- checked access ------------------------------------------------------------
    // 2-D specimens only.
    Tcoords GetXY(int i) const;
    void PutXY(int i, Tcoords xy);
    // The same landmark as GetXY, as a value record.
    Tcoords GetXYc(int i) const;
    // Coordinate j (1..nDims) of landmark i.
    double getXY3(int i, int j) const;
    void putXY3(int i, int j, double x);
    // Number of points of curve i.
    int GetNcurvesI(int i) const;
    // Point j of curve i.
    Tcoords getCXY(int i, int j) const;
    void putCXY(int i, int j, Tcoords xy);
    // Coordinate k (1 = x, 2 = y) of point j of curve i.
    double GetCxy3(int i, int j, int k) const;
    void PutCxy3(int i, int j, int k, double x);

    // Creates the curve list when needed and appends a curve of nPts zero points.
    Txy& CreateCurve(int nPts);
    // 2-D specimens: the points of every curve, curve after curve, become
    // further landmarks after the existing ones (the curves stay). Runs
    // Centroids and MinMax.
    void AppendCurvePoints();

    // --- geometry ----------------------------------------------------------------------
    // Centroid and centroid size (0 when the sum of squares is not above 1e-15).
    void Centroids();
    // Centroids, then the landmarks are moved so that the centroid is 0.
    void Center();
    // Extent of landmarks and curve points.
    void MinMax();
    // Centred at the origin with unit centroid size; scale becomes 0.
    void Normalize();
    // Landmarks, centroid size and the x and y extent times s.
    void Mult(double s);
    // Adds other's landmarks to these.
    void Sum(const TSpecimen& other);
    // Sum of squared coordinate differences (no square root).
    double Diff(const TSpecimen& other) const;
    // Mirrors y (2-D) or z (3-D).
    void Reflect();
    // Keeps the landmarks numbered (from 1) in keep, in order; runs Centroids.
    void KeepLandmarks(const TSetOfByte& keep);
    void SaveOrigScale();
    void RestoreOrigScale();

    // --- copies --------------------------------------------------------------------------
    // Coordinates, centroid size, centroid, extent, image name, scale and
    // saved scale of other (same nLM and nDims); the texts, curves and
    // outlines of this specimen stay.
    void Copy(const TSpecimen& other);
    // Everything but the saved centroid and centroid size, baseX and baseY.
    // other is created with the same size when missing.
    void CopyTo(std::unique_ptr<TSpecimen>& other) const;
    // Coordinates, centroid size, centroid, extent and scale become 0; the
    // curves are discarded.
    void clear();

    // 2-D: "---" and the ID, then the landmarks; 3-D: the landmarks only.
    // A specimen without landmarks prints nothing.
    void print(const AddProc& add, int width, int decimal) const;

private:
    // Raises the coordinate arrays' index error unless other has this shape.
    void checkSameShape(const TSpecimen& other) const;
    const Txy& curve(const char* where, int i, int j) const;

    std::unique_ptr<Txy> xy_;
    std::unique_ptr<Txyz> xyz_;
    Tcoords3 origCentroid_;
    double origCsize_ = 0.0;
    std::string id_, comment_, variables_;
    bool labelled_ = false;
    int nLM_;
    int nDims_;
    std::unique_ptr<TxyList> curves_;
    std::unique_ptr<TOutlineList> outlines_;
    double xMin_ = 0.0, yMin_ = 0.0, xMax_ = 0.0, yMax_ = 0.0, zMin_ = 0.0, zMax_ = 0.0;
    Tcoords3 centroid_;
    double csize_ = 0.0;
    std::string imageFn_;
    double baseX_ = 0.0, baseY_ = -1.0;
    double scale_ = 0.0;
    double origScale_ = 0.0;
};

class TdataList : public TOwnedList<TSpecimen> {
public:
    TdataList() : TOwnedList("TdataList") {}

    // True when some specimen of the file named an image.
    bool AnyImages() const { return anyImages_; }
    void setAnyImages(bool any) { anyImages_ = any; }

    // NewData is created when missing and emptied; it takes AnyImages and an
    // independent copy of every specimen.
    void CopyTo(std::unique_ptr<TdataList>& NewData) const;
    void print(const AddProc& add, int width, int decimal) const;

private:
    bool anyImages_ = false;
};

} // namespace korvane
