#pragma once
// Helpers of the shape tests: seeded random configurations, similarity
// transforms, datasets, and an independent complex-number view of 2-D
// configurations to check fits against.
//
// The seed of every random case comes from KORVANE_TEST_SEED when it is set
// (decimal), otherwise from a fixed default, and is printed with each failure.

#include "model/coords.h"
#include "model/dataset.h"
#include "model/progress.h"
#include "shape/procrustes.h"

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace korvane::test {

std::uint64_t ShapeSeed();
std::string ShapeSeedNote(); // "seed = ..." for SCOPED_TRACE

using Points = std::vector<Tcoords>;
using Complex = std::complex<double>;
using ComplexShape = std::vector<Complex>;

// n points uniform in [-1, 1) x [-1, 1).
Points RandomPoints(std::mt19937_64& rng, int n);
// Each point moved by a normal deviate of the given standard deviation.
Points Jitter(std::mt19937_64& rng, const Points& p, double sd);
// p rotated by angle, scaled by s, moved by (tx, ty).
Points Similar(const Points& p, double angle, double s, double tx, double ty);
// (x, y) -> (a11 x + a12 y, a21 x + a22 y).
Points Affine(const Points& p, double a11, double a12, double a21, double a22);

std::unique_ptr<TSpecimen> Specimen(const Points& p, const std::string& id = "");
Points PointsOf(const TSpecimen& s);
std::unique_ptr<TdataList> Dataset(const std::vector<Points>& configurations);

// The configuration as complex numbers, centred and of unit size.
ComplexShape NormalisedShape(const Points& p);
ComplexShape AsComplex(const Points& p);
Points FromComplex(const ComplexShape& z);
// For unit-size centred shapes: |sum conj(a) b|, the cosine of the full
// Procrustes distance (1 when b is a rotation of a).
double ProcrustesCos(const ComplexShape& a, const ComplexShape& b);
// Largest coordinate difference between b and a rotated onto b.
double DistanceUpToRotation(const ComplexShape& a, const ComplexShape& b);
double MaxDifference(const Points& a, const Points& b);

// Twice the signed area of the polygon through the points (its orientation).
double SignedArea(const Points& p);

} // namespace korvane::test

namespace korvane::test {

// The full superimposition of `data` with the default options into the
// outputs the tests of the later stages use; false when it stopped.
inline bool Superimpose(TdataList& data, std::unique_ptr<TSpecimen>& consensus, std::unique_ptr<TdataList>& aligned,
                        std::array<double, 4>& extent, std::vector<double>* changes = nullptr)
{
    try {
        Superimposition s = ComputeConsensus(data, ConsensusOptions{}, NoProgress());
        consensus = std::move(s.consensus);
        aligned = std::move(s.aligned);
        extent = s.extent;
        if (changes)
            *changes = std::move(s.changes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace korvane::test
