// The consensus window and the two correlation windows, built from the
// bundled examples as the main window will feed them: panes and captions by
// mode, the menu items, the options dialogs, saving, printing, copying and
// closing from outside.
#include "common/test_support.h"
#include "drawing/plotsettings.h"
#include "io/settings.h"
#include "model/numfmt.h"
#include "plots/papersizedialog.h"
#include "plots/consensusf.h"
#include "plots/consensusopf.h"
#include "plots/lrcorrf.h"
#include "plots/plotwidgets.h"
#include "plots/varvectf.h"
#include "plots/yxplotopf.h"
#include "plots_test_support.h"
#include "report/pdf_text.h"
#include "ui/help.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QSpinBox>
#include <QDoubleSpinBox>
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

namespace korvane {
namespace {

using test::Settle;
using test::Shows;

using test::FakeHost;
using test::ReadAll;
using test::ScriptedDialogs;

// Shows a window and lets it paint.
void ShowAndPaint(QWidget& w)
{
    w.show();
    // A fatal assertion leaves only this helper; the calling test goes on after the recorded
    // failure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Settle();
}

// Paints what is pending and returns how often `box` drew.
int Painted(PlotBox* box)
{
    // repaint() draws at once and Settle() lets queued updates follow. The call itself therefore
    // raises the count by one even when nothing was pending, which callers have to allow for when
    // they compare counts.
    box->repaint();
    Settle();
    return box->PaintCount();
}

// Saves through every type the dialog offers and checks what was written.
template <class Save>
void ExpectEverySaveReadsBack(ScriptedDialogs& d, QSize extent, Save save)
{
    // The folder and the files in it are removed when the function ends.
    QTemporaryDir dir;
    for (const char* name : {"p.bmp", "p.emf", "p.png", "p2.png", "p.svg", "p.pdf"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        // Only p2.png is asked for at double size, so an extent of 400 x 300 must come back as 800
        // x 600.
        const int scale = QString::fromUtf8(name) == QStringLiteral("p2.png") ? 2 : 1;
        // The scripted dialog hands this choice to the window, so save() runs the same command a
        // user would start.
        d.picture = PictureFileChoice{path, scale};
        save();
        const QByteArray bytes = ReadAll(path);
        // Covers a file that was not written as well as an empty one, since ReadAll() returns no
        // bytes for either.
        ASSERT_FALSE(bytes.isEmpty()) << name;
        if (path.endsWith(QStringLiteral("png")) || path.endsWith(QStringLiteral("bmp"))) {
            EXPECT_EQ(QImage::fromData(bytes).size(), extent * scale) << name;
        } else if (path.endsWith(QStringLiteral("emf"))) {
            const test::EmfFile f = test::WalkEmf(bytes);
            EXPECT_TRUE(f.valid) << f.problem.toStdString();
            // The bounds include their last pixel, so a plot 400 wide ends at 399.
            EXPECT_EQ(f.bounds[2], extent.width() - 1);
            // at() throws when no record of this type was met, which fails the test too.
            EXPECT_GT(f.counts.at(0x2A), 0); // circles
        } else if (path.endsWith(QStringLiteral("svg"))) {
            EXPECT_TRUE(QSvgRenderer(bytes).isValid());
        } else {
            EXPECT_TRUE(bytes.startsWith("%PDF"));
            EXPECT_EQ(test::CountPdfPages(bytes), 1);
        }
    }
    // The presenter collects messages over all the saves, so the list must also be empty when the
    // function is called.
    EXPECT_TRUE(d.presenter.boxes.empty());
}

// Runs `print` with the scripted printer pointed at a temporary PDF and returns the text of its
// single page. Clearing printFile afterwards means that the next print command counts as cancelled
// unless a test sets a new name.
QString PrintedText(ScriptedDialogs& d, const std::function<void()>& print)
{
    QTemporaryDir dir;
    d.printFile = dir.filePath(QStringLiteral("printed.pdf"));
    print();
    const QByteArray pdf = ReadAll(d.printFile);
    d.printFile.clear();
    // Checked before the first page is taken by index below.
    if (test::CountPdfPages(pdf) != 1)
        return QStringLiteral("(not one page)");
    // The reader gives the gaps between words as tabs.
    return test::ExtractPdfText(pdf)[0].chunks.join(QString()).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// The member order matters: settings reads the host's file, and the window is built from host,
// settings and d. Destruction runs in reverse, so the window must be gone before these members go.
struct ConsensusWindow {
    FakeHost host;
    ScriptedDialogs d;
    PlotSettings settings{host.SettingsFile(), FigureStyle::Classic};
    QPointer<TconsensusF> w;
    explicit ConsensusWindow(const test::ExampleAnalysis& a)
        : w(new TconsensusF(host, settings.ConsensusOptions(), a.ConsensusInput(), nullptr, d.Dialogs()))
    {
    }
    // A test may have closed the window already; the QPointer is then null. Settle() lets the
    // deletion take place while host, settings and dialogs still exist.
    ~ConsensusWindow()
    {
        if (w)
            w->close();
        Settle();
    }
};

// The single shape of a Var/Shape analysis lives in pane 2, as ConsensusInput() fills shape2 in
// both modes and shape1 only for Shape/Shape. Pane 1 and its menu items must then be hidden.
TEST(ConsensusWindow, VarShapeShowsOnePaneCalledShape)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    EXPECT_EQ(w.objectName(), "consensusF");
    EXPECT_EQ(w.windowTitle(), "Consensus");
    EXPECT_FALSE(w.PaneGroup(1)->isVisible());
    EXPECT_TRUE(w.PaneGroup(2)->isVisible());
    EXPECT_EQ(w.PaneGroup(2)->title(), "Shape");
    EXPECT_FALSE(w.DisplayShape1Menu->isVisible());
    EXPECT_FALSE(w.PaneItems(1).save->isVisible());
    EXPECT_TRUE(w.ShowLinksMenu->isEnabled());
    EXPECT_TRUE(w.ShowLinksMenu->isChecked());
    EXPECT_EQ(w.ConsensusPB()->toolTip(), "Right click for options");
    EXPECT_GT(w.ConsensusPB()->PaintCount(), 0);
    // A hidden pane gets no paint events, so its counter stays at 0.
    EXPECT_EQ(w.ConsensusPB1()->PaintCount(), 0);
    // The plot fills the pane's height or width, inside the margins.
    const QSize e = w.PaneExtent(2);
    // One direction is enough, as the other follows from the plot's aspect ratio. 15 is the
    // default margin, which the defaults test below expects as well.
    EXPECT_TRUE(e.width() == w.ConsensusPB()->width() - 15 || e.height() == w.ConsensusPB()->height() - 15 ||
                std::abs(e.width() - w.ConsensusPB()->width()) <= 1 || std::abs(e.height() - w.ConsensusPB()->height()) <= 1)
        << e.width() << "x" << e.height();
    // The separate width and height getters have to describe pane 2, the one pane that both modes
    // show.
    EXPECT_EQ(QSize(w.ConsensusPlotWidth(), w.ConsensusPlotHeight()), e);
}

// The items are toggled so that the window passes through four states: both panes, only pane 2,
// neither, only pane 1. The last two steps show that a pane comes back although the other is
// hidden.
TEST(ConsensusWindow, ShapeShapeShowsBothPanesAndTheDisplayItemsLayThemOut)
{
    ConsensusWindow c(test::ShapeShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    EXPECT_EQ(w.PaneGroup(1)->title(), "Shape 1");
    EXPECT_EQ(w.PaneGroup(2)->title(), "Shape 2");
    EXPECT_TRUE(w.DisplayShape1Menu->isVisible());
    EXPECT_TRUE(w.DisplayShape1Menu->isChecked());
    // Only the outline has links; "Show links" is offered for either.
    EXPECT_TRUE(w.ShowLinksMenu->isEnabled());
    EXPECT_TRUE(w.PaneGroup(1)->isVisible());
    // The panes share the height equally, give or take two pixels, with pane 1 on top.
    EXPECT_NEAR(w.PaneGroup(1)->height(), w.PaneGroup(2)->height(), 2);
    EXPECT_LT(w.PaneGroup(1)->y(), w.PaneGroup(2)->y());

    w.DisplayShape1Menu->trigger();
    Settle();
    EXPECT_FALSE(w.PaneGroup(1)->isVisible());
    // Two panes of equal height could not each exceed half of the window, so this shows that pane
    // 2 took over the freed room.
    EXPECT_GT(w.PaneGroup(2)->height(), w.height() / 2);
    w.DisplayShape2Menu->trigger();
    Settle();
    EXPECT_FALSE(w.PaneGroup(2)->isVisible());
    w.DisplayShape1Menu->trigger();
    Settle();
    EXPECT_TRUE(w.PaneGroup(1)->isVisible());
    EXPECT_FALSE(w.PaneGroup(2)->isVisible());
    EXPECT_GT(w.PaneGroup(1)->height(), w.height() / 2);
}

// Each toggle is compared with the picture the previous one left, not with the first picture,
// because the changes add up.
TEST(ConsensusWindow, PointsVectorsAndLinksRepaintAndChangeThePicture)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    // grab() renders the box into an image, so the comparison covers what is drawn and not only
    // the menu's check marks.
    auto picture = [&] { return w.ConsensusPB()->grab().toImage(); };
    QImage before = picture();
    for (QAction* a : {w.PointsMenu, w.VectorsMenu, w.ShowLinksMenu}) {
        const int painted = Painted(w.ConsensusPB());
        a->trigger();
        EXPECT_GT(Painted(w.ConsensusPB()), painted) << a->text().toStdString();
        const QImage after = picture();
        EXPECT_NE(after, before) << a->text().toStdString();
        before = after;
    }
    // Each item was triggered once, so these are the starting values reversed: points and links
    // on, vectors off.
    EXPECT_EQ(w.View().points, false);
    EXPECT_EQ(w.View().vectors, true);
    EXPECT_EQ(w.View().showLinks, false);
}

// Follows one dialog through its whole life: values on opening, rules between fields, pending
// changes, Apply, a refused entry, and OK. The steps build on each other, so a value set early is
// still in the fields later.
TEST(ConsensusWindow, OptionsApplyPersistAndTheirRulesHold)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    w.OptionsMenu->trigger();
    Settle();
    TconsensusOpF* op = w.consensusOpF();
    // Asserted, as every check below goes through `op`.
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isVisible());
    EXPECT_EQ(op->windowTitle(), "Consensus plot options");
    EXPECT_TRUE(op->LinksGroup->isEnabled());
    EXPECT_EQ(op->MaxArrowEdit->text(), "30.00");
    EXPECT_EQ(op->ArrowStyleCombo->currentText(), "Dash");
    EXPECT_EQ(op->OKBtn->toolTip(), "Save and then close this window");
    EXPECT_EQ(op->ApplyBtn->toolTip(), "Save the changes to the plot");
    EXPECT_EQ(op->CancelBtn->toolTip(), "Close this window");
    EXPECT_EQ(op->Base.radius->maximum(), 99);
    EXPECT_EQ(op->WidthSpin->maximum(), 9);
    EXPECT_EQ(op->LinksWidthSpin->minimum(), 1);
    EXPECT_EQ(op->LinksWidthSpin->maximum(), 5);
    EXPECT_EQ(op->Base.labelSize->minimum(), 3);
    EXPECT_EQ(op->Base.labelSize->maximum(), 72);

    // A width other than 1 turns the style solid at once.
    op->WidthSpin->setValue(2);
    // The combo stood at "Dash" a moment ago; the spin box changed it without Apply.
    EXPECT_EQ(op->ArrowStyleCombo->currentText(), "Solid");
    op->LinksWidthSpin->setValue(3);
    EXPECT_EQ(op->LinksStyleCombo->currentText(), "Solid");
    // A colour chosen in the dialog is pending until Apply.
    c.d.color = QColor(10, 20, 30);
    op->Base.background->click();
    // Still white (0xFFFFFF) in the settings although the dialog has taken the new colour.
    EXPECT_EQ(c.settings.ConsensusOptions().BackgroundColor, 16777215);
    op->Base.radius->setValue(5);
    op->MaxArrowEdit->setText(QStringLiteral("12.5"));
    const int painted = Painted(w.ConsensusPB());
    op->ApplyBtn->click();
    // A reference to the live settings, so the later checks of `o` see each change without
    // fetching it again.
    const TOptionsConsen& o = c.settings.ConsensusOptions();
    EXPECT_EQ(o.radius, 5);
    EXPECT_EQ(o.ArrowWidth, 2);
    EXPECT_EQ(o.ArrowStyle, TPenStyle::psSolid);
    EXPECT_EQ(o.MaxArrowProp, ArrowHeadLength::Pixels(12.5));
    EXPECT_EQ(o.BackgroundColor, PackedFromColor(QColor(10, 20, 30)));
    EXPECT_GT(Painted(w.ConsensusPB()), painted);
    // Saved: a new start reads the same.
    const TOptionsConsen reread(c.host.SettingsFile());
    // `reread` is built from the settings file alone, so these values prove that Apply wrote them
    // and did not just change memory.
    EXPECT_EQ(reread.radius, 5);
    EXPECT_EQ(reread.MaxArrowProp, ArrowHeadLength::Pixels(12.5));
    EXPECT_EQ(reread.BackgroundColor, o.BackgroundColor);

    // An arrowhead length that is no number changes nothing.
    op->Base.radius->setValue(8);
    op->MaxArrowEdit->setText(QStringLiteral("abc"));
    op->OKBtn->click();
    // Radius 8 was valid, yet nothing is stored when another field is refused: the entries are
    // taken together or not at all.
    EXPECT_EQ(o.radius, 5);
    // Asserted before the first message is read by index. It also shows that the earlier Apply
    // reported nothing.
    ASSERT_EQ(c.d.presenter.boxes.size(), 1u);
    EXPECT_EQ(c.d.presenter.boxes[0].text, "'abc' is not a valid floating point value");
    EXPECT_TRUE(op->isVisible());

    // OK applies and closes; the placement is kept.
    op->MaxArrowEdit->setText(QStringLiteral("20"));
    op->OKBtn->click();
    Settle();
    // The 8 typed before the refused OK was still in the dialog and is stored now, so a refusal
    // doesn't reset the fields.
    EXPECT_EQ(o.radius, 8);
    EXPECT_FALSE(op->isVisible());
    // Placements are kept in the WinPos section under the window's object name.
    EXPECT_TRUE(c.host.SettingsFile().ValueExists("WinPos", "consensusOpF"));
}

// The character must be in force before the options open, as the length is turned into text at
// that moment and read back with the same character on Apply.
TEST(ConsensusWindow, TheArrowheadLengthUsesTheProgramsDecimalCharacter)
{
    ConsensusWindow c(test::VarShapeExample());
    c.host.decimal = ',';
    DecimalCharScope comma(',');
    c.w->ShowOptions();
    TconsensusOpF* op = c.w->consensusOpF();
    EXPECT_EQ(op->MaxArrowEdit->text(), "30,00");
    op->MaxArrowEdit->setText(QStringLiteral("7,25"));
    EXPECT_TRUE(op->Apply());
    // Stored as a number: "7,25" becomes 7.25, with no trace of the decimal character.
    EXPECT_EQ(c.settings.ConsensusOptions().MaxArrowProp, ArrowHeadLength::Pixels(7.25));
}

TEST(ConsensusWindow, DefaultsRestoreTheDefaultsAndRefillAnOpenDialog)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    // The settings are changed directly and saved, so that memory, file and dialog all hold
    // something other than the defaults before the menu item is triggered.
    TOptionsConsen& o = c.settings.ConsensusOptions();
    o.radius = 9;
    o.xMargin = 40;
    o.ArrowStyle = TPenStyle::psDot;
    o.MaxArrowProp = ArrowHeadLength::Pixels(3);
    o.Save();
    w.ShowOptions();
    // Shows that the open dialog really started from the changed value; otherwise the refill below
    // would prove nothing.
    EXPECT_EQ(w.consensusOpF()->Base.radius->value(), 9);
    w.DefaultsMenu->trigger();
    // `o` is still the same object: the defaults are written into it and not into a replacement,
    // so references held elsewhere stay valid.
    EXPECT_EQ(o.radius, 3);
    EXPECT_EQ(o.xMargin, 15);
    // The section keeps only its figure style.
    EXPECT_FALSE(c.host.SettingsFile().ValueExists("PlotConsensusOp", "Radius"));
    EXPECT_EQ(c.host.SettingsFile().ReadString("PlotConsensusOp", "FigureStyle", ""), "Classic");
    TconsensusOpF* op = w.consensusOpF();
    EXPECT_EQ(op->Base.xMargin->value(), 15);
    EXPECT_EQ(op->Base.yMargin->value(), 15);
    EXPECT_EQ(op->Base.radius->value(), 3);
    EXPECT_EQ(op->Base.labelSize->value(), 10);
    EXPECT_EQ(op->WidthSpin->value(), 1);
    EXPECT_EQ(op->ArrowStyleCombo->currentText(), "Dash");
    EXPECT_EQ(op->MaxArrowEdit->text(), "30.00");
}

// Both panes are saved through their own menu items, then one save is refused. The refusal comes
// last because ExpectEverySaveReadsBack() requires an empty message list.
TEST(ConsensusWindow, EverySaveItemWritesPicturesThatReadBack)
{
    ConsensusWindow c(test::ShapeShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    // Switches the vectors on, so the pictures hold lines as well as circles.
    w.VectorsMenu->trigger();
    for (int pane : {1, 2}) {
        // Taken per pane, since each plot has its own aspect ratio and so its own extent.
        const QSize extent = w.PaneExtent(pane);
        QAction* item = w.PaneItems(pane).save;
        ExpectEverySaveReadsBack(c.d, extent, [&] { item->trigger(); });
    }
    // A refused type: the message, nothing written.
    QTemporaryDir dir;
    c.d.picture = PictureFileChoice{dir.filePath(QStringLiteral("p.jpeg")), 1};
    w.PaneItems(2).save->trigger();
    ASSERT_EQ(c.d.presenter.boxes.size(), 1u);
    EXPECT_EQ(c.d.presenter.boxes[0].title, "Error");
    EXPECT_EQ(c.d.presenter.boxes[0].text, "Unsupported file type for pictures of screen");
    // The type is refused before the file is created, so no empty file is left behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.jpeg"))));
}

TEST(ConsensusWindow, PrintsEachPaneWithItsCaption)
{
    ConsensusWindow c(test::ShapeShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    // Spaces are removed because the gaps found in a PDF depend on how the text was placed; only
    // the letters are compared.
    for (QAction* item : {w.PaneItems(1).print, w.PaneItems(2).print})
        EXPECT_EQ(PrintedText(c.d, [&] { item->trigger(); }).remove(QLatin1Char(' ')),
                  QStringLiteral("Consensusconfiguration"));
    // Cancelled: nothing printed.
    const int asked = c.d.printAsked;
    // PrintedText() has cleared the file name, so the dialog answers "cancelled". The counter
    // shows that it was asked exactly once.
    w.PaneItems(2).print->trigger();
    EXPECT_EQ(c.d.printAsked, asked + 1);
}

TEST(ConsensusWindow, CopiesPutTheirFormatsOnTheClipboard)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    const QSize extent = w.PaneExtent(2);
    w.PaneItems(2).copyBitmap->trigger();
    // The clipboard owns this object and replaces it on the next copy, so it has to be fetched
    // again after the metafile command.
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m->hasImage());
    // The extent is in logical pixels and the bitmap in device pixels: at a ratio of 2, an extent
    // of 400 gives 800.
    EXPECT_EQ(qvariant_cast<QImage>(m->imageData()).size(), extent * w.devicePixelRatioF());
    w.PaneItems(2).copyMetafile->trigger();
    m = QGuiApplication::clipboard()->mimeData();
    // One copy command offers metafile, SVG and bitmap together, so the receiving program can take
    // the format it knows.
    EXPECT_TRUE(test::WalkEmf(m->data(QStringLiteral("image/x-emf"))).valid);
    EXPECT_TRUE(m->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(m->hasImage());
}

TEST(ConsensusWindow, HelpAboutReportAndClosingFromOutside)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    w.ContentsMenu->trigger();
    w.ViewReportMenu->trigger();
    w.AboutMenu->trigger();
    // The whole list is compared, so a second or a different help request would fail as well.
    EXPECT_EQ(c.host.helpContexts, std::vector<int>{kHelpContents});
    EXPECT_EQ(c.host.reportShown, 1);
    ASSERT_TRUE(c.host.about);
    EXPECT_TRUE(c.host.about->isVisible());
    w.ShowOptions();
    // Held through a QPointer, which turns null when the dialog is deleted; a plain pointer would
    // dangle after the close.
    QPointer<TconsensusOpF> op = w.consensusOpF();

    // A reset closes the window: the options dialog and the About box go
    // with it, the placement is saved and the window freed.
    c.w->close();
    Settle();
    // close() deletes the window and does not merely hide it. The fixture's destructor relies on
    // the same null check.
    EXPECT_TRUE(c.w.isNull());
    EXPECT_TRUE(op.isNull());
    // The About box belongs to the host, so it is hidden but not freed and can still be asked.
    EXPECT_FALSE(c.host.about->isVisible());
    // Parsing the stored text checks its form too, not just that an entry was written.
    EXPECT_TRUE(ParseWindowPlacement(c.host.SettingsFile().ReadString("WinPos", "consensusF", "")).has_value());
}

TEST(ConsensusWindow, ThePlacementIsRestored)
{
    // Both windows share this one host and its settings file. Two ConsensusWindow fixtures would
    // each have a file of their own, and nothing could be restored.
    FakeHost host;
    PlotSettings settings(host.SettingsFile(), FigureStyle::Classic);
    const auto& a = test::VarShapeExample();
    QPointer<TconsensusF> first = new TconsensusF(host, settings.ConsensusOptions(), a.ConsensusInput());
    ShowAndPaint(*first);
    first->resize(433, 377);
    Settle();
    // The placement is written on closing, so the second window may only be created after this.
    first->close();
    Settle();
    QPointer<TconsensusF> second = new TconsensusF(host, settings.ConsensusOptions(), a.ConsensusInput());
    ShowAndPaint(*second);
    EXPECT_EQ(second->size(), QSize(433, 377));
    second->close();
    Settle();
}

// --- the correlation windows ------------------------------------------------

template <class W>
struct YXWindow {
    FakeHost host;
    ScriptedDialogs d;
    PlotSettings settings{host.SettingsFile(), FigureStyle::Classic};
    // Set by the derived constructors, when host, d and settings are complete; it is null until
    // then.
    QPointer<W> w;
    // Closes whichever window type the derived fixture created, if the test has not done so, and
    // lets its deletion finish before host and settings go.
    ~YXWindow()
    {
        if (w)
            w->close();
        Settle();
    }
};

// The window is created in the body and not in an initialiser list, because `w` is a member of the
// base class.
struct LRcorrWindow : YXWindow<TLRcorrF> {
    explicit LRcorrWindow(const test::ExampleAnalysis& a)
    {
        w = new TLRcorrF(host, settings.LRcorrOptions(), a.LRcorrInput(), nullptr, d.Dialogs());
    }
};

// `standardized` only passes through to the input; the window decides from it how the ordinates
// are scaled.
struct VarVectWindow : YXWindow<TVarVectF> {
    explicit VarVectWindow(const test::ExampleAnalysis& a, bool standardized = true)
    {
        w = new TVarVectF(host, settings.VarVectOptions(), a.VarVectInput(standardized), nullptr, d.Dialogs());
    }
};

TEST(LRcorrWindow, CaptionFollowsTheModeAndTheSpinStepsThroughTheDimensions)
{
    {
        // Built in a block of its own, so this window is closed before the second one opens.
        LRcorrWindow c(test::VarShapeExample());
        EXPECT_EQ(c.w->windowTitle(), "Correlation between var. and shape vectors");
        EXPECT_EQ(c.w->objectName(), "LRcorrF");
    }
    const auto& a = test::ShapeShapeExample();
    LRcorrWindow c(a);
    TLRcorrF& w = *c.w;
    ShowAndPaint(w);
    EXPECT_EQ(w.windowTitle(), "Correlation between shape1 and shape2 vectors");
    EXPECT_EQ(w.nToPlot, a.nDims);
    EXPECT_EQ(w.current, 1);
    EXPECT_EQ(w.YaxisEdit->text(), "1");
    EXPECT_TRUE(w.YaxisEdit->isReadOnly());
    // The width of 8 pads the number: a correlation of 0.5 reads "r =  0.50000" with two spaces
    // after the equals sign.
    EXPECT_EQ(w.rLab->text().toStdString(), Format("r = %8.5f", a.VectorCorrs->geti(1)));
    EXPECT_TRUE(w.Plotted());
    EXPECT_TRUE(w.FixedScaleMenu->isChecked());

    // Below 1: nothing happens, no repaint.
    int painted = Painted(w.PlotYXPB);
    w.YaxisSpin->DownButton()->click();
    EXPECT_EQ(Painted(w.PlotYXPB), painted + 1); // only the explicit repaint
    EXPECT_EQ(w.current, 1);
    // Dimensions count from 1, in the window as in geti(), so `d` serves as both the expected
    // number and the index.
    for (int d = 2; d <= a.nDims; ++d) {
        painted = Painted(w.PlotYXPB);
        w.YaxisSpin->UpButton()->click();
        Settle();
        // PaintCount() is read directly here, without Painted(), so the rise comes from the click
        // and not from a forced repaint.
        EXPECT_GT(w.PlotYXPB->PaintCount(), painted);
        EXPECT_EQ(w.current, d);
        EXPECT_EQ(w.YaxisEdit->text(), QString::number(d));
        EXPECT_EQ(w.rLab->text().toStdString(), Format("r = %8.5f", a.VectorCorrs->geti(d)));
    }
    painted = Painted(w.PlotYXPB);
    w.YaxisSpin->UpButton()->click();
    Settle();
    // Exactly equal: a click above the last dimension must not even cause a repaint.
    EXPECT_EQ(w.PlotYXPB->PaintCount(), painted);
    EXPECT_EQ(w.current, a.nDims);
}

// The x axis carries the second block's scores and the y axis the first block's. With the fixed
// scale both limits come from all dimensions together, without it from the current dimension.
TEST(LRcorrWindow, FixedScaleKeepsOneFrameForEveryDimension)
{
    const auto& a = test::ShapeShapeExample();
    LRcorrWindow c(a);
    TLRcorrF& w = *c.w;
    ShowAndPaint(w);
    // A reference into the window. Painting brings the limits up to date, so each check below
    // follows a Painted() call.
    const PlotScaling& o = w.Scaling();
    EXPECT_EQ(o.min_x, a.Scores2AllMin);
    EXPECT_EQ(o.max_y, a.Scores1AllMax);
    w.StepUp();
    Painted(w.PlotYXPB);
    EXPECT_EQ(o.min_x, a.Scores2AllMin);
    w.FixedScaleMenu->trigger();
    Painted(w.PlotYXPB);
    // StepUp() moved the window to dimension 2, hence the index.
    EXPECT_EQ(o.min_x, a.Scores2Min->geti(2));
    EXPECT_EQ(o.max_y, a.Scores1Max->geti(2));
}

TEST(LRcorrWindow, OptionsDialogAppliesPersistsAndDefaultsDoNothing)
{
    LRcorrWindow c(test::VarShapeExample());
    TLRcorrF& w = *c.w;
    ShowAndPaint(w);
    w.OptionsMenu->trigger();
    Settle();
    // qobject_cast gives null for any other dialog class, so the assertion checks the type as well
    // as the presence.
    auto* op = qobject_cast<TLRcorrOpF*>(w.OptionsDialog());
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isVisible());
    EXPECT_EQ(op->objectName(), "LRcorrOpF");
    EXPECT_EQ(op->windowTitle(), "Y vs. X plot options");
    EXPECT_EQ(op->Base.radius->minimum(), 1);
    EXPECT_EQ(op->Base.xMargin->toolTip(), "Change amount of space in X margins");
    EXPECT_EQ(op->AxesColorBtn->toolTip(), "Color of axes");
    op->AxesWidthSpin->setValue(3);
    // The scatter dialogs follow the same rule as the consensus dialog: a line wider than 1 is
    // solid.
    EXPECT_EQ(op->AxesStyleCombo->currentText(), "Solid");
    op->Base.radius->setValue(6);
    op->Base.pointFill->setChecked(true);
    c.d.color = QColor(200, 0, 0);
    op->Base.pointColor->click();
    const int painted = Painted(w.PlotYXPB);
    op->OKBtn->click();
    Settle();
    EXPECT_GT(Painted(w.PlotYXPB), painted);
    // `op` must not be used from here on, so the window is asked for its dialog instead.
    EXPECT_TRUE(w.OptionsDialog() == nullptr); // closed and freed
    const TOptions_YX reread(c.host.SettingsFile(), "LRcorr");
    EXPECT_EQ(reread.radius, 6);
    EXPECT_TRUE(reread.PointFill);
    EXPECT_EQ(reread.AxesWidth, 3);
    // Red sits in the lowest byte of a packed colour, so (200, 0, 0) is simply 200.
    EXPECT_EQ(reread.PointColor, 200);
    EXPECT_TRUE(c.host.SettingsFile().ValueExists("WinPos", "LRcorrOpF"));

    // A right click opens it again, loaded from the settings.
    QTest::mouseClick(w.PlotYXPB, Qt::RightButton);
    Settle();
    ASSERT_NE(w.OptionsDialog(), nullptr);
    EXPECT_EQ(w.OptionsDialog()->Base.radius->value(), 6);

    // "Defaults" has no action here.
    w.DefaultsMenu->trigger();
    // The radius set through the dialog survives, unlike in the consensus window, where the same
    // menu item restores it.
    EXPECT_EQ(c.settings.LRcorrOptions().radius, 6);
}

TEST(LRcorrWindow, SavesPrintsCopiesAndClosesFromOutside)
{
    LRcorrWindow c(test::VarShapeExample());
    TLRcorrF& w = *c.w;
    ShowAndPaint(w);
    // Moves to dimension 2, so the printed caption must name vector 2 and not the one shown at the
    // start.
    w.StepUp();
    Painted(w.PlotYXPB);
    ExpectEverySaveReadsBack(c.d, w.Extent(), [&] { w.SavePlotMenu->trigger(); });
    EXPECT_EQ(PrintedText(c.d, [&] { w.PrintPlotMenu->trigger(); }), "Vector 2 variables vs. shape.");
    w.CopyBitmapMenu->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    w.CopyMetafileMenu->trigger();
    EXPECT_EQ(w.CopyMetafileMenu->text(), "copy metafile");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/x-emf")));
    w.OptionsMenu->trigger();
    // The dialog is left open on purpose: closing the window below has to free it too.
    QPointer<TYXPlotOpF> op = w.OptionsDialog();
    w.close();
    Settle();
    EXPECT_TRUE(c.w.isNull());
    EXPECT_TRUE(op.isNull());
    EXPECT_TRUE(c.host.SettingsFile().ValueExists("WinPos", "LRcorrF"));
}

TEST(VarVectWindow, StepsThroughVariablesAndVectorsWithTheirNames)
{
    const auto& a = test::VarShapeExample();
    VarVectWindow c(a);
    TVarVectF& w = *c.w;
    ShowAndPaint(w);
    EXPECT_EQ(w.windowTitle(), "Plot variable vs. vector");
    EXPECT_EQ(w.objectName(), "VarVectF");
    EXPECT_EQ(w.Ynames, (QStringList{"lnCS", "Macaca", "Papio"}));
    // The list holds the vectors of the variables first and those of the shape after them, so
    // index nDims, counted from 0, is the first shape vector.
    ASSERT_EQ(w.Xnames.size(), 2 * a.nDims);
    EXPECT_EQ(w.Xnames.front(), "VarVec1");
    EXPECT_EQ(w.Xnames[a.nDims], "ShpVec1");
    EXPECT_EQ(w.YaxisEdit->text(), "lnCS");
    EXPECT_EQ(w.XaxisEdit->text(), "VarVec1");
    EXPECT_EQ(w.CorrelationLab->text().toStdString(), Format("r=%8.5f", a.CorrWithVectors1->Getij(1, 1)));

    // nDims clicks from position 1 end at nDims + 1, just past the last variable vector.
    for (int k = 0; k < a.nDims; ++k)
        w.XaxisSpin->UpButton()->click();
    EXPECT_EQ(w.currentX, a.nDims + 1);
    w.YaxisSpin->UpButton()->click();
    EXPECT_EQ(w.XaxisEdit->text(), "ShpVec1");
    EXPECT_EQ(w.YaxisEdit->text(), "Macaca");
    // Position nDims + 1 is vector 1 of the second block, so the value comes from
    // CorrWithVectors2: row 2 for Macaca, column 1.
    EXPECT_EQ(w.CorrelationLab->text().toStdString(), Format("r=%8.5f", a.CorrWithVectors2->Getij(2, 1)));
    EXPECT_EQ(PrintedText(c.d, [&] { w.PrintPlotMenu->trigger(); }), "Variable Macaca vs. ShpVec1");

    // Past the ends: nothing moves.
    for (int k = 0; k < 10; ++k) {
        // Y has one step left, from 2 to 3, so the remaining clicks push against the end.
        w.YaxisSpin->UpButton()->click();
        w.XaxisSpin->UpButton()->click();
    }
    EXPECT_EQ(w.currentY, 3);
    EXPECT_EQ(w.currentX, 2 * a.nDims);
}

TEST(VarVectWindow, OrdinatesAreStandardisedOrRawAsTheMainWindowSays)
{
    const auto& a = test::VarShapeExample();
    VarVectWindow c(a, true);
    TVarVectF& w = *c.w;
    ShowAndPaint(w);
    const PlotScaling& o = w.Scaling();
    const double mean = a.VarMeans->geti(1), sd = a.VarStdDevs->geti(1);
    // Standardised limits are the raw ones less the mean, over the standard deviation: a minimum
    // of 4 with mean 5 and deviation 0.5 becomes -2.
    EXPECT_DOUBLE_EQ(o.min_y, (a.VarMins->geti(1) - mean) / sd);
    EXPECT_DOUBLE_EQ(o.max_y, (a.VarMaxs->geti(1) - mean) / sd);
    // New input can be given to an open window; the limits follow with the next painting.
    w.SetInput(a.VarVectInput(false));
    Painted(w.PlotYXPB);
    EXPECT_DOUBLE_EQ(o.min_y, a.VarMins->geti(1));
    EXPECT_DOUBLE_EQ(o.max_y, a.VarMaxs->geti(1));
    // The raw lnCS lies far from 0: the horizontal axis runs along the lower edge.
    EXPECT_GT(o.min_y, 0);
}

TEST(VarVectWindow, OptionsSavesCopiesAndClosingFromOutside)
{
    VarVectWindow c(test::VarShapeExample());
    TVarVectF& w = *c.w;
    ShowAndPaint(w);
    w.OptionsMenu->trigger();
    Settle();
    auto* op = qobject_cast<TVarVectOpF*>(w.OptionsDialog());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->windowTitle(), "Variable vs. vector plot options");
    op->Base.labelPoints->setChecked(true);
    c.d.color = QColor(0, 0, 90);
    op->Base.background->click();
    op->ApplyBtn->click();
    EXPECT_TRUE(c.settings.VarVectOptions().LabelPoints);
    // Blue sits in the third byte of a packed colour, so 90 is shifted by 16 bits.
    EXPECT_EQ(TOptions_YX(c.host.SettingsFile(), "VarVect").BackgroundColor, 90 << 16);
    // Cancel only closes the dialog; what Apply stored before it stays.
    op->CancelBtn->click();
    Settle();
    EXPECT_EQ(w.OptionsDialog(), nullptr);
    EXPECT_EQ(w.CopyMetafileMenu->text(), "Copy metafile");

    // Point labels are now switched on, so the saves also cover a plot with text beside its
    // points.
    ExpectEverySaveReadsBack(c.d, w.Extent(), [&] { w.SavePlotMenu->trigger(); });
    w.close();
    Settle();
    EXPECT_TRUE(c.w.isNull());
    EXPECT_TRUE(c.host.SettingsFile().ValueExists("WinPos", "VarVectF"));
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// Pictures of every window for looking at, written only when
// KORVANE_SCREENSHOTS names a folder (never part of a normal run).
TEST(Screenshots, EveryWindowOfBothExamples)
{
    // Unset and empty are treated alike: both skip the test.
    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set KORVANE_SCREENSHOTS to a folder to write the pictures";
    // The window is brought to the front and left to settle first, so the picture shows it in its
    // active state.
    auto save = [&](QWidget& w, const QString& name) {
        w.activateWindow();
        Settle();
        EXPECT_TRUE(w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    // Pointers, because an analysis holds unique_ptr members and cannot be copied into the list.
    for (const test::ExampleAnalysis* a : {&test::VarShapeExample(), &test::ShapeShapeExample()}) {
        const QString mode = a->shapeShape ? QStringLiteral("shape-shape") : QStringLiteral("var-shape");
        {
            // Each fixture lives in its own block, so its window is closed and its settings file
            // is gone before the next begins.
            ConsensusWindow c(*a);
            ShowAndPaint(*c.w);
            save(*c.w, QStringLiteral("consensus-points-") + mode);
            // Points go off and vectors on, which leaves a picture of the vectors alone.
            c.w->PointsMenu->trigger();
            c.w->VectorsMenu->trigger();
            save(*c.w, QStringLiteral("consensus-vectors-") + mode);
            // Written straight into the settings without Save(). Switching the points back on
            // below makes the window draw with them.
            TOptionsConsen& o = c.settings.ConsensusOptions();
            o.LabelPoints = true;
            o.PointFill = true;
            o.BackgroundColor = PackedFromColor(QColor(250, 246, 230));
            o.PointColor = PackedFromColor(QColor(20, 60, 160));
            c.w->PointsMenu->trigger();
            save(*c.w, QStringLiteral("consensus-labels-") + mode);
            c.w->ShowOptions();
            save(*c.w->consensusOpF(), QStringLiteral("consensus-options-") + mode);
            // The picture files, for opening in other programs.
            c.d.picture = PictureFileChoice{folder + QStringLiteral("/consensus-") + mode + QStringLiteral(".emf"), 1};
            for (const char* ext : {".emf", ".svg", ".pdf", ".bmp"}) {
                // Only the name changes from round to round; its extension selects the format and
                // the scale stays 1.
                c.d.picture->fileName = folder + QStringLiteral("/consensus-") + mode + QString::fromUtf8(ext);
                c.w->PaneItems(2).save->trigger();
            }
            c.d.printFile = folder + QStringLiteral("/consensus-printed-") + mode + QStringLiteral(".pdf");
            c.w->PaneItems(2).print->trigger();
        }
        {
            LRcorrWindow c(*a);
            ShowAndPaint(*c.w);
            save(*c.w, QStringLiteral("lrcorr-") + mode);
            // Frees the scale and moves to dimension 2, as the picture's name says.
            c.w->FixedScaleMenu->trigger();
            c.w->StepUp();
            c.settings.LRcorrOptions().LabelPoints = true;
            save(*c.w, QStringLiteral("lrcorr-dim2-free-labels-") + mode);
            for (const char* ext : {".emf", ".svg", ".pdf"}) {
                c.d.picture = PictureFileChoice{folder + QStringLiteral("/lrcorr-") + mode + QString::fromUtf8(ext), 1};
                c.w->SavePlotMenu->trigger();
            }
            c.d.printFile = folder + QStringLiteral("/lrcorr-printed-") + mode + QStringLiteral(".pdf");
            c.w->PrintPlotMenu->trigger();
            c.w->ShowOptions();
            save(*c.w->OptionsDialog(), QStringLiteral("lrcorr-options-") + mode);
        }
        // This window needs the variables, which a Shape/Shape analysis doesn't have.
        if (!a->shapeShape) {
            VarVectWindow c(*a);
            ShowAndPaint(*c.w);
            save(*c.w, QStringLiteral("varvect-") + mode);
            c.w->SetInput(a->VarVectInput(false));
            c.w->StepX(1);
            save(*c.w, QStringLiteral("varvect-raw-") + mode);
            c.w->ShowOptions();
            save(*c.w->OptionsDialog(), QStringLiteral("varvect-options-") + mode);
        }
    }
}

// Every options dialog offers the figure style; choosing one shows that
// style's defaults, Apply stores the style with the fields, and the window
// draws in it.
TEST(FigureStyleChoice, ChoosingAStyleShowsItsDefaultsAndApplyStoresIt)
{
    ConsensusWindow c(test::VarShapeExample());
    TconsensusF& w = *c.w;
    ShowAndPaint(w);
    w.ShowOptions();
    TconsensusOpF* op = w.consensusOpF();
    ASSERT_NE(op, nullptr);
    ASSERT_NE(op->StyleCombo, nullptr);
    EXPECT_EQ(op->StyleCombo->currentText(), "Classic");
    EXPECT_EQ(op->LinksStyleCombo->currentText(), "Dot");
    op->StyleCombo->setCurrentIndex(0);
    // Qt sends activated() only when a user picks an entry, not on setCurrentIndex(), so the test
    // sends it itself.
    emit op->StyleCombo->activated(0);
    // The fields change from Classic's "Dot" to the defaults of the chosen style while the stored
    // settings stay as they were.
    EXPECT_EQ(op->LinksStyleCombo->currentText(), "Solid");
    EXPECT_TRUE(op->Base.labelPoints->isChecked());
    // Nothing changes before Apply.
    EXPECT_EQ(c.settings.ConsensusOptions().Style, FigureStyle::Classic);
    op->ApplyBtn->click();
    const TOptionsConsen& o = c.settings.ConsensusOptions();
    EXPECT_EQ(o.Style, FigureStyle::Annotated);
    EXPECT_EQ(o.LinksStyle, TPenStyle::psSolid);
    EXPECT_EQ(c.host.SettingsFile().ReadString("PlotConsensusOp", "FigureStyle", ""), "Annotated");
    // Defaults restore the defaults of the style now chosen.
    w.DefaultsMenu->trigger();
    // The window started in Classic, so a reset to the starting style would bring back "Dot"; the
    // stored style decides instead.
    EXPECT_EQ(o.Style, FigureStyle::Annotated);
    EXPECT_EQ(o.LinksStyle, TPenStyle::psSolid);
    EXPECT_EQ(op->StyleCombo->currentText(), "Annotated");
}

TEST(FigureStyleChoice, TheScatterDialogOffersItToo)
{
    LRcorrWindow c(test::VarShapeExample());
    TLRcorrF& w = *c.w;
    ShowAndPaint(w);
    w.OptionsMenu->trigger();
    Settle();
    auto* op = qobject_cast<TLRcorrOpF*>(w.OptionsDialog());
    ASSERT_NE(op, nullptr);
    ASSERT_NE(op->StyleCombo, nullptr);
    EXPECT_EQ(op->StyleCombo->count(), 2);
    // The position matters: the test above picks Annotated by index 0.
    EXPECT_EQ(op->StyleCombo->itemText(0), "Annotated");
    EXPECT_EQ(op->StyleCombo->itemText(1), "Classic");
}

// Save at a size on paper: the width and the resolution give the pixels
// across, the plot's aspect ratio stays, the file records the resolution.
TEST(PaperSizeSave, PngAndTiffAtAWidthAndAResolution)
{
    LRcorrWindow c(test::VarShapeExample());
    TLRcorrF& w = *c.w;
    ShowAndPaint(w);
    const QSize extent = w.Extent();
    QTemporaryDir dir;
    // 85 mm / 25.4 * 300 is 1003.94, which rounds to the 1004 pixels expected below.
    c.d.picture = PictureFileChoice{dir.filePath(QStringLiteral("p.png")), 1, PaperSize{85, 300}};
    w.SavePlotMenu->trigger();
    const QImage png = QImage::fromData(ReadAll(dir.filePath(QStringLiteral("p.png"))));
    EXPECT_EQ(png.width(), 1004);
    // The height follows from the rounded width: an extent of 500 x 400 gives 803.2, so 803.
    EXPECT_EQ(png.height(), static_cast<int>(std::lround(1004.0 * extent.height() / extent.width())));
    // The file stores whole dots per metre: 300 dpi is kept as 11811, which converts back to
    // 299.9994, hence the rounding.
    EXPECT_EQ(std::lround(png.dotsPerMeterX() * 0.0254), 300);
    EXPECT_TRUE(c.d.presenter.boxes.empty());
    // TIFF support is a Qt plugin that may not be installed. The PNG checks have already run when
    // the test stops here.
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "no TIFF plugin (qt6-image-formats-plugins)";
    c.d.picture = PictureFileChoice{dir.filePath(QStringLiteral("p.tif")), 1, PaperSize{40, 600}};
    w.SavePlotMenu->trigger();
    const QImage tiff = QImage::fromData(ReadAll(dir.filePath(QStringLiteral("p.tif"))), "TIFF");
    // 40 mm / 25.4 * 600 is 944.88, rounded to 945.
    EXPECT_EQ(tiff.width(), 945);
    EXPECT_EQ(std::lround(tiff.dotsPerMeterX() * 0.0254), 600);
}

TEST(PaperSizeSave, TheDialogOffersTheJournalSizes)
{
    PaperSizeDialog dialog;
    EXPECT_EQ(dialog.Size().widthMm, 85);
    EXPECT_EQ(dialog.Size().dpi, 300);
    EXPECT_EQ(dialog.PixelsLabel->text(), "1004 pixels across");
    // The spin box is only for a width of one's own and stays disabled while a listed width is
    // chosen.
    EXPECT_FALSE(dialog.WidthSpin->isEnabled());
    dialog.WidthCombo->setCurrentIndex(1);
    dialog.DpiCombo->setCurrentIndex(2);
    EXPECT_EQ(dialog.Size().widthMm, 174);
    EXPECT_EQ(dialog.Size().dpi, 1200);
    // 174 mm / 25.4 * 1200 is 8220.47, rounded to 8220.
    EXPECT_EQ(dialog.PixelsLabel->text(), "8220 pixels across");
    dialog.DpiCombo->setCurrentIndex(3);
    EXPECT_TRUE(dialog.DpiSpin->isEnabled());
    dialog.DpiSpin->setValue(5000);
    // The resolution is held between 72 and 2400, so 5000 comes back as 2400 and 10 as 72.
    EXPECT_EQ(dialog.Size().dpi, 2400);
    dialog.DpiSpin->setValue(10);
    EXPECT_EQ(dialog.Size().dpi, 72);
    dialog.WidthCombo->setCurrentIndex(2);
    dialog.WidthSpin->setValue(120.5);
    EXPECT_EQ(dialog.Size().widthMm, 120.5);
    // A size passed in selects the matching list entry. 777 dpi matches none, so the last entry,
    // the free value, is chosen.
    EXPECT_EQ(PaperSizeDialog(nullptr, {174, 600}).WidthCombo->currentIndex(), 1);
    EXPECT_EQ(PaperSizeDialog(nullptr, {100, 777}).DpiCombo->currentIndex(), 3);
}

} // namespace
} // namespace korvane
