#include "drawing/plotsettings.h"

namespace korvane {

PlotSettings::PlotSettings(IniFile& ini)
    : consensus_(std::make_unique<TOptionsConsen>(ini, "PlotConsensusOp")),
      lrcorr_(std::make_unique<TOptions_YX>(ini, "LRcorr")),
      varvect_(std::make_unique<TOptions_YX>(ini, "VarVect")),
      plsord1_(std::make_unique<TOptions_YX>(ini, "PLSOrd")),
      plsord2_(std::make_unique<TOptions_YX>(ini, "PLSOrd")),
      ordvis_(std::make_unique<TOptionsGrid>(ini, "OrdVis"))
{
}

namespace {

template <class Options>
void ReadDefaults(Options& options)
{
    IniFile& ini = options.iniFile();
    ini.EraseSection(options.name());
    options = Options(ini, options.name());
}

} // namespace

void RestoreDefaults(TOptionsConsen& options) { ReadDefaults(options); }
void RestoreDefaults(TOptions_YX& options) { ReadDefaults(options); }
void RestoreDefaults(TOptionsGrid& options) { ReadDefaults(options); }

} // namespace korvane
