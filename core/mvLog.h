// Plain-function entry points to the global log, for code that cannot
// include the log class itself: the container templates are included by the
// file classes, so they reach GLog only through these.
#pragma once

#if defined(__GNUC__)
#define MV_PRINTF_FORMAT(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#else
#define MV_PRINTF_FORMAT(fmtIndex, argIndex)
#endif

// GLog.printf: one formatted line; false while the log is closed.
bool mvLogPrintf(const char* format, ...) MV_PRINTF_FORMAT(1, 2);
// GLog.WriteLine: the text and a newline; false while the log is closed.
bool mvLogWriteLine(const char* text);
// GLog.DebugPrintf: written only while GIsDebug is set.
bool mvLogDebugPrintf(const char* format, ...) MV_PRINTF_FORMAT(1, 2);
// Ends the process with exit code 1 after a fatal container failure (the
// caller has logged the reason); the log is flushed first.
[[noreturn]] void mvLogFatalExit();
