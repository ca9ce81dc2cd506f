#include "platform/win32/win32_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_library_image.h"
#include "platform/win32/win32_log.h"

namespace {
thread_local std::string gLastLibraryError;

// The loader opens a library by its name, and an open of a named pipe waits
// for a writer for ever. So the file is opened here first, without
// blocking, checked to be a regular file and whole, and only the file
// checked is loaded (LoadCheckedFile), whatever the path names a moment
// later. The loader keeps every name a library was loaded by, and would
// take a later file loaded under the same name for it. So each file loaded
// keeps one descriptor, whose name ("/proc/self/fd/N") the loader knows for
// that file and is given for it every later time, open as long as its
// library is in the process: that number is never another file's name.
struct LoadedFile {
  dev_t device;
  ino_t inode;
  int fd;
  void* handle;
};
// Recursive: a library's static initialisers, run inside the loader, may
// load libraries too. A list: its entries stay where they are meanwhile.
std::recursive_mutex gLoadedLock;
std::list<LoadedFile> gLoaded;

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// ---- The loader's name for a file -----------------------------------------------
// The loader takes a library's $ORIGIN, the folder its own dependencies may
// be named from, from the name it is given: by the descriptor's name that
// would be /proc/self/fd, and a dependency lying beside the library would
// not be found. So a new file is loaded by its path (made absolute: the
// loader keeps the name, and the working folder may change), when the path
// still names the file checked. The loader is then asked, by the
// descriptor's name and without loading anything, for the object that is
// that very file (it compares device and inode): that must be the object
// the path gave. It is not when the path was replaced after the check, or
// when the loader took the path for another file it still holds under that
// name; the file checked is then loaded by its descriptor.

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* folder = getcwd(nullptr, 0);
  if (!folder) return std::string();
  const std::string absolute = std::string(folder) + "/" + path;
  std::free(folder);
  return absolute;
}

// The loader's message, with the name the loader was given (a descriptor's
// or the absolute path) given back as the path mapped.
std::string LoaderMessage(const std::string& byDescriptor, const std::string& mapped) {
  const char* reason = dlerror();
  std::string message = reason ? reason : "the library could not be loaded";
  for (size_t at = message.find(byDescriptor); at != std::string::npos;
       at = message.find(byDescriptor, at + mapped.size())) {
    message.replace(at, byDescriptor.size(), mapped);
  }
  return message;
}

// Loads by the name given; on failure keeps the loader's message.
void* LoadByName(const std::string& name, const std::string& mapped) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) gLastLibraryError = LoaderMessage(name, mapped);
  return handle;
}

// Loads the file open as fd (info: its status), which was checked and is
// not yet known here, by its absolute path byPath when that is still the
// file.
void* LoadCheckedFile(int fd, const struct stat& info, const std::string& mapped, const std::string& byPath) {
  struct stat named {};
  if (!byPath.empty() && stat(byPath.c_str(), &named) == 0 && SameFile(named, info)) {
    void* handle = LoadByName(byPath, mapped);
    if (!handle) return nullptr;
    void* checked = dlopen(DescriptorPath(fd).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (checked) {
      dlclose(checked);
    } else {
      dlerror();
    }
    if (checked == handle) return handle;
    dlclose(handle);
  }
  return LoadByName(DescriptorPath(fd), mapped);
}

}  // namespace

HMODULE LoadLibraryA(const char* path) {
  if (!path || !*path) {
    gLastLibraryError = "no library path given";
    errno = EINVAL;
    return nullptr;
  }
  const std::string mapped = w32MapPath(path);
  const int fd = open(mapped.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int reason = errno;
    gLastLibraryError = mapped + ": cannot open shared object file: " + std::strerror(reason);
    errno = reason;
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    gLastLibraryError = mapped + ": not a regular file";
    w32Log("ERROR: %s is not a regular file: it is not loaded", path);
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
    return nullptr;
  }
  // The folder the loader takes for the library's $ORIGIN when given its path.
  const std::string byPath = AbsolutePath(mapped);
  const size_t slash = byPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : byPath.substr(0, slash);
  std::string dependency;
  const std::string damage = w32LibraryDamage(fd, static_cast<uint64_t>(info.st_size), folder, dependency);
  if (!damage.empty()) {
    close(fd);
    if (dependency.empty()) {
      gLastLibraryError = mapped + ": damaged: " + damage;
      w32Log("ERROR: %s is damaged: %s; it is not loaded", path, damage.c_str());
    } else {
      gLastLibraryError = mapped + ": the library it needs, " + dependency + ", is damaged: " + damage;
      w32Log("ERROR: %s needs %s, which is damaged: %s; it is not loaded", path, dependency.c_str(), damage.c_str());
    }
    errno = ENOEXEC;
    return nullptr;
  }
  // Without /proc the path itself is all the loader can be given: it was
  // a regular file a moment ago.
  if (access(DescriptorPath(fd).c_str(), F_OK) != 0) {
    close(fd);
    void* handle = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      gLastLibraryError = LoaderMessage(mapped, mapped);
      errno = ENOEXEC;
      return nullptr;
    }
    gLastLibraryError.clear();
    return static_cast<HMODULE>(handle);
  }
  std::lock_guard<std::recursive_mutex> lock(gLoadedLock);
  LoadedFile* known = nullptr;
  for (LoadedFile& loaded : gLoaded) {
    if (loaded.device == info.st_dev && loaded.inode == info.st_ino) known = &loaded;
  }
  void* handle = known ? LoadByName(DescriptorPath(known->fd), mapped) : LoadCheckedFile(fd, info, mapped, byPath);
  if (known) {
    close(fd);
    known->handle = handle ? handle : known->handle;
  } else if (handle) {
    gLoaded.push_back(LoadedFile{info.st_dev, info.st_ino, fd, handle});
  } else {
    close(fd);
  }
  if (!handle) {
    errno = ENOEXEC;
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
  if (dlclose(module) != 0) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(gLoadedLock);
  for (auto loaded = gLoaded.begin(); loaded != gLoaded.end(); ++loaded) {
    if (loaded->handle != module) continue;
    // The library may stay (other references, or the loader keeps it):
    // then so does its descriptor.
    void* still = dlopen(DescriptorPath(loaded->fd).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) {
      dlclose(still);
    } else {
      dlerror();
      close(loaded->fd);
      gLoaded.erase(loaded);
    }
    break;
  }
  return TRUE;
}
