// Named, possibly nested timings of stretches of code in milliseconds. Code
// marks a stretch with Profile(name) at its start and EndProfile(name) at
// its end; the profiler keeps, per name, a running average (the newest
// sample weighs one half, the one before one quarter, ...), the minimum,
// the maximum and how often the stretch ran. The engine embeds one and
// writes its table into the "Stats" folder when it exits.
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "core/MvLogFile.h"

// One named stretch.
struct _perfProfile {
  char name[128];      // terminated
  uint32_t average;    // running average, ms
  uint32_t start;      // time of the outermost Profile, ms
  uint32_t minimum;    // shortest sample; 0xFFFFFFFF until the first
  uint32_t maximum;    // longest sample; 0 until the first
  uint32_t frequency;  // outermost Profile calls
  uint32_t depth;      // current nesting of Profile calls
};

class MvProfiler {
public:
  enum { kMaxProfiles = 32 };

  // Milliseconds source of the profiler.
  typedef uint32_t (*ClockFn)();

  // No records; the statistics file closed; the system clock.
  MvProfiler();
  // Releases the file and the records.
  virtual ~MvProfiler();
  // The profiler owns an open statistics file: copies would share it.
  MvProfiler(const MvProfiler&) = delete;
  MvProfiler& operator=(const MvProfiler&) = delete;

  // Opens one level of the named stretch; the first use of a name adds its
  // record. An empty or null name does nothing; a new name when all records
  // are in use is ignored (debug line).
  void Profile(const char* name);
  // Closes one level; closing the outermost level takes a sample. A name
  // never opened, or one that is not open, changes nothing.
  void EndProfile(const char* name);
  // The record of that name, or null.
  _perfProfile* GetProfile(const char* name);
  // Records in use.
  uint32_t GetCount() const { return count; }

  // Writes the table to "<working folder>\Stats\<title>_DEBUG_Profile_
  // <time>.log" (or "_PERF_Profile_" for a performance build) with the
  // title [App] Title of the engine's configuration. No records: no file.
  void DumpStats();
  // DumpStats with the title given. Separators, ":" and ".." in the title
  // become "_", so that the file always lands in the "Stats" folder.
  void DumpStats(const char* title);
  // The path of the statistics file last opened (empty before).
  const char* GetStatsPath() const { return statsFile.GetFullPath(); }

  // Replaces the millisecond clock (the system time by default), so that
  // timings can be taken against a clock the caller controls.
  void SetClock(ClockFn newClock) { clock = newClock ? newClock : &SystemClock; }
  // mvGetSystemTime in milliseconds, truncated.
  static uint32_t SystemClock();

private:
  _perfProfile* Find(const char* name);

  TSArray<_perfProfile> records;
  uint32_t count;
  MvLogFile statsFile;
  ClockFn clock;
};
