// Specimen labels compared across the two blocks of an analysis.
#include "model/label_checks.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using Lines = std::vector<std::string>;

// A null pointer stands for a row without a label and becomes an empty optional, so Named({"a",
// nullptr}) is a block of two rows, not one. That differs from an empty block, which has no rows
// at all.
BlockLabels Named(std::initializer_list<const char*> names)
{
    BlockLabels labels;
    for (const char* n : names)
        labels.push_back(n ? std::optional<std::string>(n) : std::nullopt);
    return labels;
}

} // namespace

TEST(SpecimenLabels, MismatchLinesOnlyWhenLabelsOfBothBlocksDisagree)
{
    struct Case {
        BlockLabels a, b;
        Lines expected;
    };
    // Row numbers in the expected lines count from 1 and include unlabelled rows, while the "of"
    // figure counts only rows labelled in both blocks. In the case with "a", null, "c", "d", rows
    // 2 and 4 each lack a label on one side, so rows 1 and 3 are compared: the difference is
    // reported at row 3, but as 1 of 2.
    const Case cases[] = {
        {Named({"a", "b", "c"}), Named({"a", "b", "c"}), {}},
        {Named({"a", "b", "c"}), Named({nullptr, nullptr, nullptr}), {}}, // the readers' own names
        {Named({"a", "b"}), {}, {}},
        {Named({"a", "b", "c"}), Named({"a", "c", "b"}),
         {"Specimen labels differ between the blocks from row 2: \"b\" in v.qmt, \"c\" in d.zel.",
          "2 of 3 rows labelled in both files differ: check that both list the specimens in the same order."}},
        // Rows unlabelled in either block are left out of the count.
        {Named({"a", nullptr, "c", "d"}), Named({"a", "x", "z", nullptr}),
         {"Specimen labels differ between the blocks from row 3: \"c\" in v.qmt, \"z\" in d.zel.",
          "1 of 2 rows labelled in both files differ: check that both list the specimens in the same order."}},
        // Blocks of different lengths are compared as far as both go.
        {Named({"a", "b"}), Named({"a", "b", "c"}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelMismatchLines(c.a, "v.qmt", c.b, "d.zel"), c.expected);
}

TEST(SpecimenLabels, DuplicatesAreNamedOnceInTheOrderTheyRecur)
{
    EXPECT_EQ(DuplicateLabelLines(Named({"a", "b", "c"}), "d.zel"), Lines{});
    EXPECT_EQ(DuplicateLabelLines(Named({nullptr, nullptr}), "d.zel"), Lines{});
    // Going through b, a, a, b, a, the second "a" is met before the second "b", so "a" is named
    // first although "b" opens the list. The third "a" adds nothing.
    EXPECT_EQ(DuplicateLabelLines(Named({"b", "a", "a", "b", "a"}), "d.zel"),
              Lines{"Specimen labels used more than once in d.zel: \"a\", \"b\"."});
    // Twelve labels, s0 to s11, each twice in a row, so they recur in numeric order. Ten are
    // named, up to s9, and the last two are only counted.
    BlockLabels many;
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 2; ++k) {
            std::string label(1, 's');
            label += std::to_string(i);
            many.push_back(label);
        }
    Lines lines = DuplicateLabelLines(many, "d.zel");
    // An ASSERT, because lines[0] below must exist.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"s9\" and 2 more."), std::string::npos) << lines[0];
}

TEST(SpecimenLabels, BlanksAroundLabelsAndInventedNamesDoNotCount)
{
    TdataList data;
    for (const char* id : {"A ", " B", "Spec3"}) {
        auto s = std::make_unique<TSpecimen>(3, 2);
        s->setID(id);
        // "Spec3" has an ID like the others; only this flag makes its row come out as unlabelled.
        s->setLabelled(std::string(id) != "Spec3");
        data.Add(std::move(s));
    }
    EXPECT_EQ(DatasetLabels(data), Named({"A", "B", nullptr}));

    // Until RowLabs is set, the matrix still yields one empty entry for each of its three rows,
    // not an empty list.
    Tmatrix m("Variables", Tkind::Rectangular, 3, 1);
    EXPECT_EQ(MatrixRowLabels(m), Named({nullptr, nullptr, nullptr}));
    m.RowLabs = std::make_unique<LabelList>(LabelList{"A", "B", "  "});
    EXPECT_EQ(MatrixRowLabels(m), Named({"A", "B", nullptr}));
    // The blanks are gone on both sides and row 3 is unlabelled in both, so nothing is left to
    // differ.
    EXPECT_EQ(LabelMismatchLines(MatrixRowLabels(m), "v", DatasetLabels(data), "d"), Lines{});
}
