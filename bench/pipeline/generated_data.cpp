#include "pipeline/generated_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace korvane::bench {

namespace {

struct Point {
    double x, y;
};

// Point j of n on the unit circle, going once round: the right half from
// t = tan(theta/2) in (-1, 1), the left half as its mirror through the
// origin. Only rational arithmetic, so the values are the same everywhere.
Point CirclePoint(int j, int n)
{
    // For odd n the right half gets the extra point: 5 points split into 3 and 2.
    const int right = (n + 1) / 2;
    const bool onRight = j < right;
    const int count = onRight ? right : n - right;
    const int i = onRight ? j : j - right;
    // Takes the midpoints of count equal steps. For n = 4, j = 0 gives t = -0.5 and the point
    // (0.6, -0.8); j = 2 gives its mirror (-0.6, 0.8).
    const double t = -1.0 + 2.0 * (static_cast<double>(i) + 0.5) / static_cast<double>(count);
    const double d = 1.0 + t * t;
    const Point p{(1.0 - t * t) / d, 2.0 * t / d};
    return onRight ? p : Point{-p.x, -p.y};
}

std::string Name(const std::string& dir, int nSpecimens, int nLandmarks, const char* suffix)
{
    return dir + "/outline-" + std::to_string(nSpecimens) + "x" + std::to_string(nLandmarks) + suffix;
}

// The final name appears only after the whole text is written, which the existence test in
// WriteGeneratedData relies on. The inner block closes the stream before the rename.
void WriteAtomically(const std::string& file, const std::string& text)
{
    const std::string partial = file + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + partial);
    }
    std::filesystem::rename(partial, file);
}

// "%.6f" of v.
std::string Fixed(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    return buffer;
}

} // namespace

GeneratedFiles WriteGeneratedData(const std::string& dir, int nSpecimens, int nLandmarks)
{
    GeneratedFiles files{Name(dir, nSpecimens, nLandmarks, ".zel"), Name(dir, nSpecimens, nLandmarks, "-vars.qmt")};
    if (std::filesystem::exists(files.landmarks) && std::filesystem::exists(files.variables))
        return files;
    std::filesystem::create_directories(dir);

    SplitMix64 rng(0x6B6F7276616E65ULL + 7919ULL * static_cast<std::uint64_t>(nSpecimens) +
                   static_cast<std::uint64_t>(nLandmarks));
    // Harmonics of the outline at every landmark: cos 2t, sin 2t, cos 3t, sin 3t.
    struct Harmonics {
        Point unit;
        double c2, s2, c3, s3;
    };
    std::vector<Harmonics> h(static_cast<std::size_t>(nLandmarks));
    for (int j = 0; j < nLandmarks; ++j) {
        const Point u = CirclePoint(j, nLandmarks);
        const double x = u.x, y = u.y;
        h[static_cast<std::size_t>(j)] = {u, x * x - y * y, 2.0 * x * y, x * x * x - 3.0 * x * y * y,
                                          3.0 * x * x * y - y * y * y};
    }

    std::string zel;
    std::string vars = "\" Generated outlines: size and two shape factors\n1 " + std::to_string(nSpecimens) + "L 3L 0\n";
    std::string rowLabels, values;
    for (int s = 1; s <= nSpecimens; ++s) {
        // Appended rather than "S" + std::to_string(s), which GCC 12 wrongly
        // reports as an overlapping copy (-Wrestrict).
        std::string id = "S";
        id += std::to_string(s);
        // Two shape factors, the size, a rotation (rational again) and a shift.
        const double a = rng.Deviate(), b = rng.Deviate();
        const double size = 40.0 + 8.0 * rng.Deviate();
        const double t = rng.Uniform() - 0.5;
        const double cosine = (1.0 - t * t) / (1.0 + t * t), sine = 2.0 * t / (1.0 + t * t);
        const double shiftX = 100.0 * rng.Uniform(), shiftY = 100.0 * rng.Uniform();
        zel += "LM=" + std::to_string(nLandmarks) + "\n";
        for (int j = 0; j < nLandmarks; ++j) {
            const Harmonics& p = h[static_cast<std::size_t>(j)];
            const double r = 1.0 + 0.25 * p.c2 + 0.1 * p.s3 + 0.06 * a * p.c3 + 0.04 * b * p.s2 +
                             0.01 * (size - 40.0) / 8.0 * p.c2;
            const double x = r * p.unit.x + 0.002 * rng.Deviate();
            const double y = 0.8 * r * p.unit.y + 0.002 * rng.Deviate();
            zel += Fixed(shiftX + size * (cosine * x - sine * y)) + " " + Fixed(shiftY + size * (sine * x + cosine * y)) + "\n";
        }
        zel += "ID=" + id + "\n";
        rowLabels += (s > 1 ? " " : "") + id;
        const double factorA = a + 0.5 * rng.Deviate();
        const double factorB = b + 0.5 * rng.Deviate();
        values += Fixed(size) + " " + Fixed(factorA) + " " + Fixed(factorB) + "\n";
    }
    vars += rowLabels + "\nSize FactorA FactorB\n" + values;
    WriteAtomically(files.landmarks, zel);
    WriteAtomically(files.variables, vars);
    return files;
}

} // namespace korvane::bench
