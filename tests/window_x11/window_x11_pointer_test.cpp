// The hidden pointer of the window stand-in in a real X11 window: a private
// Xvfb is the display (SDL's X11 driver) and xdotool moves the X server's
// pointer, to places on the screen (as a remote desktop, a virtual
// machine's pointer or a drawing tablet moves it) and by steps (as a mouse
// does). The program does what the engine does every frame: it puts the
// pointer at the window's centre (SetCursorPos) and reads where it went
// (GetCursorPos). Skipped without Xvfb or xdotool on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"
#include "playthrough_x11/X11Session.h"
#include "window_x11/X11TestWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kClassName = "X11 pointer test";
constexpr DWORD kStyle = WS_POPUP | WS_VISIBLE;  // no frame: the client area is the window
// Waits for the X server and SDL; they only last this long when a test fails.
constexpr int kLimitMs = 30000;

HWND gFocusedWindow = nullptr;

LRESULT CALLBACK NoteFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) gFocusedWindow = window;
  if (message == WM_KILLFOCUS && gFocusedWindow == window) gFocusedWindow = nullptr;
  return DefWindowProcA(window, message, wParam, lParam);
}

using mvtest::PumpMessages;

struct Place {
  int x = 0;
  int y = 0;
};

class WindowX11Pointer : public ::testing::Test {
 protected:
  // One server for the whole program: SDL's video starts once, on it.
  static void SetUpTestSuite() {
    xdotool_ = mvtest::FindOnPath("xdotool");
    if (xdotool_.empty()) {
      skipReason_ = "xdotool is not on PATH (Debian package xdotool)";
      return;
    }
    skipReason_ = mvtest::StartDisplayForWindows(server_, {}, kClassName, NoteFocus);
  }

  // Every window is gone (each test's TearDown): the server is stopped.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  }

  void TearDown() override {
    ShowCursor(TRUE);
    for (HWND window : windows_) DestroyWindow(window);
    PumpMessages();
  }

  mvtest::ToolResult Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_);
    return mvtest::RunTool(arguments, mvtest::EnvironmentWith({"DISPLAY=" + server_->Display()}));
  }

  // A framed-less window and its X window's id (empty when none is found).
  HWND MakeWindow(const std::string& title, int x, int y, int width, int height, std::string* xId) {
    HWND window = CreateWindowExA(0, kClassName, title.c_str(), kStyle, x, y, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window) windows_.push_back(window);
    PumpMessages();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLimitMs);
    do {
      std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).output);
      if (ids >> *xId) break;
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    return window;
  }

  // Gives the window the focus (there is no window manager to do it) and
  // waits until the program has been told.
  bool Focus(HWND window, const std::string& xId) {
    if (Xdotool({"windowfocus", "--sync", xId}).code != 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLimitMs);
    while (gFocusedWindow != window && Clock::now() < deadline) {
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return gFocusedWindow == window;
  }

  // Values of xdotool's --shell output ("X=12").
  int ShellValue(const std::string& output, const std::string& name) {
    std::istringstream values(output);
    for (std::string line; std::getline(values, line);) {
      if (line.rfind(name + "=", 0) == 0) return std::stoi(line.substr(name.size() + 1));
    }
    return -1;
  }

  // Where the X server has the pointer, on the screen.
  Place ServerPointer() {
    const std::string output = Xdotool({"getmouselocation", "--shell"}).output;
    return Place{ShellValue(output, "X"), ShellValue(output, "Y")};
  }

  // The centre of a window on the X server's screen.
  Place ServerCentre(const std::string& xId) {
    const std::string output = Xdotool({"getwindowgeometry", "--shell", xId}).output;
    return Place{ShellValue(output, "X") + ShellValue(output, "WIDTH") / 2,
                 ShellValue(output, "Y") + ShellValue(output, "HEIGHT") / 2};
  }

  // The program's pointer once it has left `from`; `from` when it stays.
  static POINT PointerMovedFrom(POINT from) {
    POINT now = from;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLimitMs);
    while (GetCursorPos(&now) && now.x == from.x && now.y == from.y && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return now;
  }

  // A pointer movement and where the program reads the pointer after it,
  // as an offset from the window's centre.
  struct Move {
    const char* what;
    bool toPlace;   // xdotool mousemove to the centre plus (dx, dy); else mousemove_relative by them
    int dx, dy;
    int readX, readY;
  };

  // Each move starts with the pointer put at the centre, as the engine
  // puts it each frame, and must show as the movement it made. Once the
  // program has read it, SDL has put the real pointer back at the
  // window's centre, and the motion that brought it there is no movement:
  // the program's pointer stays where the move left it.
  void ExpectMoves(const std::vector<Move>& moves, POINT centre, Place serverCentre) {
    for (const Move& move : moves) {
      SCOPED_TRACE(move.what);
      ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
      if (move.toPlace) {
        ASSERT_EQ(0, Xdotool({"mousemove", "--", std::to_string(serverCentre.x + move.dx),
                              std::to_string(serverCentre.y + move.dy)})
                         .code);
      } else {
        ASSERT_EQ(0, Xdotool({"mousemove_relative", "--", std::to_string(move.dx), std::to_string(move.dy)}).code);
      }
      const POINT read = PointerMovedFrom(centre);
      EXPECT_EQ(centre.x + move.readX, read.x);
      EXPECT_EQ(centre.y + move.readY, read.y);
      // The real pointer is back at the centre, and the way back did not
      // move the program's pointer.
      Place server = ServerPointer();
      const auto deadline = Clock::now() + std::chrono::milliseconds(kLimitMs);
      while ((server.x != serverCentre.x || server.y != serverCentre.y) && Clock::now() < deadline) {
        POINT ignored;
        GetCursorPos(&ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server = ServerPointer();
      }
      EXPECT_EQ(serverCentre.x, server.x);
      EXPECT_EQ(serverCentre.y, server.y);
      PumpMessages();
      POINT after{};
      ASSERT_TRUE(GetCursorPos(&after));
      EXPECT_EQ(read.x, after.x);
      EXPECT_EQ(read.y, after.y);
    }
  }

  static std::string xdotool_;
  static std::string skipReason_;
  static std::unique_ptr<mvtest::VirtualDisplay> server_;
  std::vector<HWND> windows_;
};

std::string WindowX11Pointer::xdotool_;
std::string WindowX11Pointer::skipReason_;
std::unique_ptr<mvtest::VirtualDisplay> WindowX11Pointer::server_;

TEST_F(WindowX11Pointer, AHiddenPointerMovesByPlacesAndStepsWithinTheWindow) {
  // A 400x300 window at (100, 80): its centre is 200 and 150 pixels from
  // its edges, and the pointer cannot leave it while it is hidden.
  std::string xId, otherXId;
  HWND window = MakeWindow("X11 pointer test", 100, 80, 400, 300, &xId);
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(xId.empty()) << "the X server shows no window";
  HWND other = MakeWindow("X11 pointer test, other", 600, 500, 100, 100, &otherXId);
  ASSERT_NE(other, nullptr);
  ASSERT_FALSE(otherXId.empty()) << "the X server shows no second window";
  ASSERT_TRUE(Focus(window, xId));

  POINT centre{200, 150};
  ASSERT_TRUE(ClientToScreen(window, &centre));
  const Place serverCentre = ServerCentre(xId);
  ASSERT_GE(serverCentre.x, 0) << "the X server gives no place for the window";
  ShowCursor(FALSE);

  // The first move after the pointer was hidden counts too.
  ExpectMoves({{"to a place", true, -120, 10, -120, 10},
               {"to another place", true, 37, -58, 37, -58},
               {"by a step", false, 12, 7, 12, 7},
               {"by a step up and left", false, -25, -9, -25, -9},
               {"to a place past the right edge", true, 1000, 0, 199, 0},
               {"to a place past the top left corner", true, -1000, -1000, -200, -150},
               {"by a step past the bottom edge", false, 0, 500, 0, 149},
               {"to a place in the window again", true, 60, 40, 60, 40}},
              centre, serverCentre);

  // The focus goes to another window and comes back: the first moves
  // after it came back count too.
  ASSERT_TRUE(Focus(other, otherXId));
  ASSERT_TRUE(Focus(window, xId));
  ExpectMoves({{"by a step after the focus came back", false, 9, -4, 9, -4}}, centre, serverCentre);
  ASSERT_TRUE(Focus(other, otherXId));
  ASSERT_TRUE(Focus(window, xId));
  ExpectMoves({{"to a place after the focus came back", true, -33, 21, -33, 21}}, centre, serverCentre);
}

}  // namespace
