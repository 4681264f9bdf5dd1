#pragma once
// Groups of specimens (species, populations, sexes, treatments) read from a
// separated-values table, as a spreadsheet exports one:
//  - a header line names the columns; the separator is found from it as the
//    landmark tables' reader finds it (io/csvformat.h; a comma separates
//    under the decimal comma too, the table holding no numbers), fields may
//    be quoted, and blank lines and lines that begin with an apostrophe are
//    passed over;
//  - the first column holds specimen identifiers; the group labels are in
//    the column whose header is exactly the name asked for (case counts),
//    by default in the second column; every row holds as many fields as the
//    header;
//  - rows are matched to the specimens of the landmark data by identifier,
//    both compared without the blanks at their ends and with their case;
//    when the data carry only the provisional identifiers the readers invent
//    (no specimen is labelled in its file), row k goes with specimen k;
//  - the groups are numbered in the order in which they first appear.
// The file must fit the data exactly: every specimen one row, every row one
// specimen, no identifier twice, no empty label, at least two groups. Each
// fault raises EFileFormatError whose last line names the file and the line
// ("In file F, line N." -- or "at its end" for a specimen that no row names).

#include "io/textreader.h"
#include "model/dataset.h"

#include <string>
#include <vector>

namespace korvane {

// The identifiers rows are matched against, in the order of the data.
struct SpecimenIdentifiers {
    std::vector<std::string> ids;
    bool provisional = false; // true: none was given in the file (match by order)
};
// The identifiers of data's specimens; provisional when none of them is
// labelled (an empty dataset counts as labelled).
SpecimenIdentifiers IdentifiersOf(const TdataList& data);

struct SpecimenGroups {
    std::string column;             // header of the column the labels came from
    std::vector<std::string> names; // the groups, in order of first appearance
    std::vector<int> groupOf;       // per specimen, in data order: its group, 0-based index into names
    std::vector<int> sizes;         // per group: its number of specimens
    bool matchedByOrder = false;    // rows were matched by order (for the report)
    int nGroups() const { return static_cast<int>(names.size()); }
};

// Reads the groups of `specimens` from `file`, the labels from the column
// whose header is `column` (an empty name: the second column).
SpecimenGroups ReadGroups(TextReader& file, const SpecimenIdentifiers& specimens, const std::string& column = {});

// Opens fileName (any extension; closed on every path) and reads it for the
// specimens of data. A file that cannot be opened raises EInOutError naming
// it.
SpecimenGroups ReadGroupsFile(const std::string& fileName, const TdataList& data, const std::string& column = {});

// The names of the columns of fileName's header line, in order, for the
// user to choose the column of the labels from; empty when the file holds no
// header line. Nothing else of the file is checked (ReadGroupsFile does). A
// file that cannot be opened raises EInOutError naming it.
std::vector<std::string> GroupsFileColumns(const std::string& fileName);

} // namespace korvane
