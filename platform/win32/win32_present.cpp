// Pictures and full screen on the SDL window behind a Win32 window. A frame
// of the window's own size on SDL's X11 driver goes straight into memory the
// X server shares (win32_x11_frames.h); every other frame goes through the
// window's SDL surface (software blits), which every video driver has, the
// headless ones included.
#include "platform/win32/win32_present.h"

#include <cstring>

#include "platform/win32/win32_log.h"
#include "platform/win32/win32_window_state.h"
#include "platform/win32/win32_x11_frames.h"

namespace {

// Where a picture of width x height lands on a target of targetWidth x
// targetHeight: all of it in a window; in full screen the largest
// rectangle of the picture's shape, centred.
SDL_Rect placement(int targetWidth, int targetHeight, int width, int height, bool fullScreen) {
  if (!fullScreen || width <= 0 || height <= 0) return SDL_Rect{0, 0, targetWidth, targetHeight};
  int w = targetWidth;
  int h = static_cast<int>(static_cast<int64_t>(targetWidth) * height / width);
  if (h > targetHeight) {
    h = targetHeight;
    w = static_cast<int>(static_cast<int64_t>(targetHeight) * width / height);
  }
  return SDL_Rect{(targetWidth - w) / 2, (targetHeight - h) / 2, w, h};
}

// The window's surface. SDL would back it with a GPU renderer when it can;
// headless that means starting EGL for every window, slow and for nothing,
// so the headless drivers keep plain memory (the environment may still
// choose otherwise).
SDL_Surface* windowSurface(SDL_Window* window) {
  static bool hinted = false;
  if (!hinted) {
    hinted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 ||
        SDL_strcmp(driver, "dummy") == 0)
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  }
  return SDL_GetWindowSurface(window);
}

// Frames come every few milliseconds: a failure to show them is logged the
// first time only.
void logFrameFailure(const char* what) {
  static bool logged = false;
  if (logged) return;
  logged = true;
  w32Log("Win32 stand-in: %s (%s); further frames that fail are not logged", what, SDL_GetError());
}

bool isFullScreen(const W32Window& w) { return w32CoversScreen(w); }

}  // namespace

bool w32PresentFrame(HWND window, int width, int height, int pitchBytes, const uint32_t* pixels) {
  const W32WindowPtr w = w32FindWindow(window);
  if (!w || w->destroying || w->sdl == nullptr) return false;
  if (pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < int64_t{width} * 4)
    return false;
  if (!w32IsVisible(*w)) return true;
  // A frame the window's size (in a window or covering the screen) is
  // copied once, unscaled, where the X server reads it, and shown without
  // waiting for the server.
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(w->sdl, &windowWidth, &windowHeight);
  if (windowWidth == width && windowHeight == height &&
      w32X11ShowFrame(w->sdl, width, height, pitchBytes, pixels)) {
    w->pictureWidth = width;
    w->pictureHeight = height;
    return true;
  }
  const bool fullScreen = isFullScreen(*w);
  SDL_Surface* target = windowSurface(w->sdl);
  if (target == nullptr) {
    logFrameFailure("no surface to show a frame in");
    return false;
  }
  // The top byte is not alpha: back buffers without alpha leave it as it
  // happens to be, and a frame is shown opaque.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(pixels), width, height, 32, pitchBytes, SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) {
    logFrameFailure("a frame could not be wrapped");
    return false;
  }
  w->pictureWidth = width;
  w->pictureHeight = height;
  SDL_Rect area = placement(target->w, target->h, width, height, fullScreen);
  bool shown = true;
  if (fullScreen && (area.w != target->w || area.h != target->h))
    shown = SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0)) == 0;
  if (area.w == width && area.h == height)
    shown = shown && SDL_BlitSurface(source, nullptr, target, &area) == 0;
  else
    shown = shown && SDL_BlitScaled(source, nullptr, target, &area) == 0;
  shown = shown && SDL_UpdateWindowSurface(w->sdl) == 0;
  if (!shown) logFrameFailure("a frame could not be shown");
  SDL_FreeSurface(source);
  return shown;
}

bool w32SetFullScreen(HWND window, bool fullScreen) {
  const W32WindowPtr w = w32FindWindow(window);
  if (!w || w->destroying || w->sdl == nullptr) return false;
  if (isFullScreen(*w) == fullScreen) return true;
  // With no window manager to take the request up, the stand-in covers the
  // screen with the window itself, so that the picture fills the screen.
  if (w->coversScreen || (fullScreen && !w32WindowManagerDoesFullScreen(w->sdl)))
    return w32CoverScreenItself(w, fullScreen);
  if (SDL_SetWindowFullscreen(w->sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    w32Log("Win32 stand-in: the window could not %s full screen (%s)", fullScreen ? "go" : "leave",
           SDL_GetError());
    return fullScreen && w32CoverScreenItself(w, true);
  }
  // Back in a window: the SDL window takes the client area's size, place
  // and frame from the window's rectangles again (they did not follow the
  // screen), without a WM_SIZE since the client size did not change.
  if (!fullScreen)
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool w32FullScreenPicture(const W32Window& window, int* pictureWidth, int* pictureHeight, SDL_Rect* area) {
  if (!isFullScreen(window)) return false;
  int targetWidth = 0;
  int targetHeight = 0;
  SDL_GetWindowSize(window.sdl, &targetWidth, &targetHeight);
  int width = window.pictureWidth;
  int height = window.pictureHeight;
  if (width <= 0 || height <= 0) {
    width = targetWidth;
    height = targetHeight;
  }
  *pictureWidth = width;
  *pictureHeight = height;
  *area = placement(targetWidth, targetHeight, width, height, true);
  return area->w > 0 && area->h > 0;
}

bool w32IsFullScreen(HWND window) {
  const W32WindowPtr w = w32FindWindow(window);
  return w && isFullScreen(*w);
}

bool w32ShownPicture(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
  const W32WindowPtr w = w32FindWindow(window);
  if (!w || w->destroying || w->sdl == nullptr || pixels == nullptr || width == nullptr ||
      height == nullptr)
    return false;
  // What the X server shows, whichever way the frame reached it.
  if (w32X11ReadWindow(w->sdl, pixels, width, height)) return true;
  SDL_Surface* surface = windowSurface(w->sdl);
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || SDL_LockSurface(surface) != 0)
    return false;
  *width = surface->w;
  *height = surface->h;
  pixels->assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h), 0);
  for (int y = 0; y < surface->h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      uint32_t raw = 0;
      std::memcpy(&raw, row + static_cast<size_t>(x) * 4, 4);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(raw, surface->format, &r, &g, &b);
      (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(surface->w) + static_cast<size_t>(x)] =
          (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    }
  }
  SDL_UnlockSurface(surface);
  return true;
}
