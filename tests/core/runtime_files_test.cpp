#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/mvRuntime.h"

namespace {
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mvrt-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
}  // namespace

TEST(RuntimeFiles, CreateDirectoryOfAnExistingFolderIsFalseAndHarmless) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string saves = dir.path() + "\\Saves\\";
  EXPECT_TRUE(mvCreateDirectory(saves.c_str()));
  std::ofstream(dir.path() + "/Saves/game.gin") << "kept";

  EXPECT_FALSE(mvCreateDirectory(saves.c_str()));
  EXPECT_FALSE(mvCreateDirectory((dir.path() + "\\saves").c_str()));
  std::ifstream kept(dir.path() + "/Saves/game.gin");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "kept");
}

TEST(RuntimeFiles, FindFirstFileGivesNullInsteadOfTheInvalidHandle) {
  TempDir dir;
  std::ofstream(dir.path() + "/Slot1.gin") << "x";
  WIN32_FIND_DATAA data{};
  EXPECT_EQ(mvFindFirstFile((dir.path() + "\\*.sav").c_str(), &data), nullptr);

  HANDLE search = mvFindFirstFile((dir.path() + "\\*.GIN").c_str(), &data);
  ASSERT_NE(search, nullptr);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Slot1.gin");
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_TRUE(FindClose(search));
}

TEST(RuntimeFiles, CurrentDirectoryRoundTrip) {
  TempDir dir;
  char saved[MAX_PATH];
  const uint32_t savedLength = mvGetCurrentDirectory(MAX_PATH, saved);
  ASSERT_GT(savedLength, 0u);

  ASSERT_TRUE(mvSetCurrentDirectory(dir.path().c_str()));
  char now[MAX_PATH];
  const uint32_t length = mvGetCurrentDirectory(MAX_PATH, now);
  EXPECT_EQ(std::string(now), std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(length, std::string(now).size());

  EXPECT_FALSE(mvSetCurrentDirectory((dir.path() + "\\missing").c_str()));
  ASSERT_TRUE(mvSetCurrentDirectory(saved));
  EXPECT_EQ(mvGetCurrentDirectory(MAX_PATH, now), savedLength);
}

TEST(RuntimeFiles, LoadLibraryOfAMissingFileIsNull) {
  TempDir dir;
  EXPECT_EQ(mvLoadLibrary((dir.path() + "\\plug-ins\\Nothing.dll").c_str()), nullptr);
  EXPECT_FALSE(mvFreeLibrary(nullptr));
}
