/*
 * Implements the two file classes over C runtime streams: a stream comes from w32fopen in Open or
 * from w32CreateReplacementFile in OpenReplacement, and handle and isOpen are set and cleared
 * together to mark an attached file. A replacement is written in a fixed order: OpenReplacement
 * records both paths, the caller writes, then FinishReplacement detaches the stream and renames;
 * Close discards a replacement that was never finished. Both listing calls share one helper that
 * searches the folder joined to the pattern and can sort by creation time. MvAnsiFile adds line
 * reads and line writes that are flushed one by one.
 */
#include "core/MvFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/mvRuntime.h"
#include "platform/win32/win32_file.h"

// ---- MvFileDevice ----------------------------------------------------------

MvFileDevice::MvFileDevice() : handle(nullptr), isOpen(false) {}

MvFileDevice::~MvFileDevice() { Close(); }

bool MvFileDevice::Close() {
  if (!handle) return false;
  // The member is cleared before the stream is closed, so a second Close, such as the one in the
  // destructor, returns false at once.
  FILE* closing = handle;
  handle = nullptr;
  isOpen = false;
  // An unfinished replacement is discarded rather than closed, and both paths are cleared so a
  // later Open starts fresh; this case reports false.
  if (!replacementPath.empty()) {
    w32DiscardReplacementFile(closing, replacementPath);
    replacedPath.clear();
    replacementPath.clear();
    return false;
  }
  return std::fclose(closing) == 0;
}

bool MvFileDevice::IsValid() const { return handle != nullptr && isOpen; }

bool MvFileDevice::RefusedAsIrregular(const char* path) {
  if (!path || w32EntryKind(path) != W32_ENTRY_OTHER) return false;
  mvLogPrintf("ERROR: %s is not a regular file: it is neither read nor replaced", path);
  return true;
}

bool MvFileDevice::RefusedAsWriteProtected(const char* path) {
  if (!path || !w32IsWriteProtected(path)) return false;
  mvLogPrintf("ERROR: %s is read-only: it is not replaced", path);
  return true;
}

bool MvFileDevice::OpenReplacement(const char* path, std::string& newPath) {
  // The refusals run only after the attached-handle and null checks, so a log line is written only
  // for a real attempt on an irregular or write-protected target.
  if (handle || !path || RefusedAsIrregular(path) || RefusedAsWriteProtected(path)) return false;
  handle = w32CreateReplacementFile(path, newPath);
  if (!handle) return false;
  isOpen = true;
  replacedPath = path;
  replacementPath = newPath;
  // From here on, GetFullPath names the new file, not the one it will replace.
  SetFullPath(newPath.c_str());
  return true;
}

bool MvFileDevice::FinishReplacement(bool complete) {
  if (!handle || replacementPath.empty()) return false;
  if (!complete) {
    Close();
    return false;
  }
  // The stream and paths are detached before the rename is attempted, so the object holds nothing
  // afterwards whether it succeeds or fails; local copies keep the names for the log.
  FILE* file = handle;
  const std::string target = replacedPath;
  const std::string temporary = replacementPath;
  handle = nullptr;
  isOpen = false;
  replacedPath.clear();
  replacementPath.clear();
  const char* failedStep = nullptr;
  const bool replaced = w32ReplaceWithFile(file, temporary, target.c_str(), &failedStep);
  if (!replaced) {
    mvLogPrintf("ERROR: Cannot replace %s: the %s failed (%s); the old file is kept", target.c_str(), failedStep,
                std::strerror(errno));
  } else if (failedStep) {
    mvLogPrintf("WARNING: %s was replaced, but the %s failed (%s): a power cut may still undo it", target.c_str(),
                failedStep, std::strerror(errno));
  }
  return replaced;
}

bool MvFileDevice::GetPos(int64_t& position) const {
  if (!IsValid()) return false;
  const off_t at = ftello(handle);
  if (at < 0) return false;
  position = static_cast<int64_t>(at);
  return true;
}

bool MvFileDevice::SetPos(int64_t position) {
  if (!IsValid()) return false;
  return fseeko(handle, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool MvFileDevice::Skip(int64_t n) {
  int64_t at = 0;
  if (!GetPos(at)) return false;
  // For example, at position 100 with n = -40 this seeks to 60.
  return SetPos(at + n);
}

bool MvFileDevice::Exists(const char* path) {
  if (!path) return false;
  FILE* probe = w32fopen(path, "r+");
  if (!probe) return false;
  std::fclose(probe);
  return true;
}

void MvFileDevice::SetFullPath(const char* path) {
  if (!path) path = "";
  // "C:\cfg.ini" and "/x" are kept as given; "cfg\a.ini" with working folder "D:\game" becomes
  // "D:\game\cfg\a.ini".
  if (std::strchr(path, ':') || path[0] == '/') {
    fullPath = path;
    return;
  }
  std::vector<char> folder(4096, '\0');
  const uint32_t length = mvGetCurrentDirectory(static_cast<uint32_t>(folder.size()), folder.data());
  fullPath.assign(folder.data(), length);
  fullPath += "\\";
  fullPath += path;
}

std::string MvFileDevice::GetPermissions(uint32_t flags) {
  std::string mode;
  // Read-only wins over every other flag: READONLY|READWRITE gives "r".
  if (flags & MVFILE_READONLY) {
    mode = "r";
    if (flags & MVFILE_BINARY) mode += "b";
    return mode;
  }
  // The other flags are appended in a fixed order, so READWRITE|CREATE|BINARY gives "r+w+b".
  if (flags & MVFILE_READWRITE) mode += "r+";
  if (flags & MVFILE_CREATE) mode += "w+";
  if (flags & MVFILE_APPEND) mode += "a+";
  if (flags & MVFILE_BINARY) mode += "b";
  return mode;
}

// ---- File and folder lists -------------------------------------------------

namespace {

struct ListedEntry {
  MvStringT<char> name;
  SYSTEMTIME created;
};

// Newest first by calendar fields down to the second; milliseconds and the
// day of the week do not count.
bool SortFileListByDateCallback(const ListedEntry& a, const ListedEntry& b) {
  const WORD ka[] = {a.created.wYear, a.created.wMonth,  a.created.wDay,
                     a.created.wHour, a.created.wMinute, a.created.wSecond};
  const WORD kb[] = {b.created.wYear, b.created.wMonth,  b.created.wDay,
                     b.created.wHour, b.created.wMinute, b.created.wSecond};
  // Fields are compared from the year down; entries equal to the second compare equal, so
  // stable_sort keeps their search order.
  for (int i = 0; i < 6; ++i) {
    if (ka[i] != kb[i]) return ka[i] > kb[i];
  }
  return false;
}

void ListFolder(const MvStringT<char>& pattern, const MvStringT<char>& folder,
                TDArray<MvStringT<char>>& out, EFileOrder order, bool foldersOnly) {
  // The folder goes in front of the pattern rather than becoming the working
  // folder, so a missing folder simply finds nothing.
  std::string search;
  // A separator is added only when the folder does not already end in one: "data" becomes "data\",
  // while "data/" stays as it is.
  if (folder.GetLength() > 0) {
    search = folder.c_str();
    const char last = search.back();
    if (last != '\\' && last != '/') search += "\\";
  }
  if (pattern.GetLength() > 0) search += pattern.c_str();

  std::vector<ListedEntry> entries;
  WIN32_FIND_DATAA found;
  HANDLE searchHandle = mvFindFirstFile(search.c_str(), &found);
  if (searchHandle) {
    do {
      if (foldersOnly && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      ListedEntry entry;
      entry.name = MvStringT<char>(found.cFileName);
      std::memset(&entry.created, 0, sizeof(entry.created));
      FileTimeToSystemTime(&found.ftCreationTime, &entry.created);
      entries.push_back(entry);
    } while (FindNextFileA(searchHandle, &found));
    FindClose(searchHandle);
  }
  if (order == eFileOrderDate) {
    std::stable_sort(entries.begin(), entries.end(), SortFileListByDateCallback);
  }
  // out is replaced only after the search, so a folder that cannot be searched leaves it empty.
  out.RemoveAll();
  for (const ListedEntry& entry : entries) out.Add(entry.name);
  out.Compact();
}

}  // namespace

void MvFileDevice::GetFileList(const MvStringT<char>& pattern, const MvStringT<char>& folder,
                               TDArray<MvStringT<char>>& out, EFileOrder order) {
  ListFolder(pattern, folder, out, order, false);
}

void MvFileDevice::GetFolderList(const MvStringT<char>& pattern, const MvStringT<char>& folder,
                                 TDArray<MvStringT<char>>& out, EFileOrder order) {
  ListFolder(pattern, folder, out, order, true);
}

// ---- MvAnsiFile ------------------------------------------------------------

MvAnsiFile::MvAnsiFile() {}

MvAnsiFile::MvAnsiFile(const char* path, uint32_t flags) { Open(path, flags); }

bool MvAnsiFile::Open(const char* path, uint32_t flags) {
  if (handle || !path) return false;
  const std::string mode = GetPermissions(flags);
  // Only the read modes ("r", "r+") check for irregular entries; "w+" and "a+" open without that
  // check.
  if (mode[0] == 'r' && RefusedAsIrregular(path)) return false;
  handle = w32fopen(path, mode.c_str());
  if (!handle) return false;
  isOpen = true;
  SetFullPath(path);
  return true;
}

bool MvAnsiFile::ReadLine(char* buffer, int n) {
  if (!IsValid() || !buffer || n <= 0) return false;
  // Clearing first means a failed read leaves an empty string in buffer.
  std::memset(buffer, 0, static_cast<size_t>(n));
  return std::fgets(buffer, n, handle) != nullptr;
}

bool MvAnsiFile::WriteLine(const char* text) {
  if (!IsValid() || !text) return false;
  const size_t length = std::strlen(text);
  const size_t written = std::fwrite(text, 1, length, handle);
  const bool newline = std::fputc('\n', handle) != EOF;
  // Each line reaches the file at once, so nothing is lost when the process
  // ends abruptly; a full disk shows here.
  const bool flushed = std::fflush(handle) == 0;
  // The newline and the flush are attempted even after a short fwrite; success needs all three to
  // succeed.
  return newline && written == length && flushed;
}

bool MvAnsiFile::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool written = VPrintf(format, args);
  va_end(args);
  return written;
}

bool MvAnsiFile::VPrintf(const char* format, va_list args) {
  if (!IsValid() || !format) return false;
  char line[kLineBufferSize];
  line[0] = '\0';
  // vsnprintf cuts longer output to kLineBufferSize - 1 characters; the explicit terminator guards
  // the last byte either way.
  std::vsnprintf(line, sizeof(line), format, args);
  line[kLineBufferSize - 1] = '\0';
  return WriteLine(line);
}
