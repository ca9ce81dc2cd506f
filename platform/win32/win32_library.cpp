#include "platform/win32/win32_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/win32/win32_file.h"

namespace {
thread_local std::string gLastLibraryError;
}  // namespace

HMODULE LoadLibraryA(const char* path) {
  if (!path || !*path) {
    gLastLibraryError = "no library path given";
    return nullptr;
  }
  const std::string mapped = w32MapPath(path);
  void* handle = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    gLastLibraryError = reason ? reason : "the library could not be loaded";
    return nullptr;
  }
  gLastLibraryError.clear();
  return static_cast<HMODULE>(handle);
}

const char* w32LastLibraryError() { return gLastLibraryError.c_str(); }

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  void* symbol = dlsym(module, name);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}
