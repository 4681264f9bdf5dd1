/*
 * Reads a QMT matrix file into memory as text, and writes matrices, score tables and vectors as
 * QMT, Matlab or separated values. ReadQMTMatrix goes strictly forward through the file: comments,
 * header, labels, then the data rows through an ItemCursor, each checked number entering
 * TQMTMatrix as the text it was written in. The matrix keeps these texts in one string with a list
 * of end offsets, so a value is found from the column count and its order of arrival. The writers
 * send their lines to a SafeFile, and its Commit must come last for the output to take effect.
 */
#include "io/qmtformat.h"

#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/qmtheader.h"
#include "io/safefile.h"
#include "io/textinput.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

namespace korvane {

// --- the matrix as read ----------------------------------------------------------------

std::size_t TQMTMatrix::index(int i, int j) const
{
    // The column needs its own check: a j beyond nCols would otherwise land silently on a value of
    // the next row.
    if (i < 1 || i > nRows || j < 1 || j > nCols)
        throw EzelException("subscript out of bounds in\nTQMTMatrix.Item: " + Format("%d %d", i, j));
    // Row by row, 0-based: with 3 columns, value (2, 1) is 1 * 3 + 0 = 3, the fourth one added.
    std::size_t k = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nCols) + static_cast<std::size_t>(j - 1);
    // nRows and nCols come from the header before the values do, so a place inside the declared
    // size may not be filled yet.
    if (k >= ends_.size())
        throw EzelException("subscript out of bounds in\nTQMTMatrix.Item: " + Format("%d %d", i, j));
    return k;
}

// The view points into text_ or MissingCode, so it must not be used after a further AddItem or a
// change of the code. Example: "1.5", a missing value and "20" give text_ "1.520" and ends_ 3, 3,
// 5; value 2 runs from 3 to 3 and yields MissingCode, value 3 runs from 3 to 5 and yields "20".
std::string_view TQMTMatrix::Item(int i, int j) const
{
    std::size_t k = index(i, j);
    std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    if (ends_[k] == begin)
        return MissingCode;
    return std::string_view(text_).substr(begin, ends_[k] - begin);
}

// Looks at the stored length alone. A value written in the file as the missing code itself is
// stored as ordinary text, so it gives false here, while Item returns that same code.
bool TQMTMatrix::IsMissing(int i, int j) const
{
    std::size_t k = index(i, j);
    return ends_[k] == (k == 0 ? 0 : ends_[k - 1]);
}

// The text must not be empty, since an empty one could not be told from a missing value. The end
// is taken after the append, so it is also the start of the next value.
void TQMTMatrix::AddItem(std::string_view text)
{
    text_.append(text);
    ends_.push_back(text_.size());
}

// Repeating the last end makes a value of length zero, and keeps the later values at their right
// index.
void TQMTMatrix::AddMissing() { ends_.push_back(text_.size()); }

// --- reading ------------------------------------------------------------------------------

namespace {

// The first character alone decides; a line with a blank before the quote does not count as a
// comment.
bool IsCommentLine(const std::string& line) { return !line.empty() && (line[0] == '"' || line[0] == '\''); }

// Hands out the items of the data lines one by one, reading and splitting
// the next non-blank line whenever the current one is used up.
class ItemCursor {
public:
    explicit ItemCursor(TextReader& file) : file_(file) {}

    // Forgets what is left of the current line: the next item comes from a
    // fresh line.
    void NewLine()
    {
        // Both are reset together, so that Next finds 0 >= 0 and reads a line.
        items_.clear();
        next_ = 0;
    }

    // The next item; at the end of the file raises EzelException(eofMessage).
    const std::string& Next(const std::string& eofMessage)
    {
        // A loop, not a single test, because a blank line splits into no items and the next line
        // must then be tried.
        while (next_ >= items_.size()) {
            if (!file_.ReadLine(line_))
                throw EzelException(eofMessage);
            SplitLine(line_, items_);
            next_ = 0;
        }
        // The reference is into items_, which the next line read overwrites; callers copy the item
        // or finish with it before they call again.
        return items_[next_++];
    }

    // Items not taken from the current line.
    int Left() const { return static_cast<int>(items_.size() - next_); }

    // After the last row: raises the message of values beyond the declared
    // counts when a further line that is no comment line holds any item.
    void RefuseItemsBeyond(int rows, int cols)
    {
        long long extra = 0;
        int firstLine = 0;
        while (file_.ReadLine(line_)) {
            if (IsCommentLine(line_))
                continue;
            const int n = CountItems(line_);
            // The line number is kept at the first surplus item, since the loop reads on to the
            // end of the file to count the rest.
            if (n > 0 && firstLine == 0)
                firstLine = file_.LineNumber();
            extra += n;
        }
        // The total reported is the declared size plus the surplus: 3 rows of 4 columns with 2
        // items too many give 14. The cast comes before the product, which could overflow an int.
        if (extra > 0)
            ThrowValuesBeyond(file_, rows, cols, static_cast<long long>(rows) * cols + extra, firstLine);
    }

private:
    TextReader& file_;
    std::string line_;
    std::vector<std::string> items_;
    // Index of the next item to hand out; equal to the size of items_ when the line is used up.
    std::size_t next_ = 0;
};

// Reads whole lines of labels until at least `count` have been taken; more
// than `count` are refused.
void ReadLabels(TextReader& file, LabelList& labels, int count, const char* what, const char* eofMessage)
{
    std::string line;
    std::vector<std::string> items;
    // With a count of 0 no line is read at all, so the data may follow the header directly.
    while (static_cast<long long>(labels.size()) < count) {
        if (!file.ReadLine(line))
            throw EzelException(eofMessage);
        SplitLine(line, items);
        // The whole line is taken even past the count, so that the surplus can be seen below: for
        // 3 labels, two lines of 2 each give 4, which is refused.
        for (std::string& item : items)
            labels.push_back(std::move(item));
    }
    RefuseLabelsBeyond(file, what, count, static_cast<long long>(labels.size()));
}

// Splits a trailing flag letter off a header count ("10B" -> 10, 'B').
char TakeFlag(std::string& item, std::string_view letters)
{
    // A single character is left alone: it is a count without a flag, or a lone letter that the
    // conversion to a number then refuses.
    if (item.size() <= 1)
        return 0;
    // The flag is returned in upper case whichever way it was written, so callers compare with
    // capitals only.
    char c = UpperCase(item.substr(item.size() - 1))[0];
    // An unknown letter stays on the item, and "10X" then fails as a number instead of losing its
    // X unnoticed.
    if (letters.find(c) == std::string_view::npos)
        return 0;
    item.pop_back();
    return c;
}

} // namespace

TQMTMatrix ReadQMTMatrix(TextReader& file, Progress& progress)
{
    TQMTMatrix m;
    std::string line;
    bool first = true;
    while (true) {
        // Also reached when the file holds nothing but blank and comment lines.
        if (!file.ReadLine(line))
            throw EzelException("Empty file");
        // Tested on the very first line only, before the blank and comment tests; a later line
        // beginning with LM is treated as a header.
        if (first && line.size() >= 2 && UpperCase(line.substr(0, 2)) == "LM")
            throw EzelException("Wrong format, perhaps this is a zel file?");
        first = false;
        if (Trim(line).empty())
            continue;
        if (IsCommentLine(line)) {
            if (!m.Comments)
                m.Comments = std::make_unique<LabelList>();
            m.Comments->push_back(line);
            continue;
        }
        break;
    }

    // Must be taken now, as reading the labels and values moves the line number on.
    m.HeaderLine = file.LineNumber();
    std::vector<std::string> items;
    int nItems = SplitLine(line, items);
    if (nItems < 4)
        throw EzelException("Bad format for QMT header line.");
    // Compared as text, so "01" is refused too. Types 2 and 3, which WriteMatrixQMT gives the
    // symmetric kinds, cannot be read back here.
    if (items[0] != "1")
        throw EzelException("Must be QMT matrix type = 1");
    // The flags must come off before the counts are converted: "10L" becomes "10" and 'L'.
    char rowFlag = TakeFlag(items[1], "LBE");
    bool colLabels = TakeFlag(items[2], "L") != 0;
    m.nRows = StrToInt(items[1]);
    m.nCols = StrToInt(items[2]);
    m.MissingFlag = StrToInt(items[3]);
    // The place of DIM= depends on the missing code: item 4 in "1 3 8 0 DIM=2", item 5 in "1 3 8 1
    // 9999 DIM=2".
    int dimAt = 4;
    if (m.MissingFlag != 0) {
        if (nItems < 5)
            throw EzelException("Missing value code must be provided.");
        m.MissingCode = items[4];
        CheckInputSeparator(m.MissingCode);
        dimAt = 5;
    }
    // Any other word in this place is ignored, and nDims then keeps its default of 2.
    if (nItems > dimAt && UpperCase(items[dimAt]).starts_with("DIM="))
        m.nDims = StrToInt(std::string_view(items[dimAt]).substr(4));
    if (m.nRows < 0 || m.nCols < 0)
        throw EzelException(Format("Invalid matrix size %d x %d", m.nRows, m.nCols));

    // Created for each of the three flags, but filled at different times: for L just below, for B
    // and E one label per row in the data loop.
    if (rowFlag != 0)
        m.RowLabels = std::make_unique<LabelList>();
    if (rowFlag == 'L')
        ReadLabels(file, *m.RowLabels, m.nRows, "rows", "End of file reading row labels.");
    if (colLabels) {
        m.ColLabels = std::make_unique<LabelList>();
        ReadLabels(file, *m.ColLabels, m.nCols, "columns", "End of file reading column labels.");
    }

    const char decimal = DecimalChar();
    ItemCursor cursor(file);
    // Rows without any item to read take nothing from the file.
    if (m.nCols == 0 && rowFlag != 'B' && rowFlag != 'E') {
        // The loop below would only count through the rows, however many the header claims; the
        // check for surplus items is still needed.
        cursor.RefuseItemsBeyond(m.nRows, m.nCols);
        return m;
    }
    double value = 0.0;
    for (int i = 1; i <= m.nRows; ++i) {
        if (i % 200 == 0)
            CancelPoint(progress);
        // Only the start of a row needs a fresh line. Next reads on when a line runs out, so a row
        // may span several lines, as WriteMatrixQMT writes it.
        cursor.NewLine();
        std::string eofRow = Format("End of file reading row %d.", i);
        if (rowFlag == 'B')
            m.RowLabels->push_back(cursor.Next(eofRow));
        for (int j = 1; j <= m.nCols; ++j) {
            const std::string& item = cursor.Next(eofRow);
            // Comes before the number check, which a lone decimal character is not meant to reach.
            // The flag is raised even if the header gave 0; MissingCode then is still its default.
            if (item.size() == 1 && item[0] == decimal) {
                m.MissingFlag = 1;
                m.AddMissing();
                continue;
            }
            CheckInputSeparator(item);
            // The converted value is used for nothing but this check; the text is what gets
            // stored, so no digit is lost to rounding.
            if (!TryLandmarkFloat(item, value))
                throw EzelException(Format("Invalid data value (%s) for row %d, column %d", ShownText(item), i, j));
            m.AddItem(item);
        }
        if (rowFlag == 'E')
            m.RowLabels->push_back(cursor.Next(Format("End of file reading end label for row %d.", i)));
        // Each row starts on a line of its own, so items left on its last
        // line are values the header has no column for.
        if (cursor.Left() > 0)
            throw EFileFormatError(Format("Row %d holds %d values, but the header declares %d columns.\n", i,
                                          m.nCols + cursor.Left(), m.nCols) +
                                   file.Location());
    }
    cursor.RefuseItemsBeyond(m.nRows, m.nCols);
    return m;
}

// --- writing --------------------------------------------------------------------------------

namespace {

// Changes A to Z only; bytes of accented letters pass through unaltered.
std::string LowerCase(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string WithoutBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

std::string BlanksToUnderscores(std::string s)
{
    for (char& c : s)
        if (c == ' ')
            c = '_';
    return s;
}

// A label as one item of a label line. Labels are written as they are; one
// that the reader would otherwise cut into several items (a blank inside,
// a leading double quote) is written double-quoted, "" standing for ", so
// that it reads back as the same one label. An empty label gives the
// placeholder (Row_3, Col_2).
std::string LabelItem(const LabelList* labels, int k, const char* placeholder)
{
    std::string label;
    // A missing list and one shorter than the matrix both lead to the placeholder, so the label
    // line always holds as many items as the header announces.
    if (labels && k <= static_cast<int>(labels->size()))
        label = Trim((*labels)[static_cast<std::size_t>(k - 1)]);
    if (label.empty())
        return Format(placeholder, k);
    bool plain = label[0] != '"';
    // Control characters such as tabs count as blanks here. The cast keeps bytes above 127 from
    // comparing as negative where char is signed.
    for (char c : label)
        if (static_cast<unsigned char>(c) <= ' ')
            plain = false;
    if (plain)
        return label;
    // Example: the label a "b is written as "a ""b".
    std::string quoted = "\"";
    for (char c : label) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

enum class MatrixForm { QMT, Matlab, CSV };

// Throws for an unknown extension, so the savers call it before they construct a SafeFile, which
// would already create a temporary file.
MatrixForm FormOf(const std::string& fileName)
{
    std::string ext = UpperFileExt(fileName);
    if (ext == ".QMT")
        return MatrixForm::QMT;
    if (ext == ".M")
        return MatrixForm::Matlab;
    if (ext == ".CSV")
        return MatrixForm::CSV;
    throw EzelException("Invalid file type: " + ext);
}

void WriteMatrixQMT(const Tmatrix& m, SafeFile& out)
{
    out.WriteLine("\" " + m.comment());
    std::string header = Format("%d %d%s %d%s", TkindTypeCode(m.kind()), m.nRows(), m.RowLabs ? "L" : "", m.nCols(),
                                m.ColLabs ? "L" : "");
    // The code is written with the same "%e" as the values, so a cell equal to Missing() appears
    // in the file as exactly the same text.
    header += m.nc() ? " 1 " + Format("%e", m.Missing()) : std::string(" 0");
    out.WriteLine(header);
    if (m.RowLabs) {
        std::string labels;
        for (int i = 1; i <= m.nRows(); ++i)
            labels += LabelItem(m.RowLabs.get(), i, "Row_%d") + " ";
        out.WriteLine(labels);
    }
    if (m.ColLabs) {
        std::string labels;
        for (int j = 1; j <= m.nCols(); ++j)
            labels += LabelItem(m.ColLabs.get(), j, "Col_%d") + " ";
        out.WriteLine(labels);
    }
    bool rectangular = m.kind() == Tkind::Rectangular;
    for (int i = 1; i <= m.nRows(); ++i) {
        // A symmetric kind is written as its lower triangle with the diagonal: row 3 holds 3
        // values.
        int last = rectangular ? m.nCols() : i;
        std::string row;
        for (int j = 1; j <= last; ++j) {
            row += Format("%e ", m.Getij(i, j));
            // Breaks the row after every tenth value. The second condition prevents an empty line
            // after a row of exactly 10 or 20 values, as WriteLine ends the row itself.
            if (j % 10 == 0 && j != last)
                row += '\n';
        }
        out.WriteLine(row);
    }
}

void WriteMatrixMatlab(const Tmatrix& m, const std::string& fileName, SafeFile& out)
{
    out.Write(WithoutBlanks(LowerCase(ExtractFileName(fileName))) + "Mx = [");
    for (int i = 1; i <= m.nRows(); ++i) {
        // The line break goes before each row but the first, so that the closing bracket follows
        // the last value directly.
        if (i > 1)
            out.Write("\n");
        std::string row;
        // Full rows for the symmetric kinds as well, unlike the QMT form.
        for (int j = 1; j <= m.nCols(); ++j) {
            if (j > 1)
                row += ',';
            row += Format("%e ", m.Getij(i, j));
        }
        out.Write(row);
    }
    out.WriteLine("];");
}

void WriteMatrixCSV(const Tmatrix& m, const std::string& fileName, SafeFile& out)
{
    out.WriteLine("' " + BlanksToUnderscores(LowerCase(ExtractFileName(fileName))));
    const char separator = OutputSeparator();
    for (int i = 1; i <= m.nRows(); ++i) {
        std::string row;
        for (int j = 1; j <= m.nCols(); ++j) {
            // Put before each value but the first, so no row ends in a separator that would read
            // as an extra empty column.
            if (j > 1)
                row += separator;
            row += Format("%e", m.Getij(i, j));
        }
        out.WriteLine(row);
    }
    out.WriteLine("");
}

} // namespace

namespace {

// A field of the separated values, quoted when it holds the separator, a
// quote or a line break.
std::string Field(const std::string& text, char separator)
{
    // The separator is part of the test because it is chosen at run time; the same text may need
    // quotes under one separator and not under another.
    if (text.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // An inner quote is doubled: 5" long becomes "5"" long".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

void SaveScores(const Tmatrix& m, const std::vector<std::string>& ids, const std::vector<std::string>& groups,
                const std::string& fileName, Progress& progress)
{
    // The other two forms have no place for identifiers and groups, so both are dropped there.
    if (FormOf(fileName) != MatrixForm::CSV)
        return SaveMatrix(m, fileName, progress);
    BusyGuard busy(progress);
    SafeFile out(fileName);
    out.WriteLine("' " + BlanksToUnderscores(LowerCase(ExtractFileName(fileName))));
    const char separator = OutputSeparator();
    std::string header = "id";
    // The std::string is needed: separator is a char, and adding it to a bare literal would move a
    // pointer instead of joining text.
    if (!groups.empty())
        header += separator + std::string("group");
    for (int c = 1; c <= m.nCols(); ++c)
        header += separator + (m.ColLabs ? Field(m.ColLabel(c), separator) : Format("D%d", c));
    out.WriteLine(header);
    for (int i = 1; i <= m.nRows(); ++i) {
        const std::size_t r = static_cast<std::size_t>(i - 1);
        // Short lists do not shift the columns: a row without an identifier gets its number, and
        // below, one without a group gets an empty field.
        std::string row = Field(r < ids.size() ? ids[r] : std::to_string(i), separator);
        if (!groups.empty())
            row += separator + Field(r < groups.size() ? groups[r] : std::string(), separator);
        for (int c = 1; c <= m.nCols(); ++c)
            row += separator + Format("%e", m.Getij(i, c));
        out.WriteLine(row);
    }
    out.WriteLine("");
    out.Commit();
}

void SaveMatrix(const Tmatrix& m, const std::string& fileName, Progress& progress)
{
    MatrixForm form = FormOf(fileName); // before anything is created
    BusyGuard busy(progress);
    SafeFile out(fileName);
    switch (form) {
    case MatrixForm::QMT:
        WriteMatrixQMT(m, out);
        break;
    case MatrixForm::Matlab:
        WriteMatrixMatlab(m, fileName, out);
        break;
    case MatrixForm::CSV:
        WriteMatrixCSV(m, fileName, out);
        break;
    }
    // Until here a regular target is untouched, the text being in a temporary file. If a writer
    // throws, the destructor of SafeFile removes that file and the earlier one remains.
    out.Commit();
}

void SaveMatrixRev(const Tmatrix& m, const std::string& fileName, int width, int decimal, Progress& progress)
{
    BusyGuard busy(progress);
    SafeFile out(fileName);
    out.WriteLine("\" " + m.comment());
    bool rectangular = m.kind() == Tkind::Rectangular;
    if (!rectangular)
        out.WriteLine(Format("%d %d %d 0", TkindTypeCode(m.kind()), m.nRows(), m.nCols()));
    else if (m.nc())
        out.WriteLine(Format("1 %d %d 1 %e", m.nRows(), m.nCols(), m.Missing()));
    else
        out.WriteLine(Format("1 %d %d 0", m.nRows(), m.nCols()));
    for (int i = 1; i <= m.nRows(); ++i) {
        int count = rectangular ? m.nCols() : i;
        std::string row;
        for (int k = 1; k <= count; ++k) {
            // k counts from the left of the output, the column from the right of the matrix: with
            // 5 columns, k = 1 takes column 5 and k = 5 column 1.
            row += Format("%*.*f ", width, decimal, m.Getij(i, m.nCols() + 1 - k));
            if (k % 10 == 0 && k != count)
                row += '\n';
        }
        out.WriteLine(row);
    }
    out.Commit();
}

void SaveVect(const TVect& v, const std::string& fileName, int width, int decimal, Progress& progress)
{
    MatrixForm form = FormOf(fileName);
    BusyGuard busy(progress);
    SafeFile out(fileName);
    auto value = [&](int i) {
        return width < 1 ? Format("%e ", v.geti(i)) : Format("%*.*f ", width, decimal, v.geti(i));
    };
    std::string name = UpperCase(ExtractFileName(fileName));
    switch (form) {
    case MatrixForm::QMT:
        if (!v.comment().empty())
            out.WriteLine("\" " + v.comment());
        // One column, no labels and no missing code, so each value stands as a row on its own
        // line.
        out.WriteLine(Format("1 %d 1 0", v.n()));
        for (int i = 1; i <= v.n(); ++i)
            out.WriteLine(value(i));
        break;
    case MatrixForm::Matlab:
        out.WriteLine(WithoutBlanks(name) + "=[");
        // The bracket closes on the line of the last value.
        for (int i = 1; i <= v.n(); ++i)
            out.WriteLine(i < v.n() ? value(i) : value(i) + " ];");
        // An empty vector never enters the loop, so its bracket is closed here.
        if (v.n() == 0)
            out.WriteLine(" ];");
        break;
    case MatrixForm::CSV:
        // Written without a line end, so that the name joins the apostrophe and the line reads as
        // a comment.
        out.Write("'");
        out.WriteLine(BlanksToUnderscores(name));
        for (int i = 1; i <= v.n(); ++i)
            out.WriteLine(value(i));
        break;
    }
    out.Commit();
}

} // namespace korvane
