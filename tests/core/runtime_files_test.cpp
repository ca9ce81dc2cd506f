/*
 * Exercises the runtime's file-system wrappers against a real temporary folder: creating
 * directories, wildcard search, changing the working directory and loading a library. Paths are
 * built with backslashes and checked through forward-slash streams, so each test also shows that
 * the wrappers accept backslash-separated paths on this host.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/mvRuntime.h"
#include "support/TempFolder.h"

namespace {
// Each test works in a fresh temporary folder of its own.
class TempDir : public mvtest::TempFolder {
 public:
  TempDir() : mvtest::TempFolder("mvrt") {}
};
}  // namespace

TEST(RuntimeFiles, CreateDirectoryOfAnExistingFolderIsFalseAndHarmless) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string saves = dir.Path() + "\\Saves\\";
  EXPECT_TRUE(mvCreateDirectory(saves.c_str()));
  std::ofstream(dir.Path() + "/Saves/game.gin") << "kept";

  // A second create of the same folder returns false, and so does the lowercase spelling; the file
  // written inside must survive both calls.
  EXPECT_FALSE(mvCreateDirectory(saves.c_str()));
  EXPECT_FALSE(mvCreateDirectory((dir.Path() + "\\saves").c_str()));
  std::ifstream kept(dir.Path() + "/Saves/game.gin");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "kept");
}

TEST(RuntimeFiles, FindFirstFileGivesNullInsteadOfTheInvalidHandle) {
  TempDir dir;
  std::ofstream(dir.Path() + "/Slot1.gin") << "x";
  WIN32_FIND_DATAA data{};
  // When nothing matches, the wrapper returns nullptr rather than INVALID_HANDLE_VALUE, so callers
  // test for null.
  EXPECT_EQ(mvFindFirstFile((dir.Path() + "\\*.sav").c_str(), &data), nullptr);

  // The uppercase pattern still finds the lowercase file name, so the extension match ignores
  // case.
  HANDLE search = mvFindFirstFile((dir.Path() + "\\*.GIN").c_str(), &data);
  ASSERT_NE(search, nullptr);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Slot1.gin");
  // The returned handle is an ordinary search handle: with one match, FindNextFileA finds nothing
  // more, and FindClose must release it.
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_TRUE(FindClose(search));
}

TEST(RuntimeFiles, CurrentDirectoryRoundTrip) {
  TempDir dir;
  char saved[MAX_PATH];
  // The working directory is saved first so it can be restored at the end; otherwise later tests
  // would keep this temporary folder as their working directory.
  const uint32_t savedLength = mvGetCurrentDirectory(MAX_PATH, saved);
  ASSERT_GT(savedLength, 0u);

  ASSERT_TRUE(mvSetCurrentDirectory(dir.Path().c_str()));
  char now[MAX_PATH];
  const uint32_t length = mvGetCurrentDirectory(MAX_PATH, now);
  // canonical resolves any links in the temporary path, because the reported directory is the
  // resolved one; the returned length excludes the terminator.
  EXPECT_EQ(std::string(now), std::filesystem::canonical(dir.Path()).string());
  EXPECT_EQ(length, std::string(now).size());

  EXPECT_FALSE(mvSetCurrentDirectory((dir.Path() + "\\missing").c_str()));
  ASSERT_TRUE(mvSetCurrentDirectory(saved));
  EXPECT_EQ(mvGetCurrentDirectory(MAX_PATH, now), savedLength);
}

TEST(RuntimeFiles, LoadLibraryOfAMissingFileIsNull) {
  TempDir dir;
  // Nothing exists at this path, so loading gives nullptr, and freeing a null handle returns
  // false.
  EXPECT_EQ(mvLoadLibrary((dir.Path() + "\\plug-ins\\Nothing.dll").c_str()), nullptr);
  EXPECT_FALSE(mvFreeLibrary(nullptr));
}
