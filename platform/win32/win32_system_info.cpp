// Operating-system version and memory status of the Win32 stand-in.
#include "platform/win32/win32_system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// What a 32-bit program can see of a size.
DWORD capped(unsigned long long bytes) {
  // Any size above 0xFFFFFFFF reads as 0xFFFFFFFF, so 8 GiB (8589934592 bytes) is reported as
  // 4294967295.
  return static_cast<DWORD>(std::min<unsigned long long>(bytes, 0xFFFFFFFFull));
}

// The user address space of a 32-bit process.
constexpr DWORD kUserSpace = 0x7FFE0000u;

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller must set dwOSVersionInfoSize first; any other value leaves the record untouched.
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  utsname names;
  std::memset(&names, 0, sizeof names);
  // A release such as "6.8.0-generic" gives 6, 8 and 0. A part that does not parse, or a failing
  // uname, leaves its number at 0.
  if (uname(&names) == 0) std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = patch;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", names.sysname);
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  struct sysinfo system;
  std::memset(&system, 0, sizeof system);
  sysinfo(&system);
  // A unit of 0 counts as 1, so the byte totals never collapse to zero.
  const unsigned long long unit = system.mem_unit != 0 ? system.mem_unit : 1;
  const unsigned long long total = system.totalram * unit;
  // Buffer memory counts as available, as well as free memory.
  const unsigned long long available = (system.freeram + system.bufferram) * unit;
  status->dwLength = sizeof(MEMORYSTATUS);
  // Integer percent of memory in use: total 8000 and available 2000 give 100 - 25 = 75; no RAM
  // reported gives 0.
  status->dwMemoryLoad = total != 0 ? static_cast<DWORD>(100 - (available * 100) / total) : 0;
  status->dwTotalPhys = capped(total);
  status->dwAvailPhys = capped(available);
  status->dwTotalPageFile = capped(system.totalswap * unit);
  status->dwAvailPageFile = capped(system.freeswap * unit);
  status->dwTotalVirtual = kUserSpace;
  status->dwAvailVirtual = kUserSpace;
}
