#include "core/MvLogFile.h"

#include <cstdarg>
#include <string>

#include "core/mvRuntime.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_log.h"

MvLogFile GLog;

namespace {
// The platform layer's own lines (dialog stand-ins and the like) go to the
// global log once it is open.
void WriteToGlobalLog(const char* line) { GLog.WriteLine(line); }
}  // namespace

MvLogFile::MvLogFile() {}

MvLogFile::~MvLogFile() {
  if (this == &GLog) w32SetLogSink(nullptr);
  Close();
}

bool MvLogFile::Open(const char* path, uint32_t flags) {
  if (handle) Close();
  if (handle || isOpen || !path) return false;
  const std::string mode = GetPermissions(flags);
  // A log that empties or creates its file never writes through a link
  // planted under its name: the file the link leads to would be lost.
  handle = mode[0] == 'w' ? w32fopenNoLink(path, mode.c_str()) : w32fopen(path, mode.c_str());
  if (!handle) return false;
  isOpen = true;
  SetFullPath(path);
  return true;
}

bool MvLogFile::Init() {
  if (!Open("log.txt", 0x1000010)) return false;
  // WriteLine adds a second newline: the banner is followed by an empty line.
  WriteLine("Morvane Technology Application\n");
  if (this == &GLog) w32SetLogSink(WriteToGlobalLog);
  return true;
}

bool MvLogFile::DebugPrintf(const char* format, ...) {
  if (!GIsDebug || !IsValid()) return false;
  va_list args;
  va_start(args, format);
  const bool written = VPrintf(format, args);
  va_end(args);
  return written;
}

bool MvLogFile::DebugWriteLine(const char* text) {
  if (!GIsDebug) return false;
  return WriteLine(text);
}
