/*
 * Checks and small parsing steps for matrix headers, used while a file is being read.
 * FindHeaderLine leaves the reader just behind the header, so that CheckMatrixSize can weigh the
 * declared size against what remains. The two refusals report counts that do not agree, adding the
 * place in the file.
 */
#include "io/qmtheader.h"

#include "io/inputlimits.h"
#include "io/textinput.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <cstdint>

namespace korvane {

bool FindHeaderLine(TextReader& file, std::string& header)
{
    while (file.ReadLine(header)) {
        if (Trim(header).empty() || header[0] == '"' || header[0] == '\'')
            continue;
        return true;
    }
    return false;
}

bool TakeLabelFlag(std::string& word)
{
    // A lone "L" is left alone, since no count would remain.
    if (word.size() > 1 && (word.back() == 'L' || word.back() == 'l')) {
        word.pop_back();
        return true;
    }
    return false;
}

void CheckMatrixSize(TextReader& file, int rows, int cols)
{
    if (rows < 0 || cols < 0)
        throw EzelException(Format("Invalid matrix size %d x %d", rows, cols));
    // Labels or generated names exist for every column even without rows.
    if (!CountFits(file, static_cast<std::int64_t>(rows) * cols, 2) || !CountFits(file, cols, 2))
        throw EzelException(
            Format("Matrix size %d x %d in the header is more than the rest of the file can hold", rows, cols));
}

void RefuseLabelsBeyond(const TextReader& file, const char* what, long long declared, long long found)
{
    // Too few labels pass here; ReadLabels has its own message for them.
    if (found > declared)
        throw EFileFormatError(Format("The header declares %d %s, but the file gives %d labels for them.\n", declared,
                                      what, found) +
                               file.Location());
}

void ThrowValuesBeyond(const TextReader& file, long long rows, long long cols, long long found, int firstLine)
{
    throw EFileFormatError(Format("The file holds more values than its header declares:\nthe header gives %d rows "
                                  "and %d columns (%d values), the file holds %d values.\n",
                                  rows, cols, rows * cols, found) +
                           FileLocation(file.Name(), firstLine));
}

} // namespace korvane
