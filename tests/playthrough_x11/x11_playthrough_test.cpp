// The game played once as a player would, in a real X11 window: a private
// Xvfb display, the staged host program on a copy of the run-time tree,
// and xdotool's key presses, clicks and relative mouse movements as the
// only input. What the test sees is what any other process could: the
// host's own screenshots (Print Screen), its log, its configuration file
// and its exit code.
//
// The run: the intro and the legal splash, the main menu, a new game on
// the easiest setting, the first hint read and put away, the display in
// play (gauges, the lantern's light on the floor), an item eaten, the
// weapon taken off and equipped again, a walk, the pause, the in-game
// menu and its exit back to the main menu, the load menu, the credits, and
// the exit through the menu's question and the closing splash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScreenImage.h"
#include "X11Session.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using mvtest::PixelRect;
using mvtest::ScreenImage;

// The window of the shipped configuration (800x600 client area and the
// menu bar's height): the places below are measured on it. The game lays
// its screens out over all 620 rows; its screenshots show the top 600.
const int kWindowWidth = 800;
const int kWindowHeight = 620;
// The pointer's travel per motion unit is 960 / 22 * speed / 1250 pixels
// across; down it is that times height / width of the rendered area.
const double kTravelPerSpeedUnit = 960.0 / 22.0 / 1250.0;

// Milliseconds a key or button is held: longer than a frame of the
// sanitizer build, shorter than the engine's 0.25 s repeat guard for the
// state keys.
const int kHoldMs = 180;
// Milliseconds for motions and clicks to be taken by the game's next
// frames (a frame in play over a dimmed world can take a third of a second
// in the sanitizer build).
const int kSettleMs = 450;
const int kClickSettleMs = 800;

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Tail(const fs::path& path, std::size_t lines) {
  const std::vector<std::string> all = ReadLines(path);
  std::string text;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) text += all[i] + "\n";
  return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines) {
    if (line == wanted) return true;
  }
  return false;
}

// ---- Places on the 800x620 rendered area -----------------------------------------

// A menu button of the main menu, the in-game menu, the list menus, the
// credits and the closing splash: laid out in fractions of the width
// (x, w), of the height (y) and, for its height, of the width again.
PixelRect Button(double x, double y, double w, double hOfWidth) {
  return PixelRect{static_cast<int>(x * kWindowWidth), static_cast<int>(y * kWindowHeight),
                   static_cast<int>((x + w) * kWindowWidth),
                   static_cast<int>(y * kWindowHeight + hOfWidth * kWindowWidth)};
}
PixelRect MainMenuButton(double y) { return Button(0.79, y, 0.16, 0.04); }
const double kMainMenuRows[] = {0.28, 0.37, 0.46, 0.64, 0.73};  // play, load, options, credits, exit
PixelRect InGameMenuButton(double y) { return Button(0.4, y, 0.18, 0.05); }
const double kInGameMenuRows[] = {0.35, 0.44, 0.53};  // continue, options, exit
const PixelRect kListBackButton = Button(0.12, 0.5, 0.18, 0.05);
const PixelRect kListLoadButton = Button(0.7, 0.5, 0.18, 0.05);
const PixelRect kCreditsOkButton = Button(0.7, 0.5, 0.18, 0.05);
const PixelRect kSplashVisitButton = Button(0.7, 0.8, 0.18, 0.05);
const PixelRect kSplashExitButton = Button(0.7, 0.9, 0.18, 0.05);

// The intro's maker logo and the legal splash's lines.
const PixelRect kIntroLogo{280, 248, 520, 372};
const PixelRect kTopLeftCorner{0, 0, 240, 200};
// Where scroll dialogs open, and the top of the difficulty question (above
// where hints open).
const PixelRect kDialogArea{180, 150, 620, 560};
const PixelRect kQuestionTop{260, 220, 540, 290};
// The hint scroll's middle, the in-play display's two gauges, the lit
// floor around the player and the darkness above.
const PixelRect kHintMiddle{260, 340, 540, 460};
const PixelRect kHealthGauge{0, 470, 120, 600};
const PixelRect kOilGauge{680, 470, 800, 600};
const PixelRect kFloorAroundPlayer{300, 290, 500, 370};
const PixelRect kDarknessAbove{170, 50, 630, 160};
const PixelRect kPausedSign = Button(0.4, 0.45, 0.2, 0.08);
// The weapon panel and the inventory's first row of cells.
const PixelRect kWeaponPanel{20, 30, 100, 110};
PixelRect InventoryCell(int index) { return PixelRect{202 + 40 * index, 499, 238 + 40 * index, 535}; }
const int kSwordCell = 0;
const int kBreadCell = 2;
const int kEmptyCell = 8;
// Where the pointer rests between actions.
const int kRestX = 785;
const int kRestY = 300;

// ---- Screen tests -------------------------------------------------------------------

bool ButtonsShown(const ScreenImage& s, const std::vector<PixelRect>& buttons) {
  for (const PixelRect& b : buttons) {
    const PixelRect inner{b.x0 + 6, b.y0 + 5, b.x1 - 6, b.y1 - 5};
    if (s.Share(inner, ScreenImage::IsWood) < 0.5) return false;
  }
  return true;
}

std::vector<PixelRect> MainMenuButtons() {
  std::vector<PixelRect> buttons;
  for (double y : kMainMenuRows) buttons.push_back(MainMenuButton(y));
  return buttons;
}

std::vector<PixelRect> InGameMenuButtons() {
  std::vector<PixelRect> buttons;
  for (double y : kInGameMenuRows) buttons.push_back(InGameMenuButton(y));
  return buttons;
}

bool IntroShown(const ScreenImage& s) {
  return s.Share(kIntroLogo, ScreenImage::IsGold) > 0.01 && s.Share(kTopLeftCorner, ScreenImage::IsDark) > 0.98;
}

// The legal lines: pale blue-white writing on black, no logo.
bool LegalSplashShown(const ScreenImage& s) {
  auto pale = [](const mvtest::Rgb& c) { return c.r > 120 && c.b > 150 && c.b >= c.r && c.g >= c.r - 10; };
  return s.Share(PixelRect{250, 240, 550, 360}, pale) > 0.005 && s.Share(kIntroLogo, ScreenImage::IsGold) < 0.002 &&
         s.Share(kTopLeftCorner, ScreenImage::IsDark) > 0.98;
}

bool MainMenuShown(const ScreenImage& s) { return ButtonsShown(s, MainMenuButtons()); }

bool ScrollShown(const ScreenImage& s, const PixelRect& middle) {
  return s.Share(middle, ScreenImage::IsParchment) > 0.5;
}

bool HintShown(const ScreenImage& s) { return ScrollShown(s, kHintMiddle); }

// In play with nothing in front: both gauges full and bright.
bool PlayDisplayShown(const ScreenImage& s) {
  return s.Share(kHealthGauge, ScreenImage::IsGaugeGreen) > 0.04 &&
         s.Share(kOilGauge, ScreenImage::IsGaugeGreen) > 0.04 && !HintShown(s);
}

bool FloorLit(const ScreenImage& s) {
  const double floor = s.MeanBrightness(kFloorAroundPlayer);
  return floor > 20.0 && s.MeanBrightness(kDarknessAbove) < floor / 4.0;
}

bool CellEmpty(const ScreenImage& s, int cell) {
  const PixelRect empty = InventoryCell(kEmptyCell);
  const double difference = s.MeanDifference(InventoryCell(cell), s, empty.x0, empty.y0);
  return difference >= 0.0 && difference < 6.0;
}

// The inventory cells holding something (the cells before the one taken
// as the empty look).
int FilledCells(const ScreenImage& s) {
  int filled = 0;
  for (int cell = 0; cell < kEmptyCell; ++cell) filled += CellEmpty(s, cell) ? 0 : 1;
  return filled;
}

bool PausedShown(const ScreenImage& s) {
  return s.Share(kPausedSign, ScreenImage::IsGold) > 0.03 && s.Share(kHealthGauge, ScreenImage::IsGaugeGreen) < 0.01;
}

bool CreditsShown(const ScreenImage& s) {
  return s.Share(PixelRect{280, 100, 520, 400}, ScreenImage::IsParchment) > 0.6 && ButtonsShown(s, {kCreditsOkButton});
}

bool LoadMenuShown(const ScreenImage& s) {
  return ButtonsShown(s, {kListBackButton, kListLoadButton}) && !MainMenuShown(s);
}

bool ClosingSplashShown(const ScreenImage& s) {
  return ButtonsShown(s, {kSplashVisitButton, kSplashExitButton}) && !MainMenuShown(s);
}

// ---- The player ---------------------------------------------------------------------

// Acts on the game's window through xdotool and reads the game's own
// screenshots back.
class Player {
public:
  Player(std::string xdotool, std::string display, pid_t game, fs::path screenshots, int mouseSpeedX, int mouseSpeedY)
      : xdotool_(std::move(xdotool)),
        environment_(mvtest::EnvironmentWith({"DISPLAY=" + display})),
        game_(game),
        screenshots_(std::move(screenshots)),
        travelX_(kTravelPerSpeedUnit * mouseSpeedX),
        travelY_(kTravelPerSpeedUnit * mouseSpeedY * kWindowHeight / kWindowWidth) {}

  mvtest::ToolResult Tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_);
    return mvtest::RunTool(arguments, environment_);
  }

  // The game's window: the last one the game's process has (it replaces
  // its first while starting); empty when it has none within timeoutMs.
  std::string FindWindow(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 200) {
      // By the process, or by the title where the window carries no
      // process id (the display is the test's own: no other window is there).
      for (const std::vector<std::string>& search :
           {std::vector<std::string>{"search", "--pid", std::to_string(game_)},
            std::vector<std::string>{"search", "--name", "^Brannock$"}}) {
        std::istringstream ids(Tool(search).output);
        std::string id, last;
        while (ids >> id) last = id;
        if (!last.empty()) return last;
      }
      mvtest::SleepMs(200);
    }
    return std::string();
  }

  // The game window's size as "WxH"; empty when there is no window
  // within timeoutMs.
  std::string WindowSize(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 200) {
      // The window found may just have been replaced: it is looked for again.
      const std::string window = FindWindow(timeoutMs);
      std::istringstream lines(Tool({"getwindowgeometry", window}).output);
      for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("Geometry: ");
        if (at != std::string::npos) return line.substr(at + 10);
      }
      mvtest::SleepMs(200);
    }
    return std::string();
  }

  // Runs xdotool commands on the focused game window (without a window
  // manager keys reach only a focused window), in one run; false when the
  // window could not be focused.
  bool Act(const std::vector<std::string>& commands) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (window_.empty()) window_ = FindWindow(5000);
      if (window_.empty()) return false;
      std::vector<std::string> arguments = {"windowfocus", window_};
      arguments.insert(arguments.end(), commands.begin(), commands.end());
      if (Tool(arguments).code == 0) return true;
      window_.clear();  // replaced: found again
    }
    return false;
  }

  static std::string Seconds(int milliseconds) { return std::to_string(milliseconds / 1000.0); }

  void Key(const std::string& key) {
    Act({"keydown", key, "sleep", Seconds(kHoldMs), "keyup", key, "sleep", Seconds(kSettleMs)});
  }

  // The game's pointer follows relative motion only: pushed far past the
  // top-left corner it stops there, and from there it is moved by the
  // motion that makes up the wanted place.
  std::vector<std::string> MoveCommands(int x, int y) const {
    return {"mousemove_relative", "--", "-3000", "-3000", "sleep", Seconds(kSettleMs),
            "mousemove_relative", "--", std::to_string(std::lround(x / travelX_)),
            std::to_string(std::lround(y / travelY_)), "sleep", Seconds(kSettleMs)};
  }

  // A click at (x, y); afterwards the pointer rests where it hides
  // nothing the checks look at (darkness in play, bare wall in the menus).
  void Click(int x, int y) {
    std::vector<std::string> commands = MoveCommands(x, y);
    const std::vector<std::string> press = {
        "mousedown", "1", "sleep", Seconds(kHoldMs), "mouseup", "1", "sleep", Seconds(kClickSettleMs),
        "mousemove_relative", "--", std::to_string(std::lround((kRestX - x) / travelX_)),
        std::to_string(std::lround((kRestY - y) / travelY_))};
    commands.insert(commands.end(), press.begin(), press.end());
    Act(commands);
  }

  // Clicks at (x, y) until a screenshot passes test (a click can be lost
  // while the game is busy); the passing screenshot, or nothing after
  // three clicks.
  std::optional<ScreenImage> ClickUntil(int x, int y, const std::function<bool(const ScreenImage&)>& test,
                                        int timeoutMs = 4000) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click(x, y);
      if (std::optional<ScreenImage> shot = WaitFor(test, timeoutMs)) return shot;
    }
    return std::nullopt;
  }

  // A screenshot taken with Print Screen; nothing when none came within a
  // few tries. The picture holds the window's rendered area at its top
  // left.
  std::optional<ScreenImage> Screenshot() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(screenshots_, ignored)) fs::remove(entry.path(), ignored);
      Act({"keydown", "Print", "sleep", Seconds(kHoldMs), "keyup", "Print"});
      // The key may have been seen on several frames: the file is read once
      // it is complete and has stopped changing.
      bool seen = false;
      std::uintmax_t lastSize = 0;
      fs::file_time_type lastTime;
      for (int waited = 0; waited < 6000; waited += 100) {
        const std::optional<fs::path> file = Newest();
        if (file) {
          const std::uintmax_t size = fs::file_size(*file, ignored);
          const fs::file_time_type time = fs::last_write_time(*file, ignored);
          if (seen && size == lastSize && time == lastTime) {
            std::optional<ScreenImage> shot = ScreenImage::FromBmpFile(file->string());
            if (shot) return shot;
          }
          seen = true;
          lastSize = size;
          lastTime = time;
        }
        mvtest::SleepMs(100);
      }
    }
    return std::nullopt;
  }

  // Screenshots until one passes test; the passing one, or nothing after
  // timeoutMs.
  std::optional<ScreenImage> WaitFor(const std::function<bool(const ScreenImage&)>& test, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      std::optional<ScreenImage> shot = Screenshot();
      if (shot && test(*shot)) return shot;
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

private:
  std::optional<fs::path> Newest() {
    std::optional<fs::path> newest;
    fs::file_time_type newestTime;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(screenshots_, ignored)) {
      if (entry.path().extension() != ".bmp") continue;
      const fs::file_time_type time = fs::last_write_time(entry.path(), ignored);
      if (!newest || time > newestTime) {
        newest = entry.path();
        newestTime = time;
      }
    }
    return newest;
  }

  std::string xdotool_;
  std::vector<std::string> environment_;
  pid_t game_;
  std::string window_;
  fs::path screenshots_;
  double travelX_;
  double travelY_;
};

int ConfigInteger(const std::vector<std::string>& lines, const std::string& key, int fallback) {
  for (const std::string& line : lines) {
    if (line.rfind(key + "=", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
  }
  return fallback;
}

// ---- The run --------------------------------------------------------------------------

class X11Playthrough : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb = mvtest::FindOnPath("Xvfb");
    xdotool = mvtest::FindOnPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) {
      GTEST_SKIP() << "Skipped: the play-through in an X11 window needs Xvfb and xdotool on PATH (Debian packages "
                      "xvfb and xdotool; scripts/deps.sh installs them); missing: "
                   << (xvfb.empty() ? "Xvfb " : "") << (xdotool.empty() ? "xdotool" : "");
    }
    ASSERT_TRUE(temp.Made());
    if (!display.Start(xvfb, "1024x768x24", temp / "xvfb.txt", 15000)) {
      GTEST_SKIP() << "Skipped: the virtual X display could not start: " << display.Error() << "\n"
                   << Tail(temp / "xvfb.txt", 20);
    }
    std::error_code error;
    // bin/Media is a link to the media folder beside bin/: copied as a link.
    fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    ASSERT_FALSE(error) << error.message();
    fs::remove(root / "bin" / "log.txt", error);
    fs::create_directories(root / "Media" / "Screenshots", error);
  }

  // Starts the game in the display; false when it could not start.
  bool StartGame() {
    const std::vector<std::string> environment = mvtest::EnvironmentWith(
        {"DISPLAY=" + display.Display(), "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null",
         std::string("LSAN_OPTIONS=suppressions=") + MV_LSAN_SUPPRESSIONS + ":print_suppressions=0"});
    return game.Start({(root / "bin" / "morvane").string(), "--debug"}, environment, root.string(),
                      temp / "game_output.txt");
  }

  std::vector<std::string> Config() { return ReadLines(root / "Media" / "Config" / "main.cfg"); }

  // What the game printed (a sanitizer report from its start) and logged
  // last, for failure messages.
  std::string Evidence() {
    const std::vector<std::string> output = ReadLines(temp / "game_output.txt");
    std::string printed;
    std::size_t from = output.size() > 20 ? output.size() - 20 : 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
      if (output[i].find("ERROR: AddressSanitizer") != std::string::npos ||
          output[i].find("runtime error") != std::string::npos) {
        from = i;
        break;
      }
    }
    for (std::size_t i = from; i < output.size() && i < from + 20; ++i) printed += output[i] + "\n";
    return "--- game output ---\n" + printed + "--- log.txt ---\n" + Tail(root / "bin" / "log.txt", 15);
  }

  std::string xvfb;
  std::string xdotool;
  mvtest::TempFolder temp{"mv_x11_play"};
  const fs::path root{temp / "run"};
  // Declared in this order so that the game ends before its display.
  mvtest::VirtualDisplay display;
  mvtest::ChildProcess game;
};

TEST_F(X11Playthrough, APlayerGoesFromTheIntroThroughPlayToTheExit) {
  const std::vector<std::string> config = Config();
  ASSERT_FALSE(config.empty());
  const fs::path configPath = root / "Media" / "Config" / "main.cfg";
  const fs::file_time_type configTime = fs::last_write_time(configPath);
  ASSERT_TRUE(StartGame());
  Player player(xdotool, display.Display(), game.Pid(), root / "Media" / "Screenshots",
                ConfigInteger(config, "MouseSpeedX", 50), ConfigInteger(config, "MouseSpeedY", 50));
  const std::string size = player.WindowSize(60000);
  ASSERT_FALSE(size.empty()) << "the game opened no window\n" << Evidence();
  ASSERT_EQ(std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight), size)
      << "the places checked are those of the shipped 800x600 window";

  // The intro's logo, then the legal lines; the player cuts both short
  // with Escape.
  {
    SCOPED_TRACE("intro and splash");
    ASSERT_TRUE(player.WaitFor(IntroShown, 30000)) << Evidence();
    player.Key("Escape");
    ASSERT_TRUE(player.WaitFor(LegalSplashShown, 30000)) << Evidence();
    player.Key("Escape");
  }

  // The main menu's buttons; PLAY asks for the difficulty, and the first
  // of the four answers, Easy, starts the game.
  {
    SCOPED_TRACE("main menu and new game");
    ASSERT_TRUE(player.WaitFor(MainMenuShown, 30000)) << Evidence();
    const PixelRect play = MainMenuButton(kMainMenuRows[0]);
    const std::optional<ScreenImage> question = player.ClickUntil(
        play.CentreX(), play.CentreY(), [](const ScreenImage& s) { return ScrollShown(s, kQuestionTop); });
    ASSERT_TRUE(question) << "no difficulty question after PLAY\n" << Evidence();
    const std::vector<PixelRect> lines = question->ParchmentLines(kDialogArea);
    ASSERT_GE(lines.size(), 5u) << "the question and its four answers";
    const PixelRect easy = lines[lines.size() - 4];
    ASSERT_TRUE(player.ClickUntil(easy.CentreX(), easy.CentreY(),
                                  [](const ScreenImage& s) { return !ScrollShown(s, kQuestionTop); }))
        << Evidence();
  }

  // Play begins with a hint; the player reads it and puts it away with
  // Escape. Then the display shows both gauges and the lantern lights the
  // floor around the player in the dark.
  {
    SCOPED_TRACE("first hint and the display in play");
    ASSERT_TRUE(player.WaitFor(HintShown, 30000)) << "no hint when play began\n" << Evidence();
    player.Key("Escape");
    const std::optional<ScreenImage> play = player.WaitFor(PlayDisplayShown, 15000);
    ASSERT_TRUE(play) << Evidence();
    EXPECT_TRUE(FloorLit(*play)) << "floor " << play->MeanBrightness(kFloorAroundPlayer) << ", above "
                                 << play->MeanBrightness(kDarknessAbove);
  }

  // A hint that came up meanwhile is put away with Escape.
  auto putAwayHint = [&player] {
    const std::optional<ScreenImage> shot = player.Screenshot();
    if (shot && HintShown(*shot)) player.Key("Escape");
  };

  // Acts in play: more hints may come up at any time and take the click;
  // such a hint is put away and, unless the action was done all the same,
  // the action is tried again. The screenshot showing it done, or nothing.
  auto inPlay = [&player](const std::function<void()>& action, const std::function<bool(const ScreenImage&)>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      action();
      std::optional<ScreenImage> shot = player.WaitFor(
          [&done](const ScreenImage& s) { return HintShown(s) || (PlayDisplayShown(s) && done(s)); }, 6000);
      if (shot && !HintShown(*shot)) return shot;
      if (shot) player.Key("Escape");
      shot = player.WaitFor(PlayDisplayShown, 6000);
      if (shot && done(*shot)) return shot;
    }
    return std::optional<ScreenImage>();
  };

  // Using an item: a left click on the bread in the inventory eats it (the
  // cells that follow may move up).
  {
    SCOPED_TRACE("use an item");
    const std::optional<ScreenImage> before = player.WaitFor(PlayDisplayShown, 6000);
    ASSERT_TRUE(before);
    ASSERT_FALSE(CellEmpty(*before, kBreadCell)) << "the player starts with bread";
    const int filled = FilledCells(*before);
    const PixelRect bread = InventoryCell(kBreadCell);
    EXPECT_TRUE(inPlay([&] { player.Click(bread.CentreX(), bread.CentreY()); },
                       [filled](const ScreenImage& s) { return FilledCells(s) == filled - 1; }))
        << Evidence();
  }

  // Equipping: a click on the equipped sword takes it off (the weapon
  // panel changes), a second click equips it again (the panel is as
  // before).
  {
    SCOPED_TRACE("equip a weapon");
    const std::optional<ScreenImage> armed = player.WaitFor(PlayDisplayShown, 6000);
    ASSERT_TRUE(armed);
    const PixelRect sword = InventoryCell(kSwordCell);
    auto panelDifference = [&armed](const ScreenImage& s) {
      return s.MeanDifference(kWeaponPanel, *armed, kWeaponPanel.x0, kWeaponPanel.y0);
    };
    EXPECT_TRUE(inPlay([&] { player.Click(sword.CentreX(), sword.CentreY()); },
                       [&](const ScreenImage& s) { return panelDifference(s) > 10.0; }))
        << "the weapon panel did not change when the sword was taken off";
    EXPECT_TRUE(inPlay([&] { player.Click(sword.CentreX(), sword.CentreY()); },
                       [&](const ScreenImage& s) { return panelDifference(s) < 3.0; }))
        << "the weapon panel did not show the sword again";
  }

  // Walking: a click on the lit floor between the player and the camera
  // (below the figure on the screen, where no wall stands in the way of
  // the view) sends the player there; the view, which follows the player,
  // moves over the floor. The brightest patches are tried first.
  {
    SCOPED_TRACE("walk");
    const std::optional<ScreenImage> before = player.WaitFor(PlayDisplayShown, 6000);
    ASSERT_TRUE(before);
    std::vector<std::pair<double, PixelRect>> patches;
    for (int y = 325; y <= 370; y += 10) {
      for (int x = kFloorAroundPlayer.x0; x + 20 <= kFloorAroundPlayer.x1; x += 20) {
        const PixelRect patch{x, y, x + 20, y + 20};
        patches.emplace_back(before->MeanBrightness(patch), patch);
      }
    }
    std::sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    ASSERT_GT(patches.front().first, 20.0) << "no lit floor in front of the player";
    auto moved = [&before](const ScreenImage& s) {
      return PlayDisplayShown(s) &&
             s.MeanDifference(kFloorAroundPlayer, *before, kFloorAroundPlayer.x0, kFloorAroundPlayer.y0) > 8.0;
    };
    bool walked = false;
    for (std::size_t attempt = 0; attempt < 3 && !walked; ++attempt) {
      putAwayHint();
      player.Click(patches[attempt].second.CentreX(), patches[attempt].second.CentreY());
      walked = player.WaitFor(moved, 4000).has_value();
    }
    EXPECT_TRUE(walked) << "the view did not move after clicks on the floor\n" << Evidence();
  }

  // The pause key shows the pause sign over the dimmed game, and ends it.
  {
    SCOPED_TRACE("pause");
    std::optional<ScreenImage> paused;
    for (int attempt = 0; attempt < 3 && !paused; ++attempt) {
      putAwayHint();
      player.Key("p");
      paused = player.WaitFor(PausedShown, 4000);
    }
    EXPECT_TRUE(paused) << Evidence();
    player.Key("p");
    EXPECT_TRUE(player.WaitFor(PlayDisplayShown, 6000)) << Evidence();
  }

  // Escape opens the in-game menu; its EXIT asks, and Yes (the last
  // answer) goes back to the main menu.
  {
    SCOPED_TRACE("in-game menu back to the main menu");
    std::optional<ScreenImage> menu;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      putAwayHint();
      player.Key("Escape");
      menu = player.WaitFor([](const ScreenImage& s) { return ButtonsShown(s, InGameMenuButtons()); }, 3000);
    }
    ASSERT_TRUE(menu) << Evidence();
    // A hint that falls due meanwhile can hold the clicks without being
    // seen; Escape puts it and the question away, and the player asks again.
    const PixelRect exit = InGameMenuButton(kInGameMenuRows[2]);
    bool left = false;
    for (int round = 0; round < 2 && !left; ++round) {
      if (round > 0) {
        player.Key("Escape");
        ASSERT_TRUE(player.WaitFor([](const ScreenImage& s) { return ButtonsShown(s, InGameMenuButtons()); }, 6000))
            << Evidence();
      }
      const std::optional<ScreenImage> question =
          player.ClickUntil(exit.CentreX(), exit.CentreY(),
                            [](const ScreenImage& s) { return ScrollShown(s, PixelRect{260, 220, 540, 300}); });
      ASSERT_TRUE(question) << Evidence();
      const std::vector<PixelRect> lines = question->ParchmentLines(kDialogArea);
      ASSERT_GE(lines.size(), 4u) << "two lines of question, No and Yes";
      left = player.ClickUntil(lines.back().CentreX(), lines.back().CentreY(), MainMenuShown, 5000).has_value();
    }
    ASSERT_TRUE(left) << "Yes did not lead back to the main menu\n" << Evidence();
  }

  // The load menu opens from the main menu and its back button returns.
  {
    SCOPED_TRACE("load menu");
    const PixelRect load = MainMenuButton(kMainMenuRows[1]);
    ASSERT_TRUE(player.ClickUntil(load.CentreX(), load.CentreY(), LoadMenuShown)) << Evidence();
    ASSERT_TRUE(player.ClickUntil(kListBackButton.CentreX(), kListBackButton.CentreY(), MainMenuShown)) << Evidence();
  }

  // The credits scroll; its OK button goes back.
  {
    SCOPED_TRACE("credits");
    const PixelRect credits = MainMenuButton(kMainMenuRows[3]);
    ASSERT_TRUE(player.ClickUntil(credits.CentreX(), credits.CentreY(), CreditsShown)) << Evidence();
    ASSERT_TRUE(player.ClickUntil(kCreditsOkButton.CentreX(), kCreditsOkButton.CentreY(), MainMenuShown))
        << Evidence();
  }

  // EXIT asks (a random quip of one or two lines, then Quit and Cancel);
  // Quit shows the closing splash, whose EXIT ends the program with exit
  // code 0 and the settings written back.
  {
    SCOPED_TRACE("exit");
    const PixelRect exit = MainMenuButton(kMainMenuRows[4]);
    const std::optional<ScreenImage> question =
        player.ClickUntil(exit.CentreX(), exit.CentreY(),
                          [](const ScreenImage& s) { return ScrollShown(s, PixelRect{280, 270, 520, 330}); });
    ASSERT_TRUE(question) << Evidence();
    const std::vector<PixelRect> lines = question->ParchmentLines(kDialogArea);
    ASSERT_GE(lines.size(), 3u) << "a quip, Quit and Cancel";
    const PixelRect quit = lines[lines.size() - 2];
    ASSERT_TRUE(player.ClickUntil(quit.CentreX(), quit.CentreY(), ClosingSplashShown)) << Evidence();
    std::optional<int> code;
    for (int attempt = 0; attempt < 3 && !code; ++attempt) {
      player.Click(kSplashExitButton.CentreX(), kSplashExitButton.CentreY());
      code = game.WaitForExit(15000);
    }
    ASSERT_TRUE(code) << "the game did not end after EXIT\n" << Evidence();
    EXPECT_EQ(0, *code) << Evidence();
  }

  const std::vector<std::string> log = ReadLines(root / "bin" / "log.txt");
  EXPECT_TRUE(HasLine(log, "Exit granted"));
  EXPECT_TRUE(HasLine(log, "DEBUG: Setting camera's controller type to MvKRNRotateCameraCtrl"))
      << "play was never entered";
  // The settings were written back at the end, the window's size and the
  // game's own section among them.
  EXPECT_TRUE(fs::last_write_time(configPath) > configTime) << "the settings were not written back";
  const std::vector<std::string> written = Config();
  EXPECT_TRUE(HasLine(written, "[KRN]"));
  EXPECT_TRUE(HasLine(written, "WindowWidth=800"));
  EXPECT_TRUE(HasLine(written, "WindowHeight=600"));
}

}  // namespace
