#pragma once
// The two channels through which failures reach the user.
//
// ShowError is the program's own error box (beep, "Error" title); DefaultError
// is the platform's plain error message, used for the runtime's conversion
// and file errors and for the few checks that the commands report that way.

#include <exception>
#include <string>

namespace korvane {

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void ShowError(const std::string& /*message*/) {}
    virtual void DefaultError(const std::string& /*message*/) {}
};

// A shared, stateless instance that shows nothing.
ErrorSink& NoErrors();

// Routes a caught exception the way every command does: EzelException to
// ShowError, EAbort nowhere, anything else (platform errors, out of memory)
// to DefaultError.
void ReportException(ErrorSink& errors, const std::exception& e);

} // namespace korvane
