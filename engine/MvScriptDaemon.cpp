#include "engine/MvScriptDaemon.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"

namespace {

// What reading the key in one section of the chain gave.
enum class ReadResult {
  kFound,    // the section has the key: done
  kMissing,  // go on to the parent
  kBad,      // the section has the key but its value is unusable (logged)
};

const char* Text(const MvStringT<char>& s) { return s.c_str() ? s.c_str() : ""; }

// Holds the file's version for the lookups of one chain (see
// MvCfgFile::BeginBatch).
class FileBatch {
public:
  explicit FileBatch(MvCfgFile* file) : file(file) { file->BeginBatch(); }
  ~FileBatch() { file->EndBatch(); }
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

private:
  MvCfgFile* file;
};

bool IsUsableName(const char* name) {
  return std::strlen(name) <= static_cast<size_t>(MvScriptDaemon::kMaxNameLength);
}

// The lookup shared by every operation: tries the key in section, then in
// the sections named by the "Type" chain, until read finds it, finds it
// unusable or the chain ends. A chain that comes back to a section it
// passed, or runs too deep, ends with a log line.
template <class ReadFn>
bool LookUp(const char* section, MvCfgFile* file, const char* key, ReadFn read) {
  if (!file || !section || !key || !*section || !*key) return false;
  if (!IsUsableName(section) || !IsUsableName(key)) {
    mvLogPrintf("WARNING: Property lookup refused a name longer than %i characters: section %.64s..., key %.64s...",
                static_cast<int>(MvScriptDaemon::kMaxNameLength), section, key);
    return false;
  }
  const FileBatch batch(file);
  // The sections visited: the caller's, then each parent, every name in a
  // buffer of its own, never over the section name being read from.
  MvStringT<char> parents[MvScriptDaemon::kMaxChainDepth];
  int depth = 0;
  const char* working = section;
  for (;;) {
    switch (read(working)) {
      case ReadResult::kFound:
        return true;
      case ReadResult::kBad:
        return false;
      case ReadResult::kMissing:
        break;
    }
    // depth + 1 sections are visited so far.
    MvStringT<char>& parent = parents[depth];
    if (!file->GetValue(parent, working, "Type")) return false;
    bool loops = std::strcmp(section, Text(parent)) == 0;
    for (int i = 0; i < depth && !loops; ++i) loops = std::strcmp(Text(parents[i]), Text(parent)) == 0;
    if (loops) {
      mvLogPrintf("WARNING: Type chain of section %s loops back to section %s looking up %s", section,
                  Text(parent), key);
      return false;
    }
    if (depth + 1 >= MvScriptDaemon::kMaxChainDepth) {
      mvLogPrintf("WARNING: Type chain of section %s is deeper than %i sections looking up %s", section,
                  static_cast<int>(MvScriptDaemon::kMaxChainDepth), key);
      return false;
    }
    ++depth;
    working = Text(parent);
  }
}

void LogNotANumber(const char* section, const char* key, const MvStringT<char>& text) {
  mvLogPrintf("WARNING: Property %s of section %s is not a number: %s", key, section, Text(text));
}

bool IsValidListCount(int count, const char* section, const char* key) {
  if (count >= 1 && count <= MvScriptDaemon::kMaxListCount) return true;
  mvLogPrintf("WARNING: Invalid list size %i for property %s of section %s", count, key, section);
  return false;
}

// The items of the key's value in section, as the file splits them for a
// caller's count. kBad (logged) when the value has more items than count.
ReadResult ReadItems(MvCfgFile* file, const char* section, const char* key, int count,
                     std::vector<MvStringT<char>>& items) {
  int present = 0;
  if (!file->GetNumValues(section, key, present)) return ReadResult::kMissing;
  const int wanted = count == 1 ? 1 : present;
  if (wanted > count) {
    mvLogPrintf("WARNING: Property %s of section %s has more than %i items", key, section, count);
    return ReadResult::kBad;
  }
  items.assign(static_cast<size_t>(wanted), MvStringT<char>());
  if (!file->GetValues(items.data(), static_cast<unsigned int>(count), section, key)) return ReadResult::kMissing;
  return ReadResult::kFound;
}

}  // namespace

bool MvScriptDaemon::LoadProperty(char* value, size_t size, const char* section, MvCfgFile* file,
                                  const char* key) {
  if (!value || size == 0) return false;
  return LookUp(section, file, key, [&](const char* working) {
    MvStringT<char> text;
    if (!file->GetValue(text, working, key)) return ReadResult::kMissing;
    const size_t length = static_cast<size_t>(text.GetLength());
    const size_t kept = length < size - 1 ? length : size - 1;
    if (kept < length) {
      mvLogPrintf("WARNING: Property %s of section %s cut to %i characters", key, working, static_cast<int>(kept));
    }
    std::memcpy(value, text.c_str(), kept);
    value[kept] = '\0';
    return ReadResult::kFound;
  });
}

bool MvScriptDaemon::LoadProperty(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key) {
  return LookUp(section, file, key, [&](const char* working) {
    MvStringT<char> text;
    if (!file->GetValue(text, working, key)) return ReadResult::kMissing;
    value = text;
    return ReadResult::kFound;
  });
}

bool MvScriptDaemon::LoadProperty(float& value, const char* section, MvCfgFile* file, const char* key) {
  return LookUp(section, file, key, [&](const char* working) {
    float read = 0.0f;
    if (!file->GetValue(read, working, key)) return ReadResult::kMissing;
    // The file reads text without a number as 0: tell that apart from a
    // real 0 by the key line's own text, when it has one.
    MvStringT<char> text;
    file->GetValue(text, working, key);
    float parsed = 0.0f;
    const bool junk = read == 0.0f && text.GetLength() > 0 && !mvParseFloat(Text(text), parsed);
    if (junk || !std::isfinite(read)) {
      LogNotANumber(working, key, text);
      return ReadResult::kBad;
    }
    value = read;
    return ReadResult::kFound;
  });
}

bool MvScriptDaemon::LoadProperty(int& value, const char* section, MvCfgFile* file, const char* key) {
  return LookUp(section, file, key, [&](const char* working) {
    MvStringT<char> text;
    if (!file->GetValue(text, working, key)) return ReadResult::kMissing;
    int parsed = 0;
    if (!mvParseInt(Text(text), parsed)) {
      LogNotANumber(working, key, text);
      return ReadResult::kBad;
    }
    value = parsed;
    return ReadResult::kFound;
  });
}

bool MvScriptDaemon::LoadPropertyList(MvStringT<char>* values, int count, const char* section, MvCfgFile* file,
                                      const char* key) {
  if (!values || !file || !section || !key || !*section || !*key) return false;
  if (!IsValidListCount(count, section, key)) return false;
  return LookUp(section, file, key, [&](const char* working) {
    std::vector<MvStringT<char>> items;
    const ReadResult result = ReadItems(file, working, key, count, items);
    if (result != ReadResult::kFound) return result;
    for (size_t i = 0; i < items.size(); ++i) values[i] = items[i];
    return ReadResult::kFound;
  });
}

bool MvScriptDaemon::LoadPropertyList(int* values, int count, const char* section, MvCfgFile* file,
                                      const char* key) {
  if (!values || !file || !section || !key || !*section || !*key) return false;
  if (!IsValidListCount(count, section, key)) return false;
  return LookUp(section, file, key, [&](const char* working) {
    std::vector<MvStringT<char>> items;
    const ReadResult result = ReadItems(file, working, key, count, items);
    if (result != ReadResult::kFound) return result;
    std::vector<int> numbers(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].GetLength() == 0) continue;
      if (!mvParseInt(Text(items[i]), numbers[i])) {
        LogNotANumber(working, key, items[i]);
        return ReadResult::kBad;
      }
    }
    for (size_t i = 0; i < numbers.size(); ++i) values[i] = numbers[i];
    return ReadResult::kFound;
  });
}

bool MvScriptDaemon::LoadPropertyListSize(const char* section, MvCfgFile* file, const char* key, int& count) {
  return LookUp(section, file, key, [&](const char* working) {
    int present = 0;
    if (!file->GetNumValues(working, key, present)) return ReadResult::kMissing;
    count = present;
    return ReadResult::kFound;
  });
}
