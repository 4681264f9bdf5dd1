/*
 * Turns an analysed example into the inputs of the ordination window and of the figures, answers
 * the visualisation's dialogs from prepared values, and counts the frames of a GIF. The
 * ordination's data holds bare pointers into the example, so the example must outlive it and the
 * windows fed with it. The dialogs' answers are looked up when a dialog is asked, which lets a
 * test change them between two steps. The GIF reader walks the blocks in order and decodes no
 * pixels.
 */
#include "ordination_fixture.h"

namespace korvane::test::ordination {

namespace {

void FillShape(OrdinationBlock& b, const ShapeBlock& s, const TVect* pwStdDev)
{
    b.Consensus = s.consensus.get();
    b.LInverse = s.Linv.get();
    b.PrincipalWarps = s.warps.get();
    b.BendingEnergies = s.energies.get();
    b.PWStdDev = pwStdDev;
    b.standardized = false;
    b.Links = s.links.get();
    // An example without links has a null matrix, which counts as zero links.
    b.nLinks = s.links ? s.links->nRows() : 0;
}

} // namespace

OrdinationData OrdinationOf(const Example& a)
{
    OrdinationData d;
    d.shapeShape = a.shapeShape;
    d.nDims = a.nDims;
    d.nSpecimens = a.nSpecimens;
    d.nVars = a.nVars;
    d.Alpha = 0.0;
    d.includeUniform = true;
    d.block1 = {a.Vectors1.get(), a.Scores1.get(), a.Scores1Min.get(), a.Scores1Max.get(), a.Scores1StdDev.get(),
                a.CorrAmong1.get()};
    d.block2 = {a.Vectors2.get(), a.Scores2.get(), a.Scores2Min.get(), a.Scores2Max.get(), a.Scores2StdDev.get(),
                a.CorrAmong2.get()};
    // In Var/Shape mode block 1 holds variables, so its shape fields keep their defaults.
    if (a.shapeShape)
        FillShape(d.block1, a.shape1, a.PWStdDev1.get());
    FillShape(d.block2, a.shape2, a.PWStdDev2.get());
    return d;
}

AnalysisFigures FiguresOf(const Example& a)
{
    return {a.ConsensusInput(), a.LRcorrInput(), OrdinationOf(a), {}};
}

VisDialogs Answers::Vis()
{
    // The callbacks capture this object, which therefore has to outlive the windows they are given
    // to.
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
    // Plain char may be signed; without the cast a length byte above 127 would come out negative.
    auto byte = [&](qsizetype at) { return static_cast<unsigned char>(gif.at(at)); };
    // The signature and the screen descriptor take 13 bytes together.
    if (gif.size() < 13 || !gif.startsWith("GIF89a"))
        return -1;
    qsizetype at = 13;
    // The low three bits hold the table's size: a value of 7 means 1 << 8 = 256 colours of 3
    // bytes, 768 in all.
    if (byte(10) & 0x80) // a global colour table
        at += 3 * (1 << ((byte(10) & 7) + 1));
    // Sub-blocks: a length byte, that many bytes, until a length of 0.
    auto skipSubBlocks = [&](qsizetype& p) {
        while (p < gif.size() && byte(p) != 0)
            p += byte(p) + 1;
        // Steps over the closing zero byte and tells whether there was one before the end of the
        // data.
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
            // The delay follows the label, the length and the flags, low byte first. It is taken
            // while no image has been counted, so it belongs to the first frame.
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

} // namespace korvane::test::ordination
