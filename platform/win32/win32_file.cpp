#include "platform/win32/win32_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/win32_log.h"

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

// Sets errno for an entry that is not a regular file; false for a regular one.
bool refusedAsIrregular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return false;
  errno = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
  return true;
}

// The stream, in mode, of a descriptor opened without blocking, once its
// own file is known to be a regular one, whatever the path pointed to a
// moment before; with emptyOwnFile, also one that has no other name (no
// hard link), then emptied. Otherwise the descriptor is closed and null
// returned, with errno set (EMLINK for a file with another name).
FILE* streamOfRegularFile(int fd, const char* mode, bool emptyOwnFile) {
  struct stat info {};
  const int flags = fcntl(fd, F_GETFL);
  FILE* file = nullptr;
  if (fstat(fd, &info) == 0 && !refusedAsIrregular(info)) {
    if (emptyOwnFile && info.st_nlink > 1) {
      errno = EMLINK;
    } else if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && (!emptyOwnFile || ftruncate(fd, 0) == 0)) {
      file = fdopen(fd, mode);
    }
  }
  if (!file) {
    const int reason = errno;
    close(fd);
    errno = reason;
  }
  return file;
}

// Opens an existing regular file for reading ("r", or "r+" for reading and
// writing, with any suffix). The open itself must not block, as it does on
// a named pipe without a writer.
FILE* openRegularFile(const std::string& mapped, const char* mode) {
  struct stat info {};
  if (stat(mapped.c_str(), &info) == 0 && refusedAsIrregular(info)) return nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  const int fd = open(mapped.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? nullptr : streamOfRegularFile(fd, mode, false);
}

}  // namespace

W32EntryKind w32EntryKind(const char* path) {
  struct stat info {};
  if (!path || !*path || stat(w32MapPath(path).c_str(), &info) != 0) return W32_ENTRY_MISSING;
  return S_ISREG(info.st_mode) ? W32_ENTRY_FILE : W32_ENTRY_OTHER;
}

namespace {

// A regular file without any write bit: the player made it read-only.
bool writeProtected(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0; }

}  // namespace

bool w32IsWriteProtected(const char* path) {
  struct stat info {};
  if (!path || !*path || stat(w32MapPath(path).c_str(), &info) != 0) return false;
  return writeProtected(info);
}

namespace {

// The stream a caller of w32fopen gets for a file opened with mode: the
// file's own, or a text-mode stream over it (which then owns it).
FILE* inMode(FILE* file, const char* mode) {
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

}  // namespace

FILE* w32fopen(const char* path, const char* mode) {
  if (!path || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string mapped = w32MapPath(path);
  FILE* file = mode[0] == 'r' ? openRegularFile(mapped, mode) : std::fopen(mapped.c_str(), mode);
  return file ? inMode(file, mode) : nullptr;
}

FILE* w32fopenNoLink(const char* path, const char* mode) {
  if (!path || !*path || !mode || mode[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  // Not emptied on open (O_TRUNC): only once it is known to be a file of
  // its own.
  const int fd = open(w32MapPath(path).c_str(),
                      (update ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  FILE* file = fd < 0 ? nullptr : streamOfRegularFile(fd, mode, true);
  return file ? inMode(file, mode) : nullptr;
}

// ---- Replacement files and real locations ----------------------------------------

namespace {

const char kReplacementLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A replacement file's name: the name of the file it replaces, this mark
// and random letters or digits. Nobody names a file of their own so, and
// only a name of exactly this form is ever removed as a left-over.
const char kReplacementMark[] = ".~mvnew-";
const size_t kReplacementRandomLength = 12;

// The folder part of a host path: "." without one, "/" for the root.
std::string folderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Whether name is that of a replacement file, for any file: a name, the
// mark and the random part.
bool isReplacementName(const char* name) {
  const size_t length = std::strlen(name);
  const size_t markLength = sizeof kReplacementMark - 1;
  if (length <= markLength + kReplacementRandomLength) return false;
  const char* random = name + length - kReplacementRandomLength;
  if (std::memcmp(random - markLength, kReplacementMark, markLength) != 0) return false;
  for (const char* c = random; *c; ++c) {
    if (!std::strchr(kReplacementLetters, *c)) return false;
  }
  return true;
}

// Whether two stat records are of one file.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file without any write bit: the player made it read-only, and
// it is never replaced, by whoever runs the game (root too, whom the bits
// do not stop). errno EACCES when so.
bool refusedAsWriteProtected(const struct stat& info) {
  if (!writeProtected(info)) return false;
  errno = EACCES;
  return true;
}

// Removes the replacement files an earlier run left behind in the folder of
// path (it ended between making one and putting it in place), whatever file
// each was to replace: a screenshot's or a level picture's, whose next name
// differs, as well as path's own. Only regular files (never a link, a
// folder or a pipe someone put there), only in that folder, and only those
// no process holds: a replacement file is locked from before its name
// appears until it is in place or removed (flock), so one being written
// now, by this process or another, stays. The lock taken here on a
// candidate proves nobody writes it; the name must still lead to the very
// file locked (not one put in its place meanwhile) when it is removed.
// Each removal is logged.
void removeLeftReplacements(const char* path) {
  const std::string given(path);
  const size_t cut = given.find_last_of("\\/");
  const std::string shownFolder = cut == std::string::npos ? std::string() : given.substr(0, cut + 1);
  DIR* dir = opendir(folderOf(w32MapPath((given + kReplacementMark).c_str())).c_str());
  if (!dir) return;
  const int folder = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!isReplacementName(entry->d_name)) continue;
    const int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked {};
    struct stat named {};
    if (fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(locked, named) &&
        unlinkat(folder, entry->d_name, 0) == 0) {
      w32Log("Removed %s%s: a new file an earlier run left unfinished", shownFolder.c_str(), entry->d_name);
    }
    close(fd);
  }
  closedir(dir);
}

// Locks a new file: true when it is locked, or when the file system has no
// such locks (no clean-up can lock, and so remove, anything there either);
// false when another process holds it.
bool lockNewFile(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// A new file at hostPath, open for reading and writing and locked (flock)
// before any other process can see it under that name, so that no
// clean-up of left-overs can ever take it for one: it is made without a
// name (O_TMPFILE), locked, and then given its name, which must not exist
// (linkat). Where the file system cannot make a file without a name, it is
// made under its name (O_CREAT | O_EXCL | O_NOFOLLOW) and locked at once;
// a clean-up may take it in that moment, which shows after the lock as a
// name that no longer leads to the file: it is then given up (EEXIST, so
// that the caller tries another name). Where the file system has no such
// locks the file stays unlocked, as no clean-up can take it there. -1 with
// errno set otherwise.
int createLockedFile(const std::string& hostPath, mode_t mode) {
  const int unnamed = open(folderOf(hostPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
    if (lockNewFile(unnamed) &&
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hostPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return unnamed;
    }
    const int reason = errno;
    close(unnamed);
    if (reason == EEXIST) {
      errno = reason;
      return -1;
    }
    // No /proc to name it through: made under its name below.
  }
  const int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat locked {};
  struct stat named {};
  if (lockNewFile(fd) && fstat(fd, &locked) == 0 && lstat(hostPath.c_str(), &named) == 0 &&
      sameFile(locked, named)) {
    return fd;
  }
  // Taken by a clean-up, which removes it (or has): the name is not ours
  // to remove.
  close(fd);
  errno = EEXIST;
  return -1;
}

// Gives the new file the old one's owner and group where this process may
// (root, or the owner when the group is among its own); else the group
// alone where it may; else it keeps the process's, as any new file.
void keepOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
  fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Brings the folder of a host path to disk, so that a rename in it lasts.
bool syncFolderOf(const std::string& hostPath) {
  const int fd = open(folderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int reason = errno;
  close(fd);
  errno = reason;
  return synced;
}

// The step a test asked to fail next (w32FailNextReplacementStep).
std::string& failingStep() {
  static std::string step;
  return step;
}

// True, once, with errno EIO, for the step a test asked to fail.
bool failsForTest(const char* step) {
  if (failingStep() != step) return false;
  failingStep().clear();
  errno = EIO;
  return true;
}

}  // namespace

FILE* w32CreateReplacementFile(const char* path, std::string& newPath) {
  if (!path || !*path) {
    errno = EINVAL;
    return nullptr;
  }
  struct stat info {};
  const bool replacing = stat(w32MapPath(path).c_str(), &info) == 0;
  if (replacing && (refusedAsIrregular(info) || refusedAsWriteProtected(info))) return nullptr;
  // Left-overs go first: on a full disk they may hold the room the new
  // file needs.
  removeLeftReplacements(path);
  const int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    unsigned char random[kReplacementRandomLength];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return nullptr;
    std::string candidate = std::string(path) + kReplacementMark;
    for (unsigned char byte : random) candidate += kReplacementLetters[byte % (sizeof kReplacementLetters - 1)];
    // A file that replaces another keeps its permission bits; until they
    // are set it is open to its owner only. A new file is made as any is.
    // Locked until it is in place or removed: that marks it as being
    // written.
    const int fd = createLockedFile(w32MapPath(candidate.c_str()), replacing ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    if (replacing) {
      // The owner first: a change of owner may clear mode bits.
      keepOwner(fd, info);
      // Where the bits cannot be set (a file system without them), the
      // file stays its owner's only: never more open than the old one.
      fchmod(fd, info.st_mode & 0777);
    }
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
      const int reason = errno;
      unlink(w32MapPath(candidate.c_str()).c_str());
      close(fd);
      errno = reason;
      return nullptr;
    }
    newPath = candidate;
    return file;
  }
  errno = EEXIST;
  return nullptr;
}

bool w32ReplaceWithFile(FILE* file, const std::string& newPath, const char* path, const char** failedStep) {
  const char* failed = nullptr;
  int reason = 0;
  const auto fail = [&](const char* step) {
    if (failed) return;
    failed = step;
    reason = errno != 0 ? errno : EIO;
  };
  errno = 0;
  if (!file || !path || !*path) {
    errno = EINVAL;
    fail("write");
  } else if (std::ferror(file)) {
    fail("write");
  } else if (failsForTest("flush") || std::fflush(file) != 0) {
    fail("flush");
  } else if (failsForTest("sync") || fsync(fileno(file)) != 0) {
    fail("sync");
  }
  // The lock that marks the file as being written is held until it is in
  // place or removed, beyond the stream's close (a descriptor of its own),
  // so that no clean-up takes it for a left-over in between.
  const int held = file ? dup(fileno(file)) : -1;
  // fclose releases the stream whatever it returns.
  if (file && (std::fclose(file) != 0 || failsForTest("close"))) fail("close");
  const std::string from = w32MapPath(newPath.c_str());
  const std::string to = failed ? std::string() : w32MapPath(path);
  // The player may have made the old file read-only while the new one was
  // written: looked at again right before the rename.
  struct stat old {};
  const bool writeProtected = !failed && stat(to.c_str(), &old) == 0 && refusedAsWriteProtected(old);
  if (!failed && (writeProtected || failsForTest("rename") || std::rename(from.c_str(), to.c_str()) != 0)) {
    fail("rename");
  }
  if (failed && !from.empty()) unlink(from.c_str());
  if (held >= 0) close(held);
  if (failed) {
    if (failedStep) *failedStep = failed;
    errno = reason;
    return false;
  }
  const bool synced = !failsForTest("folder sync") && syncFolderOf(to);
  if (failedStep) *failedStep = synced ? nullptr : "folder sync";
  return true;
}

void w32DiscardReplacementFile(FILE* file, const std::string& newPath) {
  const int reason = errno;
  // Removed while the stream still holds its lock, so no clean-up of
  // another process takes the name meanwhile.
  if (!newPath.empty()) unlink(w32MapPath(newPath.c_str()).c_str());
  if (file) std::fclose(file);
  errno = reason;
}

void w32FailNextReplacementStep(const char* step) { failingStep() = step ? step : ""; }

namespace {

// Whether the host path's real location is the host folder's or below it.
bool realLocationInside(const std::string& hostPath, const std::string& hostFolder) {
  char* realPath = realpath(hostPath.c_str(), nullptr);
  char* realFolder = realpath(hostFolder.c_str(), nullptr);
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

}  // namespace

bool w32LiesInside(const char* path, const char* folder) {
  if (!path || !*path || !folder || !*folder) return false;
  return realLocationInside(w32MapPath(path), w32MapPath(folder));
}

bool w32StaysInside(const char* path, const char* folder) {
  if (!path || !*path || !folder || !*folder) return false;
  std::string existing = w32MapPath(path);
  // Components that do not exist yet are taken off the end; none of them
  // may climb out again.
  for (;;) {
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    struct stat info {};
    if (lstat(existing.c_str(), &info) == 0) break;
    if (errno != ENOENT) return false;
    const size_t slash = existing.rfind('/');
    const std::string last = slash == std::string::npos ? existing : existing.substr(slash + 1);
    if (last == "..") return false;
    if (slash == std::string::npos) {
      existing = ".";
    } else {
      existing.erase(slash == 0 ? 1 : slash);
    }
  }
  return realLocationInside(existing, w32MapPath(folder));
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

// ---- Files under a free name ----------------------------------------------------

std::string w32CreateUnderFreeName(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return std::string();
  }
  const std::string given(path);
  // The number goes before the extension of the file's own name.
  const size_t slash = given.find_last_of("\\/");
  const size_t dot = given.rfind('.');
  const size_t numberAt = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : given.size();
  const int kMostNames = 10000;
  for (int number = 1; number <= kMostNames; ++number) {
    const std::string candidate =
        number == 1 ? given : given.substr(0, numberAt) + "_" + std::to_string(number) + given.substr(numberAt);
    const int fd = open(w32MapPath(candidate.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
    if (fd >= 0) {
      // Under a file mask that takes the owner's write bit, the empty file
      // would count as one the player made read-only, and the picture
      // could not replace it.
      struct stat made {};
      if (fstat(fd, &made) == 0 && (made.st_mode & S_IWUSR) == 0) fchmod(fd, (made.st_mode & 07777) | S_IWUSR);
      close(fd);
      return candidate;
    }
    if (errno != EEXIST) return std::string();
  }
  errno = EEXIST;
  return std::string();
}

void w32RemoveIfEmpty(const char* path) {
  if (!path || !*path) return;
  const std::string mapped = w32MapPath(path);
  struct stat info {};
  if (lstat(mapped.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) unlink(mapped.c_str());
}
