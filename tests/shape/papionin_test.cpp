// The whole shape pipeline on a real sample: 67 papionin skulls with 70
// landmarks and semilandmarks each (tests/data/shape/papionin.zel).
//
// The file is read by a minimal parser of its own (LM=n followed by n lines
// "x y", and ID=...): this test is about the superimposition and the
// spline, not about the landmark-file reader.
#include "common/test_support.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace korvane;
using namespace korvane::test;

namespace {

// Lines that start with neither LM= nor ID= are skipped. A file that cannot be opened gives an
// empty list, which the count check of the test then reports.
std::unique_ptr<TdataList> ReadSimpleZel(const std::string& path)
{
    std::ifstream in(path);
    auto data = std::make_unique<TdataList>();
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("LM=", 0) == 0) {
            const int n = std::stoi(line.substr(3));
            auto s = std::make_unique<TSpecimen>(n, 2);
            // The coordinate lines come from the same stream as the outer loop, which goes on
            // behind them. The test of i comes first, so no line is consumed after the n-th point.
            for (int i = 1; i <= n && std::getline(in, line); ++i) {
                std::istringstream xy(line);
                Tcoords p;
                xy >> p.x >> p.y;
                s->PutXY(i, p);
            }
            // Both are called once all the points are in place, since they depend on the
            // coordinates.
            s->Centroids();
            s->MinMax();
            data->Add(std::move(s));
        } else if (line.rfind("ID=", 0) == 0 && !data->empty()) {
            // An ID line follows the landmarks it names, so it belongs to the specimen added last.
            // One that precedes every specimen is ignored.
            data->Last().setID(line.substr(3));
        }
    }
    return data;
}

// One NaN or infinity is enough for false; a matrix without elements gives true.
bool AllFinite(const Tmatrix& m)
{
    for (int i = 1; i <= m.nRows(); ++i)
        for (int j = 1; j <= m.nCols(); ++j)
            if (!std::isfinite(m.Getij(i, j)))
                return false;
    return true;
}

} // namespace

TEST(Papionin, SuperimpositionAndPartialWarpsOfTheRealSample)
{
    auto data = ReadSimpleZel(DataPath("shape/papionin.zel"));
    ASSERT_EQ(data->Count(), 67);
    ASSERT_EQ(data->Item(1).nLM(), 70);
    EXPECT_EQ(data->Item(1).ID(), "Cercocebus_agilis_1");

    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<TdataList> aligned;
    std::array<double, 4> extent{};
    std::vector<double> changes;
    // Declared ahead of the superimposition so that it is in place for the whole pipeline; the
    // last check expects it to be empty.
    RecordingErrors errors;
    ASSERT_TRUE(Superimpose(*data, consensus, aligned, extent, &changes));
    EXPECT_LE(changes.size(), 5u) << "slow convergence";
    EXPECT_LT(changes.back(), 1e-7);
    ASSERT_EQ(aligned->Count(), 67);
    for (double e : extent)
        EXPECT_TRUE(std::isfinite(e));
    EXPECT_LT(extent[0], 0.0);
    EXPECT_GT(extent[2], 0.0);

    for (TUniformMethod method : {TUniformMethod::uni_Bookstein96, TUniformMethod::uni_complement,
                                  TUniformMethod::uni_regression, TUniformMethod::uni_Affine}) {
        std::optional<PartialWarpsResult> result =
            ComputePartialWarps(*aligned, *consensus, {method, 0.0}, NoProgress());
        ASSERT_TRUE(result);
        const std::unique_ptr<Tmatrix>& W = result->W;
        const std::unique_ptr<TVect>& energies = result->energies;
        ASSERT_EQ(W->nRows(), 67);
        // 70 landmarks leave 70 - 3 = 67 warps with an x and a y column each, plus two uniform
        // columns: 136 in all. That the sample also has 67 specimens is a coincidence.
        ASSERT_EQ(W->nCols(), 2 * 67 + 2);
        EXPECT_TRUE(AllFinite(*W));
        EXPECT_EQ(W->RowLabs->at(66), "Theropithecus_gelada_67");
        for (int j = 1; j < 70; ++j)
            EXPECT_GE(energies->geti(j), energies->geti(j + 1));
        // The last three energies belong to affine displacements, which do not bend. Their
        // rounding error grows with the largest energy, so the tolerance is relative to it.
        for (int j = 68; j <= 70; ++j)
            EXPECT_NEAR(energies->geti(j), 0.0, 1e-9 * energies->geti(1));
        // The last warp that does bend must stay clear of those zeros.
        EXPECT_GT(energies->geti(67), 0.0);
        // The sample varies on the warps and on the uniform component.
        double warpScores = 0.0, uniform = 0.0;
        for (int s = 1; s <= 67; ++s) {
            for (int j = 1; j <= 2 * 67; ++j)
                warpScores += W->Getij(s, j) * W->Getij(s, j);
            // The uniform columns follow directly on the 2 * 67 = 134 warp columns.
            uniform += W->Getij(s, 135) * W->Getij(s, 135) + W->Getij(s, 136) * W->Getij(s, 136);
        }
        EXPECT_GT(warpScores, 1e-4);
        EXPECT_GT(uniform, 1e-4);
    }
    EXPECT_TRUE(errors.shown.empty());
}
