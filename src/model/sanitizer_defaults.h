#pragma once
// Defaults for a build checked by the thread sanitizer (KORVANE_SANITIZE=
// thread). Include this header in exactly one file of each program: the one
// with main().
//
// Qt comes from the system and is not instrumented. Its own locks are futexes
// the checker cannot see, so every hand-over inside Qt (its thread pool that
// scales images, its event queue) would look like a race. The checker is
// told to judge only the accesses of instrumented code -- ours. A race in our
// code, including one across a Qt hand-over we rely on, is still reported:
// handing work to the window's thread through Qt's event queue was caught
// this way, which is why the worker wakes the window with an eventfd.
// TSAN_OPTIONS in the environment still overrides these.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif
