/*
 * Tests the emulated FindFirstFileA, FindNextFileA and FindClose against a fresh temporary folder:
 * case-blind wildcard matching, a case-blind folder part in the pattern, directory marking,
 * patterns with no folder, the failing cases and the creation time. The fixture fills the folder
 * with five files and a "Mods" folder holding one file. search() runs the first/next/close cycle
 * and collects each result in the order it is reported, and the expectations compare against that
 * order exactly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/win32_find.h"
#include "support/TempFolder.h"

namespace {

// Each test works in a fresh temporary folder of its own.
class TempDir : public mvtest::TempFolder {
 public:
  TempDir() : mvtest::TempFolder("mvw32") {}
};

// The temporary stream is closed at the end of the statement, so the one-byte file is on disk
// before the next step runs.
void touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

struct Found {
  std::string name;
  bool directory;
};

// Every result of a search, in the order reported; empty when the search
// finds nothing (and then no handle was returned).
std::vector<Found> search(const std::string& pattern) {
  std::vector<Found> found;
  WIN32_FIND_DATAA data{};
  HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return found;
  do {
    found.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(handle, &data));
  // Once the loop has ended, a further FindNextFileA must still fail.
  EXPECT_FALSE(FindNextFileA(handle, &data));
  EXPECT_TRUE(FindClose(handle));
  return found;
}

std::vector<std::string> namesOf(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(f.name);
  return names;
}

class Win32Find : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    touch(dir / "Save1.GIN");
    touch(dir / "save2.gin");
    touch(dir / "notes.txt");
    touch(dir / "README");
    touch(dir / "fire_key_big.shader");
    ASSERT_EQ(mkdir((dir / "Mods").c_str(), 0755), 0);
    touch(dir / "Mods/Castle.mod");
  }
  // The pattern is joined with a backslash, so every search goes through the emulation's Windows
  // path handling.
  std::string in(const char* pattern) const { return dir.Path() + "\\" + pattern; }
  TempDir dir;
};

}  // namespace

TEST_F(Win32Find, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Results are expected sorted without regard to case, with "." and ".." first; "*" also returns
  // the "Mods" folder.
  const std::vector<std::string> all = {".",        "..",        "fire_key_big.shader", "Mods",
                                        "notes.txt", "README",    "Save1.GIN",           "save2.gin"};
  const Case cases[] = {
      {"*.gin", {"Save1.GIN", "save2.gin"}},
      {"*.GIN", {"Save1.GIN", "save2.gin"}},
      {"*", all},
      {"*.*", all},
      {"S?VE1.*", {"Save1.GIN"}},
      {"readme", {"README"}},
      {"README.*", {"README"}},
      {"*key*.shader", {"fire_key_big.shader"}},
      {"mods", {"Mods"}},
      {".*", {".", ".."}},
  };
  for (const Case& c : cases) EXPECT_EQ(namesOf(search(in(c.pattern))), c.names) << c.pattern;
}

TEST_F(Win32Find, NothingMatchingGivesTheInvalidHandle) {
  WIN32_FIND_DATAA data{};
  EXPECT_EQ(FindFirstFileA(in("*.dat").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA((dir.Path() + "\\Missing\\*").c_str(), &data), INVALID_HANDLE_VALUE);
  // A trailing backslash leaves an empty pattern, which matches nothing.
  EXPECT_EQ(FindFirstFileA((dir.Path() + "\\").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(Win32Find, FolderInFrontIsMappedAndDirectoriesAreMarked) {
  // "MODS" is spelled differently from the real "Mods", so the folder part must be found without
  // regard to case.
  const std::vector<Found> inside = search(dir.Path() + "\\MODS\\*");
  ASSERT_EQ(namesOf(inside), (std::vector<std::string>{".", "..", "Castle.mod"}));
  EXPECT_TRUE(inside[0].directory);
  EXPECT_TRUE(inside[1].directory);
  EXPECT_FALSE(inside[2].directory);

  // "m*" matches only the folder, because no file in the top folder starts with m.
  const std::vector<Found> top = search(in("m*"));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_TRUE(top[0].directory);
}

TEST_F(Win32Find, PatternWithoutFolderSearchesTheWorkingFolder) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  const std::vector<std::string> names = namesOf(search("*.txt"));
  // The working folder is restored before any expectation runs, so a failed check cannot leave
  // later tests in the temporary folder.
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
}

TEST_F(Win32Find, CreationTimeIsWhenTheFileWasMade) {
  const time_t before = std::time(nullptr);
  touch(dir / "fresh.gin");
  const time_t after = std::time(nullptr);

  WIN32_FIND_DATAA data{};
  HANDLE handle = FindFirstFileA(in("fresh.gin").c_str(), &data);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The handle can be closed at once, because the first result is already copied into data.
  FindClose(handle);
  SYSTEMTIME created{};
  ASSERT_TRUE(FileTimeToSystemTime(&data.ftCreationTime, &created));
  tm calendar{};
  // SYSTEMTIME counts years from zero and months from 1, whereas tm counts years from 1900 and
  // months from 0, so wMonth 1 becomes tm_mon 0. timegm then reads the fields as UTC.
  calendar.tm_year = created.wYear - 1900;
  calendar.tm_mon = created.wMonth - 1;
  calendar.tm_mday = created.wDay;
  calendar.tm_hour = created.wHour;
  calendar.tm_min = created.wMinute;
  calendar.tm_sec = created.wSecond;
  const time_t stamp = timegm(&calendar);
  // File stamps come from a coarse clock; one second of slack on each side.
  EXPECT_GE(stamp, before - 1);
  EXPECT_LE(stamp, after + 1);
}
