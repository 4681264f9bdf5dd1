#pragma once
// The data-file front end: loading a shape dataset by the extension of its
// name, and writing the consensus and the aligned specimens.

#include "model/error_sink.h"
#include "model/progress.h"
#include "model/dataset.h"

#include <memory>
#include <string>

namespace korvane {

struct LoadedDataset {
    bool read = false;                 // false: a QMT matrix without rows
    std::unique_ptr<TdataList> data;
    int nLM = 0;                       // landmarks per specimen (0 unless read)
    int nSpecimens = 0;                // specimens in data (0 unless read)
};

// What the user chose about reading shape datasets.
struct DatasetReadOptions {
    // TPS files: each specimen's curve points become further landmarks.
    bool curvesAsLandmarks = false;
};

// The extensions a shape dataset is read from (upper case, with the dot):
// .ZEL, .TPS, .QMT, .CSV and .CVS (the program's own separated values).
bool IsDatasetExtension(const std::string& upperExt);

// Reads a shape dataset: ".ZEL" with ReadLandmarkFile, ".TPS" with the same
// reader in its TPS form (numbers with a period; curve points as landmarks
// when options ask), ".QMT" with ReadLandmarkMatrix, ".CSV" and ".CVS" with
// ReadLandmarkCsv; any other extension raises EzelException "Unknown file
// extension: " and the upper-cased extension. Reader messages pass through
// with one more line naming the file and the line; a zel file the reader
// abandons for an empty count raises EzelException naming the specimen and
// the line; a file that cannot be opened raises EInOutError naming it. The
// busy cursor shows and the file is closed on every path. The two loaders
// differ only in the dataset the caller stores the result in.
LoadedDataset LoadDataset1(const std::string& fileName, ErrorSink& errors, Progress& progress,
                           const DatasetReadOptions& options = {});
LoadedDataset LoadDataset2(const std::string& fileName, ErrorSink& errors, Progress& progress,
                           const DatasetReadOptions& options = {});

// Writes the consensus of dataset 2 (nLM2 landmarks) as ".ZEL", ".QMT" or
// ".M", numbers "%8.6f" with the period; its identifier names the data file.
// Any other extension raises EzelException "Unknown file type" before
// anything is created.
void SaveConsensus(const std::string& fileName, const TSpecimen& Consensus2, int nLM2,
                   const std::string& Data2FileName, Progress& progress);

// Writes the first nSpecimens aligned specimens (nLM2 landmarks each) as
// ".ZEL", ".QMT", ".M" or ".CVS" (separated values), numbers "%10.9f" with
// the program's decimal character. Any other extension raises
// EzelException "Unknown file type" before anything is created.
void SaveAlignedData(const std::string& fileName, const TdataList& Aligned2, int nLM2, int nSpecimens,
                     Progress& progress);

} // namespace korvane
