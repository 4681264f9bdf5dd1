/*
 * Runs the bundled examples through the numerical routines and hands the results to the plot tests
 * in the structs the windows take, together with scripted dialogs and a reader of metafile bytes.
 * An analysis loads the data, superimposes, computes partial warps, prepares the two blocks, and
 * then derives statistics, PLS vectors and scores; each stage reads what the one before left
 * behind, so the order is fixed. The plot inputs hold raw pointers into the analysis, which must
 * therefore outlive every window built from them. The two examples are function statics and meet
 * that by living until the program ends.
 */
#include "plots_test_support.h"

#include "common/test_support.h"
#include "io/datafiles.h"
#include "io/linksfile.h"
#include "io/variablesfile.h"
#include "pls/block_statistics.h"
#include "pls/projections.h"
#include "pls/two_block_pls.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"

#include <QDialog>
#include <QFile>
#include <QPrinter>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::test {

namespace {

std::string Example(const std::string& name) { return std::string(KORVANE_SOURCE_DIR) + "/examples/" + name; }

// Anything recorded in `errors` counts as failure even when the step returned a result. It throws
// because its callers return values, where a fatal gtest assertion cannot be used.
void Require(bool ok, const RecordingErrors& errors, const std::string& step)
{
    if (!ok || !errors.shown.empty() || !errors.defaults.empty())
        throw std::runtime_error("the example analysis failed at " + step);
}

// `first` selects the loader for dataset 1 or dataset 2. An empty `links` leaves b.links null,
// which Pane() reports as zero links.
ShapeBlock Superimpose(const std::string& file, const std::string& links, bool first)
{
    RecordingErrors errors;
    ShapeBlock b;
    LoadedDataset loaded = first ? LoadDataset1(Example(file), errors, NoProgress())
                                 : LoadDataset2(Example(file), errors, NoProgress());
    Require(loaded.read && loaded.data, errors, "reading " + file);
    b.data = std::move(loaded.data);
    std::unique_ptr<TdataList> work;
    // The superimposition works on a copy, so b.data keeps the coordinates as loaded whatever
    // happens to the list passed in.
    b.data->CopyTo(work);
    Superimposition superimposed = ComputeConsensus(*work, ConsensusOptions{}, NoProgress());
    b.consensus = std::move(superimposed.consensus);
    b.aligned = std::move(superimposed.aligned);
    b.extent = superimposed.extent;
    std::optional<PartialWarpsResult> warps =
        ComputePartialWarps(*b.aligned, *b.consensus, {TUniformMethod::uni_Bookstein96, 0.0}, NoProgress());
    b.energies = std::move(warps->energies);
    b.warps = std::move(warps->warps);
    b.W = std::move(warps->W);
    b.Linv = std::move(warps->Linv);
    if (!links.empty())
        b.links = ReadLinksFile(Example(links), errors);
    return b;
}

std::unique_ptr<ExampleAnalysis> Analyse(bool shapeShape)
{
    auto a = std::make_unique<ExampleAnalysis>();
    a->shapeShape = shapeShape;
    RecordingErrors errors;
    // Borrowed from the analysis: it points at W of the first shape or at the variables, both
    // owned by `a`.
    const Tmatrix* source1 = nullptr;
    if (shapeShape) {
        a->shape1 = Superimpose("papionin_outline.zel", "papionin_outline_links.qmt", true);
        a->shape2 = Superimpose("papionin_inner.zel", "", false);
        source1 = a->shape1.W.get();
        // A request only: the count PrepareBlocks returns replaces it below, and the PLS uses that
        // one. In the Var/Shape case the request stays 0.
        a->nDims = 5;
    } else {
        std::optional<VariablesFile> file = LoadVariablesFile(Example("papionin_vars.qmt"), errors, NoProgress());
        Require(file.has_value(), errors, "the variables");
        a->Variables = std::move(file->Variables);
        a->nVars = a->Variables->nCols();
        a->shape2 = Superimpose("papionin.zel", "papionin_links.qmt", false);
        source1 = a->Variables.get();
    }
    // The count is taken from the first source and serves both blocks, so the second dataset has
    // to hold as many specimens.
    a->nSpecimens = source1->nRows();
    const PlsOptions options{shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape, true, false, true,
                             false, 0.0};
    BlockPreparation blocks = PrepareBlocks({*source1, *a->shape2.W, a->nSpecimens, a->nDims}, options);
    a->Block1 = std::move(blocks.Block1);
    a->Block2 = std::move(blocks.Block2);
    a->nDims = blocks.nDims;
    BlockStatisticsOut stats =
        BlockStatistics(*a->Block1, *a->Block2, blocks.standardize, options, NoProgress());
    a->AllCovariances = std::move(stats.AllCovariances);
    a->VarMeans = std::move(stats.VarMeans);
    a->VarStdDevs = std::move(stats.VarStdDevs);
    a->VarMins = std::move(stats.VarMins);
    a->VarMaxs = std::move(stats.VarMaxs);
    a->PWStdDev1 = std::move(stats.PWStdDev1);
    a->PWStdDev2 = std::move(stats.PWStdDev2);
    TwoBlockPLSResult pls =
        TwoBlockPLS(*a->AllCovariances, {blocks.p, blocks.q, a->nDims, blocks.nLargerBlock}, options, NoProgress());
    a->Vectors1 = std::move(pls.Vectors1);
    a->Vectors2 = std::move(pls.Vectors2);
    a->CorrWithVectors1 = std::move(pls.CorrWithVectors1);
    a->CorrWithVectors2 = std::move(pls.CorrWithVectors2);
    a->VectorCorrs = std::move(pls.VectorCorrs);
    a->CorrAmong1 = std::move(pls.CorrAmongVectors1);
    a->CorrAmong2 = std::move(pls.CorrAmongVectors2);
    a->SingularValues = std::move(pls.SingularValues);
    ScoreStatistics scores =
        ComputeScores(*a->Block1, *a->Block2, *a->Vectors1, *a->Vectors2, options.mode, NoProgress());
    a->Scores1 = std::move(scores.Scores1);
    a->Scores2 = std::move(scores.Scores2);
    a->Scores1Min = std::move(scores.Scores1Min);
    a->Scores1Max = std::move(scores.Scores1Max);
    a->Scores2Min = std::move(scores.Scores2Min);
    a->Scores2Max = std::move(scores.Scores2Max);
    a->Scores1StdDev = std::move(scores.Scores1StdDev);
    a->Scores2StdDev = std::move(scores.Scores2StdDev);
    a->Scores1AllMin = scores.Scores1AllMin;
    a->Scores1AllMax = scores.Scores1AllMax;
    a->Scores2AllMin = scores.Scores2AllMin;
    a->Scores2AllMax = scores.Scores2AllMax;
    return a;
}

// The order in `e` is smallest x, largest y, largest x, smallest y. With `first` the first point
// replaces the old contents, so zeros from initialisation can't widen the extent; without it the
// existing extent only grows.
void Extent(const Txy& xy, std::array<double, 4>& e, bool first)
{
    for (int i = 0; i < xy.n(); ++i) {
        const Tcoords p = xy.data()[i];
        if (first && i == 0) {
            e = {p.x, p.y, p.x, p.y};
            continue;
        }
        e[0] = std::min(e[0], p.x);
        e[1] = std::max(e[1], p.y);
        e[2] = std::max(e[2], p.x);
        e[3] = std::min(e[3], p.y);
    }
}

} // namespace

// The result borrows from this block and is valid only as long as the block is.
ConsensusPaneData ShapeBlock::Pane() const
{
    ConsensusPaneData p;
    p.consensus = consensus.get();
    p.aligned = aligned.get();
    p.links = links.get();
    p.nLinks = links ? links->nRows() : 0;
    p.extent = extent;
    return p;
}

ConsensusPlotInput ExampleAnalysis::ConsensusInput() const
{
    ConsensusPlotInput in;
    in.shapeShape = shapeShape;
    // In Var/Shape mode in.shape1 keeps its default value, as there is no first shape.
    if (shapeShape)
        in.shape1 = shape1.Pane();
    in.shape2 = shape2.Pane();
    return in;
}

PlsScoresData ExampleAnalysis::Scores() const
{
    PlsScoresData s;
    s.nDims = nDims;
    s.nSpecimens = nSpecimens;
    s.Scores1 = Scores1.get();
    s.Scores2 = Scores2.get();
    s.Scores1Min = Scores1Min.get();
    s.Scores1Max = Scores1Max.get();
    s.Scores2Min = Scores2Min.get();
    s.Scores2Max = Scores2Max.get();
    s.Scores1AllMin = Scores1AllMin;
    s.Scores1AllMax = Scores1AllMax;
    s.Scores2AllMin = Scores2AllMin;
    s.Scores2AllMax = Scores2AllMax;
    return s;
}

LRcorrPlotInput ExampleAnalysis::LRcorrInput() const
{
    LRcorrPlotInput in;
    in.shapeShape = shapeShape;
    in.scores = Scores();
    in.VectorCorrs = VectorCorrs.get();
    return in;
}

// After a Shape/Shape analysis Variables is null and nVars is 0.
VarVectPlotInput ExampleAnalysis::VarVectInput(bool standardized) const
{
    VarVectPlotInput in;
    in.scores = Scores();
    in.nVars = nVars;
    in.Variables = Variables.get();
    in.VarMeans = VarMeans.get();
    in.VarStdDevs = VarStdDevs.get();
    in.VarMins = VarMins.get();
    in.VarMaxs = VarMaxs.get();
    in.CorrWithVectors1 = CorrWithVectors1.get();
    in.CorrWithVectors2 = CorrWithVectors2.get();
    in.standardized = standardized;
    return in;
}

// The analysis runs on the first call and is shared afterwards, hence the const reference. If it
// throws, the static stays uninitialised and the next call tries again.
const ExampleAnalysis& VarShapeExample()
{
    static const std::unique_ptr<ExampleAnalysis> a = Analyse(false);
    return *a;
}

const ExampleAnalysis& ShapeShapeExample()
{
    static const std::unique_ptr<ExampleAnalysis> a = Analyse(true);
    return *a;
}

// Only consensus, aligned, links and extent are filled; the data, W and spline members stay null.
SmallFixture MakeSmallFixture()
{
    SmallFixture f;
    const Tcoords cons[4] = {{-0.5, -0.3}, {0.5, -0.3}, {0.4, 0.4}, {-0.4, 0.3}};
    f.consensus = std::make_unique<TSpecimen>(4, 2);
    for (int i = 1; i <= 4; ++i)
        f.consensus->PutXY(i, cons[i - 1]);
    f.aligned = std::make_unique<TdataList>();
    const double shifts[3][2] = {{0.06, 0.02}, {-0.05, 0.05}, {0.02, -0.07}};
    // The x shift changes sign between odd and even landmarks, so a specimen is deformed and not
    // just moved: with 0.06, landmark 1 goes from -0.5 to -0.44 and landmark 2 from 0.5 to 0.44.
    for (const auto& s : shifts) {
        auto sp = std::make_unique<TSpecimen>(4, 2);
        for (int i = 1; i <= 4; ++i)
            sp->PutXY(i, {cons[i - 1].x + s[0] * (i % 2 ? 1 : -1), cons[i - 1].y + s[1]});
        f.aligned->Add(std::move(sp));
    }
    f.links = std::make_unique<Tmatrix>("Links matrix", Tkind::Rectangular, 3, 2);
    const int rows[3][2] = {{1, 2}, {2, 3}, {3, 9}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
            f.links->Putij(r, c, rows[r - 1][c - 1]);
    // The consensus alone gives {-0.5, 0.4, 0.5, -0.3}; the specimens widen this to {-0.55, 0.45,
    // 0.55, -0.37}.
    Extent(*f.consensus->xy(), f.extent, true);
    for (const auto& s : *f.aligned)
        Extent(*s->xy(), f.extent, false);
    return f;
}

// Created on the first request, then reused; it has no parent, so the host owns it.
QWidget* FakeHost::ShowAbout()
{
    if (!about)
        about = std::make_unique<QDialog>();
    about->show();
    return about.get();
}

// The callbacks capture `this` and the presenter's address, so this object must stay in place
// while a window uses them. Answers are read when a dialog is asked for, which lets a test change
// them between commands.
PlotDialogs ScriptedDialogs::Dialogs()
{
    PlotDialogs d;
    d.savePicture = [this](QWidget*, const QString& folder) {
        ++pictureAsked;
        lastInitialFolder = folder;
        return picture;
    };
    d.print = [this](QWidget*, QPrinter& printer) {
        ++printAsked;
        // With a file name the printer is redirected to a PDF, so no real printer is needed.
        if (printFile.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        return true;
    };
    d.color = [this](QWidget*, const QColor&) {
        ++colorAsked;
        return color;
    };
    d.presenter = &presenter;
    return d;
}

// Little-endian: the bytes 14 01 00 00 give 0x114. The cast to quint8 keeps a byte above 7F from
// being sign-extended over the higher bits. The four bytes from `at` have to lie inside `b`.
quint32 EmfFile::U32(const QByteArray& b, qsizetype at) const
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(b[at + i]);
    return v;
}

EmfFile WalkEmf(const QByteArray& bytes)
{
    EmfFile f;
    auto u32 = [&](qsizetype at) { return f.U32(bytes, at); };
    // Returns what was collected up to the failure, so a test can still look at the records before
    // it.
    auto fail = [&](const QString& why) {
        f.valid = false;
        f.problem = why;
        return f;
    };
    // Comes before any read, since the header fields below sit at fixed offsets up to 64.
    if (bytes.size() < 108)
        return fail(QStringLiteral("shorter than a header"));
    if (u32(0) != 1)
        return fail(QStringLiteral("first record is no header"));
    // The bytes " EMF" read as a little-endian number.
    if (u32(40) != 0x464D4520)
        return fail(QStringLiteral("no EMF signature"));
    // Both rectangles are signed and ordered left, top, right, bottom.
    for (int i = 0; i < 4; ++i) {
        f.bounds[static_cast<std::size_t>(i)] = static_cast<qint32>(u32(8 + 4 * i));
        f.frame[static_cast<std::size_t>(i)] = static_cast<qint32>(u32(24 + 4 * i));
    }
    f.nBytes = u32(48);
    f.nRecords = u32(52);
    f.nHandles = static_cast<quint16>(u32(56) & 0xFFFF);
    const quint32 nDesc = u32(60), offDesc = u32(64);
    if (offDesc + 2 * nDesc > static_cast<quint32>(bytes.size()))
        return fail(QStringLiteral("description outside the file"));
    // UTF-16 units, low byte first. Each terminating zero becomes '|', so two strings a and b
    // closed by a double zero read "a|b||".
    for (quint32 k = 0; k < nDesc; ++k) {
        const quint16 c = static_cast<quint16>(static_cast<quint8>(bytes[offDesc + 2 * k]) |
                                               (static_cast<quint8>(bytes[offDesc + 2 * k + 1]) << 8));
        f.description += c ? QChar(c) : QChar('|');
    }
    // Starts at 0 again, so the header is counted as a record, as its own record count does.
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 8 > bytes.size())
            return fail(QStringLiteral("record header cut off"));
        const quint32 type = u32(at), size = u32(at + 4);
        // Eight bytes hold just type and size. Refusing less also keeps the loop moving, as a size
        // of 0 would never advance `at`.
        if (size < 8 || size % 4 != 0)
            return fail(QStringLiteral("record size %1 at %2").arg(size).arg(at));
        if (at + static_cast<qsizetype>(size) > bytes.size())
            return fail(QStringLiteral("record at %1 runs past the end").arg(at));
        f.records.push_back({type, size, at});
        ++f.counts[type];
        if (type == 87) { // POLYLINE16
            // The count follows type, size and a 16-byte rectangle. Points start at 28 and take 4
            // bytes each, so two points need a record of at least 36 bytes.
            const quint32 points = u32(at + 24);
            if (24 + 4 + 4 * points > size)
                return fail(QStringLiteral("polyline points outside the record"));
            (points == 2 ? f.lines : f.polylines)++;
        }
        at += size;
    }
    // The walk ends exactly at the end of the bytes, so an EOF record at the back means nothing
    // follows it.
    if (f.records.empty() || f.records.back().type != 14)
        return fail(QStringLiteral("no EOF record last"));
    if (f.nBytes != static_cast<quint32>(bytes.size()))
        return fail(QStringLiteral("header byte count %1, file %2").arg(f.nBytes).arg(bytes.size()));
    if (f.nRecords != f.records.size())
        return fail(QStringLiteral("header record count %1, file %2").arg(f.nRecords).arg(f.records.size()));
    f.valid = true;
    return f;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace korvane::test
