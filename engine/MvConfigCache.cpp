/*
 * Cache of configuration settings held as section, key and text value, filled from and written
 * back to an MvCfgFile. ReadConfigFromFile reads every engine key in the table below and applies
 * the depth, resolution and mouse-speed rules. It then stores each result through SetString or
 * SetInteger, and the typed getters and setters parse or format the stored text. WriteConfigToFile
 * writes the listed sections into a replacement file, then reopens the caller's file on it.
 * NoteLongLines first records lines too long for MvCfgFile to read whole, so the writer can put
 * their full values back.
 */
#include "engine/MvConfigCache.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "platform/win32/win32_file.h"

namespace {

enum class Kind { kInteger, kText };

enum class Rule {
  kNone,
  kDepth,       // 16 or less -> 16, 17 to 24 -> 24, 25 or more -> 32
  kResolution,  // the four display sizes, handled together
  kMouseSpeed,  // less than 1 -> 50
};

// One row of the engine table; defaultValue is used only for integer keys.
struct EngineKey {
  const char* section;
  const char* key;
  Kind kind;
  int defaultValue;
  Rule rule;
};

// Every engine setting, in the order ReadConfigFromFile stores them.
const EngineKey kEngineKeys[] = {
    {"Engine", "Safe", Kind::kInteger, 1, Rule::kNone},
    {"Engine", "Libs", Kind::kText, 0, Rule::kNone},
    {"Render", "Device", Kind::kText, 0, Rule::kNone},
    {"Render", "UseWBuffer", Kind::kInteger, 0, Rule::kNone},
    {"Render", "UseZBuffer", Kind::kInteger, 1, Rule::kNone},
    {"Render", "DepthBufferBitDepth", Kind::kInteger, 16, Rule::kDepth},
    {"Audio", "Device", Kind::kText, 0, Rule::kNone},
    {"Audio", "Channels", Kind::kInteger, 32, Rule::kNone},
    {"Audio", "Hardware", Kind::kInteger, 0, Rule::kNone},
    {"Audio", "NoAudio", Kind::kInteger, 0, Rule::kNone},
    {"Audio", "NoMusic", Kind::kInteger, 0, Rule::kNone},
    {"Net", "Device", Kind::kText, 0, Rule::kNone},
    {"Net", "Master", Kind::kText, 0, Rule::kNone},
    {"Net", "QueryPort", Kind::kInteger, 24667, Rule::kNone},
    {"Net", "GamePort", Kind::kInteger, 24666, Rule::kNone},
    {"Display", "WindowWidth", Kind::kInteger, 800, Rule::kResolution},
    {"Display", "WindowHeight", Kind::kInteger, 600, Rule::kResolution},
    {"Display", "ScreenWidth", Kind::kInteger, 800, Rule::kResolution},
    {"Display", "ScreenHeight", Kind::kInteger, 600, Rule::kResolution},
    {"Display", "StartFullScreen", Kind::kInteger, 0, Rule::kNone},
    {"App", "Title", Kind::kText, 0, Rule::kNone},
    {"App", "Launch", Kind::kText, 0, Rule::kNone},
    {"App", "Parser", Kind::kText, 0, Rule::kNone},
    {"App", "MouseSpeedX", Kind::kInteger, 50, Rule::kMouseSpeed},
    {"App", "MouseSpeedY", Kind::kInteger, 50, Rule::kMouseSpeed},
    {"App", "DefaultFont", Kind::kText, 0, Rule::kNone},
    {"App", "Hints", Kind::kInteger, 1, Rule::kNone},
};

// The sections this class writes back, in order.
const char* const kEngineSections[] = {"Engine", "Render", "Display", "Audio", "Net", "App"};

const uint32_t kAppendFlags = 0x1000100;  // "a+"

// Null text from c_str becomes "", so logging and std::string never receive a null pointer.
const char* Text(const MvStringT<char>& s) { return s.c_str() ? s.c_str() : ""; }

// A copy with CR and LF made spaces: one value is always one line.
std::string OneLine(const MvStringT<char>& text) {
  std::string line = Text(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

// |value| without the overflow of INT_MIN.
int Magnitude(int value) {
  // Example: INT_MIN has no positive int, so it becomes INT_MAX; -640 becomes 640.
  if (value == INT_MIN) return INT_MAX;
  return value < 0 ? -value : value;
}

int DepthRule(int bits) {
  // Example: 20 bits give 24, 0 or a negative count gives 16, and 48 gives 32.
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Window sizes, then screen sizes, made positive and snapped onto the
// resolution ladder when either of a pair is below 480; a screen no wider
// than half the window takes the window two rungs down.
void ResolutionRules(int& windowWidth, int& windowHeight, int& screenWidth, int& screenHeight) {
  windowWidth = Magnitude(windowWidth);
  windowHeight = Magnitude(windowHeight);
  if (windowWidth < 480 || windowHeight < 480) mvValidateRes(windowWidth, windowHeight);
  screenWidth = Magnitude(screenWidth);
  screenHeight = Magnitude(screenHeight);
  if (screenWidth < 480 || screenHeight < 480) mvValidateRes(screenWidth, screenHeight);
  // Example: a window 800 wide with a screen 400 wide gives 400 <= 400, so the window is
  // decremented twice; a screen 401 wide leaves the window as it is.
  if (screenWidth <= windowWidth / 2) {
    mvDecrementRes(windowWidth, windowHeight);
    mvDecrementRes(windowWidth, windowHeight);
  }
}

// The integer of a key from the file: its default when missing or empty,
// and (logged) when the value does not start with a number.
int ReadInteger(MvCfgFile* file, const EngineKey& entry) {
  MvStringT<char> text;
  // When GetValue yields nothing, the default is used without a log line.
  if (!file->GetValue(text, entry.section, entry.key)) return entry.defaultValue;
  int value = 0;
  if (mvParseInt(Text(text), value)) return value;
  mvLogPrintf("WARNING: Setting %s of section %s is not a number: %s, using %i", entry.key, entry.section,
              Text(text), entry.defaultValue);
  return entry.defaultValue;
}

}  // namespace

MvConfigCache::MvConfigCache() {}

MvConfigCache::MvConfigCache(const MvConfigCache& other) : settings(other.settings), longValues(other.longValues) {}

MvConfigCache& MvConfigCache::operator=(const MvConfigCache& other) {
  if (this != &other) {
    settings = other.settings;
    longValues = other.longValues;
  }
  return *this;
}

MvConfigCache::~MvConfigCache() { MvConfigCache::Destroy(); }

void MvConfigCache::Destroy() {
  for (int i = 0; i < settings.GetCount(); ++i) settings[i] = MvConfigSetting();
  settings.RemoveAll();
  longValues.RemoveAll();
}

bool MvConfigCache::ReadConfigFromFile(MvCfgFile* file) {
  // A null or invalid file returns false and leaves the cache as it was.
  if (!file || !file->IsValid()) return false;
  defaulted = 0;
  // The file is scanned by path for long lines before any value is read, so longValues matches
  // this read.
  NoteLongLines(file->GetFullPath());

  const int count = static_cast<int>(sizeof kEngineKeys / sizeof kEngineKeys[0]);
  // Values are gathered first and stored only after the loop, so the resolution rules can adjust
  // the four display sizes together.
  std::vector<int> numbers(count, 0);
  std::vector<MvStringT<char>> texts(count);
  std::vector<int*> display;  // window width, height, screen width, height
  for (int i = 0; i < count; ++i) {
    const EngineKey& entry = kEngineKeys[i];
    if (entry.kind == Kind::kText) {
      // A text key's lookup result is not checked: a missing key is stored as the
      // default-constructed string.
      file->GetValue(texts[i], entry.section, entry.key);
      continue;
    }
    numbers[i] = ReadInteger(file, entry);
    if (entry.rule == Rule::kDepth) numbers[i] = DepthRule(numbers[i]);
    // Example: a mouse speed of 0 or -3 becomes 50; 1 stays.
    if (entry.rule == Rule::kMouseSpeed && numbers[i] < 1) numbers[i] = 50;
    // Pointers into numbers stay valid because that vector is never resized after construction.
    if (entry.rule == Rule::kResolution) display.push_back(&numbers[i]);
  }
  // The table has four resolution keys, in the order window width, window height, screen width,
  // screen height that ResolutionRules expects.
  if (display.size() == 4) ResolutionRules(*display[0], *display[1], *display[2], *display[3]);

  for (int i = 0; i < count; ++i) {
    const EngineKey& entry = kEngineKeys[i];
    if (entry.kind == Kind::kText) {
      // Store updates an existing section and key in place and appends a new one at the end.
      SetString(entry.section, entry.key, texts[i]);
    } else {
      SetInteger(entry.section, entry.key, numbers[i]);
    }
  }
  return true;
}

bool MvConfigCache::WriteConfigToFile(MvCfgFile* file) {
  if (!file) return false;
  const std::string target = file->GetFullPath();
  if (target.empty()) {
    mvLogWriteLine("WARNING: Configuration file has no path to write to");
    return false;
  }
  // The old file stays whole until the new text is complete on disk, in a
  // file made beside it under a name nobody can have planted.
  std::string temporary;
  MvCfgFile out;
  // WriteSections runs only after OpenReplacement succeeds, and FinishReplacement is told whether
  // the whole text was written.
  const bool written = out.OpenReplacement(target.c_str(), temporary) && WriteSections(&out);
  if (!out.FinishReplacement(written)) {
    mvLogPrintf("WARNING: Failed to write configuration file %s", target.c_str());
    return false;
  }

  // The caller's file is closed if open, then reopened on the same path so it refers to the file
  // just written; a failed reopen is logged, but the write still counts as done.
  if (file->IsValid()) file->Close();
  if (!file->Open(target.c_str(), kAppendFlags)) {
    mvLogPrintf("WARNING: Failed to reopen configuration file %s", target.c_str());
  }
  return true;
}

void MvConfigCache::refresh(MvCfgFile* file) {}

bool MvConfigCache::CompleteConfigFile(MvCfgFile* file) {
  // Returns true with nothing written when no settings were counted as defaulted or there is no
  // file.
  if (defaulted == 0 || !file) return true;
  mvLogPrintf("WARNING: %s lacks %i settings: written back with their default values", file->GetFullPath(),
              defaulted);
  // The count is cleared before the write, so a failed write is not attempted again by a later
  // call.
  defaulted = 0;
  return WriteConfigToFile(file);
}

bool MvConfigCache::WriteSections(MvCfgFile* file) {
  bool written = true;
  // The call comes before && written so that every section is still written after one fails.
  for (const char* section : kEngineSections) written = WriteSettingsForSection(file, section) && written;
  return written;
}

bool MvConfigCache::WriteSettingsForSection(MvCfgFile* file, const MvStringT<char>& section) {
  if (!file) return false;
  // Example: section Render gives the line "[Render]"; its settings follow in the order they sit
  // in the cache.
  bool written = file->WriteLine(("[" + OneLine(section) + "]").c_str());
  for (int i = 0; i < settings.GetCount(); ++i) {
    const MvConfigSetting& setting = settings[i];
    // Only sections in kEngineSections are ever written; settings of any other section stay in the
    // cache only.
    if (setting.section != section) continue;
    std::string value = OneLine(setting.value);
    // A value still as it was read from a line too long to read whole goes
    // back whole: the cut one would replace the user's line.
    for (int j = 0; j < longValues.GetCount(); ++j) {
      const MvConfigSetting& whole = longValues[j];
      const std::string wholeValue = Text(whole.value);
      // Example: a long line held "abc...xyz" and the cache holds its cut prefix "abc", so
      // "abc...xyz" is written; a value changed since reading is no prefix and is written as
      // stored.
      if (whole.section == section && whole.key == setting.key && wholeValue.size() > value.size() &&
          wholeValue.compare(0, value.size(), value) == 0) {
        value = wholeValue;
        break;
      }
    }
    written = file->WriteLine((OneLine(setting.key) + "=" + value).c_str()) && written;
  }
  return file->WriteLine("\n") && written;
}

void MvConfigCache::NoteLongLines(const char* path) {
  longValues.RemoveAll();
  // A null or empty path, or a file that cannot be opened, leaves longValues empty.
  FILE* in = path && *path ? w32fopen(path, "r") : nullptr;
  if (!in) return;
  char* buffer = nullptr;
  size_t capacity = 0;
  std::string section;
  int number = 0;
  // getline grows buffer as needed, so every line is read whole whatever its length; it returns a
  // negative count at end of file or on error.
  for (ssize_t got = 0; (got = getline(&buffer, &capacity, in)) >= 0;) {
    std::string line(buffer, static_cast<size_t>(got));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    ++number;
    // A bracketed line of at least three characters starts a section; "[]" does not.
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t equals = line.find('=');
    // Short lines, comments starting with '#' and lines without '=' are skipped; a line of
    // kLineSize characters or more is one that MvCfgFile reads cut.
    if (line.size() < static_cast<size_t>(MvCfgFile::kLineSize) || line[0] == '#' || equals == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(0, equals);
    mvLogPrintf("WARNING: Setting %s of section %s in %s is longer than %i characters (line %i): it is read cut and "
                "written back whole",
                key.c_str(), section.c_str(), path, static_cast<int>(MvCfgFile::kLineSize) - 1, number);
    // The key is everything before the first '=' and the value everything after it; neither is
    // trimmed.
    longValues.Add(MvConfigSetting(section.c_str(), key.c_str(), line.substr(equals + 1).c_str()));
  }
  free(buffer);
  std::fclose(in);
}

const MvConfigSetting* MvConfigCache::Find(const MvStringT<char>& section, const MvStringT<char>& key) const {
  int index = 0;
  return SettingExists(section, key, index) ? &settings[index] : nullptr;
}

bool MvConfigCache::SettingExists(const MvStringT<char>& section, const MvStringT<char>& key, int& index) const {
  for (int i = 0; i < settings.GetCount(); ++i) {
    if (settings[i].section == section && settings[i].key == key) {
      index = i;
      return true;
    }
  }
  return false;
}

bool MvConfigCache::GetString(const MvStringT<char>& section, const MvStringT<char>& key,
                              MvStringT<char>& value) const {
  // An empty value counts as missing, so a later duplicate with a value is
  // found.
  for (int i = 0; i < settings.GetCount(); ++i) {
    const MvConfigSetting& setting = settings[i];
    if (setting.section == section && setting.key == key && setting.value.GetLength() > 0) {
      value = setting.value;
      return true;
    }
  }
  return false;
}

bool MvConfigCache::GetInteger(const MvStringT<char>& section, const MvStringT<char>& key, int& value) const {
  const MvConfigSetting* setting = Find(section, key);
  if (!setting) return false;
  int parsed = 0;
  // An empty value is not parsed and gives 0 and true; a value that fails to parse is logged and
  // leaves value untouched.
  if (setting->value.GetLength() > 0 && !mvParseInt(Text(setting->value), parsed)) {
    mvLogPrintf("WARNING: Setting %s of section %s is not a number: %s", Text(key), Text(section),
                Text(setting->value));
    return false;
  }
  value = parsed;
  return true;
}

bool MvConfigCache::GetFloat(const MvStringT<char>& section, const MvStringT<char>& key, float& value) const {
  const MvConfigSetting* setting = Find(section, key);
  if (!setting) return false;
  float parsed = 0.0f;
  if (setting->value.GetLength() > 0 && !mvParseFloat(Text(setting->value), parsed)) {
    mvLogPrintf("WARNING: Setting %s of section %s is not a number: %s", Text(key), Text(section),
                Text(setting->value));
    return false;
  }
  value = parsed;
  return true;
}

bool MvConfigCache::GetColour(const MvStringT<char>& section, const MvStringT<char>& key, MvARGB& colour) const {
  const MvConfigSetting* setting = Find(section, key);
  if (!setting) return false;
  const MvStringT<char>& text = setting->value;
  // Parts map in the order a, r, g, b, the same order SetColour writes them.
  int32_t* const channels[] = {&colour.a, &colour.r, &colour.g, &colour.b};
  // An empty value has no parts at all; an empty part is 0.
  if (text.GetLength() == 0) return true;
  int start = 0;
  for (int part = 0; part < 4; ++part) {
    // Example: "255,10,,30" gives a 255, r 10, g 0, b 30; "255,10" sets a and r and leaves g and b
    // as they were.
    int end = start < text.GetLength() ? text.FindNextCommaOutsideBrackets(start) : -1;
    if (end < 0) end = text.GetLength();
    const std::string item(text.c_str() + start, static_cast<size_t>(end - start));
    int number = 0;
    if (item.empty()) {
      *channels[part] = 0;
    } else if (mvParseInt(item.c_str(), number)) {
      *channels[part] = number;
    } else {
      // A part that is not a number is logged and leaves its channel unchanged; the call still
      // returns true.
      mvLogPrintf("WARNING: Setting %s of section %s is not a colour: %s", Text(key), Text(section), Text(text));
    }
    if (end >= text.GetLength()) break;
    start = end + 1;
  }
  return true;
}

void MvConfigCache::Store(const MvStringT<char>& section, const MvStringT<char>& key, const MvStringT<char>& value) {
  int index = 0;
  if (SettingExists(section, key, index)) {
    // Only the first entry with this section and key is updated.
    settings[index].value = value;
  } else {
    settings.Add(MvConfigSetting(section, key, value));
  }
}

void MvConfigCache::SetInteger(const MvStringT<char>& section, const MvStringT<char>& key, int value) {
  char text[16];
  // 16 bytes hold any 32-bit value; -2147483648 takes 12 with the terminator.
  std::snprintf(text, sizeof text, "%i", value);
  Store(section, key, text);
}

void MvConfigCache::SetFloat(const MvStringT<char>& section, const MvStringT<char>& key, float value) {
  // "%f" in the "C" locale whatever the process locale is.
  char text[64];
  // Six decimals in fixed notation, so 1.5f gives "1.500000"; one byte is kept for the terminator,
  // and a failed conversion stores an empty text.
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof text - 1, static_cast<double>(value), std::chars_format::fixed, 6);
  *(result.ec == std::errc() ? result.ptr : text) = '\0';
  Store(section, key, text);
}

void MvConfigCache::SetString(const MvStringT<char>& section, const MvStringT<char>& key,
                              const MvStringT<char>& value) {
  // Line breaks become spaces so the value is written back as one line.
  Store(section, key, OneLine(value).c_str());
}

void MvConfigCache::SetColour(const MvStringT<char>& section, const MvStringT<char>& key, const MvARGB& colour) {
  char text[48];
  // 48 bytes fit four 11-character ints, three commas and the terminator.
  std::snprintf(text, sizeof text, "%i,%i,%i,%i", colour.a, colour.r, colour.g, colour.b);
  Store(section, key, text);
}
