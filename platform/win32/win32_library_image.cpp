#include "platform/win32/win32_library_image.h"

#include <dlfcn.h>
#include <elf.h>
#include <endian.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Dependencies of dependencies are followed this deep at most.
const int kDeepestDependency = 16;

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

// The segments of an ELF file of this process's class and byte order.
struct Image {
  bool native = false;
  std::vector<ElfW(Phdr)> segments;
};

// Why the file open as fd (of size bytes) cannot be mapped whole; empty
// when nothing the loader maps lies past its end. image receives what was
// read of it.
std::string DamageOf(int fd, uint64_t size, Image& image) {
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
  image.native = true;
  image.segments = std::move(segments);
  return std::string();
}

// Where size bytes from an address of the image lie in its file, all
// inside the file part of one loadable segment; false when they do not.
bool FileRange(const Image& image, uint64_t address, uint64_t size, uint64_t& offset) {
  for (const ElfW(Phdr)& segment : image.segments) {
    if (segment.p_type != PT_LOAD || address < segment.p_vaddr || address - segment.p_vaddr >= segment.p_filesz) {
      continue;
    }
    if (size > segment.p_filesz - (address - segment.p_vaddr)) return false;
    offset = segment.p_offset + (address - segment.p_vaddr);
    return true;
  }
  return false;
}

// The most the dynamic section and its string table are read of: a
// library's own are a few KiB, and a file that claims more is not
// followed (the loader judges it).
constexpr uint64_t kMaxDynamicBytes = 16u << 20;

// What the image's dynamic section names: the libraries it needs, its own
// search path and its own name (DT_SONAME). Nothing when it has none, or it
// cannot be read whole from the file (every segment lies inside it).
struct Needs {
  std::vector<std::string> libraries;
  std::string searchPath;
  std::string soname;
};

Needs NeedsOf(int fd, const Image& image) {
  Needs needs;
  std::vector<ElfW(Dyn)> entries;
  for (const ElfW(Phdr)& segment : image.segments) {
    if (segment.p_type != PT_DYNAMIC) continue;
    if (segment.p_filesz > kMaxDynamicBytes) return needs;
    entries.resize(segment.p_filesz / sizeof(ElfW(Dyn)));
    if (!entries.empty() && !ReadAt(fd, entries.data(), entries.size() * sizeof(ElfW(Dyn)), segment.p_offset)) {
      return needs;
    }
    break;
  }
  uint64_t tableAddress = 0, tableSize = 0;
  std::vector<uint64_t> needed;
  uint64_t runPath = 0, rPath = 0, soname = 0;
  bool hasRunPath = false, hasRPath = false, hasSoname = false;
  for (const ElfW(Dyn)& entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_STRTAB) tableAddress = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) tableSize = entry.d_un.d_val;
    if (entry.d_tag == DT_NEEDED) needed.push_back(entry.d_un.d_val);
    if (entry.d_tag == DT_RUNPATH) hasRunPath = true, runPath = entry.d_un.d_val;
    if (entry.d_tag == DT_RPATH) hasRPath = true, rPath = entry.d_un.d_val;
    if (entry.d_tag == DT_SONAME) hasSoname = true, soname = entry.d_un.d_val;
  }
  uint64_t tableOffset = 0;
  if ((needed.empty() && !hasSoname) || tableSize == 0 || tableSize > kMaxDynamicBytes ||
      !FileRange(image, tableAddress, tableSize, tableOffset)) {
    return needs;
  }
  std::vector<char> table(tableSize);
  if (!ReadAt(fd, table.data(), table.size(), tableOffset)) return needs;
  auto text = [&table](uint64_t at) {
    if (at >= table.size()) return std::string();
    const char* start = table.data() + at;
    return std::string(start, strnlen(start, table.size() - at));
  };
  for (uint64_t name : needed) needs.libraries.push_back(text(name));
  // The loader uses DT_RPATH only when there is no DT_RUNPATH.
  if (hasRunPath) {
    needs.searchPath = text(runPath);
  } else if (hasRPath) {
    needs.searchPath = text(rPath);
  }
  if (hasSoname) needs.soname = text(soname);
  return needs;
}

// The folders of a search path, "$ORIGIN" and "${ORIGIN}" standing for
// origin. Folders named with another of the loader's tokens, and empty
// ones, are left to the loader.
std::vector<std::string> SearchFolders(const std::string& searchPath, const std::string& origin) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(start, end - start);
    for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
      for (size_t at = folder.find(token); at != std::string::npos; at = folder.find(token, at + origin.size())) {
        folder.replace(at, std::strlen(token), origin);
      }
    }
    if (!folder.empty() && folder.find('$') == std::string::npos) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

using Visited = std::vector<std::pair<dev_t, ino_t>>;

// The damage of the first dependency named in needs (those of a library
// loaded from origin) that the loader would map, looked for as the loader
// does along the library's own search path; dependency names it. Each
// dependency found that the loader would take, once in the process, for
// the name it is needed by is added to first, still open, after its own.
std::string DependencyDamage(const Needs& needs, const std::string& origin, int depth, Visited& visited,
                             std::string& dependency, std::vector<W32DependencyFile>& first) {
  if (depth > kDeepestDependency) return std::string();
  const std::vector<std::string> folders = SearchFolders(needs.searchPath, origin);
  for (const std::string& name : needs.libraries) {
    // A name with a slash is a path the loader opens as it is; any other
    // is first matched against the libraries already in the process.
    if (name.empty() || name.find('/') != std::string::npos) continue;
    if (void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(loaded);
      continue;
    }
    dlerror();
    for (const std::string& folder : folders) {
      const std::string candidate = folder + "/" + name;
      const int candidateFd = open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (candidateFd < 0) continue;
      struct stat info {};
      std::string damage;
      Image candidateImage;
      if (fstat(candidateFd, &info) != 0) {
        damage = "it cannot be read";
      } else if (S_ISDIR(info.st_mode)) {
        // The loader goes on to the next folder.
      } else if (!S_ISREG(info.st_mode)) {
        // The loader's open of a named pipe would wait for ever.
        damage = "it is not a regular file";
      } else {
        damage = DamageOf(candidateFd, static_cast<uint64_t>(info.st_size), candidateImage);
      }
      bool seen = false;
      for (const auto& file : visited) seen = seen || (file.first == info.st_dev && file.second == info.st_ino);
      if (damage.empty() && candidateImage.native && !seen) {
        visited.emplace_back(info.st_dev, info.st_ino);
        const Needs candidateNeeds = NeedsOf(candidateFd, candidateImage);
        damage = DependencyDamage(candidateNeeds, folder, depth + 1, visited, dependency, first);
        if (!damage.empty()) {
          close(candidateFd);
          return damage;
        }
        if (candidateNeeds.soname == name) {
          first.push_back(W32DependencyFile{candidate, candidateFd});
          break;
        }
      }
      close(candidateFd);
      if (!damage.empty()) {
        dependency = candidate;
        return damage;
      }
      // The first ELF file of this process along the path is the one the
      // loader takes.
      if (candidateImage.native) break;
    }
  }
  return std::string();
}

}  // namespace

std::string w32LibraryDamage(int fd, uint64_t size, const std::string& folder, std::string& dependency,
                             std::vector<W32DependencyFile>& first) {
  dependency.clear();
  first.clear();
  Image image;
  std::string damage = DamageOf(fd, size, image);
  if (!damage.empty() || !image.native) return damage;
  Visited visited;
  struct stat info {};
  if (fstat(fd, &info) == 0) visited.emplace_back(info.st_dev, info.st_ino);
  damage = DependencyDamage(NeedsOf(fd, image), folder, 1, visited, dependency, first);
  if (!damage.empty()) {
    for (const W32DependencyFile& file : first) close(file.fd);
    first.clear();
  }
  return damage;
}
