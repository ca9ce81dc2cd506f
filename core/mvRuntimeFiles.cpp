/*
 * Forwards the folder, file-search and library calls to the Win32 layer, turning each BOOL result
 * into bool and an invalid search handle into null.
 */
#include "core/mvRuntime.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_library.h"

uint32_t mvGetCurrentDirectory(uint32_t size, char* buffer) {
  return GetCurrentDirectoryA(size, buffer);
}

bool mvSetCurrentDirectory(const char* path) { return SetCurrentDirectoryA(path) != FALSE; }

bool mvCreateDirectory(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

std::string mvCreateUnderFreeName(const char* path) { return w32CreateUnderFreeName(path); }

void mvRemoveIfEmpty(const char* path) { w32RemoveIfEmpty(path); }

HANDLE mvFindFirstFile(const char* pattern, WIN32_FIND_DATAA* data) {
  HANDLE search = FindFirstFileA(pattern, data);
  // INVALID_HANDLE_VALUE is not null, so it is mapped to null to leave a single failure value.
  return search == INVALID_HANDLE_VALUE ? nullptr : search;
}

HMODULE mvLoadLibrary(const char* path) { return LoadLibraryA(path); }

bool mvFreeLibrary(HMODULE module) { return FreeLibrary(module) != FALSE; }
