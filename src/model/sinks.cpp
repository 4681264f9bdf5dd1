/*
 * Hands out shared default progress and error sinks, and routes a caught exception to an ErrorSink
 * by its dynamic type.
 */
#include "model/error_sink.h"
#include "model/ezel_exception.h"
#include "model/message_text.h"
#include "model/progress.h"

#include <new>

namespace korvane {

Progress& NoProgress()
{
    // Constructed once, on the first call, even if several threads arrive together.
    static Progress none;
    return none;
}

ErrorSink& NoErrors()
{
    static ErrorSink none;
    return none;
}

void ReportException(ErrorSink& errors, const std::exception& e)
{
    // An EAbort ends silently: nothing reaches the sink.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (dynamic_cast<const EzelException*>(&e))
        errors.ShowError(CleanMessage(e.what()));
    else if (dynamic_cast<const std::bad_alloc*>(&e))
        errors.DefaultError("Out of memory");
    else
        errors.DefaultError(CleanMessage(e.what()));
}

} // namespace korvane
