// Saves whose lengths and counts lie, as sparse files: the game's own save
// up to the lying field, then a hole that claims the rest, so that a file
// of a few kilobytes on disk claims megabytes or gigabytes. Made from a
// save the game wrote; used by the save tests and the save benchmark.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mvtest {

// The most a saved map may hold, as the game reads saves.
constexpr uint64_t kMaxSavedMapBytes = 16u << 20;

inline int32_t SavedIntAt(const std::vector<char>& bytes, size_t at) {
  int32_t value = 0;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

// Where the object list of a saved map starts (its id map: capacity,
// count, capacity entries, then the record count) and where the class
// name of its first record lies: the first place after the map class
// where an id map names the slots 0 to n-1 once each, n records follow and
// the first of them has a class name. Zeros when there is none.
struct SavedObjectList {
  size_t idMap = 0;
  size_t firstName = 0;
};
inline SavedObjectList FindSavedObjectList(const std::vector<char>& save) {
  for (size_t at = 16; at + 16 < save.size(); ++at) {
    const int32_t capacity = SavedIntAt(save, at);
    const int32_t count = SavedIntAt(save, at + 4);
    if (count < 1 || count > capacity || capacity > 4096) continue;
    const size_t records = at + 8 + 4 * static_cast<size_t>(capacity);
    if (records + 8 >= save.size()) continue;
    const int32_t recordCount = SavedIntAt(save, records);
    if (recordCount < 1 || recordCount > count) continue;
    std::vector<int> named(static_cast<size_t>(recordCount), 0);
    bool fits = true;
    int slots = 0;
    for (int32_t id = 0; fits && id < count; ++id) {
      const int32_t slot = SavedIntAt(save, at + 8 + 4 * static_cast<size_t>(id));
      if (slot == -1) continue;
      fits = slot >= 0 && slot < recordCount && named[static_cast<size_t>(slot)]++ == 0;
      ++slots;
    }
    const int32_t nameLength = SavedIntAt(save, records + 4);
    if (!fits || slots != recordCount || nameLength < 1 || nameLength > 63) continue;
    if (records + 8 + static_cast<size_t>(nameLength) >= save.size()) continue;
    if (save[records + 8 + static_cast<size_t>(nameLength)] != '\0') continue;
    return SavedObjectList{at, records + 4};
  }
  return SavedObjectList();
}

// A save that claims size bytes: head on disk, the rest a hole.
struct SparseSave {
  std::string what;
  std::vector<char> head;
  uint64_t size = 0;
  // The line that refuses it, besides the game's "ERROR: Cannot load".
  std::string line;
};

// The first at bytes of save, followed by the int32 values and the text.
inline std::vector<char> SaveHead(const std::vector<char>& save, size_t at, const std::vector<int32_t>& values,
                                  const std::string& text = "") {
  std::vector<char> head(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(at));
  for (int32_t value : values) {
    const char* raw = reinterpret_cast<const char*>(&value);
    head.insert(head.end(), raw, raw + 4);
  }
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

// The lying saves made from good, a save of the dungeon map "MvRogueMap";
// empty when its object list is not found. Lengths and counts that claim
// far more than the largest saved map (up to 8 GiB), and some that claim
// just under it, each still more memory than a refused load needs. The
// last one is the whole save with a hole after it.
inline std::vector<SparseSave> LyingSaves(const std::vector<char>& good) {
  const SavedObjectList list = FindSavedObjectList(good);
  if (list.idMap == 0) return {};
  const std::string name(&good[list.firstName + 4], static_cast<size_t>(SavedIntAt(good, list.firstName)));
  const int32_t kHugeText = 300000000;
  const int32_t kText = 14000000;
  const int32_t kHugeSlots = 100000000;
  const int32_t kMostSlots = 2147483647;
  const int32_t kSlots = 3500000;
  const std::string damaged = "it is damaged or cut short";
  const std::string tooLarge = "more than any saved map";
  const auto text = [](size_t at, int32_t length) { return at + 4 + static_cast<uint64_t>(length) + 1 + 64; };
  const auto ids = [&](int32_t slots) { return list.idMap + 8 + 4 * static_cast<uint64_t>(slots) + 4; };
  return {
      {"the map class of 300,000,000 characters", SaveHead(good, 12, {kHugeText}, "MvRogueMap"), text(12, kHugeText),
       damaged},
      {"the map class of 14,000,000 characters", SaveHead(good, 12, {kText}, "MvRogueMap"), text(12, kText), damaged},
      {"an object's class of 300,000,000 characters", SaveHead(good, list.firstName, {kHugeText}, name),
       text(list.firstName, kHugeText), tooLarge},
      {"an object's class of 14,000,000 characters", SaveHead(good, list.firstName, {kText}, name),
       text(list.firstName, kText), damaged},
      {"an id map of 100,000,000 slots", SaveHead(good, list.idMap, {kHugeSlots, kHugeSlots}), ids(kHugeSlots),
       tooLarge},
      {"an id map of 2^31-1 slots", SaveHead(good, list.idMap, {kMostSlots, kMostSlots}), ids(kMostSlots), tooLarge},
      {"an id map of 3,500,000 slots", SaveHead(good, list.idMap, {kSlots, kSlots}), ids(kSlots),
       "which another id names"},
      {"the game's save followed by a hole beyond the largest map", good, good.size() + kMaxSavedMapBytes, tooLarge},
  };
}

// Writes the save at path: its head, then a hole up to its size. False
// when the file cannot be written or the file system made no hole (more
// than 1 MiB on disk).
inline bool WriteSparseSave(const std::filesystem::path& path, const SparseSave& save) {
  std::error_code error;
  std::filesystem::remove(path, error);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(save.head.data(), static_cast<std::streamsize>(save.head.size()));
    if (!out) return false;
  }
  std::filesystem::resize_file(path, save.size, error);
  struct stat info {};
  return !error && stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) == save.size &&
         static_cast<uint64_t>(info.st_blocks) * 512 < (1u << 20);
}

}  // namespace mvtest
