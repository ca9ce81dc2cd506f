// SDL video start-up for the window half of the Win32 stand-in.
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32_log.h"
#include "platform/win32/win32_window_state.h"

namespace {

enum class VideoState { NotTried, Running, Failed };
VideoState gVideo = VideoState::NotTried;

bool nonEmpty(const char* text) { return text != nullptr && text[0] != '\0'; }

bool startWith(const char* driver) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

bool w32StartVideo() {
  if (gVideo == VideoState::Running) return true;
  if (gVideo == VideoState::Failed) return false;

  // Closing the program goes through its window, not through signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool hasDisplay = nonEmpty(std::getenv("DISPLAY")) || nonEmpty(std::getenv("WAYLAND_DISPLAY"));
  bool started = false;
  if (nonEmpty(std::getenv("SDL_VIDEODRIVER")) || hasDisplay) {
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!started) w32Log("Win32 stand-in: video did not start (%s); running headless", SDL_GetError());
  }
  // Without a display SDL would probe the console and kernel drivers first;
  // go straight to the headless drivers.
  if (!started) started = startWith("offscreen") || startWith("dummy");
  if (!started) {
    gVideo = VideoState::Failed;
    w32Log("Win32 stand-in: no video driver could be started (%s)", SDL_GetError());
    return false;
  }
  gVideo = VideoState::Running;
  // Characters come from TranslateMessage, not from SDL's text input.
  SDL_StopTextInput();
  w32SetCapsLock((SDL_GetModState() & KMOD_CAPS) != 0);
  w32ApplyCursorState();
  return true;
}

bool w32VideoRunning() { return gVideo == VideoState::Running; }

bool w32DesktopSize(int* width, int* height) {
  if (!w32StartVideo()) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    w32Log("Win32 stand-in: desktop size unknown (%s)", SDL_GetError());
    return false;
  }
  *width = mode.w;
  *height = mode.h;
  return true;
}

const char* w32VideoDriver() { return w32StartVideo() ? SDL_GetCurrentVideoDriver() : nullptr; }
