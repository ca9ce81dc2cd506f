// Frames the software device presents into real X11 windows: a private
// Xvfb is the display (SDL's X11 driver), and what the server shows is read
// back from it. Skipped without Xvfb on PATH.
//
// MV_TEST_XVFB_NO_SHM=1 starts the server without MIT-SHM, where frames
// take SDL's window surface instead of shared memory (CTest runs the
// picture test once that way too).
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "d3d9/d3d9_support.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_present.h"
#include "platform/win32/win32_window.h"
#include "playthrough_x11/X11Session.h"
#include "window_x11/X11TestWindows.h"

namespace {

constexpr const char* kClassName = "X11 frames test";
constexpr DWORD kStyle = WS_POPUP | WS_VISIBLE;  // no frame: the client area is the window

bool WithoutSharedMemory() {
  const char* value = std::getenv("MV_TEST_XVFB_NO_SHM");
  return value != nullptr && std::string(value) == "1";
}

using mvtest::PumpMessages;

class WindowX11Frames : public ::testing::Test {
 protected:
  // One server for the whole program: SDL's video starts once, on it.
  static void SetUpTestSuite() {
    std::vector<std::string> extra;
    if (WithoutSharedMemory()) extra = {"-extension", "MIT-SHM"};
    skipReason_ = mvtest::StartDisplayForWindows(server_, extra, kClassName, DefWindowProcA);
  }

  // Every window is gone (each test's TearDown): the server is stopped.
  // SDL keeps its connection to the end of the program but makes no call
  // on it any more.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }

  void TearDown() override {
    d3d9test::ReleaseDevice(device_, d3d_);
    for (HWND window : windows_) DestroyWindow(window);
    PumpMessages();
  }

  HWND MakeWindow(int width, int height) {
    HWND window = CreateWindowExA(0, kClassName, "X11 frames test", kStyle, 40, 30, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
    if (window) windows_.push_back(window);
    PumpMessages();
    return window;
  }

  void MakeDevice(HWND window, UINT width, UINT height, BOOL windowed = TRUE) {
    D3DPRESENT_PARAMETERS p = d3d9test::PresentParams(window, width, height, windowed);
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
              D3D_OK);
  }

  // Draws frame n of a sequence: four quarters of colours that differ from
  // frame to frame and from quarter to quarter, so that a frame shown late,
  // a quarter from another frame or a picture shown mirrored or shifted is
  // told apart.
  static D3DCOLOR QuarterColor(int frame, int quarter) {
    return static_cast<D3DCOLOR>((0x10 + 0x20 * quarter) << 16 | (0x30 + 0x11 * frame) << 8 |
                                 (0xF0 - 0x0D * frame - 0x30 * quarter));
  }
  void DrawFrame(int frame, UINT width, UINT height) {
    const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
    const D3DRECT quarters[4] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
    for (int q = 0; q < 4; ++q)
      ASSERT_EQ(device_->Clear(1, &quarters[q], D3DCLEAR_TARGET, QuarterColor(frame, q), 1.0f, 0), D3D_OK);
  }

  // Draws frame n and presents it.
  void PresentFrame(int frame, UINT width, UINT height) {
    DrawFrame(frame, width, height);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  // What the window shows, compared with frame n drawn at the window's size.
  void ExpectShows(HWND window, int frame, int width, int height, const char* what) {
    std::vector<uint32_t> shown;
    int shownWidth = 0, shownHeight = 0;
    ASSERT_TRUE(w32ShownPicture(window, &shown, &shownWidth, &shownHeight)) << what;
    ASSERT_EQ(shownWidth, width) << what;
    ASSERT_EQ(shownHeight, height) << what;
    long wrong = 0;
    uint32_t firstWrong = 0, expectedThere = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int quarter = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
        const uint32_t expected = QuarterColor(frame, quarter) & 0xFFFFFFu;
        const uint32_t pixel = shown[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        if (pixel != expected && wrong++ == 0) {
          firstWrong = pixel;
          expectedThere = expected;
        }
      }
    EXPECT_EQ(wrong, 0) << what << ": frame " << frame << ", first wrong pixel " << std::hex << firstWrong
                        << " where " << expectedThere << " belongs";
  }

  static std::string skipReason_;
  static std::unique_ptr<mvtest::VirtualDisplay> server_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  std::vector<HWND> windows_;
};

std::string WindowX11Frames::skipReason_;
std::unique_ptr<mvtest::VirtualDisplay> WindowX11Frames::server_;

TEST_F(WindowX11Frames, FramesAreShownAsPresented) {
  // Frames of the window's size (shared memory where the server has it),
  // then of another size, which are scaled to the window, then the window's
  // size again.
  HWND window = MakeWindow(320, 240);
  ASSERT_NE(window, nullptr);
  MakeDevice(window, 320, 240);
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_NO_FATAL_FAILURE(PresentFrame(frame, 320, 240));
    ExpectShows(window, frame, 320, 240, "a frame of the window's size");
  }
  // Five frames without a look in between: the last is what stays.
  for (int frame = 5; frame < 10; ++frame) {
    ASSERT_NO_FATAL_FAILURE(PresentFrame(frame, 320, 240));
  }
  ExpectShows(window, 9, 320, 240, "the last of frames presented in a row");

  std::vector<uint32_t> half(160 * 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      half[static_cast<size_t>(y) * 160 + static_cast<size_t>(x)] = QuarterColor(10, (y >= 60 ? 2 : 0) + (x >= 80 ? 1 : 0));
  ASSERT_TRUE(w32PresentFrame(window, 160, 120, 160 * 4, half.data()));
  ExpectShows(window, 10, 320, 240, "a frame of half the size, scaled");

  ASSERT_NO_FATAL_FAILURE(PresentFrame(11, 320, 240));
  ExpectShows(window, 11, 320, 240, "the window's size again");
}

TEST_F(WindowX11Frames, AFullScreenFrameOfTheScreensSizeIsShownAsPresented) {
  // The server has no window manager: the window covers the screen itself,
  // and a frame of the screen's size needs no scaling.
  HWND window = MakeWindow(320, 240);
  ASSERT_NE(window, nullptr);
  MakeDevice(window, 1024, 768, FALSE);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_NO_FATAL_FAILURE(PresentFrame(frame, 1024, 768));
  }
  ExpectShows(window, 2, 1024, 768, "full screen");
}

TEST_F(WindowX11Frames, PresentDoesNotWaitForTheServer) {
  if (WithoutSharedMemory()) GTEST_SKIP() << "frames wait for a server without MIT-SHM";
  HWND window = MakeWindow(320, 240);
  ASSERT_NE(window, nullptr);
  MakeDevice(window, 320, 240);
  ASSERT_NO_FATAL_FAILURE(PresentFrame(0, 320, 240));
  ExpectShows(window, 0, 320, 240, "before the server stops");

  // The server stops taking requests. Two more frames are presented from
  // another thread (this one only waits): they must come back while the
  // server is stopped, as they do when it is slow or busy.
  ASSERT_EQ(kill(server_->Pid(), SIGSTOP), 0);
  std::atomic<int> presented{0};
  std::thread presenter([&] {
    for (int frame = 1; frame <= 2; ++frame) {
      DrawFrame(frame, 320, 240);
      if (device_->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK) ++presented;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (presented.load() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int whileStopped = presented.load();
  ASSERT_EQ(kill(server_->Pid(), SIGCONT), 0);
  presenter.join();
  EXPECT_EQ(whileStopped, 2) << "Present waited for the stopped server";
  ExpectShows(window, 2, 320, 240, "once the server goes on");
}

TEST_F(WindowX11Frames, ClosingAWindowWithAFrameOnItsWayIsQuiet) {
  // A window goes while the server may still be putting a frame into it;
  // the next window shows its frames (an X error would end the program).
  for (int round = 0; round < 3; ++round) {
    HWND window = MakeWindow(200, 100);
    ASSERT_NE(window, nullptr);
    MakeDevice(window, 200, 100);
    ASSERT_NO_FATAL_FAILURE(PresentFrame(round, 200, 100));
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    EXPECT_TRUE(DestroyWindow(window));
    windows_.clear();
    PumpMessages();
  }
  HWND window = MakeWindow(200, 100);
  ASSERT_NE(window, nullptr);
  MakeDevice(window, 200, 100);
  ASSERT_NO_FATAL_FAILURE(PresentFrame(7, 200, 100));
  ExpectShows(window, 7, 200, 100, "a window made after others closed");
}

}  // namespace
