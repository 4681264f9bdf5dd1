// Read time of a large shape dataset: 10,000 specimens of 60 landmarks, once
// as a zel file and once as the same data in a QMT landmark matrix. Times
// only; there is no target.
#include "io/datafiles.h"
#include "model/progress.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace {

using namespace korvane;

constexpr int kSpecimens = 10000;
constexpr int kLandmarks = 60;

// Writes both files once, with the program's own writers, into a fresh
// temporary folder that is removed at exit.
class Files {
public:
    Files()
    {
        std::string name = "korvane-bench-io-" + std::to_string(std::random_device{}());
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(folder_);
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> coord(-0.5, 0.5);
        TdataList data;
        for (int q = 0; q < kSpecimens; ++q) {
            auto s = std::make_unique<TSpecimen>(kLandmarks, 2);
            for (int i = 1; i <= kLandmarks; ++i)
                s->PutXY(i, {coord(rng), coord(rng)});
            data.Add(std::move(s));
        }
        SaveAlignedData(zel(), data, kLandmarks, kSpecimens, NoProgress());
        SaveAlignedData(qmt(), data, kLandmarks, kSpecimens, NoProgress());
    }
    ~Files()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string zel() const { return (folder_ / "large.zel").string(); }
    std::string qmt() const { return (folder_ / "large.qmt").string(); }

private:
    std::filesystem::path folder_;
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

void Read(benchmark::State& state, const std::string& fileName)
{
    for (auto _ : state) {
        LoadedDataset d = LoadDataset2(fileName, NoErrors(), NoProgress());
        if (!d.read || d.nSpecimens != kSpecimens || d.nLM != kLandmarks)
            throw std::runtime_error("the generated file did not read back");
        benchmark::DoNotOptimize(d.data.get());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(fileName));
}

void ReadZel(benchmark::State& state) { Read(state, TheFiles().zel()); }
void ReadQmt(benchmark::State& state) { Read(state, TheFiles().qmt()); }

BENCHMARK(ReadZel)->Name("Read zel, 10000 specimens x 60 landmarks")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadQmt)->Name("Read QMT landmark matrix, 10000 x 120")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
