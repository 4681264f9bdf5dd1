// Draws the two largest plots of the benchmark into images and prints the
// median times:
//   consensus: 1,000 specimens x 100 landmarks with vectors (an arrow from
//              every consensus landmark to every specimen's landmark) and
//              the 100 consensus circles, at 1,200 x 900 pixels;
//   correlation: 10,000 specimens as circles with framed axes and ticks, at
//              1,200 x 900.
// The data come from the same generator as plots_baseline.py (splitmix64),
// so both programs draw the same pictures. Each repetition creates the image
// and draws into it anti-aliased, as a saved picture does; encoding the file
// is not timed.
//
//   bench_plots [--reps N] [--write FOLDER]
#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "drawing/picturefiles.h"
#include "drawing/plotdrawing.h"
#include "io/inifile.h"
#include "model/dataset.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// splitmix64, as in the baseline.
struct Generator {
    std::uint64_t state;
    double Uniform()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }
    // Roughly normal: the sum of four uniforms, centred, unit variance.
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0); }
};

constexpr int kWidth = 1200, kHeight = 900;
constexpr int kSpecimens = 1000, kLandmarks = 100, kPoints = 10000;

struct ConsensusData {
    TSpecimen consensus{kLandmarks, 2};
    TdataList aligned;
    ConsensusPaneData pane;
};

void Widen(std::array<double, 4>& e, double x, double y)
{
    e[0] = std::min(e[0], x);
    e[1] = std::max(e[1], y);
    e[2] = std::max(e[2], x);
    e[3] = std::min(e[3], y);
}

void MakeConsensus(ConsensusData& d)
{
    Generator g{1};
    std::array<double, 4> e{1e300, -1e300, -1e300, 1e300};
    for (int k = 1; k <= kLandmarks; ++k) {
        const double t = 2 * std::numbers::pi * (k - 1) / kLandmarks;
        const double x = 0.15 * std::cos(t), y = 0.08 * std::sin(t) + 0.02 * std::sin(3 * t);
        d.consensus.PutXY(k, {x, y});
        Widen(e, x, y);
    }
    for (int s = 0; s < kSpecimens; ++s) {
        auto sp = std::make_unique<TSpecimen>(kLandmarks, 2);
        for (int k = 1; k <= kLandmarks; ++k) {
            const Tcoords c = d.consensus.GetXY(k);
            const double x = c.x + 0.006 * g.Normal(), y = c.y + 0.006 * g.Normal();
            sp->PutXY(k, {x, y});
            Widen(e, x, y);
        }
        d.aligned.Add(std::move(sp));
    }
    d.pane.consensus = &d.consensus;
    d.pane.aligned = &d.aligned;
    d.pane.extent = e;
}

struct CorrelationData {
    ScatterData scatter;
};

void MakeCorrelation(CorrelationData& d)
{
    Generator g{2};
    auto& s = d.scatter;
    s.xmin = s.ymin = 0;
    s.xmax = s.ymax = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double x = 0.05 * g.Normal();
        const double y = 8 * x + 0.2 * g.Normal();
        s.x.push_back(x);
        s.y.push_back(y);
        s.xmin = std::min(s.xmin, x);
        s.xmax = std::max(s.xmax, x);
        s.ymin = std::min(s.ymin, y);
        s.ymax = std::max(s.ymax, y);
    }
}

double MedianSeconds(int reps, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int r = 0; r < reps; ++r) {
        const auto start = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int reps = 5;
    std::string write;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--write") && i + 1 < argc)
            write = argv[++i];
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Korvane.ini")).toStdString());
    TOptionsConsen consen(ini);
    TOptions_YX yx(ini, "LRcorr");
    const PlotCanvas canvas{Qt::white, QFont()};

    ConsensusData cd;
    MakeConsensus(cd);
    CorrelationData rd;
    MakeCorrelation(rd);
    const ConsensusView view{false, true, false};
    const DrawProc consensus = [&](QPainter& p, int w, int h) { DrawConsensusPlot(p, w, h, canvas, cd.pane, consen, view); };
    const DrawProc correlation = [&](QPainter& p, int w, int h) { DrawScatterPlot(p, w, h, canvas, rd.scatter, yx); };

    if (!write.empty()) {
        RenderImage(kWidth, kHeight, 1, consensus).save(QString::fromStdString(write + "/korvane-consensus.png"));
        RenderImage(kWidth, kHeight, 1, correlation).save(QString::fromStdString(write + "/korvane-correlation.png"));
    }
    const double c = MedianSeconds(reps, [&] { RenderImage(kWidth, kHeight, 1, consensus); });
    const double r = MedianSeconds(reps, [&] { RenderImage(kWidth, kHeight, 1, correlation); });
    std::printf("consensus seconds=%.6f\ncorrelation seconds=%.6f\n", c, r);
    return 0;
}
