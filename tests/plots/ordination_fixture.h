#pragma once
// The ordination and visualisation windows' test fixtures: both bundled
// examples analysed by the core routines up to the PLS scores (so that the
// windows get what a real analysis gives them), a plot host and dialogs
// that answer without showing anything, and a reader of GIF frames.

#include "model/dataset.h"
#include "model/matrix.h"
#include "model/vectors.h"
#include "plots/figures.h"
#include "plots/ordvisf.h"
#include "plots/plotdialogs.h"
#include "plots/plothost.h"
#include "plots/plotsettings.h"
#include "pls/block_statistics.h"
#include "pls/ordination.h"
#include "pls/projections.h"
#include "ui/ui_test_support.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::test::ordination {

// One shape dataset after the superimposition and the partial warps.
struct ShapeData {
    std::unique_ptr<TdataList> data, aligned;
    std::unique_ptr<TSpecimen> consensus;
    std::array<double, 4> extent{};
    std::unique_ptr<Tmatrix> links, W, L, Linv, warps, uniformCoeffs;
    std::unique_ptr<TVect> energies;
};

// A bundled example analysed with the program's default options (uniform
// component included, variables standardised), all PLS dimensions.
struct Example {
    bool shapeShape = false;
    bool standardizeWarps = false;
    ShapeData shape1, shape2;
    std::unique_ptr<Tmatrix> Variables, Block1, Block2, AllCovariances;
    BlockStatisticsOut stats;
    std::unique_ptr<Tmatrix> Vectors1, Vectors2, CorrWith1, CorrWith2, CorrAmong1, CorrAmong2, Scores1, Scores2;
    std::unique_ptr<TVect> VectorCorrs, SingularValues;
    ScoreStatistics scoreStats;
    int nDims = 0, nSpecimens = 0, nVars = 0;

    OrdinationData Ordination() const;
    AnalysisFigures Figures() const;
};

// The papionin skulls against their variables (Var/Shape), and the outline
// against the inner points (Shape/Shape, partial warps standardised); each
// computed once per test program.
const Example& VarShape();
const Example& ShapeShape();

// A host that records what the windows ask of it; its settings file lives
// in a temporary folder.
class Host : public PlotHost {
public:
    void ViewReport() override { ++reportShown; }
    IniFile& SettingsFile() override { return ini.ini(); }
    void ShowHelp(int context) override { helpContexts.push_back(context); }
    QWidget* ShowAbout() override { return nullptr; }
    char DecimalCharacter() const override { return decimal; }
    void SaveProjections(int block) override { projectionsSaved.push_back(block); }

    TempIni ini;
    int reportShown = 0;
    std::vector<int> helpContexts, projectionsSaved;
    char decimal = '.';
};

// Dialogs that answer from prepared values.
struct Answers {
    std::optional<PictureFileChoice> picture;
    QString printFile; // the PDF the "printer" writes; empty: cancelled
    QColor color;      // invalid: cancelled
    std::optional<QString> estimateFile;
    std::optional<SequenceExportChoice> exportChoice;
    RecordingPresenter presenter;
    QString lastTitle;

    PlotDialogs Plot();
    VisDialogs Vis();
};

// The number of images in a GIF file, counted by walking its blocks; -1
// when the file is no well-formed GIF. `loops` tells whether it carries the
// looping extension.
int GifFrameCount(const QByteArray& gif, bool* loops = nullptr, int* firstDelay = nullptr);

QByteArray ReadAll(const QString& path);

} // namespace korvane::test::ordination
