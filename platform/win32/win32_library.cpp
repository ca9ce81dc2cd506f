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
#include <vector>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_library_image.h"
#include "platform/win32/win32_log.h"

namespace {
thread_local std::string gLastLibraryError;

// The loader opens a library by its name, and an open of a named pipe waits
// for a writer for ever. So the file is opened here first, without
// blocking, checked to be a regular file and whole, and handed to the
// loader by its descriptor ("/proc/self/fd/N"): what is loaded is the file
// checked, whatever the path names a moment later. The loader keeps every
// name a library was loaded by, and would take a later file loaded under
// the same name for it. So each file loaded keeps one descriptor, whose
// name is the one the loader is given for that file every time, open as
// long as its library is in the process: that number is never another
// file's name.
struct LoadedFile {
  dev_t device;
  ino_t inode;
  int fd;
};
// Recursive: a library's static initialisers, run inside the loader, may
// load libraries too. A list: its entries stay where they are meanwhile.
std::recursive_mutex gLoadedLock;
std::list<LoadedFile> gLoaded;

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// ---- A library's own folder ($ORIGIN) -------------------------------------------
// The loader takes a library's $ORIGIN, the folder its dependencies may be
// named from, from the name it is given: for a descriptor's name that is
// /proc/self/fd, where no dependency lies. But the loader first matches
// each name a library needs against the libraries already in the process,
// by the name each gives itself (DT_SONAME). So the dependencies that the
// library's own search path finds for it, $ORIGIN standing for its own
// folder, checked with it, are loaded first, each by its own descriptor
// and dependencies first; the library then finds them in the process, and
// its $ORIGIN is never searched. A dependency that names itself otherwise
// than it is needed is left to the loader, which does not find it there.

// The folder the loader would take for the library's $ORIGIN if given its
// path: the path's own folder (a link is not followed), made absolute.
std::string LibraryFolder(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char* folder = getcwd(nullptr, 0);
    if (!folder) return ".";
    absolute = std::string(folder) + "/" + path;
    std::free(folder);
  }
  const size_t slash = absolute.rfind('/');
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

// The loader's message, with the descriptor's name given back the path's.
std::string LoaderMessage(const std::string& byDescriptor, const std::string& mapped) {
  const char* reason = dlerror();
  std::string message = reason ? reason : "the library could not be loaded";
  for (size_t at = message.find(byDescriptor); at != std::string::npos;
       at = message.find(byDescriptor, at + mapped.size())) {
    message.replace(at, byDescriptor.size(), mapped);
  }
  return message;
}

// Loads the checked file open as fd (info: its status, mapped: its path)
// by the descriptor's name the loader knows it by; fd is kept for it or
// closed. Called with gLoadedLock held.
void* LoadByDescriptor(int fd, const struct stat& info, const std::string& mapped) {
  LoadedFile* known = nullptr;
  for (LoadedFile& loaded : gLoaded) {
    if (loaded.device == info.st_dev && loaded.inode == info.st_ino) known = &loaded;
  }
  const std::string byDescriptor = DescriptorPath(known ? known->fd : fd);
  void* handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) gLastLibraryError = LoaderMessage(byDescriptor, mapped);
  if (handle && !known) {
    gLoaded.push_back(LoadedFile{info.st_dev, info.st_ino, fd});
  } else {
    close(fd);
  }
  return handle;
}

// Closes the descriptor of every file whose library has left the process:
// one freed, and the dependencies loaded before a library that took them
// along. One still there (other references, or the loader keeps it) keeps
// its descriptor. Called with gLoadedLock held.
void ForgetFilesUnloaded() {
  for (auto loaded = gLoaded.begin(); loaded != gLoaded.end();) {
    void* still = dlopen(DescriptorPath(loaded->fd).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) {
      dlclose(still);
      ++loaded;
    } else {
      dlerror();
      close(loaded->fd);
      loaded = gLoaded.erase(loaded);
    }
  }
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
  std::string dependency;
  std::vector<W32DependencyFile> first;
  const std::string damage =
      w32LibraryDamage(fd, static_cast<uint64_t>(info.st_size), LibraryFolder(mapped), dependency, first);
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
  // a regular file a moment ago (and the loader finds its dependencies).
  if (access(DescriptorPath(fd).c_str(), F_OK) != 0) {
    close(fd);
    for (const W32DependencyFile& file : first) close(file.fd);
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
  // Its dependencies first (see "A library's own folder" above).
  std::vector<void*> held;
  size_t next = 0;
  for (; next < first.size(); ++next) {
    struct stat fileInfo {};
    void* loaded = nullptr;
    if (fstat(first[next].fd, &fileInfo) != 0) {
      gLastLibraryError = std::strerror(errno);
      close(first[next].fd);
    } else {
      loaded = LoadByDescriptor(first[next].fd, fileInfo, first[next].path);
    }
    if (!loaded) {
      gLastLibraryError = mapped + ": the library it needs, " + first[next].path + ", cannot be loaded: " +
                          gLastLibraryError;
      break;
    }
    held.push_back(loaded);
  }
  void* handle = nullptr;
  if (next == first.size()) {
    handle = LoadByDescriptor(fd, info, mapped);
  } else {
    close(fd);
    for (++next; next < first.size(); ++next) close(first[next].fd);
  }
  // The library itself now holds the dependencies it needs; those it does
  // not hold (it failed) leave the process again.
  for (void* loaded : held) dlclose(loaded);
  if (!held.empty()) ForgetFilesUnloaded();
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
  ForgetFilesUnloaded();
  return TRUE;
}
