/*
 * Turns a QMT matrix of landmark pairs into a Tmatrix whose cells are whole landmark numbers. The
 * header line is taken first, then declared labels are passed over, then the values are scanned
 * row by row and whatever follows them is refused. The order is that of the file, since every step
 * draws on the same TextReader. ReadLinksFile puts the extension check, the opening and the naming
 * of file and line around ReadLinks.
 */
#include "io/linksfile.h"

#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/qmtheader.h"
#include "io/textinput.h"
#include "io/tokenscanner.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace korvane {

namespace {

// Reads whole lines until at least `count` items have gone by.
void PassLabels(TextReader& file, int count, const char* what, const char* eofMessage)
{
    std::string line;
    // Labels are counted by whole lines, so the total may overshoot: with count 3 and two labels
    // to a line, two lines are read and seen ends at 4.
    long long seen = 0;
    while (seen < count) {
        if (!file.ReadLine(line))
            throw EzelException(eofMessage);
        seen += CountItems(line);
    }
    RefuseLabelsBeyond(file, what, count, seen);
}

} // namespace

std::unique_ptr<Tmatrix> ReadLinks(TextReader& file, const std::string& name, int columns, ErrorSink& errors,
                                   int nLandmarks)
{
    std::string header;
    if (!FindHeaderLine(file, header))
        return nullptr;
    if (GetWord(header, 1, errors) != "1")
        throw EzelException(name + ": Must be QMT matrix type = 1");
    std::string rowsWord = GetWord(header, 2, errors);
    std::string colsWord = GetWord(header, 3, errors);
    // The flag shares its word with the count, so it is taken before the word is converted to a
    // number.
    bool rowLabels = TakeLabelFlag(rowsWord);
    bool colLabels = TakeLabelFlag(colsWord);
    int rows = StrToInt(rowsWord);
    int cols = StrToInt(colsWord);
    if (cols != columns)
        throw EzelException(name + Format(" file must have just %d columns - not %d.", columns, cols));
    if (GetWord(header, 4, errors) != "0")
        throw EzelException("No misssing values permitted.");
    if (rowLabels)
        PassLabels(file, rows, "rows", "End of file reading row labels.");
    if (colLabels)
        PassLabels(file, cols, "columns", "End of file reading column labels.");

    // Must come before the matrix is made, as rows and cols are so far only what the header
    // claims.
    CheckMatrixSize(file, rows, cols);
    // Without a dataset, any landmark number a matrix of landmarks could have.
    const int maxLandmark = nLandmarks > 0 ? nLandmarks : std::numeric_limits<int>::max();
    auto links = std::make_unique<Tmatrix>(name + " matrix", Tkind::Rectangular, rows, cols);
    TokenScanner scanner(file);
    std::string_view token;
    double value = 0.0;
    for (int u = 1; u <= rows; ++u)
        for (int o = 1; o <= cols; ++o) {
            if (!scanner.Next(token))
                throw EzelException(name + Format(": EOF in trying to read row %d, column %d.", u, o));
            if (!TryStrToFloat(token, value, '.'))
                throw EzelException(name + Format(": Error in reading mxtrix[%d,%d]", u, o));
            const double landmark = std::nearbyint(value);
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too. The test follows the rounding: 0.6 becomes 1 and passes, 0.4 becomes 0 and does
            // not.
            if (!(landmark >= 1.0 && landmark <= static_cast<double>(maxLandmark)))
                throw EzelException(
                    name + Format(": the value %s in row %d, column %d names no landmark;\n", ShownText(token), u, o) +
                    (nLandmarks > 0 ? Format("the dataset's landmarks are numbered 1 to %d.", nLandmarks)
                                    : std::string("landmarks are numbered from 1.")));
            links->Putij(u, o, landmark);
        }
    scanner.RefuseValuesBeyond(rows, cols);
    return links;
}

std::unique_ptr<Tmatrix> ReadLinksFile(const std::string& fileName, ErrorSink& errors, int nLandmarks)
{
    if (UpperFileExt(fileName) != ".QMT")
        throw EzelException("Only QMT file extension allowed for links file");
    std::ifstream in;
    OpenInputFile(fileName, in);
    TextReader reader(in, fileName);
    FirstMessageOnly once(errors);
    LocatedErrors located(once, reader);
    return WithLocationOnce(reader, once, [&] { return ReadLinks(reader, "Links", 2, located, nLandmarks); });
}

} // namespace korvane
