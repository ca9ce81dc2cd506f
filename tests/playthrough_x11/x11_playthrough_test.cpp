// The game played as a player would, in a real X11 window: a private
// Xvfb display, the staged host program on a copy of the run-time tree,
// and key presses, clicks and relative mouse movements made up through
// the X server (xdotool's, and the server's XTEST extension for taps and
// clicks) as the only input. What the test sees is what any other process could: the
// pictures the window shows (read from the X server), the host's own
// screenshot files (Print Screen), its log, its configuration file and its
// exit code.
//
// The main run: the intro and the legal splash, the main menu and a
// screenshot of it, a new game on the easiest setting, the first hint read
// and put away, the display in play (gauges, the lantern's light on the
// floor, the status bar whole at the bottom), the bread put on a quick slot
// with a tap of a digit (and not eaten), an item eaten, the weapon taken
// off and equipped again, a walk, the controls held down (S and W dim and
// widen the lantern's light, A and D turn the view, the held button
// walks), quick taps (Alt, then Enter, change nothing; a short tap of P
// pauses, another plays on), the pause, the in-game menu and its exit back
// to the main menu, the load menu, the credits, and the exit through the
// menu's question and the closing splash. A shorter run goes to full screen
// with Alt+Enter and plays there, the quick taps included, then comes back
// to the window with Alt+Enter.
// The restart: a run starts a new game on level 11, whose way down offers
// to save (its Continue saves automatically), and is ended; a fresh run
// loads that save from the load menu and plays on on level 11 with the
// inventory the player had.
//
// Every wait is for something the window shows, with limits meant for the
// sanitizer build on a slow machine whose cores are all busy: the game's
// frames may take seconds, so no step counts on a frame coming within a
// time. The frames the game shows are counted from the X server's damage
// reports on its window: after an action only pictures of frames that
// read it are looked at, a screen is still when it stays so over frames,
// and a wait gives the game frames as well as time. Keys are taps, pressed
// and let go in one write to the X server (the window stand-in keeps a
// press for the game's next frame however long that takes), or are held
// until the window shows what they do; a click is one write too; a
// pointer movement is waited for until the game's cursor shows it, before
// the next movement or the click, and the click until the cursor shows a
// movement made after it; between actions, and before a dialog is
// measured, the cursor is pushed out of the picture, where nothing can
// take it for what it looks for. More hints may come up in play at any time:
// every action in play puts one away and tries again. Whether a hint, a
// question or a menu is up is what the game's log says (it names the
// controller that drives the camera each time it changes), and a key that
// puts one away is pressed only then. When a run fails, its pictures, the game's log and
// output and the test's own step log are kept in one folder, named in the
// failure messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ScreenImage.h"
#include "X11Input.h"
#include "X11Presents.h"
#include "X11Session.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using mvtest::PixelRect;
using mvtest::ScreenImage;

using Clock = std::chrono::steady_clock;

// Limits of the waits, in milliseconds. They only cost time when the run
// fails: on a fast machine each wait ends as soon as the picture shows
// what it waits for. A wait also gives the game at least kWaitFrames
// frames, however long they take (up to kWaitStretch times its limit, for
// a game that shows no frames at all): on a crowded machine a frame of the
// sanitizer build takes seconds.
const int kStartLimitMs = 180000;     // the window and the intro (loading)
const int kNewLevelLimitMs = 300000;  // a dungeon generated (in one frame) and lit
const int kScreenLimitMs = 60000;     // a screen or dialog after an action
const int kCursorLimitMs = 30000;     // the game's cursor after a movement
const long kWaitFrames = 10;
const int kWaitStretch = 5;
// Milliseconds between two pictures while waiting.
const int kPollMs = 100;
// The game reads its input at the start of a frame and sends the frame to
// the X server at its end, without waiting for the server to show it: up
// to kFramesOnTheirWay frames drawn before an action may still be shown
// after it, and the frame being drawn when it came read its input before.
// The frame shown after those is the first that surely read the action
// (or drew what the game had just written in its log). Pictures taken
// before that are not looked at.
const long kFramesOnTheirWay = 3;  // the window stand-in's shared images
const long kFramesToTakeInput = kFramesOnTheirWay + 2;
// A part of the picture is still when it stays within this mean
// difference of how it was for this many milliseconds and frames.
const double kStillDifference = 2.0;
const int kStillMs = 1500;
const long kStillFrames = 3;
// The engine switches state by key only after its state is a quarter of a
// second of game time old, and a frame adds at most a quarter of a second
// to it: after a screen has come up, the player lets a moment and a few
// frames pass.
const int kMomentMs = 1000;
const long kMomentFrames = 3;

// The game's pointer travels 960 / 22 * speed / 1250 of its rendered
// picture's pixels across per motion unit; down it is that times height /
// width of the picture.
const double kTravelPerSpeedUnit = 960.0 / 22.0 / 1250.0;

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

int ConfigInteger(const std::vector<std::string>& lines, const std::string& key, int fallback) {
  for (const std::string& line : lines) {
    if (line.rfind(key + "=", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
  }
  return fallback;
}

// ---- Places, in fractions of the game's layout ------------------------------------
// The game lays its screens out in fractions of its rendered area, and the
// window shows that area stretched over its client area, from the top
// left. What share of the window's rows the layout's height takes is
// measured on the main menu, whose buttons stand at known heights (until
// then it is taken to be all of them): the places below hold for any
// window and any rendered size.
double gLayoutShare = 0.0;

double LayoutRows(const ScreenImage& s) { return (gLayoutShare > 0.0 ? gLayoutShare : 1.0) * s.Height(); }

PixelRect Place(const ScreenImage& s, double x0, double y0, double x1, double y1) {
  const double rows = LayoutRows(s);
  return PixelRect{static_cast<int>(x0 * s.Width()), static_cast<int>(y0 * rows), static_cast<int>(x1 * s.Width()),
                   static_cast<int>(y1 * rows)};
}

struct Area {
  double x0, y0, x1, y1;
  PixelRect On(const ScreenImage& s) const { return Place(s, x0, y0, x1, y1); }
};

// A menu button of the main menu, the in-game menu, the list menus, the
// credits and the closing splash: laid out in fractions of the width (x,
// w) and the height (y), and, for its height, of the width again.
PixelRect Button(const ScreenImage& s, double x, double y, double w, double hOfWidth) {
  const double rows = LayoutRows(s);
  return PixelRect{static_cast<int>(x * s.Width()), static_cast<int>(y * rows), static_cast<int>((x + w) * s.Width()),
                   static_cast<int>(y * rows + hOfWidth * s.Width() * rows / s.Height())};
}
PixelRect MainMenuButton(const ScreenImage& s, double y) { return Button(s, 0.79, y, 0.16, 0.04); }
const double kMainMenuRows[] = {0.28, 0.37, 0.46, 0.64, 0.73};  // play, load, options, credits, exit
const int kPlayRow = 0, kLoadRow = 1, kCreditsRow = 3, kExitRow = 4;
PixelRect InGameMenuButton(const ScreenImage& s, double y) { return Button(s, 0.4, y, 0.18, 0.05); }
const double kInGameMenuRows[] = {0.35, 0.44, 0.53};  // continue, options, exit
PixelRect ListBackButton(const ScreenImage& s) { return Button(s, 0.12, 0.5, 0.18, 0.05); }
PixelRect ListLoadButton(const ScreenImage& s) { return Button(s, 0.7, 0.5, 0.18, 0.05); }
PixelRect CreditsOkButton(const ScreenImage& s) { return Button(s, 0.7, 0.5, 0.18, 0.05); }
PixelRect SplashVisitButton(const ScreenImage& s) { return Button(s, 0.7, 0.8, 0.18, 0.05); }
PixelRect SplashExitButton(const ScreenImage& s) { return Button(s, 0.7, 0.9, 0.18, 0.05); }
PixelRect PausedSign(const ScreenImage& s) { return Button(s, 0.4, 0.45, 0.2, 0.08); }


// The intro's maker logo, the legal splash's lines and the dark corner of
// both.
const Area kIntroLogo{0.35, 0.4, 0.65, 0.6};
const Area kLegalLines{0.3125, 0.387, 0.6875, 0.581};
const Area kTopLeftCorner{0.0, 0.0, 0.3, 0.32};
// Where scroll dialogs open; the top of the difficulty question and of the
// in-game exit question (above where hints open); the main menu's exit
// question; the credits scroll.
const Area kDialogArea{0.225, 0.242, 0.775, 0.903};
const Area kQuestionTop{0.325, 0.355, 0.675, 0.468};
const Area kInGameQuestionTop{0.325, 0.355, 0.675, 0.484};
const Area kExitQuestion{0.35, 0.435, 0.65, 0.532};
const Area kCreditsScroll{0.35, 0.161, 0.65, 0.645};
// The hint scroll's middle, the in-play display's two gauges, the weapon
// panel and the inventory's first row of cells.
const Area kHintMiddle{0.325, 0.548, 0.675, 0.742};
const Area kHealthGauge{0.0, 0.758, 0.15, 0.968};
const Area kOilGauge{0.85, 0.758, 1.0, 0.968};
const Area kWeaponPanel{0.025, 0.048, 0.125, 0.177};
// The level's number on the minimap's frame, and the inventory's first
// row.
const Area kLevelNumber{0.915, 0.03, 0.965, 0.06};
const Area kInventoryRow{202 / 800.0, 0.805, 598 / 800.0, 0.863};
// The load menu's list of saves, a parchment box in the middle.
const Area kSaveList{0.3, 0.12, 0.7, 0.88};
// All of play's display but the two gauges, whose flames move: it stands
// still once play's fade-in from black has ended.
const Area kDisplayButGauges{0.15, 0.0, 0.85, 1.0};
Area InventoryCell(int index) { return Area{(202 + 40 * index) / 800.0, 0.805, (238 + 40 * index) / 800.0, 0.863}; }
const int kSwordCell = 0;
const int kBreadCell = 2;
// The hot-key prompt, and the square of the quick-slot bar that shows the
// item bound to key 3 (the bar shows the keys 1, 2, ..., 9, 0).
const Area kHotKeyPrompt{0.25, 0.45, 0.75, 0.55};
const Area kQuickSlot3{0.38, 0.01, 0.42, 0.063};
const int kEmptyCell = 8;
// The view around the player (the figure stands in its middle) and the
// darkness at the top of the view, beyond the lantern's light.
const Area kAroundPlayer{0.3, 0.36, 0.7, 0.64};
const Area kPlayerFigure{0.47, 0.4, 0.53, 0.54};
const Area kDarknessAbove{0.2125, 0.081, 0.7875, 0.258};
// The view of the dungeon between the display's panels and above the
// line where messages appear: where the lantern's light and the turns
// show.
const Area kView{0.21, 0.08, 0.79, 0.70};
// The status bar across the bottom (rank, experience and the four
// figures): its frame's rows are searched for below the inventory.
const Area kStatusBarSearch{0.22, 0.9, 0.78, 1.0};
// Between actions the game's cursor is kept out of the picture: it is
// pushed past the right edge by a pointer movement that takes it across
// this many widths of the picture, and it waits there at this height of
// the picture. A push into the top-left corner crosses as many widths and
// heights. A cursor already past the edge stays there when pushed on by
// kPastTheEdge units.
const double kPicturesPastTheEdge = 1.25;
const double kRestY = 0.484;
const int kPastTheEdge = 4000;

// ---- Screen tests -------------------------------------------------------------------

bool ButtonsShown(const ScreenImage& s, const std::vector<PixelRect>& buttons) {
  for (const PixelRect& b : buttons) {
    const PixelRect inner{b.x0 + 6, b.y0 + 5, b.x1 - 6, b.y1 - 5};
    if (s.Share(inner, ScreenImage::IsWood) < 0.5) return false;
  }
  return true;
}

std::vector<PixelRect> InGameMenuButtons(const ScreenImage& s) {
  std::vector<PixelRect> buttons;
  for (double y : kInGameMenuRows) buttons.push_back(InGameMenuButton(s, y));
  return buttons;
}

double LogoGold(const ScreenImage& s) { return s.Share(kIntroLogo.On(s), ScreenImage::IsGold); }

bool IntroShown(const ScreenImage& s) {
  return LogoGold(s) > 0.01 && s.Share(kTopLeftCorner.On(s), ScreenImage::IsDark) > 0.98;
}

// The legal lines: pale blue-white writing on black, no logo.
bool LegalSplashShown(const ScreenImage& s) {
  auto pale = [](const mvtest::Rgb& c) { return c.r > 120 && c.b > 150 && c.b >= c.r && c.g >= c.r - 10; };
  return s.Share(kLegalLines.On(s), pale) > 0.005 && LogoGold(s) < 0.002 &&
         s.Share(kTopLeftCorner.On(s), ScreenImage::IsDark) > 0.98;
}

// The tops of the wooden buttons in the main menu's button column, in the
// picture's rows.
std::vector<int> MenuButtonTops(const ScreenImage& s) {
  const PixelRect column = s.Part(0.8, 0.0, 0.94, 1.0);
  const int minimumHeight = s.Width() / 40;
  std::vector<int> tops;
  int start = -1, last = -1;
  for (int y = 0; y <= s.Height(); ++y) {
    const bool wood =
        y < s.Height() && s.Share(PixelRect{column.x0, y, column.x1, y + 1}, ScreenImage::IsWood) > 0.5;
    if (wood) {
      if (start < 0) start = y;
      last = y;
    } else if (start >= 0 && (y - last > 6 || y == s.Height())) {
      if (last - start + 1 >= minimumHeight) tops.push_back(start);
      start = -1;
    }
  }
  return tops;
}

// The layout's height in the picture's rows that puts the main menu's five
// lit buttons where the picture shows them; 0 when it shows no main menu.
double MainMenuLayoutRows(const ScreenImage& s) {
  const std::vector<int> tops = MenuButtonTops(s);
  const std::size_t count = sizeof kMainMenuRows / sizeof kMainMenuRows[0];
  if (tops.size() != count) return 0.0;
  const double rows = (tops.back() - tops.front()) / (kMainMenuRows[count - 1] - kMainMenuRows[0]);
  if (rows < s.Height() * 0.5 || rows > s.Height() * 1.5) return 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::abs(tops[i] - kMainMenuRows[i] * rows) > s.Height() / 50.0) return 0.0;
  }
  return rows;
}

bool MainMenuShown(const ScreenImage& s) { return MainMenuLayoutRows(s) > 0.0; }
bool InGameMenuShown(const ScreenImage& s) { return ButtonsShown(s, InGameMenuButtons(s)); }

bool ScrollShown(const ScreenImage& s, const Area& middle) {
  return s.Share(middle.On(s), ScreenImage::IsParchment) > 0.5;
}

bool HintShown(const ScreenImage& s) { return ScrollShown(s, kHintMiddle); }

// The display in play is drawn: both gauges full and bright (the pause
// and the menus hide or dim them).
bool GaugesShown(const ScreenImage& s) {
  return s.Share(kHealthGauge.On(s), ScreenImage::IsGaugeGreen) > 0.04 &&
         s.Share(kOilGauge.On(s), ScreenImage::IsGaugeGreen) > 0.04;
}

// In play with nothing in front.
bool PlayDisplayShown(const ScreenImage& s) { return GaugesShown(s) && !HintShown(s); }

// The brightest patches of the view around the player (the figure left
// out), brightest first, as (mean brightness, patch).
std::vector<std::pair<double, PixelRect>> LitPatches(const ScreenImage& s) {
  const PixelRect around = kAroundPlayer.On(s);
  const PixelRect figure = kPlayerFigure.On(s);
  const int side = std::max(8, s.Width() / 40);
  std::vector<std::pair<double, PixelRect>> patches;
  for (int y = around.y0; y + side <= around.y1; y += side / 2) {
    for (int x = around.x0; x + side <= around.x1; x += side / 2) {
      const PixelRect patch{x, y, x + side, y + side};
      const bool onFigure = patch.x1 > figure.x0 && patch.x0 < figure.x1 && patch.y1 > figure.y0 && patch.y0 < figure.y1;
      if (!onFigure) patches.emplace_back(s.MeanBrightness(patch), patch);
    }
  }
  std::sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return patches;
}

// The lantern lights the floor around the player; the top of the view,
// beyond its reach, stays dark.
bool FloorLit(const ScreenImage& s) {
  const std::vector<std::pair<double, PixelRect>> patches = LitPatches(s);
  return !patches.empty() && patches.front().first > 20.0 &&
         s.MeanBrightness(kDarknessAbove.On(s)) < patches.front().first / 4.0;
}

bool CellEmpty(const ScreenImage& s, int cell) {
  const PixelRect empty = InventoryCell(kEmptyCell).On(s);
  const double difference = s.MeanDifference(InventoryCell(cell).On(s), s, empty.x0, empty.y0);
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
  return s.Share(PausedSign(s), ScreenImage::IsGold) > 0.03 &&
         s.Share(kHealthGauge.On(s), ScreenImage::IsGaugeGreen) < 0.01;
}

bool CreditsShown(const ScreenImage& s) {
  return s.Share(kCreditsScroll.On(s), ScreenImage::IsParchment) > 0.6 && ButtonsShown(s, {CreditsOkButton(s)});
}

bool LoadMenuShown(const ScreenImage& s) {
  return ButtonsShown(s, {ListBackButton(s), ListLoadButton(s)}) && !MainMenuShown(s);
}

bool ClosingSplashShown(const ScreenImage& s) {
  return ButtonsShown(s, {SplashVisitButton(s), SplashExitButton(s)}) && !MainMenuShown(s);
}

// The status bar is drawn whole: the top and the bottom rows of its frame
// reach across it, and below its bottom there is still a row of the
// window (the bar is not cut off by the window's lower edge).
bool StatusBarShown(const ScreenImage& s) {
  const PixelRect search = kStatusBarSearch.On(s);
  std::vector<std::pair<int, int>> frameRows;  // runs of frame rows, first and last
  for (int y = search.y0; y < std::min(search.y1, s.Height()); ++y) {
    if (s.Share(PixelRect{search.x0, y, search.x1, y + 1}, ScreenImage::IsWood) < 0.9) continue;
    if (!frameRows.empty() && frameRows.back().second == y - 1) {
      frameRows.back().second = y;
    } else {
      frameRows.emplace_back(y, y);
    }
  }
  if (frameRows.size() < 2) return false;
  const int top = frameRows.front().first;
  const int bottom = frameRows.back().second;
  return bottom - top >= LayoutRows(s) * 0.03 && bottom < s.Height() - 1;
}

// The share of the view that the lantern lights.
double LitShare(const ScreenImage& s) {
  return s.Share(kView.On(s), [](const mvtest::Rgb& c) { return c.r + c.g + c.b > 90; });
}

// The view has turned from how it was at the start: a good part of the
// pixels the lantern lit there have clearly changed (a dim lantern lights
// little of the view, so the share is of those, not of the whole view). A
// picture of another size has changed wholly.
bool ViewTurned(const ScreenImage& start, const ScreenImage& now) {
  if (start.Width() != now.Width() || start.Height() != now.Height()) return true;
  const PixelRect view = kView.On(start);
  int lit = 0, changed = 0;
  for (int y = view.y0; y < view.y1; ++y) {
    for (int x = view.x0; x < view.x1; ++x) {
      const mvtest::Rgb p = start.At(x, y), q = now.At(x, y);
      lit += p.r + p.g + p.b > 90 ? 1 : 0;
      changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
    }
  }
  return changed >= std::max(200, lit / 4);
}

// The pixels of two pictures of one size that differ clearly.
int ChangedPixels(const ScreenImage& a, const ScreenImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height();
  int changed = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const mvtest::Rgb p = a.At(x, y), q = b.At(x, y);
      changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
    }
  }
  return changed;
}

// ---- The step log and what is kept of a failed run ---------------------------------

// The test's own account of the run: every action and wait with the time
// since the start, and the last pictures it looked at. Kept in a folder of
// its own when the run fails.
class StepLog {
public:
  explicit StepLog(fs::path folder) : folder_(std::move(folder)), start_(Clock::now()) {}

  const fs::path& Folder() const { return folder_; }

  void Step(const std::string& name) {
    step_ = name;
    Note("---- " + name);
  }

  void Note(const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%7.1f s] ", Seconds());
    lines_.push_back(stamp + line);
  }

  // A picture looked at; the last few of each step are kept.
  void Picture(const ScreenImage& picture, const std::string& what) {
    ++pictures_;
    if (recent_.empty() || recent_.back().step != step_) recent_.push_back({step_, {}});
    std::deque<Kept>& kept = recent_.back().pictures;
    kept.push_back({pictures_, what, picture});
    if (kept.size() > kPicturesPerStep) kept.pop_front();
  }

  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // Writes the log and the last pictures into the folder, with the
  // game's files given.
  void Keep(const std::vector<fs::path>& files) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    std::ofstream log(folder_ / "steps.txt");
    for (const std::string& line : lines_) log << line << "\n";
    for (const StepPictures& step : recent_) {
      for (const Kept& kept : step.pictures) {
        std::string name = std::to_string(kept.number) + "_" + step.step + "_" + kept.what;
        for (char& c : name) {
          if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
        }
        const std::vector<uint8_t> bytes = kept.picture.ToBmp();
        std::ofstream(folder_ / ("picture_" + name.substr(0, 80) + ".bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    }
    for (const fs::path& file : files) {
      if (fs::is_directory(file, error)) {
        fs::copy(file, folder_ / file.filename(), fs::copy_options::recursive, error);
      } else if (fs::exists(file, error)) {
        fs::copy_file(file, folder_ / file.filename(), fs::copy_options::overwrite_existing, error);
      }
    }
  }

private:
  struct Kept {
    int number;
    std::string what;
    ScreenImage picture;
  };
  struct StepPictures {
    std::string step;
    std::deque<Kept> pictures;
  };
  static constexpr std::size_t kPicturesPerStep = 3;

  fs::path folder_;
  Clock::time_point start_;
  std::string step_ = "start";
  std::vector<std::string> lines_;
  std::vector<StepPictures> recent_;
  int pictures_ = 0;
};

// ---- The player ---------------------------------------------------------------------

using ScreenTest = std::function<bool(const ScreenImage&)>;

// Acts on the game's window through xdotool and looks at what it shows.
class Player {
public:
  Player(std::string xdotool, std::string display, mvtest::ChildProcess& game, StepLog& log, int mouseSpeedX,
         int mouseSpeedY)
      : xdotool_(std::move(xdotool)),
        environment_(mvtest::EnvironmentWith({"DISPLAY=" + display})),
        game_(game),
        log_(log),
        mouseSpeedX_(mouseSpeedX),
        mouseSpeedY_(mouseSpeedY) {
    // The pictures' connection first: it sets the handler that notes X
    // errors (of both connections) instead of ending the process.
    pictures_.Open(display);
    countsFrames_ = presents_.Open(display);
    sendsAtOnce_ = input_.Open(display);
  }

  // Whether the X server tells how many frames the game has shown.
  bool CountsFrames() const { return countsFrames_; }

  // Whether the X server takes input made up by a client (XTEST).
  bool SendsInputAtOnce() const { return sendsAtOnce_; }

  mvtest::ToolResult Tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_);
    return mvtest::RunTool(arguments, environment_);
  }

  // The game's window: the last one the game's process has (it replaces
  // its first while starting); empty when it has none within limitMs.
  std::string FindWindow(int limitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    do {
      // By the process, or by the title where the window carries no
      // process id (the display is the test's own: no other window is there).
      for (const std::vector<std::string>& search :
           {std::vector<std::string>{"search", "--onlyvisible", "--pid", std::to_string(game_.Pid())},
            std::vector<std::string>{"search", "--onlyvisible", "--name", "^Brannock$"}}) {
        std::istringstream ids(Tool(search).output);
        std::string id, last;
        while (ids >> id) last = id;
        if (!last.empty()) return last;
      }
      mvtest::SleepMs(200);
    } while (Clock::now() < deadline);
    return std::string();
  }

  // The game's window, found (again) when it is not known; the frames it
  // shows are counted from then on.
  unsigned long GameWindow() {
    if (window_.empty()) {
      window_ = FindWindow(5000);
      if (!window_.empty()) presents_.Watch(std::stoul(window_));
    }
    return window_.empty() ? 0 : std::stoul(window_);
  }

  // What the window shows now; nothing when there is no window to show it.
  // The frames the game had shown when it was taken are kept: the picture
  // shows the last of them or a later one.
  std::optional<ScreenImage> Look() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      const unsigned long window = GameWindow();
      if (window == 0) return std::nullopt;
      const long frames = presents_.Presents();
      if (std::optional<ScreenImage> picture = pictures_.Take(window)) {
        lookFrames_ = frames;
        return picture;
      }
      window_.clear();  // replaced: found again
    }
    return std::nullopt;
  }

  // Looks until a picture passes test; the passing one, or nothing after
  // limitMs (and kWaitFrames frames). Logged as waiting for what. Only
  // pictures of frames that came after the last action (that read it) are
  // looked at.
  std::optional<ScreenImage> WaitFor(const ScreenTest& test, int limitMs, const std::string& what) {
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(limitMs);
    const auto lastDeadline = start + std::chrono::milliseconds(limitMs) * kWaitStretch;
    long firstFrames = -1;
    int looks = 0;
    std::optional<ScreenImage> last;
    for (;;) {
      if (!game_.Running()) break;  // nothing more to show
      std::optional<ScreenImage> picture = Look();
      if (picture && firstFrames < 0) firstFrames = lookFrames_;
      if (picture && lookFrames_ >= freshFrom_) {
        ++looks;
        if (test(*picture)) {
          log_.Picture(*picture, what);
          log_.Note("saw " + what + " after " + Since(start) + " (" + std::to_string(looks) + " pictures, " +
                    std::to_string(lookFrames_ - firstFrames) + " frames)");
          return picture;
        }
        last = std::move(picture);
      }
      const auto now = Clock::now();
      const bool framesGiven = firstFrames >= 0 && lookFrames_ - firstFrames >= kWaitFrames;
      if (now >= lastDeadline || (now >= deadline && framesGiven)) break;
      mvtest::SleepMs(kPollMs);
    }
    if (last) log_.Picture(*last, "not " + what);
    log_.Note("did NOT see " + what + " within " + Since(start) + " (" + std::to_string(looks) + " pictures, " +
              std::to_string(firstFrames < 0 ? 0 : lookFrames_ - firstFrames) + " frames)");
    return std::nullopt;
  }

  // A picture of a frame after the one the last picture showed.
  std::optional<ScreenImage> NextFrame(const std::string& what) {
    freshFrom_ = std::max(freshFrom_, lookFrames_ + 1);
    return WaitFor([](const ScreenImage&) { return true; }, kScreenLimitMs, what);
  }

  // From now on only pictures of frames drawn from now on are looked at:
  // what the game has just said (in its log) is shown no earlier.
  void OnlyFramesDrawnFromNow() { freshFrom_ = std::max(freshFrom_, presents_.Presents() + kFramesToTakeInput); }

  // The game was started again: its window and its cursor are new.
  void NewRun() {
    window_.clear();
    focused_.clear();
    freshRun_ = true;
  }

  // Waits for a picture that passes test and shows area as the picture of
  // an earlier frame did: a dialog that has stopped opening, to be
  // measured. The game's cursor could pass for a line of the dialog's
  // writing: it is pushed out of the picture first (a click has already
  // taken it out; pushed again, it stays), and only frames that read the
  // push are looked at.
  std::optional<ScreenImage> WaitForSettled(const ScreenTest& test, const Area& area, const std::string& what) {
    Act({"mousemove_relative", "--", std::to_string(kPastTheEdge), "0"});
    std::optional<ScreenImage> previous;
    long previousFrames = 0;
    return WaitFor(
        [&](const ScreenImage& s) {
          if (previous && lookFrames_ == previousFrames) return false;  // the same frame again
          const PixelRect r = area.On(s);
          const bool settled = previous && previous->Width() == s.Width() && previous->Height() == s.Height() &&
                               test(*previous) && s.MeanDifference(r, *previous, r.x0, r.y0) < 1.0;
          previous = s;
          previousFrames = lookFrames_;
          return settled && test(s);
        },
        kScreenLimitMs, what + ", settled");
  }

  // Waits until the area has stayed as it is for a while (kStillMs, and
  // kStillFrames of the game's frames): the player and the camera have
  // come to rest, a fade has ended. A picture that passes interrupt (a
  // hint that came up) ends the wait too. The last picture, or nothing
  // after the limit.
  std::optional<ScreenImage> WaitForStill(const Area& area, const ScreenTest& interrupt, const std::string& what) {
    std::optional<ScreenImage> since;
    Clock::time_point sinceTime;
    long sinceFrames = 0;
    return WaitFor(
        [&](const ScreenImage& s) {
          if (interrupt(s)) return true;
          const PixelRect r = area.On(s);
          const bool same = since && since->Width() == s.Width() && since->Height() == s.Height() &&
                            s.MeanDifference(r, *since, r.x0, r.y0) < kStillDifference;
          if (!same) {
            since = s;
            sinceTime = Clock::now();
            sinceFrames = lookFrames_;
            return false;
          }
          return lookFrames_ - sinceFrames >= kStillFrames &&
                 Clock::now() - sinceTime >= std::chrono::milliseconds(kStillMs);
        },
        kScreenLimitMs, what);
  }

  // Runs xdotool commands on the focused game window (without a window
  // manager keys reach only a focused window), in one run; false when the
  // window could not be focused.
  bool Act(const std::vector<std::string>& commands) {
    return ActOnFocusedWindow([&] {
      std::vector<std::string> arguments = {"windowfocus", window_};
      arguments.insert(arguments.end(), commands.begin(), commands.end());
      return Tool(arguments).code == 0;
    });
  }

  // Sends input to the focused game window in one write (see FakeInput):
  // a tap or a click reaches the game whole, however late the server
  // takes it. False when the window could not be focused.
  bool ActAtOnce(const std::vector<mvtest::FakeInput::Event>& events) {
    return ActOnFocusedWindow([&] { return Tool({"windowfocus", window_}).code == 0 && input_.Send(events); });
  }

  // Gives the game window the focus and sends input to it (send: false
  // when the window has gone); false when the window could not be focused.
  bool ActOnFocusedWindow(const std::function<bool()>& send) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (GameWindow() == 0) return false;
      if (focused_ != window_) {
        // A window given the focus takes a moment to know it has it (its
        // toolkit waits a fifth of a second for the focus to stay), and
        // keys that come before go to no window: the first action on a
        // window lets the focus settle for a moment and a few frames.
        if (Tool({"windowfocus", window_}).code != 0) {
          window_.clear();  // replaced: found again
          continue;
        }
        focused_ = window_;
        const long focusedAt = presents_.Presents();
        mvtest::SleepMs(kMomentMs);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kScreenLimitMs);
        while (game_.Running() && presents_.Presents() < focusedAt + kFramesToTakeInput && Clock::now() < deadline) {
          mvtest::SleepMs(kPollMs);
        }
      }
      if (send()) {
        // The frames shown so far may have read their input before the
        // action came: what the game shows of it comes later.
        freshFrom_ = presents_.Presents() + kFramesToTakeInput;
        return true;
      }
      window_.clear();  // replaced: found again
    }
    return false;
  }

  // A tap of a key, or of keys held together ("alt+Return"): pressed and
  // let go in one write. The window stand-in keeps the press for the
  // game's next frame, so the game sees the key down in one frame, and it
  // never sees it held for the frames a busy server took between a press
  // and a release sent apart (where a tap of Escape on a hint would put
  // the hint away and open the in-game menu as well, and one of P would
  // pause and play on).
  void Press(const std::string& keys) {
    log_.Note("tap " + keys);
    ActAtOnce(mvtest::FakeInput::Tap(keys));
  }

  // Taps of keys one after the other, in one write.
  void Taps(const std::vector<std::string>& keys) {
    std::vector<mvtest::FakeInput::Event> events;
    std::string line;
    for (const std::string& key : keys) {
      const std::vector<mvtest::FakeInput::Event> tap = mvtest::FakeInput::Tap(key);
      events.insert(events.end(), tap.begin(), tap.end());
      line += (line.empty() ? "" : ", then ") + key;
    }
    log_.Note("taps " + line);
    ActAtOnce(events);
  }

  // Lets the screen the last picture showed be a moment old before a key
  // that switches the engine's state: a moment, and a few frames after
  // that picture's.
  void Moment() {
    const long shown = lookFrames_;
    mvtest::SleepMs(kMomentMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kScreenLimitMs);
    while (game_.Running() && Look() && lookFrames_ < shown + kMomentFrames && Clock::now() < deadline) {
      mvtest::SleepMs(kPollMs);
    }
  }

  // Sends xdotool commands that press or let go of a key or button (held
  // until the matching release).
  void Send(const std::vector<std::string>& commands) {
    std::string line;
    for (const std::string& command : commands) line += (line.empty() ? "" : " ") + command;
    log_.Note(line);
    Act(commands);
  }

  // Moves the game's cursor to (x, y) of the picture; the picture that
  // shows it there (the last one looked at when the cursor did not show).
  // The pointer is moved by steps, as a mouse moves it: the cursor is
  // pushed past the top-left corner, where it stops, and from there moved
  // by the motion that makes up the place (each in parts, see Parts). Each
  // movement is waited for until the game's cursor shows it, so that no
  // two of them reach the game in one frame (where the push past the
  // corner would swallow the way back).
  std::optional<ScreenImage> MoveTo(int x, int y) {
    std::optional<ScreenImage> before = WaitFor([](const ScreenImage&) { return true; }, kScreenLimitMs, "a picture after the last action");
    if (!before) return before;
    if (freshRun_) {
      // Where a new run's cursor starts is not known: it may stand in the
      // corner already, where the push would not show. It is first moved
      // into the picture, by a movement the picture shows wherever it
      // starts.
      freshRun_ = false;
      Act({"mousemove_relative", "--", "60", "60"});
      WaitFor([&before](const ScreenImage& s) { return ChangedPixels(s, *before) >= 50; }, kCursorLimitMs,
              "the cursor moved");
      before = Look();
      if (!before) return before;
    }
    log_.Note("move to (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    MoveBy(-PastTheEdgeX(*before), -PastTheEdgeY(*before), *before);
    WaitForCursor(*before, 0, 0, "the cursor in the corner");
    std::optional<ScreenImage> inCorner = Look();
    if (!inCorner) return inCorner;
    MoveBy(std::lround(x / TravelX()), std::lround(y / TravelY(*inCorner)), *inCorner);
    if (std::optional<ScreenImage> there = WaitForCursor(*inCorner, x, y, "the cursor there")) return there;
    return Look();
  }

  // Moves the game's cursor to (x, y) of the picture with the pointer put
  // at places on the screen only (xdotool mousemove), as a remote desktop,
  // a virtual machine's pointer or a drawing tablet moves it: the game
  // reads each place as the pointer's offset from the window's centre,
  // where it puts the pointer back every frame. A place beside the centre
  // first moves the cursor by a movement the picture shows, from where a
  // run starts it and from where HideCursor leaves it; places at
  // the window's top-left corner then take it into the picture's corner,
  // and places beside the centre from there to (x, y), each sent once a
  // frame has read the one before. The picture that shows the cursor
  // there; nothing when the cursor did not show a move on the way.
  std::optional<ScreenImage> MoveToByPlaces(int x, int y) {
    std::optional<ScreenImage> before =
        WaitFor([](const ScreenImage&) { return true; }, kScreenLimitMs, "a picture after the last action");
    if (!before || GameWindow() == 0) return std::nullopt;
    const std::string geometry = Tool({"getwindowgeometry", "--shell", window_}).output;
    const int left = ShellValue(geometry, "X");
    const int top = ShellValue(geometry, "Y");
    const int centreX = left + before->Width() / 2;
    const int centreY = top + before->Height() / 2;
    log_.Note("move by places to (" + std::to_string(x) + ", " + std::to_string(y) + "), the window's centre at (" +
              std::to_string(centreX) + ", " + std::to_string(centreY) + ") on the screen");
    auto place = [this](int placeX, int placeY) {
      Act({"mousemove", "--", std::to_string(placeX), std::to_string(placeY)});
    };
    place(centreX - 40, centreY + 40);
    if (!WaitFor([&before](const ScreenImage& s) { return ChangedPixels(s, *before) >= 50; }, kCursorLimitMs,
                 "the cursor moved")) {
      return std::nullopt;
    }
    const std::optional<ScreenImage> moved = Look();
    if (!moved) return moved;
    for (int push = 0; push < 2; ++push) {
      if (push > 0) NextFrame("a frame that read the place");
      place(left, top);
    }
    if (!WaitForCursor(*moved, 0, 0, "the cursor in the corner")) return std::nullopt;
    const std::optional<ScreenImage> inCorner = Look();
    if (!inCorner) return inCorner;
    const std::vector<std::pair<int, int>> parts =
        Parts(std::lround(x / TravelX()), std::lround(y / TravelY(*inCorner)), *inCorner);
    for (std::size_t part = 0; part < parts.size(); ++part) {
      if (part > 0) NextFrame("a frame that read the place");
      place(centreX + parts[part].first, centreY + parts[part].second);
    }
    return WaitForCursor(*inCorner, x, y, "the cursor there");
  }

  // A movement of (dx, dy) units in parts the game reads whole: the pointer
  // stops at the window's edge, and the game reads its offset from the
  // window's centre, where it puts it back every frame (as under Windows),
  // so no part is longer than half the window's width or height.
  static std::vector<std::pair<int, int>> Parts(long dx, long dy, const ScreenImage& shown) {
    const long limitX = std::max(1, shown.Width() / 2 - 1);
    const long limitY = std::max(1, shown.Height() / 2 - 1);
    const long count = std::max({1L, (std::abs(dx) + limitX - 1) / limitX, (std::abs(dy) + limitY - 1) / limitY});
    std::vector<std::pair<int, int>> parts;
    for (long part = 0; part < count; ++part) {
      // The parts add up to the whole movement.
      parts.emplace_back(static_cast<int>(dx * (part + 1) / count - dx * part / count),
                         static_cast<int>(dy * (part + 1) / count - dy * part / count));
    }
    return parts;
  }

  // Moves the pointer by (dx, dy) units in parts (see Parts), each sent
  // once a frame has read the one before.
  void MoveBy(long dx, long dy, const ScreenImage& shown) {
    const std::vector<std::pair<int, int>> parts = Parts(dx, dy, shown);
    for (std::size_t part = 0; part < parts.size(); ++part) {
      if (part > 0) NextFrame("a frame that read a part of the movement");
      Act({"mousemove_relative", "--", std::to_string(parts[part].first), std::to_string(parts[part].second)});
    }
  }

  // A movement that takes the cursor across the picture from anywhere, in
  // units.
  long PastTheEdgeX(const ScreenImage& shown) const {
    return std::lround(kPicturesPastTheEdge * shown.Width() / TravelX());
  }
  long PastTheEdgeY(const ScreenImage& shown) const {
    return std::lround(kPicturesPastTheEdge * LayoutRows(shown) / TravelY(shown));
  }

  // Takes the game's cursor out of the picture between actions: the
  // pointer is pushed past the right edge, where the game pins the cursor
  // with all of its picture beyond the edge (pointing at nothing), and from
  // y to the rest height. No check can then take the cursor for what it
  // looks for (a dialog's line, a lit patch) or miss what it hides, and the
  // push needs no knowledge of where the cursor was.
  void HideCursor(const ScreenImage& shown, int y) {
    const int restY = static_cast<int>(kRestY * shown.Height());
    MoveBy(PastTheEdgeX(shown), std::lround((restY - y) / TravelY(shown)), shown);
  }

  // A click at (x, y) of the picture: the cursor is moved there, the
  // button pressed once the cursor shows there, and the cursor then leaves
  // the picture.
  void Click(int x, int y) {
    log_.Note("click at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    if (!MoveTo(x, y)) return;
    ClickThere(x, y);
  }

  // A click with the game's cursor shown at (x, y), which then leaves the
  // picture.
  void ClickThere(int x, int y) {
    // What lies under the cursor changes a frame after the cursor came (a
    // button lights up, the cursor takes the shape for what it points
    // at): the click is judged against a later frame, where nothing but
    // the cursor's own movement is left to change there.
    const std::optional<ScreenImage> atClick = NextFrame("a frame after the cursor came");
    if (!atClick) return;
    // The button pressed and let go, then a small further movement, in one
    // write (a button held for the frames a busy server took between the
    // two would walk in play): once the cursor shows the movement, the
    // game has taken the click too, and the pointer can leave.
    const int nudge = 6;
    using Event = mvtest::FakeInput::Event;
    ActAtOnce({Event{Event::kButtonDown, "", 1}, Event{Event::kButtonUp, "", 1},
               Event{Event::kMove, "", 0, static_cast<int>(std::lround(nudge / TravelX())), 0}});
    WaitForCursor(*atClick, x + nudge, y, "the click taken");
    HideCursor(*atClick, y);
  }

  // Clicks at (x, y) until a picture passes test: a click can fall on a
  // screen that is still changing. The passing picture, or nothing after
  // three clicks.
  std::optional<ScreenImage> ClickUntil(int x, int y, const ScreenTest& test, const std::string& what,
                                        int limitMs = kScreenLimitMs) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click(x, y);
      if (std::optional<ScreenImage> shot = WaitFor(test, limitMs, what)) return shot;
    }
    return std::nullopt;
  }

  // Presses a key that switches the game's state until the window shows
  // the switch. The engine takes a switching key only from a state that is
  // a moment old, so a press that came too early is repeated; a press it
  // took is never repeated before the limit, however slow the frames are.
  std::optional<ScreenImage> PressUntil(const std::string& key, const ScreenTest& test, const std::string& what) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Moment();
      Press(key);
      if (std::optional<ScreenImage> shot = WaitFor(test, kScreenLimitMs, what)) return shot;
    }
    return std::nullopt;
  }

  // Print Screen: the game's screenshot file that the press wrote, once it
  // is complete; nothing when none came.
  std::optional<ScreenImage> Screenshot(const fs::path& folder) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove(entry.path(), ignored);
    Press("Print");
    const auto deadline = Clock::now() + std::chrono::milliseconds(kScreenLimitMs);
    do {
      // A file being written is refused (its size is not yet the one its
      // header gives).
      for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != ".bmp") continue;
        if (std::optional<ScreenImage> shot = ScreenImage::FromBmpFile(entry.path().string())) {
          log_.Picture(*shot, "screenshot file");
          return shot;
        }
      }
      mvtest::SleepMs(kPollMs);
    } while (Clock::now() < deadline);
    log_.Note("no screenshot file came");
    return std::nullopt;
  }

private:
  static std::string Since(Clock::time_point start) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(Clock::now() - start).count());
    return text;
  }

  // A value of xdotool's --shell output ("X=12"); -1 when it has none.
  static int ShellValue(const std::string& output, const std::string& name) {
    std::istringstream values(output);
    for (std::string line; std::getline(values, line);) {
      if (line.rfind(name + "=", 0) == 0) return std::atoi(line.c_str() + name.size() + 1);
    }
    return -1;
  }

  // The box the cursor covers when its point is at (x, y).
  static PixelRect CursorBox(int x, int y) { return PixelRect{x - 4, y - 4, x + 18, y + 22}; }

  // The game's cursor moves over its rendered picture, which the window
  // shows stretched: the picture's pixels a motion unit takes across, and
  // down (the layout's share of the window's rows).
  double TravelX() const { return kTravelPerSpeedUnit * mouseSpeedX_; }
  double TravelY(const ScreenImage& shown) const {
    return kTravelPerSpeedUnit * mouseSpeedY_ * LayoutRows(shown) / shown.Width();
  }

  // Waits until the picture around (x, y) has changed from before: the
  // cursor arrived there; the picture showing it. A wait that runs out is
  // noted and the action goes on (its own check then tells whether it
  // worked).
  std::optional<ScreenImage> WaitForCursor(const ScreenImage& before, int x, int y, const std::string& what) {
    const PixelRect box = before.Clip(CursorBox(x, y));
    return WaitFor(
        [&](const ScreenImage& s) {
          return s.Width() == before.Width() && s.Height() == before.Height() &&
                 s.MeanDifference(box, before, box.x0, box.y0) > 6.0;
        },
        kCursorLimitMs, what);
  }

  std::string xdotool_;
  std::vector<std::string> environment_;
  mvtest::ChildProcess& game_;
  StepLog& log_;
  int mouseSpeedX_;
  int mouseSpeedY_;
  mvtest::WindowPictures pictures_;
  mvtest::PresentCounter presents_;
  bool countsFrames_ = false;
  mvtest::FakeInput input_;
  bool sendsAtOnce_ = false;
  std::string window_;
  std::string focused_;  // the window given the focus
  bool freshRun_ = true;
  // The frames the game had shown when the last picture was taken, and
  // the frames it must have shown before a picture is looked at.
  long lookFrames_ = 0;
  long freshFrom_ = 0;
};

// ---- The run --------------------------------------------------------------------------

// The screen the virtual display has, which full screen covers.
const int kScreenWidth = 1024;
const int kScreenHeight = 768;

// Clicks, or holds of the button, on the lit floor before a walk counts as
// failed. The floor is looked for anew before each, in a picture of the
// view at rest taken after the last action: a patch lit in an older
// picture, or in one of a view still moving, may lie in the dark by the
// time it is clicked, and the player turns towards every click.
const std::size_t kWalkAttempts = 6;

// Up to four lit patches around the player, apart from one another, for
// the player to walk to. Walls rise up the screen behind the player, and
// their lit faces can outshine the floor: patches below the figure,
// between the player and the camera, come first, and of those first the
// ones in front of the player's feet and a few steps away from them (a
// step barely moves the view; walls at the sides reach down beside the
// player).
std::vector<PixelRect> WalkTargets(const ScreenImage& s) {
  std::vector<std::pair<double, PixelRect>> ordered = LitPatches(s);
  const PixelRect figure = kPlayerFigure.On(s);
  const auto below = std::stable_partition(ordered.begin(), ordered.end(),
                                           [&figure](const auto& patch) { return patch.second.y0 >= figure.y1; });
  std::stable_partition(ordered.begin(), below, [&figure](const auto& patch) {
    const PixelRect& p = patch.second;
    const int ahead = p.CentreY() - figure.y1;
    return ahead * 2 >= (p.y1 - p.y0) * 3 && std::abs(p.CentreX() - figure.CentreX()) <= ahead;
  });
  std::vector<PixelRect> targets;
  for (const auto& patch : ordered) {
    const PixelRect& p = patch.second;
    const bool apart = std::all_of(targets.begin(), targets.end(), [&p](const PixelRect& t) {
      return std::abs(t.CentreX() - p.CentreX()) > (p.x1 - p.x0) * 2 ||
             std::abs(t.CentreY() - p.CentreY()) > (p.y1 - p.y0) * 2;
    });
    if (patch.first > 20.0 && apart && targets.size() < 4) targets.push_back(p);
  }
  return targets;
}

// How much the view around the player differs between two pictures of
// one size: the view follows the player, so a walk changes it.
double AroundDifference(const ScreenImage& a, const ScreenImage& b) {
  const PixelRect around = kAroundPlayer.On(a);
  return a.MeanDifference(around, b, around.x0, around.y0);
}

// A folder for what a failed run leaves, unique to the run and named after
// the test.
fs::path EvidenceFolder() {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::path(MV_X11_EVIDENCE_DIR) / (std::string(test ? test->name() : "run") + "-" + stamp + "-" +
                                          std::to_string(getpid()));
}

class X11Playthrough : public ::testing::Test {
protected:
  void SetUp() override {
    gLayoutShare = 0.0;
    xvfb = mvtest::FindOnPath("Xvfb");
    xdotool = mvtest::FindOnPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) {
      GTEST_SKIP() << "Skipped: the play-through in an X11 window needs Xvfb and xdotool on PATH (Debian packages "
                      "xvfb and xdotool; scripts/deps.sh installs them); missing: "
                   << (xvfb.empty() ? "Xvfb " : "") << (xdotool.empty() ? "xdotool" : "");
    }
    ASSERT_TRUE(temp.Made());
    const std::string geometry = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    if (!display.Start(xvfb, geometry, temp / "xvfb.txt", 15000)) {
      GTEST_SKIP() << "Skipped: the virtual X display could not start: " << display.Error();
    }
    std::error_code error;
    // bin/Media is a link to the media folder beside bin/: copied as a link.
    fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    ASSERT_FALSE(error) << error.message();
    fs::remove(root / "bin" / "log.txt", error);
    fs::create_directories(Screenshots(), error);
    const std::vector<std::string> config = Config();
    ASSERT_FALSE(config.empty());
    player = std::make_unique<Player>(xdotool, display.Display(), game, log, ConfigInteger(config, "MouseSpeedX", 50),
                                      ConfigInteger(config, "MouseSpeedY", 50));
    // What the window shows is judged by the frames the game has shown.
    ASSERT_TRUE(player->CountsFrames()) << "the X server reports no damage to windows (the DAMAGE extension)";
    // Taps and clicks are sent whole.
    ASSERT_TRUE(player->SendsInputAtOnce()) << "the X server takes no input from clients (the XTEST extension)";
  }

  void TearDown() override {
    if (!HasFailure()) return;
    log.Keep({root / "bin" / "log.txt", temp / "game_output.txt", temp / "xvfb.txt", Screenshots(),
              root / "Media" / "Config" / "main.cfg"});
    std::printf("The failed run's pictures, the game's log and output and the step log are in %s\n",
                log.Folder().c_str());
  }

  fs::path Screenshots() const { return root / "Media" / "Screenshots"; }

  // Starts the game in the display; false when it could not start.
  bool StartGame() {
    const std::vector<std::string> environment = mvtest::EnvironmentWith(
        {"DISPLAY=" + display.Display(), "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null",
         std::string("LSAN_OPTIONS=suppressions=") + MV_LSAN_SUPPRESSIONS + ":print_suppressions=0"});
    log.Note("game started");
    return game.Start({(root / "bin" / "morvane").string(), "--debug"}, environment, root.string(),
                      temp / "game_output.txt");
  }

  std::vector<std::string> Config() { return ReadLines(root / "Media" / "Config" / "main.cfg"); }

  // Sets keys of main.cfg that it has, for the next run.
  void SetConfig(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::string> lines = Config();
    for (std::string& line : lines) {
      for (const auto& setting : settings) {
        if (line.rfind(setting.first + "=", 0) == 0) line = setting.first + "=" + setting.second;
      }
    }
    std::ofstream out(root / "Media" / "Config" / "main.cfg", std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }

  // Where a failure's evidence is kept, for the failure messages.
  std::string Evidence() const {
    return "(the pictures, the game's log and output and the step log are kept in " + log.Folder().string() + ")";
  }

  // PLAY asks for the difficulty, and the first of the four answers,
  // Easy, starts the game.
  void NewGame(const ScreenImage& menu) {
    const PixelRect play = MainMenuButton(menu, kMainMenuRows[kPlayRow]);
    auto asked = [](const ScreenImage& s) { return ScrollShown(s, kQuestionTop); };
    ASSERT_TRUE(player->ClickUntil(play.CentreX(), play.CentreY(), asked, "the difficulty question"))
        << "no difficulty question after PLAY " << Evidence();
    const std::optional<ScreenImage> question = player->WaitForSettled(asked, kDialogArea, "the difficulty question");
    ASSERT_TRUE(question) << Evidence();
    const std::vector<PixelRect> lines = question->ParchmentLines(kDialogArea.On(*question));
    ASSERT_EQ(5u, lines.size()) << "the question and its four answers " << Evidence();
    const PixelRect easy = lines[1];
    ASSERT_TRUE(player->ClickUntil(easy.CentreX(), easy.CentreY(),
                                   [](const ScreenImage& s) { return !ScrollShown(s, kQuestionTop); },
                                   "the question gone"))
        << Evidence();
  }

  // Play begins with a hint; the player reads it and puts it away with
  // Escape. Then the display shows both gauges and the whole status bar,
  // and the lantern lights the floor around the player in the dark.
  void FirstHintAndPlay() {
    ASSERT_TRUE(player->WaitFor(HintShown, kNewLevelLimitMs, "the first hint")) << "no hint when play began "
                                                                                << Evidence();
    player->Press("Escape");
    const std::optional<ScreenImage> play = player->WaitFor(
        [](const ScreenImage& s) { return PlayDisplayShown(s) && FloorLit(s); }, kScreenLimitMs,
        "the display in play over the lit floor");
    ASSERT_TRUE(play) << Evidence();
    EXPECT_TRUE(StatusBarShown(*play)) << "the status bar is not whole on screen " << Evidence();
  }

  // The controllers the game has set to drive the camera, in order, from
  // its log ("DEBUG: Setting camera's controller type to ..."). The game
  // sets one each time a hint, a question or a menu opens (the menu's) or
  // closes, and each time play is entered (the rotating camera's), also
  // when it goes on from a pause under a hint that is still up. A line
  // still being written is not read.
  std::vector<std::string> Controllers() const {
    const std::string prefix = "DEBUG: Setting camera's controller type to ";
    std::ifstream in(root / "bin" / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> controllers;
    std::string line;
    while (std::getline(text, line) && !text.eof()) {
      if (line.rfind(prefix, 0) == 0) controllers.push_back(line.substr(prefix.size()));
    }
    return controllers;
  }

  // The player has taken a step: the game loads the footstep sounds at
  // the player's first footstep and logs it ("AUDIO: Loaded
  // Media\Sounds\lstep.wav"); nothing else loads them.
  bool FootstepLogged() const {
    return HasLine(ReadLines(root / "bin" / "log.txt"), "AUDIO: Loaded Media\\Sounds\\lstep.wav");
  }

  // The game last set the menu's controller: a dialog or a menu came up
  // and has not been closed, nor play entered since.
  bool MenuControllerSet() const {
    const std::vector<std::string> controllers = Controllers();
    return !controllers.empty() && controllers.back() == "MvKRNMenuCtrl";
  }

  // A hint that is up (a picture of a frame after the last action shows it:
  // a hint goes only when it is put away) is put away with Escape; the
  // game's log says when it took the key (closing a dialog sets the
  // camera's controller), and what is looked at next comes after that.
  void PutAwayHint() {
    const std::optional<ScreenImage> shot =
        player->WaitFor([](const ScreenImage&) { return true; }, kScreenLimitMs, "a picture after the last action");
    if (!shot || !HintShown(*shot)) return;
    const std::size_t before = Controllers().size();
    player->Press("Escape");
    if (player->WaitFor([&](const ScreenImage&) { return Controllers().size() > before; }, kScreenLimitMs,
                        "the game putting the hint away")) {
      player->OnlyFramesDrawnFromNow();
    }
  }

  // The display in play with nothing in front: a hint that is up, or
  // comes up meanwhile, is put away.
  std::optional<ScreenImage> PlayDisplay() {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::optional<ScreenImage> shot = player->WaitFor(
          [](const ScreenImage& s) { return PlayDisplayShown(s) || HintShown(s); }, kScreenLimitMs,
          "the display in play or a hint");
      if (!shot || !HintShown(*shot)) return shot;
      PutAwayHint();
    }
    return std::nullopt;
  }

  // The display in play with nothing in front and the view at rest (the
  // player standing, the camera still).
  std::optional<ScreenImage> PlayAtRest() {
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (!PlayDisplay()) return std::nullopt;
      const std::optional<ScreenImage> shot = player->WaitForStill(
          kView, [](const ScreenImage& s) { return !PlayDisplayShown(s); }, "the view at rest");
      if (!shot || PlayDisplayShown(*shot)) return shot;
      PutAwayHint();
    }
    return std::nullopt;
  }

  // Acts in play: more hints may come up at any time and take the click
  // or the key; such a hint is put away and, unless the action was done
  // all the same, the action is tried again. The picture showing it done,
  // or nothing.
  std::optional<ScreenImage> InPlay(const std::function<void()>& action, const ScreenTest& done,
                                    const std::string& what, int attempts = 3) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      PutAwayHint();
      action();
      std::optional<ScreenImage> shot = player->WaitFor(
          [&done](const ScreenImage& s) { return HintShown(s) || (PlayDisplayShown(s) && done(s)); },
          kScreenLimitMs / 3, what + " or a hint");
      if (shot && !HintShown(*shot)) return shot;
      shot = PlayDisplay();
      if (shot && done(*shot)) return shot;
    }
    return std::nullopt;
  }

  // Holds a key or the button down in play until the window shows done
  // (judged against the picture the hold began on), then lets it go.
  // start brings the game to where the hold begins and gives that picture;
  // press and release are the xdotool commands. A hint that comes up
  // meanwhile takes play's keys and the button: it is put away and the
  // hold begun again. The picture showing it done, or nothing.
  std::optional<ScreenImage> HoldInPlay(const std::function<std::optional<ScreenImage>()>& start,
                                        const std::vector<std::string>& press,
                                        const std::vector<std::string>& release,
                                        const std::function<bool(const ScreenImage&, const ScreenImage&)>& done,
                                        const std::string& what, int limitMs = kScreenLimitMs) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::optional<ScreenImage> begin = start();
      if (!begin) return begin;
      player->Send(press);
      const std::optional<ScreenImage> shot = player->WaitFor(
          [&](const ScreenImage& s) { return HintShown(s) || (PlayDisplayShown(s) && done(*begin, s)); }, limitMs,
          what + " or a hint");
      player->Send(release);
      if (!shot || !HintShown(*shot)) return shot;
      PutAwayHint();
    }
    return std::nullopt;
  }

  // Switches the game's state with a key from play: whatever the window
  // shows is looked at first; a hint is put away, and from play the key is
  // pressed (once the state is a moment old) until the window shows the
  // goal. A key press is taken once: a press is repeated only when the
  // goal did not come within the limit (the engine refuses a switch from a
  // state younger than a quarter of a second).
  std::optional<ScreenImage> SwitchFromPlay(const std::string& key, const ScreenTest& goal, const std::string& what) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::optional<ScreenImage> shot = player->WaitFor(
          [&goal](const ScreenImage& s) { return goal(s) || HintShown(s) || PlayDisplayShown(s); }, kScreenLimitMs,
          what + ", a hint or play");
      if (!shot) return shot;
      if (goal(*shot)) return shot;
      if (HintShown(*shot)) {
        PutAwayHint();
        continue;
      }
      player->Moment();
      const std::size_t before = Controllers().size();
      player->Press(key);
      // The press shows its goal, or a hint came up: after the press, or
      // before the game took it, when Escape put the hint away and the
      // game's log says play is back.
      bool playBack = false;
      player->WaitFor(
          [&](const ScreenImage& s) {
            playBack = Controllers().size() > before && !MenuControllerSet();
            return goal(s) || HintShown(s) || playBack;
          },
          kScreenLimitMs, what + ", a hint or play back");
      if (playBack) player->OnlyFramesDrawnFromNow();
    }
    return std::nullopt;
  }

  // The controls held down in play, each from a view at rest: A and D
  // turn the view, S dims the lantern (less of the view is lit) and W
  // brightens it (twice as much is lit as before), and the player walks
  // while the left button is held, before it is let go (the view follows
  // the player).
  void HeldControls() {
    {
      log.Step("the view turned");
      for (const std::string key : {"a", "d"}) {
        const std::optional<ScreenImage> turned = HoldInPlay(
            [this] { return PlayAtRest(); }, {"keydown", key}, {"keyup", key},
            [](const ScreenImage& begin, const ScreenImage& s) { return ViewTurned(begin, s); },
            "the view turned by " + key);
        EXPECT_TRUE(turned) << key << " held did not turn the view " << Evidence();
      }
    }
    {
      log.Step("the lantern dimmed and brightened");
      const std::vector<std::tuple<std::string, double, std::string>> holds = {
          {"s", 0.7, "less of the view lit"}, {"w", 2.0, "more of the view lit"}};
      for (const auto& [key, ratio, what] : holds) {
        const double factor = ratio;
        const std::optional<ScreenImage> lit = HoldInPlay(
            [this] {
              const std::optional<ScreenImage> rest = PlayAtRest();
              if (rest) log.Note("lit share " + std::to_string(LitShare(*rest)));
              return rest;
            },
            {"keydown", key}, {"keyup", key},
            [factor](const ScreenImage& begin, const ScreenImage& s) {
              return factor < 1.0 ? LitShare(s) < LitShare(begin) * factor : LitShare(s) > LitShare(begin) * factor;
            },
            what);
        if (lit) log.Note("lit share " + std::to_string(LitShare(*lit)));
        EXPECT_TRUE(lit) << key << " held did not show " << what << " " << Evidence();
      }
    }
    {
      log.Step("walk with the button held");
      std::optional<ScreenImage> walked;
      for (std::size_t attempt = 0; attempt < kWalkAttempts && !walked; ++attempt) {
        std::optional<PixelRect> target;
        walked = HoldInPlay(
            [&]() -> std::optional<ScreenImage> {
              const std::optional<ScreenImage> rest = PlayAtRest();
              const std::vector<PixelRect> targets = rest ? WalkTargets(*rest) : std::vector<PixelRect>();
              if (targets.empty()) {
                log.Note("no lit floor around the player");
                return std::nullopt;
              }
              target = targets[attempt % targets.size()];
              return player->MoveTo(target->CentreX(), target->CentreY());
            },
            {"mousedown", "1"}, {"mouseup", "1"},
            [](const ScreenImage& begin, const ScreenImage& s) { return AroundDifference(s, begin) > 8.0; },
            "the player walking while the button is held", kScreenLimitMs / 3);
        const std::optional<ScreenImage> shown = player->Look();
        if (target && shown) player->HideCursor(*shown, target->CentreY());
      }
      EXPECT_TRUE(walked) << "holding the button on the lit floor did not walk the player " << Evidence();
      // The walk ends before the next step; where it led may raise a
      // question (a staircase asks whether to go down), which is put away.
      EXPECT_TRUE(PlayAtRest()) << Evidence();
    }
  }

  // Play at rest with nothing in front and not paused: a hint is put away,
  // a pause (a hint may have taken a P) is ended with P.
  std::optional<ScreenImage> PlayNotPaused() {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::optional<ScreenImage> shot = player->WaitFor(
          [](const ScreenImage& s) { return HintShown(s) || PausedShown(s) || PlayDisplayShown(s); }, kScreenLimitMs,
          "play, a pause or a hint");
      if (!shot) return shot;
      if (HintShown(*shot)) {
        PutAwayHint();
      } else if (PausedShown(*shot)) {
        player->PressUntil("p", [](const ScreenImage& s) { return !PausedShown(s); }, "the pause ended");
      } else if (const std::optional<ScreenImage> rest = PlayAtRest(); rest && !PausedShown(*rest)) {
        return rest;
      }
    }
    return std::nullopt;
  }

  // Quick taps in play, each sent once: Alt tapped and then Enter tapped
  // (one after the other in one go, never held together) leave the screen
  // mode and play as they were; a short tap of P then pauses, and another
  // half a second after the pause shows plays on. Every picture keeps the
  // size width x height. A hint that comes up takes the taps: it is put
  // away and the taps are sent again.
  void QuickTaps(int width, int height) {
    log.Step("quick taps: Alt then Enter, P, P");
    auto sizedAs = [width, height](const ScreenImage& s) { return s.Width() == width && s.Height() == height; };
    // A hint's own pause picture stands where the pause sign does, and it
    // dims the gauges: a hint is judged first.
    auto hintOr = [](const ScreenTest& test) {
      return [test](const ScreenImage& s) { return HintShown(s) || test(s); };
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      ASSERT_TRUE(PlayNotPaused()) << Evidence();
      player->Moment();
      player->Taps({"alt", "Return"});
      player->Press("p");
      const std::optional<ScreenImage> paused =
          player->WaitFor(hintOr(PausedShown), kScreenLimitMs, "the pause sign after a short tap of P");
      ASSERT_TRUE(paused) << "a short tap of P did not pause " << Evidence();
      if (HintShown(*paused)) continue;
      EXPECT_TRUE(sizedAs(*paused)) << "Alt tapped, then Enter tapped, changed the screen mode " << Evidence();
      mvtest::SleepMs(500);
      player->Press("p");
      const std::optional<ScreenImage> back =
          player->WaitFor(hintOr([](const ScreenImage& s) { return !PausedShown(s) && GaugesShown(s); }),
                          kScreenLimitMs, "play back after a second short tap of P");
      ASSERT_TRUE(back) << "a short tap of P half a second after the pause did not end it " << Evidence();
      EXPECT_TRUE(sizedAs(*back)) << Evidence();
      return;
    }
    FAIL() << "hints kept taking the taps " << Evidence();
  }

  std::string xvfb;
  std::string xdotool;
  mvtest::TempFolder temp{"mv_x11_play"};
  const fs::path root{temp / "run"};
  StepLog log{EvidenceFolder()};
  // Declared in this order so that the player's connection closes before
  // the game ends, and the game ends before its display.
  mvtest::VirtualDisplay display;
  mvtest::ChildProcess game;
  std::unique_ptr<Player> player;
};

TEST_F(X11Playthrough, APlayerGoesFromTheIntroThroughPlayToTheExit) {
  const std::vector<std::string> config = Config();
  const fs::path configPath = root / "Media" / "Config" / "main.cfg";
  const fs::file_time_type configTime = fs::last_write_time(configPath);
  ASSERT_TRUE(StartGame());

  // The window: the configured mode's size.
  {
    log.Step("window");
    ASSERT_FALSE(player->FindWindow(kStartLimitMs).empty()) << "the game opened no window " << Evidence();
    const std::optional<ScreenImage> first = player->WaitFor([](const ScreenImage&) { return true; },
                                                             kStartLimitMs, "the window's first picture");
    ASSERT_TRUE(first) << Evidence();
    log.Note("window " + std::to_string(first->Width()) + "x" + std::to_string(first->Height()));
    EXPECT_EQ(ConfigInteger(config, "WindowWidth", 0), first->Width());
    EXPECT_EQ(ConfigInteger(config, "WindowHeight", 0), first->Height());
  }

  // The intro's logo, then the legal lines; the player cuts both short
  // with Escape. Escape is pressed on the intro while its logo is still
  // coming up, so that the intro, not the splash after it, takes it. The
  // main menu is laid out over the whole window.
  {
    log.Step("intro and splash");
    const std::optional<ScreenImage> intro = player->WaitFor(IntroShown, kStartLimitMs, "the intro's logo");
    ASSERT_TRUE(intro) << Evidence();
    const double gold = LogoGold(*intro);
    const std::optional<ScreenImage> next = player->WaitFor(
        [gold](const ScreenImage& s) { return (IntroShown(s) && LogoGold(s) > gold * 1.2) || LegalSplashShown(s); },
        kScreenLimitMs, "the logo coming up");
    if (next && IntroShown(*next)) player->Press("Escape");
    ASSERT_TRUE(player->WaitFor(LegalSplashShown, kScreenLimitMs, "the legal splash")) << Evidence();
    player->Press("Escape");
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    gLayoutShare = MainMenuLayoutRows(*menu) / menu->Height();
    log.Note("the layout's height takes " + std::to_string(gLayoutShare) + " of the window's rows");
    EXPECT_NEAR(1.0, gLayoutShare, 0.02) << "the game lays its screens out over another height than the window's "
                                         << Evidence();
  }

  // Print Screen writes what the window shows: the rendered picture at the
  // top left of a screen-sized image, the main menu's buttons at the same
  // places of the layout, and, row by row, the picture the window shows
  // stretched.
  {
    log.Step("screenshot");
    const std::optional<ScreenImage> shown = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(shown) << Evidence();
    const std::optional<ScreenImage> file = player->Screenshot(Screenshots());
    ASSERT_TRUE(file) << "Print Screen wrote no screenshot " << Evidence();
    ASSERT_GE(file->Width(), shown->Width());
    const std::optional<ScreenImage> shot = file->Cropped(PixelRect{0, 0, shown->Width(), file->Height()});
    const double shotRows = MainMenuLayoutRows(*shot);
    ASSERT_GT(shotRows, 0.0) << "the screenshot shows no main menu " << Evidence();
    double difference = 0.0;
    int compared = 0;
    for (int y = 0; y < shown->Height(); y += 3) {
      const int shotY = static_cast<int>(y * shotRows / LayoutRows(*shown));
      for (int x = 0; x < shown->Width() && x < shot->Width() && shotY < shot->Height(); x += 3) {
        const mvtest::Rgb a = shown->At(x, y), b = shot->At(x, shotY);
        difference += (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3.0;
        ++compared;
      }
    }
    ASSERT_GT(compared, 0);
    EXPECT_LT(difference / compared, 8.0) << "the screenshot differs from the window's picture " << Evidence();
  }

  {
    log.Step("new game");
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    NewGame(*menu);
    if (HasFatalFailure()) return;
  }

  {
    log.Step("first hint and the display in play");
    FirstHintAndPlay();
    if (HasFatalFailure()) return;
  }

  // A quick slot: Shift+click on the bread opens the hot-key prompt, and a
  // short tap of 3 binds the bread to key 3 (the quick-slot bar shows it
  // there) and closes the prompt without eating the bread: the pack looks
  // as it did.
  {
    log.Step("a quick slot assigned with a digit tap");
    std::optional<ScreenImage> before;
    bool prompted = false;
    for (int attempt = 0; attempt < 3 && !prompted; ++attempt) {
      before = PlayAtRest();
      ASSERT_TRUE(before) << Evidence();
      ASSERT_FALSE(CellEmpty(*before, kBreadCell)) << "the player starts with bread " << Evidence();
      const PixelRect bread = InventoryCell(kBreadCell).On(*before);
      const PixelRect prompt = kHotKeyPrompt.On(*before);
      player->Send({"keydown", "shift"});
      player->Click(bread.CentreX(), bread.CentreY());
      player->Send({"keyup", "shift"});
      const std::optional<ScreenImage> shown = player->WaitFor(
          [&](const ScreenImage& s) {
            return HintShown(s) || s.Share(prompt, ScreenImage::IsParchment) > 0.3;
          },
          kScreenLimitMs, "the hot-key prompt");
      ASSERT_TRUE(shown) << "Shift+click on the bread opened no prompt " << Evidence();
      prompted = !HintShown(*shown);
      if (!prompted) PutAwayHint();
    }
    ASSERT_TRUE(prompted) << "hints kept taking the Shift+click " << Evidence();
    player->Press("3");
    ASSERT_TRUE(player->WaitFor(
        [](const ScreenImage& s) { return s.Share(kHotKeyPrompt.On(s), ScreenImage::IsParchment) < 0.1; },
        kScreenLimitMs, "the prompt closed"))
        << "a tap of 3 did not close the prompt " << Evidence();
    const std::optional<ScreenImage> after = player->WaitForStill(
        kInventoryRow, [](const ScreenImage&) { return false; }, "the pack at rest after the prompt");
    ASSERT_TRUE(after) << Evidence();
    const PixelRect pack = kInventoryRow.On(*after);
    EXPECT_FALSE(CellEmpty(*after, kBreadCell)) << "binding the bread to a key ate it " << Evidence();
    EXPECT_LT(after->MeanDifference(pack, *before, pack.x0, pack.y0), 3.0)
        << "binding the bread to a key changed the pack " << Evidence();
    const PixelRect slot = kQuickSlot3.On(*after);
    EXPECT_GT(after->MeanDifference(slot, *before, slot.x0, slot.y0), 10.0)
        << "the quick-slot bar does not show the bread on key 3 " << Evidence();
  }

  // Using an item: a left click on the bread in the inventory eats it (the
  // cells that follow may move up).
  {
    log.Step("use an item");
    const std::optional<ScreenImage> before = PlayDisplay();
    ASSERT_TRUE(before) << Evidence();
    ASSERT_FALSE(CellEmpty(*before, kBreadCell)) << "the player starts with bread " << Evidence();
    const int filled = FilledCells(*before);
    const PixelRect bread = InventoryCell(kBreadCell).On(*before);
    EXPECT_TRUE(InPlay([&] { player->Click(bread.CentreX(), bread.CentreY()); },
                       [filled](const ScreenImage& s) { return FilledCells(s) == filled - 1; }, "the bread eaten"))
        << Evidence();
  }

  // Equipping: a click on the equipped sword takes it off (the weapon
  // panel changes), a second click equips it again (the panel is as
  // before).
  {
    log.Step("equip a weapon");
    const std::optional<ScreenImage> armed = PlayDisplay();
    ASSERT_TRUE(armed) << Evidence();
    const PixelRect sword = InventoryCell(kSwordCell).On(*armed);
    const PixelRect panel = kWeaponPanel.On(*armed);
    auto panelDifference = [&armed, panel](const ScreenImage& s) {
      return s.MeanDifference(panel, *armed, panel.x0, panel.y0);
    };
    EXPECT_TRUE(InPlay([&] { player->Click(sword.CentreX(), sword.CentreY()); },
                       [&](const ScreenImage& s) { return panelDifference(s) > 10.0; }, "the sword taken off"))
        << "the weapon panel did not change when the sword was taken off " << Evidence();
    EXPECT_TRUE(InPlay([&] { player->Click(sword.CentreX(), sword.CentreY()); },
                       [&](const ScreenImage& s) { return panelDifference(s) < 3.0; }, "the sword equipped again"))
        << "the weapon panel did not show the sword again " << Evidence();
  }

  // Walking: a click on the lit floor near the player sends the player
  // there; the view, which follows the player, moves over the floor. The
  // lantern's light follows the player too: a short walk along a corridor
  // or across a room of even stones can leave the view all but the same,
  // and the game's log then says it (the first footstep).
  {
    log.Step("walk");
    const bool steppedBefore = FootstepLogged();
    bool walked = false;
    for (std::size_t attempt = 0; attempt < kWalkAttempts && !walked; ++attempt) {
      const std::optional<ScreenImage> rest = PlayAtRest();
      ASSERT_TRUE(rest) << Evidence();
      const std::vector<PixelRect> targets = WalkTargets(*rest);
      ASSERT_FALSE(targets.empty()) << "no lit floor around the player " << Evidence();
      const PixelRect target = targets[attempt % targets.size()];
      walked = InPlay([&] { player->Click(target.CentreX(), target.CentreY()); },
                      [&](const ScreenImage& s) {
                        return AroundDifference(s, *rest) > 8.0 || (!steppedBefore && FootstepLogged());
                      },
                      "the view moved or the player's first footstep", 1)
                   .has_value();
    }
    EXPECT_TRUE(walked) << "the player did not walk after clicks on the lit floor " << Evidence();
  }

  HeldControls();
  if (HasFatalFailure()) return;

  QuickTaps(ConfigInteger(config, "WindowWidth", 0), ConfigInteger(config, "WindowHeight", 0));
  if (HasFatalFailure()) return;

  // The pause key shows the pause sign over the dimmed game, and ends it:
  // the display in play comes back.
  {
    log.Step("pause");
    ASSERT_TRUE(SwitchFromPlay("p", PausedShown, "the pause sign")) << "P did not pause " << Evidence();
    // A hint or a question may come up as soon as play goes on, and dim
    // the display behind it: play is back all the same. The hint's own
    // pause picture lies where the pause sign stands, and the dimmed
    // gauges read as hidden, so a hint is judged before the pause sign.
    EXPECT_TRUE(player->PressUntil(
        "p", [](const ScreenImage& s) { return HintShown(s) || (!PausedShown(s) && GaugesShown(s)); },
        "play back"))
        << "P did not end the pause " << Evidence();
  }

  // Escape opens the in-game menu; its EXIT asks, and Yes (the last
  // answer) goes back to the main menu.
  {
    log.Step("in-game menu back to the main menu");
    const std::optional<ScreenImage> menu = SwitchFromPlay(
        "Escape", [this](const ScreenImage& s) { return InGameMenuShown(s) && MenuControllerSet(); },
        "the in-game menu");
    ASSERT_TRUE(menu) << Evidence();
    const PixelRect exit = InGameMenuButton(*menu, kInGameMenuRows[2]);
    auto asked = [](const ScreenImage& s) { return ScrollShown(s, kInGameQuestionTop); };
    ASSERT_TRUE(player->ClickUntil(exit.CentreX(), exit.CentreY(), asked, "the exit question")) << Evidence();
    const std::optional<ScreenImage> question = player->WaitForSettled(asked, kDialogArea, "the exit question");
    ASSERT_TRUE(question) << Evidence();
    const std::vector<PixelRect> lines = question->ParchmentLines(kDialogArea.On(*question));
    ASSERT_EQ(4u, lines.size()) << "two lines of question, No and Yes " << Evidence();
    ASSERT_TRUE(player->ClickUntil(lines.back().CentreX(), lines.back().CentreY(), MainMenuShown, "the main menu"))
        << "Yes did not lead back to the main menu " << Evidence();
  }

  // The load menu opens from the main menu and its back button returns.
  {
    log.Step("load menu");
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    const PixelRect load = MainMenuButton(*menu, kMainMenuRows[kLoadRow]);
    const std::optional<ScreenImage> list =
        player->ClickUntil(load.CentreX(), load.CentreY(), LoadMenuShown, "the load menu");
    ASSERT_TRUE(list) << Evidence();
    const PixelRect back = ListBackButton(*list);
    ASSERT_TRUE(player->ClickUntil(back.CentreX(), back.CentreY(), MainMenuShown, "the main menu")) << Evidence();
  }

  // The credits scroll; its OK button goes back.
  {
    log.Step("credits");
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    const PixelRect credits = MainMenuButton(*menu, kMainMenuRows[kCreditsRow]);
    const std::optional<ScreenImage> scroll =
        player->ClickUntil(credits.CentreX(), credits.CentreY(), CreditsShown, "the credits");
    ASSERT_TRUE(scroll) << Evidence();
    const PixelRect ok = CreditsOkButton(*scroll);
    ASSERT_TRUE(player->ClickUntil(ok.CentreX(), ok.CentreY(), MainMenuShown, "the main menu")) << Evidence();
  }

  // EXIT asks (a random quip of one or two lines, then Quit and Cancel);
  // Quit shows the closing splash, whose EXIT ends the program with exit
  // code 0 and the settings written back.
  {
    log.Step("exit");
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    const PixelRect exit = MainMenuButton(*menu, kMainMenuRows[kExitRow]);
    auto asked = [](const ScreenImage& s) { return ScrollShown(s, kExitQuestion); };
    ASSERT_TRUE(player->ClickUntil(exit.CentreX(), exit.CentreY(), asked, "the quit question")) << Evidence();
    const std::optional<ScreenImage> question = player->WaitForSettled(asked, kDialogArea, "the quit question");
    ASSERT_TRUE(question) << Evidence();
    const std::vector<PixelRect> lines = question->ParchmentLines(kDialogArea.On(*question));
    ASSERT_TRUE(lines.size() == 3u || lines.size() == 4u)
        << "a quip of one or two lines, Quit and Cancel " << Evidence();
    const PixelRect quit = lines[lines.size() - 2];
    const std::optional<ScreenImage> splash =
        player->ClickUntil(quit.CentreX(), quit.CentreY(), ClosingSplashShown, "the closing splash");
    ASSERT_TRUE(splash) << Evidence();
    const PixelRect splashExit = SplashExitButton(*splash);
    std::optional<int> code;
    for (int attempt = 0; attempt < 3 && !code; ++attempt) {
      player->Click(splashExit.CentreX(), splashExit.CentreY());
      code = game.WaitForExit(kScreenLimitMs);
    }
    log.Note(code ? "the game ended with code " + std::to_string(*code) : std::string("the game did not end"));
    ASSERT_TRUE(code) << "the game did not end after EXIT " << Evidence();
    EXPECT_EQ(0, *code) << Evidence();
  }

  const std::vector<std::string> gameLog = ReadLines(root / "bin" / "log.txt");
  EXPECT_TRUE(HasLine(gameLog, "Exit granted")) << Evidence();
  EXPECT_TRUE(HasLine(gameLog, "DEBUG: Setting camera's controller type to MvKRNRotateCameraCtrl"))
      << "play was never entered " << Evidence();
  // The settings were written back at the end, the window's size and the
  // game's own section among them.
  EXPECT_TRUE(fs::last_write_time(configPath) > configTime) << "the settings were not written back";
  const std::vector<std::string> written = Config();
  EXPECT_TRUE(HasLine(written, "[KRN]"));
  EXPECT_TRUE(HasLine(written, "WindowWidth=800"));
  EXPECT_TRUE(HasLine(written, "WindowHeight=600"));
}

// A pointer that is put at places on the screen (a remote desktop, a
// virtual machine's pointer, a drawing tablet) works the game as a mouse
// does: on the main menu, places alone take the game's cursor into the
// picture, into its corner and onto LOAD, and a click there opens the
// load menu.
TEST_F(X11Playthrough, APointerPutAtPlacesWorksTheMainMenu) {
  SetConfig({{"ShowIntro", "0"}});
  ASSERT_TRUE(StartGame());
  const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kStartLimitMs, "the main menu");
  ASSERT_TRUE(menu) << Evidence();
  gLayoutShare = MainMenuLayoutRows(*menu) / menu->Height();
  const PixelRect load = MainMenuButton(*menu, kMainMenuRows[kLoadRow]);
  std::optional<ScreenImage> list;
  for (int attempt = 0; attempt < 3 && !list; ++attempt) {
    log.Step("the cursor put onto LOAD by places");
    player->Moment();
    ASSERT_TRUE(player->MoveToByPlaces(load.CentreX(), load.CentreY()))
        << "the game's cursor did not follow the pointer put at places " << Evidence();
    log.Step("LOAD clicked");
    player->ClickThere(load.CentreX(), load.CentreY());
    list = player->WaitFor(LoadMenuShown, kScreenLimitMs, "the load menu");
  }
  EXPECT_TRUE(list) << "a click on LOAD reached by places did not open the load menu " << Evidence();
}

// Full screen on a display without a window manager: Alt+Enter on the
// main menu makes the window cover the screen, with the menu laid out over
// all of it; a game started there shows its whole display, status bar
// included, and its held controls act; Alt+Enter in play pauses the game
// and gives the window back at its size, where P plays on.
TEST_F(X11Playthrough, FullScreenByAltEnterShowsTheWholeGameAndGivesTheWindowBack) {
  SetConfig({{"ShowIntro", "0"}});
  const std::vector<std::string> config = Config();
  const int windowWidth = ConfigInteger(config, "WindowWidth", 0);
  const int windowHeight = ConfigInteger(config, "WindowHeight", 0);
  ASSERT_EQ(kScreenWidth, ConfigInteger(config, "ScreenWidth", 0)) << "full screen's mode is the display's size";
  ASSERT_EQ(kScreenHeight, ConfigInteger(config, "ScreenHeight", 0)) << "full screen's mode is the display's size";
  ASSERT_TRUE(StartGame());
  auto sized = [](int width, int height, const ScreenTest& test) {
    return [width, height, test](const ScreenImage& s) {
      return s.Width() == width && s.Height() == height && test(s);
    };
  };

  {
    log.Step("full screen from the main menu");
    const std::optional<ScreenImage> menu =
        player->WaitFor(sized(windowWidth, windowHeight, MainMenuShown), kStartLimitMs, "the main menu in the window");
    ASSERT_TRUE(menu) << Evidence();
    const std::optional<ScreenImage> full = player->PressUntil(
        "alt+Return", sized(kScreenWidth, kScreenHeight, MainMenuShown), "the main menu over the whole screen");
    ASSERT_TRUE(full) << "Alt+Enter did not give the game the whole screen " << Evidence();
    gLayoutShare = MainMenuLayoutRows(*full) / full->Height();
    log.Note("the layout's height takes " + std::to_string(gLayoutShare) + " of the screen's rows");
    EXPECT_NEAR(1.0, gLayoutShare, 0.02) << "the game lays its screens out over another height than the screen's "
                                         << Evidence();
  }

  {
    log.Step("new game in full screen");
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kScreenLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    NewGame(*menu);
    if (HasFatalFailure()) return;
  }

  {
    log.Step("first hint and the display in play in full screen");
    FirstHintAndPlay();
    if (HasFatalFailure()) return;
    const std::optional<ScreenImage> play = PlayDisplay();
    ASSERT_TRUE(play) << Evidence();
    EXPECT_EQ(kScreenWidth, play->Width());
    EXPECT_EQ(kScreenHeight, play->Height());
  }

  HeldControls();
  if (HasFatalFailure()) return;

  QuickTaps(kScreenWidth, kScreenHeight);
  if (HasFatalFailure()) return;

  {
    log.Step("back to the window");
    ASSERT_TRUE(SwitchFromPlay("alt+Return", sized(windowWidth, windowHeight, PausedShown),
                               "the paused game in the window"))
        << "Alt+Enter in play did not give the window back paused " << Evidence();
    // A hint may come up as soon as play goes on, and dim the display
    // behind it: play is back all the same, and the hint is put away.
    ASSERT_TRUE(player->PressUntil(
        "p",
        sized(windowWidth, windowHeight,
              [](const ScreenImage& s) { return HintShown(s) || (!PausedShown(s) && GaugesShown(s)); }),
        "play in the window"))
        << "P did not play on in the window " << Evidence();
    const std::optional<ScreenImage> play = PlayDisplay();
    ASSERT_TRUE(play) << Evidence();
    EXPECT_EQ(windowWidth, play->Width());
    EXPECT_EQ(windowHeight, play->Height());
    EXPECT_TRUE(StatusBarShown(*play)) << "the status bar is not whole on screen " << Evidence();
  }
}

// The restart: a save written by the game is loaded in a fresh process.
// A new game started on level 11 (the intro left out) offers to save on
// its way down, and Continue saves it automatically; what play shows then
// is kept, and the run is ended. A fresh run lists the save in its load
// menu, and loading it plays on on level 11 (the level's number looks as
// it did) with the same inventory.
TEST_F(X11Playthrough, ASaveTheGameWroteLoadsInAFreshRun) {
  const fs::path save = root / "Media" / "Saves" / "autosave.gin";
  std::optional<ScreenImage> saved;
  {
    log.Step("a save written by the game");
    SetConfig({{"StartLevel", "11"}, {"ShowIntro", "0"}});
    std::error_code ignored;
    fs::remove(save, ignored);
    ASSERT_TRUE(StartGame());
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kStartLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    NewGame(*menu);
    if (HasFatalFailure()) return;
    // The offer is a scroll where hints open: a question of two lines, then
    // Save and Continue.
    ASSERT_TRUE(player->WaitFor(HintShown, kNewLevelLimitMs, "the offer to save"))
        << "no offer to save on the way to level 11 " << Evidence();
    const std::optional<ScreenImage> offer = player->WaitForSettled(HintShown, kDialogArea, "the offer to save");
    ASSERT_TRUE(offer) << Evidence();
    const std::vector<PixelRect> lines = offer->ParchmentLines(kDialogArea.On(*offer));
    ASSERT_EQ(4u, lines.size()) << "two lines of question, Save and Continue " << Evidence();
    ASSERT_TRUE(player->ClickUntil(lines.back().CentreX(), lines.back().CentreY(), PlayDisplayShown,
                                   "play on level 11"))
        << Evidence();
    ASSERT_TRUE(PlayDisplay()) << Evidence();
    saved = player->WaitForStill(
        kDisplayButGauges, [](const ScreenImage& s) { return !PlayDisplayShown(s); }, "play on level 11 at rest");
    ASSERT_TRUE(saved && PlayDisplayShown(*saved)) << Evidence();
    ASSERT_TRUE(fs::file_size(save, ignored) > 0 && !ignored) << "Continue saved nothing " << Evidence();
    game.Stop();
    log.Note("the run ended");
  }

  {
    log.Step("restart and load the save");
    ASSERT_TRUE(StartGame());
    player->NewRun();
    const std::optional<ScreenImage> menu = player->WaitFor(MainMenuShown, kStartLimitMs, "the main menu");
    ASSERT_TRUE(menu) << Evidence();
    const PixelRect load = MainMenuButton(*menu, kMainMenuRows[kLoadRow]);
    ASSERT_TRUE(player->ClickUntil(load.CentreX(), load.CentreY(), LoadMenuShown, "the load menu")) << Evidence();
    const std::optional<ScreenImage> list = player->WaitForSettled(LoadMenuShown, kSaveList, "the load menu");
    ASSERT_TRUE(list) << Evidence();
    // The list's title, then a line per save: the automatic save is the
    // only one.
    const std::vector<PixelRect> lines = list->ParchmentLines(kSaveList.On(*list));
    ASSERT_EQ(2u, lines.size()) << "the list's title and the one save " << Evidence();
    const PixelRect entry = lines[1];
    ASSERT_TRUE(player->ClickUntil(
        entry.CentreX(), entry.CentreY(),
        [&list, entry](const ScreenImage& s) { return s.MeanDifference(entry, *list, entry.x0, entry.y0) > 10.0; },
        "the save chosen"))
        << Evidence();
    // A refused save leaves the load menu up and says why in the log.
    const fs::path gameLogPath = root / "bin" / "log.txt";
    auto refusal = [&gameLogPath] {
      for (const std::string& line : ReadLines(gameLogPath)) {
        if (line.rfind("ERROR: Cannot load", 0) == 0) return line;
      }
      return std::string();
    };
    const PixelRect loadButton = ListLoadButton(*list);
    ASSERT_TRUE(player->ClickUntil(
        loadButton.CentreX(), loadButton.CentreY(),
        [&refusal](const ScreenImage& s) { return !LoadMenuShown(s) || !refusal().empty(); }, "the load taken"))
        << Evidence();
    ASSERT_TRUE(player->WaitFor([&refusal](const ScreenImage& s) { return GaugesShown(s) || !refusal().empty(); },
                                kNewLevelLimitMs, "play after loading"))
        << Evidence();
    ASSERT_EQ("", refusal()) << "the save did not load " << Evidence();
    ASSERT_TRUE(PlayDisplay()) << Evidence();
    const std::optional<ScreenImage> loaded = player->WaitForStill(
        kDisplayButGauges, [](const ScreenImage& s) { return !PlayDisplayShown(s); }, "the loaded game at rest");
    ASSERT_TRUE(loaded && PlayDisplayShown(*loaded)) << Evidence();
    const PixelRect level = kLevelNumber.On(*loaded);
    EXPECT_LT(loaded->MeanDifference(level, *saved, level.x0, level.y0), 3.0)
        << "the loaded game is not on level 11 " << Evidence();
    const PixelRect inventory = kInventoryRow.On(*loaded);
    EXPECT_LT(loaded->MeanDifference(inventory, *saved, inventory.x0, inventory.y0), 3.0)
        << "the loaded inventory is not the saved one " << Evidence();
  }
}

}  // namespace
