#include "core/MvCfgFile.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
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
    "DefaultFont=Media\\Fonts\\fontVanilla.tga",
};

const uint32_t kCreateFlags = 0x1000010;  // "w+"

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
  std::string copy(text, length);
  return MvStringT<char>(copy.c_str());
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

}  // namespace

MvCfgFile::MvCfgFile() {}

MvCfgFile::MvCfgFile(const char* path) { Open(path, 0x1000001); }

bool MvCfgFile::Open(const char* path, uint32_t flags) {
  const std::string mode = GetPermissions(flags);
  if (handle) Close();
  if (handle || isOpen || !path) return false;

  handle = w32fopen(path, mode.c_str());
  if (handle) {
    isOpen = true;
    SetFullPath(path);
    return true;
  }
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

bool MvCfgFile::FindKeyLine(const char* section, const char* key, char* line) {
  if (!IsValid() || !section || !key) return false;
  int64_t saved = 0;
  if (!GetPos(saved) || !SetPos(0)) return false;

  bool inSection = false;
  bool found = false;
  while (!found && ReadCfgLine(line)) {
    if (!inSection) {
      inSection = IsSectionHeader(line, section);
    } else if (std::strchr(line, '[')) {
      // Ends the section; a later header of the same name opens it again.
      inSection = false;
    } else {
      found = IsKeyLine(line, key);
    }
  }
  SetPos(saved);
  return found;
}

bool MvCfgFile::FindFloatLine(const char* section, const char* key, MvStringT<char>& value) {
  if (!IsValid() || !section || !key) return false;
  int64_t saved = 0;
  if (!GetPos(saved) || !SetPos(0)) return false;

  char line[kLineSize];
  bool afterHeader = false;
  bool found = false;
  while (!found && ReadCfgLine(line)) {
    if (!afterHeader) {
      afterHeader = IsSectionHeader(line, section);
    } else if (IsFloatKeyLine(line, key)) {
      const char* start = nullptr;
      const size_t length = ValueSpan(line, &start);
      if (length > 0) {
        value = MakeString(start, length);
        found = true;
      }
    }
  }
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

bool MvCfgFile::GetNextSection(char* name, size_t size) {
  if (!IsValid() || !name || size == 0) return false;
  char line[kLineSize];
  while (ReadCfgLine(line)) {
    if (IsComment(line) || !std::strchr(line, '[') || !std::strchr(line, ']')) continue;
    mvStrStrip(line, '[');
    mvStrStrip(line, ']');
    CopyBounded(name, size, line, std::strlen(line));
    return true;
  }
  return false;
}
