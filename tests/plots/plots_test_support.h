#pragma once
// Helpers of the plot tests: the bundled examples analysed by the core
// routines (so that the windows get the data a real analysis gives them), a
// small consensus fixture, a plot host and dialogs that answer without
// showing anything, and a walker of metafile records written for the tests.

#include "drawing/consensusplot.h"
#include "drawing/corrplots.h"
#include "model/dataset.h"
#include "model/matrix.h"
#include "model/vectors.h"
#include "plots/plotdialogs.h"
#include "plots/plothost.h"
#include "ui/ui_test_support.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace korvane::test {

// One shape dataset after the superimposition and the partial warps.
struct ShapeBlock {
    std::unique_ptr<TdataList> data;
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<TdataList> aligned;
    std::array<double, 4> extent{};
    std::unique_ptr<Tmatrix> links;
    std::unique_ptr<Tmatrix> W;
    // The spline of the consensus.
    std::unique_ptr<Tmatrix> Linv, warps;
    std::unique_ptr<TVect> energies;
    ConsensusPaneData Pane() const;
};

// A whole analysis of one bundled example, up to the PLS scores.
struct ExampleAnalysis {
    bool shapeShape = false;
    ShapeBlock shape1, shape2;
    std::unique_ptr<Tmatrix> Variables;
    std::unique_ptr<Tmatrix> Block1, Block2, AllCovariances;
    std::unique_ptr<TVect> VarMeans, VarStdDevs, VarMins, VarMaxs;
    std::unique_ptr<Tmatrix> Vectors1, Vectors2, CorrWithVectors1, CorrWithVectors2, CorrAmong1, CorrAmong2;
    std::unique_ptr<TVect> VectorCorrs, SingularValues;
    std::unique_ptr<Tmatrix> Scores1, Scores2;
    std::unique_ptr<TVect> Scores1Min, Scores1Max, Scores2Min, Scores2Max, Scores1StdDev, Scores2StdDev;
    std::unique_ptr<TVect> PWStdDev1, PWStdDev2;
    double Scores1AllMin = 0, Scores1AllMax = 0, Scores2AllMin = 0, Scores2AllMax = 0;
    int nDims = 0, nSpecimens = 0, nVars = 0;

    ConsensusPlotInput ConsensusInput() const;
    PlsScoresData Scores() const;
    LRcorrPlotInput LRcorrInput() const;
    VarVectPlotInput VarVectInput(bool standardized = true) const;
};

// The papionin skulls against their variables (Var/Shape), or the outline
// against the inner points (Shape/Shape), with their links; computed once
// per test program.
const ExampleAnalysis& VarShapeExample();
const ExampleAnalysis& ShapeShapeExample();

// 4 landmarks, 3 aligned specimens near them, 3 links (one naming landmark
// 9, which does not exist), extent from the points.
using SmallFixture = ShapeBlock;
SmallFixture MakeSmallFixture();

// A host that records what the windows ask of it.
class FakeHost : public PlotHost {
public:
    FakeHost() = default;
    void ViewReport() override { ++reportShown; }
    IniFile& SettingsFile() override { return ini.ini(); }
    void ShowHelp(int context) override { helpContexts.push_back(context); }
    QWidget* ShowAbout() override;
    char DecimalCharacter() const override { return decimal; }
    void SaveProjections(int block) override { projectionsSaved.push_back(block); }

    TempIni ini;
    int reportShown = 0;
    std::vector<int> helpContexts, projectionsSaved;
    char decimal = '.';
    std::unique_ptr<QWidget> about;
};

// Dialogs that answer from prepared values.
struct ScriptedDialogs {
    std::optional<PictureFileChoice> picture;
    QString printFile; // the PDF file the "printer" writes; empty: cancelled
    QColor color;      // invalid: cancelled
    RecordingPresenter presenter;
    int pictureAsked = 0, printAsked = 0, colorAsked = 0;
    QString lastInitialFolder;

    PlotDialogs Dialogs();
};

// --- metafile records ----------------------------------------------------------

struct EmfRecord {
    quint32 type;
    quint32 size;
    qsizetype offset;
};

struct EmfFile {
    bool valid = false;
    QString problem; // why it is not valid
    std::vector<EmfRecord> records;
    std::array<qint32, 4> bounds{}, frame{};
    quint32 nBytes = 0, nRecords = 0;
    quint16 nHandles = 0;
    QString description;
    std::map<quint32, int> counts; // records of each type
    int lines = 0;                 // polylines of two points
    int polylines = 0;             // polylines of more points

    quint32 U32(const QByteArray& b, qsizetype at) const;
};

// Walks the records of `bytes` independently of the writer: header first
// with its signature, every size a multiple of 4 and inside the file, an
// EOF record last, header counts that match.
EmfFile WalkEmf(const QByteArray& bytes);

// Reads the file at `path` (empty when missing).
QByteArray ReadAll(const QString& path);

} // namespace korvane::test
