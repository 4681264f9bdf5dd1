#pragma once
// The plot windows' picture commands that ask the user: the file to save a
// picture in, and the error boxes of a command that fails.

#include "drawing/picturefiles.h"
#include "io/inifile.h"
#include "plots/plotdialogs.h"

#include <functional>

class QWidget;

namespace korvane {

// The "Save plot..." command: asks for the file in the folder stored under
// "Files"/"Directory" of `ini`, stores the chosen folder there and writes
// the picture with the busy cursor showing. False when the user cancelled.
// Failures are raised as by WritePicture; a settings file that cannot take
// the folder does not stop the picture. A choice with a size on paper (and
// any TIFF) is drawn at that width and resolution (RenderOnPaper).
bool SavePicture(QWidget* parent, IniFile& ini, const PlotDialogs& dialogs, int width, int height,
                 const DrawProc& draw);

// Runs a plot command and shows what fails: the program's exception in the
// error box, a failure of the system (a file that cannot be written) in the
// plain error message. True when nothing failed.
bool RunShowingErrors(QWidget* parent, MessagePresenter* presenter, const std::function<void()>& command);

} // namespace korvane
