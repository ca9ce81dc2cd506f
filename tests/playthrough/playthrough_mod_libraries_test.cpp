// A mod that ships damaged game libraries, through the real host, headless,
// on a copy of the staged run-time tree. The mod "cutlibs" in the program's
// "Mods" folder lists two game libraries, copies of the game's own cut
// short inside what the loader maps: one half-way through its loadable
// segments, one after its first 4 KiB (its headers whole). Chosen in the
// mods menu as a player does, each is refused with a line naming it, and
// the game goes on to the main menu and ends normally.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/MvHost.h"
#include "playthrough/playthrough_driver.h"
#include "support/ChildProcess.h"
#include "support/CutLibrary.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Driver;
using playthrough::ReadText;
using playthrough::WithValue;

// The lines of a log that contain text.
int CountLines(const fs::path& log, const std::string& text) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

void Script(Driver& d) {
  d.Step("the main menu");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 100, "main menu");
  d.Step("the mod with cut libraries");
  d.LoadModFromMenu("cutlibs", 1);
  d.Frames(2);
  d.Step("quit");
  d.QuitByClosingTheWindow();
}

TEST(PlayThroughModLibraries, AModsLibrariesCutShortAreRefusedAndTheGameGoesOn) {
  mvtest::TempFolder temp("mv_modlibs");
  ASSERT_TRUE(temp.Made());
  const fs::path root = temp.Path();
  std::error_code error;
  fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  ASSERT_FALSE(error) << error.message();
  fs::remove(root / "bin" / "log.txt", error);
  const fs::path media = root / "Media";
  const std::string mainCfg = WithValue(ReadText(media / "Config" / "main.cfg"), "ShowIntro", "0");
  std::ofstream(media / "Config" / "main.cfg", std::ios::binary | std::ios::trunc) << mainCfg;

  const fs::path mod = root / "bin" / "Mods" / "cutlibs";
  fs::create_directories(mod / "Config");
  fs::create_directories(mod / "Libs");
  std::ofstream(mod / "Config" / "main.cfg", std::ios::binary) << WithValue(mainCfg, "Libs", "halved,headonly");
  const std::string library = (media / "Libs" / "brannock.so").string();
  const uint64_t loadable = mvtest::LoadableEnd(library);
  ASSERT_GT(loadable, 2u * 4096u);
  const struct {
    const char* name;
    uint64_t bytes;
  } cuts[] = {{"halved", loadable / 2}, {"headonly", 4096}};
  for (const auto& cut : cuts) {
    ASSERT_TRUE(mvtest::CopyCut(library, (mod / "Libs" / (std::string(cut.name) + ".so")).string(), cut.bytes));
  }

  const int status = testsupport::RunBodyInChild(
      [&] {
        ASSERT_EQ(chdir((root / "bin").c_str()), 0);
        Driver driver([](Driver& d) { Script(d); });
        MvHostOptions options;
        MvHostRun(options, &driver);
        driver.HostEnded();
        EXPECT_TRUE(driver.Completed());
      },
      600);
  const fs::path log = root / "bin" / "log.txt";
  EXPECT_EQ(status, 0) << "the game did not end normally\n" << ReadText(log);
  for (const auto& cut : cuts) {
    EXPECT_EQ(CountLines(log, std::string("ERROR: Mods\\cutlibs\\Libs\\") + cut.name +
                                  ".dll is damaged: the file ends at byte " + std::to_string(cut.bytes)),
              1)
        << cut.name;
  }
  EXPECT_EQ(CountLines(log, "Engine: Loaded lib"), 1);  // the game's own, at the start
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
}

}  // namespace
