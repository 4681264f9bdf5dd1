#pragma once
// Generated configurations with a known block structure, for the tests of
// blocks of one configuration.

#include "model/dataset.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace korvane::test {

// n specimens of a configuration of nLM landmarks on a circle. Landmarks
// of `linked` move together with one latent score per specimen (a known
// block structure); every landmark gets independent noise as well.
inline std::unique_ptr<TdataList> Configurations(std::mt19937_64& rng, int n, int nLM, const std::vector<int>& linked,
                                          double link, double noise)
{
    std::normal_distribution<double> gauss(0.0, 1.0);
    auto data = std::make_unique<TdataList>();
    for (int s = 1; s <= n; ++s) {
        auto specimen = std::make_unique<TSpecimen>(nLM, 2);
        specimen->setID(std::to_string(s));
        const double latent = gauss(rng);
        const double angle = 0.3 * gauss(rng), scale = 1.0 + 0.1 * gauss(rng);
        for (int l = 1; l <= nLM; ++l) {
            double x = std::cos(6.283185307179586 * l / nLM), y = std::sin(6.283185307179586 * l / nLM);
            if (std::find(linked.begin(), linked.end(), l) != linked.end()) {
                x += link * latent * (l % 2 ? 1.0 : -0.5);
                y += link * latent * 0.7;
            }
            x += noise * gauss(rng);
            y += noise * gauss(rng);
            specimen->putXY3(l, 1, scale * (std::cos(angle) * x - std::sin(angle) * y) + 3.0);
            specimen->putXY3(l, 2, scale * (std::sin(angle) * x + std::cos(angle) * y) - 1.0);
        }
        specimen->Centroids();
        data->Add(std::move(specimen));
    }
    return data;
}

} // namespace korvane::test
