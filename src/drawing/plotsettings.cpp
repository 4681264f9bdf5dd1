/*
 * Builds the plot settings objects in the order their sections are read, and resets one of them in
 * place; both PLSOrd objects read the same section but hold separate values.
 */
#include "drawing/plotsettings.h"

namespace korvane {

PlotSettings::PlotSettings(IniFile& ini, std::optional<FigureStyle> style)
    : consensus_(std::make_unique<TOptionsConsen>(ini, "PlotConsensusOp", style)),
      lrcorr_(std::make_unique<TOptions_YX>(ini, "LRcorr", style)),
      varvect_(std::make_unique<TOptions_YX>(ini, "VarVect", style)),
      plsord1_(std::make_unique<TOptions_YX>(ini, "PLSOrd", style)),
      plsord2_(std::make_unique<TOptions_YX>(ini, "PLSOrd", style)),
      ordvis_(std::make_unique<TOptionsGrid>(ini, "OrdVis", style))
{
}

namespace {

template <class Options>
void ReadDefaults(Options& options)
{
    IniFile& ini = options.iniFile();
    // Kept before the section is erased, since an empty section would read as Annotated.
    const FigureStyle style = options.Style;
    ini.EraseSection(options.name());
    options = Options(ini, options.name(), style);
    // A missing key already means Annotated, so only the other style has to be written back.
    if (style != FigureStyle::Annotated)
        ini.WriteString(options.name(), "FigureStyle", FigureStyleName(style));
}

} // namespace

void RestoreDefaults(TOptionsConsen& options) { ReadDefaults(options); }
void RestoreDefaults(TOptions_YX& options) { ReadDefaults(options); }
void RestoreDefaults(TOptionsGrid& options) { ReadDefaults(options); }

} // namespace korvane
