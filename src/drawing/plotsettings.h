#pragma once
// The program's six plot-settings objects, kept for the whole run.
//
// The main window creates one PlotSettings after its report window and
// releases it at shutdown, after the plot windows have closed (they hold
// references into it). Creation reads, in this order: ConsensusOptions
// ("PlotConsensusOp"), LRcorrOptions ("LRcorr"), VarVectOptions ("VarVect"),
// PLSOrdOptions1 and PLSOrdOptions2 (both "PLSOrd") and OrdVisOptions
// ("OrdVis"). A stored value that is no valid number raises EConvertError
// and no object exists then.

#include "drawing/plotoptions.h"
#include "io/inifile.h"

#include <memory>
#include <optional>

namespace korvane {

class PlotSettings {
public:
    // `style`, when given, replaces the style each section names (the
    // command line's figures take the defaults of the style asked for).
    explicit PlotSettings(IniFile& ini, std::optional<FigureStyle> style = std::nullopt);
    PlotSettings(const PlotSettings&) = delete;
    PlotSettings& operator=(const PlotSettings&) = delete;

    TOptionsConsen& ConsensusOptions() { return *consensus_; }
    TOptions_YX& LRcorrOptions() { return *lrcorr_; }
    TOptions_YX& VarVectOptions() { return *varvect_; }
    TOptions_YX& PLSOrdOptions1() { return *plsord1_; }
    TOptions_YX& PLSOrdOptions2() { return *plsord2_; }
    TOptionsGrid& OrdVisOptions() { return *ordvis_; }

private:
    std::unique_ptr<TOptionsConsen> consensus_;
    std::unique_ptr<TOptions_YX> lrcorr_, varvect_, plsord1_, plsord2_;
    std::unique_ptr<TOptionsGrid> ordvis_;
};

// The "Defaults" of the plot windows: erases the section of `options` from
// its settings file and reads the object anew, so that it holds the
// defaults of its figure style, which the section keeps. The object stays
// the same one (windows keep their reference).
void RestoreDefaults(TOptionsConsen& options);
void RestoreDefaults(TOptions_YX& options);
void RestoreDefaults(TOptionsGrid& options);

} // namespace korvane
