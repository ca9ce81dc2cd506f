// w32StaysInside: whether a path, existing or still to be made, really lies
// inside a folder once its links are followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/win32_file.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

std::string WindowsStyle(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

// Links out of the folder (to a folder, to nothing) are caught whether the
// path below them exists or is still to be made; a missing rest may not
// climb out; links and climbs that stay inside count.
TEST(Win32StaysInside, PathsStillToBeMadeCountByWhereTheyWouldBeMade) {
  mvtest::TempFolder dir("mvw32stay");
  ASSERT_TRUE(dir.Made());
  const fs::path root = dir.Path();
  const fs::path mod = root / "Mods" / "mod";
  WriteFile(mod / "Config" / "main.cfg");
  WriteFile(root / "elsewhere" / "secret.cfg");
  fs::create_directory_symlink(root / "elsewhere", mod / "Saves");
  fs::create_directory_symlink(root / "nowhere", mod / "Screenshots");
  fs::create_directory_symlink(mod / "Config", mod / "Textures");
  fs::create_symlink(root / "elsewhere" / "secret.cfg", mod / "Config" / "linked.cfg");
  const std::string folder = WindowsStyle(mod.string());
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"Config\\main.cfg", true},
      {"CONFIG\\Main.cfg", true},
      {"Config\\new.cfg", true},
      {"Maps\\sub\\level.tga", true},
      {"Textures\\main.cfg", true},
      {"..\\mod\\Config\\main.cfg", true},
      {"/etc/passwd", true},  // joined below the folder: mod//etc/passwd
      {"Saves", false},
      {"Saves\\autosave1.gin", false},
      {"Saves\\secret.cfg", false},
      {"Screenshots", false},
      {"Screenshots\\shot.bmp", false},
      {"Config\\linked.cfg", false},
      {"..\\..\\elsewhere\\secret.cfg", false},
      {"..\\..\\elsewhere\\new.cfg", false},
      {"Config\\missing\\..\\..\\..\\..\\elsewhere\\secret.cfg", false},
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(w32StaysInside((folder + "\\" + c.path).c_str(), folder.c_str()), c.inside) << c.path;
  }
  EXPECT_TRUE(w32StaysInside(folder.c_str(), folder.c_str()));
  EXPECT_FALSE(w32StaysInside("/etc/passwd", folder.c_str()));
  EXPECT_FALSE(w32StaysInside(nullptr, folder.c_str()));
  EXPECT_FALSE(w32StaysInside(folder.c_str(), nullptr));

  // Relative paths count from the working folder, as the game forms them.
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  EXPECT_FALSE(w32StaysInside("Mods\\mod\\Saves\\..\\Config\\new.cfg", "Mods\\mod"));
  EXPECT_TRUE(w32StaysInside("Mods\\mod\\Config\\new.cfg", "Mods\\mod"));
  EXPECT_FALSE(w32StaysInside("Mods\\mod\\Saves\\autosave1.gin", "Mods\\mod"));
  fs::current_path(previous);
}
