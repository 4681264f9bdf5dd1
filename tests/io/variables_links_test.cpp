// The variables file (always read with the period) and the links file.
#include "io/linksfile.h"
#include "io/variablesfile.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"
#include "io/reader_support.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using Labels = std::vector<std::string>;

// What one read leaves behind. "read" is false when the reader returned nothing; matrix and names
// then keep whatever they held before the call.
struct Variables {
    bool read = false;
    std::unique_ptr<Tmatrix> matrix;
    std::unique_ptr<LabelList> names;
    RecordingErrors errors;
};

// The results are moved into v only after ReadVariables has returned, so an exception leaves
// matrix, names and read untouched. Messages shown before the exception do stay in v.errors.
void ReadVars(const std::string& text, Variables& v)
{
    TextSource source(text);
    std::optional<VariablesRead> read = ReadVariables(source, v.errors);
    v.read = read.has_value();
    if (read) {
        v.matrix = std::move(read->matrix);
        v.names = std::move(read->names);
    }
}

// Gives the text of the EzelException raised by reading the text. Messages that were only shown
// are lost with the local Variables; a test that needs them calls ReadVars itself.
std::string VarsError(const std::string& text)
{
    Variables v;
    return MessageOf<EzelException>([&] { ReadVars(text, v); });
}

// The title "Links" reappears at the start of several expected messages, and 2 is the required
// number of columns. The result is null for a text without a header.
std::unique_ptr<Tmatrix> ReadLinksText(const std::string& text, RecordingErrors& errors)
{
    TextSource source(text);
    return ReadLinks(source, "Links", 2, errors);
}

std::string LinksError(const std::string& text)
{
    RecordingErrors errors;
    return MessageOf<EzelException>([&] { ReadLinksText(text, errors); });
}

// Copies the matrix into nested vectors so that a whole matrix can be compared at once. Getij
// counts from 1 and the vectors from 0, so Getij(1, 1) lands in rows[0][0].
std::vector<std::vector<double>> Values(const Tmatrix& m)
{
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(m.nRows()));
    for (int i = 1; i <= m.nRows(); ++i)
        for (int j = 1; j <= m.nCols(); ++j)
            rows[static_cast<std::size_t>(i - 1)].push_back(m.Getij(i, j));
    return rows;
}

} // namespace

// --- variables ---------------------------------------------------------------------------------

TEST(VariablesFile, EmptyFileLeavesEverythingAlone)
{
    // Three ways to have no header: no text at all, blank lines only, and comments opened by
    // either quote character together with a line of blanks.
    for (const std::string text : {"", "\n\n", "\" comment only\n' another\n   \n"}) {
        Variables v;
        // A matrix is put in place first, so that "nothing read" can be told from "replaced by an
        // empty matrix". The pointer comparison below would notice even an equal copy.
        v.matrix = std::make_unique<Tmatrix>("keep", Tkind::Rectangular, 1, 1);
        Tmatrix* before = v.matrix.get();
        ReadVars(text, v);
        EXPECT_FALSE(v.read);
        EXPECT_EQ(v.matrix.get(), before);
        EXPECT_FALSE(v.names);
    }
}

TEST(VariablesFile, LabelsAndFreeFormatValuesWithThePeriodInBothConventions)
{
    // Line ends do not have to match rows. With three columns, "7 8" and "9" together make row 3,
    // and the last line holds rows 4 and 5.
    const std::string values = "1.5 2 3\n4 5 6\n7 8\n9\n10 11 12 13 14 15\n";
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        Variables labelled;
        // In the header, 1 is the matrix type, 5 the rows, 3 the columns, with L announcing column
        // labels, and 0 says that no values are missing. The comment and the blank line before it
        // are skipped.
        ReadVars("\" vars\n\n1 5 3L 0\na b c\n" + values, labelled);
        ASSERT_TRUE(labelled.read);
        EXPECT_EQ(labelled.matrix->comment(), "Variables");
        EXPECT_EQ(labelled.matrix->kind(), Tkind::Rectangular);
        EXPECT_EQ(*labelled.names, (Labels{"a", "b", "c"}));
        EXPECT_EQ(Values(*labelled.matrix), (std::vector<std::vector<double>>{
                                                {1.5, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}}));

        Variables plain;
        // Without the L no label line is expected, and the variables are named V1 to V3 by
        // position.
        ReadVars("1 5 3 0\n" + values, plain);
        EXPECT_EQ(*plain.names, (Labels{"V1", "V2", "V3"}));
        EXPECT_EQ(plain.matrix->Getij(5, 3), 15.0);
        EXPECT_TRUE(plain.errors.shown.empty());
    }
    DecimalCharScope comma(',');
    // Even with the comma as the program's decimal character, "1,5" in the file is refused. A
    // change that makes this reader follow the program's setting would break this line.
    EXPECT_EQ(VarsError("1 1 2 0\n1,5 2\n"), "Bad value for variable for\nspecimen 1");
}

TEST(VariablesFile, RowLabelsAreKeptAndColumnLabelsSpreadOverLines)
{
    Variables v;
    // The L counts in either case. Row labels are read first, until three are found, then column
    // labels until there are four. The values end without a line end, and the last line fills rows
    // 2 and 3, so Getij(3, 4) is 12.
    ReadVars("1 3L 4l 0\nr1 r2\nr3\nw x\ny z\n1\t2\t3\t4\r\n5 6 7 8 9 10 11 12", v);
    ASSERT_TRUE(v.read);
    ASSERT_TRUE(v.matrix->RowLabs);
    EXPECT_EQ(*v.matrix->RowLabs, (Labels{"r1", "r2", "r3"})); // the specimens' names
    EXPECT_EQ(*v.names, (Labels{"w", "x", "y", "z"})); // every word of the label lines
    EXPECT_EQ(v.matrix->nCols(), 4);
    EXPECT_EQ(v.matrix->Getij(1, 4), 4.0);
    EXPECT_EQ(v.matrix->Getij(3, 4), 12.0);
}

TEST(VariablesFile, QuotedColumnLabelsHoldBlanksAndMayBeEmpty)
{
    Variables v;
    // After the header a leading quote opens a label and not a comment. A doubled quote inside a
    // label stands for one quote, and "" is an empty label that still counts, so the fourth label
    // is found on the second line.
    ReadVars("1 2 4L 0\n\"ln CS\" \"\" Macaca\n\"say \"\"hi\"\"\"\n1 2 3 4\n5 6 7 8\n", v);
    ASSERT_TRUE(v.read);
    EXPECT_EQ(*v.names, (Labels{"ln CS", "", "Macaca", "say \"hi\""}));
    EXPECT_EQ(v.matrix->Getij(2, 4), 8.0);
}

TEST(VariablesFile, NamesAreTheFileLabelsWithVNumbersForEmptyAndRepeatedOnes)
{
    // "named" tells NameVariables whether the labels came from the file. In the V1 to V3 case it
    // is false, and the names pass through without a note.
    struct Case {
        Labels labels;
        bool named;
        Labels names;
        std::vector<std::string> notes;
    };
    // A repeated label is traced to its first holder: variable 5 is reported as repeating variable
    // 1, not variable 3. Labels made of blanks only are treated like empty ones.
    const Case cases[] = {
        {{"lnCS", "Macaca", "Papio"}, true, {"lnCS", "Macaca", "Papio"}, {}},
        {{"V1", "V2", "V3"}, false, {"V1", "V2", "V3"}, {}},
        {{"ln CS", "b"}, true, {"ln CS", "b"}, {}},
        {{"a", "", "c"}, true, {"a", "V2", "c"}, {"Variable 2 has no label in the file; it is called V2."}},
        {{"a", "  ", "c"}, true, {"a", "V2", "c"}, {"Variable 2 has no label in the file; it is called V2."}},
        {{"a", "b", "a", "b", "a"},
         true,
         {"a", "b", "V3", "V4", "V5"},
         {"Variable 3 repeats the label a of variable 1; it is called V3.",
          "Variable 4 repeats the label b of variable 2; it is called V4.",
          "Variable 5 repeats the label a of variable 1; it is called V5."}},
    };
    for (const Case& c : cases) {
        NamedVariables named = NameVariables(c.labels, c.named);
        EXPECT_EQ(named.names, c.names) << c.labels.size();
        EXPECT_EQ(named.notes, c.notes) << c.labels.size();
    }
}

TEST(VariablesFile, LoadNamesTheWorkingCopyAndNotesTheFallbacks)
{
    TempFolder dir;
    const std::string path = dir.File("named.qmt");
    WriteAll(path, "1 2 3L 0\n\"ln CS\" \"\" \"ln CS\"\n1 2 3\n4 5 6\n");
    RecordingErrors errors;
    RecordingProgress progress;
    std::optional<VariablesFile> file = LoadVariablesFile(path, errors, progress);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file->VarLabels, (Labels{"ln CS", "V2", "V3"}));
    // The working copy must carry the corrected names, not the labels as they stand in the file;
    // otherwise the two would disagree for variables 2 and 3.
    EXPECT_EQ(*file->Variables->ColLabs, *file->VarLabels);
    EXPECT_EQ(file->nameNotes, (std::vector<std::string>{
                                   "Variable 2 has no label in the file; it is called V2.",
                                   "Variable 3 repeats the label ln CS of variable 1; it is called V3."}));
}

TEST(VariablesFile, Messages)
{
    struct Case {
        std::string text, message;
    };
    // The size cases must fail before storage is reserved. 2000000000 x 2000000000 is 4e18, far
    // beyond 32 bits, so the comparison with the rest of the file needs a wider type. 0 x
    // 2000000000 has no values at all and is refused all the same.
    const Case cases[] = {
        {"2 1 1 0\n1\n", "Must be QMT matrix type = 1"},
        {"1 1 1 1\n1\n", "No misssing values permitted"},
        {"1 2L 1 0\nr1\n", "End of file reading row labels."},
        {"1 1 2L 0\na\n", "End of file reading column labels."},
        {"1 2 2 0\n1 2\n3\n", "End of file in trying to read\n variable 2 for specimen 2"},
        {"1 1 2 0\n1 x\n", "Bad value for variable for\nspecimen 1"},
        {"1 2 1 0\n1\n" + std::string(65, '1') + "\n", "Bad value for variable for\nspecimen 2"},
        {"1 1 1 0\nnan\n", "Bad value for variable for\nspecimen 1"},
        {"1 -1 2 0\n", "Invalid matrix size -1 x 2"},
        {"1 2000000000 2000000000 0\n1 2\n",
         "Matrix size 2000000000 x 2000000000 in the header is more than the rest of the file can hold"},
        {"1 0 2000000000 0\n", "Matrix size 0 x 2000000000 in the header is more than the rest of the file can hold"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarsError(c.text), c.message) << c.text;
    // A B after the row count is not understood by this reader, although the landmark matrix
    // reader accepts "3B". The failure is an integer conversion error, hence the other exception
    // type.
    EXPECT_EQ(MessageOf<EConvertError>([] {
                  Variables v;
                  ReadVars("1 5B 1 0\n", v);
              }),
              "'5B' is not a valid integer value");
}

TEST(VariablesFile, ShortHeaderShowsTooFewTokensThenFailsAtTheNextTest)
{
    Variables v;
    // The fourth header token is missing. That is first shown through the error object and reading
    // goes on; only the test for missing values then stops it with an exception.
    EXPECT_EQ(MessageOf<EzelException>([&] { ReadVars("1 2 2\n1 2 3 4\n", v); }), "No misssing values permitted");
    EXPECT_EQ(v.errors.shown, Labels{"Too few tokens in input parameter line"});
    EXPECT_FALSE(v.matrix); // a failed read gives no matrix, not part of one
}

TEST(VariablesFile, LoadGivesTheMatrixTheSelectionAndTheWorkingCopy)
{
    RecordingErrors errors;
    RecordingProgress progress;
    std::optional<VariablesFile> file = LoadVariablesFile(DataPath("io/papionin_vars.qmt"), errors, progress);
    ASSERT_TRUE(file);
    // Zero after the load means that each start of a busy display was matched by an end.
    EXPECT_EQ(progress.busy, 0);
    const std::unique_ptr<Tmatrix>& all = file->AllVariables;
    const std::unique_ptr<Tmatrix>& variables = file->Variables;
    const std::unique_ptr<LabelList>& labels = file->VarLabels;
    EXPECT_EQ(all->nCols(), 3);
    EXPECT_EQ(file->SelectedVars, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(*labels, (Labels{"lnCS", "Macaca", "Papio"}));
    EXPECT_EQ(all->nRows(), 67);
    EXPECT_DOUBLE_EQ(all->Getij(1, 1), 5.75215330);
    EXPECT_EQ(variables->comment(), "Variables (working copy)");
    EXPECT_EQ(*variables->ColLabs, *labels);
    // Only the column labels are set in the working copy; its row labels stay null, so code that
    // uses it has to test for them.
    EXPECT_FALSE(variables->RowLabs);
    EXPECT_EQ(Values(*variables), Values(*all));
}

TEST(VariablesFile, SelectionHoldsEveryVariableNumber)
{
    TempFolder dir;
    std::string text = "1 2 50 0\n";
    for (int k = 0; k < 100; ++k)
        text += std::to_string(k) + " ";
    // The name is in capitals on purpose: the extension test must ignore case. The text holds 2 x
    // 50 = 100 values, 0 to 99, on one line.
    WriteAll(dir.File("fifty.QMT"), text);
    std::optional<VariablesFile> file = LoadVariablesFile(dir.File("fifty.QMT"), NoErrors(), NoProgress());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->SelectedVars.size(), 50u);
    // The set is ordered, so its last element is the largest. Size 50 together with a largest
    // number of 50 leaves little room for a gap or a count from 0.
    EXPECT_EQ(*file->SelectedVars.rbegin(), 50);
    EXPECT_EQ(file->VarLabels->back(), "V50");
}

TEST(VariablesFile, LoadRefusesOtherExtensionsAndReportsEmptyAndMissingFiles)
{
    TempFolder dir;
    RecordingProgress progress;
    auto load = [&](const std::string& name) { return LoadVariablesFile(name, NoErrors(), progress); };
    // vars.zel was never created, so this message can appear only if the extension is tested
    // before the file is opened.
    EXPECT_EQ(MessageOf<EzelException>([&] { load(dir.File("vars.zel")); }),
              "Only QMT file extension allowed for independent variable file");
    WriteAll(dir.File("empty.qmt"), "");
    EXPECT_FALSE(load(dir.File("empty.qmt")));
    EXPECT_NE(MessageOf<EInOutError>([&] { load(dir.File("missing.qmt")); }).find(dir.File("missing.qmt")),
              std::string::npos);
    // Holds after a refusal, an empty file and a failed opening alike, so the busy state must be
    // undone when an exception passes through.
    EXPECT_EQ(progress.busy, 0);
}

// --- links ----------------------------------------------------------------------------------------

TEST(LinksFile, ReadsTheExampleLinks)
{
    const std::unique_ptr<Tmatrix> links = ReadLinksFile(DataPath("io/papionin_links.qmt"), NoErrors());
    ASSERT_TRUE(links);
    EXPECT_EQ(links->comment(), "Links matrix");
    EXPECT_EQ(links->nRows(), 80);
    EXPECT_EQ(links->nCols(), 2);
    EXPECT_EQ(links->Getij(1, 2), 2.0);
    EXPECT_EQ(links->Getij(80, 1), 25.0);
    EXPECT_EQ(links->Getij(80, 2), 17.0);
}

TEST(LinksFile, ValuesAreRoundedAndReadWithThePeriod)
{
    DecimalCharScope comma(',');
    RecordingErrors errors;
    // Values become whole numbers with halves going to the even neighbour: 2.7 gives 3, 2.5 gives
    // 2, 3.5 gives 4 and 0.6 gives 1. The third row is gathered from two lines.
    auto links = ReadLinksText("1 3L 2L 0\na b c\nfrom to\n2.7 1\n2.5 3.5\n0.6\n7\n", errors);
    ASSERT_TRUE(links);
    EXPECT_EQ(Values(*links), (std::vector<std::vector<double>>{{3, 1}, {2, 4}, {1, 7}}));
    EXPECT_EQ(LinksError("1 1 2 0\n1,5 2\n"), "Links: Error in reading mxtrix[1,1]");
}

TEST(LinksFile, MessagesLeaveNoMatrix)
{
    struct Case {
        std::string text, message;
    };
    // The first and third texts end right after the header, so the column count and the
    // missing-value flag must be tested before any value is read; otherwise an end-of-file message
    // would come first.
    const Case cases[] = {
        {"1 3 3 0\n", "Links file must have just 2 columns - not 3."},
        {"2 1 2 0\n", "Links: Must be QMT matrix type = 1"},
        {"1 1 2 1\n", "No misssing values permitted."},
        {"1 2L 2 0\nr1\n", "End of file reading row labels."},
        {"1 1 2L 0\na\n", "End of file reading column labels."},
        {"1 2 2 0\n1 2\n3\n", "Links: EOF in trying to read row 2, column 2."},
        {"1 1 2 0\n1 x\n", "Links: Error in reading mxtrix[1,2]"},
        {"1 2000000000 2 0\n1 2\n",
         "Matrix size 2000000000 x 2 in the header is more than the rest of the file can hold"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinksError(c.text), c.message) << c.text;
        // LinksError has used up its own source, so the second read needs a fresh one. It checks
        // that the exception does not depend on which error object is passed.
        TextSource source(c.text);
        EXPECT_ANY_THROW(ReadLinks(source, "Links", 2, NoErrors()));
    }
    RecordingErrors errors;
    // A text without a header is no error: the result is null, nothing is thrown and nothing is
    // shown. Callers have to test the pointer.
    EXPECT_FALSE(ReadLinksText("", errors));
    EXPECT_FALSE(ReadLinksText("\" only a comment\n\n", errors));
    EXPECT_TRUE(errors.shown.empty());
}

TEST(LinksFile, FileThatCannotBeOpenedNamesItself)
{
    std::string message = MessageOf<EInOutError>([&] { ReadLinksFile("/no/such/folder/links.qmt", NoErrors()); });
    EXPECT_NE(message.find("/no/such/folder/links.qmt"), std::string::npos);
}
