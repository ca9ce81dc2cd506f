/*
 * Each entry point forwards to the global GLog, so log output behaves as if GLog were called
 * directly. The debug variant checks GIsDebug first. The fatal exit flushes the log's stream
 * before ending the process with code 1.
 */
#include "core/mvLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/MvLogFile.h"
#include "core/mvRuntime.h"

bool mvLogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool written = GLog.VPrintf(format, args);
  va_end(args);
  return written;
}

bool mvLogWriteLine(const char* text) { return GLog.WriteLine(text); }

bool mvLogDebugPrintf(const char* format, ...) {
  // Returns before va_start, so nothing is formatted while debug output is off.
  if (!GIsDebug) return false;
  va_list args;
  va_start(args, format);
  const bool written = GLog.VPrintf(format, args);
  va_end(args);
  return written;
}

void mvLogFatalExit() {
  if (GLog.Handle()) std::fflush(GLog.Handle());
  std::exit(1);
}
