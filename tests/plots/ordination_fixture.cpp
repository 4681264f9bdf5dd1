#include "ordination_fixture.h"

#include "common/test_support.h"
#include "io/datafiles.h"
#include "io/linksfile.h"
#include "io/variablesfile.h"
#include "pls/two_block_pls.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"

#include <QFile>
#include <QPrinter>

#include <set>
#include <stdexcept>

namespace korvane::test::ordination {

namespace {

std::string ExampleFile(const std::string& name) { return std::string(KORVANE_SOURCE_DIR) + "/examples/" + name; }

void Require(bool ok, const RecordingErrors& errors, const std::string& step)
{
    if (!ok || !errors.shown.empty() || !errors.defaults.empty())
        throw std::runtime_error("the example analysis failed at " + step);
}

void Superimpose(ShapeData& b, const std::string& file, const std::string& links, bool first)
{
    RecordingErrors errors;
    LoadedDataset loaded = first ? LoadDataset1(ExampleFile(file), errors, NoProgress())
                                 : LoadDataset2(ExampleFile(file), errors, NoProgress());
    Require(loaded.read && loaded.data, errors, "reading " + file);
    b.data = std::move(loaded.data);
    std::unique_ptr<TdataList> work;
    b.data->CopyTo(work);
    Require(ComputeConsensus(NoProgress(), b.consensus, *work, 0, 1, true, false, b.aligned, b.extent, AddProc(),
                             errors),
            errors, "the consensus of " + file);
    Require(ComputePartialWarps(*b.aligned, *b.consensus, b.L, NoProgress(), TUniformMethod::uni_Bookstein96,
                                AddProc(), b.uniformCoeffs, b.energies, b.warps, b.W, b.Linv, 0.0, errors),
            errors, "the partial warps of " + file);
    if (!links.empty())
        ReadLinksFile(ExampleFile(links), b.links, errors);
}

std::unique_ptr<Example> Analyse(bool shapeShape)
{
    auto a = std::make_unique<Example>();
    a->shapeShape = shapeShape;
    a->standardizeWarps = shapeShape;
    RecordingErrors errors;
    const Tmatrix* source1 = nullptr;
    if (shapeShape) {
        Superimpose(a->shape1, "papionin_outline.zel", "papionin_outline_links.qmt", true);
        Superimpose(a->shape2, "papionin_inner.zel", "", false);
        source1 = a->shape1.W.get();
    } else {
        std::unique_ptr<Tmatrix> all;
        std::unique_ptr<LabelList> labels;
        std::set<int> selected;
        int nVarsInFile = 0, nSpecimens = 0;
        Require(LoadVariablesFile(ExampleFile("papionin_vars.qmt"), all, labels, a->Variables, nVarsInFile, a->nVars,
                                  selected, nSpecimens, errors, NoProgress()),
                errors, "the variables");
        Superimpose(a->shape2, "papionin.zel", "papionin_links.qmt", false);
        source1 = a->Variables.get();
    }
    a->nSpecimens = source1->nRows();
    bool std1 = false, std2 = false;
    int nLarger = 0, nSmaller = 0;
    PrepareBlocks(shapeShape, *source1, *a->shape2.W, true, a->standardizeWarps, a->nSpecimens, a->Block1,
                  a->Block2, std1, std2, nLarger, nSmaller, a->nDims);
    BlockStatistics(*a->Block1, *a->Block2, std1, std2, shapeShape, false, a->AllCovariances, a->stats, AddProc(),
                    NoProgress());
    const PlsReportOptions options{shapeShape, true, a->standardizeWarps, true, false, 0.0};
    double total = 0;
    TwoBlockPLS(*a->AllCovariances, a->Block1->nCols(), a->Block2->nCols(), a->nDims, nLarger, options, a->Vectors1,
                a->Vectors2, a->CorrWith1, a->CorrWith2, a->VectorCorrs, a->CorrAmong1, a->CorrAmong2,
                a->SingularValues, total, AddProc(), NoProgress());
    ComputeScores(*a->Block1, *a->Block2, *a->Vectors1, *a->Vectors2, shapeShape, a->Scores1, a->Scores2,
                  a->scoreStats, AddProc(), NoProgress());
    return a;
}

void FillShape(OrdinationBlock& b, const ShapeData& s, const TVect* pwStdDev, bool standardized)
{
    b.Consensus = s.consensus.get();
    b.LInverse = s.Linv.get();
    b.PrincipalWarps = s.warps.get();
    b.BendingEnergies = s.energies.get();
    b.PWStdDev = pwStdDev;
    b.standardized = standardized;
    b.Links = s.links.get();
    b.nLinks = s.links ? s.links->nRows() : 0;
}

ConsensusPaneData Pane(const ShapeData& s)
{
    ConsensusPaneData p;
    p.consensus = s.consensus.get();
    p.aligned = s.aligned.get();
    p.links = s.links.get();
    p.nLinks = s.links ? s.links->nRows() : 0;
    p.extent = s.extent;
    return p;
}

} // namespace

OrdinationData Example::Ordination() const
{
    OrdinationData d;
    d.shapeShape = shapeShape;
    d.nDims = nDims;
    d.nSpecimens = nSpecimens;
    d.nVars = nVars;
    d.Alpha = 0.0;
    d.includeUniform = true;
    const ScoreStatistics& s = scoreStats;
    d.block1 = {Vectors1.get(), Scores1.get(), s.Scores1Min.get(), s.Scores1Max.get(), s.Scores1StdDev.get(),
                CorrAmong1.get()};
    d.block2 = {Vectors2.get(), Scores2.get(), s.Scores2Min.get(), s.Scores2Max.get(), s.Scores2StdDev.get(),
                CorrAmong2.get()};
    if (shapeShape)
        FillShape(d.block1, shape1, stats.PWStdDev1.get(), standardizeWarps);
    FillShape(d.block2, shape2, stats.PWStdDev2.get(), standardizeWarps);
    return d;
}

AnalysisFigures Example::Figures() const
{
    AnalysisFigures f;
    f.consensus.shapeShape = shapeShape;
    if (shapeShape)
        f.consensus.shape1 = Pane(shape1);
    f.consensus.shape2 = Pane(shape2);
    f.correlations.shapeShape = shapeShape;
    PlsScoresData& sc = f.correlations.scores;
    const ScoreStatistics& s = scoreStats;
    sc.nDims = nDims;
    sc.nSpecimens = nSpecimens;
    sc.Scores1 = Scores1.get();
    sc.Scores2 = Scores2.get();
    sc.Scores1Min = s.Scores1Min.get();
    sc.Scores1Max = s.Scores1Max.get();
    sc.Scores2Min = s.Scores2Min.get();
    sc.Scores2Max = s.Scores2Max.get();
    sc.Scores1AllMin = s.Scores1AllMin;
    sc.Scores1AllMax = s.Scores1AllMax;
    sc.Scores2AllMin = s.Scores2AllMin;
    sc.Scores2AllMax = s.Scores2AllMax;
    f.correlations.VectorCorrs = VectorCorrs.get();
    f.ordination = Ordination();
    return f;
}

const Example& VarShape()
{
    static const std::unique_ptr<Example> example = Analyse(false);
    return *example;
}

const Example& ShapeShape()
{
    static const std::unique_ptr<Example> example = Analyse(true);
    return *example;
}

PlotDialogs Answers::Plot()
{
    PlotDialogs d;
    d.savePicture = [this](QWidget*, const QString&) { return picture; };
    d.print = [this](QWidget*, QPrinter& printer) {
        if (printFile.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        return true;
    };
    d.color = [this](QWidget*, const QColor&) { return color; };
    d.presenter = &presenter;
    return d;
}

VisDialogs Answers::Vis()
{
    VisDialogs d;
    d.saveEstimate = [this](QWidget*, const QString& title, const QString&) {
        lastTitle = title;
        return estimateFile;
    };
    d.exportSequence = [this](QWidget*, const QString&) { return exportChoice; };
    return d;
}

int GifFrameCount(const QByteArray& gif, bool* loops, int* firstDelay)
{
    auto byte = [&](qsizetype at) { return static_cast<unsigned char>(gif.at(at)); };
    if (gif.size() < 13 || !gif.startsWith("GIF89a"))
        return -1;
    qsizetype at = 13;
    if (byte(10) & 0x80) // a global colour table
        at += 3 * (1 << ((byte(10) & 7) + 1));
    // Sub-blocks: a length byte, that many bytes, until a length of 0.
    auto skipSubBlocks = [&](qsizetype& p) {
        while (p < gif.size() && byte(p) != 0)
            p += byte(p) + 1;
        return p++ < gif.size();
    };
    int frames = 0;
    if (loops)
        *loops = false;
    while (at < gif.size()) {
        const unsigned char kind = byte(at);
        if (kind == 0x3B) // trailer
            return frames;
        if (kind == 0x21) { // extension
            if (at + 2 >= gif.size())
                return -1;
            const unsigned char label = byte(at + 1);
            if (label == 0xFF && loops && gif.mid(at + 3, 11) == "NETSCAPE2.0")
                *loops = true;
            if (label == 0xF9 && firstDelay && frames == 0)
                *firstDelay = byte(at + 4) | (byte(at + 5) << 8);
            at += 2;
            if (!skipSubBlocks(at))
                return -1;
        } else if (kind == 0x2C) { // image
            if (at + 10 > gif.size())
                return -1;
            const unsigned char packed = byte(at + 9);
            at += 10;
            if (packed & 0x80)
                at += 3 * (1 << ((packed & 7) + 1));
            ++at; // LZW minimum code size
            if (!skipSubBlocks(at))
                return -1;
            ++frames;
        } else {
            return -1;
        }
    }
    return -1; // no trailer
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace korvane::test::ordination
