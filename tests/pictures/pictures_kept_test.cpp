// Pictures the game takes are named by the local time to the second; a
// picture whose name is taken (one taken earlier in the same second, or by
// another game running at the same time) gets the name with "_2", "_3",
// ... and never replaces the earlier one.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "engine/MvW32WindowMgr.h"
#include "platform/win32/win32_input.h"
#include "support/ChildProcess.h"
#include "support/RealGame.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Starting the real game and making a level under the sanitizers on a busy
// machine takes well under this.
constexpr unsigned kChildTimeLimitSeconds = 300;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name the local time gives a picture from a little before now to
// ten minutes on: a picture taken in that time finds its name taken.
std::set<std::string> TimeNames() {
  std::set<std::string> names;
  const time_t now = std::time(nullptr);
  for (time_t at = now - 5; at <= now + 600; ++at) {
    tm local{};
    localtime_r(&at, &local);
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(local.tm_year + 1900);
    fields.wMonth = static_cast<WORD>(local.tm_mon + 1);
    fields.wDay = static_cast<WORD>(local.tm_mday);
    fields.wHour = static_cast<WORD>(local.tm_hour);
    fields.wMinute = static_cast<WORD>(local.tm_min);
    fields.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    char text[32] = {};
    mvFormatTimeString(fields, text);
    names.insert(text);
  }
  return names;
}

void Keys(const std::vector<const char*>& names, bool down) {
  HWND window = Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr;
  for (const char* name : names) ASSERT_TRUE(w32InjectKey(window, name, down)) << name;
}

// The pictures a key takes, each frame it is held.
const struct {
  const char* what;
  std::vector<const char*> keys;
  const char* folder;
  const char* extension;
  std::string header;  // the first bytes of a whole picture
} kPictures[] = {
    {"screenshot (Print Screen)", {"PrintScreen"}, "Screenshots", ".bmp", "BM"},
    {"level picture (Ctrl + Print Screen)", {"Left Ctrl", "PrintScreen"}, "Maps", ".tga", std::string("\0\0\2", 3)},
};

// With every name of the next ten minutes already taken by an earlier
// picture, the key held for two frames takes two new pictures: each named
// by the time with "_2" (or "_3" for the second in the same second), each
// whole, and every earlier picture stays byte for byte.
TEST(KeptPictures, APictureWhoseNameIsTakenGetsANumberAndReplacesNothing) {
  mvtest::TempFolder temp("mv_kept_pictures");
  ASSERT_TRUE(temp.Made());
  ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path()));
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    ASSERT_NE(mvtest::StartRealGame(temp.Path()), nullptr);
    ASSERT_TRUE(mvtest::FixLevelSeed(7));
    ASSERT_TRUE(mvtest::PlayNewGame(1));
    for (const auto& picture : kPictures) {
      SCOPED_TRACE(picture.what);
      const fs::path folder = fs::path(temp.Path()) / "Media" / picture.folder;
      fs::create_directories(folder);
      std::map<std::string, std::string> earlier;
      for (const std::string& name : TimeNames()) {
        const std::string file = name + picture.extension;
        earlier[file] = "an earlier picture, " + file;
        std::ofstream(folder / file, std::ios::binary) << earlier[file];
      }
      // Two presses, each held over two frames: a picture each.
      for (int press = 0; press < 2; ++press) {
        Keys(picture.keys, true);
        mvtest::RealFrame();
        mvtest::RealFrame();
        Keys(picture.keys, false);
        mvtest::RealFrame();
      }

      std::vector<std::string> taken;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const auto old = earlier.find(name);
        if (old != earlier.end()) {
          EXPECT_EQ(old->second, ReadBytes(entry.path())) << name << " was replaced";
        } else {
          taken.push_back(name);
        }
      }
      EXPECT_EQ(2u, taken.size());
      for (const std::string& name : taken) {
        SCOPED_TRACE(name);
        // "<time>_<n><extension>", n from 2 on, the number before it taken.
        const size_t mark = name.rfind('_');
        ASSERT_NE(mark, std::string::npos);
        const std::string stem = name.substr(0, mark);
        const int number = std::atoi(name.c_str() + mark + 1);
        EXPECT_GE(number, 2);
        EXPECT_EQ(name, stem + "_" + std::to_string(number) + picture.extension);
        const std::string before = number == 2 ? stem + picture.extension
                                               : stem + "_" + std::to_string(number - 1) + picture.extension;
        EXPECT_TRUE(fs::exists(folder / before)) << before;
        const std::string bytes = ReadBytes(folder / name);
        EXPECT_GT(bytes.size(), 54u);
        EXPECT_EQ(picture.header, bytes.substr(0, picture.header.size()));
      }
    }
  }, kChildTimeLimitSeconds));
}

}  // namespace
