/*
 * Keeps up to 32 named timing records in a fixed array, filled in order of first use and found by
 * exact name. Profile and EndProfile pair per name: only the outermost pair reads the clock for a
 * sample, while nested pairs only move the depth. Every time is read through the replaceable clock
 * pointer. DumpStats writes the records in use as a tab-separated table to a file named from the
 * sanitised title, the build kind and the local time.
 */
#include "engine/MvProfiler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/mvRuntime.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"

namespace {

// Any first sample is at most this, so the first closing EndProfile sets the minimum.
const uint32_t kNoSampleYet = 0xFFFFFFFFu;

// The title as one file-name part: separators, ":" and ".." become "_", so
// that the statistics file cannot leave the "Stats" folder.
std::string SafeFileNamePart(const char* title) {
  std::string part = title ? title : "";
  for (char& c : part) {
    if (c == '\\' || c == '/' || c == ':') c = '_';
  }
  // The search resumes where the underscore went in: "...." becomes "_.." and then "__.", and
  // "a/../b" ends as "a___b".
  for (size_t at = part.find(".."); at != std::string::npos; at = part.find("..", at)) {
    part.replace(at, 2, "_");
  }
  return part;
}

}  // namespace

// All kMaxProfiles slots exist from the start; count says how many hold a name.
MvProfiler::MvProfiler() : records(kMaxProfiles), count(0), clock(&SystemClock) {}

MvProfiler::~MvProfiler() { statsFile.Close(); }

uint32_t MvProfiler::SystemClock() { return static_cast<uint32_t>(mvGetSystemTime() * 1000.0f); }

_perfProfile* MvProfiler::Find(const char* name) {
  // Only the first count slots are compared, case-sensitively.
  for (uint32_t i = 0; i < count; ++i) {
    _perfProfile& record = records[static_cast<int>(i)];
    if (std::strcmp(record.name, name) == 0) return &record;
  }
  return nullptr;
}

_perfProfile* MvProfiler::GetProfile(const char* name) { return name ? Find(name) : nullptr; }

void MvProfiler::Profile(const char* name) {
  if (!name || name[0] == '\0') return;
  if (_perfProfile* record = Find(name)) {
    // Profile A, Profile A, EndProfile A, EndProfile A gives frequency 1 and one sample.
    if (record->depth == 0) {
      record->frequency += 1;
      record->start = clock();
    }
    record->depth += 1;
    return;
  }
  // A diagnostics table must not end the program: a name beyond the last
  // record is not timed.
  if (count >= static_cast<uint32_t>(kMaxProfiles)) {
    GLog.DebugPrintf("WARNING: Profiler is full, not timing %s", name);
    return;
  }
  _perfProfile& record = records[static_cast<int>(count)];
  std::memset(&record, 0, sizeof record);
  // The name is cut to 127 characters and always terminated.
  std::snprintf(record.name, sizeof record.name, "%s", name);
  record.average = 0;
  record.minimum = kNoSampleYet;
  record.maximum = 0;
  record.frequency = 1;
  record.depth = 1;
  record.start = clock();
  count += 1;
}

void MvProfiler::EndProfile(const char* name) {
  if (!name || name[0] == '\0') return;
  // The clock is read before the lookup, so the search and the depth bookkeeping count as
  // overhead.
  const uint32_t t0 = clock();
  _perfProfile* record = Find(name);
  // An unbalanced EndProfile would wrap the depth and silence the name for
  // good; it is ignored instead.
  if (!record || record->depth == 0) return;
  record->depth -= 1;
  if (record->depth != 0) return;
  const uint32_t t1 = clock();
  const uint32_t overhead = t1 - t0;
  const uint32_t t2 = clock();
  // With start 100, t0 130, t1 131 and t2 131: overhead is 1 and the sample is 30.
  const uint32_t sample = t2 - record->start - overhead;
  // The first sample is averaged with 0: samples 30 then 10 give 15, then 12.
  record->average = (record->average + sample) >> 1;
  if (sample < record->minimum) record->minimum = sample;
  if (sample > record->maximum) record->maximum = sample;
}

void MvProfiler::DumpStats() {
  MvStringT<char> title;
  if (MvConfigCache* cache = Engine().GetConfig()) cache->GetString("App", "Title", title);
  DumpStats(title.GetLength() > 0 ? title.c_str() : "");
}

void MvProfiler::DumpStats(const char* title) {
  // With no records, no folder or file is made.
  if (count == 0) return;

  char timeText[32] = {};
  mvGetLocalTimeString(timeText);
  const std::string workingDir = MvEngine::WorkingFolder();
  if (workingDir.empty()) {
    GLog.DebugPrintf("WARNING: Failed to create stats file: the working folder is unknown");
    return;
  }
  const std::string safeTitle = SafeFileNamePart(title);

  const std::string statsDir = workingDir + "\\Stats";
  const std::string path = statsDir + "\\" + safeTitle + (GIsPerformance ? "_PERF_Profile_" : "_DEBUG_Profile_") +
                           timeText + ".log";
  // The result is not checked; a missing folder shows up as the Open failure below.
  mvCreateDirectory(statsDir.c_str());
  if (!statsFile.Open(path.c_str(), MVFILE_NOFLAG | MVFILE_CREATE)) {
    GLog.DebugPrintf("WARNING: Failed to create stats file at %s", path.c_str());
    return;
  }

  // The title goes in as plain text: it is configuration, never a format.
  statsFile.WriteLine(
      (std::string("Morvane Technology Performance Profiler Output: ") + (title ? title : "") + "\n").c_str());
  statsFile.WriteLine(GIsPerformance ? "Running a PERFORMANCE build for internal release only:\n"
                                     : "Running a DEBUG build for development use only\n");
  statsFile.WriteLine("\n\tProfile (ms)\t\t\tAverage\t\tMin\tMax\tFrequency");
  statsFile.WriteLine((std::string(81, '-') + "\n\n").c_str());
  // Rows follow the order in which names were first profiled; the unsigned fields are printed
  // through int casts.
  for (uint32_t i = 0; i < count; ++i) {
    const _perfProfile& record = records[static_cast<int>(i)];
    statsFile.printf("\t%-16s\t%i\t\t%i\t%i\t%i", record.name, static_cast<int>(record.average),
                     static_cast<int>(record.minimum), static_cast<int>(record.maximum),
                     static_cast<int>(record.frequency));
  }
  // The file stays open until the destructor, so the table is flushed now.
  std::fflush(statsFile.Handle());
}
