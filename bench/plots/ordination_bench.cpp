// What one step of dragging a picked position costs: the prediction of both
// blocks at the new position (two small matrix products through the fixed
// L inverse), then the repaint of both ordinations of 1,000 specimens and of
// the deformation grid of a 100-landmark prediction, drawn anti-aliased into
// images of the windows' sizes. The frame budget of a 60 Hz screen, 16 ms,
// is the baseline.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF
//   cmake --build build-bench -j2 --target bench_ordination
//   QT_QPA_PLATFORM=offscreen build-bench/bench/plots/bench_ordination
#include "drawing/ordinationplot.h"
#include "drawing/ordvisplot.h"
#include "drawing/plotdrawing.h"
#include "drawing/plotsettings.h"
#include "io/inifile.h"
#include "pls/ordination.h"
#include "pls/ordination_interaction.h"
#include "shape/thin_plate_spline.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>

namespace {

using namespace korvane;

constexpr int kSpecimens = 1000;
constexpr int kLandmarks = 100;
// PositionAt reads both components of the pick, so this must be at least 2. The matrices and the
// min, max and sd vectors below are all sized from it.
constexpr int kDims = 2;

// Tmatrix counts rows and columns from 1. The generator comes in by reference, so successive calls
// continue one random stream, and adding or reordering calls changes every matrix drawn later.
std::unique_ptr<Tmatrix> Random(std::mt19937_64& rng, int rows, int cols, double scale)
{
    std::normal_distribution<double> normal(0.0, scale);
    auto m = std::make_unique<Tmatrix>("m", Tkind::Rectangular, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m->Putij(i, j, normal(rng));
    return m;
}

// A synthetic analysis of the sizes above: a random consensus with its
// spline and warps, unit singular vectors, and scores with their spread.
struct Analysis {
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<Tmatrix> L, Linv, warps, vectors1, vectors2, scores1, scores2, corr, links;
    std::unique_ptr<TiVect> indx;
    std::unique_ptr<TVect> energies, min1, max1, sd1, min2, max2, sd2;
    // Holds raw pointers into the objects owned by the members above. None of them may be replaced
    // or reset once the constructor has filled it in.
    OrdinationData data;

    Analysis()
    {
        // A fixed seed gives each run of the same build the same data, so timings of two runs
        // compare the same work.
        std::mt19937_64 rng(16);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        consensus = std::make_unique<TSpecimen>(kLandmarks, 2);
        for (int i = 1; i <= kLandmarks; ++i)
            consensus->PutXY(i, Tcoords{u(rng), 0.6 * u(rng)});
        consensus->Centroids();
        consensus->MinMax();
        // Each step needs the result of the one before: the factors and their index vector give
        // the inverse, and the inverse gives the bending energies and principal warps.
        LFactors factors = BuildLMatrix(*consensus);
        L = std::move(factors.L);
        indx = std::move(factors.indx);
        Linv = ComputeLInverse(kLandmarks, *L, *indx);
        BendingEigen eigen = SymmetricEigen(kLandmarks, *Linv);
        energies = std::move(eigen.energies);
        warps = std::move(eigen.warps);
        // Two coefficients for each of the kLandmarks - 3 warps, plus two for the uniform
        // component: 2 * 97 + 2 = 196. The + 2 belongs with includeUniform = true below.
        const int q = 2 * (kLandmarks - 3) + 2;
        vectors1 = Random(rng, 3, kDims, 0.5);
        // With 196 rows the standard deviation is 1/14, so the expected squared length of a column
        // is 196 * 1/196 = 1. The columns are of unit length only on average, and they are not
        // made orthogonal.
        vectors2 = Random(rng, q, kDims, 1.0 / std::sqrt(q));
        scores1 = Random(rng, kSpecimens, kDims, 1.0);
        scores2 = Random(rng, kSpecimens, kDims, 0.02);
        corr = Random(rng, kDims, kDims, 0.3);
        // An open chain of 99 links, 1-2, 2-3 up to 99-100; the last landmark is not joined back
        // to the first.
        links = std::make_unique<Tmatrix>("Links", Tkind::Rectangular, kLandmarks - 1, 2);
        for (int i = 1; i < kLandmarks; ++i)
            links->Putij(i, 1, i), links->Putij(i, 2, i + 1);
        // The extremes start from 0, so the range includes the origin even if all scores lie on
        // one side of it. The spread is taken about 0 rather than the column mean, which suits
        // scores drawn with mean 0: for the scores 1 and 2 this gives lo 0, hi 2 and sd sqrt(5 /
        // 1).
        auto stats = [](const Tmatrix& s, std::unique_ptr<TVect>& mn, std::unique_ptr<TVect>& mx,
                        std::unique_ptr<TVect>& sd) {
            mn = std::make_unique<TVect>(kDims);
            mx = std::make_unique<TVect>(kDims);
            sd = std::make_unique<TVect>(kDims);
            for (int d = 1; d <= kDims; ++d) {
                double lo = 0, hi = 0, sq = 0;
                for (int i = 1; i <= s.nRows(); ++i) {
                    const double v = s.Getij(i, d);
                    lo = std::min(lo, v), hi = std::max(hi, v), sq += v * v;
                }
                mn->Puti(d, lo), mx->Puti(d, hi), sd->Puti(d, std::sqrt(sq / (s.nRows() - 1)));
            }
        };
        stats(*scores1, min1, max1, sd1);
        stats(*scores2, min2, max2, sd2);
        data.nDims = kDims;
        data.nSpecimens = kSpecimens;
        // Must match the 3 rows of vectors1, one for each variable of block 1.
        data.nVars = 3;
        data.includeUniform = true;
        // Filled by position, so the order must follow the fields of OrdinationBlock. Both blocks
        // point to the same corr matrix.
        data.block1 = {vectors1.get(), scores1.get(), min1.get(), max1.get(), sd1.get(), corr.get()};
        data.block2 = {vectors2.get(), scores2.get(), min2.get(), max2.get(), sd2.get(), corr.get()};
        // Only the shape block gets the consensus, spline and links, from which its deformation
        // grid is drawn.
        OrdinationBlock& b = data.block2;
        b.Consensus = consensus.get();
        b.LInverse = Linv.get();
        b.PrincipalWarps = warps.get();
        b.BendingEnergies = energies.get();
        b.Links = links.get();
        b.nLinks = links->nRows();
    }
};

// The windows' picture sizes: two ordination plots of 540 x 330 and a
// visualisation of 540 x 450 below a profile of 540 x 220.
struct Screen {
    IniFile ini{std::string()};
    // Built from ini, so ini has to stay declared before it: members are initialised in the order
    // of declaration.
    PlotSettings settings{ini};
    // ord2 starts as a copy that shares its pixels with ord1; QImage separates the two when one is
    // first painted on.
    QImage ord1{540, 330, QImage::Format_ARGB32_Premultiplied}, ord2 = ord1;
    QImage grid{540, 450, QImage::Format_ARGB32_Premultiplied}, profile{540, 220, QImage::Format_ARGB32_Premultiplied};

    template <class Draw>
    static void Paint(QImage& image, const Draw& draw)
    {
        // The painter is opened and closed within each call, so its setup and its end are part of
        // the measured repaint.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        draw(p, image.width(), image.height());
    }
};

const Analysis& TheAnalysis()
{
    // Built on the first call and then shared by all benchmarks. Each of them calls this before
    // its loop, so the construction is not timed.
    static const Analysis a;
    return a;
}

// The pick moves along a circle around the origin, as a hand would drag it.
Tcoords PositionAt(const Analysis& a, long step)
{
    // A step is 0.05 radians, so a round takes about 126 steps. Each axis has its own radius, 0.8
    // of the largest shape score there, which keeps the pick within the range of the scores; step
    // 0 gives (0.8 * max, 0).
    const double t = 0.05 * static_cast<double>(step);
    return {0.8 * a.max2->geti(1) * std::cos(t), 0.8 * a.max2->geti(2) * std::sin(t)};
}

// Point mode with the pick of the shape plot held, as a drag begins.
void HoldShapePick(OrdinationInteraction& ia)
{
    ia.PointsButton(true, '.');
    ia.Deliver();
    // Pressing at the pick's own position starts the drag without a jump. The DragTo calls of the
    // benchmarks rely on this press.
    ia.Press(2, ia.Pos(2), '.');
}

void BM_PredictionOnly(benchmark::State& state)
{
    OrdinationInteraction ia(TheAnalysis().data);
    HoldShapePick(ia);
    long step = 0;
    for (auto _ : state) {
        // The step advances in each iteration, so each prediction is for a new position.
        ia.DragTo(2, PositionAt(TheAnalysis(), step++), '.');
        ia.Deliver();
        benchmark::DoNotOptimize(ia.Ordination().Coeffs(2)->data());
    }
}
BENCHMARK(BM_PredictionOnly)->Unit(benchmark::kMillisecond);

// Repaints the shape ordination alone. The pick does not move between iterations, so no prediction
// is included in the time.
void BM_OrdinationPaint(benchmark::State& state)
{
    OrdinationInteraction ia(TheAnalysis().data);
    ia.PointsButton(true, '.');
    const TOrdination& ord = ia.Ordination();
    Screen screen;
    const PlotCanvas canvas{Qt::lightGray, QFont()};
    OrdinationOverlay overlay;
    for (auto _ : state) {
        overlay.pick = ord.ShapePos();
        Screen::Paint(screen.ord2, [&](QPainter& p, int w, int h) {
            DrawOrdination(p, w, h, canvas, ord, 2, screen.settings.PLSOrdOptions2(), false, overlay);
        });
    }
}
BENCHMARK(BM_OrdinationPaint)->Unit(benchmark::kMillisecond);

void BM_GridPaint(benchmark::State& state)
{
    OrdinationInteraction ia(TheAnalysis().data);
    ia.PointsButton(true, '.');
    // Step 3 is an angle of 0.15, which puts the pick at about 0.79 and 0.12 of the two maxima,
    // away from the origin. The prediction is delivered once, before the loop, so only the drawing
    // is timed.
    ia.Place(2, PositionAt(TheAnalysis(), 3), '.');
    ia.Deliver();
    const TOrdination& ord = ia.Ordination();
    Screen screen;
    const PlotCanvas canvas{Qt::lightGray, QFont()};
    ShapePicture picture{TheAnalysis().consensus.get(), ord.Coeffs(2), TheAnalysis().links.get(),
                         TheAnalysis().links->nRows(), true, std::nullopt, {}};
    for (auto _ : state)
        Screen::Paint(screen.grid, [&](QPainter& p, int w, int h) {
            plot_Warp(p, w, h, canvas, picture, screen.settings.OrdVisOptions());
        });
}
BENCHMARK(BM_GridPaint)->Unit(benchmark::kMillisecond);

// One whole step of the drag: both predictions, both ordinations, the grid
// and the profile.
void BM_DragFrame(benchmark::State& state)
{
    const Analysis& a = TheAnalysis();
    OrdinationInteraction ia(a.data);
    HoldShapePick(ia);
    const TOrdination& ord = ia.Ordination();
    Screen screen;
    const PlotCanvas canvas{Qt::lightGray, QFont()};
    long step = 0;
    for (auto _ : state) {
        ia.DragTo(2, PositionAt(a, step++), '.');
        // Has to come before the painting, which reads the coefficients and estimated variables of
        // the new position.
        ia.Deliver();
        for (int block : {1, 2}) {
            OrdinationOverlay overlay;
            overlay.pick = ia.Pos(block);
            // The drag is in the shape plot, so only block 2 is drawn with the focus.
            overlay.focus = block == 2;
            Screen::Paint(block == 1 ? screen.ord1 : screen.ord2, [&](QPainter& p, int w, int h) {
                DrawOrdination(p, w, h, canvas, ord, block, block == 1 ? screen.settings.PLSOrdOptions1()
                                                               : screen.settings.PLSOrdOptions2(),
                               false, overlay);
            });
        }
        // Made anew in each frame, so that it takes the coefficients as they are after this step's
        // Deliver.
        ShapePicture picture{a.consensus.get(), ord.Coeffs(2), a.links.get(), a.links->nRows(), true, std::nullopt, {}};
        Screen::Paint(screen.grid,
                      [&](QPainter& p, int w, int h) { plot_Warp(p, w, h, canvas, picture, screen.settings.OrdVisOptions()); });
        Screen::Paint(screen.profile, [&](QPainter& p, int w, int h) {
            plot_VarProfile(p, w, h, canvas, ord.EstimatedVi(), a.data.nVars, screen.settings.OrdVisOptions());
        });
    }
    // Printed beside the time for comparison only; a slower frame does not make the benchmark
    // fail.
    state.counters["budget_ms"] = 16;
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform when QApplication is constructed, so the variable must be set before
    // that. A value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before any benchmark runs, since they use fonts and draw text. It takes Qt's own
    // options out of argv before the benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
