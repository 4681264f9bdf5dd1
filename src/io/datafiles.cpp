/*
 * Loads a shape dataset with the reader its extension selects, and writes a consensus or aligned
 * specimens in the form the extension selects. LoadDataset puts one TextReader on the opened file
 * and hands it to the zel, CSV or QMT branch; each fills the same LoadedDataset, and the counts
 * are taken at the end. The two writers check the extension before they create a SafeFile and call
 * Commit last, so an exception on the way leaves the output uncommitted. Specimens and landmarks
 * are numbered from 1 in the calls to the model.
 */
#include "io/datafiles.h"

#include "io/csvformat.h"
#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/safefile.h"
#include "io/textinput.h"
#include "io/textreader.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/report_lines.h"

#include <fstream>

namespace korvane {

namespace {

LoadedDataset LoadDataset(const std::string& fileName, ErrorSink& errors, Progress& progress,
                          const DatasetReadOptions& options)
{
    // Declared first and so destroyed last: the guard covers the whole load and is released on a
    // throw as well.
    BusyGuard busy(progress);
    const std::string ext = UpperFileExt(fileName);
    if (!IsDatasetExtension(ext))
        throw EzelException("Unknown file extension: " + ShownText(ext));
    std::ifstream in;
    OpenInputFile(fileName, in);
    TextReader reader(in, fileName);

    LoadedDataset result;
    if (ext == ".ZEL" || ext == ".TPS") {
        LandmarkFileOptions zel;
        zel.tps = ext == ".TPS";
        zel.curvesAsLandmarks = zel.tps && options.curvesAsLandmarks;
        // once is built on errors, and located on once and the reader, so the order of these
        // declarations matters.
        FirstMessageOnly once(errors);
        LocatedErrors located(once, reader);
        LandmarksRead read =
            WithLocationOnce(reader, once, [&] { return ReadLandmarkFile(reader, located, progress, zel); });
        // A file abandoned for an empty count says where.
        if (!read.read && !read.abandonReason.empty())
            throw EFileFormatError(read.abandonReason + "\n" + FileLocation(fileName, 0));
        result.data = std::move(read.data);
        // read can be false here only when the reader gave no reason, since a given reason has
        // been thrown above.
        result.read = read.read;
    } else if (ext == ".CSV" || ext == ".CVS") {
        result.data = WithLocation(reader, [&] { return ReadLandmarkCsv(reader, progress); });
        result.read = true;
    } else {
        // Only .QMT is left at this point. The conversion to landmarks runs after the reading and
        // outside WithLocation, so it is given the file name itself.
        TQMTMatrix matrix = WithLocation(reader, [&] { return ReadQMTMatrix(reader, progress); });
        LandmarksRead read = LandmarksFromMatrix(matrix, progress, fileName);
        result.data = std::move(read.data);
        result.read = read.read;
    }
    // nLM is taken from the first specimen; when read is false both counts keep their 0.
    if (result.read) {
        result.nSpecimens = result.data->Count();
        result.nLM = result.data->empty() ? 0 : result.data->Item(1).nLM();
    }
    return result;
}

// A landmark of the consensus, "%8.6f %8.6f" with the period.
std::string ConsensusLine(const TSpecimen& c, int i)
{
    // 8 is a least width: -0.123456 takes 9 characters, and the blank in the format still parts it
    // from its neighbour.
    return FormatPeriod("%8.6f %8.6f", c.getXY3(i, 1), c.getXY3(i, 2));
}

std::string ProgramText(const char* between)
{
    return std::string(kProgramName) + between + std::string(kProgramVersion);
}

} // namespace

bool IsDatasetExtension(const std::string& upperExt)
{
    // The comparison is exact, so the caller must upper-case first. .M is not in the list: both
    // writers below can produce it, but it is not read back.
    for (const char* ext : {".ZEL", ".QMT", ".TPS", ".CSV", ".CVS"})
        if (upperExt == ext)
            return true;
    return false;
}

LoadedDataset LoadDataset1(const std::string& fileName, ErrorSink& errors, Progress& progress,
                           const DatasetReadOptions& options)
{
    return LoadDataset(fileName, errors, progress, options);
}

LoadedDataset LoadDataset2(const std::string& fileName, ErrorSink& errors, Progress& progress,
                           const DatasetReadOptions& options)
{
    return LoadDataset(fileName, errors, progress, options);
}

void SaveConsensus(const std::string& fileName, const TSpecimen& Consensus2, int nLM2,
                   const std::string& Data2FileName, Progress& progress)
{
    const std::string ext = UpperFileExt(fileName);
    if (ext != ".ZEL" && ext != ".QMT" && ext != ".M")
        throw EzelException("Unknown file type");
    BusyGuard busy(progress);
    SafeFile out(fileName);
    const std::string title = "Consensus (Data=" + Data2FileName + ")";
    if (ext == ".ZEL")
        out.WriteLine(Format("LM=%d", nLM2));
    else if (ext == ".QMT")
        out.WriteLine("\"" + title + "\n" + Format("1 1 %d 0", 2 * nLM2));
    else
        out.WriteLine(UpperCase(ExtractFileName(fileName)) + "=[");
    // The three forms share this body of one landmark per line. For .QMT the line "1 1 %d 0" above
    // announces one row of 2 * nLM2 numbers, 20 for 10 landmarks, which here runs over nLM2 lines.
    for (int i = 1; i <= nLM2; ++i)
        out.WriteLine(ConsensusLine(Consensus2, i));
    if (ext == ".ZEL") {
        out.WriteLine("ID=" + title);
        if (!Consensus2.ImageFn().empty())
            out.WriteLine("IMAGE=" + Consensus2.ImageFn());
    } else if (ext == ".M") {
        out.WriteLine("];");
    }
    out.Commit();
}

void SaveAlignedData(const std::string& fileName, const TdataList& Aligned2, int nLM2, int nSpecimens,
                     Progress& progress)
{
    const std::string ext = UpperFileExt(fileName);
    if (ext != ".ZEL" && ext != ".QMT" && ext != ".M" && ext != ".CVS")
        throw EzelException("Unknown file type");
    BusyGuard busy(progress);
    SafeFile out(fileName);
    auto x = [&](int q, int i) { return Aligned2.Item(q).getXY3(i, 1); };
    auto y = [&](int q, int i) { return Aligned2.Item(q).getXY3(i, 2); };

    if (ext == ".ZEL") {
        const std::string comment = "COMMENT=GLS aligned (from " + ProgramText(", ver. ") + ")";
        for (int q = 1; q <= nSpecimens; ++q) {
            out.WriteLine(Format("LM=%d", nLM2));
            for (int i = 1; i <= nLM2; ++i)
                out.WriteLine(Format("%10.9f %10.9f ", x(q, i), y(q, i)));
            // The identifier written is the running number q, not the specimen's own.
            out.WriteLine(Format("ID=%d", q));
            out.WriteLine(comment);
        }
    } else if (ext == ".QMT") {
        out.WriteLine("\"Aligned specimens");
        out.WriteLine("\"(from " + ProgramText(" ") + ")");
        out.WriteLine(Format("1 %d %d 0", nSpecimens, 2 * nLM2));
        for (int q = 1; q <= nSpecimens; ++q) {
            std::string row;
            for (int i = 1; i <= nLM2; ++i) {
                row += Format("%10.9f %10.9f ", x(q, i), y(q, i));
                // A line break follows every fifth landmark except the last of the row, whose line
                // WriteLine ends: 12 landmarks break after 5 and 10, 10 landmarks only after 5.
                if (i % 5 == 0 && i != nLM2)
                    row += '\n';
            }
            out.WriteLine(row);
        }
    } else if (ext == ".M") {
        out.WriteLine(UpperCase(ExtractFileName(fileName)) + "=[");
        for (int q = 1; q <= nSpecimens; ++q) {
            std::string row;
            for (int i = 1; i <= nLM2; ++i) {
                if (i > 1)
                    row += ',';
                row += Format("%10.9f,%10.9f", x(q, i), y(q, i));
            }
            out.WriteLine(row);
        }
        out.WriteLine("];");
    } else {
        // Each number has a separator before it, so a row begins with an empty field: 3 landmarks
        // give 7 fields, and ReadLandmarkCsv takes the first for an empty label. It also passes
        // over the apostrophe line and the closing blank line.
        const std::string separator(1, OutputSeparator());
        out.Write("'");
        out.WriteLine(UpperCase(ExtractFileName(fileName)));
        for (int q = 1; q <= nSpecimens; ++q) {
            std::string row;
            for (int i = 1; i <= nLM2; ++i)
                row += Format("%s%10.9f%s%10.9f", separator, x(q, i), separator, y(q, i));
            out.WriteLine(row);
        }
        out.WriteLine("");
    }
    out.Commit();
}

} // namespace korvane
