/*
 * Parses landmark text into a TdataList of specimens and writes coordinate arrays back as text. In
 * the zel reader one loop fetches a KEY=value line, hands it to the handler for that key, and the
 * handler consumes the data lines that belong to it before the loop goes on. The handlers share
 * the last key, its values and its line number, so counts are checked and messages built before
 * the next parameter line is fetched. A handler stops the reading either by an exception or by
 * giving false, which drops the dataset and leaves a reason. The matrix reader builds the same
 * kind of specimens from a table already in memory, and the writers fill a SafeFile that is
 * committed last.
 */
#include "io/zelformat.h"

#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/qmtformat.h"
#include "io/safefile.h"
#include "io/textinput.h"
#include "io/tokenscanner.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace korvane {

// --- coordinate lines -----------------------------------------------------------------

namespace {

// How one landmark file writes its numbers.
struct NumberRule {
    // In a zel file this and periodToo come from the program's settings; in a TPS file they are
    // fixed.
    char decimal = '.';
    bool periodToo = false; // a period is accepted besides `decimal`
    bool tps = false;       // a TPS file: the period, whatever the program's decimal character

    static NumberRule Zel() { return {DecimalChar(), LandmarkPeriodToo(), false}; }
    static NumberRule Tps() { return {'.', false, true}; }

    // The character that, inside a number, betrays the other convention.
    char Betrayer() const { return tps ? ',' : InputSeparator(); }
    // Searches the whole line before it is split, so one wrong character refuses the line wherever
    // it stands. In a TPS file "1,5 2" is refused for its comma instead of being taken for some
    // other number.
    void CheckNoBetrayer(std::string_view text) const
    {
        if (text.find(Betrayer()) == std::string_view::npos)
            return;
        if (!tps)
            throw EzelException(DecimalCharMessage());
        throw EzelException(", character found but the numbers of a TPS file\nuse the period as decimal character");
    }
    // The question is the text handed to FieldToFloat with each number; callers word it for the
    // kind of data they are reading.
    double Convert(std::string_view text, std::string_view question) const
    {
        return FieldToFloat(text, question, decimal, periodToo);
    }
};

// Reads one coordinate line of exactly `count` numbers into values.
void ReadCoordinateLine(TextReader& file, std::string& line, std::vector<std::string>& items, int count,
                        double* values, const NumberRule& rule)
{
    file.ReadLine(line); // at the end of the file the line is empty, and refused below
    rule.CheckNoBetrayer(line);
    constexpr const char* question = "Bad decimal character in coordinates?";
    // Without quotes a line's items are its runs of bytes above the blank
    // (what SplitLine finds): they are taken in place, without copies --
    // outlines of thousands of points have hundreds of thousands of lines.
    if (count <= 3 && line.find('"') == std::string::npos) {
        // One slot more than the largest count: the scan goes on until it has count + 1 items, so
        // that an excess item is noticed. With count 2, "1 2 3 4" stops at found = 3 and is
        // refused, and the fourth item is never looked at.
        std::string_view item[4];
        int found = 0;
        const std::size_t n = line.size();
        for (std::size_t i = 0; i < n && found <= count;) {
            // The cast matters where char is signed: bytes from 128 up would be negative there and
            // pass for blanks.
            while (i < n && static_cast<unsigned char>(line[i]) <= ' ')
                ++i;
            const std::size_t start = i;
            while (i < n && static_cast<unsigned char>(line[i]) > ' ')
                ++i;
            // After trailing blanks the run is empty (start equals n) and must not count as an
            // item.
            if (i > start)
                item[found++] = std::string_view(line).substr(start, i - start);
        }
        if (found != count)
            throw EzelException("Error in reading coordinates: " + ShownText(line));
        // The items are views into line, so line must stay unchanged until the last one is
        // converted.
        for (int k = 0; k < count; ++k)
            values[k] = rule.Convert(item[k], question);
        return;
    }
    // A line with a quote goes through SplitLine, which knows quoted items; the result must still
    // be exactly count items.
    if (SplitLine(line, items) != count)
        throw EzelException("Error in reading coordinates: " + ShownText(line));
    for (int k = 0; k < count; ++k)
        values[k] = rule.Convert(items[static_cast<std::size_t>(k)], question);
}

// Fills the array in place from index 1. Its size decides how many lines are read, and a blank
// line among them is an error because it holds no items. When a line is refused, the points before
// it are already stored.
void ReadPoints(TextReader& file, Txy& points, const NumberRule& rule)
{
    // Declared outside the loop so that their storage is reused from line to line.
    std::string line;
    std::vector<std::string> items;
    double v[2];
    for (int i = 1; i <= points.n(); ++i) {
        ReadCoordinateLine(file, line, items, 2, v, rule);
        points.PutXY(i, Tcoords{v[0], v[1]});
    }
}

void ReadPoints(TextReader& file, Txyz& points, const NumberRule& rule)
{
    std::string line;
    std::vector<std::string> items;
    double v[3];
    for (int i = 1; i <= points.n(); ++i) {
        ReadCoordinateLine(file, line, items, 3, v, rule);
        points.PutXYZ(i, Tcoords3{v[0], v[1], v[2]});
    }
}

} // namespace

// These public readers take the program's number rule; the TPS rule is reached only through the
// options of ReadLandmarkFile.
void ReadFile(TextReader& file, Txy& points) { ReadPoints(file, points, NumberRule::Zel()); }

void ReadFile(TextReader& file, Txyz& points) { ReadPoints(file, points, NumberRule::Zel()); }

const char* const kCurvesAsLandmarksHint =
    "The specimen has curves: with the option \"Use curve points as landmarks\"\n"
    "(Options menu; --curves-as-landmarks) their points become its landmarks.";

// --- the zel reader ----------------------------------------------------------------------

namespace {

// Shortest data line per announced item, line end included: "1 2" for a
// landmark or outline point, "1 2 3" for a 3-D landmark, "1 " for a radius,
// one character for a chain code.
constexpr int kBytesPerPoint = 4;
// These are lower bounds, so the size check refuses only counts that cannot be true: LM3=100 needs
// at least 600 more bytes.
constexpr int kBytesPerPoint3 = 6;
constexpr int kBytesPerRadius = 2;
constexpr int kBytesPerCode = 1;

// Reads one file in one pass. It works directly on the caller's dataset and current pointer, which
// must outlive it. Handlers that give a bool use false for "abandon the file" and record the
// reason first; wrong formats are thrown instead.
class ZelReader {
public:
    ZelReader(TextReader& file, TSpecimen*& current, std::unique_ptr<TdataList>& data, ErrorSink& errors,
              Progress& progress, const LandmarkFileOptions& options)
        : file_(file), current_(current), data_(data), errors_(errors), progress_(progress),
          rule_(options.tps ? NumberRule::Tps() : NumberRule::Zel()), options_(options)
    {
    }

    bool Read();

    // Why the last Read gave false: which specimen and which count.
    const std::string& AbandonReason() const { return abandonReason_; }

private:
    // Reads the next parameter line, passing over blank lines; false at the
    // end of the file.
    bool NextParameter();
    // The count of the current parameter line; empty when its value is empty.
    std::optional<int> Count() const;
    // Raises the error of a count below zero where none is meaningful.
    void CheckNotNegative(int count) const;
    // Raises the error of a count the rest of the file cannot hold (the
    // message quotes the count as written).
    void CheckFits(std::int64_t count, int bytesPerItem) const;
    // Drops the dataset and the pointer into it. The result is false so that Read can return it
    // directly.
    bool Abandon();
    // Records why the file is abandoned: the current key has no count.
    bool NoCount();

    // The current specimen, or an error naming key when no LM= or LM3= has come yet.
    TSpecimen& Current(const char* key) const;
    // The landmark-count checks of a new specimen of n landmarks against the
    // ones before it; `curves` says that the specimen has curves.
    void CheckCount(int n, bool threeD, bool curves);
    // A TPS file's specimen is complete: its curves become landmarks when
    // asked, then its count is checked (the message names its LM= line).
    void FinishSpecimen();
    bool Landmarks(bool threeD);
    bool Curves();
    bool Outlines();
    bool OutlineGroup(TOutlineList& list);
    void OutlinePoints(TOutline& outline, int m, bool radii, const std::string& question);
    // Here m may be negative: its sign gives the direction and its absolute value the count.
    bool Radii(TOutlineList& list, int m);
    void Chain(TOutlineList& list, int m);
    void Texts();
    [[noreturn]] void OutlineError() const;

    TextReader& file_;
    // References to the caller's own pointers: resetting or setting them here changes what the
    // caller gets.
    TSpecimen*& current_;
    std::unique_ptr<TdataList>& data_;
    ErrorSink& errors_;
    Progress& progress_;
    const NumberRule rule_;
    const LandmarkFileOptions options_;

    std::string line_;
    // Overwritten by each NextParameter. Inside a CURVES group they already describe the POINTS=
    // line, so a handler keeps its own count in a local variable.
    std::string key_, value1_, value2_;
    // The line of the last parameter, kept apart because the file's own line number moves on as
    // data lines are read.
    int keyLine_ = 0;
    int specimenNo_ = 0;
    // Not owned: it points into the dataset, so it must be cleared when the dataset is dropped
    // while it may still be used.
    TSpecimen* specimen_ = nullptr; // the current specimen while reading
    int specimenLine_ = 0;          // the line of its LM= or LM3=
    std::string abandonReason_;
};

bool ZelReader::NextParameter()
{
    while (file_.ReadLine(line_)) {
        std::size_t start = 0;
        while (start < line_.size() && static_cast<unsigned char>(line_[start]) <= ' ')
            ++start;
        if (start == line_.size())
            continue; // a blank line
        // Taken before the split, so that the error for a missing "=" can name this line.
        keyLine_ = file_.LineNumber();
        if (!SplitParameterLine(std::string_view(line_).substr(start), key_, value1_, value2_))
            throw EzelException(std::string("Error in input file, \"=\" not found") +
                                Format("\nline %d: ", keyLine_) + ShownText(line_));
        return true;
    }
    // Without this the last key would still stand here at the end of the file and could be
    // mistaken for a new one.
    key_.clear();
    value1_.clear();
    value2_.clear();
    return false;
}

std::optional<int> ZelReader::Count() const
{
    if (value1_.empty())
        return std::nullopt;
    return ParseInt(value1_);
}

void ZelReader::CheckNotNegative(int count) const
{
    if (count < 0)
        throw EzelException(
            Format("Error in file,\n%s=%d in line %d is not a valid count", ShownText(key_), count, keyLine_));
}

// The count is 64 bits wide because the absolute value of the smallest int, 2147483648, does not
// fit an int. Call this before allocating for the count.
void ZelReader::CheckFits(std::int64_t count, int bytesPerItem) const
{
    if (!CountFits(file_, count, bytesPerItem))
        throw EzelException(Format("Error in file,\n%s=%s in line %d announces more data than the rest of the "
                                   "file holds",
                                   ShownText(key_), ShownText(value1_), keyLine_));
}

// The current pointer refers to a specimen of the dataset, so both go together.
bool ZelReader::Abandon()
{
    data_.reset();
    current_ = nullptr;
    return false;
}

// Used as the return value of a handler; Read then abandons the file.
bool ZelReader::NoCount()
{
    abandonReason_ = Format("Error in specimen %d:\n%s= in line %d gives no count, so the file cannot be read.",
                            specimenNo_, ShownText(key_), keyLine_);
    return false;
}

TSpecimen& ZelReader::Current(const char* key) const
{
    if (!specimen_)
        throw EzelException(std::string("Error in file,\n") + key + " given before LM");
    return *specimen_;
}

// Uses the current specimen without a test, so it may be called only below Outlines, which has
// made sure there is one.
void ZelReader::OutlineError() const
{
    throw EzelException(Format("Error in reading outline for specimen %d (ID=%s", specimenNo_, ShownText(specimen_->ID())));
}

bool ZelReader::Read()
{
    // A dataset supplied by the caller is filled as it is; one is made only when there is none.
    if (!data_)
        data_ = std::make_unique<TdataList>();
    data_->setAnyImages(false);
    current_ = nullptr;
    bool first = true;
    while (NextParameter()) {
        if (first && key_ != "LM" && key_ != "LM3")
            throw EzelException("Invalid format: a zel file must begin with LM= or LM3=");
        first = false;
        bool goOn = true;
        if (key_ == "LM" || key_ == "LM3")
            goOn = Landmarks(key_ == "LM3");
        else if (key_ == "CURVES")
            goOn = Curves();
        else if (key_ == "OUTLINES")
            goOn = Outlines();
        else
            Texts();
        // The handler has left its reason in abandonReason_, which stays available after the data
        // are dropped.
        if (!goOn)
            return Abandon();
    }
    // A TPS specimen is checked when the next LM= arrives; the last one has no successor, so it is
    // checked here.
    FinishSpecimen();
    current_ = data_->empty() ? nullptr : &data_->Item(1);
    return true;
}

// Called at two different moments: for a zel file before the new specimen is added, for a TPS file
// after. The first specimen needs at least 3 landmarks, and each later one must equal its
// predecessor, which carries the minimum on to all of them.
void ZelReader::CheckCount(int n, bool threeD, bool curves)
{
    std::string message;
    if (data_->empty() || (options_.tps && data_->Count() == 1)) {
        if (n < 3)
            message = threeD ? Format("Error in specimen %d (ID=%s),\ntoo few landmarks", specimenNo_, "")
                             : Format("Error in specimen %d (ID=%s),\ntoo few landmarks (%d)", specimenNo_, "", n);
    } else {
        // With two specimens stored, a third zel count is compared with Item(2), the last. A third
        // TPS specimen is already stored, so Count() is 3 and the one before it is again Item(2).
        int previous = data_->Item(data_->Count() - (options_.tps ? 1 : 0)).nLM();
        if (n != previous)
            message = threeD ? Format("Error in specimen %d (ID=%s),\nnumber of landmarks not\nthe same as for "
                                      "previous specimen",
                                      specimenNo_, "")
                             : Format("Error in specimen %d, number of landmarks (%d)\nnot the same as for previous "
                                      "specimen (%d)",
                                      specimenNo_, n, previous);
        // The previous count has been copied by now, so the dataset can go; both pointers into it
        // are cleared with it.
        if (!message.empty()) {
            data_.reset();
            current_ = nullptr;
            specimen_ = nullptr;
        }
    }
    if (message.empty())
        return;
    if (!options_.tps)
        throw EzelException(message);
    // Offered only when it can apply: a specimen with LM=0 and a curve gets the hint, but not when
    // the option is already on.
    if (curves && n < 3 && !options_.curvesAsLandmarks)
        message += "\n" + std::string(kCurvesAsLandmarksHint);
    throw EFileFormatError(message + "\n" + FileLocation(file_.Name(), specimenLine_));
}

void ZelReader::FinishSpecimen()
{
    // Does nothing for zel files, whose counts are checked at the LM= line, nor before the first
    // specimen.
    if (!options_.tps || !specimen_)
        return;
    // Must precede the check, which counts the appended points too: LM=0 with curves of 10 and 15
    // points is checked as 25 landmarks.
    if (options_.curvesAsLandmarks)
        specimen_->AppendCurvePoints();
    CheckCount(specimen_->nLM(), specimen_->nDims() == 3, specimen_->nCurves() > 0);
}

bool ZelReader::Landmarks(bool threeD)
{
    // Comes before the specimen number and line are changed, so that an error still names the
    // specimen just completed.
    FinishSpecimen();
    if (!threeD)
        CancelPoint(progress_);
    ++specimenNo_;
    specimenLine_ = keyLine_;
    std::optional<int> n = Count();
    if (!n)
        return NoCount();
    // A TPS file may say LM=0, since curves can follow. For a zel file CheckCount also catches
    // negative counts: they are below 3 for the first specimen and differ from the previous count
    // for the others.
    if (options_.tps)
        CheckNotNegative(*n);
    else
        CheckCount(*n, threeD, false);
    CheckFits(*n, threeD ? kBytesPerPoint3 : kBytesPerPoint);
    auto specimen = std::make_unique<TSpecimen>(*n, threeD ? 3 : 2);
    // A provisional identifier, the number of specimens before this one: "0" for the first. An ID=
    // line replaces it.
    specimen->setID(Format("%d", data_->Count()));
    specimen_ = &data_->Add(std::move(specimen));
    current_ = specimen_;
    // With LM=0 nothing has to follow, so the end of the file is no error then.
    if (*n > 0 && file_.AtEnd())
        throw EzelException(Format("Error in specimen %d: the file ends after %s=%d in line %d;\nthe coordinates of "
                                   "this specimen are missing.",
                                   specimenNo_, key_, *n, keyLine_));
    if (threeD) {
        if (specimen_->xyz())
            ReadPoints(file_, *specimen_->xyz(), rule_);
    } else {
        if (specimen_->xy())
            ReadPoints(file_, *specimen_->xy(), rule_);
        // Done for 2-D specimens only, after all their coordinates are in place.
        specimen_->Centroids();
        specimen_->MinMax();
    }
    return true;
}

bool ZelReader::Curves()
{
    TSpecimen& s = Current("CURVES");
    if (s.Curves())
        throw EzelException("Error in file,\nCURVES given more than once\nfor same specimen");
    std::optional<int> t = Count();
    if (!t)
        return NoCount();
    CheckNotNegative(*t);
    for (int k = 1; k <= *t; ++k) {
        // The next parameter line must be POINTS=; the end of the file gives the same error as
        // another key.
        if (!NextParameter() || key_ != "POINTS")
            throw EzelException("Error in file,\nPOINTS= not found");
        std::optional<int> m = Count();
        if (!m)
            return NoCount();
        CheckNotNegative(*m);
        // Checked against what is left of the file at this group, before the curve is created with
        // that many points.
        CheckFits(*m, kBytesPerPoint);
        Txy& curve = s.CreateCurve(*m);
        try {
            ReadPoints(file_, curve, rule_);
        } catch (const EInOutError&) {
            // Only an EInOutError is reworded to name the specimen.
            throw EzelException(Format("Error in reading curve for specimen %d (ID=%s)", specimenNo_, ShownText(s.ID())));
        }
    }
    return true;
}

bool ZelReader::Outlines()
{
    TSpecimen& s = Current("OUTLINES");
    if (s.OutlineList())
        throw EzelException("Error in file,\nOUTLINES given more than once\nfor same specimen");
    std::optional<int> t = Count();
    if (!t)
        return NoCount();
    CheckNotNegative(*t);
    // Created even for OUTLINES=0, when no group follows.
    TOutlineList& list = s.CreateOutlineList();
    for (int k = 1; k <= *t; ++k) {
        bool read = false;
        try {
            read = OutlineGroup(list);
        } catch (const EInOutError&) {
            OutlineError();
        }
        // The group has recorded why; passing false on makes Read abandon the file.
        if (!read)
            return false;
    }
    return true;
}

bool ZelReader::OutlineGroup(TOutlineList& list)
{
    const char* notFound = "Error in file,\nPOINTS= or CHAIN= or RADII= not found";
    if (!NextParameter())
        throw EzelException(notFound);
    // The four keys share one path up to the count and then differ: RADII and CHAIN have data
    // layouts of their own, while POINTS and RADIIXY both hold pairs.
    bool points = key_ == "POINTS", radii = key_ == "RADII", radiiXY = key_ == "RADIIXY", chain = key_ == "CHAIN";
    if (!points && !radii && !radiiXY && !chain)
        throw EzelException(notFound);
    std::optional<int> m = Count();
    if (!m)
        return NoCount();
    // Must come before the test for negative counts, because RADII=-36 is valid.
    if (radii)
        return Radii(list, *m);
    CheckNotNegative(*m);
    if (chain) {
        Chain(list, *m);
        return true;
    }
    CheckFits(*m, kBytesPerPoint);
    // The outline joins the list before its points are read, so an error further on leaves it
    // there partly filled.
    TOutline& outline = list.Add(std::make_unique<TOutline>(
        *m, 0, 0, points ? TOutlineKind::OutlineXY : TOutlineKind::OutlineRadiiXY, 0.0, 0.0));
    if (points)
        OutlinePoints(outline, *m, false,
                      std::string("Bad decimal character in XY points? should be:") + rule_.decimal);
    else
        OutlinePoints(outline, *m, true, "Bad decimal character in XY radii?");
    outline.setN(*m);
    return true;
}

// m lines whose words 1 and 2 are numbers, rounded to integers: outline
// points, or the end points of radii.
void ZelReader::OutlinePoints(TOutline& outline, int m, bool radii, const std::string& question)
{
    std::string line;
    for (int i = 1; i <= m; ++i) {
        if (!file_.ReadLine(line))
            OutlineError();
        std::string clean = CleanLine(line);
        // Only the first two words are used; further words on the line are ignored, unlike in
        // landmark lines.
        for (int j = 1; j <= 2; ++j) {
            double value = rule_.Convert(GetWord(clean, j, errors_), question);
            std::int32_t rounded = 0;
            try {
                rounded = RoundHalfEven(value);
            } catch (const EPlatformError&) {
                OutlineError(); // no integer coordinate: the point cannot be read
            }
            // The same pair is either a radius end point or an outline point, depending on the key
            // of the group.
            if (radii)
                outline.putRij(i, j, rounded);
            else
                outline.putPij(i, j, rounded);
        }
    }
}

bool ZelReader::Radii(TOutlineList& list, int m)
{
    // Widened before the absolute value is taken, since negating the smallest int would overflow.
    std::int64_t count = std::llabs(static_cast<std::int64_t>(m));
    std::string question = std::string("Bad decimal character in radii? should be:") + rule_.decimal;
    std::string line;
    // The result needs no test: at the end of the file the line is empty, holds no four words, and
    // is refused below.
    file_.ReadLine(line);
    std::vector<std::string> words = Words(CleanLine(line));
    if (words.size() != 4) {
        abandonReason_ = Format("Error in specimen %d:\nthe line after RADII= in line %d must hold four numbers "
                                "(x1 y1 xBar yBar), so the file cannot be read.",
                                specimenNo_, keyLine_);
        return false;
    }
    // The first two words must be integers; the last two are converted by the file's number rule.
    std::int32_t x1 = ParseInt(words[0]);
    std::int32_t y1 = ParseInt(words[1]);
    double xBar = rule_.Convert(words[2], question);
    double yBar = rule_.Convert(words[3], question);
    // Checked after the line of four numbers, so only what is left for the radii counts.
    CheckFits(count, kBytesPerRadius);
    TOutline& outline = list.Add(
        std::make_unique<TOutline>(static_cast<int>(count), x1, y1, TOutlineKind::OutlineRadii, xBar, yBar));
    // RADII=-36 stores 36 radii and marks the outline clockwise; RADII=36 stores as many without
    // the mark.
    outline.setClockwise(m < 0);
    std::vector<std::string> items;
    int k = 0;
    // Radii may be spread over lines in any way: 5 of them can stand as 3 and 2. A blank line adds
    // none, and the file ending early is an error.
    while (k < count) {
        if (!file_.ReadLine(line))
            OutlineError();
        SplitLine(line, items);
        // More radii than announced meet the radii vector's own index error.
        for (const std::string& item : items)
            outline.putri(++k, rule_.Convert(item, question));
    }
    outline.setN(static_cast<int>(count));
    return true;
}

void ZelReader::Chain(TOutlineList& list, int m)
{
    // The caller has already refused negative counts.
    CheckFits(m, kBytesPerCode);
    // The start point: two integers across blanks and line ends; the rest
    // of the second one's line is not read.
    std::int32_t start[2] = {0, 0};
    {
        // The inner block ends the scanner's life before the same file is read by whole lines
        // again.
        TokenScanner scanner(file_);
        std::string_view token;
        for (std::int32_t& v : start)
            if (!scanner.Next(token) || !TryStrToInt(token, v))
                OutlineError();
    }
    TOutline& outline =
        list.Add(std::make_unique<TOutline>(m, start[0], start[1], TOutlineKind::OutlineChain, 0.0, 0.0));
    // The codes 0..7, any other character passed over; codes that end with
    // the file stay 0 and the announced count holds. The rest of the line
    // of the last code is not read.
    std::string line;
    int k = 0;
    // The count is tested first, so no line is read once the last code is stored, and none at all
    // for CHAIN=0. A line "01 2x7" yields the codes 0, 1, 2 and 7.
    while (k < m && file_.ReadLine(line))
        for (char c : line)
            if (c >= '0' && c <= '7') {
                outline.Puti(++k, static_cast<std::uint8_t>(c - '0'));
                // Leaves only the loop over the line; the outer loop then ends because k equals m.
                if (k == m)
                    break;
            }
    outline.setN(m);
}

void ZelReader::Texts()
{
    // The blank is added even when value2_ is empty, so the text can end in one; only the image
    // name is trimmed here.
    std::string text = value1_ + " " + value2_;
    if (key_ == "IMAGE") {
        data_->setAnyImages(true);
        TSpecimen& s = Current("IMAGE");
        if (!s.ImageFn().empty())
            throw EzelException("Error in file,\nIMAGE given more than once\nfor same specimen");
        s.setImageFn(Trim(text));
    } else if (key_ == "ID") {
        // Unlike the other keys here, ID may be repeated, and the later one replaces the earlier.
        TSpecimen& s = Current("ID");
        s.setID(text);
        s.setLabelled(true);
    } else if (key_ == "COMMENT") {
        TSpecimen& s = Current("COMMENT");
        if (!s.comment().empty())
            throw EzelException("Error in file,\nCOMMENT given more than once\nfor same specimen");
        s.setComment(text);
    } else if (key_ == "VARIABLES") {
        TSpecimen& s = Current("VARIABLES");
        if (!s.Variables().empty())
            throw EzelException("Error in file,\nVARIABLES given more than once\nfor same specimen");
        s.setVariables(text);
    } else if (key_ == "SCALE") {
        TSpecimen& s = Current("SCALE");
        // Zero stands for "no scale yet", so a SCALE=0 does not prevent a later SCALE line.
        if (s.scale() != 0.0)
            throw EzelException("Error in file,\nSCALE given more than once\nfor same specimen");
        std::string number = value1_;
        // More lenient than for coordinates: the other convention's character is replaced, not
        // refused. In a TPS file "0,5" becomes "0.5".
        for (char& c : number)
            if (c == rule_.Betrayer())
                c = rule_.decimal;
        double value = 0.0;
        // Where a period is accepted as well it is tried first; the rule's decimal character
        // decides only if that fails.
        if (!rule_.periodToo || !TryStrToFloat(number, value, '.'))
            value = StrToFloat(number, rule_.decimal);
        s.setScale(value);
    } else {
        // Group keys end here when they stand outside their group: after CURVES=1 a second POINTS=
        // line is unrecognized.
        throw EzelException("Error in file,\nunrecognized parameter: " + ShownText(key_));
    }
}

} // namespace

LandmarksRead ReadLandmarkFile(TextReader& file, ErrorSink& errors, Progress& progress,
                               const LandmarkFileOptions& options)
{
    LandmarksRead out;
    out.data = std::make_unique<TdataList>();
    // The reader fills out through references, so out is declared first. If reading throws, out is
    // destroyed with whatever it holds.
    ZelReader reader(file, out.current, out.data, errors, progress, options);
    out.read = reader.Read();
    if (!out.read)
        out.abandonReason = reader.AbandonReason();
    return out;
}

// --- landmark matrices ----------------------------------------------------------------------

LandmarksRead ReadLandmarkMatrix(TextReader& file, Progress& progress)
{
    TQMTMatrix m = ReadQMTMatrix(file, progress);
    // No file name is passed, so the messages come without a location line.
    return LandmarksFromMatrix(m, progress);
}

LandmarksRead LandmarksFromMatrix(const TQMTMatrix& m, Progress& progress, const std::string& fileName)
{
    LandmarksRead out;
    std::unique_ptr<TdataList>& data = out.data;
    TSpecimen*& current = out.current;
    // With a file name, a message ends with where: the header for the
    // counts, the file for a missing value somewhere in it.
    auto fail = [&](const std::string& message, int line) {
        if (fileName.empty())
            throw EzelException(message);
        throw EFileFormatError(message + "\n" + FileLocation(fileName, line));
    };
    data = std::make_unique<TdataList>();
    data->setAnyImages(false);
    // The scan is skipped when the matrix declares no missing values. Otherwise one marked cell,
    // or one whose text equals the missing code, refuses the whole matrix.
    if (m.MissingFlag != 0)
        for (int i = 1; i <= m.nRows; ++i)
            for (int j = 1; j <= m.nCols; ++j)
                if (m.IsMissing(i, j) || m.Item(i, j) == m.MissingCode)
                    fail("No misssing values permitted", 0);
    const int d = m.nDims;
    // Tested before d is used as a divisor, since a remainder by zero is undefined.
    if (d != 2 && d != 3)
        fail(Format("Error: number of dimensions must be 2 or 3, not %d", d), m.HeaderLine);
    if (m.nCols % d != 0)
        fail("Error: number of columns not a multple of dimensions", m.HeaderLine);
    // 20 columns with d = 2 make 10 landmarks, while 21 columns were refused just above. The
    // minimum of 3 landmarks means 6 columns in 2-D and 9 in 3-D.
    const int nLM = m.nCols / d;
    if (nLM < 3)
        fail("Error: cannot use < 3 landmarks", m.HeaderLine);

    const std::string question = std::string("Bad decimal character in coordinates? should be:") + DecimalChar();
    for (int i = 1; i <= m.nRows; ++i) {
        // Every 200th row is often enough to react to a cancel without slowing the loop.
        if (i % 200 == 0)
            CancelPoint(progress);
        auto specimen = std::make_unique<TSpecimen>(nLM, d);
        // A row holds its landmarks one after another, each with its d coordinates together: with
        // d = 2 the y of landmark 3 is column (3 - 1) * 2 + 2 = 6.
        for (int k = 1; k <= nLM; ++k)
            for (int c = 1; c <= d; ++c)
                specimen->putXY3(k, c,
                                 FieldToFloat(m.Item(i, (k - 1) * d + c), question, DecimalChar(), LandmarkPeriodToo()));
        std::string id;
        // There may be no labels, or fewer than rows; such rows keep an empty id for now.
        if (m.RowLabels && i <= static_cast<int>(m.RowLabels->size()))
            id = (*m.RowLabels)[static_cast<std::size_t>(i - 1)];
        // Set before the substitute name is given, otherwise every specimen would count as
        // labelled.
        specimen->setLabelled(!id.empty());
        if (id.empty())
            id = Format("Spec%d", i);
        // A label like "wing.tif" is also taken as an image name; the substitute "Spec5" holds no
        // period and never is.
        if (id.find('.') != std::string::npos)
            specimen->setImageFn(id);
        // The id is moved away here, so this stays after its last use.
        specimen->setID(std::move(id));
        specimen->MinMax();
        specimen->Centroids();
        current = &data->Add(std::move(specimen));
    }
    // A matrix without rows gives an empty dataset and read = false, not an error.
    out.read = m.nRows > 0;
    return out;
}

// --- writers ---------------------------------------------------------------------------------

namespace {

// The width is a minimum: 1.5 gives "1.50000000" and 12.5 simply takes one character more. The
// blank in the format keeps the two numbers apart.
std::string PointLine(const Tcoords& p) { return FormatPeriod("%10.8f %10.8f", p.x, p.y); }

} // namespace

void Save(const Txy& points, const std::string& fileName, const std::string& comment, Progress& progress)
{
    const std::string ext = UpperFileExt(fileName);
    // Tested before the output file is opened, so a wrong extension leaves the disk untouched.
    if (ext != ".ZEL" && ext != ".QMT" && ext != ".M")
        throw EzelException("Invalid file type: " + ext);
    BusyGuard busy(progress);
    SafeFile out(fileName);
    const int n = points.n();
    if (ext == ".M") {
        std::string text = UpperCase(ExtractFileName(fileName)) + "=[";
        // The line break goes between points only, so the closing bracket follows the last number
        // directly.
        for (int i = 1; i <= n; ++i) {
            if (i > 1)
                text += '\n';
            text += PointLine(points.GetXY(i));
        }
        out.WriteLine(text + "];");
    } else {
        if (ext == ".ZEL") {
            out.WriteLine(Format("LM=%d", n));
        } else {
            out.WriteLine("\" " + comment);
            out.WriteLine(Format("1 %d 2 0", n));
        }
        // The coordinate lines are the same in both forms; only what stands around them differs.
        for (int i = 1; i <= n; ++i)
            out.WriteLine(PointLine(points.GetXY(i)));
        // Written after the points, since a zel file must begin with its LM= line; reading it back
        // makes the comment the identifier.
        if (ext == ".ZEL")
            out.WriteLine("ID=" + comment);
    }
    // Must be the last step: an exception before it leaves an existing file as it was.
    out.Commit();
}

void Save(const Txyz& points, const std::string& fileName, const std::string& comment, Progress& progress)
{
    // No extension is refused here, unlike for 2-D points: whatever is not ".ZEL" gets the matrix
    // form.
    const bool zel = UpperFileExt(fileName) == ".ZEL";
    BusyGuard busy(progress);
    SafeFile out(fileName);
    const int n = points.n();
    if (zel) {
        out.WriteLine(Format("LM3=%d", n));
    } else {
        out.WriteLine("\" " + comment);
        out.WriteLine(Format("1 %d 3 0", n));
    }
    for (int i = 1; i <= n; ++i) {
        Tcoords3 p = points.GetXYZ(i);
        out.WriteLine(FormatPeriod(zel ? "%8.6f %10.8f %10.8f" : "%10.8f %10.8f %10.8f", p.x, p.y, p.z));
    }
    if (zel)
        out.WriteLine("ID=" + comment);
    out.Commit();
}

void Save(const Tixy& points, const std::string& fileName, const std::string& comment, Progress& progress)
{
    const bool zel = UpperFileExt(fileName) == ".ZEL";
    BusyGuard busy(progress);
    SafeFile out(fileName);
    const int n = points.n();
    if (zel) {
        out.WriteLine(Format("LM=%d", n));
    } else {
        out.WriteLine("\" " + comment);
        out.WriteLine(Format("1 %d 2 0", n));
    }
    for (int i = 1; i <= n; ++i) {
        Ticoords p = points.GetXY(i);
        // Integers hold no decimal character, so plain Format is enough where the other writers
        // need FormatPeriod.
        out.WriteLine(Format("%d %d", p.x, p.y));
    }
    if (zel)
        out.WriteLine("ID=" + comment);
    out.Commit();
}

} // namespace korvane
