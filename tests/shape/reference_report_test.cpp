// The report of a small fixed analysis -- iteration table, consensus,
// bending energies and the uniform-method text -- against a reviewed
// reference file, tests/data/shape/reference_report.txt.
//
// To regenerate the reference on purpose (after a deliberate change of the
// report), run this test with KORVANE_REGENERATE=1:
//   KORVANE_REGENERATE=1 ./build/tests/test_shape --gtest_filter='ReferenceReport.*'
// It then rewrites the file instead of comparing; review the difference
// (git diff) before committing it.
#include "common/test_support.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

const char* const kReference = "shape/reference_report.txt";

} // namespace

TEST(ReferenceReport, SmallAnalysisMatchesTheReviewedReport)
{
    // Five pentagons, digitised with small differences.
    auto data = Dataset({
        {{0, 0}, {10, 0}, {12, 8}, {5, 13}, {-2, 8}},
        {{1, 1}, {11, 0.5}, {12.5, 9}, {5.5, 13.5}, {-1.5, 8.5}},
        {{0, -1}, {9.5, 0}, {12, 7}, {4.5, 12}, {-2.5, 7.5}},
        {{2, 0}, {11, 2}, {11, 10}, {3, 13}, {-1, 7}},
        {{0, 0.5}, {10.5, -0.5}, {13, 8.5}, {5, 14}, {-2, 9}},
    });
    ReportLines report;
    report.lines.push_back(ScalingMethodText(TScaleAlignedMethod::UnitCentroidSize));
    report.lines.push_back(ProjectionMethodText(TProjectionMethod::Orthogonal));
    const Superimposition s = ComputeConsensus(*data, ConsensusOptions{}, NoProgress());
    ReportConsensus(s, ConsensusOptions{}, report.proc());
    ReportPartialWarps(
        ComputePartialWarps(*s.aligned, *s.consensus, {TUniformMethod::uni_Bookstein96, 0.0}, NoProgress()),
        report.proc());

    ExpectMatchesReference(report.lines, kReference);
}
