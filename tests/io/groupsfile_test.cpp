// Groups of specimens read from a table: the bundled papionin groups against
// the identifiers of papionin.zel (each column, and the rows in another
// order), matching by order for data without identifiers, the layouts a
// spreadsheet writes, and one small file for each fault in
// tests/data/io/groups, whose message must end with the line it names.
#include "io/datafiles.h"
#include "io/groupsfile.h"
#include "io/textinput.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

std::string ExamplesFolder()
{
    if (const char* env = std::getenv("KORVANE_EXAMPLES_DIR"))
        return env;
    return std::string(KORVANE_SOURCE_DIR) + "/examples";
}

std::string Fixture(const std::string& name) { return DataPath("io/groups/" + name); }

std::unique_ptr<TdataList> Load(const std::string& file) { return LoadDataset2(file, NoErrors(), NoProgress()).data; }

// The labels of each specimen, from the groups of `g`.
std::vector<std::string> LabelsOf(const SpecimenGroups& g)
{
    std::vector<std::string> labels;
    for (int k : g.groupOf)
        labels.push_back(g.names.at(static_cast<std::size_t>(k)));
    return labels;
}

SpecimenGroups FromText(const std::string& text, const std::vector<std::string>& ids, bool provisional = false,
                        const std::string& column = {})
{
    TextSource source(text, "groups.csv");
    return ReadGroups(source, SpecimenIdentifiers{ids, provisional}, column);
}

std::string MessageFromText(const std::string& text, const std::vector<std::string>& ids, bool provisional = false,
                            const std::string& column = {})
{
    return MessageOf<EFileFormatError>([&] { FromText(text, ids, provisional, column); });
}

} // namespace

TEST(GroupsFile, PapioninGroupsMatchTheIdentifiersOfTheLandmarkFile)
{
    const std::string folder = ExamplesFolder();
    if (!std::filesystem::exists(folder + "/papionin_groups.csv"))
        GTEST_SKIP() << "no examples in " << folder;
    const auto data = Load(folder + "/papionin.zel");
    ASSERT_EQ(data->Count(), 67);

    // The table read here without the reader: no field of it is quoted.
    std::map<std::string, std::map<std::string, std::string>> table; // id -> column -> label
    const std::vector<std::string> lines = SplitText(ReadAll(folder + "/papionin_groups.csv"), '\n');
    const std::vector<std::string> header = SplitText(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const std::vector<std::string> fields = SplitText(lines[i], ',');
        for (std::size_t c = 1; c < fields.size(); ++c)
            table[fields[0]][header[c]] = fields[c];
    }
    ASSERT_EQ(table.size(), 67u);

    struct Case {
        std::string column, header;
        std::vector<std::string> names;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"", "genus",
         {"Cercocebus", "Colobus", "Cercopithecus", "Lophocebus", "Macaca", "Mandrillus", "Papio", "Theropithecus"},
         {9, 3, 3, 7, 28, 5, 8, 4}},
        {"genus", "genus",
         {"Cercocebus", "Colobus", "Cercopithecus", "Lophocebus", "Macaca", "Mandrillus", "Papio", "Theropithecus"},
         {9, 3, 3, 7, 28, 5, 8, 4}},
        {"clade", "clade", {"Cercocebus-Mandrillus", "outgroup", "Papionina", "Macacina"}, {14, 6, 19, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const SpecimenGroups g = ReadGroupsFile(folder + "/papionin_groups.csv", *data, c.column);
        EXPECT_EQ(g.column, c.header);
        EXPECT_EQ(g.names, c.names);
        EXPECT_EQ(g.sizes, c.sizes);
        EXPECT_FALSE(g.matchedByOrder);
        ASSERT_EQ(g.groupOf.size(), 67u);
        const std::vector<std::string> labels = LabelsOf(g);
        for (int k = 1; k <= 67; ++k)
            EXPECT_EQ(labels[static_cast<std::size_t>(k - 1)], table.at(Trim(data->Item(k).ID())).at(c.header)) << k;
    }
    const SpecimenGroups species = ReadGroupsFile(folder + "/papionin_groups.csv", *data, "species");
    EXPECT_EQ(species.nGroups(), 18);
    EXPECT_EQ(species.names.front(), "Cercocebus_agilis");
    EXPECT_EQ(species.sizes[6], 1); // Lophocebus_aterrimus: a group of one is a group
    int total = 0;
    for (int s : species.sizes)
        total += s;
    EXPECT_EQ(total, 67);

    // The rows in reverse order: every specimen keeps its group, and the
    // groups are numbered by their first appearance in this file.
    TempFolder dir;
    std::string reversed = lines[0] + "\n";
    for (std::size_t i = lines.size(); i-- > 1;)
        if (!lines[i].empty())
            reversed += lines[i] + "\n";
    WriteAll(dir.File("reversed.csv"), reversed);
    const SpecimenGroups original = ReadGroupsFile(folder + "/papionin_groups.csv", *data, "clade");
    const SpecimenGroups backwards = ReadGroupsFile(dir.File("reversed.csv"), *data, "clade");
    EXPECT_EQ(LabelsOf(backwards), LabelsOf(original));
    EXPECT_EQ(backwards.names, (std::vector<std::string>{"Papionina", "Macacina", "Cercocebus-Mandrillus", "outgroup"}));
    EXPECT_EQ(backwards.sizes, (std::vector<int>{19, 28, 14, 6}));
}

TEST(GroupsFile, DataWithoutIdentifiersAreMatchedByOrder)
{
    // A table of numbers only: the reader names its specimens Spec1 ...
    const auto data = Load(DataPath("io/layouts/plain.csv"));
    ASSERT_EQ(data->Count(), 3);
    const SpecimenIdentifiers ids = IdentifiersOf(*data);
    EXPECT_TRUE(ids.provisional);
    TempFolder dir;
    WriteAll(dir.File("g.csv"), "specimen,sex\nx9,m\nx3,f\nx5,m\n");
    const SpecimenGroups g = ReadGroupsFile(dir.File("g.csv"), *data);
    EXPECT_TRUE(g.matchedByOrder);
    EXPECT_EQ(g.names, (std::vector<std::string>{"m", "f"}));
    EXPECT_EQ(g.groupOf, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(g.sizes, (std::vector<int>{2, 1}));

    // One labelled specimen is enough to match by identifier.
    data->Item(2).setLabelled(true);
    EXPECT_FALSE(IdentifiersOf(*data).provisional);
    EXPECT_THAT(MessageOf<EFileFormatError>([&] { ReadGroupsFile(dir.File("g.csv"), *data); }),
                testing::StartsWith("The identifier \"x9\" names no specimen of the data."));

    // The labelled specimens of a zel file.
    EXPECT_FALSE(IdentifiersOf(*Load(DataPath("io/papionin_head.zel"))).provisional);
}

TEST(GroupsFile, LayoutsASpreadsheetWrites)
{
    const std::vector<std::string> ids = {"a", "b ", " c"}; // identifiers are compared trimmed
    struct Case {
        const char* name;
        std::string text, column;
        std::vector<std::string> names;
        std::vector<int> groupOf;
    };
    const Case cases[] = {
        {"commas", "id,g\na,x\nb,y\nc,x\n", "", {"x", "y"}, {0, 1, 0}},
        {"rows in any order", "id,g\nc,x\na,y\nb,y\n", "", {"x", "y"}, {1, 1, 0}},
        {"tabs and blanks", "id\tg\n  a \t x \n b\ty\nc\tx\n", "", {"x", "y"}, {0, 1, 0}},
        {"quoted, with the separator inside", "\"id\",\"g\"\n\"a\",\"x, 1\"\n\"b\",\"y\"\"\"\nc,\"x, 1\"\n", "",
         {"x, 1", "y\""}, {0, 1, 0}},
        {"chosen column", "id,size,site\na,1,n\nb,1,s\nc,2,s\n", "site", {"n", "s"}, {0, 1, 1}},
        {"case of the column name", "id,Site,site\na,1,n\nb,1,s\nc,2,s\n", "Site", {"1", "2"}, {0, 0, 1}},
        {"byte-order mark, CR line ends", "\xEF\xBB\xBFid;g\ra;x\rb;y\rc;y\r", "", {"x", "y"}, {0, 1, 1}},
        {"any text is a label", "id,g\na,\xC3\xA9t\xC3\xA9\nb,2\nc,2\n", "", {"\xC3\xA9t\xC3\xA9", "2"}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpecimenGroups g = FromText(c.text, ids, false, c.column);
        EXPECT_EQ(g.names, c.names);
        EXPECT_EQ(g.groupOf, c.groupOf);
    }

    // The table holds no numbers, so under the decimal comma a comma still
    // separates its fields; a semicolon too.
    {
        DecimalCharScope comma(',');
        EXPECT_EQ(FromText("id,g\na,x\nb,y\nc,x\n", ids).groupOf, (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(FromText("id;g\na;x,1\nb;y,2\nc;x,1\n", ids).names, (std::vector<std::string>{"x,1", "y,2"}));
    }

    // The fixture: semicolons, CRLF, a blank line, a comment line, quotes, a tab.
    const auto head = Load(DataPath("io/papionin_head.zel"));
    const SpecimenGroups g = ReadGroupsFile(Fixture("semicolons_crlf.csv"), *head, "site");
    EXPECT_EQ(g.names, (std::vector<std::string>{"north", "south"}));
    EXPECT_EQ(g.groupOf, (std::vector<int>{0, 0, 1}));
}

TEST(GroupsFile, EachFaultIsRefusedWithOneMessageNamingTheLine)
{
    // The three specimens of papionin_head.zel (Cercocebus_agilis_1 ... _3),
    // or the three of plain.csv, which carry no identifiers.
    const auto head = Load(DataPath("io/papionin_head.zel"));
    const auto plain = Load(DataPath("io/layouts/plain.csv"));
    struct Case {
        const char* file;
        const TdataList& data;
        std::string column, message, where; // where: what follows "In file <path>"
    };
    const Case cases[] = {
        {"missing_specimen.csv", *head, "",
         "Specimen 3, \"Cercocebus_agilis_3\", has no row in the groups file.\nEvery specimen needs a group.",
         ", at its end (after line 3)."},
        {"unknown_specimen.csv", *head, "", "The identifier \"Cercocebus_agilis_9\" names no specimen of the data.",
         ", line 5."},
        {"case_differs.csv", *head, "",
         "The identifier \"cercocebus_agilis_2\" names no specimen of the data.\nSpecimen 2 is "
         "\"Cercocebus_agilis_2\": identifiers are compared with their case.",
         ", line 3."},
        {"duplicate_id.csv", *head, "",
         "The identifier \"Cercocebus_agilis_1\" is given again: line 2 gave it first.\nEvery specimen has one row.",
         ", line 4."},
        {"empty_label.csv", *head, "",
         "The group label of \"Cercocebus_agilis_2\" (column \"sex\") is empty:\nevery specimen needs a group.",
         ", line 3."},
        {"missing_column.csv", *head, "site",
         "This row has 2 fields, but the header line has 3:\nevery row must hold the same fields.", ", line 3."},
        {"one_group.csv", *head, "",
         "Every specimen is in the one group \"f\" (column \"sex\"):\nat least two groups are needed.",
         ", at its end (after line 4)."},
        {"one_group.csv", *head, "Site",
         "No column of the header line is named \"Site\" (names are compared with their case);\nthe header names "
         "id, sex, site.",
         ", line 1."},
        {"one_group.csv", *head, "id",
         "Column 1, \"id\", holds the specimen identifiers;\nthe group labels must be in another column.", ", line 1."},
        {"two_columns_named_alike.csv", *head, "sex",
         "Columns 2 and 4 of the header line are both named \"sex\":\nwhich holds the groups is not clear.",
         ", line 1."},
        {"one_column.csv", *head, "",
         "No separator (\",\", \";\" or a tab) divides the header line into fields;\na groups file needs the "
         "specimen identifiers in its first column and the group labels in another.",
         ", line 1."},
        {"header_only.csv", *head, "", "The groups file holds no rows below its header line.",
         ", at its end (after line 2)."},
        {"empty.csv", *head, "", "The groups file holds no header line.", ", at its end (after line 2)."},
        {"unclosed_quote.csv", *head, "", "Field 1 opens a double quote that is not closed on its line.",
         ", line 3."},
        {"no_header.csv", *head, "",
         "Specimen 1, \"Cercocebus_agilis_1\", has no row in the groups file.\nIts identifier is in the first "
         "line, which is read as the header that names the columns.",
         ", at its end (after line 3)."},
        {"more_rows_than_specimens.csv", *plain, "",
         "This is row 4, but the data hold 3 specimens.\nThe data carry no identifiers of their own, so the rows go "
         "with the specimens in order.",
         ", line 5."},
        {"fewer_rows_than_specimens.csv", *plain, "",
         "The groups file has 2 rows for the data's 3 specimens.\nThe data carry no identifiers of their own, so "
         "the rows go with the specimens in order.",
         ", at its end (after line 3)."},
    };
    for (const Case& c : cases) {
        const std::string file = Fixture(c.file);
        EXPECT_EQ(MessageOf<EFileFormatError>([&] { ReadGroupsFile(file, c.data, c.column); }),
                  c.message + "\nIn file " + file + c.where)
            << c.file << " " << c.column;
    }
    // Every fixture but the one that is read is refused.
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataPath("io/groups"))) {
        const std::string name = entry.path().filename().string();
        if (name == "semicolons_crlf.csv")
            continue;
        const TdataList& data = name.find("rows_than_specimens") != std::string::npos ? *plain : *head;
        const std::string column = name == "two_columns_named_alike.csv" ? "sex" : "";
        EXPECT_THROW(ReadGroupsFile(entry.path().string(), data, column), EFileFormatError) << name;
        ++refused;
    }
    EXPECT_EQ(refused, 15);
}

TEST(GroupsFile, MoreFaultsOfIdentifiers)
{
    const std::vector<std::string> ids = {"a", "b", "c", "d"};
    // Several specimens without a row: the first is named, the others counted.
    EXPECT_EQ(MessageFromText("id,g\nb,x\n", ids),
              "Specimen 1, \"a\", has no row in the groups file (nor have 2 more specimens).\nEvery specimen needs a "
              "group.\nIn file groups.csv, at its end (after line 2).");
    // A row without an identifier.
    EXPECT_EQ(MessageFromText("id,g\n,x\n", ids),
              "This row gives no identifier, so it names no specimen.\nIn file groups.csv, line 2.");
    // Two specimens of the data with one identifier cannot be told apart.
    EXPECT_EQ(MessageFromText("id,g\na,x\nb,y\n", {"a", "b", " a"}),
              "Specimens 1 and 3 of the data both carry the identifier \"a\",\nso this row cannot be matched to one "
              "of them.\nIn file groups.csv, line 2.");
    // Matched by order, the identifiers of the file are not compared, but
    // one given twice is still a fault of the file; empty ones are allowed.
    EXPECT_EQ(FromText("id,g\n,x\n,y\nq,x\nr,y\n", ids, true).groupOf, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_THAT(MessageFromText("id,g\nq,x\nq,y\n", {"0", "1"}, true),
                testing::StartsWith("The identifier \"q\" is given again: line 2 gave it first."));
    // A label of blanks only is empty.
    EXPECT_THAT(MessageFromText("id,g\na,x\nb,\" \"\nc,y\nd,y\n", ids),
                testing::StartsWith("The group label of \"b\" (column \"g\") is empty"));
    // A very long identifier is cut in the message.
    const std::string longId(5000, 'q');
    const std::string message = MessageFromText("id,g\n" + longId + ",x\n", ids);
    EXPECT_LT(message.size(), 400u);
    EXPECT_NE(message.find("…\" names no specimen"), std::string::npos);
}
