#pragma once
// The zel landmark file, landmark data stored as a QMT matrix, and the
// writers of the coordinate arrays.
//
// A zel file is a sequence of parameter lines KEY=value (keys in any case),
// each followed by the data lines it announces:
//   LM=n / LM3=n   a new 2-D / 3-D specimen and its n coordinate lines
//   CURVES=t       t groups "POINTS=m" + m lines x y
//   OUTLINES=t     t groups introduced by POINTS=, RADII=, RADIIXY= or CHAIN=
//   IMAGE, ID, COMMENT, VARIABLES, SCALE   texts and the scale of the
//                  current specimen
// Blank lines and leading blanks before a parameter line are passed over;
// the first parameter line must be LM= or LM3=.

#include "io/qmtformat.h"
#include "io/textreader.h"
#include "model/coords.h"
#include "model/error_sink.h"
#include "model/progress.h"
#include "model/dataset.h"

#include <memory>
#include <string>

namespace korvane {

// The two ways TPS files differ from zel files (the format is the same).
struct LandmarkFileOptions {
    // Numbers with a period whatever the program's decimal character; the
    // landmark counts are checked once a specimen is complete (after its
    // curves), so that a specimen of curves only (LM=0) can be read.
    bool tps = false;
    // With tps: each specimen's curve points, curve after curve, are
    // appended to its landmarks before the counts are checked.
    bool curvesAsLandmarks = false;
};

// The line added to a TPS file's too-few-landmarks message when the
// specimen has curves the option would make landmarks.
extern const char* const kCurvesAsLandmarksHint;

// What the landmark readers give: the dataset read, whether it was read
// (each reader says when it is not), the specimen the reader ended on, and
// for an abandoned zel file a message naming the specimen and the parameter
// line.
struct LandmarksRead {
    std::unique_ptr<TdataList> data;
    TSpecimen* current = nullptr;
    bool read = false;
    std::string abandonReason;
};

// Reads a zel file (AnyImages false unless a specimen names an image). Read
// at the end of the file, with current on the first specimen (null when the
// file held none). Not read, with data and current null and no message,
// when a count value is empty or the line after RADII= does not hold
// exactly four words. Format errors raise EzelException and stop the
// reading, and nothing of the dataset is given. A
// parameter line without "=" stops the reading with one EzelException
// naming the line number and the line. Counts the rest of the file cannot
// hold are refused before anything is allocated; a file that ends right
// after LM=n says that the specimen's coordinates are missing. The
// interface may process its pending messages once per 2-D specimen. Under the decimal character "," a
// coordinate may also be written with a period, as the program writes
// configurations. Identifiers given by ID= lines mark their specimens as
// labelled.
LandmarksRead ReadLandmarkFile(TextReader& file, ErrorSink& errors, Progress& progress = NoProgress(),
                               const LandmarkFileOptions& options = {});

// Reads exactly points.n() coordinate lines of two (three) items each,
// converted with the program's decimal character (or, under ",", with a
// period). Blank lines are not
// skipped. Raises EzelException on a line that holds the input separator,
// holds another number of items, or holds no number.
void ReadFile(TextReader& file, Txy& points);
void ReadFile(TextReader& file, Txyz& points);

// Reads a landmark matrix (one specimen per row, d = DIM columns per
// landmark, 2 by default) through ReadQMTMatrix (AnyImages false). Row labels become identifiers ("Spec%d" without
// one, and then the specimen is not labelled) and, when they hold a period,
// image file names. Under the decimal character "," a value may also be
// written with a period, as the program writes configurations. current ends on the
// last specimen read. Read when at least one specimen was read.
LandmarksRead ReadLandmarkMatrix(TextReader& file, Progress& progress = NoProgress());

// The second half of ReadLandmarkMatrix: the specimens of a matrix already
// read (the checks of missing values, dimensions and landmark count). With
// fileName, a message gets one more line naming the file and the header
// line.
LandmarksRead LandmarksFromMatrix(const TQMTMatrix& m, Progress& progress = NoProgress(),
                                  const std::string& fileName = {});

// The "save" writers of the coordinate arrays: one specimen whose
// identifier is comment, numbers in fixed notation with the period whatever
// the decimal character. The form follows the extension:
//  Txy   ".ZEL", ".QMT" or ".M"; any other raises EzelException "Invalid
//        file type: " and the extension before anything is created.
//  Txyz  ".ZEL", any other the QMT form.
//  Tixy  ".ZEL", any other the QMT form.
// The busy cursor shows while they write; an existing file is replaced only
// once the new one is complete.
void Save(const Txy& points, const std::string& fileName, const std::string& comment,
          Progress& progress = NoProgress());
void Save(const Txyz& points, const std::string& fileName, const std::string& comment,
          Progress& progress = NoProgress());
void Save(const Tixy& points, const std::string& fileName, const std::string& comment,
          Progress& progress = NoProgress());

} // namespace korvane
