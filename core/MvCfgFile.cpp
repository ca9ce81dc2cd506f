#include "core/MvCfgFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mvRuntime.h"
#include "platform/win32/win32_file.h"

namespace {

// The text the core runtime writes into a configuration file it creates.
// A row ending in "\n" leaves an empty line after it.
const char* const kDefaultRows[] = {
    "[Engine]",
    "Safe=0\n",
    "[Render]",
    "Device=DxRender",
    "UseWBuffer=1",
    "UseZBuffer=0",
    "DepthBufferBitDepth=16\n",
    "[Display]",
    "WindowWidth=1024",
    "WindowHeight=768",
    "StartFullScreen=0",
    "ScreenWidth=800",
    "ScreenHeight=600\n",
    "[App]",
    "Launch=",
    "Title=Hello World",
    "Parser=",
    "MouseSpeedX=50",
    "MouseSpeedY=50",
    // Media-relative, as every name the engine reads below the media folder.
    "DefaultFont=Fonts\\fontVanilla.tga",
};

const uint32_t kCreateFlags = 0x1000010;  // "w+"

// The most bytes a configuration file may hold. The game's largest takes
// some 7 KB (a few dozen sections of lines of at most 259 characters);
// 1 MiB holds thousands of such sections. Every lookup in a file opened for
// writing rescans it from the top, dozens of them at the start: a file of
// absurd size (a sparse one claims any size without taking room on disk)
// would hold the start up for minutes, so it is refused instead.
const int64_t kMaxConfigFileBytes = 1024 * 1024;

// Copies length characters of text into out of size bytes, cut to fit and
// always terminated (size > 0).
void CopyBounded(char* out, size_t size, const char* text, size_t length) {
  const size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

bool IsComment(const char* line) { return line[0] == '#'; }

// "[", "]" and the name on a line exactly two characters longer than the
// name (three with the line end that was removed).
bool IsSectionHeader(const char* line, const char* section) {
  if (IsComment(line)) return false;
  if (!std::strchr(line, '[') || !std::strchr(line, ']') || !std::strstr(line, section)) return false;
  return std::strlen(line) == std::strlen(section) + 2;
}

// The line contains key followed by "=", and its first "=" stands right
// after the first strlen(key) characters.
bool IsKeyLine(const char* line, const char* key) {
  if (IsComment(line)) return false;
  const char* firstEquals = std::strchr(line, '=');
  const size_t keyLength = std::strlen(key);
  if (!firstEquals || static_cast<size_t>(firstEquals - line) != keyLength) return false;
  for (const char* at = std::strstr(line, key); at; at = std::strstr(at + 1, key)) {
    if (at[keyLength] == '=') return true;
  }
  return false;
}

// Not a comment, and key occurs before the first "=".
bool IsFloatKeyLine(const char* line, const char* key) {
  if (IsComment(line)) return false;
  const char* at = std::strstr(line, key);
  const char* firstEquals = std::strchr(line, '=');
  return at && firstEquals && at < firstEquals;
}

// The value of a key line: after the first run of "=", up to the next "="
// or the end. Returns its length and sets start.
size_t ValueSpan(const char* line, const char** start) {
  const char* value = std::strchr(line, '=');
  if (!value) value = line + std::strlen(line);
  while (*value == '=') ++value;
  *start = value;
  return std::strcspn(value, "=");
}

MvStringT<char> MakeString(const char* text, size_t length) {
  // Values are read into line buffers of kLineSize characters.
  char copy[MvCfgFile::kLineSize];
  const size_t n = length < sizeof copy - 1 ? length : sizeof copy - 1;
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  return MvStringT<char>(copy);
}

// Conversions as the runtime's decimal and "%f" readings give them: the
// leading number, 0 when there is none.
int IntOrZero(const char* text) {
  int value = 0;
  mvParseInt(text, value);
  return value;
}

float FloatOrZero(const char* text) {
  float value = 0.0f;
  mvParseFloat(text, value);
  return value;
}

// The items of a list value split at commas outside parentheses; false when
// there are more than max items. With max 1 the whole text is the one item.
bool SplitList(const MvStringT<char>& text, unsigned int max, std::vector<MvStringT<char>>& items) {
  items.clear();
  if (max == 1) {
    items.push_back(text);
    return true;
  }
  const int commas = text.NumOccurOutsideBrackets(',');
  if (static_cast<unsigned int>(commas) >= max) return false;
  int start = 0;
  for (int i = 0; i <= commas; ++i) {
    int end = text.FindNextCommaOutsideBrackets(start);
    if (end < 0) end = text.GetLength();
    MvStringT<char> item;
    text.SubString(item, start, end - 1);
    items.push_back(item);
    start = end + 1;
  }
  return true;
}

// The section and key-line scan of FindKeyLine over lines handed out by
// next (null at the end); the key line is left in line.
template <class NextLine>
bool ScanKeyLine(const char* section, const char* key, char* line, NextLine next) {
  bool inSection = false;
  while (const char* text = next()) {
    if (!inSection) {
      inSection = IsSectionHeader(text, section);
    } else if (std::strchr(text, '[')) {
      // Ends the section; a later header of the same name opens it again.
      inSection = false;
    } else if (IsKeyLine(text, key)) {
      if (text != line) std::strcpy(line, text);
      return true;
    }
  }
  return false;
}

// The float scan of FindFloatLine over lines handed out by next.
template <class NextLine>
bool ScanFloatLine(const char* section, const char* key, MvStringT<char>& value, NextLine next) {
  bool afterHeader = false;
  while (const char* text = next()) {
    if (!afterHeader) {
      afterHeader = IsSectionHeader(text, section);
    } else if (IsFloatKeyLine(text, key)) {
      const char* start = nullptr;
      const size_t length = ValueSpan(text, &start);
      if (length > 0) {
        value = MakeString(start, length);
        return true;
      }
    }
  }
  return false;
}

// ---- Read cache of read-only files -------------------------------------------
//
// Spawning an object runs dozens of lookups over the same object files, each
// a scan from the top; reading the lines once per version of the file, with
// an index of where each section's headers stand, makes those scans cheap.
// An entry is used only while the file keeps the identity, size and change
// times it had when its lines were read.

using CachedLineList = std::shared_ptr<const MvCfgLines>;

struct CachedText {
  struct stat info {};
  // The file's times were older than the read by more than kRacyWindowNs,
  // so any later change shows in them.
  bool trusted = false;
  CachedLineList lines;
};

// File times advance in clock ticks: a change within the tick of the one
// already seen may keep the same times. An entry read that soon after the
// file's last change is read again on every use until the file is older.
const int64_t kRacyWindowNs = 100 * 1000000LL;
const size_t kMaxCachedFiles = 256;

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Keyed by device and inode: the file the stream reads, however its path
// was spelt and even after another file took its name.
using CacheKey = std::pair<uint64_t, uint64_t>;

std::map<CacheKey, CachedText>& Cache() {
  static std::map<CacheKey, CachedText> cache;
  return cache;
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size &&
         Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) && Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

}  // namespace

// The lines of a read-only file and where the scans of FindKeyLine and
// FindFloatLine would stop, so that a lookup visits only its section's
// lines and answers exactly as the scan from the top does.
struct MvCfgLines {
  MvCfgLines() = default;
  // The index holds views into the lines: never copied.
  MvCfgLines(const MvCfgLines&) = delete;
  MvCfgLines& operator=(const MvCfgLines&) = delete;

  std::vector<std::string> lines;
  // Entry i is the first line from i on that contains "[" (the line count
  // when there is none); one entry more than there are lines.
  std::vector<size_t> nextBracket;
  // Where line i has its first "=" (npos without one): IsKeyLine holds only
  // where it stands right after the key.
  std::vector<size_t> firstEquals;
  // Per section name, in file order, the lines that are a header of it
  // (IsSectionHeader). A header of name S is a line two characters longer
  // than S that holds S, so S starts at its first, second or third
  // character: each line is filed under those three names. The names are
  // views into the lines, which never change once read.
  std::unordered_map<std::string_view, std::vector<size_t>> headers;

  void Index() {
    const size_t count = lines.size();
    firstEquals.resize(count);
    for (size_t i = 0; i < count; ++i) firstEquals[i] = lines[i].find('=');
    nextBracket.assign(count + 1, count);
    for (size_t i = count; i-- > 0;) {
      nextBracket[i] = lines[i].find('[') != std::string::npos ? i : nextBracket[i + 1];
    }
    for (size_t i = 0; i < count; ++i) {
      const std::string& line = lines[i];
      if (line.size() < 2 || IsComment(line.c_str()) || line.find('[') == std::string::npos ||
          line.find(']') == std::string::npos) {
        continue;
      }
      for (size_t start = 0; start <= 2; ++start) {
        std::vector<size_t>& list = headers[std::string_view(line).substr(start, line.size() - 2)];
        if (list.empty() || list.back() != i) list.push_back(i);
      }
    }
  }

  // ScanKeyLine over the lines: a section runs from a header to the next
  // line holding "[", which closes it without being taken as a header.
  bool FindKeyLine(const char* section, const char* key, char* line) const {
    const auto found = headers.find(std::string_view(section));
    if (found == headers.end()) return false;
    const size_t keyLength = std::strlen(key);
    size_t from = 0;
    for (const size_t header : found->second) {
      if (header < from) continue;
      const size_t end = nextBracket[header + 1];
      for (size_t i = header + 1; i < end; ++i) {
        if (firstEquals[i] == keyLength && IsKeyLine(lines[i].c_str(), key)) {
          std::strcpy(line, lines[i].c_str());
          return true;
        }
      }
      from = end + 1;
    }
    return false;
  }

  // ScanFloatLine over the lines: from the section's first header to the
  // end of the file.
  bool FindFloatLine(const char* section, const char* key, MvStringT<char>& value) const {
    const auto found = headers.find(std::string_view(section));
    if (found == headers.end()) return false;
    for (size_t i = found->second.front() + 1; i < lines.size(); ++i) {
      if (!IsFloatKeyLine(lines[i].c_str(), key)) continue;
      const char* start = nullptr;
      const size_t length = ValueSpan(lines[i].c_str(), &start);
      if (length > 0) {
        value = MakeString(start, length);
        return true;
      }
    }
    return false;
  }
};

MvCfgFile::MvCfgFile() {}

MvCfgFile::MvCfgFile(const char* path) { Open(path, 0x1000001); }

MvCfgFile::~MvCfgFile() {
  if (cacheFd >= 0) close(cacheFd);
}

MvCfgFile::OpenResult MvCfgFile::OpenFound(const char* path, uint32_t flags) {
  const std::string mode = GetPermissions(flags);
  if (handle) Close();
  if (handle || isOpen || !path) return kOpenRefused;
  if (cacheFd >= 0) close(cacheFd);
  cacheFd = -1;
  batchLines.reset();
  // Neither read nor created over: a named pipe would block the start.
  if (RefusedAsIrregular(path)) return kOpenRefused;

  handle = w32fopen(path, mode.c_str());
  if (!handle) return kOpenFailed;
  // By its path: a text stream has no descriptor of its own.
  struct stat info {};
  if (stat(w32MapPath(path).c_str(), &info) == 0 && info.st_size > kMaxConfigFileBytes) {
    mvLogPrintf("ERROR: %s holds more than %lld bytes, more than a configuration file: it is not read", path,
                static_cast<long long>(kMaxConfigFileBytes));
    std::fclose(handle);
    handle = nullptr;
    return kOpenRefused;
  }
  isOpen = true;
  SetFullPath(path);
  // Only a read-only stream cannot change the file behind the cache.
  if (mode == "r" || mode == "rb") cacheFd = open(w32MapPath(path).c_str(), O_PATH | O_CLOEXEC);
  return kOpened;
}

bool MvCfgFile::OpenExisting(const char* path, uint32_t flags) { return OpenFound(path, flags) == kOpened; }

bool MvCfgFile::Open(const char* path, uint32_t flags) {
  const OpenResult result = OpenFound(path, flags);
  if (result != kOpenFailed) return result == kOpened;
  if (Exists(path)) return false;

  // A missing file is created with the default text and stays open.
  handle = w32fopen(path, GetPermissions(kCreateFlags).c_str());
  if (!handle) return false;
  isOpen = true;
  CreateDefault();
  SetFullPath(path);
  return true;
}

bool MvCfgFile::CreateDefault() {
  if (!IsValid()) return false;
  bool written = true;
  for (const char* row : kDefaultRows) written = WriteLine(row) && written;
  return written;
}

bool MvCfgFile::ReadCfgLine(char* line) {
  if (!ReadLine(line, kLineSize)) return false;
  // Files written on Windows may still carry "\r" before the line end.
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
  return true;
}

std::shared_ptr<const MvCfgLines> MvCfgFile::CachedLines() {
  if (cacheFd < 0 || !IsValid()) return nullptr;
  if (batchDepth > 0 && batchLines) return batchLines;
  // The clock is read before the file's times, so a change after this
  // moment cannot carry times older than now - kRacyWindowNs.
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct stat info {};
  if (fstat(cacheFd, &info) != 0) return nullptr;
  const CacheKey key(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    const auto found = Cache().find(key);
    if (found != Cache().end() && found->second.trusted && SameVersion(found->second.info, info)) {
      if (batchDepth > 0) batchLines = found->second.lines;
      return found->second.lines;
    }
  }

  // The lines exactly as a scan of the stream reads them.
  int64_t saved = 0;
  if (!GetPos(saved) || !SetPos(0)) return nullptr;
  auto lines = std::make_shared<MvCfgLines>();
  char line[kLineSize];
  while (ReadCfgLine(line)) lines->lines.emplace_back(line);
  SetPos(saved);
  lines->Index();

  CachedText entry;
  entry.info = info;
  const int64_t newest = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
  entry.trusted = newest + kRacyWindowNs < Nanoseconds(now);
  entry.lines = lines;
  if (batchDepth > 0) batchLines = lines;
  std::lock_guard<std::mutex> lock(CacheMutex());
  if (Cache().size() >= kMaxCachedFiles && !Cache().count(key)) Cache().clear();
  Cache()[key] = entry;
  return lines;
}

std::shared_ptr<const void> MvCfgFile::Version() { return CachedLines(); }

bool MvCfgFile::IsFileAt(const char* path) {
  if (cacheFd < 0 || !IsValid() || !path) return false;
  const std::string host = w32MapPath(path);
  struct stat named {};
  struct stat held {};
  if (host.empty() || stat(host.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
  if (fstat(cacheFd, &held) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
  return access(host.c_str(), R_OK) == 0;
}

bool MvCfgFile::FindKeyLine(const char* section, const char* key, char* line) {
  if (!IsValid() || !section || !key) return false;
  if (const CachedLineList lines = CachedLines()) return lines->FindKeyLine(section, key, line);
  int64_t saved = 0;
  if (!GetPos(saved) || !SetPos(0)) return false;
  const bool found =
      ScanKeyLine(section, key, line, [&]() -> const char* { return ReadCfgLine(line) ? line : nullptr; });
  SetPos(saved);
  return found;
}

bool MvCfgFile::FindFloatLine(const char* section, const char* key, MvStringT<char>& value) {
  if (!IsValid() || !section || !key) return false;
  if (const CachedLineList lines = CachedLines()) return lines->FindFloatLine(section, key, value);
  int64_t saved = 0;
  if (!GetPos(saved) || !SetPos(0)) return false;
  char line[kLineSize];
  const bool found =
      ScanFloatLine(section, key, value, [&]() -> const char* { return ReadCfgLine(line) ? line : nullptr; });
  SetPos(saved);
  return found;
}

bool MvCfgFile::HasValue(const char* section, const char* key) {
  char line[kLineSize];
  return FindKeyLine(section, key, line);
}

bool MvCfgFile::GetValue(char* value, size_t size, const char* section, const char* key) {
  if (!value || size == 0) return false;
  char line[kLineSize];
  if (!FindKeyLine(section, key, line)) return false;
  const char* start = nullptr;
  const size_t length = ValueSpan(line, &start);
  if (length == 0) return false;
  CopyBounded(value, size, start, length);
  return true;
}

bool MvCfgFile::GetValue(MvStringT<char>& value, const char* section, const char* key) {
  char line[kLineSize];
  if (!FindKeyLine(section, key, line)) return false;
  const char* start = nullptr;
  const size_t length = ValueSpan(line, &start);
  if (length == 0) return false;
  value = MakeString(start, length);
  return true;
}

bool MvCfgFile::GetValue(int& value, const char* section, const char* key) {
  MvStringT<char> text;
  if (!GetValue(text, section, key)) return false;
  value = IntOrZero(text.c_str());
  return true;
}

bool MvCfgFile::GetValue(float& value, const char* section, const char* key) {
  if (!HasValue(section, key)) return false;
  MvStringT<char> text;
  if (!FindFloatLine(section, key, text)) return false;
  value = FloatOrZero(text.c_str());
  return true;
}

bool MvCfgFile::GetNumValues(const char* section, const char* key, int& count) {
  MvStringT<char> text;
  if (!GetValue(text, section, key)) return false;
  count = text.NumOccurOutsideBrackets(',') + 1;
  return true;
}

bool MvCfgFile::GetValues(MvStringT<char>* values, unsigned int max, const char* section, const char* key) {
  MvStringT<char> text;
  if (!values || max == 0 || !GetValue(text, section, key)) return false;
  std::vector<MvStringT<char>> items;
  if (!SplitList(text, max, items)) return false;
  for (size_t i = 0; i < items.size(); ++i) values[i] = items[i];
  return true;
}

bool MvCfgFile::GetValues(int* values, unsigned int max, const char* section, const char* key) {
  MvStringT<char> text;
  if (!values || max == 0 || !GetValue(text, section, key)) return false;
  std::vector<MvStringT<char>> items;
  if (!SplitList(text, max, items)) return false;
  for (size_t i = 0; i < items.size(); ++i) values[i] = IntOrZero(items[i].c_str());
  return true;
}

namespace {

// The section name GetNextSection makes of a line, or false when the line
// names none: a line holding "[" and "]" that is no comment, without
// those characters.
bool SectionNameOf(char* line) {
  if (IsComment(line) || !std::strchr(line, '[') || !std::strchr(line, ']')) return false;
  mvStrStrip(line, '[');
  mvStrStrip(line, ']');
  return true;
}

}  // namespace

bool MvCfgFile::GetNextSection(char* name, size_t size) {
  if (!IsValid() || !name || size == 0) return false;
  char line[kLineSize];
  while (ReadCfgLine(line)) {
    if (!SectionNameOf(line)) continue;
    CopyBounded(name, size, line, std::strlen(line));
    return true;
  }
  return false;
}

bool MvCfgFile::GetSectionNames(std::vector<std::string>& names) {
  names.clear();
  const CachedLineList lines = CachedLines();
  if (!lines) return false;
  char line[kLineSize];
  for (const std::string& text : lines->lines) {
    // Every cached line was read into a buffer of kLineSize.
    CopyBounded(line, sizeof line, text.c_str(), text.size());
    if (SectionNameOf(line)) names.emplace_back(line);
  }
  return true;
}
