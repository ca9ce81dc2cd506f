// Reads arbitrary text as a configuration file: walks its sections and looks
// up keys taken from the text itself in every form (text into large and
// small buffers, string, int, float, list counts and splits). Nothing may be
// written outside a buffer, the forms must agree with each other, and
// lookups must not disturb a section walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "containers/MvString.h"
#include "core/MvCfgFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

const size_t kMaxSections = 4;
const size_t kMaxKeys = 5;
const unsigned int kMaxItems = 16;

// The text before the first "=" of the first lines that have one.
std::vector<std::string> KeysOf(const uint8_t* data, size_t size) {
  std::vector<std::string> keys{"Type"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size() && keys.size() < kMaxKeys) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t equals = text.find('=', start);
    if (equals != std::string::npos && equals < end && equals > start) {
      // Cut at an embedded 0, as every text parameter is.
      keys.push_back(text.substr(start, equals - start).c_str());
    }
    start = end + 1;
  }
  return keys;
}

const char* TextOf(const MvStringT<char>& value) { return value.c_str() ? value.c_str() : ""; }

void LookUp(MvCfgFile& cfg, const char* section, const char* key) {
  const bool has = cfg.HasValue(section, key);

  char large[MvCfgFile::kLineSize];
  char small[8];
  MvStringT<char> text;
  const bool got = cfg.GetValue(large, section, key);
  fuzz::Require(!got || has, "a value implies its key line");
  fuzz::Require(cfg.GetValue(text, section, key) == got, "string and buffer lookups agree");
  fuzz::Require(cfg.GetValue(small, section, key) == got, "small and large buffers agree");
  if (got) {
    fuzz::Require(std::strlen(large) < sizeof(large), "a value fits its buffer");
    fuzz::Require(std::strcmp(large, TextOf(text)) == 0, "string and buffer hold the same value");
    fuzz::Require(std::strlen(small) < sizeof(small) && std::strncmp(small, large, sizeof(small) - 1) == 0,
                  "a small buffer holds the start of the value");
  }

  int number = 0;
  float real = 0.0f;
  fuzz::Require(cfg.GetValue(number, section, key) == got, "int lookup agrees");
  if (cfg.GetValue(real, section, key)) fuzz::Require(has, "a float value implies its key line");

  int count = 0;
  fuzz::Require(cfg.GetNumValues(section, key, count) == got, "list count agrees");
  if (!got) return;
  fuzz::Require(count >= 1, "a value has at least one item");

  MvStringT<char> items[kMaxItems];
  int numbers[kMaxItems];
  fuzz::Require(cfg.GetValues(items, 1, section, key) && items[0] == text, "one item is the whole value");
  const bool fits = static_cast<unsigned int>(count) <= kMaxItems;
  fuzz::Require(cfg.GetValues(items, kMaxItems, section, key) == fits, "the split fits as counted");
  fuzz::Require(cfg.GetValues(numbers, kMaxItems, section, key) == fits, "the int split fits as counted");
  if (count >= 3) {
    fuzz::Require(!cfg.GetValues(items, static_cast<unsigned int>(count - 1), section, key),
                  "too many items are refused");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::WriteInput(data, size);
  MvCfgFile cfg;
  fuzz::Require(cfg.Open(input.c_str(), 0x1000001), "an existing file opens");

  // A plain walk over the sections.
  std::vector<std::string> sections;
  char name[MvCfgFile::kLineSize];
  while (sections.size() < kMaxSections && cfg.GetNextSection(name)) {
    fuzz::Require(std::strlen(name) < sizeof(name), "a section name fits its buffer");
    fuzz::Require(!std::strchr(name, '[') && !std::strchr(name, ']'), "brackets are removed");
    sections.push_back(name);
  }
  char shortName[4];
  if (cfg.SetPos(0) && cfg.GetNextSection(shortName)) {
    fuzz::Require(std::strlen(shortName) < sizeof(shortName), "a short buffer is not overrun");
  }

  // The same walk with lookups between its steps.
  const std::vector<std::string> keys = KeysOf(data, size);
  fuzz::Require(cfg.SetPos(0), "the file rewinds");
  for (size_t i = 0; i < sections.size(); ++i) {
    fuzz::Require(cfg.GetNextSection(name) && sections[i] == name, "lookups keep the walk's position");
    for (const std::string& key : keys) LookUp(cfg, name, key.c_str());
  }
  for (const std::string& key : keys) LookUp(cfg, "Engine", key.c_str());
  return 0;
}
