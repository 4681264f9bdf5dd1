/*
 * Turns the specimen names of a dataset or a matrix into one optional label per row, then compares
 * two such lists, or searches one for repeats, and words the result as report lines. Both sources
 * go through the same trimming, so their labels compare on equal terms. A row without a label
 * keeps its place, because the comparison pairs rows by index. An empty result means there is
 * nothing to report.
 */
#include "model/label_checks.h"

#include "model/numfmt.h"

#include <map>

namespace korvane {

namespace {

// Cuts every byte up to the space from both ends, so tabs and control characters go too; a text of
// nothing else counts as no label. The casts matter where char is signed: bytes above 127, as in
// UTF-8 names, would compare as negative and be trimmed.
std::optional<std::string> Label(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    if (begin == end)
        return std::nullopt;
    return text.substr(begin, end - begin);
}

// Labels in messages stay short, whatever a file holds.
std::string Quoted(const std::string& label)
{
    constexpr std::size_t kLongest = 60;
    return "\"" + (label.size() > kLongest ? label.substr(0, kLongest) + "..." : label) + "\"";
}

} // namespace

BlockLabels DatasetLabels(const TdataList& data)
{
    BlockLabels labels;
    labels.reserve(static_cast<std::size_t>(data.Count()));
    for (const auto& s : data)
        labels.push_back(s->Labelled() ? Label(s->ID()) : std::nullopt);
    return labels;
}

BlockLabels MatrixRowLabels(const Tmatrix& matrix)
{
    BlockLabels labels(static_cast<std::size_t>(matrix.nRows()));
    if (matrix.RowLabs)
        for (std::size_t i = 0; i < labels.size() && i < matrix.RowLabs->size(); ++i)
            labels[i] = Label((*matrix.RowLabs)[i]);
    return labels;
}

std::vector<std::string> LabelMismatchLines(const BlockLabels& block1, const std::string& name1,
                                            const BlockLabels& block2, const std::string& name2)
{
    int compared = 0, differing = 0, first = 0;
    const std::size_t rows = std::min(block1.size(), block2.size());
    for (std::size_t i = 0; i < rows; ++i) {
        if (!block1[i] || !block2[i])
            continue;
        ++compared;
        // The counter rises just for a differing pair, so the test for 1 succeeds once and keeps
        // the first such row, counted from 1.
        if (*block1[i] != *block2[i] && ++differing == 1)
            first = static_cast<int>(i) + 1;
    }
    if (differing == 0)
        return {};
    const std::size_t f = static_cast<std::size_t>(first - 1);
    return {Format("Specimen labels differ between the blocks from row %d: %s in %s, %s in %s.", first,
                   Quoted(*block1[f]), name1, Quoted(*block2[f]), name2),
            Format("%d of %d rows labelled in both files differ: check that both list the specimens in the same "
                   "order.",
                   differing, compared)};
}

std::vector<std::string> DuplicateLabelLines(const BlockLabels& labels, const std::string& name)
{
    std::map<std::string, int> uses;
    std::vector<std::string> repeated; // in order of their second use
    // Testing for exactly 2 lists a label once, however often it recurs.
    for (const auto& label : labels)
        if (label && ++uses[*label] == 2)
            repeated.push_back(*label);
    if (repeated.empty())
        return {};
    constexpr std::size_t kNamed = 10;
    std::string list;
    for (std::size_t i = 0; i < repeated.size() && i < kNamed; ++i)
        list += (i > 0 ? ", " : "") + Quoted(repeated[i]);
    // With 13 repeated labels, ten are named and " and 3 more" follows.
    if (repeated.size() > kNamed)
        list += Format(" and %d more", static_cast<int>(repeated.size() - kNamed));
    return {Format("Specimen labels used more than once in %s: %s.", name, list)};
}

} // namespace korvane
