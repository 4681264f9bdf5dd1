/*
 * Takes the singular value decomposition of the cross-covariance part of a joint covariance matrix
 * and derives from it, without the data themselves, how the scores correlate with one another and
 * with the columns. TwoBlockPLS checks the arguments and hands the work to Decompose, which fills
 * one result part by part and raises its `reached` mark after finishing a part. ReportTwoBlockPLS
 * goes by that mark and prints the parts in the same order, so the enum, the computation and the
 * printing have to stay in step.
 */
#include "pls/two_block_pls.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "numeric/decompositions.h"
#include "numeric/large_matrices.h"
#include "numeric/matrix_algebra.h"
#include "pls/dense.h"
#include "shape/thin_plate_spline.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace korvane {

using pls_detail::Dense;
using pls_detail::DenseCopy;

namespace {

void Add(const AddProc& report, const std::string& line)
{
    if (report)
        report(line);
}

// Labels a .. b of R's row labels (empty when R carries none).
std::unique_ptr<LabelList> LabelRange(const Tmatrix& R, int a, int b)
{
    // A label list shorter than b counts as no labels, which keeps the iterators below inside the
    // list. The bounds are 1-based and inclusive: a = 4, b = 6 copies the elements at indexes 3, 4
    // and 5.
    if (!R.RowLabs || static_cast<int>(R.RowLabs->size()) < b)
        return nullptr;
    return std::make_unique<LabelList>(R.RowLabs->begin() + (a - 1), R.RowLabs->begin() + b);
}

std::unique_ptr<LabelList> DimensionLabels(int k)
{
    auto labels = std::make_unique<LabelList>();
    for (int l = 1; l <= k; ++l)
        labels->push_back(Format("D%d", l));
    return labels;
}

std::unique_ptr<LabelList> CopyLabels(const std::unique_ptr<LabelList>& labels)
{
    return labels ? std::make_unique<LabelList>(*labels) : nullptr;
}

struct Titles {
    const char* cross;
    const char* vectors1;
    const char* vectors2;
    const char* corrAmong1;
    const char* corrAmong2;
    const char* corrWith1;
    const char* corrWith2;
    const char* corrAmongBoth;
    const char* vectorCorrs;
};

// The wording is matched elsewhere: ReportWithinBlocks in pls/within_configuration.cpp searches
// the printed lines for pieces such as "weight matrix 1" and "shape1" and renames them. A new
// wording here has to be carried over there, or the shape titles show up in that report.
Titles TitlesFor(const PlsOptions& o)
{
    Titles t{};
    if (o.ShapeShape()) {
        t.cross = o.standardizePartialWarps ? "Correlations between partial warps 1 and 2:"
                                            : "Covariance between partial warps 1 and 2:";
        t.vectors1 = o.standardizePartialWarps ? "Coefficients for standardized weight matrix 1:"
                                               : "Coefficients for weight matrix 1:";
        t.vectors2 = o.standardizePartialWarps ? "Coefficients for standardized weight matrix 2:"
                                               : "Coefficients for weight matrix 2:";
        t.corrAmong1 = "Correlations among shape1 vectors:";
        t.corrAmong2 = "Correlations among shape2 vectors:";
        t.corrWith1 = "Correlations with shape1 vectors:";
        t.corrWith2 = "Correlations with shape2 vectors:";
        t.corrAmongBoth = "Correlations among shape1 and shape2 vectors:";
        t.vectorCorrs = "Correlations between shape1 and shape2 vectors";
    } else {
        if (o.standardizePartialWarps)
            t.cross = o.standardizeVariables ? "Correlations between variables and partial warps:"
                                             : "Covariances between variables and standardized partial warps:";
        else
            t.cross = o.standardizeVariables ? "Covariances between standardized variables and partial warps:"
                                             : "Covariances between variables and partial warps:";
        t.vectors1 = o.standardizeVariables ? "Coefficients for standardized variables:"
                                            : "Coefficients for unstandardized variables:";
        t.vectors2 = o.standardizePartialWarps ? "Coefficients for standardized weight matrix:"
                                               : "Coefficients for weight matrix:";
        t.corrAmong1 = "Correlations among variable vectors:";
        t.corrAmong2 = "Correlations among shape vectors:";
        t.corrWith1 = "Correlations with variables vectors:";
        t.corrWith2 = "Correlations with shape vectors:";
        t.corrAmongBoth = "Correlations among variable and shape vectors:";
        t.vectorCorrs = "Correlations between variable and shape vectors";
    }
    return t;
}

// ReportWithinBlocks recognises some of these lines by their text: it drops those starting with "
// Alpha =" and "    Uniform component" and replaces the one on unstandardized partial warp scores.
// Changing the wording or the leading spaces lets them through unaltered.
void ReportHeader(int k, const PlsOptions& o, const AddProc& report)
{
    Add(report, " ");
    Add(report, Format("--- Partial least-squares analysis for %d dimensions. ---", k));
    Add(report, Format("    Alpha = %8.5f", o.alpha));
    Add(report, o.includeUniform ? "    Uniform component included (linearized Procrustes estimate)."
                                 : "    Uniform component not included.");
    if (!o.ShapeShape())
        Add(report, o.standardizeVariables ? "    Variables standardized." : "    Variables not standardized.");
    Add(report, o.standardizePartialWarps ? "    Partial warp scores standardized."
                                          : "    Partial warp scores not standardized.");
}

// The total is taken over the first nLargerBlock squares, while k rows are printed. Singular
// values 0.3 and 0.1 with a total of 0.1 give 90 and 10 percent, cumulating to 90 and 100.
void ReportCrossSetTable(const TVect& w, int k, double total, const AddProc& report)
{
    Add(report, "Cross set analysis:");
    const bool fixed = total > 0.0001;
    if (fixed)
        Add(report, Format("%3s%12s%12s%12s%12s", "i", "Covariance", "Covar^2", "Percent", "Cumulative"));
    else
        Add(report, Format("%3s%15s%15s%12s%12s", "i", "Covariance", "Covar^2", "Percent", "Cumulative"));
    const std::string values = fixed ? "%12.4f%12.6f" : "%15.7e%15.7e";
    const std::string within = "%3d" + values + "%12.4f%12.4f";
    const std::string beyond = "%3d" + values + "%12.4f >100%%";
    double cum = 0.0;
    for (int l = 1; l <= k; ++l) {
        const double wl = w.geti(l);
        const double squared = wl * wl;
        cum += squared;
        // The running sum adds the same squares in the same order as the total did, so it can pass
        // the total where k goes beyond the nLargerBlock values that were summed. Such a row
        // prints >100% in place of a figure.
        if (total >= cum)
            Add(report, Format(within, l, wl, squared, 100.0 * squared / total, 100.0 * cum / total));
        else
            Add(report, Format(beyond, l, wl, squared, 100.0 * squared / total));
    }
    Add(report, fixed ? Format("Sum of squared covariances = %10.7f", total)
                      : Format("Sum of squared covariances = %15.7e", total));
}

// Resid = T R T for the symmetric T, formed as T (R T): (p + q)^3 products
// instead of the (p + q)^4 of the double sum per element.
std::unique_ptr<Tmatrix> ResidualCovariances(const Tmatrix& T, const Dense& R, int nAll)
{
    // Column b of R T is built as a sum of whole columns of R, weighted by the elements of column
    // b of T, so the inner loop runs along contiguous storage. The accumulation relies on RT
    // starting at zero.
    Dense RT(nAll, nAll);
    for (int b = 1; b <= nAll; ++b) {
        double* out = RT.col(b);
        const double* tb = T.col(b);
        for (int t = 1; t <= nAll; ++t) {
            const double f = tb[t - 1];
            const double* rt = R.col(t);
            for (int r = 0; r < nAll; ++r)
                out[r] += rt[r] * f;
        }
    }
    auto resid = std::make_unique<Tmatrix>("Residual covariances:", Tkind::HalfsSymmetric, nAll, nAll);
    for (int a = 1; a <= nAll; ++a) {
        const double* ta = T.col(a); // T is symmetric: column a is row a
        for (int b = 1; b <= a; ++b) {
            const double* mb = RT.col(b);
            double s = 0.0;
            for (int r = 0; r < nAll; ++r)
                s += ta[r] * mb[r];
            resid->Putij(a, b, s);
        }
    }
    return resid;
}

// R B for the covariances R of all columns and B as in Decompose: column a
// of B (a <= k) is zero outside rows 1..p, column k + a outside rows
// p + 1..p + q, and element (r, a) of the product is
//     the sum over t of the block's rows, in increasing t, of R(r, t) B(t, a)
// added one term after another from 0. A packed R is read a row of its lower
// triangle at a time -- row r gives term t of (r, a) for t <= r and term r of
// (t, a) for t < r, which keeps every sum in the order above -- instead of
// through a full copy of R.
Dense CovariancesTimesVectors(const Tmatrix& R, const Dense& B, int p, int k)
{
    const int nAll = B.rows, k2 = B.cols;
    Dense RB(nAll, k2);
    // The columns of B whose block holds row t.
    const auto first = [&](int t) { return t <= p ? 1 : k + 1; };
    // With p = 3 and k = 2, row 2 lies in block 1 and meets columns 1 and 2 of B, while row 4 lies
    // in block 2 and meets columns 3 and 4.
    const auto last = [&](int t) { return t <= p ? k : k2; };
    if (!IsPackedKind(R.kind()) || nAll == 0) {
        const Dense full = DenseCopy(R, nAll, nAll);
        for (int a = 1; a <= k2; ++a) {
            double* rba = RB.col(a);
            const double* ba = B.col(a);
            const int from = a <= k ? 1 : p + 1;
            const int to = a <= k ? p : nAll;
            for (int t = from; t <= to; ++t) {
                const double f = ba[t - 1];
                const double* rt = full.col(t);
                for (int r = 0; r < nAll; ++r)
                    rba[r] += rt[r] * f;
            }
        }
        return RB;
    }
    R.Getij(nAll, nAll); // raises for a matrix smaller than the blocks
    const double* triangle = R.data();
    for (int r = 1; r <= nAll; ++r) {
        // Row r of the packed triangle follows the 1 + 2 + ... + (r - 1) elements of the rows
        // before it, so row 4 starts at index 6. The factors are widened before the product
        // because r * (r - 1) no longer fits a 32-bit int from r = 46342.
        const double* row = triangle + static_cast<std::size_t>(r) * static_cast<std::size_t>(r - 1) / 2;
        // Terms t = 1..r of (r, a), the block of t.
        for (int a = 1; a <= k2; ++a) {
            const int from = a <= k ? 1 : p + 1;
            // For a block-2 column and a row r within block 1 this bound is r, which lies below
            // `from`, so the loop is empty; the terms of that element come in later, from the rows
            // beyond p.
            const int to = std::min(r, a <= k ? p : nAll);
            const double* ba = B.col(a);
            double sum = RB(r, a);
            for (int t = from; t <= to; ++t)
                sum += row[t - 1] * ba[t - 1];
            RB(r, a) = sum;
        }
        // Term r of (t, a) for t < r, the block of r.
        for (int a = first(r); a <= last(r); ++a) {
            const double f = B(r, a);
            double* rba = RB.col(a);
            // Stopping at r - 1 leaves out the diagonal element, which the loop above has already
            // added as term t = r.
            for (int t = 0; t < r - 1; ++t)
                rba[t] += row[t] * f;
        }
    }
    return RB;
}

} // namespace

// Singular vectors are determined only up to a common sign of the pair, so the sign is fixed by a
// rule on A and B merely follows. Flipping both leaves the product of the pair, and so the
// decomposition, unchanged. A column (0.6, -0.8) sums to -0.2 and becomes (-0.6, 0.8). B must
// present at least as many columns as A.
void AlignVectorSigns(Tmatrix& A, Tmatrix& B)
{
    const int rowsA = A.nRows();
    const int rowsB = B.nRows();
    for (int c = 1; c <= A.nCols(); ++c) {
        double* a = A.col(c);
        double sum = 0.0;
        for (int r = 0; r < rowsA; ++r)
            sum += a[r];
        if (sum < 0.0) {
            double* b = B.col(c);
            for (int r = 0; r < rowsA; ++r)
                a[r] = -a[r];
            for (int r = 0; r < rowsB; ++r)
                b[r] = -b[r];
        }
    }
}

namespace {

// The decomposition after its arguments are checked, filling `out` part by
// part so that a stop leaves what was reached.
void Decompose(const Tmatrix& AllCovariances, const PlsDimensions& dims, const PlsOptions& options,
               Progress& progress, TwoBlockPLSResult& out)
{
    const int p = dims.p, q = dims.q, k = dims.k, nLargerBlock = dims.nLargerBlock;
    const int nAll = p + q;
    const int s = std::max(p, q);
    const Titles titles = TitlesFor(options);

    // Cross-covariance of the two blocks.
    out.CrossCovariance = std::make_unique<Tmatrix>(titles.cross, Tkind::Rectangular, p, q);
    Tmatrix& C = *out.CrossCovariance;
    C.RowLabs = LabelRange(AllCovariances, 1, p);
    C.ColLabs = LabelRange(AllCovariances, p + 1, p + q);
    for (int j = 1; j <= q; ++j)
        for (int i = 1; i <= p; ++i)
            C.Putij(i, j, AllCovariances.Getij(i, p + j));

    // Decomposition in a square matrix of the larger width; the block with
    // fewer columns sits in the upper left, padded with zeros.
    std::unique_ptr<Tmatrix>& Vectors1 = out.Vectors1;
    // These are references into the result, so a failure during the decomposition can leave
    // half-made matrices there. The mark still says CrossCovariance at that point; readers have to
    // go by it and not by a pointer being set.
    std::unique_ptr<Tmatrix>& Vectors2 = out.Vectors2;
    auto w = std::make_unique<TVect>(s);
    // A block of more partial warps than the largest configuration the exact
    // spline routines take has: the thin decomposition of C itself.
    const bool wide = (dims.warps1 && p > kWideBlockColumns) || (dims.warps2 && q > kWideBlockColumns);
    // The thin form yields min(p, q) vectors per block, so it cannot serve a larger k. The
    // detailed listing is excluded because its residuals read the columns beyond k further down.
    if (wide && k <= std::min(p, q) && !options.detailedListing) {
        Vectors1 = std::make_unique<Tmatrix>(titles.vectors1, Tkind::Rectangular, p, std::min(p, q));
        Vectors2 = std::make_unique<Tmatrix>(titles.vectors2, Tkind::Rectangular, q, std::min(p, q));
        LargeThinSVD(C, p, q, *w, *Vectors1, *Vectors2);
    } else if (p < q) {
        // With p < q the transpose of C is decomposed, so the left vectors, which SVD leaves in
        // its first argument, belong to block 2 and the right ones to block 1. For p = 4 and q = 6
        // a 6 x 6 matrix gets values in its first four columns; the other two have to be zero as
        // created.
        Vectors2 = std::make_unique<Tmatrix>(titles.vectors2, Tkind::Rectangular, s, s);
        Vectors1 = std::make_unique<Tmatrix>(titles.vectors1, Tkind::Rectangular, s, s);
        for (int j = 1; j <= p; ++j)
            for (int i = 1; i <= q; ++i)
                Vectors2->Putij(i, j, C.Getij(j, i));
        SVD(Vectors2, s, s, w, Vectors1);
    } else {
        Vectors1 = std::make_unique<Tmatrix>(titles.vectors1, Tkind::Rectangular, s, s);
        Vectors2 = std::make_unique<Tmatrix>(titles.vectors2, Tkind::Rectangular, s, s);
        for (int j = 1; j <= q; ++j)
            for (int i = 1; i <= p; ++i)
                Vectors1->Putij(i, j, C.Getij(i, j));
        SVD(Vectors1, s, s, w, Vectors2);
    }
    // A reordering decomposition hands back new matrices under its own names.
    Vectors1->setComment(titles.vectors1);
    Vectors2->setComment(titles.vectors2);

    double total = 0.0;
    for (int l = 1; l <= std::min(nLargerBlock, s); ++l)
        total += w->geti(l) * w->geti(l);

    // Narrowing has to wait until the decomposition has used the square matrices, and has to
    // precede AlignVectorSigns, which goes by the presented rows and columns. The columns beyond k
    // remain in storage for the residuals.
    Vectors1->setNRows(p);
    Vectors1->setNCols(k);
    Vectors2->setNRows(q);
    Vectors2->setNCols(k);
    Vectors1->ColLabs = DimensionLabels(k);
    Vectors2->ColLabs = DimensionLabels(k);
    Vectors1->RowLabs = CopyLabels(C.RowLabs);
    Vectors2->RowLabs = CopyLabels(C.ColLabs);
    AlignVectorSigns(*Vectors1, *Vectors2);

    // The mark is raised before the cancel point, so that a cancel here still hands the finished
    // vectors to the report. The later parts follow the same pattern.
    out.reached = TwoBlockPLSResult::Part::Vectors;
    CancelPoint(progress);
    progress.SetGauge(35);

    out.SingularValues = std::move(w);
    out.TotalSquaredCovariance = total;
    out.reached = TwoBlockPLSResult::Part::CrossSet;
    CancelPoint(progress);
    progress.SetGauge(45);

    // Score correlations. B holds the block-1 vectors in its first k columns
    // (rows 1..p) and the block-2 vectors in the next k (rows p+1..p+q);
    // R B is formed once and serves both S = B'R B and the correlations of
    // every column with the scores.
    const int k2 = 2 * k;
    // The covariance of two scores is b1'R b2, so no score has to be computed. For k = 3, the
    // second pair sits in columns 2 and 5 of B.
    Dense B(nAll, k2);
    for (int c = 1; c <= k; ++c) {
        const double* v1 = Vectors1->col(c);
        const double* v2 = Vectors2->col(c);
        for (int i = 1; i <= p; ++i)
            B(i, c) = v1[i - 1];
        for (int i = 1; i <= q; ++i)
            B(p + i, k + c) = v2[i - 1];
    }
    progress.SetGauge(50);
    const Dense RB = CovariancesTimesVectors(AllCovariances, B, p, k);
    auto corrAmongBoth = std::make_unique<Tmatrix>(titles.corrAmongBoth, Tkind::HalfsSymmetric, k2, k2);
    Tmatrix& S = *corrAmongBoth;
    std::vector<double> d(static_cast<std::size_t>(k2), 0.0);
    for (int a = 1; a <= k2; ++a) {
        const double* ba = B.col(a);
        for (int b = 1; b <= a; ++b) {
            const double* rb = RB.col(b);
            double sum = 0.0;
            for (int r = 0; r < nAll; ++r)
                sum += ba[r] * rb[r];
            S.Putij(a, b, sum);
        }
        const double saa = S.Getij(a, a);
        // A score without variance gets the factor 0, which turns its correlations into 0 instead
        // of dividing by zero.
        d[static_cast<std::size_t>(a - 1)] = saa > 0.0 ? 1.0 / std::sqrt(saa) : 0.0;
        if (a % 10 == 0) {
            CancelPoint(progress);
            progress.SetGauge(50 + static_cast<int>(std::lround(5.0 * a / k2)));
        }
    }
    progress.SetGauge(55);
    // Score variances of 4 and 9 give factors 0.5 and 1/3, so a covariance of 3 becomes a
    // correlation of 0.5.
    for (int a = 1; a <= k2; ++a)
        for (int b = 1; b <= a; ++b)
            S.Putij(a, b, S.Getij(a, b) * d[static_cast<std::size_t>(a - 1)] * d[static_cast<std::size_t>(b - 1)]);

    std::unique_ptr<Tmatrix>& CorrAmongVectors1 = out.CorrAmongVectors1;
    std::unique_ptr<Tmatrix>& CorrAmongVectors2 = out.CorrAmongVectors2;
    CorrAmongVectors1 = std::make_unique<Tmatrix>(titles.corrAmong1, Tkind::HalfsSymmetric, k, k);
    CorrAmongVectors2 = std::make_unique<Tmatrix>(titles.corrAmong2, Tkind::HalfsSymmetric, k, k);
    for (int a = 1; a <= k; ++a)
        for (int b = 1; b <= a; ++b) {
            CorrAmongVectors1->Putij(a, b, S.Getij(a, b));
            CorrAmongVectors2->Putij(a, b, S.Getij(k + a, k + b));
        }
    CancelPoint(progress);
    progress.SetGauge(60);
    std::unique_ptr<TVect>& VectorCorrs = out.VectorCorrs;
    VectorCorrs = std::make_unique<TVect>(k);
    // Element (l, k + l) pairs the two scores of dimension l. Before scaling it is v1'C v2, the
    // l-th singular value, which is why the paired correlation does not come out negative beyond
    // rounding.
    for (int l = 1; l <= k; ++l)
        VectorCorrs->Puti(l, S.Getij(l, k + l));
    if (options.detailedListing) {
        S.RowLabs = DimensionLabels(k);
        // The labels are copied first because inserting a vector's own range into itself is not
        // allowed.
        const LabelList again = *S.RowLabs;
        S.RowLabs->insert(S.RowLabs->end(), again.begin(), again.end());
        out.CorrAmongBoth = std::move(corrAmongBoth);
    }
    out.reached = TwoBlockPLSResult::Part::ScoreCorrelations;
    CancelPoint(progress);
    progress.SetGauge(70);

    std::unique_ptr<Tmatrix>& CorrWithVectors1 = out.CorrWithVectors1;
    std::unique_ptr<Tmatrix>& CorrWithVectors2 = out.CorrWithVectors2;
    CorrWithVectors1 = std::make_unique<Tmatrix>(titles.corrWith1, Tkind::Rectangular, nAll, k);
    CorrWithVectors2 = std::make_unique<Tmatrix>(titles.corrWith2, Tkind::Rectangular, nAll, k);
    CorrWithVectors1->RowLabs = CopyLabels(AllCovariances.RowLabs);
    CorrWithVectors2->RowLabs = CopyLabels(AllCovariances.RowLabs);
    CorrWithVectors1->ColLabs = CopyLabels(Vectors1->ColLabs);
    CorrWithVectors2->ColLabs = CopyLabels(Vectors2->ColLabs);
    // Column l of R B holds the covariances of all columns with score l. Only the score's standard
    // deviation is divided out, so these are true correlations just when the columns themselves
    // have unit variance.
    for (int l = 1; l <= k; ++l) {
        const double d1 = d[static_cast<std::size_t>(l - 1)];
        const double d2 = d[static_cast<std::size_t>(k + l - 1)];
        for (int r = 1; r <= nAll; ++r) {
            CorrWithVectors1->Putij(r, l, d1 * RB(r, l));
            CorrWithVectors2->Putij(r, l, d2 * RB(r, k + l));
        }
    }
    out.reached = TwoBlockPLSResult::Part::CorrelationsWithScores;

    if (options.detailedListing) {
        std::unique_ptr<Tmatrix> resid;
        if (k < nLargerBlock) {
            // The dimensions beyond the first k span the part of the
            // covariances that the k pairs leave unexplained.
            const int extra = nLargerBlock - k;
            Tmatrix X("W", Tkind::Rectangular, nAll, extra);
            for (int c = 1; c <= extra; ++c) {
                const int l = k + c;
                double* x = X.col(c);
                // A block has no vectors beyond its own width, so its part of the column stays
                // zero. With p = 4, q = 6, k = 2 and nLargerBlock = 6, X takes dimensions 3 to 6,
                // and block 1 fills its part for 3 and 4 only.
                if (l <= p) {
                    const double* v1 = Vectors1->col(l);
                    std::copy(v1, v1 + p, x);
                }
                if (l <= q) {
                    const double* v2 = Vectors2->col(l);
                    std::copy(v2, v2 + q, x + p);
                }
            }
            progress.SetGauge(75);
            std::unique_ptr<Tmatrix> T;
            MultAAt(X, T, progress);
            resid = ResidualCovariances(*T, DenseCopy(AllCovariances, nAll, nAll), nAll);
        } else {
            resid = std::make_unique<Tmatrix>("Residual covariances:", Tkind::HalfsSymmetric, nAll, nAll);
        }
        resid->RowLabs = CopyLabels(AllCovariances.RowLabs);
        out.Residuals = std::move(resid);
    }
    out.reached = TwoBlockPLSResult::Part::Complete;
    CancelPoint(progress);
    progress.SetGauge(90);
}

} // namespace

// The argument checks come before the try block, so a bad call raises a plain EzelException, while
// a failure or cancel inside Decompose arrives as StageStopped. Note that k may go up to the
// larger width, not just to min(p, q).
TwoBlockPLSResult TwoBlockPLS(const Tmatrix& AllCovariances, const PlsDimensions& dims, const PlsOptions& options,
                              Progress& progress)
{
    const int p = dims.p, q = dims.q, k = dims.k;
    const int nAll = p + q;
    const int s = std::max(p, q);
    if (p < 1 || q < 1 || AllCovariances.nRows() < nAll || AllCovariances.nCols() < nAll)
        throw EzelException(Format("Covariance matrix of %d columns does not hold blocks of %d and %d columns",
                                   AllCovariances.nRows(), p, q));
    if (k < 1 || k > s)
        throw EzelException(Format("Number of dimensions %d is outside 1 to %d", k, s));

    GaugeGuard gauge(progress);
    BusyGuard busy(progress);
    TwoBlockPLSResult out;
    out.dimensions = k;
    try {
        Decompose(AllCovariances, dims, options, progress, out);
    } catch (...) {
        // The result is declared outside the try block so that the handler can still pass on the
        // parts that were finished.
        StopStage(std::move(out));
    }
    return out;
}

// The early returns compare the mark with the enum's order, so a new part has to be inserted at
// the same place in the enum, in Decompose and here. The options should be those of the run, since
// the titles are worked out again from them.
void ReportTwoBlockPLS(const TwoBlockPLSResult& result, const PlsOptions& options, const AddProc& report)
{
    using Part = TwoBlockPLSResult::Part;
    const Titles titles = TitlesFor(options);
    ReportHeader(result.dimensions, options, report);
    if (!result.CrossCovariance)
        return;
    if (options.standardizeVariables || options.standardizePartialWarps)
        result.CrossCovariance->print(report, 9, 6);
    else
        result.CrossCovariance->print(report, 11, 8);
    if (result.reached < Part::Vectors)
        return;
    Add(report, "Linear combinations (normalized column vectors):");
    result.Vectors1->print(report, 8, 5);
    result.Vectors2->print(report, 8, 5);
    if (result.reached < Part::CrossSet)
        return;
    ReportCrossSetTable(*result.SingularValues, result.dimensions, result.TotalSquaredCovariance, report);
    if (result.reached < Part::ScoreCorrelations)
        return;
    if (result.CorrAmongBoth)
        result.CorrAmongBoth->print(report, 8, 5);
    Add(report, " ");
    Add(report, titles.vectorCorrs);
    for (int l = 1; l <= result.dimensions; ++l)
        Add(report, Format("%5d%10.5f", l, result.VectorCorrs->geti(l)));
    if (result.reached < Part::CorrelationsWithScores)
        return;
    result.CorrWithVectors1->print(report, 8, 5);
    result.CorrWithVectors2->print(report, 8, 5);
    // Residuals exist only after a run with the detailed listing; a complete run without it ends
    // here.
    if (result.reached < Part::Complete || !result.Residuals)
        return;
    if (options.standardizePartialWarps)
        result.Residuals->print(report, 8, 4);
    else
        result.Residuals->print(report, 11, 8);
}

} // namespace korvane
