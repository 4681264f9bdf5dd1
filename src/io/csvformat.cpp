/*
 * Splits separated lines into fields and builds a landmark dataset from them. FieldScanner does
 * the splitting both for ScanCsvFields, which hands the fields to a callback, and for
 * ReadLandmarkCsv. The latter fixes the separator, the field count and the landmark count from the
 * first line that is not skipped, and holds every later row to them. A row is scanned once to
 * count its fields and again to store them, so that a specimen is made only for a row of the right
 * length.
 */
#include "io/csvformat.h"

#include "io/inputlimits.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <string_view>

namespace korvane {

namespace {

// A blank inside a line: what surrounds a field and is not part of it. The
// separator itself never is, so that a tab-separated empty field stays one.
bool IsBlank(char c, char separator)
{
    // The cast keeps bytes above 127, as in UTF-8 letters, from being negative where char is
    // signed and so passing for blanks.
    return static_cast<unsigned char>(c) <= ' ' && c != separator;
}

// The fields of one line, one at a time, so that a line of millions of
// separators costs no more memory than the line.
class FieldScanner {
public:
    FieldScanner(std::string_view line, char separator) : line_(line), separator_(separator) {}

    // The next field, without its blanks and quotes; false after the last.
    bool Next(std::string& field)
    {
        if (done_)
            return false;
        ++number_;
        field.clear();
        while (pos_ < line_.size() && IsBlank(line_[pos_], separator_))
            ++pos_;
        if (pos_ < line_.size() && line_[pos_] == '"')
            Quoted(field);
        else
            Plain(field);
        // Quoted and Plain leave pos_ on the separator or at the end of the line. In a,b, the step
        // past the last comma reaches the end with done_ still false, so a third, empty field
        // follows; an empty line counts as one empty field.
        if (pos_ < line_.size()) // at the separator: another field follows, empty or not
            ++pos_;
        else
            done_ = true;
        return true;
    }

    int Number() const { return number_; }

private:
    // Called with pos_ on the opening quote. Text is copied up to the next quote; if another quote
    // follows at once, one quote is added and the copying goes on, so "a""b" gives a"b.
    void Quoted(std::string& field)
    {
        ++pos_;
        for (;;) {
            std::size_t quote = line_.find('"', pos_);
            if (quote == std::string_view::npos)
                throw EzelException(Format("Field %d opens a double quote that is not closed on its line.", number_));
            field.append(line_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            if (pos_ < line_.size() && line_[pos_] == '"') {
                field += '"';
                ++pos_;
                continue;
            }
            break;
        }
        while (pos_ < line_.size() && IsBlank(line_[pos_], separator_))
            ++pos_;
        if (pos_ < line_.size() && line_[pos_] != separator_)
            throw EzelException(
                Format("Field %d holds text after its closing double quote: %s", number_, ShownText(line_.substr(pos_))));
    }

    // Quotes inside a field that does not begin with one are kept as they stand. Only last is
    // moved back over trailing blanks; pos_ goes to end, where Next looks for the separator.
    void Plain(std::string& field)
    {
        std::size_t end = line_.find(separator_, pos_);
        if (end == std::string_view::npos)
            end = line_.size();
        std::size_t last = end;
        while (last > pos_ && IsBlank(line_[last - 1], separator_))
            --last;
        field.assign(line_.substr(pos_, last - pos_));
        pos_ = end;
    }

    std::string_view line_;
    char separator_;
    std::size_t pos_ = 0;
    int number_ = 0;
    bool done_ = false;
};

int CountFields(std::string_view line, char separator)
{
    FieldScanner scanner(line, separator);
    std::string field;
    while (scanner.Next(field)) {
    }
    return scanner.Number();
}

// Separators outside double quotes, plus one: the field count a separator
// would give, without the checks of a full scan.
long long RoughFieldCount(std::string_view line, char separator)
{
    long long count = 1;
    bool quoted = false;
    for (char c : line) {
        // A doubled quote flips the state twice and so leaves it unchanged. For "a;b",1,2 the
        // comma counts 3 and the semicolon 1.
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

std::string_view Candidates() { return DecimalChar() == ',' ? std::string_view(";\t") : std::string_view(",;\t"); }

char ChooseSeparator(std::string_view line, std::string_view candidates = Candidates())
{
    char best = candidates.front();
    long long most = 0;
    for (char c : candidates) {
        long long n = RoughFieldCount(line, c);
        // The strict comparison gives a tie to the earlier candidate. 1,5;2,5;3,5 counts 4 by
        // comma and 3 by semicolon, so Candidates has to leave the comma out when it is the
        // decimal character.
        if (n > most) {
            most = n;
            best = c;
        }
    }
    return best;
}

std::string SeparatorNames() { return DecimalChar() == ',' ? "\";\" or a tab" : "\",\", \";\" or a tab"; }

bool IsNumber(const std::string& field)
{
    double value = 0.0;
    return TryStrToFloat(field, value, DecimalChar());
}

// Why a coordinate field is refused.
[[noreturn]] void NotANumber(int k, const std::string& field, bool labelColumn, int nFields)
{
    if (field.empty())
        throw EzelException(Format("Field %d is empty: every coordinate must be given.", k));
    std::string message = Format("Field %d, \"%s\", is not a number", k, ShownText(field));
    if (!labelColumn)
        message += Format(";\nwith an even number of fields (%d) the rows have no label column\n"
                          "(the coordinates x, y come in pairs)",
                          nFields);
    message += ".";
    if (field.find_first_of(".,") != std::string::npos)
        message += Format("\nNumbers are read with the decimal character \"%s\".", std::string(1, DecimalChar()));
    throw EzelException(message);
}

} // namespace

char TextTableSeparatorOf(std::string_view firstLine) { return ChooseSeparator(firstLine, ",;\t"); }

int ScanCsvFields(std::string_view line, char separator,
                  const std::function<void(int k, const std::string& text)>& field)
{
    FieldScanner scanner(line, separator);
    // The callback gets a reference to this buffer, which the next field overwrites, so it must
    // copy what it keeps. A quoting fault late in the line raises after the earlier fields have
    // been handed over.
    std::string text;
    while (scanner.Next(text))
        field(scanner.Number(), text);
    return scanner.Number();
}

std::unique_ptr<TdataList> ReadLandmarkCsv(TextReader& file, Progress& progress)
{
    auto data = std::make_unique<TdataList>();
    std::string line;
    auto nextRow = [&] {
        while (file.ReadLine(line)) {
            std::size_t start = 0;
            while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ')
                ++start;
            if (start < line.size() && line[start] != '\'')
                return true;
        }
        return false;
    };
    if (!nextRow())
        throw EzelException("The file holds no rows of coordinates.");

    const char separator = ChooseSeparator(line);
    const int nFields = CountFields(line, separator);
    if (nFields < 2)
        throw EzelException("No separator (" + SeparatorNames() +
                            ") divides the first line into fields:\nis this a table of coordinates?");
    // 7 fields give a label and 3 landmarks, 6 give 3 landmarks without a label, and 5 give a
    // label and 2 landmarks, which is refused below.
    const bool labelColumn = nFields % 2 == 1;
    const int nLM = (nFields - (labelColumn ? 1 : 0)) / 2;
    if (nLM < 3)
        throw EzelException(Format("The rows hold %d fields, so %d landmarks (x, y pairs)%s;\nat least 3 landmarks are "
                                   "needed.",
                                   nFields, nLM, labelColumn ? " and a label" : ""));

    // A header names the columns. The label column is left out of the test:
    // the first specimen's label is no number either.
    std::string field;
    bool header = false;
    {
        FieldScanner scanner(line, separator);
        while (scanner.Next(field))
            if (!(labelColumn && scanner.Number() == 1) && !IsNumber(field))
                header = true;
    }
    if (header && !nextRow())
        throw EzelException("The file holds no rows of coordinates below its header line.");

    int row = 0;
    // line already holds the first data row, either the first line itself or the one fetched below
    // the header, so the test for more comes after the body.
    do {
        ++row;
        if (row % 200 == 0)
            progress.ProcessMessages();
        const int n = CountFields(line, separator);
        // Equal counts keep the index c / 2 below within the specimen's nLM points.
        if (n != nFields)
            throw EzelException(Format("This row has %d fields, but the first line has %d:\nevery row must hold the "
                                       "same fields.",
                                       n, nFields));
        auto specimen = std::make_unique<TSpecimen>(nLM, 2);
        Tcoords* points = specimen->xy()->data();
        std::string label;
        FieldScanner scanner(line, separator);
        while (scanner.Next(field)) {
            const int k = scanner.Number();
            if (labelColumn && k == 1) {
                label = field;
                continue;
            }
            double value = 0.0;
            if (!TryStrToFloat(field, value, DecimalChar()))
                NotANumber(k, field, labelColumn, nFields);
            // With a label column, field 2 is c = 0, the x of point 0, and field 7 is c = 5, the y
            // of point 2.
            const int c = k - (labelColumn ? 2 : 1); // 0-based coordinate
            if (c % 2 == 0)
                points[c / 2].x = value;
            else
                points[c / 2].y = value;
        }
        specimen->setLabelled(!label.empty());
        // row counts data rows, without the header and skipped lines. Rows that begin with a
        // separator, as SaveAlignedData writes them for .CVS, have an empty label and become
        // Spec1, Spec2 and so on.
        specimen->setID(label.empty() ? Format("Spec%d", row) : label);
        specimen->Centroids();
        specimen->MinMax();
        data->Add(std::move(specimen));
    } while (nextRow());
    return data;
}

} // namespace korvane
