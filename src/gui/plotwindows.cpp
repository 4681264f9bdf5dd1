#include "gui/plotwindows.h"

#include "app/ordination_input.h"
#include "drawing/analysisplots.h"
#include "model/ezel_exception.h"
#include "plots/consensusf.h"
#include "plots/consensusopf.h"
#include "plots/lrcorrf.h"
#include "plots/ordvisf.h"
#include "plots/plsordf.h"
#include "plots/plsordopf.h"
#include "plots/varvectf.h"
#include "plots/yxplotopf.h"

#include <QWidget>

#include <functional>
#include <utility>

namespace korvane {

namespace {

template <class W>
void CloseIfOpen(const QPointer<W>& w)
{
    if (w)
        w->close();
}

// Showing a window that is already visible changes nothing, so it must also be raised above the
// others and asked to take the keyboard focus.
void ToFront(QWidget& w)
{
    w.show();
    w.raise();
    w.activateWindow();
}

// Opens a plot window on the first call and gives an open one the new
// results; either way it comes to the front and draws them.
template <class W, class Options, class Input, class Draw>
void ShowPlot(QPointer<W>& window, PlotWindows& owner, Options& options, const Input& in, QWidget* parent, Draw draw)
{
    // Null covers both a window never opened and one deleted since, so a closed plot is built anew
    // here.
    if (!window)
        window = new W(owner, options, in, parent);
    else
        window->SetInput(in);
    ToFront(*window);
    std::invoke(draw, *window);
}

} // namespace

struct PlotWindows::Open {
    QPointer<TconsensusF> consensusF;
    QPointer<TLRcorrF> LRcorrF;
    QPointer<TVarVectF> VarVectF;
    QPointer<TPLSOrdF> PLSOrdF;
    // The stage values each window was fed (identities only: the window
    // itself holds them).
    std::pair<const void*, const void*> consensusShows{};
    // The partition whose blocks the consensus colours (blocks of one
    // configuration): another partition colours them anew.
    const void* consensusBlocks = nullptr;
    const void* LRcorrShows = nullptr;
    const void* VarVectShows = nullptr;
    const void* PLSOrdShows = nullptr;
};

namespace {

std::pair<const void*, const void*> ConsensusValues(const AnalysisState& s)
{
    return {s.Shape1.superimposition.get(), s.Shape2.superimposition.get()};
}

} // namespace


PlotWindows::PlotWindows(QWidget& mainWindow, IniFile& ini, Hooks hooks)
    : main_(mainWindow), ini_(ini), hooks_(std::move(hooks)), open_(std::make_unique<Open>())
{
    // A failure here must not stop the main window from being created. It leaves settings_ null
    // and keeps the text that Show throws later.
    try {
        settings_ = std::make_unique<PlotSettings>(ini_);
    } catch (const std::exception& e) {
        problem_ = std::string(e.what()) + "\nThe plot windows cannot open until the plot settings in\n" +
                   ini_.FileName() + "\nhold numbers again (or the section is removed).";
    }
}

// After ReleaseSettings the pointers are already null, so closing and deleting again does nothing.
PlotWindows::~PlotWindows()
{
    CloseAll();
    // The windows are deleted later by the event loop; a window still alive
    // would keep a reference into the settings.
    for (QWidget* w : std::initializer_list<QWidget*>{open_->consensusF, open_->LRcorrF, open_->VarVectF, open_->PLSOrdF})
        delete w;
}

TconsensusF* PlotWindows::consensusF() const { return open_->consensusF; }
TLRcorrF* PlotWindows::LRcorrF() const { return open_->LRcorrF; }
TVarVectF* PlotWindows::VarVectF() const { return open_->VarVectF; }
TPLSOrdF* PlotWindows::PLSOrdF() const { return open_->PLSOrdF; }

void PlotWindows::Show(Display what, const Session& session)
{
    if (!settings_)
        throw EzelException(problem_);
    const AnalysisState& s = session.state();
    switch (what) {
    case Display::Consensus:
        ShowPlot(open_->consensusF, *this, settings_->ConsensusOptions(), ConsensusInput(s), &main_,
                 &TconsensusF::plot_consen);
        open_->consensusShows = ConsensusValues(s);
        open_->consensusBlocks = s.partition.get();
        break;
    case Display::CorrelationsBetweenVectors:
        ShowPlot(open_->LRcorrF, *this, settings_->LRcorrOptions(), LRcorrInput(s), &main_, &TLRcorrF::do_Plot_YX);
        open_->LRcorrShows = s.pls.get();
        break;
    case Display::VariablesVsVectors:
        ShowPlot(open_->VarVectF, *this, settings_->VarVectOptions(), VarVectInput(s), &main_,
                 &TVarVectF::do_Plot_YX);
        open_->VarVectShows = s.pls.get();
        break;
    case Display::Ordinations:
        // An open ordination already shows these results (it closes when
        // they change) and keeps its picks.
        if (!open_->PLSOrdF) {
            const OrdinationData in = OrdinationInput(s);
            if (!in.Complete())
                throw EzelException("The PLS results are incomplete: compute the PLS again.");
            open_->PLSOrdF = new TPLSOrdF(*this, settings_->PLSOrdOptions1(), settings_->PLSOrdOptions2(),
                                    settings_->OrdVisOptions(), in, &main_);
            open_->PLSOrdShows = s.pls.get();
            // The specimens named by their identifiers and drawn in their
            // groups' colours; blocks of one configuration: the predictions
            // show each block's landmarks and links in its colour.
            open_->PLSOrdF->SetColouring(AnalysisColouring(s));
            ToFront(*open_->PLSOrdF);
            open_->PLSOrdF->StartPlot();
        } else {
            ToFront(*open_->PLSOrdF);
        }
        break;
    default:
        break;
    }
}

void PlotWindows::CloseReplaced(const AnalysisState& s)
{
    // A result is current exactly while the state holds it; a window whose
    // values are no longer there shows what is not current.
    if (open_->consensusShows != ConsensusValues(s)) {
        CloseIfOpen(open_->consensusF);
    } else if (open_->consensusF && open_->consensusBlocks != s.partition.get()) {
        // The same consensus, another partition of its landmarks: the
        // window stays and colours the new blocks.
        open_->consensusF->SetInput(ConsensusInput(s));
        open_->consensusF->plot_consen();
        open_->consensusBlocks = s.partition.get();
    }
    if (open_->LRcorrShows != s.pls.get())
        CloseIfOpen(open_->LRcorrF);
    if (open_->VarVectShows != s.pls.get())
        CloseIfOpen(open_->VarVectF);
    if (open_->PLSOrdShows != s.pls.get())
        CloseIfOpen(open_->PLSOrdF);
}

void PlotWindows::CloseViewsOf(Stage from)
{
    if (from <= Stage::Consensus)
        CloseIfOpen(open_->consensusF);
    if (from <= Stage::PLS) {
        CloseIfOpen(open_->LRcorrF);
        CloseIfOpen(open_->VarVectF);
        CloseIfOpen(open_->PLSOrdF);
    }
}

// Closing is only a request, after which a window object may still exist; callers that need it
// gone must delete it as well.
void PlotWindows::CloseAll()
{
    CloseIfOpen(open_->PLSOrdF);
    CloseIfOpen(open_->VarVectF);
    CloseIfOpen(open_->LRcorrF);
    CloseIfOpen(open_->consensusF);
}

// The deletes have to come before the reset, since a surviving window would refer into freed
// settings. Afterwards Settings() returns null.
void PlotWindows::ReleaseSettings()
{
    CloseAll();
    for (QWidget* w : std::initializer_list<QWidget*>{open_->consensusF, open_->LRcorrF, open_->VarVectF, open_->PLSOrdF})
        delete w;
    settings_.reset();
}

void PlotWindows::ViewReport()
{
    // Calling an empty std::function throws, so a hook left unset is skipped.
    if (hooks_.viewReport)
        hooks_.viewReport();
}

void PlotWindows::SaveProjections(int block)
{
    // Block 1 selects the first scores; every other value, not just 2, selects the second.
    if (hooks_.save)
        hooks_.save(block == 1 ? SaveItem::Scores1 : SaveItem::Scores2);
}

} // namespace korvane
