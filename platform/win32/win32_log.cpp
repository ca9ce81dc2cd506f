// Log sink of the Win32 stand-in.
#include "platform/win32/win32_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Null until w32SetLogSink sets a sink, and null again after it is given null; w32Log then writes
// to standard error.
W32LogSink gSink = nullptr;
}

void w32SetLogSink(W32LogSink sink) { gSink = sink; }

void w32Log(const char* format, ...) {
  // A longer line is cut to 1023 characters, since vsnprintf always ends the buffer with a
  // terminator.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (gSink != nullptr) {
    gSink(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}
