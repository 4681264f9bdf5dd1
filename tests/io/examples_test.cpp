// The bundled example data read through the loaders. The examples live in
// the repository's examples/ folder; KORVANE_EXAMPLES_DIR points elsewhere.
// Without either the test is skipped (small pieces of the examples are
// always tested from tests/data/io).
#include "io/datafiles.h"
#include "io/linksfile.h"
#include "io/variablesfile.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace korvane;
using namespace korvane::test;

namespace {

std::string ExamplesFolder()
{
    // The variable wins whenever it is set, even to an empty text; only an unset one gives the
    // folder in the source tree.
    if (const char* env = std::getenv("KORVANE_EXAMPLES_DIR"))
        return env;
    return std::string(KORVANE_SOURCE_DIR) + "/examples";
}

} // namespace

TEST(Examples, EveryExampleFileReads)
{
    const std::string folder = ExamplesFolder();
    if (!std::filesystem::exists(folder + "/papionin.zel"))
        GTEST_SKIP() << "no examples in " << folder;

    struct Shape {
        const char* file;
        int nLM;
    };
    for (Shape s : {Shape{"papionin.zel", 70}, Shape{"papionin_outline.zel", 54}, Shape{"papionin_inner.zel", 16}}) {
        LoadedDataset d = LoadDataset2(folder + "/" + s.file, NoErrors(), NoProgress());
        ASSERT_TRUE(d.read) << s.file;
        EXPECT_EQ(d.nSpecimens, 67) << s.file;
        EXPECT_EQ(d.nLM, s.nLM) << s.file;
        EXPECT_EQ(d.data->Item(67).ID(), "Theropithecus_gelada_67 ") << s.file;
    }

    const std::optional<VariablesFile> file =
        LoadVariablesFile(folder + "/papionin_vars.qmt", NoErrors(), NoProgress());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->AllVariables->nRows(), 67);
    EXPECT_EQ(file->AllVariables->nCols(), 3);

    struct Links {
        const char* file;
        int rows;
    };
    for (Links l : {Links{"papionin_links.qmt", 80}, Links{"papionin_outline_links.qmt", 52}}) {
        const std::unique_ptr<Tmatrix> links = ReadLinksFile(folder + "/" + l.file, NoErrors());
        ASSERT_TRUE(links) << l.file;
        EXPECT_EQ(links->nRows(), l.rows) << l.file;
    }
}
