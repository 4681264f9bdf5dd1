// The ordination window and the visualisation window on both bundled
// examples, as the main window will feed them: picking and dragging a
// position, typed positions, sequences and their playback and export, the
// rules that end the modes, the options dialogs, and every save, print and
// copy item.
#include "common/test_support.h"
#include "io/datafiles.h"
#include "io/settingsfile.h"
#include "model/numfmt.h"
#include "ordination_fixture.h"
#include "plots/ordvisopf.h"
#include "plots/plotwidgets.h"
#include "plots/plsordf.h"
#include "plots/plsordopf.h"
#include "ui/help.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using test::Settle;
using test::Shows;

using namespace test::ordination;

QPoint At(Ticoords p) { return {p.x, p.y}; }

// One ordination window on an example, shown and painted.
class OrdinationWindow : public ::testing::TestWithParam<bool> {
protected:
    // Opens the window on the example chosen by the parameter, true meaning Shape/Shape. The
    // window is exposed before the plot starts and painted before the test begins, because the
    // tests read pixel positions that come from the drawn plot.
    void SetUp() override
    {
        example_ = GetParam() ? &ShapeShape() : &VarShape();
        // The data points into the example, which the examples' functions return by reference, and
        // does not own the matrices.
        data_ = OrdinationOf(*example_);
        settings_ = std::make_unique<PlotSettings>(host_.SettingsFile());
        // Five milliseconds per frame let the playback tests run through a sequence quickly.
        settings_->OrdVisOptions().SeqDelay = 5;
        // The window deletes itself when closed, so nothing here owns it; the guarded pointer
        // turns null at that moment.
        w_ = new TPLSOrdF(host_, settings_->PLSOrdOptions1(), settings_->PLSOrdOptions2(),
                          settings_->OrdVisOptions(), data_, nullptr, answers_.Plot(), answers_.Vis());
        w_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w_));
        w_->StartPlot();
        Paint();
    }

    // A test may have closed the window itself, hence the check. Settle lets the pending deletion
    // run, and the last check proves that closing really destroyed the window.
    void TearDown() override
    {
        if (w_)
            w_->close();
        Settle();
        EXPECT_TRUE(w_.isNull());
    }

    // Repaints at once instead of waiting for the event loop, so that the pixel geometry and the
    // pictures are up to date when the next line reads them. The visualisation is included while
    // it is open.
    void Paint()
    {
        w_->VarOrdinationPB->repaint();
        w_->OrdinationPB->repaint();
        if (TOrdVisF* vis = w_->OrdVisF()) {
            vis->VarVisualPB->repaint();
            vis->VisualPB->repaint();
        }
        Settle();
    }

    PlotBox* Box(int block) const { return block == 1 ? w_->VarOrdinationPB : w_->OrdinationPB; }

    // A pixel of plot `block` `dx`, `dy` away from its origin.
    QPoint Near(int block, int dx, int dy) const
    {
        const Ticoords o = w_->Pixels(block).origin;
        return {o.x + dx, o.y + dy};
    }

    // A click in point mode moves the pick, and in sequence mode it adds a frame.
    void Click(int block, QPoint at)
    {
        QTest::mouseClick(Box(block), Qt::LeftButton, Qt::NoModifier, at);
        Paint();
    }

    // The pointer passes through the midpoint, so the window sees a movement between the press and
    // the final place as a real drag would give it.
    void Drag(int block, QPoint from, QPoint to)
    {
        QTest::mousePress(Box(block), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(Box(block), (from + to) / 2);
        QTest::mouseMove(Box(block), to);
        QTest::mouseRelease(Box(block), Qt::LeftButton, Qt::NoModifier, to);
        Paint();
    }

    std::string Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

    // The order of the members matters: they are destroyed in reverse, so the settings go before
    // the host whose settings file they were made from.
    const Example* example_ = nullptr;
    OrdinationData data_;
    Host host_;
    Answers answers_;
    std::unique_ptr<PlotSettings> settings_;
    // Becomes null when the window is deleted, which lets TearDown and the closing tests see the
    // deletion without touching a dead object.
    QPointer<TPLSOrdF> w_;
    QTemporaryDir dir_;
};

std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "ShapeShape" : "VarShape";
}

INSTANTIATE_TEST_SUITE_P(BothExamples, OrdinationWindow, ::testing::Bool(), ModeName);

// Compares landmark by landmark, counting from 1. Differing counts end the comparison at once, as
// the loop would otherwise read past the shorter configuration; the assertion leaves this helper,
// not the calling test.
void ExpectSameConfiguration(const Txy& got, const Txy& expected, double tolerance)
{
    ASSERT_EQ(got.n(), expected.n());
    for (int i = 1; i <= got.n(); ++i) {
        EXPECT_NEAR(got.GetXY(i).x, expected.GetXY(i).x, tolerance) << "landmark " << i;
        EXPECT_NEAR(got.GetXY(i).y, expected.GetXY(i).y, tolerance) << "landmark " << i;
    }
}

TEST_P(OrdinationWindow, CaptionsNameTheBlocksAndTheCorrelationOfThePlottedScores)
{
    const bool ss = GetParam();
    // Element (1, 2) belongs to the dimensions plotted at the start, 1 on the x axis and 2 on the
    // y axis.
    const double r1 = data_.block1.CorrAmongVectors->Getij(1, 2);
    EXPECT_EQ(w_->VariablesGB->title().toStdString(),
              FormatWith('.', ss ? "Shape1, r=%6.3f " : "Variables, r=%6.3f ", {r1}));
    EXPECT_TRUE(w_->ShapesGB->title().startsWith(ss ? "Shape2, r=" : "Shape, r="));
    EXPECT_EQ(w_->SaveVarPlotMenu->text(), ss ? "Save shape1 plot..." : "Save variable plot...");
    EXPECT_EQ(w_->ShowShapeMenu->text(), ss ? "Show shape2" : "Show shape");
    // The spin box ends at the number of dimensions, so a dimension that was not computed can't be
    // chosen.
    EXPECT_EQ(w_->Xspin->maximum(), data_.nDims);
    // The same dimension on both axes: a one-dimensional plot, no r.
    w_->Yspin->setValue(1);
    Paint();
    EXPECT_EQ(w_->VariablesGB->title(), ss ? "Shape1" : "Variables");
    EXPECT_EQ(w_->ShapesGB->title(), ss ? "Shapes2" : "Shapes");
    const OrdinationPixels& px = w_->Pixels(2);
    // With one dimension the plot shrinks to a strip, less than a quarter as high as it is wide.
    EXPECT_LT(px.extent.height(), px.extent.width() / 4);
}

TEST_P(OrdinationWindow, ASpecimenWithoutAPixelIsReportedOnceAndTheRestIsDrawn)
{
    // Scores that are no number (as a failed computation would leave them)
    // for specimen 3.
    std::unique_ptr<Tmatrix> scores;
    // Works on a copy, since the example's own scores are shared with the other tests.
    data_.block2.Scores->CopyTo(scores);
    scores->Putij(3, 1, std::nan(""));
    // Copies the pointers, not the matrices: just the scores of block 2 are replaced. The changed
    // matrix is declared before the window and so outlives it.
    OrdinationData broken = data_;
    broken.block2.Scores = scores.get();
    TPLSOrdF w(host_, settings_->PLSOrdOptions1(), settings_->PLSOrdOptions2(), settings_->OrdVisOptions(), broken,
               nullptr, answers_.Plot(), answers_.Vis());
    // This window lives on the stack. Deleting itself on close would free memory that was never
    // allocated with new.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.StartPlot();
    // Each repaint meets the same bad score again, yet the message may come up once, or it would
    // return with every paint.
    for (int k = 0; k < 3; ++k) {
        w.OrdinationPB->repaint();
        Settle();
    }
    ASSERT_EQ(answers_.presenter.boxes.size(), 1u);
    EXPECT_EQ(answers_.presenter.boxes[0].text, "Invalid floating point operation in PLSOrd");
    // The plot still has an extent, so the bad specimen did not stop the drawing.
    EXPECT_FALSE(w.Pixels(2).extent.isEmpty());
    w.close();
    Settle();
}

TEST_P(OrdinationWindow, APickedPointIsPredictedShownAndSaved)
{
    w_->PointsSB->click();
    Paint();
    TOrdVisF* vis = w_->OrdVisF();
    ASSERT_NE(vis, nullptr);
    EXPECT_TRUE(vis->isVisible());
    // Both plots of the new window have started, in Var/Shape mode too, where block 1 shows a
    // profile instead of a shape.
    EXPECT_TRUE(vis->Started(2));
    EXPECT_TRUE(vis->Started(1));
    // The panel with the playback buttons belongs to the sequence mode.
    EXPECT_FALSE(vis->ButtonPanel->isVisible());
    const QString zero = QStringLiteral("0,0");
    EXPECT_EQ(w_->ShapeVisPointEdit->text(), zero);
    EXPECT_TRUE(w_->ShapeVisPointEdit->isVisible());
    // A new pick starts at position (0, 0), which is drawn at the origin's pixel.
    EXPECT_EQ(w_->Pick(2), w_->Pixels(2).origin);
    // At the origin the prediction is the consensus.
    const std::unique_ptr<Txy> atOrigin = vis->FittedEstimate(2);
    ExpectSameConfiguration(*atOrigin, *data_.block2.Consensus->xy(), 1e-9);

    // Drag the pick to another place: the position and both edits follow.
    const QPoint target = Near(2, 40, -25);
    Drag(2, At(w_->Pick(2)), target);
    // The expected position is computed from the pixel by the plot's own conversion, so the check
    // holds at whatever size the window is shown.
    const Tcoords pos = w_->Pixels(2).PositionOf(target.x(), target.y());
    EXPECT_NEAR(w_->Ordination().ShapePos().x, pos.x, 1e-12);
    EXPECT_NEAR(w_->Ordination().ShapePos().y, pos.y, 1e-12);
    EXPECT_EQ(w_->Pick(2), (Ticoords{target.x(), target.y()}));
    // The position picked for block 2 is carried over to block 1, and both edits must show their
    // own block's value.
    const Tcoords carried = CarryToBlock1(data_, w_->Ordination().ShapePos(), 1, 2);
    EXPECT_EQ(w_->Ordination().VarPos(), carried);
    EXPECT_EQ(w_->ShapeVisPointEdit->text().toStdString(), FormatPosition(w_->Ordination().ShapePos(), 7, 6, '.'));
    EXPECT_EQ(w_->VarVisPointEdit->text().toStdString(), FormatPosition(carried, 5, 3, '.'));

    // The picture shows the prediction at the new place ...
    const std::unique_ptr<Txy> expected = PredictConfiguration(data_, 2, w_->Ordination().ShapePos(), 1, 2);
    ExpectSameConfiguration(*vis->FittedEstimate(2), *expected, 1e-9);
    // ... and "Save estimated shape" writes it as the program reads it back.
    answers_.estimateFile = QString::fromStdString(Path("estimate.zel"));
    vis->Saveestimate2Menu->trigger();
    EXPECT_EQ(answers_.lastTitle, "Save estimated shape 2 as");
    // Collects the errors of reading, so that a file that can't be read fails the assertion below
    // instead of opening a dialog.
    test::RecordingErrors errors;
    const LoadedDataset back = LoadDataset2(Path("estimate.zel"), errors, NoProgress());
    ASSERT_TRUE(back.read && back.data);
    ASSERT_EQ(back.data->Count(), 1);
    // The tolerance is 5.1e-9 instead of the 1e-9 used for pictures held in memory, which leaves
    // room for the rounding of numbers written to a file.
    ExpectSameConfiguration(*back.data->Item(1).xy(), *expected, 5.1e-9);
    EXPECT_EQ(back.data->Item(1).ID(), "Estimated shape 2 from Korvane");
    // Saving also stores the file's folder in the settings.
    EXPECT_EQ(ReadDataDirectory(host_.SettingsFile()), ExtractFilePath(Path("estimate.zel")));

    if (GetParam()) {
        // Shape/Shape: block 1 is a shape too, saved from its own menu item.
        answers_.estimateFile = QString::fromStdString(Path("estimate1.zel"));
        vis->Saveestimate1Menu->trigger();
        test::RecordingErrors errors1;
        const LoadedDataset one = LoadDataset1(Path("estimate1.zel"), errors1, NoProgress());
        ASSERT_TRUE(one.read && one.data);
        // The position handed over is block 2's even for the prediction of block 1, so the
        // conversion between the blocks is part of the prediction.
        ExpectSameConfiguration(*one.data->Item(1).xy(), *PredictConfiguration(data_, 1, w_->Ordination().ShapePos(), 1, 2),
                                5.1e-9);
    } else {
        // Variables have no configuration to save, so the item for block 1 is hidden and the other
        // one loses its number.
        EXPECT_FALSE(vis->Saveestimate1Menu->isVisible());
        EXPECT_EQ(vis->Saveestimate2Menu->text(), "Save estimated shape");
        // The profile is the variables' vectors at the carried position.
        TVect profile(data_.block1.Vectors->nRows());
        EstimateProfile(*data_.block1.Vectors, 1, 2, carried, profile);
        for (int k = 1; k <= profile.n(); ++k)
            EXPECT_DOUBLE_EQ(w_->Ordination().EstimatedVi().geti(k), profile.geti(k));
    }
    // The whole round of picking and saving must raise no message.
    EXPECT_TRUE(answers_.presenter.boxes.empty());
}

TEST_P(OrdinationWindow, APressAwayFromThePickMovesItThereAndDragsFromThere)
{
    w_->PointsSB->click();
    Paint();
    // A press alone places the pick under the pointer.
    QTest::mousePress(Box(2), Qt::LeftButton, Qt::NoModifier, Near(2, 60, 60));
    Paint();
    EXPECT_EQ(w_->Pick(2).x, Near(2, 60, 60).x());
    EXPECT_EQ(w_->Pick(2).y, Near(2, 60, 60).y());
    // The press changed the position in score units too, not just the marker on the screen.
    EXPECT_NE(w_->Ordination().ShapePos(), Tcoords{});
    QTest::mouseRelease(Box(2), Qt::LeftButton, Qt::NoModifier, Near(2, 60, 60));
    Paint();
    // A drag that starts away from the pick moves it to where it ends.
    Drag(2, Near(2, -40, 30), Near(2, -20, 10));
    EXPECT_EQ(w_->Pick(2).x, Near(2, -20, 10).x());
    EXPECT_EQ(w_->Pick(2).y, Near(2, -20, 10).y());
    EXPECT_EQ(w_->Ordination().VarPos(), CarryToBlock1(data_, w_->Ordination().ShapePos(), 1, 2));
}

TEST_P(OrdinationWindow, TheShapePlotCarriesToTheVariablesOnlyWhileTheyAreShown)
{
    w_->PointsSB->click();
    Paint();
    // Hides the variables while the pick stays active.
    w_->ShowVariablesMenu->setChecked(false);
    Paint();
    EXPECT_FALSE(w_->VariablesGB->isVisible());
    Drag(2, At(w_->Pick(2)), Near(2, 30, 10));
    EXPECT_NE(w_->Ordination().ShapePos(), Tcoords{});
    // The variables' position stays at its start value (0, 0), although the shape's has moved.
    EXPECT_EQ(w_->Ordination().VarPos(), Tcoords{});
    // Picked in the variables plot, a position always reaches the shape.
    w_->ShowVariablesMenu->setChecked(true);
    Paint();
    // The reverse direction: a drag in the variables plot sets the position of the shape.
    Drag(1, At(w_->Pick(1)), Near(1, -20, 15));
    EXPECT_EQ(w_->Ordination().ShapePos(), CarryToBlock2(data_, w_->Ordination().VarPos(), 1, 2));
}

TEST_P(OrdinationWindow, AOneDimensionalPickStaysOnTheLine)
{
    // Equal dimensions on both axes give the one-dimensional plot. The mode starts after this
    // change, so the pick is made for the line from the beginning.
    w_->Yspin->setValue(w_->Xspin->value());
    w_->PointsSB->click();
    Paint();
    // The pointer goes 35 pixels right and 30 up. The horizontal part counts, while the vertical
    // part is dropped and y stays exactly 0.
    Drag(2, At(w_->Pick(2)), Near(2, 35, -30));
    EXPECT_EQ(w_->Ordination().ShapePos().y, 0.0);
    EXPECT_EQ(w_->Pick(2).y, w_->Pixels(2).origin.y);
    EXPECT_GT(w_->Ordination().ShapePos().x, 0.0);
    // Dimension 1 is passed for both axes, as the window has it, so that the prediction is made
    // from the same pair.
    const std::unique_ptr<Txy> predicted = PredictConfiguration(data_, 2, w_->Ordination().ShapePos(), 1, 1);
    ExpectSameConfiguration(*w_->OrdVisF()->FittedEstimate(2), *predicted, 1e-9);
}

TEST_P(OrdinationWindow, TypedPositionsWithEitherDecimalCharacter)
{
    w_->PointsSB->click();
    Paint();
    // Blanks around the numbers and after the comma are allowed. With a decimal point the comma
    // separates the two values.
    w_->ShapeVisPointEdit->setText(QStringLiteral(" 0.02, -0.01 "));
    QTest::keyClick(w_->ShapeVisPointEdit, Qt::Key_Return);
    Paint();
    EXPECT_EQ(w_->Ordination().ShapePos(), (Tcoords{0.02, -0.01}));
    const Tcoords carried = CarryToBlock1(data_, {0.02, -0.01}, 1, 2);
    EXPECT_EQ(w_->VarVisPointEdit->text().toStdString(), FormatPosition(carried, 5, 3, '.'));
    EXPECT_EQ(w_->ShapeVisPointEdit->text(), " 0.02, -0.01 "); // the typed text stays
    // The marker moves to the typed position as if it had been dragged there.
    EXPECT_EQ(w_->Pick(2), w_->Pixels(2).PixelOf({0.02, -0.01}));
    ExpectSameConfiguration(*w_->OrdVisF()->FittedEstimate(2), *PredictConfiguration(data_, 2, {0.02, -0.01}, 1, 2),
                            1e-9);

    // With a decimal comma the comma belongs to the numbers and the blank separates them: "0,5
    // -0,25" is read as 0.5 and -0.25.
    host_.decimal = ',';
    w_->VarVisPointEdit->setText(QStringLiteral("0,5 -0,25"));
    // The Enter key of the number pad has to work like Return.
    QTest::keyClick(w_->VarVisPointEdit, Qt::Key_Enter);
    EXPECT_EQ(w_->Ordination().VarPos(), (Tcoords{0.5, -0.25}));
    EXPECT_EQ(w_->ShapeVisPointEdit->text().toStdString(),
              FormatPosition(CarryToBlock2(data_, {0.5, -0.25}, 1, 2), 7, 6, ','));

    // Text that is no position: the conversion error, nothing moves.
    // With the decimal comma the text is cut at its first blank.
    w_->VarVisPointEdit->setText(QStringLiteral("half way"));
    QTest::keyClick(w_->VarVisPointEdit, Qt::Key_Return);
    ASSERT_EQ(answers_.presenter.boxes.size(), 1u);
    EXPECT_EQ(answers_.presenter.boxes[0].text.toStdString(), "'half' is not a valid floating point value");
    // The failed conversion must leave the last good position in place, without taking over half
    // of a pair.
    EXPECT_EQ(w_->Ordination().VarPos(), (Tcoords{0.5, -0.25}));
}

TEST_P(OrdinationWindow, TheMagnificationScalesThePredictedDeformation)
{
    w_->PointsSB->click();
    Paint();
    TOrdVisF* vis = w_->OrdVisF();
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(vis->MagnifyEdit->text(), "1");
    EXPECT_EQ(vis->Magnification(), 1.0);
    // A position away from the origin is needed here: at the origin the prediction is the
    // consensus, and no factor would show.
    w_->ShapeVisPointEdit->setText(QStringLiteral("0.02,-0.01"));
    QTest::keyClick(w_->ShapeVisPointEdit, Qt::Key_Return);
    Paint();
    const Tcoords pos{0.02, -0.01};

    vis->MagnifyEdit->setText(QStringLiteral("3"));
    QTest::keyClick(vis->MagnifyEdit, Qt::Key_Return);
    EXPECT_EQ(vis->Magnification(), 3.0);
    EXPECT_EQ(vis->windowTitle(), "PLS visualization plot (deformation x3)");
    // The expected configuration comes from the same prediction with the factor as its last
    // argument, here 3.
    ExpectSameConfiguration(*vis->FittedEstimate(2), *PredictConfiguration(data_, 2, pos, 1, 2, 3.0), 1e-9);
    // In Var/Shape mode block 1 has no configuration to compare.
    if (GetParam())
        ExpectSameConfiguration(*vis->FittedEstimate(1), *PredictConfiguration(data_, 1, pos, 1, 2, 3.0), 1e-9);
    // The position itself does not move.
    EXPECT_EQ(w_->Ordination().ShapePos(), pos);
    answers_.estimateFile = QString::fromStdString(Path("magnified.zel"));
    vis->Saveestimate2Menu->trigger();
    test::RecordingErrors errors;
    const LoadedDataset back = LoadDataset2(Path("magnified.zel"), errors, NoProgress());
    ASSERT_TRUE(back.read && back.data);
    // The factor is written into the specimen's name, so a saved file tells that its shape was
    // exaggerated.
    EXPECT_EQ(back.data->Item(1).ID(), "Estimated shape 2 from Korvane, deformation magnified x3");

    // Anything but a positive number keeps the factor; "x" may lead.
    for (const char* bad : {"0", "-2", "big", "", "1e999"}) {
        // A refused text changes nothing: the factor stays at 3 and the edit shows "3" again.
        // "1e999" looks like a number but lies beyond the largest double, about 1.8e308, and is
        // refused as well.
        EXPECT_FALSE(vis->SetMagnification(QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(vis->Magnification(), 3.0) << bad;
        EXPECT_EQ(vis->MagnifyEdit->text(), "3") << bad;
    }
    EXPECT_TRUE(vis->SetMagnification(QStringLiteral("x 0.5")));
    EXPECT_EQ(vis->Magnification(), 0.5);
    EXPECT_EQ(vis->MagnifyEdit->text(), "0.5");
    host_.decimal = ',';
    EXPECT_TRUE(vis->SetMagnification(QStringLiteral("2,5")));
    // The caption writes the factor with the host's decimal character, here a comma.
    EXPECT_EQ(vis->windowTitle(), "PLS visualization plot (deformation x2,5)");
    ExpectSameConfiguration(*vis->FittedEstimate(2), *PredictConfiguration(data_, 2, pos, 1, 2, 2.5), 1e-9);
    // Back to 1: the plain prediction and caption.
    EXPECT_TRUE(vis->SetMagnification(QStringLiteral("1")));
    EXPECT_EQ(vis->windowTitle(), "PLS visualization plot");
    // The call without a factor must agree with a factor of 1, so nothing of the earlier settings
    // may linger in the picture.
    ExpectSameConfiguration(*vis->FittedEstimate(2), *PredictConfiguration(data_, 2, pos, 1, 2), 1e-9);
    EXPECT_TRUE(answers_.presenter.boxes.empty());
}

TEST_P(OrdinationWindow, ASequenceOfThreePicksPlaysOnceLoopsAndStops)
{
    w_->SequenceSB->click();
    Paint();
    TOrdVisF* vis = w_->OrdVisF();
    ASSERT_NE(vis, nullptr);
    EXPECT_TRUE(vis->ButtonPanel->isVisible());
    EXPECT_FALSE(vis->StopSeqSB->isEnabled());
    // Unlike the point mode, the sequence mode starts without a position, so the edit is empty
    // until the first click.
    EXPECT_TRUE(w_->ShapeVisPointEdit->text().isEmpty());
    // Before the first frame the picture is the consensus itself.
    ExpectSameConfiguration(*vis->FittedEstimate(2), *data_.block2.Consensus->xy(), 1e-9);

    const QPoint picks[3] = {Near(2, 30, 0), Near(2, 0, -30), Near(2, -25, 20)};
    // Three clicks append three frames in the order of the clicks; none of them moves an earlier
    // one.
    for (const QPoint p : picks)
        Click(2, p);
    ASSERT_EQ(w_->Ordination().FrameCount(), 3);
    EXPECT_EQ(vis->SeqLabel->text(), "Seq. #3");
    // The edit follows the latest frame, so the expected text comes from the third click.
    const Tcoords last = w_->Pixels(2).PositionOf(picks[2].x(), picks[2].y());
    EXPECT_EQ(w_->ShapeVisPointEdit->text().toStdString(), FormatPosition(last, 7, 6, '.'));
    for (int f = 1; f <= 3; ++f) {
        const TVisFrame& frame = w_->Ordination().Sequence()->Item(f);
        // Each frame keeps a pair: the clicked place in the shape plot, and the same place carried
        // to block 1.
        EXPECT_EQ(frame.XY1, CarryToBlock1(data_, frame.XY2, 1, 2));
    }

    // Once: every frame in turn, then both toggles go up.
    vis->PlaySeqSB->click();
    EXPECT_TRUE(vis->Playing());
    EXPECT_TRUE(vis->StopSeqSB->isEnabled());
    std::vector<QString> shown;
    // Polls until the playback ends. The limit of 400 rounds of at least 2 ms each keeps a
    // playback that never stops from hanging the test, and is ample for three frames at 5 ms.
    for (int spins = 0; vis->Playing() && spins < 400; ++spins) {
        QTest::qWait(2);
        // Records a label when it differs from the one before, since several polls may fall within
        // one frame.
        if (shown.empty() || shown.back() != vis->SeqLabel->text())
            shown.push_back(vis->SeqLabel->text());
    }
    EXPECT_FALSE(vis->Playing());
    // The playback rests on the last frame instead of jumping back to the first, and the picture
    // below belongs to it.
    EXPECT_EQ(vis->SeqFrame(), 3);
    EXPECT_FALSE(vis->PlaySeqSB->isChecked());
    EXPECT_EQ(shown.back(), "Seq. #3");
    ExpectSameConfiguration(*vis->FittedEstimate(2), *PredictConfiguration(data_, 2, last, 1, 2), 1e-9);

    // In a loop it keeps going until stopped.
    vis->LoopSeqSB->click();
    const int before = vis->VisualPB->PaintCount();
    // At 5 ms per frame there is time for about 30 steps. More than three repaints are asked for,
    // that is more than one pass through the three frames, which leaves a wide margin for a slow
    // machine.
    QTest::qWait(150);
    EXPECT_TRUE(vis->Playing());
    EXPECT_GT(vis->VisualPB->PaintCount(), before + 3);
    EXPECT_LE(vis->SeqFrame(), 3);
    vis->StopSeqSB->click();
    EXPECT_FALSE(vis->Playing());
    // Stopping also releases the loop button and disables the stop button, so the panel is ready
    // for the next start.
    EXPECT_FALSE(vis->LoopSeqSB->isChecked());
    EXPECT_FALSE(vis->StopSeqSB->isEnabled());
}

TEST_P(OrdinationWindow, ChangingADimensionInSequenceModeDiscardsTheSequence)
{
    w_->SequenceSB->click();
    Paint();
    Click(2, Near(2, 20, 20));
    // Clicks in either plot add to the same sequence, so one in each gives two frames.
    Click(1, Near(1, -20, 10));
    EXPECT_EQ(w_->Ordination().FrameCount(), 2);
    // The guarded pointer is taken before the change, because the window it points to is about to
    // be destroyed.
    QPointer<TOrdVisF> vis = w_->OrdVisF();
    // The positions were picked for dimensions 1 and 2 and mean nothing on other axes. The change
    // therefore drops the frames, ends the mode and closes the visualisation.
    w_->Xspin->setValue(2);
    Settle();
    EXPECT_EQ(w_->Ordination().XVect(), 2);
    EXPECT_EQ(w_->Ordination().FrameCount(), 0);
    EXPECT_FALSE(w_->Ordination().VisSeq());
    EXPECT_FALSE(w_->SequenceSB->isChecked());
    EXPECT_TRUE(vis.isNull());
    EXPECT_FALSE(w_->ShapeVisPointEdit->isVisible());
}

TEST_P(OrdinationWindow, ChangingADimensionInPointModeMovesThePickToTheAxis)
{
    w_->PointsSB->click();
    Paint();
    Drag(2, At(w_->Pick(2)), Near(2, 30, -30));
    // Remembers the height of the dragged pick; the check that it is not 0 shows that the later
    // return to (0, 0) was a real move.
    const double y = w_->Ordination().ShapePos().y;
    w_->Xspin->setValue(2);
    // Chooses a dimension that differs from the 2 on the x axis, whether the example has three or
    // just two. Between the two changes both axes show dimension 2, so the mode has to survive a
    // one-dimensional plot as well.
    w_->Yspin->setValue(3 <= data_.nDims ? 3 : 1);
    Paint();
    EXPECT_EQ(w_->Ordination().ShapePos(), Tcoords{});
    EXPECT_NE(y, 0.0);
    // Unlike the sequence mode, the point mode keeps its visualisation open.
    ASSERT_NE(w_->OrdVisF(), nullptr);
    ExpectSameConfiguration(*w_->OrdVisF()->FittedEstimate(2), *data_.block2.Consensus->xy(), 1e-9);
    EXPECT_EQ(w_->ShapeVisPointEdit->text().toStdString(), FormatPosition({}, 7, 6, '.'));
}

TEST_P(OrdinationWindow, ClosingTheVisualisationEndsBothModes)
{
    // Runs both modes one after the other on the same window, so the second also proves that a new
    // visualisation opens after the first was closed.
    for (QToolButton* mode : {w_->PointsSB, w_->SequenceSB}) {
        mode->click();
        Paint();
        QPointer<TOrdVisF> vis = w_->OrdVisF();
        ASSERT_FALSE(vis.isNull());
        // The user closes the visualisation, and the ordination has to notice it: both buttons go
        // up, the edits disappear and the frames are dropped.
        vis->close();
        Settle();
        EXPECT_TRUE(vis.isNull());
        EXPECT_FALSE(w_->PointsSB->isChecked() || w_->SequenceSB->isChecked());
        EXPECT_FALSE(w_->Ordination().VisPoint() || w_->Ordination().VisSeq());
        EXPECT_FALSE(w_->VarVisPointEdit->isVisible() || w_->ShapeVisPointEdit->isVisible());
        EXPECT_EQ(w_->Ordination().FrameCount(), 0);
    }
    // Releasing the mode's button closes it from the other side.
    w_->PointsSB->click();
    Paint();
    QPointer<TOrdVisF> vis = w_->OrdVisF();
    // The second click on the same button releases it, which ends the mode.
    w_->PointsSB->click();
    Settle();
    EXPECT_TRUE(vis.isNull());
    // And so does closing the ordination.
    w_->SequenceSB->click();
    Paint();
    vis = w_->OrdVisF();
    w_->close();
    Settle();
    // The ordination must take its visualisation along; left open, it would show the data of a
    // closed window.
    EXPECT_TRUE(vis.isNull());
}

TEST_P(OrdinationWindow, ClosingTheOrdinationWhileTheSequencePlaysStopsAndClosesTheVisualisation)
{
    w_->SequenceSB->click();
    Paint();
    Click(2, Near(2, 30, 0));
    Click(2, Near(2, 0, -30));
    QPointer<TOrdVisF> vis = w_->OrdVisF();
    ASSERT_FALSE(vis.isNull());
    // A loop has no end of its own, so the playback is certain to be running when the window
    // closes.
    vis->LoopSeqSB->click();
    ASSERT_TRUE(vis->Playing());
    // Lets a few timer steps happen, so that the window closes in the middle of the playback and
    // not before its first step.
    QTest::qWait(20);
    EXPECT_TRUE(w_->Interaction().Playing());
    w_->close();
    Settle();
    EXPECT_TRUE(vis.isNull());
    // Both windows must be gone. A timer that went on after the close would run into destroyed
    // objects.
    EXPECT_TRUE(w_.isNull());
}

// The visualisation knows nothing of the ordination window: the interaction
// they share is all it reads, and its closing is a signal.
TEST_P(OrdinationWindow, TheVisualisationNeedsOnlyTheInteraction)
{
    // An interaction of its own, independent of the fixture's window. The visualisation shares its
    // ownership, so it stays alive as long as either side needs it.
    auto ia = std::make_shared<OrdinationInteraction>(data_);
    ia->SequenceButton(true);
    // Deliver hands out the news gathered since the mode was switched on. Here it asks for the
    // visualisation to be opened, which in this test is done by hand.
    ASSERT_TRUE(ia->Deliver().openVisualisation);
    QPointer<TOrdVisF> vis = new TOrdVisF(ia, host_, settings_->OrdVisOptions(), answers_.Plot(), answers_.Vis());
    bool closed = false;
    // Closing is announced by a signal, so that the owner can react without the visualisation
    // knowing who that is.
    QObject::connect(vis.data(), &TOrdVisF::Closed, vis.data(), [&closed] { closed = true; });
    vis->show();
    // Half the largest score on dimension 1 lies within the plotted range and away from the
    // consensus at the origin.
    const Tcoords pos{0.5 * data_.block2.ScoresMax->geti(1), 0.0};
    EXPECT_TRUE(ia->Place(2, pos, '.').sequenceLabel);
    // The array counts from 0, so index 1 stands for block 2, where the position was placed.
    EXPECT_TRUE(ia->Deliver().estimated[1]);
    // These two calls show the new frame and its label; no ordination window is connected here to
    // make them.
    vis->VisSeqWarps();
    vis->ShowSequenceLabel();
    EXPECT_EQ(vis->SeqLabel->text(), "Seq. #1");
    vis->PlaySeqSB->click();
    for (int spins = 0; vis->Playing() && spins < 400; ++spins)
        QTest::qWait(2);
    EXPECT_FALSE(vis->Playing());
    // A sequence of a single frame still plays and ends, and stays on frame 1.
    EXPECT_EQ(vis->SeqFrame(), 1);
    ExpectSameConfiguration(*vis->FittedEstimate(2), *PredictConfiguration(data_, 2, pos, 1, 2), 1e-9);
    vis->close();
    Settle();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(vis.isNull());
}

TEST_P(OrdinationWindow, VisualisationMenusAndOptionsPersist)
{
    w_->PointsSB->click();
    Paint();
    Drag(2, At(w_->Pick(2)), Near(2, 30, -30));
    TOrdVisF* vis = w_->OrdVisF();
    ASSERT_NE(vis, nullptr);
    EXPECT_TRUE(vis->ShowLinksMenu->isEnabled());
    EXPECT_TRUE(vis->ShowLinks());
    // The vectors are off in a new window, so the trigger below turns them on.
    EXPECT_FALSE(vis->VectorsMode()); // whatever the settings file says

    const int painted = vis->VisualPB->PaintCount();
    vis->VectorsMenu->trigger();
    Paint();
    EXPECT_TRUE(vis->VectorsMode());
    // The menu item must cause a repaint, not just change the mode; the counter, read before the
    // trigger, shows it.
    EXPECT_GT(vis->VisualPB->PaintCount(), painted);
    // A later pick keeps the vectors on.
    Drag(2, At(w_->Pick(2)), Near(2, 10, -10));
    // A new position computes a new prediction but must not reset the way it is drawn.
    EXPECT_TRUE(vis->VectorsMode());
    vis->ShowLinksMenu->trigger();
    EXPECT_FALSE(vis->ShowLinks());

    vis->PlotOptionsMenu->trigger();
    TOrdVisOpF* dlg = vis->OptionsDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->LinksBox->isEnabled());
    // A square grid has one number of cells, labelled "Max", and the box for y is disabled.
    // Unchecking it turns the label into "X" and opens the second box.
    EXPECT_TRUE(dlg->SquareCB->isChecked());
    EXPECT_EQ(dlg->XGridLab->text(), "Max");
    EXPECT_FALSE(dlg->nYSpin->isEnabled());
    dlg->SquareCB->setChecked(false);
    EXPECT_EQ(dlg->XGridLab->text(), "X");
    EXPECT_TRUE(dlg->nYSpin->isEnabled());
    dlg->nXSpin->setValue(15);
    dlg->GridSpin->setValue(2);
    // The combo box switches to a solid line once the grid is 2 pixels wide.
    EXPECT_EQ(dlg->GridStyleCombo->currentText(), "Solid");
    dlg->SeqDelayEdit->clear();
    // Typed key by key, because the edit filters keystrokes: of "2x5,0" the digits remain, which
    // gives 250.
    QTest::keyClicks(dlg->SeqDelayEdit, QStringLiteral("2x5,0"));
    EXPECT_EQ(dlg->SeqDelayEdit->text(), "250");
    // The colour dialog is answered from this value when the button is clicked, so it has to be
    // set first.
    answers_.color = QColor(255, 0, 0);
    dlg->Button4->click();
    dlg->ApplyBtn->click();
    // A reference to the live settings, not a copy. The checks after the defaults below read the
    // same object and so see it reset in place.
    const TOptionsGrid& o = settings_->OrdVisOptions();
    EXPECT_EQ(o.nX, 15);
    EXPECT_FALSE(o.Square);
    EXPECT_EQ(o.GridWidth, 2);
    EXPECT_EQ(o.GridStyle, TPenStyle::psSolid);
    // Colours are packed with red in the lowest byte, so pure red is 255.
    EXPECT_EQ(o.GridColor, 255);
    EXPECT_EQ(o.SeqDelay, 250);
    IniFile& ini = host_.SettingsFile();
    EXPECT_EQ(ini.ReadString("OrdVis", "nX", ""), "15");
    EXPECT_EQ(ini.ReadString("OrdVis", "GridColor", ""), "255");
    EXPECT_EQ(ini.ReadString("OrdVis", "SeqDelay", ""), "250");
    // Apply changes the squareness in memory but writes no key for it.
    EXPECT_FALSE(ini.ValueExists("OrdVis", "Square"));
    // A settings object read from the file has them too.
    EXPECT_EQ(TOptionsGrid(ini, "OrdVis").nX, 15);

    // A delay that is no number stops Apply with the conversion error.
    dlg->SeqDelayEdit->clear();
    // The empty text can't be converted, so Apply reports failure through one message and its
    // return value.
    EXPECT_FALSE(dlg->Apply());
    ASSERT_EQ(answers_.presenter.boxes.size(), 1u);
    EXPECT_EQ(answers_.presenter.boxes[0].text, "'' is not a valid integer value");

    // Defaults: the section goes, the settings are the defaults again, and
    // the open dialog shows them.
    vis->DefaultsMenu->trigger();
    // The grid goes back from 15 to 10 and the delay from 250 to 500.
    EXPECT_EQ(o.nX, 10);
    EXPECT_TRUE(o.Square);
    EXPECT_EQ(o.SeqDelay, 500);
    EXPECT_FALSE(ini.SectionExists("OrdVis"));
    // The dialog was open during the reset. If it kept 15, the OK below would write the old number
    // back.
    EXPECT_EQ(dlg->nXSpin->value(), 10);
    dlg->OKBtn->click();
    Settle();
    // OK closes the dialog and forgets its pointer, and the dialog's place on the screen is kept
    // in the settings file.
    EXPECT_EQ(vis->OptionsDialog(), nullptr);
    EXPECT_TRUE(ini.ValueExists("WinPos", "OrdVisOpF"));
}

TEST_P(OrdinationWindow, OrdinationOptionsApplyToBothPlots)
{
    // A right click on the plot opens the options dialog, and is not taken for a pick.
    QTest::mouseClick(w_->OrdinationPB, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    TPLSOrdOpF* dlg = w_->OptionsDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "PLS ordination plot options");
    EXPECT_EQ(dlg->Base.xMargin->maximum(), 999);
    dlg->Base.xMargin->setValue(150);
    dlg->Base.radius->setValue(5);
    dlg->AxesWidthSpin->setValue(3);
    // As in the grid's options, a line of 3 pixels is shown as solid.
    EXPECT_EQ(dlg->AxesStyleCombo->currentText(), "Solid");
    dlg->LabelVectsCheck->setChecked(true);
    dlg->VectLabelSizeSpin->setValue(14);
    answers_.color = QColor(0, 0, 255);
    dlg->VectsColorBtn->click();
    dlg->ApplyBtn->click();
    // The two plots have separate settings objects, but the dialog writes to both, so neither may
    // keep an old value.
    for (const TOptions_YX* o : {&settings_->PLSOrdOptions1(), &settings_->PLSOrdOptions2()}) {
        EXPECT_EQ(o->xMargin, 150);
        EXPECT_EQ(o->radius, 5);
        EXPECT_EQ(o->AxesWidth, 3);
        // Blue is the highest of the three bytes: 255 * 65536 = 16711680.
        EXPECT_EQ(o->VectColor, 16711680);
        EXPECT_TRUE(o->LabelVects);
        EXPECT_EQ(o->VectLabelSize, 14);
    }
    IniFile& ini = host_.SettingsFile();
    EXPECT_EQ(ini.ReadString("PLSOrd", "xMargin", ""), "150");
    EXPECT_EQ(ini.ReadString("PLSOrd", "Radius", ""), "5");
    // The vectors' colour is applied in memory and not stored in the file.
    EXPECT_FALSE(ini.ValueExists("PLSOrd", "VectColor"));
    // The vectors' controls come from the point settings at every setup.
    w_->OptionMenu->trigger();
    EXPECT_EQ(dlg->VectsColorBtn->Color(), ColorFromPacked(settings_->PLSOrdOptions1().PointColor));
    EXPECT_EQ(dlg->VectLabelSizeSpin->value(), settings_->PLSOrdOptions1().LabelSize);

    // Draws the plot with its vectors, so that the options just applied are used once in a real
    // paint.
    w_->BiplotMenu->trigger();
    Paint();
    EXPECT_TRUE(answers_.presenter.boxes.empty());
    w_->DefaultsMenu->trigger();
    EXPECT_EQ(settings_->PLSOrdOptions1().radius, 3);
    EXPECT_EQ(settings_->PLSOrdOptions2().xMargin, 15);
    // The dialog is still open and has to show the restored radius, as the grid's dialog does
    // after its own reset.
    EXPECT_EQ(dlg->Base.radius->value(), 3);
    EXPECT_FALSE(ini.SectionExists("PLSOrd"));
}

TEST_P(OrdinationWindow, EverySavePrintAndCopyItemWorks)
{
    w_->PointsSB->click();
    Paint();
    Drag(2, At(w_->Pick(2)), Near(2, 25, -20));
    TOrdVisF* vis = w_->OrdVisF();
    ASSERT_NE(vis, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // The items of both windows by block, with a way to ask for the size of the drawn plot, so
    // that one loop can test the two windows alike.
    struct Window {
        QAction *save1, *save2, *print1, *print2, *bitmap1, *bitmap2, *metafile1, *metafile2;
        std::function<QSize(int)> extent;
    };
    const Window windows[2] = {
        {w_->SaveVarPlotMenu, w_->SaveShapePlotMenu, w_->PrintVarPlotMenu, w_->PrintShapePlotMenu,
         w_->CopyVarBitmapMenu, w_->CopyShapeBitmapMenu, w_->CopyVarMetafileMenu, w_->CopyShapeMetafileMenu,
         [this](int b) { return w_->Pixels(b).extent; }},
        {vis->SaveVarPlotMenu, vis->SaveShapePlotMenu, vis->PrintVarPlotMenu, vis->PrintShapePlotMenu,
         vis->CopyVarBitmapMenu, vis->CopyShapeBitmapMenu, vis->CopyVarMetafileMenu, vis->CopyShapeMetafileMenu,
         [vis](int b) { return vis->Extent(b); }},
    };
    int n = 0;
    for (const Window& win : windows) {
        for (int block : {1, 2}) {
            // Counts from 1 to 4 over two windows and two blocks, which gives every plot file
            // names of its own.
            ++n;
            const QSize extent = win.extent(block);
            // An empty extent would make the comparison of sizes below meaningless, as an
            // unreadable picture is empty too.
            ASSERT_FALSE(extent.isEmpty());
            const QString png = dir_.filePath(QStringLiteral("plot%1.png").arg(n));
            // The scale of 2 doubles both sides, so a plot of 400 by 300 pixels would become a
            // picture of 800 by 600.
            answers_.picture = PictureFileChoice{png, 2};
            (block == 1 ? win.save1 : win.save2)->trigger();
            const QImage image(png);
            EXPECT_EQ(image.size(), extent * 2) << png.toStdString();
            const QString svg = dir_.filePath(QStringLiteral("plot%1.svg").arg(n));
            answers_.picture = PictureFileChoice{svg, 1};
            (block == 1 ? win.save1 : win.save2)->trigger();
            EXPECT_TRUE(QSvgRenderer(svg).isValid()) << svg.toStdString();

            const QString pdf = dir_.filePath(QStringLiteral("print%1.pdf").arg(n));
            answers_.printFile = pdf;
            (block == 1 ? win.print1 : win.print2)->trigger();
            EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF")) << pdf.toStdString();

            // Cleared first, so that a picture left by the previous plot can't pass for this one.
            clipboard->clear();
            (block == 1 ? win.bitmap1 : win.bitmap2)->trigger();
            EXPECT_FALSE(clipboard->image().isNull());
            (block == 1 ? win.metafile1 : win.metafile2)->trigger();
            // The metafile item offers two vector formats at once, and the receiving program can
            // take the one it knows.
            EXPECT_TRUE(clipboard->mimeData()->hasFormat(QStringLiteral("image/x-emf")));
            EXPECT_TRUE(clipboard->mimeData()->hasFormat(QStringLiteral("image/svg+xml")));
        }
    }
    w_->SaveVarProjMenu->trigger();
    w_->SaveShapeProjMenu->trigger();
    // The host records the block of each call, so the order of the two triggers shows in the list.
    EXPECT_EQ(host_.projectionsSaved, (std::vector<int>{1, 2}));
    w_->ViewReportMenu->trigger();
    vis->ViewReportMenu->trigger();
    // One call from each of the two windows makes 2.
    EXPECT_EQ(host_.reportShown, 2);
    w_->ContentsMenu->trigger();
    EXPECT_EQ(host_.helpContexts, std::vector<int>{kHelpContents});
    EXPECT_TRUE(answers_.presenter.boxes.empty());
}

TEST_P(OrdinationWindow, ExportSequenceWritesFramesAndAnAnimatedGif)
{
    w_->SequenceSB->click();
    Paint();
    TOrdVisF* vis = w_->OrdVisF();
    ASSERT_NE(vis, nullptr);
    // Nothing to export yet.
    answers_.exportChoice = SequenceExportChoice{dir_.filePath(QStringLiteral("none.gif")), SequenceFormat::Gif, 4};
    // With no frame picked the export gives one message and writes no file. The prepared choice
    // stays in place and serves the successful export below.
    vis->ExportSequenceMenu->trigger();
    ASSERT_EQ(answers_.presenter.boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("none.gif"))));

    Click(2, Near(2, 30, 0));
    Click(2, Near(2, 0, -30));
    Click(2, Near(2, -25, 20));
    // Playback works in milliseconds and GIF in hundredths of a second, so 120 becomes the 12
    // expected below. The value is set after the window was opened, so the export has to read the
    // current settings.
    settings_->OrdVisOptions().SeqDelay = 120;
    vis->ExportSequenceMenu->trigger();
    bool loops = false;
    int delay = 0;
    const QByteArray gif = ReadAll(dir_.filePath(QStringLiteral("none.gif")));
    // Three picks have two gaps, and four positions in each make 3 + 2 * 4 = 11 frames.
    EXPECT_EQ(GifFrameCount(gif, &loops, &delay), 3 + 2 * 4);
    EXPECT_TRUE(loops);
    EXPECT_EQ(delay, 12);

    answers_.exportChoice = SequenceExportChoice{dir_.filePath(QStringLiteral("frame.png")), SequenceFormat::PngFrames, 2};
    // Switches to vectors, so the frames are exported in the other way of drawing as well.
    vis->VectorsMenu->trigger();
    vis->ExportSequenceMenu->trigger();
    QSize size;
    // Two positions per gap give 3 + 2 * 2 = 7 files, numbered from 001; the check after the loop
    // makes sure that there is no eighth.
    for (int f = 1; f <= 7; ++f) {
        const QImage image(dir_.filePath(QStringLiteral("frame-%1.png").arg(f, 3, 10, QLatin1Char('0'))));
        ASSERT_FALSE(image.isNull()) << f;
        if (f == 1)
            size = image.size();
        // The frames share the size of the first. If the size followed each shape, the picture
        // would jump when the frames are played.
        EXPECT_EQ(image.size(), size);
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("frame-008.png"))));

    answers_.exportChoice = SequenceExportChoice{dir_.filePath(QStringLiteral("svg/frame.svg")), SequenceFormat::SvgFrames, 0};
    // The folder is made here before the export writes into it.
    QDir(dir_.path()).mkdir(QStringLiteral("svg"));
    vis->ExportSequenceMenu->trigger();
    // With nothing in between, just the three picked positions are written, and the folder of
    // their own makes counting them exact.
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("svg"))).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(QSvgRenderer(dir_.filePath(QStringLiteral("svg/frame-002.svg"))).isValid());
    // Still the one message from the empty sequence, so the three exports after it raised none.
    EXPECT_EQ(answers_.presenter.boxes.size(), 1u);
}

} // namespace
} // namespace korvane
