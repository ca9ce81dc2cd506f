// Drives the real host (MvHostRun) as a person would: a script runs on a
// thread of its own, in lock step with the host's frame loop. The script
// has the game to itself while the frame loop waits before a frame; each
// call of Frame() lets exactly one frame run (messages pumped, game stepped,
// picture drawn and presented) and hands the game back. So the script reads
// and injects as if it were inside the loop, and the loop never sees two
// hands at once.
//
// Input goes through the window stand-in (platform/win32/win32_input.h):
// the cursor is steered with relative mouse motion, buttons and keys are
// SDL events the window receives.
//
// A failed check ends the script at once through Failed(), with the name of
// the step it belongs to; the run then stops at the next frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MvVector.h"
#include "host/MvHost.h"

class MvDemoEntity;
class MvKRNActor;
class MvKRNMap;
class MvKRNPlayer;
class MvUIControl;

namespace playthrough {

// Thrown by Require and Fail to end the script; caught where it started.
struct StepFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A screenshot read back: 32-bit pixels, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Mean brightness (0..255, the mean of red, green and blue) and the
  // number of distinct colours of the rectangle given in fractions.
  double Brightness(float x0, float y0, float x1, float y1) const;
  int Colours(float x0, float y0, float x1, float y1) const;
  // Pixels of the rectangle whose red, green and blue pass the test.
  int Count(float x0, float y0, float x1, float y1, const std::function<bool(int, int, int)>& test) const;
  // Mean of one channel (0 red, 1 green, 2 blue) over the rectangle.
  double Channel(int channel, float x0, float y0, float x1, float y1) const;
};

// Reads an uncompressed 24- or 32-bit BMP; false for anything else.
bool ReadBmp(const std::string& path, Picture& picture);

// A whole file's bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);
// A copy of a configuration text with its line "key=..." replaced.
std::string WithValue(const std::string& text, const std::string& key, const std::string& value);

class Driver : public MvHostObserver {
public:
  explicit Driver(std::function<void(Driver&)> script);
  ~Driver() override;

  // ---- Host side -----------------------------------------------------------------
  void Started() override;
  bool BeforeFrame(long n) override;
  // The run is over: a script still waiting for a frame is released, and
  // its thread is waited for.
  void HostEnded();
  // The script returned normally (it did not fail and was not cut short).
  bool Completed() const { return completed; }
  long FramesRun() const { return frames; }

  // ---- Script side -----------------------------------------------------------------
  // Names the step that the following checks belong to.
  void Step(const std::string& name);
  const std::string& CurrentStep() const { return step; }
  // Lets one frame run; false once the host has ended the run.
  bool Frame();
  void Frames(int n);
  // Runs frames until the condition holds; fails the step with what after
  // limit frames and at least limit x 25 ms.
  void WaitFor(const std::function<bool()>& condition, int limit, const std::string& what);
  // Fails the current step.
  [[noreturn]] void Fail(const std::string& message);
  void Require(bool condition, const std::string& message) {
    if (!condition) Fail(message);
  }
  // Closes the game's window as the player's window manager does and lets
  // frames run until the host ends the run; fails when it does not.
  void QuitByClosingTheWindow();

  // ---- Input ---------------------------------------------------------------------------
  // A key down for one frame, then up for one frame.
  void Tap(const char* key);
  void Key(const char* key, bool down);
  // Steers the cursor's click point to the pixel with mouse motion, frame
  // by frame; fails when it does not get there.
  void AimAt(int x, int y);
  // Steers to the pixel, then a left click (down and up) through the
  // window, and one frame to handle it.
  void ClickAt(int x, int y);
  // A click on the centre of the on-screen control with this id, searched
  // below the modal control when there is one, else in the whole tree.
  void ClickControl(const char* id);
  // The control (see ClickControl); null when there is none.
  static MvUIControl* FindControl(const char* id);
  // The mods menu, the mod of that name chosen in its list (of that many
  // mods) by clicks and loaded; fails unless it becomes the media folder.
  void LoadModFromMenu(const char* name, int modsListed);
  void WheelNotches(int notches);
  // Print Screen: the new screenshot file, read back.
  Picture Screenshot();

  // ---- Game state ------------------------------------------------------------------------
  static std::string State();
  static std::string ModalId();
  static MvKRNMap* Map();
  static MvKRNPlayer* Player();
  // The pixel of a world point; false when it is off the screen.
  static bool ToScreen(const MvVector& point, int& x, int& y);
  static float Distance(const MvVector& a, const MvVector& b);

private:
  void RunScript();

  std::function<void(Driver&)> script;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable turnChanged;
  bool scriptTurn = false;
  bool hostEnded = false;
  bool scriptEnded = false;
  bool completed = false;
  long frames = 0;
  std::string step = "start";
  std::string screenshotFolder;
};

}  // namespace playthrough
