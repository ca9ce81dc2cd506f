// Log lines of the Win32 stand-in. The stand-in cannot reach the program's
// own log (that lives in a library above it), so it writes to a settable
// sink, standard error by default.
#pragma once

typedef void (*W32LogSink)(const char* line);

// Sends the stand-in's lines to the sink; null restores standard error.
void w32SetLogSink(W32LogSink sink);
// Formats one line (without its line break) and hands it to the sink.
void w32Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
