// Window classes, rectangles, styles, showing and activation.
#include <cctype>
#include <string>

#include "platform/win32/win32_log.h"
#include "window_test_support.h"

namespace {

using windowtest::kClassName;
using windowtest::kFullScreenStyle;
using windowtest::kWindowedStyle;
using windowtest::received;
using windowtest::receivedOf;
using windowtest::WindowTest;

// Compares all four sides as separate expectations, so a mismatch reports which side differs.
void expectRect(const RECT& actual, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(actual.left, left);
  EXPECT_EQ(actual.top, top);
  EXPECT_EQ(actual.right, right);
  EXPECT_EQ(actual.bottom, bottom);
}

// Lines captured from the log sink; a function-local static so they exist whenever the sink is
// called.
std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

void captureLine(const char* line) { logLines().push_back(line); }

TEST(WindowFrame, GrowsAClientRectangleByTheStyleFrame) {
  struct Case {
    DWORD style;
    BOOL menu;
    RECT expected;
  };
  // Traced from 0,0,800,600: the windowed style adds 3 on the left, right and bottom and 22 on
  // top; a menu adds 20 more on top, giving -42; the full-screen style adds no frame, yet a menu
  // still takes 20; WS_OVERLAPPEDWINDOW adds 4 and 23, and a plain border adds 1 on each side.
  const Case cases[] = {
      {kWindowedStyle, FALSE, {-3, -22, 803, 603}},
      {kWindowedStyle, TRUE, {-3, -42, 803, 603}},
      {kFullScreenStyle, FALSE, {0, 0, 800, 600}},
      {kFullScreenStyle, TRUE, {0, -20, 800, 600}},
      {WS_OVERLAPPEDWINDOW, FALSE, {-4, -23, 804, 604}},
      {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 801, 601}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    SCOPED_TRACE(c.menu);
    RECT rect = {0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
    expectRect(rect, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
  }
  EXPECT_FALSE(AdjustWindowRect(nullptr, kWindowedStyle, FALSE));
}

using WindowGeometryTest = WindowTest;

TEST_F(WindowGeometryTest, ClientAndWindowRectanglesAgreeWithTheFrame) {
  for (DWORD style : {kWindowedStyle, kFullScreenStyle, static_cast<DWORD>(WS_OVERLAPPEDWINDOW)}) {
    SCOPED_TRACE(style);
    HWND window = createWindow(style, 640, 480, 10, 20);
    ASSERT_NE(window, nullptr);
    RECT frame = {0, 0, 640, 480};
    // The frame is measured by the same AdjustWindowRect, so the outer rectangle must be the
    // position plus that framed size, e.g. 10,20,656,525 for the windowed style at 640 x 480.
    AdjustWindowRect(&frame, style, FALSE);
    RECT client;
    RECT outer;
    ASSERT_TRUE(GetClientRect(window, &client));
    ASSERT_TRUE(GetWindowRect(window, &outer));
    expectRect(client, 0, 0, 640, 480);
    expectRect(outer, 10, 20, 10 + (frame.right - frame.left), 20 + (frame.bottom - frame.top));
  }
}

TEST_F(WindowGeometryTest, WindowSizedForAMenuItDoesNotHaveGetsATallerClient) {
  RECT outer = {0, 0, 800, 600};
  ASSERT_TRUE(AdjustWindowRect(&outer, kWindowedStyle, TRUE));
  // The outer size includes a menu bar but the window gets no menu, so the bar's height goes to
  // the client area instead.
  HWND window = CreateWindowExA(0, kClassName, "Title", kWindowedStyle, 0, 0, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  windows_.push_back(window);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  expectRect(client, 0, 0, 800, 600 + W32_MENU_BAR_HEIGHT);
}

TEST_F(WindowGeometryTest, SetWindowPosSendsSizeOnlyWhenTheClientChanges) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  RECT outer;
  ASSERT_TRUE(GetWindowRect(window, &outer));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  received().clear();

  // Same outer size at a new position: the client is unchanged, so no WM_SIZE is sent.
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 50, 60, width, height, 0x60));
  EXPECT_TRUE(receivedOf({WM_SIZE}).empty());
  ASSERT_TRUE(GetWindowRect(window, &outer));
  expectRect(outer, 50, 60, 50 + width, 60 + height);

  // The frame stays fixed, so growing the outer size by 100 x 50 grows the client from 320 x 240
  // to 420 x 290, reported in WM_SIZE's low and high words.
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 50, 60, width + 100, height + 50, 0x60));
  const auto sizes = receivedOf({WM_SIZE});  // sent before the call returned
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(LOWORD(sizes[0].lParam), 420);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 290);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  expectRect(client, 0, 0, 420, 290);
}

TEST_F(WindowGeometryTest, StyleChangeReachesTheFrameWithFrameChanged) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  RECT outer;
  ASSERT_TRUE(GetWindowRect(window, &outer));
  received().clear();

  // SetWindowLongA returns the previous style; the new style is stored at once, but the frame is
  // not recomputed until SetWindowPos.
  EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kFullScreenStyle))),
            kWindowedStyle);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), kFullScreenStyle);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  expectRect(client, 0, 0, 320, 240);  // not yet

  // With SWP_FRAMECHANGED the frameless style takes effect, so the whole outer rectangle, 326 x
  // 265 for a 320 x 240 windowed client, becomes client area and one WM_SIZE reports it.
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, outer.left, outer.top, outer.right - outer.left,
                           outer.bottom - outer.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
  ASSERT_TRUE(GetClientRect(window, &client));
  expectRect(client, 0, 0, outer.right - outer.left, outer.bottom - outer.top);
  const auto sizes = receivedOf({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lParam), outer.right - outer.left);
  EXPECT_EQ(HIWORD(sizes[0].lParam), outer.bottom - outer.top);
}

TEST_F(WindowGeometryTest, ShowWindowReturnsTheVisibilityBeforeTheCall) {
  HWND window = createWindow(kWindowedStyle & ~WS_VISIBLE, 320, 240);
  ASSERT_NE(window, nullptr);
  // Each call returns whether the window was visible before it: hidden, shown, shown, then hidden
  // twice; SW_MAXIMIZE on the hidden window still answers false.
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(window, SW_MAXIMIZE));
  EXPECT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(ShowWindow(window, SW_MAXIMIZE));
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  expectRect(client, 0, 0, 320, 240);  // no maximised state: the size stays
  EXPECT_TRUE(UpdateWindow(window));
}

TEST_F(WindowGeometryTest, WindowReportsActivationWhenFirstShown) {
  HWND shown = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(shown, nullptr);
  // Creating a visible window activates the program: WM_ACTIVATEAPP with wParam 1, then
  // WM_SETFOCUS, in that order.
  auto messages = receivedOf({WM_ACTIVATEAPP, WM_SETFOCUS});  // sent inside the creation
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[0].wParam, 1u);
  EXPECT_EQ(messages[0].window, shown);
  EXPECT_EQ(messages[1].message, WM_SETFOCUS);

  received().clear();
  HWND second = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(receivedOf({WM_ACTIVATEAPP}).empty());  // the program is active already

  // Once the second window is gone, hiding the first deactivates the program: WM_ACTIVATEAPP with
  // wParam 0, then WM_KILLFOCUS.
  ASSERT_TRUE(DestroyWindow(second));
  ASSERT_TRUE(ShowWindow(shown, SW_HIDE));
  messages = receivedOf({WM_ACTIVATEAPP, WM_KILLFOCUS});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].wParam, 0u);
  EXPECT_EQ(messages[1].message, WM_KILLFOCUS);
}

TEST_F(WindowGeometryTest, HiddenWindowIsActivatedByShowingNotByCreation) {
  HWND window = createWindow(kWindowedStyle & ~WS_VISIBLE, 320, 240);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(receivedOf({WM_ACTIVATEAPP}).empty());
  // SW_SHOWNOACTIVATE shows the window without activating the program; only the later
  // SW_SHOWNORMAL sends the one WM_ACTIVATEAPP.
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNOACTIVATE));
  EXPECT_TRUE(receivedOf({WM_ACTIVATEAPP}).empty());
  ASSERT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
  const auto messages = receivedOf({WM_ACTIVATEAPP});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].wParam, 1u);
}

TEST_F(WindowGeometryTest, DesktopWindowHasTheDisplaySizeAtTheOrigin) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  RECT client;
  RECT outer;
  ASSERT_TRUE(GetClientRect(desktop, &client));
  ASSERT_TRUE(GetWindowRect(desktop, &outer));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_GT(client.right, 0);
  EXPECT_GT(client.bottom, 0);
  // The desktop has no frame, so its window and client rectangles match; it can be neither moved
  // nor destroyed.
  expectRect(outer, client.left, client.top, client.right, client.bottom);
  EXPECT_FALSE(SetWindowPos(desktop, nullptr, 0, 0, 10, 10, 0));
  EXPECT_FALSE(DestroyWindow(desktop));
}

TEST_F(WindowGeometryTest, PlacementGivesTheWindowRectangle) {
  HWND window = createWindow(kWindowedStyle, 320, 240, 70, 80);
  ASSERT_NE(window, nullptr);
  WINDOWPLACEMENT placement = {};
  // placement starts zeroed, so its length is written by the call, and rcNormalPosition copies the
  // window rectangle, including the left edge 70.
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  RECT outer;
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(placement.length, sizeof placement);
  expectRect(placement.rcNormalPosition, outer.left, outer.top, outer.right, outer.bottom);
  EXPECT_EQ(placement.rcNormalPosition.left, 70);
  EXPECT_FALSE(GetWindowPlacement(window, nullptr));
}

class WindowClassTest : public WindowTest {
 protected:
  // Detaches the sink a test body may have installed and empties the captured lines before
  // WindowTest's own teardown runs.
  void TearDown() override {
    w32SetLogSink(nullptr);
    logLines().clear();
    WindowTest::TearDown();
  }
};

TEST_F(WindowClassTest, RegistrationRefusesDuplicatesAndMalformedRecords) {
  w32SetLogSink(captureLine);
  WNDCLASSEXA record = {};
  record.cbSize = sizeof record;
  record.lpfnWndProc = windowtest::recordingProcedure;
  // Fresh names on every run, so that the test can be repeated in one process.
  static int run = 0;
  ++run;
  const std::string name = "Registration test " + std::to_string(run);
  std::string upperName = name;
  for (char& c : upperName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  record.lpszClassName = name.c_str();
  // Success gives a nonzero atom, which the test later uses in place of the name.
  const ATOM atom = RegisterClassExA(&record);
  EXPECT_NE(atom, 0);

  record.lpszClassName = upperName.c_str();  // names ignore letter case
  EXPECT_EQ(RegisterClassExA(&record), 0);
  record.lpszClassName = "Another class";
  record.cbSize = sizeof record - 1;
  EXPECT_EQ(RegisterClassExA(&record), 0);
  record.cbSize = sizeof record;
  record.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassExA(&record), 0);
  EXPECT_EQ(RegisterClassExA(nullptr), 0);
  // Four refusals above, each logging one line, while the successful registration logs none: a
  // duplicate differing only in case, a short cbSize, a null procedure and a null record.
  EXPECT_EQ(logLines().size(), 4u);

  // A class is found by its atom as well as by its name.
  HWND window = CreateWindowExA(0, MAKEINTRESOURCEA(atom), "By atom", kWindowedStyle, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  windows_.push_back(window);
}

TEST_F(WindowClassTest, CreationFailsForAnUnknownClassOrAMenu) {
  w32SetLogSink(captureLine);
  EXPECT_EQ(CreateWindowExA(0, "No such class", "", kWindowedStyle, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  HMENU bogusMenu = reinterpret_cast<HMENU>(static_cast<intptr_t>(0x1234));
  // An arbitrary menu handle makes creation fail even for the registered class; with the unknown
  // class that gives two logged lines and no activation.
  EXPECT_EQ(CreateWindowExA(0, kClassName, "", kWindowedStyle, 0, 0, 100, 100, nullptr, bogusMenu,
                            nullptr, nullptr),
            nullptr);
  EXPECT_EQ(logLines().size(), 2u);
  EXPECT_TRUE(receivedOf({WM_ACTIVATEAPP}).empty());
}

TEST_F(WindowClassTest, NoResourcesExistButTheArrowCursorDoes) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x400000));
  // Under an instance nothing loads; only IDC_ARROW with a null instance yields a cursor, and the
  // same name under an instance does not.
  EXPECT_EQ(LoadMenuA(instance, MAKEINTRESOURCEA(0)), nullptr);
  EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(101)), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(instance, IDC_ARROW), nullptr);
  EXPECT_FALSE(DestroyMenu(nullptr));

  HWND window = createWindow(kWindowedStyle, 100, 100);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetMenu(window), nullptr);
}

TEST_F(WindowClassTest, StaleAndBogusHandlesAreRefused) {
  HWND window = createWindow(kWindowedStyle, 100, 100);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  const HWND bogus = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7777));
  // A destroyed window, an arbitrary value and null are each refused by every call; SetWindowLongA
  // signals this with 0.
  for (HWND handle : {window, bogus, static_cast<HWND>(nullptr)}) {
    SCOPED_TRACE(reinterpret_cast<intptr_t>(handle));
    RECT rect;
    EXPECT_FALSE(GetClientRect(handle, &rect));
    EXPECT_FALSE(GetWindowRect(handle, &rect));
    EXPECT_FALSE(ShowWindow(handle, SW_SHOWNORMAL));
    EXPECT_FALSE(UpdateWindow(handle));
    EXPECT_FALSE(SetWindowPos(handle, nullptr, 0, 0, 10, 10, 0));
    EXPECT_EQ(SetWindowLongA(handle, GWL_STYLE, 0), 0);
    EXPECT_FALSE(DestroyWindow(handle));
  }
}

TEST_F(WindowClassTest, DefaultProcedureDestroysOnCloseOnly) {
  HWND window = createWindow(kWindowedStyle, 100, 100);
  ASSERT_NE(window, nullptr);
  received().clear();
  // Messages other than WM_CLOSE return 0 and reach no procedure, and the window survives.
  EXPECT_EQ(DefWindowProcA(window, WM_ERASEBKGND, 0, 0), 0);
  EXPECT_EQ(DefWindowProcA(window, WM_SIZE, 0, 0), 0);
  EXPECT_TRUE(received().empty());
  RECT rect;
  ASSERT_TRUE(GetWindowRect(window, &rect));

  // WM_CLOSE destroys the window: its procedure gets one WM_DESTROY and the handle stops working.
  EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
  const auto destroys = receivedOf({WM_DESTROY});
  ASSERT_EQ(destroys.size(), 1u);
  EXPECT_EQ(destroys[0].window, window);
  EXPECT_FALSE(GetWindowRect(window, &rect));
}

}  // namespace
