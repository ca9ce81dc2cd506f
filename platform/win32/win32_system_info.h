// Operating-system version and memory status of the Win32 stand-in.
#pragma once

#include "platform/win32/win32_types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

// Sizes are 32-bit, as for a 32-bit Windows program.
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};

// Reports the NT family with the kernel's release numbers (major, minor,
// patch as build) and the system name as service-pack text. Fails unless
// dwOSVersionInfoSize holds the size of the record.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// Physical memory and swap from the kernel, each capped at 4 GB - 1 as a
// 32-bit program sees them; the virtual space is the 2 GB user space of a
// 32-bit process.
void GlobalMemoryStatus(MEMORYSTATUS* status);
