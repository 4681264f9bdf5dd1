// Figures of the analysis, drawn by the plot windows' routines into memory.
#include "cli/cli_figures.h"

#include "app/session.h"
#include "cli/cli_within.h"
#include "drawing/analysisplots.h"
#include "drawing/figures.h"
#include "io/safefile.h"
#include "io/textinput.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace korvane {

namespace {

// The toolkit wants a private runtime folder; without XDG_RUNTIME_DIR it
// would make one in the temporary folder and leave it there. A run gives it
// a folder of its own for as long as the application lives, and removes it.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder()
    {
        const char* set = std::getenv("XDG_RUNTIME_DIR");
        if (set && *set)
            return;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "korvane-runtime-XXXXXX").string();
        if (ec)
            pattern = "/tmp/korvane-runtime-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) // made with mode 0700, as the toolkit requires
            return;
        folder_ = pattern;
        onSignal_ = std::make_unique<RemovedOnSignal>(folder_);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    ~PrivateRuntimeFolder()
    {
        if (folder_.empty())
            return;
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::string folder_;
    std::unique_ptr<RemovedOnSignal> onSignal_; // a signal meanwhile removes it too
};

} // namespace

bool FiguresAvailable() { return true; }

namespace {

// Runs `render` with a GUI application for the fonts of the texts.
std::vector<RenderedFigure> WithApplication(const CliOptions& o,
                                            const std::function<std::vector<FigureFile>(const FigureOptions&)>& render)
{
    const std::optional<FigureFormat> f = FigureFormatNamed(o.figureFormat);
    if (!f)
        throw UsageError("--figure-format takes svg, pdf, png or tiff, not '" + o.figureFormat + "'");
    const std::optional<FigureStyle> style = FigureStyleNamed(o.figureStyle);
    if (!style)
        throw UsageError("--figure-style takes annotated or classic, not '" + o.figureStyle + "'");
    FigureOptions options;
    options.format = *f;
    options.style = *style;
    if (o.figureWidthMm > 0)
        options.widthMm = o.figureWidthMm;
    if (o.figureDpi > 0)
        options.dpi = o.figureDpi;
    // Text needs the fonts of a GUI application; the offscreen platform
    // needs no display. Created only here, for the figures.
    // The application takes the arguments it understands out of argv, so
    // they are made anew for each application and live as long as it does.
    int argc = 3;
    char arg0[] = "korvane-cli", arg1[] = "-platform", arg2[] = "offscreen";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    std::unique_ptr<PrivateRuntimeFolder> runtime;
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        runtime = std::make_unique<PrivateRuntimeFolder>();
        // Qt's notes on the environment (a missing runtime folder) are no
        // concern of a figure; its errors still reach standard error.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "korvane-cli: %s\n", text.toLocal8Bit().constData());
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    std::vector<RenderedFigure> files;
    for (const FigureFile& file : render(options))
        files.push_back({file.name, file.bytes.toStdString()});
    return files;
}


// The groups of the data's specimens (if any), and the specimens'
// identifiers, which name the points where points are labelled.
PlotColouring GroupColouring(const SpecimenGroups* groups, const TdataList* data)
{
    PlotColouring colouring;
    if (groups)
        colouring.groups = std::make_shared<const SpecimenGroups>(*groups);
    if (data)
        for (int i = 1; i <= data->Count(); ++i)
            colouring.specimenIds.push_back(Trim(data->Item(i).ID()));
    return colouring;
}

} // namespace

std::vector<RenderedFigure> RenderFigures(const Session& session, const CliOptions& o)
{
    // The session's groups and blocks colour the figures.
    AnalysisFigures input = FiguresInput(session.state());
    input.magnify = o.magnify;
    return WithApplication(o, [&](const FigureOptions& f) { return RenderAnalysisFigures(input, f); });
}

std::vector<RenderedFigure> RenderWithinFigures(const WithinAnalysis& analysis, const Tmatrix* links, int nLinks,
                                                const CliOptions& o, const SpecimenGroups* groups)
{
    WithinFigures input;
    input.analysis = &analysis;
    input.links = links;
    input.nLinks = nLinks;
    input.magnify = o.magnify;
    input.colouring = GroupColouring(groups, analysis.joint.superimposition.aligned.get());
    input.colouring.blocks = LandmarkBlockNumbers(analysis.blocks, analysis.joint.superimposition.consensus->nLM());
    return WithApplication(o, [&](const FigureOptions& f) { return RenderWithinFigures(input, f); });
}

} // namespace korvane
