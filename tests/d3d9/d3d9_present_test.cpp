// Presenting into windows of the Win32 stand-in, and full screen as the
// render plug-in switches to it and back. The tests run on SDL's offscreen
// driver and read back what reached the window's SDL surface.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d9/d3d9_support.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_present.h"
#include "platform/win32/win32_window.h"

namespace d3d9test {
namespace {

// Checks that frames reach the SDL surface behind a Win32 window, both when presented through a
// Direct3D 9 device and when passed straight to w32PresentFrame, whether stretched, letterboxed or
// full screen. The fixture registers one window class whose procedure appends every WM_SIZE lParam
// to a shared static list. MakeWindow and MakeDevice create windows and a device that TearDown
// later frees. TearDown then pumps the queue and empties the list, so no test counts another's
// messages. shownAt reads pixels straight from the window's surface and packs them as 0xRRGGBB.
constexpr const char* kClassName = "D3D9 present test";
constexpr DWORD kWindowedStyle =
    0x90CA0000u;  // pop-up, visible, caption, system menu, minimise box
constexpr DWORD kFullScreenStyle = 0x90080000u;

// A function-local static, so the list exists before the window procedure first touches it; tests
// clear it just before the calls whose WM_SIZE messages they count.
std::vector<LPARAM>& sizeMessages() {
  static std::vector<LPARAM> sizes;
  return sizes;
}

// Each lParam holds the new client width in its low word and height in its high word; every
// message, WM_SIZE included, still goes on to the default procedure.
LRESULT recordSizes(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) sizeMessages().push_back(lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

SDL_Window* sdlWindow(HWND window) { return static_cast<SDL_Window*>(w32SdlWindow(window)); }

// What the window's surface shows at (x, y), as 0xRRGGBB.
uint32_t shownAt(HWND window, int x, int y) {
  // A missing surface, a coordinate off the surface or a format other than 4 bytes per pixel
  // records a non-fatal failure and returns a marker that none of the expected colours here
  // equals, so the caller's check fails too.
  SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow(window));
  if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h ||
      surface->format->BytesPerPixel != 4) {
    ADD_FAILURE() << "no 32-bit surface pixel at " << x << ", " << y;
    return 0xDEADBEEFu;
  }
  uint32_t raw;
  // Rows are pitch bytes apart, which may exceed width times 4: pixel (3, 2) with a pitch of 256
  // starts at byte 2 * 256 + 3 * 4 = 524.
  std::memcpy(&raw, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
  Uint8 r, g, b;
  // Decoding through the surface's own format makes the result independent of its channel order;
  // alpha is dropped.
  SDL_GetRGB(raw, surface->format, &r, &g, &b);
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

void surfaceSize(HWND window, int* width, int* height) {
  SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow(window));
  *width = surface ? surface->w : -1;
  *height = surface ? surface->h : -1;
}

class D3d9Present : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept static because the class is registered once per process; if registration fails, every
    // later SetUp retries and stops at the assertion.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA windowClass = {};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = recordSizes;
      windowClass.lpszClassName = kClassName;
      registered = RegisterClassExA(&windowClass) != 0;
    }
    ASSERT_TRUE(registered);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }

  void TearDown() override {
    // The device is released while its window still exists; destroying windows queues messages,
    // which are delivered before the size list is emptied.
    ReleaseDevice(device_, d3d_);
    for (HWND window : windows_) DestroyWindow(window);
    pumpMessages();
    sizeMessages().clear();
  }

  // A window whose client area is width x height.
  HWND MakeWindow(DWORD style, int width, int height) {
    RECT outer = {0, 0, width, height};
    // Grows the wanted client rectangle by the style's frame (no menu), so the outer size passed
    // below yields a client area of exactly width x height.
    AdjustWindowRect(&outer, style, FALSE);
    HWND window =
        CreateWindowExA(0, kClassName, "Present test", style, 40, 30, outer.right - outer.left,
                        outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    if (window) windows_.push_back(window);
    return window;
  }

  static D3DPRESENT_PARAMETERS Params(HWND window, UINT width, UINT height, BOOL windowed) {
    D3DPRESENT_PARAMETERS p = PresentParams(window, width, height, windowed);
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    return p;
  }

  void MakeDevice(HWND window, UINT width, UINT height, BOOL windowed) {
    D3DPRESENT_PARAMETERS p = Params(window, width, height, windowed);
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
              D3D_OK);
  }

  // Fills the back buffer (rectangles in pixels; none: all of it).
  void Fill(D3DCOLOR color, const D3DRECT* rect = nullptr) {
    // A count of 0 with a null rectangle clears the whole target; only the colour target is
    // cleared, not depth.
    ASSERT_EQ(device_->Clear(rect ? 1 : 0, rect, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  std::vector<HWND> windows_;
};

TEST_F(D3d9Present, FrameIsStretchedOverTheClientArea) {
  HWND window = MakeWindow(kWindowedStyle, 64, 48);
  ASSERT_NE(window, nullptr);
  // A 32 x 24 back buffer in a 64 x 48 client area: each back-buffer pixel covers 2 x 2 screen
  // pixels.
  MakeDevice(window, 32, 24, TRUE);
  // Left half red, right half blue; the top byte is not alpha and is 0.
  Fill(0x00FF0000u);
  const D3DRECT right = {16, 0, 32, 24};
  Fill(0x000000FFu, &right);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  int width, height;
  surfaceSize(window, &width, &height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  // Screen columns 0..31 come from back-buffer columns 0..15 (red), 32..63 from 16..31 (blue); the
  // probes at 29 and 34 keep clear of the seam at 32.
  EXPECT_EQ(shownAt(window, 0, 0), 0xFF0000u);
  EXPECT_EQ(shownAt(window, 29, 47), 0xFF0000u);
  EXPECT_EQ(shownAt(window, 34, 0), 0x0000FFu);
  EXPECT_EQ(shownAt(window, 63, 47), 0x0000FFu);
}

TEST_F(D3d9Present, OverrideWindowGetsTheFrame) {
  HWND first = MakeWindow(kWindowedStyle, 32, 24);
  HWND second = MakeWindow(kWindowedStyle, 32, 24);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  MakeDevice(first, 32, 24, TRUE);
  Fill(0x0000FF00u);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  Fill(0x00FF00FFu);
  // The third argument sends this one frame to second; first keeps showing the green frame from
  // the earlier Present.
  ASSERT_EQ(device_->Present(nullptr, nullptr, second, nullptr), D3D_OK);
  EXPECT_EQ(shownAt(first, 10, 10), 0x00FF00u);
  EXPECT_EQ(shownAt(second, 10, 10), 0xFF00FFu);
  // A handle that is no window shows nothing and is no error.
  EXPECT_EQ(device_->Present(nullptr, nullptr, reinterpret_cast<HWND>(0x1234), nullptr), D3D_OK);
}

TEST_F(D3d9Present, DevicesWithoutAWindowPresentAndSwitchAlike) {
  // A device made with no window must still present, and reset to full screen; the display mode
  // then reports the full-screen back-buffer size.
  MakeDevice(nullptr, 64, 64, TRUE);
  Fill(0x00102030u);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  D3DPRESENT_PARAMETERS full = Params(nullptr, 800, 600, FALSE);
  EXPECT_EQ(device_->Reset(&full), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(mode.Height, 600u);
}

TEST_F(D3d9Present, BadFramesAndWindowsAreRefused) {
  HWND window = MakeWindow(kWindowedStyle, 16, 16);
  ASSERT_NE(window, nullptr);
  // 16 x 16 grey pixels; a row is 16 * 4 = 64 bytes, so a pitch of 60 in the last case is too
  // short.
  const std::vector<uint32_t> pixels(16 * 16, 0xFF808080u);
  struct Case {
    const char* what;
    HWND window;
    int width, height, pitch;
    const uint32_t* pixels;
  } cases[] = {
      {"no window", nullptr, 16, 16, 64, pixels.data()},
      {"unknown window", reinterpret_cast<HWND>(0x1234), 16, 16, 64, pixels.data()},
      {"no pixels", window, 16, 16, 64, nullptr},
      {"no width", window, 0, 16, 64, pixels.data()},
      {"negative height", window, 16, -1, 64, pixels.data()},
      {"rows shorter than the width", window, 16, 16, 60, pixels.data()},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(w32PresentFrame(c.window, c.width, c.height, c.pitch, c.pixels)) << c.what;
  // The same buffer and window with every field valid succeeds, so each refusal above came from
  // the one field its case changes.
  EXPECT_TRUE(w32PresentFrame(window, 16, 16, 64, pixels.data()));
  EXPECT_EQ(shownAt(window, 5, 5), 0x808080u);

  // A hidden window shows nothing and that is no failure.
  ShowWindow(window, SW_HIDE);
  const std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
  EXPECT_TRUE(w32PresentFrame(window, 16, 16, 64, white.data()));
  EXPECT_FALSE(w32SetFullScreen(reinterpret_cast<HWND>(0x1234), true));
  EXPECT_FALSE(w32IsFullScreen(reinterpret_cast<HWND>(0x1234)));
}

// The plug-in's switch: the pop-up style, a full-screen reset, the window
// placed at its stored client area grown for the windowed style with a
// menu (moved to 0, 0); and back: the windowed style, a windowed reset, the
// window sized to its client area and centred. Rectangles, client size and
// style stay what these calls set, and the only WM_SIZE messages are those
// the placements send.
TEST_F(D3d9Present, FullScreenAndBackKeepTheWindowAsTheProgramSetIt) {
  HWND window = MakeWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  MakeDevice(window, 320, 240, TRUE);
  // Creating the window and device sends WM_SIZE messages of their own; pumping and clearing
  // leaves only those sent by the steps below.
  pumpMessages();
  sizeMessages().clear();
  EXPECT_FALSE(w32IsFullScreen(window));

  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
  D3DPRESENT_PARAMETERS full = Params(window, 800, 600, FALSE);
  ASSERT_EQ(device_->Reset(&full), D3D_OK);
  EXPECT_TRUE(w32IsFullScreen(window));
  EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  RECT grown = {0, 0, 320, 240};
  // TRUE adds a menu bar's height, so grown is taller than the client area plus the frame.
  AdjustWindowRect(&grown, kWindowedStyle, TRUE);
  const int grownWidth = grown.right - grown.left, grownHeight = grown.bottom - grown.top;
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, grownWidth, grownHeight, 0x60));
  pumpMessages();
  // Exactly one WM_SIZE, from SetWindowPos: the full-screen Reset itself sent none.
  ASSERT_EQ(sizeMessages().size(), 1u);
  EXPECT_EQ(LOWORD(sizeMessages()[0]), grownWidth);
  EXPECT_EQ(HIWORD(sizeMessages()[0]), grownHeight);
  RECT client, outer;
  ASSERT_TRUE(GetClientRect(window, &client));
  // The client area equals the whole placed rectangle, so the full-screen style adds no frame
  // around it.
  EXPECT_EQ(client.right, grownWidth);
  EXPECT_EQ(client.bottom, grownHeight);
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), kFullScreenStyle);

  // The frame fills the screen.
  SDL_DisplayMode desktop;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  Fill(0x00336699u);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int width, height;
  surfaceSize(window, &width, &height);
  // In full screen the surface has the desktop's size, not the 800 x 600 back buffer's nor the
  // placed window's.
  EXPECT_EQ(width, desktop.w);
  EXPECT_EQ(height, desktop.h);
  EXPECT_EQ(shownAt(window, width / 2, height / 2), 0x336699u);

  sizeMessages().clear();
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kWindowedStyle));
  D3DPRESENT_PARAMETERS windowed = Params(window, 320, 240, TRUE);
  ASSERT_EQ(device_->Reset(&windowed), D3D_OK);
  EXPECT_FALSE(w32IsFullScreen(window));
  RECT restored = {0, 0, 320, 240};
  AdjustWindowRect(&restored, kWindowedStyle, TRUE);
  const int outerWidth = restored.right - restored.left,
            outerHeight = restored.bottom - restored.top;
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, (desktop.w - outerWidth) / 2,
                           (desktop.h - outerHeight) / 2, outerWidth, outerHeight, 0x60));
  pumpMessages();
  RECT expectedClient = {0, 0, outerWidth, outerHeight};
  {
    // AdjustWindowRect on an empty rectangle yields just the frame of the style without a menu;
    // the window has no menu, so the menu allowance in outerWidth x outerHeight ends up as extra
    // client height.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, kWindowedStyle, FALSE);
    expectedClient.right -= frame.right - frame.left;
    expectedClient.bottom -= frame.bottom - frame.top;
  }
  ASSERT_EQ(sizeMessages().size(), 1u);
  EXPECT_EQ(LOWORD(sizeMessages()[0]), expectedClient.right);
  EXPECT_EQ(HIWORD(sizeMessages()[0]), expectedClient.bottom);
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, expectedClient.right);
  EXPECT_EQ(client.bottom, expectedClient.bottom);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), kWindowedStyle);
  int sdlWidth, sdlHeight;
  SDL_GetWindowSize(sdlWindow(window), &sdlWidth, &sdlHeight);
  EXPECT_EQ(sdlWidth, expectedClient.right);
  EXPECT_EQ(sdlHeight, expectedClient.bottom);
  // Leaving full screen must also clear the borderless flag on the SDL window.
  EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow(window)) & SDL_WINDOW_BORDERLESS);

  Fill(0x00996633u);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  surfaceSize(window, &width, &height);
  EXPECT_EQ(width, expectedClient.right);
  EXPECT_EQ(height, expectedClient.bottom);
  // The bottom-right pixel of the enlarged client area shows the frame, so the stretch reaches
  // every edge.
  EXPECT_EQ(shownAt(window, width - 1, height - 1), 0x996633u);
}

TEST_F(D3d9Present, FullScreenPictureKeepsItsShape) {
  HWND window = MakeWindow(kFullScreenStyle, 200, 100);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32SetFullScreen(window, true));
  int width, height;
  const std::vector<uint32_t> wide(200 * 50, 0xFF00C000u);  // 4 : 1
  ASSERT_TRUE(w32PresentFrame(window, 200, 50, 800, wide.data()));
  surfaceSize(window, &width, &height);
  ASSERT_GT(width, 0);
  // Black bars above and below a picture as wide as the screen.
  const int pictureHeight = width / 4;
  // Bars must be several pixels tall, or the probes at top / 2 and top + 2 could fall on the wrong
  // side of the picture's edge.
  ASSERT_LT(pictureHeight + 4, height);
  // For a 1024 x 768 screen the picture is 256 tall and top = (768 - 256) / 2 = 256, so the probes
  // sit at rows 128 (bar), 258 (picture) and 639 (bar).
  const int top = (height - pictureHeight) / 2;
  EXPECT_EQ(shownAt(window, width / 2, top / 2), 0x000000u);
  EXPECT_EQ(shownAt(window, 0, top + 2), 0x00C000u);
  EXPECT_EQ(shownAt(window, width - 1, height / 2), 0x00C000u);
  EXPECT_EQ(shownAt(window, width / 2, height - 1 - top / 2), 0x000000u);
  ASSERT_TRUE(w32SetFullScreen(window, false));
  surfaceSize(window, &width, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
}

TEST_F(D3d9Present, FreeingAFullScreenDeviceLeavesFullScreen) {
  HWND window = MakeWindow(kFullScreenStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  MakeDevice(window, 800, 600, FALSE);
  EXPECT_TRUE(w32IsFullScreen(window));
  // Release returning 0 means this was the last reference; device_ is cleared so TearDown does not
  // release it again.
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  EXPECT_FALSE(w32IsFullScreen(window));
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
}

}  // namespace
}  // namespace d3d9test
