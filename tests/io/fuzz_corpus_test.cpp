// Replays the fuzz corpus -- the seeds and every input that ever broke a
// reader -- through the readers, so that a fixed finding stays fixed
// without running the fuzzer.
#include "fuzz/fuzz_readers.h"
#include "common/test_support.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;
using namespace korvane::test;

namespace {

using Entry = bool (*)(const std::uint8_t*, std::size_t);

void Replay(const std::string& folder, Entry entry)
{
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(DataPath("fuzz/" + folder))) {
        std::string bytes = ReadAll(file.path().string());
        EXPECT_TRUE(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) << file.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 3) << folder;
}

} // namespace

TEST(FuzzCorpus, Zel) { Replay("zel", fuzz::ZelInput); }
TEST(FuzzCorpus, QMT) { Replay("qmt", fuzz::QmtInput); }
TEST(FuzzCorpus, Variables) { Replay("variables", fuzz::VariablesInput); }
TEST(FuzzCorpus, Links) { Replay("links", fuzz::LinksInput); }
TEST(FuzzCorpus, Tps) { Replay("tps", fuzz::TpsInput); }
TEST(FuzzCorpus, Csv) { Replay("csv", fuzz::CsvInput); }
