/*
 * Win32 file search is emulated over one POSIX folder. FindFirstFileA reads the whole folder at
 * once, keeps the entries whose names fit the wildcard pattern, describes each one with statx,
 * sorts them and fills in the first. The handle it returns is a heap-allocated Search.
 * FindNextFileA walks that sorted list through the handle, and FindClose deletes it.
 * FileTimeToSystemTime turns FILETIME ticks like those made here back into UTC calendar fields.
 */
#include "platform/win32/win32_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win32/win32_file.h"

namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600LL;
// FILETIME counts 100-nanosecond ticks, so there are ten million per second.
constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;

struct SearchResult {
  std::string name;
  DWORD attributes;
  FILETIME created;
};

// A search handle: every match is gathered when the search starts.
struct Search {
  std::vector<SearchResult> results;
  // Index of the result FindNextFileA hands out next; FindFirstFileA sets it to 1 after filling in
  // result 0.
  size_t next = 0;
};

bool sameCharNoCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// "*" and "?" wildcards without regard to case; on a mismatch after a "*"
// the "*" takes one more character and matching goes on from there.
bool wildcardMatch(const char* pattern, const char* name) {
  // The last "*" seen and the name position it started at, kept for backtracking. For example,
  // "*.txt" against "a.txt" first lets "*" match nothing, fails on "a", then retries with "*"
  // taking "a".
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern && (*pattern == '?' || sameCharNoCase(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Windows lets a trailing ".*" match the end of a name without a dot.
bool patternMatches(const std::string& pattern, const char* name) {
  if (wildcardMatch(pattern.c_str(), name)) return true;
  const size_t n = pattern.size();
  // For example, "*.*" against "README" fails the first pass because there is no dot, then "*"
  // alone matches.
  return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 &&
         wildcardMatch(pattern.substr(0, n - 2).c_str(), name);
}

FILETIME toFileTime(int64_t seconds, uint32_t nanoseconds) {
  // Shifts the Unix epoch to 1601 and converts to ticks. Seconds 0 gives 116444736000000000, and
  // nanoseconds below 100 are dropped.
  const int64_t ticks =
      (seconds + kUnixEpochInFileTimeSeconds) * kFileTimeTicksPerSecond + nanoseconds / 100;
  // Times before 1601 come out as 0, not as a wrapped unsigned value.
  const uint64_t value = ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Directory bit and creation time of a folder entry; a link is described by
// its target, a broken link by itself.
bool describe(const std::string& path, SearchResult& result) {
  struct statx info {};
  // The second call runs only when following the link fails. An entry that fails both calls is
  // left out of the results by the caller.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) != 0 &&
      statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME,
            &info) != 0) {
    return false;
  }
  result.attributes = S_ISDIR(info.stx_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  // stx_mask tells whether the file system filled in the birth time; when it did not, the
  // modification time is used instead.
  const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
  result.created = toFileTime(stamp.tv_sec, stamp.tv_nsec);
  return true;
}

// "." and ".." first, as Windows lists them, then by name without regard to
// case, so that a search is repeatable whatever order the folder keeps.
bool listedBefore(const SearchResult& a, const SearchResult& b) {
  const auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  const int byName = strcasecmp(a.name.c_str(), b.name.c_str());
  // Names equal without regard to case, such as "a" and "A", are ordered bytewise, so the order
  // std::sort gets is strict and fixed.
  return byName != 0 ? byName < 0 : a.name < b.name;
}

void fill(const SearchResult& result, WIN32_FIND_DATAA* data) {
  data->dwFileAttributes = result.attributes;
  data->ftCreationTime = result.created;
  // Copies the terminator too. Names of MAX_PATH characters or more were skipped while gathering,
  // so the copy fits cFileName.
  std::memcpy(data->cFileName, result.name.c_str(), result.name.size() + 1);
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !*pattern || !data) return INVALID_HANDLE_VALUE;
  std::string text(pattern);
  // Backslashes become slashes, so "Saves\*.gin" splits into the folder "Saves" and the pattern
  // "*.gin".
  std::replace(text.begin(), text.end(), '\\', '/');
  const size_t slash = text.rfind('/');
  const std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);
  std::string folder;
  if (slash == std::string::npos) {
    folder = ".";
  } else if (slash == 0) {
    folder = "/";
  } else {
    folder = w32MapPath(text.substr(0, slash).c_str());
  }
  // A pattern ending in a separator, such as "Saves\", has no name part and finds nothing.
  if (namePattern.empty()) return INVALID_HANDLE_VALUE;

  DIR* dir = opendir(folder.c_str());
  if (!dir) return INVALID_HANDLE_VALUE;
  Search* search = new Search;
  while (const dirent* entry = readdir(dir)) {
    // A name that does not fit the record cannot be reported.
    if (std::strlen(entry->d_name) >= MAX_PATH) continue;
    if (!patternMatches(namePattern, entry->d_name)) continue;
    SearchResult result{entry->d_name, 0, FILETIME{0, 0}};
    if (describe(folder + "/" + entry->d_name, result)) search->results.push_back(result);
  }
  closedir(dir);
  if (search->results.empty()) {
    delete search;
    return INVALID_HANDLE_VALUE;
  }
  // Results are sorted only after the whole folder is read, so the order does not depend on
  // readdir's order.
  std::sort(search->results.begin(), search->results.end(), listedBefore);
  fill(search->results[0], data);
  search->next = 1;
  return search;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  if (!handle || handle == INVALID_HANDLE_VALUE || !data) return FALSE;
  Search* search = static_cast<Search*>(handle);
  if (search->next >= search->results.size()) return FALSE;
  fill(search->results[search->next++], data);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return FALSE;
  delete static_cast<Search*>(handle);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime) return FALSE;
  const uint64_t ticks =
      (static_cast<uint64_t>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
  // Windows refuses values with the top bit set.
  if (ticks >= 0x8000000000000000ULL) return FALSE;
  const int64_t seconds = static_cast<int64_t>(ticks / kFileTimeTicksPerSecond);
  // The tick count is truncated to whole seconds before it is moved to the Unix epoch; the
  // remainder feeds the milliseconds below.
  const time_t unixSeconds = static_cast<time_t>(seconds - kUnixEpochInFileTimeSeconds);
  tm calendar{};
  if (!gmtime_r(&unixSeconds, &calendar)) return FALSE;
  systemTime->wYear = static_cast<WORD>(calendar.tm_year + 1900);
  systemTime->wMonth = static_cast<WORD>(calendar.tm_mon + 1);
  systemTime->wDayOfWeek = static_cast<WORD>(calendar.tm_wday);
  systemTime->wDay = static_cast<WORD>(calendar.tm_mday);
  systemTime->wHour = static_cast<WORD>(calendar.tm_hour);
  systemTime->wMinute = static_cast<WORD>(calendar.tm_min);
  systemTime->wSecond = static_cast<WORD>(calendar.tm_sec);
  // For example, a remainder of 12345678 ticks divided by 10000 gives 1234 milliseconds.
  systemTime->wMilliseconds =
      static_cast<WORD>((ticks % kFileTimeTicksPerSecond) / (kFileTimeTicksPerSecond / 1000));
  return TRUE;
}
