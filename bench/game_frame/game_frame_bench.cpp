// The game's frame benchmark: the host runs the real game (render plug-in
// DxRender on the software Direct3D 9 device, audio plug-in AlAudio) in an
// 800 x 600 window, goes straight to the main menu (no intro), starts a new
// game with the menu's hot key Q on a seeded level and plays it with
// scripted input for a fixed number of frames. The script plays as a
// player does, through the window's mouse and keys: it chooses a floor cell
// a few cells away (now and then a monster in sight), moves the mouse until
// the cursor is on it, clicks, and waits until the player is there; the
// camera follows the player and is turned with A and D; a dialog that comes
// up is closed with Escape. The player is made unable to die (health, oil)
// so that every measured frame is a frame of play.
//
//   game_frame_bench [--stage <bin folder>] [--frames <n>] [--seed <n>]
//                    [--csv <file>] [--keep] [--window]
//   game_frame_bench --visible | --one-thread [--rounds <n>] [--busy <n>]
//                    [--stage <bin folder>] [--frames <n>] [--seed <n>]
//
//   --stage <folder>  the staged bin folder to run from (default: this
//                     build's stage/bin); its Media and ../drivers are used
//                     (the linked libraries are always this build's: name
//                     a tree built from the same sources)
//   --frames <n>      measured frames of play (default 2000)
//   --seed <n>        the level seed (default 1)
//   --csv <file>      also writes every measured frame's time (ms), one a line
//   --keep            keeps the temporary run folder (log.txt, main.cfg)
//   --window          one run in a real window on the environment's display
//                     (by default the run is headless: SDL_VIDEODRIVER=offscreen
//                     unless set)
//
// Side by side, in one run of the benchmark (each measurement a run of its
// own in a child process, the two kinds taking turns):
//   --visible         headless against a real X11 window: the display named
//                     by DISPLAY, else a private Xvfb (1024 x 768 x 24) the
//                     benchmark starts; prints both and the window's figures
//                     as a ratio of the headless ones (goal: within 1.25x,
//                     median and 99th percentile)
//   --one-thread      the device's default thread count against one raster
//                     thread (D3D9_RASTER_THREADS=1), both headless; prints
//                     both and the threads' figures as a ratio of one
//                     thread's (goal on a loaded machine: the 99th
//                     percentile no worse, a ratio of at most 1)
//   --rounds <n>      turns of each kind (default 3); the figures quoted are
//                     the medians over the rounds, and the ratios the
//                     medians of each round's ratio
//   --busy <n>        n processes that only spin while the runs go on,
//                     standing in for other work on the machine
//
// The staged tree is not written to: the run works in a temporary folder
// with its own bin/ (the log), a copy of Media/Config (the configuration the
// host reads and writes back), empty save and statistics folders, and links
// to the staged plug-ins and read-only media.
//
// Measured: the start-up time from the top of main to the end of the first
// presented frame (the main menu's), and the time of every frame of play
// (from the end of one presented frame to the end of the next), after the
// frame that generated the level and a short warm-up. Audio goes to
// OpenAL's null output unless ALSOFT_DRIVERS is set; the device's own
// settings (D3D9_RASTER_THREADS, ...) pass through the environment.
#include <SDL.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/MvObject.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIControl.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "host/MvHost.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_present.h"
#include "tests/playthrough_x11/X11Session.h"
#include "tests/support/LoadedRogueSeed.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Set first thing in main: the start-up time runs from here.
Clock::time_point gProgramStart;

const int kWidth = 800;
const int kHeight = 600;
// Frames of play after the level's own frame that are not measured: the
// first draws of the level load its textures and effects.
const long kWarmUpFrames = 5;
// Frames the game may take to reach the main menu and then the playing
// state before the run is given up.
const long kMenuFrameLimit = 600;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---- Options -------------------------------------------------------------------

// What runs side by side (see the header).
enum class Comparison { Nothing, Visible, OneThread };

struct Options {
  std::string stageBin = MV_GAME_FRAME_STAGE_BIN;
  long frames = 2000;
  unsigned seed = 1;
  std::string csv;
  bool keep = false;
  bool window = false;
  Comparison comparison = Comparison::Nothing;
  long rounds = 3;
  long busy = 0;
  bool spin = false;  // a process of --busy
};

void PrintUsage() {
  std::fprintf(stderr,
               "usage: game_frame_bench [--stage <bin folder>] [--frames <n>] [--seed <n>] [--csv <file>] "
               "[--keep] [--window]\n"
               "       game_frame_bench --visible | --one-thread [--rounds <n>] [--busy <n>] [--stage <bin folder>] "
               "[--frames <n>] [--seed <n>]\n");
}

bool ParseNumber(const char* text, long low, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!end || end == text || *end != '\0' || value < low) return false;
  out = value;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long number = 0;
    if (arg == "--stage" && hasValue) {
      options.stageBin = argv[++i];
    } else if (arg == "--frames" && hasValue && ParseNumber(argv[i + 1], 1, number)) {
      options.frames = number;
      ++i;
    } else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], 0, number) && number <= 0xFFFFFFFFL) {
      options.seed = static_cast<unsigned>(number);
      ++i;
    } else if (arg == "--csv" && hasValue) {
      options.csv = argv[++i];
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--window") {
      options.window = true;
    } else if (arg == "--visible") {
      options.comparison = Comparison::Visible;
    } else if (arg == "--one-thread") {
      options.comparison = Comparison::OneThread;
    } else if (arg == "--rounds" && hasValue && ParseNumber(argv[i + 1], 1, number)) {
      options.rounds = number;
      ++i;
    } else if (arg == "--busy" && hasValue && ParseNumber(argv[i + 1], 0, number)) {
      options.busy = number;
      ++i;
    } else if (arg == "--spin") {
      options.spin = true;
    } else {
      return false;
    }
  }
  // A comparison runs measurements of its own: it keeps no single run's
  // folder or times.
  return options.comparison == Comparison::Nothing || (options.csv.empty() && !options.keep && !options.window);
}

// ---- The run folder ----------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  const size_t last = s.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where key sits in [section] of the lines (names compared without case):
// its line, or -1 with sectionEnd set to the index after the section's last
// non-empty line (-1 when the section is missing).
long FindIniKey(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
                long& sectionEnd) {
  const std::string wantedSection = "[" + Lower(section) + "]";
  bool inSection = false;
  sectionEnd = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trimmed(lines[i]);
    if (!t.empty() && t.front() == '[') {
      if (inSection) break;
      inSection = Lower(t) == wantedSection;
      if (inSection) sectionEnd = static_cast<long>(i) + 1;
      continue;
    }
    if (!inSection) continue;
    if (!t.empty()) sectionEnd = static_cast<long>(i) + 1;
    const size_t equals = t.find('=');
    if (equals != std::string::npos && Lower(Trimmed(t.substr(0, equals))) == Lower(key)) return static_cast<long>(i);
  }
  return -1;
}

// The value of key in [section] of an INI text; "" when there is none.
std::string GetIniValue(const std::string& text, const std::string& section, const std::string& key) {
  const std::vector<std::string> lines = Lines(text);
  long sectionEnd = -1;
  const long at = FindIniKey(lines, section, key, sectionEnd);
  if (at < 0) return "";
  const std::string& line = lines[static_cast<size_t>(at)];
  return Trimmed(line.substr(line.find('=') + 1));
}

// Sets key=value in [section] of an INI text: the existing line is replaced,
// else the line is added at the end of the section, else the section is
// added at the end.
std::string SetIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  long sectionEnd = -1;
  const long at = FindIniKey(lines, section, key, sectionEnd);
  if (at >= 0) {
    lines[static_cast<size_t>(at)] = key + "=" + value;
  } else if (sectionEnd >= 0) {
    lines.insert(lines.begin() + sectionEnd, key + "=" + value);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  }
  // Written back with the text's own line ends.
  const char* end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Media folders the game writes into: fresh and empty in the run folder
// (Config is copied), so that a run neither changes the staged tree nor
// finds a previous run's saves.
bool IsWrittenMediaFolder(const std::string& name) {
  static const char* const kWritten[] = {"Config", "Saves", "Stats", "Screenshots", "Maps", "Mods"};
  for (const char* written : kWritten) {
    if (name == written) return true;
  }
  return false;
}

// Builds the run folder; fills runBin (the working folder of the host).
bool PrepareRunFolder(const Options& options, const fs::path& root, fs::path& runBin) {
  std::error_code error;
  const fs::path stageBin = fs::canonical(options.stageBin, error);
  if (error) {
    std::fprintf(stderr, "game_frame_bench: no staged bin folder %s\n", options.stageBin.c_str());
    return false;
  }
  const fs::path media = fs::canonical(stageBin / "Media", error);
  const fs::path drivers = error ? fs::path() : fs::canonical(stageBin / ".." / "drivers", error);
  if (error || !fs::exists(drivers / "plug-ins" / "DxRender.so") || !fs::exists(media / "Config" / "main.cfg")) {
    std::fprintf(stderr,
                 "game_frame_bench: %s is not a staged bin folder with Media/Config/main.cfg and "
                 "../drivers/plug-ins/DxRender.so\n",
                 stageBin.c_str());
    return false;
  }

  runBin = root / "bin";
  fs::create_directories(runBin, error);
  if (!error) fs::create_directory_symlink(drivers, root / "drivers", error);
  if (!error) fs::create_directory(root / "Media", error);
  // The host works in bin/ and finds its media as "Media" there.
  if (!error) fs::create_directory_symlink(root / "Media", runBin / "Media", error);
  for (const fs::directory_entry& entry : fs::directory_iterator(media, error)) {
    if (error) break;
    const std::string name = entry.path().filename().string();
    const fs::path target = root / "Media" / name;
    if (name == "Config") {
      fs::copy(entry.path(), target, fs::copy_options::recursive, error);
    } else if (IsWrittenMediaFolder(name)) {
      fs::create_directory(target, error);
    } else if (entry.is_directory()) {
      fs::create_directory_symlink(entry.path(), target, error);
    } else {
      fs::create_symlink(entry.path(), target, error);
    }
    if (error) break;
  }
  if (error) {
    std::fprintf(stderr, "game_frame_bench: cannot prepare %s: %s\n", root.c_str(), error.message().c_str());
    return false;
  }

  // An 800 x 600 window on the real render plug-in, straight to the main
  // menu, no hint dialogs (a modal dialog stops the level), not in safe mode.
  const fs::path config = root / "Media" / "Config" / "main.cfg";
  std::string text;
  if (!ReadFile(config, text)) return false;
  text = SetIniValue(text, "Engine", "Safe", "0");
  text = SetIniValue(text, "Render", "Device", "DxRender");
  text = SetIniValue(text, "Display", "WindowWidth", std::to_string(kWidth));
  text = SetIniValue(text, "Display", "WindowHeight", std::to_string(kHeight));
  text = SetIniValue(text, "Display", "StartFullScreen", "0");
  text = SetIniValue(text, "Audio", "Device", "AlAudio");
  text = SetIniValue(text, "App", "Hints", "0");
  text = SetIniValue(text, "KRN", "ShowIntro", "0");
  text = SetIniValue(text, "KRN", "StartLevel", "1");
  if (!WriteFile(config, text)) {
    std::fprintf(stderr, "game_frame_bench: cannot write %s\n", config.c_str());
    return false;
  }

  // The player cannot die in the run (of wounds or of an empty lantern):
  // the monsters still fight, but the measured frames stay frames of play,
  // not of the game-over dialog and the menu. The player's section is the
  // one [KRN] PlayerTypes names.
  const fs::path core = root / "Media" / "Config" / "core.cfg";
  const std::string player = GetIniValue(text, "KRN", "PlayerTypes");
  std::string coreText;
  if (player.empty() || player.find(',') != std::string::npos || !ReadFile(core, coreText) ||
      GetIniValue(coreText, player, "Type").empty()) {
    std::fprintf(stderr, "game_frame_bench: no player section in %s\n", core.c_str());
    return false;
  }
  coreText = SetIniValue(coreText, player, "Health", "1000000");
  coreText = SetIniValue(coreText, player, "OilBurnRate", "0");
  if (!WriteFile(core, coreText)) {
    std::fprintf(stderr, "game_frame_bench: cannot write %s\n", core.c_str());
    return false;
  }
  return true;
}

// ---- The level seed ----------------------------------------------------------------

unsigned gLevelSeed = 1;
unsigned FixedLevelSeed() { return gLevelSeed; }

// The game library (loaded by the engine by path) takes its level seed from
// a replaceable source: the benchmark fixes it, so that every run plays the
// same level. True when the library was found and the source set.
bool FixLevelSeed(unsigned seed) {
  gLevelSeed = seed;
  return mvtest::SetLoadedRogueSeedSource(&FixedLevelSeed);
}

// ---- The scripted player -------------------------------------------------------------

std::string CurrentState() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvBaseState* state = app ? app->GetCurrentState() : nullptr;
  if (!state) return "(none)";
  const MvStringT<char>& name = state->GetStateName();
  return name.GetLength() > 0 ? name.c_str() : "(unnamed)";
}

bool InState(const char* name) {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  return app && app->IsInState(MvStringT<char>(name));
}

HWND GameWindow() { return EngineAlive() && Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr; }

enum class Phase { Menu, Playing, Done, Failed };

struct PlayFigures {
  double startup = 0.0;        // ms, top of main to the end of frame 0
  double levelFrame = 0.0;     // ms, the frame that generated the level
  double warmUpLongest = 0.0;  // ms
  long menuFrames = 0;
  std::vector<double> frames;  // ms, every measured frame of play
  long playBegan = 0;          // times play began (the first, then after each leave)
  long dialogsClosed = 0;
  long clicks = 0;
  long placesReached = 0;
  long monstersAimedAt = 0;
  double walked = 0.0;        // world units the player moved
  double cameraTurned = 0.0;  // degrees the camera turned about the vertical
  double cameraTravel = 0.0;  // world units the camera moved
  int monstersMost = 0;       // monsters alive on the level (most at once)
  int monstersSeenMost = 0;   // monsters in the player's sight (most at once)
  std::string endState;
  std::string stateChanges;  // " frame:state" for every time play was left
  std::string dialogs;       // " frame:id" for every dialog closed
  int litPixels = -1;        // of the last presented picture, per mille
  int windowWidth = 0;       // the window's picture surface
  int windowHeight = 0;
  bool seeded = false;  // the level seed was applied
  std::string failure;
};

class ScriptedPlay : public MvHostObserver {
  // The steps of one walk (see Walk).
  enum class WalkStep { Choose, Aim, Press, Going };

 public:
  ScriptedPlay(long measuredFrames, unsigned seed, PlayFigures& figures)
      : measured_(measuredFrames), seed_(seed), fig_(figures), rng_((seed * 2654435761u) ^ 0x9E3779B9u) {
    if (rng_ == 0) rng_ = 1;
  }

  // The engine has loaded the game library and no frame has run: the seed
  // source is set before play starts and the level is generated.
  void Started() override { fig_.seeded = FixLevelSeed(seed_); }

  bool BeforeFrame(long n) override {
    switch (phase_) {
      case Phase::Menu:
        return MenuFrame(n);
      case Phase::Playing:
        PlayFrame();
        return true;
      case Phase::Done:
      case Phase::Failed:
        return false;
    }
    return false;
  }

  void AfterFrame(long n) override {
    const Clock::time_point now = Clock::now();
    if (n == 0) fig_.startup = Ms(now - gProgramStart);
    const double interval = n == 0 ? 0.0 : Ms(now - last_);
    last_ = now;

    if (phase_ == Phase::Menu) {
      if (!InState("MvKRNGameStatePlaying")) return;
      // Play began (again). The first time, this frame left the main menu:
      // it created and generated the level.
      if (fig_.playBegan++ == 0) {
        fig_.levelFrame = interval;
        fig_.menuFrames = n;
      }
      phase_ = Phase::Playing;
      playFrame_ = 0;
      return;
    }
    if (phase_ != Phase::Playing) return;
    if (!InState("MvKRNGameStatePlaying")) {
      // The game left play: noted for the report, and play is taken up
      // again (a new game on the same level when the game went back to the
      // main menu). Frames outside play are not measured.
      fig_.stateChanges += " " + std::to_string(fig_.frames.size()) + ":" + CurrentState();
      LetGo();
      phase_ = Phase::Menu;
      menuStart_ = n;
      return;
    }
    if (playFrame_ <= kWarmUpFrames) {
      fig_.warmUpLongest = std::max(fig_.warmUpLongest, interval);
      return;
    }
    fig_.frames.push_back(interval);
    Follow();
    if (static_cast<long>(fig_.frames.size()) >= measured_) Finish();
  }

 private:
  bool MenuFrame(long n) {
    if (n - menuStart_ > kMenuFrameLimit) {
      fig_.failure = "the game did not reach the playing state (state " + CurrentState() + ")";
      phase_ = Phase::Failed;
      return false;
    }
    // Back to play as a player would: Q in the main menu starts a new game
    // (the menu's hot key), P ends a pause, Escape leaves the game menu.
    HWND window = GameWindow();
    if (!menuKey_.empty()) {
      w32InjectKey(window, menuKey_.c_str(), false);
      menuKey_.clear();
    } else if (n - menuStart_ >= 2) {
      const char* key = InState("MvKRNGameStateMainMenu")     ? "Q"
                        : InState("MvKRNGameStatePaused")     ? "P"
                        : InState("MvKRNGameStateInGameMenu") ? "Escape"
                                                              : nullptr;
      if (key && w32InjectKey(window, key, true)) menuKey_ = key;
    }
    return true;
  }

  // One frame of the script, before the frame pumps its messages.
  void PlayFrame() {
    const long p = ++playFrame_;
    HWND window = GameWindow();
    if (!window) return;

    if (!menuKey_.empty()) {
      w32InjectKey(window, menuKey_.c_str(), false);
      menuKey_.clear();
    }
    // A dialog (stairs, a message) stops the level: close it.
    if (escapeDown_) {
      w32InjectKey(window, "Escape", false);
      escapeDown_ = false;
    } else if (Engine().GUI() && Engine().GUI()->IsModal()) {
      NoteDialog(Engine().GUI()->GetModalControl());
      escapeDown_ = w32InjectKey(window, "Escape", true);
      ++fig_.dialogsClosed;
    }

    Walk(window);

    // The camera turns left, right, then left again.
    Hold(window, "A", p >= 300 && p < 700, aDown_);
    Hold(window, "D", p >= 1000 && p < 1400, dDown_);
    Hold(window, "A", p >= 1600 && p < 1800, aDown2_);
  }

  // The dialog's id, and the start of its text when it has one, for the
  // report.
  void NoteDialog(const MvUIControl* dialog) {
    if (!dialog) return;
    std::string note = dialog->GetID().GetLength() > 0 ? dialog->GetID().c_str() : "(no id)";
    MvUIControl* control = const_cast<MvUIControl*>(dialog);
    if (const MvKRNUIDialog* scroll = static_cast<const MvKRNUIDialog*>(control->SafeCast(&MvKRNUIDialog::Type))) {
      std::string text = scroll->GetDialogText().GetLength() > 0 ? scroll->GetDialogText().c_str() : "";
      for (char& c : text) {
        if (c == '\n') c = ' ';
      }
      if (!text.empty()) note += " \"" + text.substr(0, 80) + "\"";
    }
    fig_.dialogs += " " + std::to_string(fig_.frames.size()) + ":" + note;
  }

  // Every key and button the script holds goes up; the walk starts over.
  void LetGo() {
    HWND window = GameWindow();
    if (walk_ == WalkStep::Press) w32InjectMouseButton(window, VK_LBUTTON, false, kWidth / 2, kHeight / 2);
    if (escapeDown_) w32InjectKey(window, "Escape", false);
    escapeDown_ = false;
    Hold(window, "A", false, aDown_);
    Hold(window, "D", false, dDown_);
    Hold(window, "A", false, aDown2_);
    NextStep(WalkStep::Choose);
    havePlayer_ = false;
    haveYaw_ = false;
  }

  static void Hold(HWND window, const char* key, bool wanted, bool& down) {
    if (wanted != down) down = w32InjectKey(window, key, wanted) ? wanted : down;
  }

  // The walk as a player makes it: choose a place (a floor cell a few
  // cells away, or now and then a monster in sight), bring the cursor onto
  // it, click, and wait until the player is there (or gives up) before
  // choosing the next.
  void Walk(HWND window) {
    MvApplication* app = Engine().App();
    MvActor* player = app ? app->GetPlayer() : nullptr;
    MvMap* map = app ? app->Map() : nullptr;
    MvKRNMap* dungeon = map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
    MvRenderBase* render = Engine().Render();
    if (!player || !dungeon || !render) return;
    ++stepFrames_;
    // The game moves in real time: how long the player aims or walks is
    // measured in seconds, so that a faster device does not cut walks short.
    const double stepSeconds = Ms(Clock::now() - stepStart_) / 1000.0;

    switch (walk_) {
      case WalkStep::Choose:
        if (ChooseDestination(*dungeon, *player, *render)) NextStep(WalkStep::Aim);
        break;
      case WalkStep::Aim: {
        int x = 0;
        int y = 0;
        MvVector at = DestinationPoint(*map);
        if (!render->Project(at, x, y) || x < 8 || y < 8 || x > kWidth - 8 || y > kHeight - 8 || stepSeconds > 1.5) {
          walk_ = WalkStep::Choose;  // gone off the screen, or out of reach
          break;
        }
        if (MoveCursorTowards(x, y) <= 3.0) {
          w32InjectMouseButton(window, VK_LBUTTON, true, kWidth / 2, kHeight / 2);
          NextStep(WalkStep::Press);
        }
        break;
      }
      case WalkStep::Press:
        // The button is held for a few frames, as a hand does.
        if (stepFrames_ >= 3) {
          w32InjectMouseButton(window, VK_LBUTTON, false, kWidth / 2, kHeight / 2);
          ++fig_.clicks;
          NextStep(WalkStep::Going);
        }
        break;
      case WalkStep::Going: {
        const MvVector to = DestinationPoint(*map) - player->Location();
        const double distance = std::sqrt(to.x * to.x + to.z * to.z);
        const bool there = distance < dungeon->GridScale() * 0.5;
        // A walk takes a few seconds at most; a blow needs a moment.
        if (there || stepSeconds > 3.0 || (targetId_ >= 0 && stepSeconds > 0.75)) {
          if (there) ++fig_.placesReached;
          walk_ = WalkStep::Choose;
        }
        break;
      }
    }
  }

  void NextStep(WalkStep step) {
    walk_ = step;
    stepFrames_ = 0;
    stepStart_ = Clock::now();
  }

  // A deterministic pseudo-random number (the game's own generator is left
  // to the game).
  uint32_t Next() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
  }

  bool ChooseDestination(MvKRNMap& dungeon, MvActor& player, MvRenderBase& render) {
    // Every third choice is a monster in sight, when there is one on the
    // screen: the click strikes it.
    targetId_ = -1;
    if (++choices_ % 3 == 0) {
      for (int id = 0; id < dungeon.NumObjects(); ++id) {
        MvGameObj* object = dungeon.GetObject(id);
        MvDemoEntity* entity =
            object && object->IsValid() && object->SafeCast(&MvKRNActor::Type) && !object->SafeCast(&MvKRNPlayer::Type)
                ? static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type))
                : nullptr;
        int x = 0;
        int y = 0;
        if (entity && player.CanSee(entity) && render.Project(entity->Location(), x, y)) {
          targetId_ = id;
          ++fig_.monstersAimedAt;
          return true;
        }
      }
    }
    // A floor cell up to five cells away whose centre is on the screen.
    int px = 0;
    int py = 0;
    MvVector here = player.Location();
    if (!dungeon.GetCell(px, py, &here)) return false;
    for (int attempt = 0; attempt < 64; ++attempt) {
      const int x = px + static_cast<int>(Next() % 11) - 5;
      const int y = py + static_cast<int>(Next() % 11) - 5;
      if ((x == px && y == py) || !dungeon.GetCell(x, y) || !dungeon.GetCell(x, y)->IsOccupied()) continue;
      MvVector centre;
      int sx = 0;
      int sy = 0;
      if (!dungeon.CellCentre(x, y, &centre) || !render.Project(centre, sx, sy)) continue;
      if (sx < 40 || sy < 40 || sx > kWidth - 40 || sy > kHeight - 100) continue;
      destination_ = centre;
      return true;
    }
    return false;
  }

  MvVector DestinationPoint(MvMap& map) {
    if (targetId_ >= 0) {
      MvGameObj* object = map.GetObject(targetId_);
      if (object && object->IsValid()) return object->Location();
      targetId_ = -1;
    }
    return destination_;
  }

  // Mouse motion that brings the cursor's hot spot towards the pixel (x,
  // y), at most 40 mouse pixels a frame; the distance left before the move
  // in screen pixels.
  double MoveCursorTowards(double x, double y) {
    MvCursor* cursor = KRNCurrentCursor();
    if (!cursor) return 1.0e9;
    int hotX = 0;
    int hotY = 0;
    if (!KRNCursorClickPixel(*cursor, hotX, hotY)) return 1.0e9;
    // A mouse pixel moves the cursor by about this many screen pixels at
    // the default mouse speed; the loop closes the rest.
    const double gain = 2.6;
    const double ex = x - hotX;
    const double ey = y - hotY;
    const int dx = static_cast<int>(std::lround(std::clamp(ex / gain, -40.0, 40.0)));
    const int dy = static_cast<int>(std::lround(std::clamp(ey / gain, -40.0, 40.0)));
    // The game centres the pointer every frame: the motion ends that far
    // from the centre whether the system pointer is shown or hidden.
    if (dx != 0 || dy != 0) w32InjectMouseMotion(GameWindow(), kWidth / 2 + dx, kHeight / 2 + dy, dx, dy);
    return std::sqrt(ex * ex + ey * ey);
  }

  // What the measured frame did: the player's walk, the camera's turn and
  // the monsters about.
  void Follow() {
    MvApplication* app = Engine().App();
    if (!app) return;
    if (MvActor* player = app->GetPlayer()) {
      const MvVector at = player->Location();
      if (havePlayer_) {
        const MvVector step = at - lastPlayer_;
        fig_.walked += std::sqrt(step.x * step.x + step.z * step.z);
      }
      lastPlayer_ = at;
      havePlayer_ = true;
    }
    const MvVector eye = app->Camera().GetCoords().origin;
    if (haveYaw_) fig_.cameraTravel += (eye - lastEye_).Size();
    lastEye_ = eye;
    const MvVector axis = app->Camera().GetCoords().xAxis;
    const double yaw = std::atan2(axis.z, axis.x) * 180.0 / M_PI;
    if (haveYaw_) {
      double turn = std::fabs(yaw - lastYaw_);
      if (turn > 180.0) turn = 360.0 - turn;
      fig_.cameraTurned += turn;
    }
    lastYaw_ = yaw;
    haveYaw_ = true;

    if (fig_.frames.size() % 20 != 1) return;
    MvMap* map = app->Map();
    MvActor* player = app->GetPlayer();
    if (!map) return;
    int monsters = 0;
    int seen = 0;
    for (int id = 0; id < map->NumObjects(); ++id) {
      MvGameObj* object = map->GetObject(id);
      if (!object || !object->IsValid() || !object->SafeCast(&MvKRNActor::Type) ||
          object->SafeCast(&MvKRNPlayer::Type)) {
        continue;
      }
      ++monsters;
      MvDemoEntity* entity = static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type));
      if (player && entity && player->CanSee(entity)) ++seen;
    }
    fig_.monstersMost = std::max(fig_.monstersMost, monsters);
    fig_.monstersSeenMost = std::max(fig_.monstersSeenMost, seen);
  }

  // The last frame: what state the game is in and how much of the last
  // picture in the window is lit (a frame really drawn and shown).
  void Finish() {
    phase_ = Phase::Done;
    fig_.endState = CurrentState();
    // What the window shows, read back from the display (from the X server
    // in a real window).
    std::vector<uint32_t> shown;
    int width = 0;
    int height = 0;
    if (!w32ShownPicture(GameWindow(), &shown, &width, &height)) return;
    fig_.windowWidth = width;
    fig_.windowHeight = height;
    long lit = 0;
    const long total = static_cast<long>(shown.size());
    for (uint32_t pixel : shown) {
      if (((pixel >> 16) & 0xFF) > 8 || ((pixel >> 8) & 0xFF) > 8 || (pixel & 0xFF) > 8) ++lit;
    }
    if (total > 0) fig_.litPixels = static_cast<int>(lit * 1000 / total);
  }

  const long measured_;
  const unsigned seed_;
  PlayFigures& fig_;
  uint32_t rng_;
  Phase phase_ = Phase::Menu;
  Clock::time_point last_;
  long playFrame_ = 0;
  long menuStart_ = 0;   // the frame at which the menu phase began
  std::string menuKey_;  // the key pressed to get back to play, while down
  bool escapeDown_ = false;
  bool aDown_ = false;
  bool dDown_ = false;
  bool aDown2_ = false;
  WalkStep walk_ = WalkStep::Choose;
  long stepFrames_ = 0;
  Clock::time_point stepStart_;
  long choices_ = 0;
  int targetId_ = -1;
  MvVector destination_;
  MvVector lastPlayer_;
  bool havePlayer_ = false;
  double lastYaw_ = 0.0;
  MvVector lastEye_;
  bool haveYaw_ = false;
};

// ---- Report ------------------------------------------------------------------------------

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0.0;
  size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

// The log's account of the render device's creation (adapter and display
// mode), indented.
std::string RenderDeviceLines(const fs::path& log) {
  std::string text;
  if (!ReadFile(log, text)) return "";
  std::string out;
  bool inBlock = false;
  for (const std::string& line : Lines(text)) {
    const std::string t = Trimmed(line);
    if (t == "Creating Rendering device") {
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    if (t.empty() || t == "Rendering device initiated") break;
    if (t.find("Enumerating") == 0 || t.find("Detected") == 0) continue;
    out += "    " + t + "\n";
  }
  return out;
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] ? value : "(not set)";
}

void Report(const Options& options, const PlayFigures& fig, const std::string& driver, const fs::path& runBin) {
  std::vector<double> sorted = fig.frames;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0.0;
  for (double t : sorted) sum += t;
  const double mean = sorted.empty() ? 0.0 : sum / static_cast<double>(sorted.size());
  const double median = Percentile(sorted, 0.5);
  const double p99 = Percentile(sorted, 0.99);
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };

  std::printf("game frame benchmark: %d x %d window, DxRender, %zu frames of play\n", kWidth, kHeight, sorted.size());
  std::printf("  stage        %s\n", options.stageBin.c_str());
  std::printf("  video        %s (SDL_VIDEODRIVER %s), audio ALSOFT_DRIVERS %s\n", driver.c_str(),
              Env("SDL_VIDEODRIVER"), Env("ALSOFT_DRIVERS"));
  std::printf("  device       D3D9_RASTER_THREADS %s\n", Env("D3D9_RASTER_THREADS"));
  std::printf("%s", RenderDeviceLines(runBin / "log.txt").c_str());
  std::printf("  level        1, seed %u%s\n", options.seed,
              fig.seeded ? "" : " (NOT applied: the game library's seed source was not found)");
  std::printf("\n");
  std::printf("  %-34s %10s %10s %7s\n", "measure", "ms", "target", "");
  std::printf("  %-34s %10.2f %10s %7s\n", "start-up to first frame", fig.startup, "< 500",
              verdict(fig.startup < 500.0));
  // The engine measures the processor clock at start by sleeping 2,000 ms
  // between two counter reads, so start-up always includes those two
  // seconds; the rest is what loading and the first frame cost.
  std::printf("  %-34s %10.2f\n", "  less the 2,000 ms clock measurement", fig.startup - 2000.0);
  std::printf("  %-34s %10.2f %10s %7s\n", "frame time, median", median, "< 8", verdict(median < 8.0));
  std::printf("  %-34s %10.2f %10s %7s\n", "frame time, 99th percentile", p99, "< 16", verdict(p99 < 16.0));
  std::printf("  %-34s %10.2f\n", "frame time, mean", mean);
  std::printf("  %-34s %10.2f\n", "frame time, min", sorted.empty() ? 0.0 : sorted.front());
  std::printf("  %-34s %10.2f\n", "frame time, max", sorted.empty() ? 0.0 : sorted.back());
  std::printf("  %-34s %10.2f\n", "level generation frame", fig.levelFrame);
  std::printf("  %-34s %10.2f\n", "warm-up frames, longest", fig.warmUpLongest);
  std::printf("\n");
  std::printf("  play: %ld menu frames; player walked %.0f units; camera moved %.0f units, turned %.0f degrees,\n",
              fig.menuFrames, fig.walked, fig.cameraTravel, fig.cameraTurned);
  std::printf("        %ld clicks, %ld places reached, %ld clicks aimed at monsters,\n", fig.clicks, fig.placesReached,
              fig.monstersAimedAt);
  std::printf("        monsters on the level %d (at most %d in sight), %ld dialogs closed,\n", fig.monstersMost,
              fig.monstersSeenMost, fig.dialogsClosed);
  std::printf("        play began %ld time(s) (the first, then after each time it was left), state at the end %s,\n",
              fig.playBegan, fig.endState.c_str());
  if (!fig.dialogs.empty()) std::printf("        dialogs closed (measured frame:dialog):%s\n", fig.dialogs.c_str());
  if (!fig.stateChanges.empty()) std::printf("        play left (measured frame:state):%s\n", fig.stateChanges.c_str());
  if (fig.litPixels >= 0) {
    std::printf("        last picture in the window (%d x %d): %d.%d%% of the pixels lit\n", fig.windowWidth,
                fig.windowHeight, fig.litPixels / 10, fig.litPixels % 10);
  } else {
    std::printf("        last picture in the window: could not be read\n");
  }
}

// ---- Side by side ---------------------------------------------------------------------

// One measurement of a comparison: the median and 99th percentile of a run.
struct RunSummary {
  double median = 0.0;
  double p99 = 0.0;
};

std::string LoadAverage() {
  std::string text;
  if (!ReadFile("/proc/loadavg", text)) return "(unknown)";
  std::istringstream in(text);
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return Percentile(values, 0.5);
}

// Runs this program once more as a measurement of its own, in the given
// environment; false (with its output shown) when it failed.
bool MeasureOnce(const std::string& self, const Options& options, bool window,
                 const std::vector<std::string>& environment, const fs::path& folder, const std::string& name,
                 RunSummary& summary) {
  const fs::path csv = folder / (name + ".csv");
  const fs::path output = folder / (name + ".txt");
  std::vector<std::string> argv = {self,           "--stage", options.stageBin, "--frames", std::to_string(options.frames),
                                   "--seed",       std::to_string(options.seed), "--csv", csv.string()};
  if (window) argv.push_back("--window");
  mvtest::ChildProcess run;
  std::optional<int> code;
  if (run.Start(argv, mvtest::EnvironmentWith(environment), std::string(), output.string())) {
    code = run.WaitForExit(60 * 60 * 1000);
  }
  std::string text;
  std::vector<double> times;
  if (ReadFile(csv, text)) {
    for (const std::string& line : Lines(text)) {
      if (!line.empty()) times.push_back(std::strtod(line.c_str(), nullptr));
    }
  }
  if (!code || *code != 0 || times.empty()) {
    std::string log;
    ReadFile(output, log);
    std::fprintf(stderr, "game_frame_bench: the %s run failed:\n%s\n", name.c_str(), log.c_str());
    return false;
  }
  std::sort(times.begin(), times.end());
  summary.median = Percentile(times, 0.5);
  summary.p99 = Percentile(times, 0.99);
  return true;
}

// Runs the two kinds of a comparison in turn and prints both and their
// ratio; the exit code.
int Compare(const Options& options) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::perror("game_frame_bench: /proc/self/exe");
    return 1;
  }
  self[length] = '\0';
  char pattern[] = "/tmp/game_frame_compare.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("game_frame_bench: mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;

  // The two kinds: the reference, which runs first in each round, and what
  // is held against it (the ratios are the second over the first).
  std::string firstName, secondName, where;
  std::vector<std::string> firstEnvironment, secondEnvironment;
  bool secondInWindow = false;
  mvtest::VirtualDisplay xvfb;
  if (options.comparison == Comparison::Visible) {
    firstName = "headless";
    secondName = "window";
    secondInWindow = true;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
      const std::string server = mvtest::FindOnPath("Xvfb");
      if (server.empty() || !xvfb.Start(server, "1024x768x24", (folder / "xvfb.txt").string(), 15000)) {
        std::fprintf(stderr, "game_frame_bench: --visible needs DISPLAY or Xvfb on PATH (%s)\n",
                     server.empty() ? "no Xvfb" : xvfb.Error().c_str());
        return 1;
      }
      display = xvfb.Display();
      where = "a private Xvfb on " + display;
    } else {
      where = "the display " + display;
    }
    firstEnvironment = {"SDL_VIDEODRIVER=offscreen"};
    secondEnvironment = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display};
  } else {
    const char* threads = std::getenv("D3D9_RASTER_THREADS");
    firstName = "one-thread";
    secondName = "threads";
    where = std::string("the device's thread count (D3D9_RASTER_THREADS ") + (threads ? threads : "not set") +
            ") against one thread";
    firstEnvironment = {"SDL_VIDEODRIVER=offscreen", "D3D9_RASTER_THREADS=1"};
    secondEnvironment = {"SDL_VIDEODRIVER=offscreen"};
  }

  std::vector<std::unique_ptr<mvtest::ChildProcess>> busy;
  for (long i = 0; i < options.busy; ++i) {
    busy.push_back(std::make_unique<mvtest::ChildProcess>());
    busy.back()->Start({self, "--spin"}, mvtest::EnvironmentWith({}), std::string(), std::string());
  }

  std::printf("game frame benchmark side by side: %s against %s, %s\n", secondName.c_str(), firstName.c_str(),
              where.c_str());
  std::printf("  %ld rounds of %ld frames of play each, seed %ld, %ld busy processes; load average %s\n",
              options.rounds, options.frames, static_cast<long>(options.seed), options.busy, LoadAverage().c_str());
  std::printf("  %-7s %-12s %9s %9s   %-12s %9s %9s   %8s %8s\n", "round", "", "median", "99th", "", "median",
              "99th", "ratio", "ratio 99");
  std::vector<double> firstMedians, firstP99s, secondMedians, secondP99s, medianRatios, p99Ratios;
  int exitCode = 0;
  for (long round = 1; round <= options.rounds && exitCode == 0; ++round) {
    RunSummary first, second;
    const std::string suffix = "-" + std::to_string(round);
    if (!MeasureOnce(self, options, false, firstEnvironment, folder, firstName + suffix, first) ||
        !MeasureOnce(self, options, secondInWindow, secondEnvironment, folder, secondName + suffix, second)) {
      exitCode = 1;
      break;
    }
    firstMedians.push_back(first.median);
    firstP99s.push_back(first.p99);
    secondMedians.push_back(second.median);
    secondP99s.push_back(second.p99);
    medianRatios.push_back(second.median / first.median);
    p99Ratios.push_back(second.p99 / first.p99);
    std::printf("  %-7ld %-12s %9.2f %9.2f   %-12s %9.2f %9.2f   %7.2fx %7.2fx   (load %s)\n", round,
                firstName.c_str(), first.median, first.p99, secondName.c_str(), second.median, second.p99,
                medianRatios.back(), p99Ratios.back(), LoadAverage().c_str());
    std::fflush(stdout);
  }
  busy.clear();
  if (exitCode == 0) {
    std::printf("  %-7s %-12s %9.2f %9.2f   %-12s %9.2f %9.2f   %7.2fx %7.2fx\n", "medians", firstName.c_str(),
                MedianOf(firstMedians), MedianOf(firstP99s), secondName.c_str(), MedianOf(secondMedians),
                MedianOf(secondP99s), MedianOf(medianRatios), MedianOf(p99Ratios));
    std::printf("  (ms; each ratio is %s over %s, the median of the rounds' ratios)\n", secondName.c_str(),
                firstName.c_str());
    if (options.comparison == Comparison::Visible) {
      std::printf("  goal: the window within 1.25x of headless: median %s, 99th percentile %s\n",
                  MedianOf(medianRatios) <= 1.25 ? "met" : "MISSED", MedianOf(p99Ratios) <= 1.25 ? "met" : "MISSED");
    } else {
      std::printf("  goal on a loaded machine: the threads' 99th percentile no worse than one thread's: %s\n",
                  MedianOf(p99Ratios) <= 1.0 ? "met" : "MISSED");
    }
  }
  std::error_code error;
  if (exitCode == 0) fs::remove_all(folder, error);
  else std::printf("  outputs in %s (kept)\n", folder.c_str());
  return exitCode;
}

// A process of --busy: in a session of its own (as another user's work
// would be), it spins until it is stopped.
[[noreturn]] void Spin() {
  setsid();
  volatile uint64_t counter = 0;
  for (;;) counter = counter + 1;
}

}  // namespace

int main(int argc, char** argv) {
  gProgramStart = Clock::now();
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    PrintUsage();
    return 2;
  }
  if (options.spin) Spin();
  if (options.comparison != Comparison::Nothing) return Compare(options);
  // Headless unless asked otherwise; sound to OpenAL's null output.
  if (!options.window) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);

  char pattern[] = "/tmp/game_frame_bench.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("game_frame_bench: mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  fs::path runBin;
  int exitCode = 1;
  if (PrepareRunFolder(options, root, runBin)) {
    std::error_code error;
    const fs::path before = fs::current_path(error);
    if (chdir(runBin.c_str()) != 0) {
      std::perror("game_frame_bench: chdir");
    } else {
      PlayFigures figures;
      ScriptedPlay play(options.frames, options.seed, figures);
      const int hostCode = MvHostRun(MvHostOptions(), &play);
      const char* driver = w32VideoDriver();
      if (!error) fs::current_path(before, error);
      if (hostCode != 0) {
        std::fprintf(stderr, "game_frame_bench: the host failed (exit code %d); see %s/log.txt\n", hostCode,
                     runBin.c_str());
      } else if (!figures.failure.empty()) {
        std::fprintf(stderr, "game_frame_bench: %s\n", figures.failure.c_str());
      } else if (static_cast<long>(figures.frames.size()) < options.frames) {
        std::fprintf(stderr, "game_frame_bench: the run ended after %zu of %ld measured frames (state %s)\n",
                     figures.frames.size(), options.frames, figures.endState.c_str());
      } else {
        exitCode = 0;
      }
      if (!figures.frames.empty()) Report(options, figures, driver ? driver : "(none)", runBin);
      if (!options.csv.empty()) {
        std::ofstream csv(options.csv, std::ios::trunc);
        for (double t : figures.frames) csv << t << "\n";
        if (!csv) std::fprintf(stderr, "game_frame_bench: cannot write %s\n", options.csv.c_str());
      }
    }
  }
  if (options.keep || exitCode != 0) {
    std::printf("  run folder   %s (kept)\n", root.c_str());
  } else {
    std::error_code error;
    fs::remove_all(root, error);
  }
  return exitCode;
}
