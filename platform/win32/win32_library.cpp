#include "platform/win32/win32_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <endian.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/win32_file.h"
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

// ---- Whole files only -------------------------------------------------------
// The loader maps a library's segments from the file as its headers declare
// them. A file cut short (a copy or download that stopped) keeps whole
// headers, and the first page the loader touches past the end of the file
// ends the process with SIGBUS inside the loader. So, before the file is
// handed over, its ELF header, its program headers and every segment they
// declare must lie inside it. Only an ELF file of this process's class and
// byte order is looked into: the loader refuses any other from its header,
// before it maps anything.

bool ReadAt(int fd, void* buffer, size_t length, uint64_t offset) {
  char* into = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Why the file behind fd (of size bytes) cannot be mapped whole; empty
// when nothing the loader maps lies past its end.
std::string DamageOf(int fd, uint64_t size) {
  const unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  const unsigned char nativeOrder = __BYTE_ORDER == __LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
  unsigned char ident[EI_NIDENT] = {};
  if (size < EI_NIDENT || !ReadAt(fd, ident, EI_NIDENT, 0)) return std::string();
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_CLASS] != nativeClass || ident[EI_DATA] != nativeOrder) {
    return std::string();
  }
  const std::string ends = "the file ends at byte " + std::to_string(size) + ", inside ";
  ElfW(Ehdr) header {};
  if (size < sizeof header) return ends + "its ELF header";
  if (!ReadAt(fd, &header, sizeof header, 0)) return "its ELF header cannot be read";
  // The loader refuses another entry size itself, before it maps anything.
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return std::string();
  auto inside = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
  const uint64_t tableSize = uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (!inside(header.e_phoff, tableSize)) {
    return ends + "its program headers (up to byte " + std::to_string(header.e_phoff + tableSize) + ")";
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (tableSize > 0 && !ReadAt(fd, segments.data(), tableSize, header.e_phoff)) {
    return "its program headers cannot be read";
  }
  for (const ElfW(Phdr)& segment : segments) {
    if (!inside(segment.p_offset, segment.p_filesz)) {
      return ends + "a segment its headers declare (up to byte " +
             std::to_string(uint64_t{segment.p_offset} + segment.p_filesz) + ")";
    }
  }
  return std::string();
}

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
// not yet known here, by its path when that is still the file.
void* LoadCheckedFile(int fd, const struct stat& info, const std::string& mapped) {
  const std::string byPath = AbsolutePath(mapped);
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
  const std::string damage = DamageOf(fd, static_cast<uint64_t>(info.st_size));
  if (!damage.empty()) {
    close(fd);
    gLastLibraryError = mapped + ": damaged: " + damage;
    w32Log("ERROR: %s is damaged: %s; it is not loaded", path, damage.c_str());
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
  void* handle = known ? LoadByName(DescriptorPath(known->fd), mapped) : LoadCheckedFile(fd, info, mapped);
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
