#include "platform/win32/win32_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---- Path mapping -----------------------------------------------------------

namespace {

bool entryExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool endsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The entry of folder whose name equals name without regard to case. When
// several differ only in case the smallest byte-wise wins, so the choice
// does not depend on the order the folder lists its entries.
bool findNoCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

// Walks the components from the front, replacing each one that does not
// exist with a case-insensitive match from its folder. Once a component is
// missing altogether the rest cannot exist and is kept as written.
std::string resolveCase(const std::string& path) {
  const bool absolute = path[0] == '/';
  const bool trailingSeparator = path.size() > 1 && path.back() == '/';
  std::string result = absolute ? "/" : "";
  bool resolving = true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string joined = result;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    if (resolving && component != "." && component != ".." && !entryExists(joined + component)) {
      std::string match;
      if (findNoCase(result.empty() ? "." : result, component, match)) {
        joined += match;
        result = joined;
        continue;
      }
      resolving = false;
    }
    result = joined + component;
  }
  if (trailingSeparator && !result.empty() && result.back() != '/') result += '/';
  return result;
}

}  // namespace

std::string w32MapPath(const char* path) {
  if (!path || !*path) return std::string();
  std::string mapped(path);
  for (char& c : mapped) {
    if (c == '\\') c = '/';
  }
  if (endsWithNoCase(mapped, ".dll")) mapped.replace(mapped.size() - 4, 4, ".so");
  if (entryExists(mapped)) return mapped;
  return resolveCase(mapped);
}

// ---- Text-mode streams --------------------------------------------------------
//
// A text stream is a glibc cookie stream over the file opened as is. The
// stream's positions count text characters (after "\r\n" became "\n"), which
// is what glibc's own buffering assumes; the cookie translates them to file
// offsets by reading from the start when needed. Text files of the system
// are small configuration and script files, so the scan is cheap.

namespace {

struct TextStream {
  FILE* file = nullptr;
  int64_t position = 0;  // text characters before the file's position
  bool positionKnown = true;
};

// One character in text mode: "\r\n" reads as "\n".
int readTextChar(FILE* file) {
  const int c = getc_unlocked(file);
  if (c != '\r') return c;
  const int next = getc_unlocked(file);
  if (next == '\n') return '\n';
  if (next != EOF) ungetc(next, file);
  return c;
}

// Recomputes the text position of the file's position after a write (a write
// can change which "\r" are dropped, so it is counted from the start).
bool syncPosition(TextStream& s) {
  if (s.positionKnown) return true;
  const off_t target = ftello(s.file);
  if (target < 0 || fseeko(s.file, 0, SEEK_SET) != 0) return false;
  int64_t count = 0;
  while (ftello(s.file) < target) {
    if (readTextChar(s.file) == EOF) break;
    ++count;
  }
  if (ferror(s.file)) return false;
  const off_t reached = ftello(s.file);
  if (reached > target) {
    // The target lies between "\r" and "\n": the "\n" is the next character.
    if (fseeko(s.file, target, SEEK_SET) != 0) return false;
    --count;
  } else if (reached < target) {
    // Beyond the end of the file: the gap counts one character per byte.
    if (fseeko(s.file, target, SEEK_SET) != 0) return false;
    count += target - reached;
  }
  s.position = count;
  s.positionKnown = true;
  return true;
}

// Places the file at the given text position.
bool moveTo(TextStream& s, int64_t target) {
  if (!s.positionKnown || target < s.position) {
    if (fseeko(s.file, 0, SEEK_SET) != 0) return false;
    s.position = 0;
    s.positionKnown = true;
  }
  clearerr(s.file);
  while (s.position < target && readTextChar(s.file) != EOF) ++s.position;
  if (ferror(s.file)) return false;
  if (s.position < target) {
    // Past the end, as a plain file allows: a later write leaves a gap.
    if (fseeko(s.file, static_cast<off_t>(target - s.position), SEEK_CUR) != 0) return false;
    s.position = target;
  }
  return true;
}

ssize_t textRead(void* cookie, char* buffer, size_t size) {
  TextStream& s = *static_cast<TextStream*>(cookie);
  if (!syncPosition(s)) return -1;
  clearerr(s.file);
  size_t n = 0;
  while (n < size) {
    const int c = readTextChar(s.file);
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
  }
  if (n == 0 && ferror(s.file)) return -1;
  s.position += static_cast<int64_t>(n);
  return static_cast<ssize_t>(n);
}

ssize_t textWrite(void* cookie, const char* buffer, size_t size) {
  TextStream& s = *static_cast<TextStream*>(cookie);
  // A seek is what lets a stream change from reading to writing.
  if (!syncPosition(s) || fseeko(s.file, 0, SEEK_CUR) != 0) return -1;
  const size_t written = fwrite(buffer, 1, size, s.file);
  // The data must reach the file now: the outer stream has been flushed.
  const bool flushed = fflush(s.file) == 0;
  s.positionKnown = false;
  if (written == 0 && size > 0) return -1;
  return flushed ? static_cast<ssize_t>(written) : -1;
}

int textSeek(void* cookie, off64_t* offset, int whence) {
  TextStream& s = *static_cast<TextStream*>(cookie);
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    if (!syncPosition(s)) return -1;
    base = s.position;
  } else if (whence == SEEK_END) {
    // The text length: read on from here to the end.
    if (!syncPosition(s)) return -1;
    clearerr(s.file);
    while (readTextChar(s.file) != EOF) ++s.position;
    if (ferror(s.file)) return -1;
    base = s.position;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  const int64_t target = base + *offset;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (!moveTo(s, target)) return -1;
  *offset = target;
  return 0;
}

int textClose(void* cookie) {
  TextStream* s = static_cast<TextStream*>(cookie);
  const int result = fclose(s->file);
  delete s;
  return result;
}

}  // namespace

FILE* w32fopen(const char* path, const char* mode) {
  if (!path || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string mapped = w32MapPath(path);
  FILE* file = std::fopen(mapped.c_str(), mode);
  if (!file) return nullptr;
  const bool reads = mode[0] == 'r' || std::strchr(mode, '+') != nullptr;
  const bool binary = std::strchr(mode, 'b') != nullptr;
  if (!reads || binary) return file;

  TextStream* stream = new TextStream;
  stream->file = file;
  if (mode[0] == 'a') stream->positionKnown = false;
  const cookie_io_functions_t functions = {textRead, textWrite, textSeek, textClose};
  FILE* text = fopencookie(stream, mode, functions);
  if (!text) {
    const int reason = errno;
    std::fclose(file);
    delete stream;
    errno = reason;
    return nullptr;
  }
  return text;
}

// ---- Replacement files and real locations ----------------------------------------

FILE* w32CreateReplacementFile(const char* path, std::string& newPath) {
  if (!path || !*path) {
    errno = EINVAL;
    return nullptr;
  }
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return nullptr;
    std::string candidate = std::string(path) + ".tmp";
    for (unsigned char byte : random) candidate += kLetters[byte % (sizeof kLetters - 1)];
    const int fd = open(w32MapPath(candidate.c_str()).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
      const int reason = errno;
      close(fd);
      unlink(w32MapPath(candidate.c_str()).c_str());
      errno = reason;
      return nullptr;
    }
    newPath = candidate;
    return file;
  }
  errno = EEXIST;
  return nullptr;
}

bool w32LiesInside(const char* path, const char* folder) {
  if (!path || !*path || !folder || !*folder) return false;
  char* realPath = realpath(w32MapPath(path).c_str(), nullptr);
  char* realFolder = realpath(w32MapPath(folder).c_str(), nullptr);
  bool inside = false;
  if (realPath && realFolder) {
    const std::string child = realPath;
    std::string parent = realFolder;
    if (parent.back() != '/') parent += '/';
    inside = child == realFolder || child.compare(0, parent.size(), parent) == 0;
  }
  free(realPath);
  free(realFolder);
  return inside;
}

// ---- Folders ----------------------------------------------------------------

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  std::vector<char> cwd(256);
  while (!getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) return 0;
    cwd.resize(cwd.size() * 2);
  }
  const size_t length = std::strlen(cwd.data());
  if (!buffer || length + 1 > size) return 0;
  std::memcpy(buffer, cwd.data(), length + 1);
  return static_cast<DWORD>(length);
}

BOOL SetCurrentDirectoryA(const char* path) {
  if (!path || !*path) return FALSE;
  return chdir(w32MapPath(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryA(const char* path, void* securityAttributes) {
  if (!path || !*path) return FALSE;
  std::string mapped = w32MapPath(path);
  while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
  return mkdir(mapped.c_str(), 0755) == 0 ? TRUE : FALSE;
}
