#include "engine/MvScriptDaemon.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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

// How a lookup ended.
enum class Outcome {
  kFound,    // read found the key in a section of the chain
  kMissing,  // the chain ended without it (nothing logged)
  kRefused,  // refused with a log line: a bad value, name, loop or depth
};

// The lookup shared by every operation: tries the key in section, then in
// the sections named by the "Type" chain, until read finds it, finds it
// unusable or the chain ends. A chain that comes back to a section it
// passed, or runs too deep, ends with a log line.
template <class ReadFn>
Outcome LookUp(const char* section, MvCfgFile* file, const char* key, ReadFn read) {
  if (!file || !section || !key || !*section || !*key) return Outcome::kMissing;
  if (!IsUsableName(section) || !IsUsableName(key)) {
    mvLogPrintf("WARNING: Property lookup refused a name longer than %i characters: section %.64s..., key %.64s...",
                static_cast<int>(MvScriptDaemon::kMaxNameLength), section, key);
    return Outcome::kRefused;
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
        return Outcome::kFound;
      case ReadResult::kBad:
        return Outcome::kRefused;
      case ReadResult::kMissing:
        break;
    }
    // depth + 1 sections are visited so far.
    MvStringT<char>& parent = parents[depth];
    if (!file->GetValue(parent, working, "Type")) return Outcome::kMissing;
    bool loops = std::strcmp(section, Text(parent)) == 0;
    for (int i = 0; i < depth && !loops; ++i) loops = std::strcmp(Text(parents[i]), Text(parent)) == 0;
    if (loops) {
      mvLogPrintf("WARNING: Type chain of section %s loops back to section %s looking up %s", section,
                  Text(parent), key);
      return Outcome::kRefused;
    }
    if (depth + 1 >= MvScriptDaemon::kMaxChainDepth) {
      mvLogPrintf("WARNING: Type chain of section %s is deeper than %i sections looking up %s", section,
                  static_cast<int>(MvScriptDaemon::kMaxChainDepth), key);
      return Outcome::kRefused;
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

// What a lookup gave, in the form of the operation that made it.
struct Answer {
  bool found = false;
  MvStringT<char> text;
  float number = 0.0f;
  int integer = 0;
  std::vector<MvStringT<char>> items;
  std::vector<int> numbers;
};

// The operations whose answers differ for the same section and key.
enum class Kind : char { kText = 't', kFloat = 'f', kInt = 'i', kTextList = 'l', kIntList = 'n', kListSize = 's' };

}  // namespace

// The answers given on each version of a read-only file, by section and
// then by operation and key. A version is held weakly: once the file
// changed and nobody reads the old text any more, its answers go. The weak
// hold also keeps the version's identity from being taken by a later
// version while its answers are kept. An object reads its section's keys
// one after another, in the same order each time: the last section asked
// for is found again without a search, and its answers are tried from the
// one after the last answer given.
struct MvScriptDaemon::Memo {
  struct Entry {
    Kind kind;
    int count;
    std::string key;
    Answer answer;
  };
  struct Section {
    std::vector<Entry> entries;
    size_t next = 0;  // where the next lookup starts trying
  };
  struct Table {
    std::weak_ptr<const void> version;
    std::unordered_map<std::string, Section> sections;
    size_t answers = 0;
  };
  // Bounds on what is kept: versions of files, answers per version.
  static const size_t kMaxTables = 64;
  static const size_t kMaxAnswers = 1u << 16;

  std::mutex mutex;
  std::vector<std::unique_ptr<Table>> tables;
  // The section of the last lookup: its table, its name and its answers.
  Table* lastTable = nullptr;
  std::string lastName;
  Section* lastSection = nullptr;

  // The table of version (under the lock); null when there is none.
  Table* Find(const std::shared_ptr<const void>& version) {
    if (lastTable && !lastTable->version.expired() && SameVersion(lastTable->version, version)) return lastTable;
    for (const std::unique_ptr<Table>& table : tables) {
      if (SameVersion(table->version, version)) return table.get();
    }
    return nullptr;
  }

  static bool SameVersion(const std::weak_ptr<const void>& held, const std::shared_ptr<const void>& version) {
    return !held.owner_before(version) && !version.owner_before(held);
  }

  // The answers of section in table (under the lock); made when make is set,
  // else null when there are none.
  Section* SectionOf(Table* table, const char* section, bool make) {
    if (table == lastTable && lastSection && SameText(lastName, section)) return lastSection;
    lastName.assign(section);
    const auto found = table->sections.find(lastName);
    Section* answers = nullptr;
    if (found != table->sections.end()) {
      answers = &found->second;
    } else if (make) {
      answers = &table->sections[lastName];
    }
    lastTable = table;
    lastSection = answers;
    return answers;
  }

  // Names are short: compared in place.
  static bool SameText(const std::string& text, const char* name) {
    const char* a = text.c_str();
    while (*a == *name && *a != '\0') {
      ++a;
      ++name;
    }
    return *a == *name;
  }

  static bool Matches(const Entry& entry, Kind kind, int count, const char* name) {
    return entry.kind == kind && entry.count == count && SameText(entry.key, name);
  }

  // When the answer is known and use takes it: true, with answered set to
  // whether it was found (use has written the caller's output then).
  template <class Use>
  bool Recall(const std::shared_ptr<const void>& version, Kind kind, int count, const char* section,
              const char* name, Use use, bool& answered) {
    std::lock_guard<std::mutex> lock(mutex);
    Table* table = Find(version);
    Section* answers = table ? SectionOf(table, section, false) : nullptr;
    if (!answers) return false;
    const size_t n = answers->entries.size();
    for (size_t tried = 0; tried < n; ++tried) {
      const size_t at = (answers->next + tried) % n;
      const Entry& entry = answers->entries[at];
      if (!Matches(entry, kind, count, name)) continue;
      answers->next = (at + 1) % n;
      if (!entry.answer.found) {
        answered = false;
        return true;
      }
      if (!use(entry.answer)) return false;
      answered = true;
      return true;
    }
    return false;
  }

  void Keep(const std::shared_ptr<const void>& version, Kind kind, int count, const char* section,
            const char* name, const Answer& answer) {
    std::lock_guard<std::mutex> lock(mutex);
    Table* table = Find(version);
    if (!table) {
      // Versions nobody reads any more go first; past the bound, all.
      std::vector<std::unique_ptr<Table>> live;
      for (std::unique_ptr<Table>& old : tables) {
        if (!old->version.expired()) live.push_back(std::move(old));
      }
      tables = std::move(live);
      if (tables.size() >= kMaxTables) tables.clear();
      lastTable = nullptr;
      lastSection = nullptr;
      tables.push_back(std::unique_ptr<Table>(new Table));
      table = tables.back().get();
      table->version = version;
    }
    if (table->answers >= kMaxAnswers) return;
    Section* answers = SectionOf(table, section, true);
    for (const Entry& entry : answers->entries) {
      if (Matches(entry, kind, count, name)) return;
    }
    answers->entries.push_back(Entry{kind, count, std::string(name), answer});
    ++table->answers;
  }
};

namespace {

// Answers one operation: from what the file's version already answered,
// else by the lookup (slow), whose answer is kept when it logged nothing.
// use writes the caller's output from a found answer; it returns false when
// the answer does not serve this caller without a log line (a text too long
// for its buffer), and the lookup then runs.
template <class Slow, class Use>
bool Answered(MvScriptDaemon::Memo* memo, Kind kind, int count, const char* section, MvCfgFile* file,
              const char* key, Slow slow, Use use) {
  std::shared_ptr<const void> version;
  const bool rememberable =
      memo && file && section && key && *section && *key && IsUsableName(section) && IsUsableName(key);
  // The lookups of one operation read one version of the file.
  std::optional<FileBatch> batch;
  if (rememberable) {
    batch.emplace(file);
    version = file->Version();
  }
  bool answered = false;
  if (version && memo->Recall(version, kind, count, section, key, use, answered)) return answered;
  Answer answer;
  const Outcome outcome = slow(answer);
  answer.found = outcome == Outcome::kFound;
  if (version && outcome != Outcome::kRefused) memo->Keep(version, kind, count, section, key, answer);
  return answer.found && use(answer);
}

}  // namespace

// Without room for the answers (the engine makes the daemon without
// throwing), every lookup is made afresh.
MvScriptDaemon::MvScriptDaemon() : memo(new (std::nothrow) Memo) {}

MvScriptDaemon::~MvScriptDaemon() {}

bool MvScriptDaemon::LoadProperty(char* value, size_t size, const char* section, MvCfgFile* file,
                                  const char* key) {
  if (!value || size == 0) return false;
  // The whole text is remembered; a text that must be cut is looked up
  // again, so that the cut is logged each time.
  bool cutLogged = false;
  return Answered(
      memo.get(), Kind::kText, 0, section, file, key,
      [&](Answer& answer) {
        return LookUp(section, file, key, [&](const char* working) {
          MvStringT<char> text;
          if (!file->GetValue(text, working, key)) return ReadResult::kMissing;
          const size_t length = static_cast<size_t>(text.GetLength());
          if (length > size - 1) {
            mvLogPrintf("WARNING: Property %s of section %s cut to %i characters", key, working,
                        static_cast<int>(size - 1));
            cutLogged = true;
          }
          answer.text = text;
          return ReadResult::kFound;
        });
      },
      [&](const Answer& answer) {
        const size_t length = static_cast<size_t>(answer.text.GetLength());
        if (length > size - 1 && !cutLogged) return false;
        const size_t kept = length < size - 1 ? length : size - 1;
        std::memcpy(value, Text(answer.text), kept);
        value[kept] = '\0';
        return true;
      });
}

bool MvScriptDaemon::LoadProperty(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key) {
  return Answered(
      memo.get(), Kind::kText, 0, section, file, key,
      [&](Answer& answer) {
        return LookUp(section, file, key, [&](const char* working) {
          if (!file->GetValue(answer.text, working, key)) return ReadResult::kMissing;
          return ReadResult::kFound;
        });
      },
      [&](const Answer& answer) {
        value = answer.text;
        return true;
      });
}

bool MvScriptDaemon::LoadProperty(float& value, const char* section, MvCfgFile* file, const char* key) {
  return Answered(
      memo.get(), Kind::kFloat, 0, section, file, key,
      [&](Answer& answer) {
        return LookUp(section, file, key, [&](const char* working) {
          float read = 0.0f;
          if (!file->GetValue(read, working, key)) return ReadResult::kMissing;
          // The file reads text without a number as 0: tell that apart from
          // a real 0 by the key line's own text, when it has one.
          MvStringT<char> text;
          file->GetValue(text, working, key);
          float parsed = 0.0f;
          const bool junk = read == 0.0f && text.GetLength() > 0 && !mvParseFloat(Text(text), parsed);
          if (junk || !std::isfinite(read)) {
            LogNotANumber(working, key, text);
            return ReadResult::kBad;
          }
          answer.number = read;
          return ReadResult::kFound;
        });
      },
      [&](const Answer& answer) {
        value = answer.number;
        return true;
      });
}

bool MvScriptDaemon::LoadProperty(int& value, const char* section, MvCfgFile* file, const char* key) {
  return Answered(
      memo.get(), Kind::kInt, 0, section, file, key,
      [&](Answer& answer) {
        return LookUp(section, file, key, [&](const char* working) {
          MvStringT<char> text;
          if (!file->GetValue(text, working, key)) return ReadResult::kMissing;
          int parsed = 0;
          if (!mvParseInt(Text(text), parsed)) {
            LogNotANumber(working, key, text);
            return ReadResult::kBad;
          }
          answer.integer = parsed;
          return ReadResult::kFound;
        });
      },
      [&](const Answer& answer) {
        value = answer.integer;
        return true;
      });
}

bool MvScriptDaemon::LoadPropertyList(MvStringT<char>* values, int count, const char* section, MvCfgFile* file,
                                      const char* key) {
  if (!values || !file || !section || !key || !*section || !*key) return false;
  if (!IsValidListCount(count, section, key)) return false;
  return Answered(
      memo.get(), Kind::kTextList, count, section, file, key,
      [&](Answer& answer) {
        return LookUp(section, file, key, [&](const char* working) {
          return ReadItems(file, working, key, count, answer.items);
        });
      },
      [&](const Answer& answer) {
        for (size_t i = 0; i < answer.items.size(); ++i) values[i] = answer.items[i];
        return true;
      });
}

bool MvScriptDaemon::LoadPropertyList(int* values, int count, const char* section, MvCfgFile* file,
                                      const char* key) {
  if (!values || !file || !section || !key || !*section || !*key) return false;
  if (!IsValidListCount(count, section, key)) return false;
  return Answered(
      memo.get(), Kind::kIntList, count, section, file, key,
      [&](Answer& answer) {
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
          answer.numbers = std::move(numbers);
          return ReadResult::kFound;
        });
      },
      [&](const Answer& answer) {
        for (size_t i = 0; i < answer.numbers.size(); ++i) values[i] = answer.numbers[i];
        return true;
      });
}

bool MvScriptDaemon::LoadPropertyListSize(const char* section, MvCfgFile* file, const char* key, int& count) {
  return Answered(
      memo.get(), Kind::kListSize, 0, section, file, key,
      [&](Answer& answer) {
        return LookUp(section, file, key, [&](const char* working) {
          int present = 0;
          if (!file->GetNumValues(working, key, present)) return ReadResult::kMissing;
          answer.integer = present;
          return ReadResult::kFound;
        });
      },
      [&](const Answer& answer) {
        count = answer.integer;
        return true;
      });
}
