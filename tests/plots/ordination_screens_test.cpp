// Pictures of the ordination and visualisation windows for a person to look
// at: written only when KORVANE_SCREENSHOTS names a folder, e.g.
//     KORVANE_SCREENSHOTS=/tmp/screens build/tests/test_plots --gtest_filter='OrdinationScreens.*'
// (the ordination with a picked point, with the biplot, with a sequence --
// exported as a GIF and as PNG frames -- and in one dimension; the visualisation as a grid and as vectors, with the
// profile in Var/Shape mode; for both bundled examples).
#include "ordination_fixture.h"
#include "plots/plsordf.h"
#include "plots/plotwidgets.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::Settle;

using namespace test::ordination;

void Shoot(const Example& example, const QString& folder, const QString& name)
{
    Host host;
    Answers answers;
    PlotSettings settings(host.SettingsFile());
    const OrdinationData data = OrdinationOf(example);
    TPLSOrdF w(host, settings.PLSOrdOptions1(), settings.PLSOrdOptions2(), settings.OrdVisOptions(), data, nullptr,
               answers.Plot(), answers.Vis());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(560, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.StartPlot();
    Settle();
    w.PointsSB->click();
    Settle();
    // The largest block-2 score on dimension 1, half the largest on 2.
    const Tcoords pos{data.block2.ScoresMax->geti(1), data.nDims > 1 ? data.block2.ScoresMax->geti(2) / 2 : 0.0};
    w.ShapeVisPointEdit->setText(QString::fromStdString(FormatPosition(pos, 7, 6, '.')));
    QTest::keyClick(w.ShapeVisPointEdit, Qt::Key_Return);
    Settle();
    TOrdVisF* vis = w.OrdVisF();
    ASSERT_NE(vis, nullptr);
    vis->resize(560, 760);
    Settle();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath(name + "-ordination.png")));
    EXPECT_TRUE(vis->grab().save(QDir(folder).filePath(name + "-grid.png")));
    vis->VectorsMenu->trigger();
    Settle();
    EXPECT_TRUE(vis->grab().save(QDir(folder).filePath(name + "-vectors.png")));
    w.BiplotMenu->trigger();
    Settle();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath(name + "-biplot.png")));
    w.BiplotMenu->trigger();

    // A sequence of three positions, then the one-dimensional plot.
    w.SequenceSB->click();
    Settle();
    const OrdinationPixels& px = w.Pixels(2);
    for (const QPoint d : {QPoint(-60, 30), QPoint(10, -40), QPoint(70, 20)})
        QTest::mouseClick(w.OrdinationPB, Qt::LeftButton, Qt::NoModifier,
                          QPoint(px.origin.x, px.origin.y) + d);
    Settle();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath(name + "-sequence.png")));
    // The sequence exported as an animation and as frames.
    answers.exportChoice = SequenceExportChoice{QDir(folder).filePath(name + "-sequence.gif"), SequenceFormat::Gif, 8};
    w.OrdVisF()->ExportSequenceMenu->trigger();
    QDir(folder).mkpath(name + "-frames");
    answers.exportChoice =
        SequenceExportChoice{QDir(folder).filePath(name + "-frames/frame.png"), SequenceFormat::PngFrames, 2};
    w.OrdVisF()->ExportSequenceMenu->trigger();
    EXPECT_TRUE(answers.presenter.boxes.empty());
    w.Yspin->setValue(1);
    w.PointsSB->click();
    Settle();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath(name + "-onedim.png")));
    w.close();
    Settle();
}

TEST(OrdinationScreens, BothExamples)
{
    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "KORVANE_SCREENSHOTS is not set";
    QDir().mkpath(folder);
    Shoot(VarShape(), folder, QStringLiteral("varshape"));
    Shoot(ShapeShape(), folder, QStringLiteral("shapeshape"));
}

} // namespace
} // namespace korvane
