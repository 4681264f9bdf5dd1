#pragma once
// Threads kept for the program's shared work, so that it does not start and
// end a dozen threads every time it shares some: on a virtual machine that
// costs more than half a millisecond a round, and a large configuration's
// analysis shares its work a few hundred times.
//
// The threads hold every asynchronous signal back: a signal sent to the
// program goes to the threads that were there before them (the result files
// count on the thread that renames them holding the signals back). A child
// made by fork starts without them and makes its own when it needs them.

#include <functional>

namespace korvane {

// Calls body(0) on the calling thread and body(1) .. body(count - 1) on kept
// threads (started the first time that many are wanted; a call that finds
// them taken by others runs its own bodies on the calling thread), and
// returns when every call has returned. The first exception a body raises
// is raised again here, after all of them have returned. Calls may be nested
// (a body may call it again) and may come from several threads at once.
void RunOnHelpers(int count, const std::function<void(int)>& body);

} // namespace korvane
