#pragma once
// One entry per file reader for the fuzz targets and for the test that
// replays their corpus: the reader must end every input in a message
// (EzelException, or the platform's conversion error where the format says
// so), in its "false" result, or in a consistent success. Anything else --
// another exception, a crash, a hang, an allocation out of proportion to
// the input -- is a finding. Each entry returns false when a successful
// read left an inconsistent result, or when a message is not fit to show:
// the reader must quote the file's bytes in their short, escaped form
// (ShortToken), so that its message holds no control byte or broken UTF-8,
// and the message as shown -- with the line naming the file, within
// kMessageBytes -- must still begin with the reader's words and end with
// that line.

#include "io/csvformat.h"
#include "io/linksfile.h"
#include "io/qmtformat.h"
#include "io/textreader.h"
#include "io/variablesfile.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/message_text.h"
#include "model/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace korvane::fuzz {

// Whether a reader's message, as raised, is fit to be shown once the
// loaders add the line naming the file.
inline bool FitMessage(const std::string& raw, const TextReader& reader)
{
    if (EscapeMessageBytes(raw) != raw)
        return false;
    std::string location;
    if (raw.find("In file fuzz") == std::string::npos)
        location.append("\n").append(reader.Location());
    const std::string shown = CleanMessage(raw + location);
    const std::size_t words = std::min({std::size_t{20}, raw.size(), raw.find_first_of("\n\"'(")});
    return IsCleanMessage(shown) && shown.compare(0, words, raw, 0, words) == 0 &&
           (location.empty() || shown.ends_with(location));
}

// Runs `read` on a fresh reader over the bytes; the reader's own messages
// end the input.
template <class Read>
bool WithReader(const std::uint8_t* data, std::size_t size, Read read)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TextReader reader(in, "fuzz");
    try {
        return read(reader);
    } catch (const EzelException& e) {
        return FitMessage(e.what(), reader);
    } catch (const EConvertError& e) {
        return FitMessage(e.what(), reader);
    }
}

// One run of the zel reader: false when a successful read left an
// inconsistent dataset.
inline bool ZelRead(TextReader& reader, const LandmarkFileOptions& options)
{
    LandmarksRead read = ReadLandmarkFile(reader, NoErrors(), NoProgress(), options);
    const std::unique_ptr<TdataList>& list = read.data;
    const TSpecimen* current = read.current;
    if (!read.read)
        return !list && !current;
    if (!list || current != (list->empty() ? nullptr : &list->Item(1)))
        return false;
    for (const auto& s : *list)
        if (s->nLM() != list->Item(1).nLM() || s->nLM() < 3)
            return false;
    return true;
}

inline bool ZelInput(const std::uint8_t* data, std::size_t size)
{
    bool ok = true;
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        ok &= WithReader(data, size, [](TextReader& reader) { return ZelRead(reader, {}); });
    }
    return ok;
}

// The same bytes as a TPS file, with and without curve points as landmarks.
inline bool TpsInput(const std::uint8_t* data, std::size_t size)
{
    bool ok = true;
    for (bool curves : {false, true}) {
        DecimalCharScope scope(curves ? ',' : '.');
        LandmarkFileOptions options;
        options.tps = true;
        options.curvesAsLandmarks = curves;
        ok &= WithReader(data, size, [&options](TextReader& reader) { return ZelRead(reader, options); });
    }
    return ok;
}

inline bool CsvInput(const std::uint8_t* data, std::size_t size)
{
    bool ok = true;
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        ok &= WithReader(data, size, [](TextReader& reader) {
            const std::unique_ptr<TdataList> list = ReadLandmarkCsv(reader, NoProgress());
            if (!list || list->empty())
                return false;
            for (const auto& s : *list) {
                if (s->nDims() != 2 || s->nLM() != list->Item(1).nLM() || s->nLM() < 3 || s->ID().empty())
                    return false;
                for (int i = 1; i <= s->nLM(); ++i)
                    if (!std::isfinite(s->GetXY(i).x) || !std::isfinite(s->GetXY(i).y))
                        return false;
            }
            return true;
        });
    }
    return ok;
}

inline bool QmtInput(const std::uint8_t* data, std::size_t size)
{
    bool ok = true;
    for (char decimal : {'.', ','}) {
        DecimalCharScope scope(decimal);
        ok &= WithReader(data, size, [](TextReader& reader) {
            TQMTMatrix m = ReadQMTMatrix(reader);
            if (m.ItemCount() != static_cast<std::size_t>(m.nRows) * static_cast<std::size_t>(m.nCols))
                return false;
            if (m.RowLabels && m.RowLabels->size() < static_cast<std::size_t>(m.nRows))
                return false;
            for (int i = 1; i <= m.nRows && m.nCols > 0; ++i)
                if (!m.IsMissing(i, m.nCols) && m.Item(i, m.nCols).empty())
                    return false;
            return true;
        });
        // The same bytes as a landmark matrix.
        ok &= WithReader(data, size, [](TextReader& reader) {
            const LandmarksRead r = ReadLandmarkMatrix(reader, NoProgress());
            return r.data && r.read == !r.data->empty() && (!r.read || r.current == &r.data->Last());
        });
    }
    return ok;
}

inline bool VariablesInput(const std::uint8_t* data, std::size_t size)
{
    return WithReader(data, size, [](TextReader& reader) {
        const std::optional<VariablesRead> read = ReadVariables(reader, NoErrors());
        if (!read)
            return true;
        const std::unique_ptr<Tmatrix>& matrix = read->matrix;
        const std::unique_ptr<LabelList>& names = read->names;
        return matrix && names && static_cast<int>(names->size()) >= matrix->nCols() &&
               matrix->comment() == "Variables";
    });
}

inline bool LinksInput(const std::uint8_t* data, std::size_t size)
{
    return WithReader(data, size, [](TextReader& reader) {
        const std::unique_ptr<Tmatrix> matrix = ReadLinks(reader, "Links", 2, NoErrors());
        return !matrix || (matrix->nCols() == 2 && matrix->comment() == "Links matrix");
    });
}

} // namespace korvane::fuzz
