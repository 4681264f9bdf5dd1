/*
 * Reads a table that puts the specimens of a dataset into groups. IdentifiersOf reduces the
 * dataset to its identifiers and whether they are only provisional; ReadHeader finds the separator
 * and the column of labels; ReadRows then matches row after row to a specimen, by identifier or by
 * order. What shows only after the last row, such as a specimen left out or a single group, is
 * checked at the end. A fault ends the reading by an exception, so no half-filled SpecimenGroups
 * is returned.
 */
#include "io/groupsfile.h"

#include "io/csvformat.h"
#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/textinput.h"
#include "model/numfmt.h"

#include <fstream>
#include <map>

namespace korvane {

namespace {

// Every fault names its line itself: some are found only after the line
// they concern (a specimen without a row, at the end).
[[noreturn]] void Refuse(const TextReader& file, int line, const std::string& message)
{
    // A line above 0 is named itself; 0 takes the reader's present place, for faults of the file
    // as a whole.
    throw EFileFormatError(message + "\n" + (line > 0 ? FileLocation(file.Name(), line) : file.Location()));
}

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted += ShownText(text);
    quoted += '"';
    return quoted;
}

// The next line that holds a row: not blank, not an apostrophe line.
bool NextRow(TextReader& file, std::string& line)
{
    while (file.ReadLine(line)) {
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() != '\'')
            return true;
    }
    return false;
}

struct Layout {
    char separator;
    int nFields;
    int groupField; // 1-based field of the labels
    std::string groupName;
    std::string firstName; // header of the identifiers
};

// An empty column asks for the second one; otherwise the name must match exactly, and column 1 is
// passed over even if its name matches. With the header id,sex,site,sex and the column sex,
// groupField becomes 2 and again becomes 4, which is refused.
Layout ReadHeader(const TextReader& file, const std::string& line, const std::string& column)
{
    Layout layout{TextTableSeparatorOf(line), 0, 0, {}, {}};
    std::string names;
    int again = 0; // a second column of the name asked for
    layout.nFields = ScanCsvFields(line, layout.separator, [&](int k, const std::string& name) {
        if (k == 1)
            layout.firstName = name;
        // names serves the error message alone; the limit keeps a huge header from being copied
        // whole.
        if (names.size() <= kShownTextLength)
            names += (k > 1 ? ", " : "") + name;
        if (k > 1 && (column.empty() ? k == 2 : name == column)) {
            if (layout.groupField == 0) {
                layout.groupField = k;
                layout.groupName = name;
            } else if (again == 0) {
                again = k;
            }
        }
    });
    const int at = file.LineNumber();
    if (layout.nFields < 2)
        Refuse(file, at,
               "No separator (\",\", \";\" or a tab) divides the header line into fields;\na groups file needs "
               "the specimen identifiers in its first column and the group labels in another.");
    if (again > 0)
        Refuse(file, at,
               Format("Columns %d and %d of the header line are both named %s:\nwhich holds the groups is not clear.",
                      layout.groupField, again, Quoted(column)));
    // Reached only when a column name was given: with an empty one and at least two fields, field
    // 2 has been taken above.
    if (layout.groupField == 0) {
        if (column == layout.firstName)
            Refuse(file, at,
                   "Column 1, " + Quoted(column) +
                       ", holds the specimen identifiers;\nthe group labels must be in another column.");
        Refuse(file, at,
               "No column of the header line is named " + Quoted(column) +
                   " (names are compared with their case);\nthe header names " + ShownText(names) + ".");
    }
    return layout;
}

// "\nSpecimen k is "Id": ..." when some identifier differs from `id` in case only.
std::string CaseHint(const SpecimenIdentifiers& specimens, const std::string& id)
{
    // The exact lookup has failed before this is called, so equality in upper case means a
    // difference in case.
    const std::string upper = UpperCase(id);
    for (std::size_t k = 0; k < specimens.ids.size(); ++k)
        if (UpperCase(Trim(specimens.ids[k])) == upper)
            return Format("\nSpecimen %d is %s: identifiers are compared with their case.", static_cast<int>(k + 1),
                          Quoted(Trim(specimens.ids[k])));
    return "";
}

} // namespace

SpecimenIdentifiers IdentifiersOf(const TdataList& data)
{
    SpecimenIdentifiers result;
    // Starts true for an empty dataset, which is therefore not provisional. One labelled specimen
    // is enough to match by identifier; the others are then found by whatever ID they carry, such
    // as the Spec4 that ReadLandmarkCsv gives.
    bool anyLabelled = data.Count() == 0;
    for (const auto& specimen : data) {
        result.ids.push_back(specimen->ID());
        anyLabelled = anyLabelled || specimen->Labelled();
    }
    result.provisional = !anyLabelled;
    return result;
}

namespace {

using SpecimensById = std::map<std::string, std::vector<int>>;

// The specimen (0-based) of row `row` (0-based) whose identifier is id.
int SpecimenOfRow(const TextReader& file, const SpecimenIdentifiers& specimens, const SpecimensById& byIdentifier,
                  int row, const std::string& id)
{
    const int at = file.LineNumber();
    // By order, the row number is the specimen and id plays no part. With 10 specimens the
    // eleventh row has row = 10 and is refused, so the index returned stays in range.
    if (specimens.provisional) {
        if (row >= static_cast<int>(specimens.ids.size()))
            Refuse(file, at,
                   Format("This is row %d, but the data hold %d specimens.\nThe data carry no identifiers of their "
                          "own, so the rows go with the specimens in order.",
                          row + 1, static_cast<int>(specimens.ids.size())));
        return row;
    }
    const auto found = byIdentifier.find(id);
    if (found == byIdentifier.end())
        Refuse(file, at,
               (id.empty() ? std::string("This row gives no identifier, so it names no specimen.")
                           : "The identifier " + Quoted(id) + " names no specimen of the data.") +
                   CaseHint(specimens, id));
    // An identifier shared by several specimens is refused here only once a row uses it; if none
    // does, those specimens are reported later as having no row.
    if (found->second.size() > 1)
        Refuse(file, at,
               Format("Specimens %d and %d of the data both carry the identifier %s,\nso this row cannot be "
                      "matched to one of them.",
                      found->second[0] + 1, found->second[1] + 1, Quoted(id)));
    return found->second.front();
}

// After the last row: every specimen must have had one.
void RefuseSpecimensWithoutRow(const TextReader& file, const SpecimenIdentifiers& specimens,
                               const SpecimenGroups& groups, int nRows, const Layout& layout)
{
    const int nSpecimens = static_cast<int>(specimens.ids.size());
    // Only too few rows are left to catch, as SpecimenOfRow has already refused a surplus one.
    if (specimens.provisional && nRows < nSpecimens)
        Refuse(file, 0,
               Format("The groups file has %d rows for the data's %d specimens.\nThe data carry no identifiers of "
                      "their own, so the rows go with the specimens in order.",
                      nRows, nSpecimens));
    int missing = 0, first = -1;
    // missing++ runs only for a specimen without a group, so first keeps the lowest such index.
    // With specimens 2 and 4 of 5 left out, first is 1 and missing is 2: the message names
    // specimen 2 and counts 1 more.
    for (int k = 0; k < nSpecimens; ++k)
        if (groups.groupOf[static_cast<std::size_t>(k)] < 0 && missing++ == 0)
            first = k;
    if (missing == 0)
        return;
    // In a file without a header line the first row was used up as one, and its specimen turns up
    // missing here; comparing the identifier with firstName detects this.
    const std::string id = Trim(specimens.ids[static_cast<std::size_t>(first)]);
    Refuse(file, 0,
           Format("Specimen %d, %s, has no row in the groups file", first + 1, Quoted(id)) +
               (missing > 1 ? Format(" (nor have %d more specimens).", missing - 1) : std::string(".")) +
               (id == layout.firstName ? "\nIts identifier is in the first line, which is read as the header that "
                                         "names the columns."
                                       : "\nEvery specimen needs a group."));
}

SpecimenGroups ReadRows(TextReader& file, const SpecimenIdentifiers& specimens, const std::string& column)
{
    std::string line;
    if (!NextRow(file, line))
        Refuse(file, 0, "The groups file holds no header line.");
    const Layout layout = ReadHeader(file, line, column);

    SpecimenGroups groups;
    groups.column = layout.groupName;
    groups.matchedByOrder = specimens.provisional;
    const int nSpecimens = static_cast<int>(specimens.ids.size());
    groups.groupOf.assign(specimens.ids.size(), -1);

    // The data's identifiers, each with the specimens (0-based) that carry it.
    SpecimensById byIdentifier;
    // Identifiers are trimmed both here and in the rows, so that blanks around them cannot prevent
    // a match.
    if (!specimens.provisional)
        for (int k = 0; k < nSpecimens; ++k)
            byIdentifier[Trim(specimens.ids[static_cast<std::size_t>(k)])].push_back(k);
    std::map<std::string, int> firstLineOf; // identifiers of the file so far
    std::map<std::string, int> groupIndex;

    int nRows = 0;
    while (NextRow(file, line)) {
        const int at = file.LineNumber();
        std::string id, label;
        const int n = ScanCsvFields(line, layout.separator, [&](int k, const std::string& text) {
            if (k == 1)
                id = Trim(text);
            if (k == layout.groupField)
                label = Trim(text);
        });
        // Checked before the label, because a short row may end before groupField and would
        // otherwise be reported as having an empty label.
        if (n != layout.nFields)
            Refuse(file, at,
                   Format("This row has %d fields, but the header line has %d:\nevery row must hold the same fields.",
                          n, layout.nFields));
        if (label.empty())
            Refuse(file, at,
                   "The group label of " + (id.empty() ? std::string("this row") : Quoted(id)) + " (column " +
                       Quoted(layout.groupName) + ") is empty:\nevery specimen needs a group.");
        // An empty identifier is not entered, so a file matched by order may leave the first
        // column blank. When matching by identifier, a repeated one would overwrite the specimen's
        // group and count the specimen twice in sizes.
        if (!id.empty()) {
            const auto [previous, isNew] = firstLineOf.emplace(id, at);
            if (!isNew)
                Refuse(file, at,
                       Format("The identifier %s is given again: line %d gave it first.\nEvery specimen has one row.",
                              Quoted(id), previous->second));
        }

        // nRows still is the 0-based number of this row; it is raised only afterwards.
        const int specimen = SpecimenOfRow(file, specimens, byIdentifier, nRows, id);
        ++nRows;

        // emplace keeps the stored index of a known label; a new one gets the number of groups
        // before it is added, so names, sizes and groupIndex stay in step. Labels m, f, m give the
        // indices 0, 1, 0 and the sizes 2 and 1.
        const auto [group, isNewGroup] = groupIndex.emplace(label, groups.nGroups());
        if (isNewGroup) {
            groups.names.push_back(label);
            groups.sizes.push_back(0);
        }
        groups.groupOf[static_cast<std::size_t>(specimen)] = group->second;
        ++groups.sizes[static_cast<std::size_t>(group->second)];
    }

    // Must come before the check for a single group, whose names.front() needs at least one group;
    // an accepted row has always added or found one.
    if (nRows == 0)
        Refuse(file, 0, "The groups file holds no rows below its header line.");
    RefuseSpecimensWithoutRow(file, specimens, groups, nRows, layout);
    if (groups.nGroups() < 2)
        Refuse(file, 0,
               "Every specimen is in the one group " + Quoted(groups.names.front()) + " (column " +
                   Quoted(groups.column) + "):\nat least two groups are needed.");
    return groups;
}

} // namespace

SpecimenGroups ReadGroups(TextReader& file, const SpecimenIdentifiers& specimens, const std::string& column)
{
    // Quoting faults raised by ScanCsvFields name the field but not the line, which WithLocation
    // is there to add; Refuse names the place itself.
    return WithLocation(file, [&] { return ReadRows(file, specimens, column); });
}

SpecimenGroups ReadGroupsFile(const std::string& fileName, const TdataList& data, const std::string& column)
{
    std::ifstream in;
    OpenInputFile(fileName, in);
    TextReader reader(in, fileName);
    return ReadGroups(reader, IdentifiersOf(data), column);
}

std::vector<std::string> GroupsFileColumns(const std::string& fileName)
{
    std::ifstream in;
    OpenInputFile(fileName, in);
    TextReader reader(in, fileName);
    // The names come in file order, that of the identifier column first, and there are none when
    // the file holds no row. ReadHeader's checks are not made, so a name listed here may still be
    // refused, for instance because two columns bear it.
    std::vector<std::string> names;
    std::string line;
    if (NextRow(reader, line))
        ScanCsvFields(line, TextTableSeparatorOf(line), [&](int, const std::string& name) { names.push_back(name); });
    return names;
}

} // namespace korvane
