// The text log through which every library reports: "log.txt" in the
// working folder, recreated at each start with a banner line and an empty
// line, then one line per message exactly as the caller formatted it.
#pragma once

#include <cstdint>

#include "core/MvFile.h"

class MvLogFile : public MvAnsiFile {
public:
  MvLogFile();
  ~MvLogFile() override;

  // Closes any attached file, then opens path with the mode of flags.
  bool Open(const char* path, uint32_t flags) override;
  // Creates (or empties) "log.txt" and writes the banner; the host calls it
  // once at start.
  virtual bool Init();

  // printf and WriteLine that write only while GIsDebug is set.
  bool DebugPrintf(const char* format, ...) MV_PRINTF_FORMAT(2, 3);
  bool DebugWriteLine(const char* text);
};

// The global log of the process, closed until the host calls Init.
extern MvLogFile GLog;
