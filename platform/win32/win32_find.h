// File search of the Win32 stand-in: wildcard patterns over one folder,
// matched without regard to case as Windows matches names.
#pragma once

#include "platform/win32/win32_time.h"
#include "platform/win32/win32_types.h"

#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// One search result: the name without its folder, the directory bit and the
// creation time (birth time where the file system records it, else the time
// of the last modification).
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  char cFileName[MAX_PATH];
};

// Starts a search. The pattern may have a folder in front ("Saves\*.gin");
// "*" matches any run of characters and "?" one character, and a pattern
// ending in ".*" also matches names without a dot ("*.*" matches all).
// "." and ".." are results when the pattern matches them. The first result
// goes into data; INVALID_HANDLE_VALUE when nothing matches.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// The next result; FALSE when there is none left.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);
// Calendar fields (UTC) of a file time; FALSE when it is out of range.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
