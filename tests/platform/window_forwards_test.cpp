// The core runtime's window and system forwards.
#include <sys/utsname.h>

#include <cstdio>
#include <string>

#include "core/mvWindowFuncs.h"
#include "window_test_support.h"

namespace {

using windowtest::kWindowedStyle;
using windowtest::receivedOf;
using windowtest::WindowTest;

TEST(WindowForwards, GrowClientToWindowMatchesTheStyleFrame) {
  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu);
    RECT grown = {0, 0, 800, 600};
    RECT adjusted = grown;
    ASSERT_TRUE(mvGrowClientToWindow(&grown, kWindowedStyle, menu));
    ASSERT_TRUE(AdjustWindowRect(&adjusted, kWindowedStyle, menu ? TRUE : FALSE));
    EXPECT_EQ(grown.left, adjusted.left);
    EXPECT_EQ(grown.top, adjusted.top);
    EXPECT_EQ(grown.right, adjusted.right);
    EXPECT_EQ(grown.bottom, adjusted.bottom);
    EXPECT_EQ(grown.top, menu ? -42 : -22);
  }
  EXPECT_FALSE(mvGrowClientToWindow(nullptr, kWindowedStyle, true));
}

TEST(WindowForwards, SetRectFillsAllFourSides) {
  RECT rect = {0, 0, 0, 0};
  ASSERT_TRUE(mvSetRect(&rect, -1, 2, 300, 400));
  EXPECT_EQ(rect.left, -1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 400);
  EXPECT_FALSE(mvSetRect(nullptr, 0, 0, 1, 1));
}

TEST(WindowForwards, DesktopClientRectangleIsTheDisplay) {
  RECT viaForward;
  RECT direct;
  ASSERT_TRUE(mvGetClientRect(mvGetDesktopWindow(), &viaForward));
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &direct));
  EXPECT_EQ(viaForward.right, direct.right);
  EXPECT_EQ(viaForward.bottom, direct.bottom);
  EXPECT_GT(viaForward.right, 0);
}

TEST(WindowForwards, ResourcesAndClassRegistration) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x400000));
  EXPECT_EQ(mvLoadIcon(instance, MAKEINTRESOURCEA(101)), nullptr);
  EXPECT_NE(mvLoadCursor(nullptr, IDC_ARROW), nullptr);
  WNDCLASSEXA record = {};
  record.cbSize = sizeof record;
  record.style = CS_HREDRAW | CS_VREDRAW;
  record.lpfnWndProc = windowtest::recordingProcedure;
  record.hInstance = instance;
  record.hCursor = mvLoadCursor(nullptr, IDC_ARROW);
  static int run = 0;  // fresh names when the test is repeated in one process
  const std::string name = "Forward test class " + std::to_string(++run);
  record.lpszClassName = name.c_str();
  EXPECT_TRUE(mvRegisterClassEx(&record));
  EXPECT_FALSE(mvRegisterClassEx(&record));
}

using WindowForwardsTest = WindowTest;

TEST_F(WindowForwardsTest, ShowUpdateAndDefaultProcedureReachTheWindow) {
  HWND window = createWindow(kWindowedStyle & ~WS_VISIBLE, 200, 100);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(mvShowWindow(window, SW_MAXIMIZE));
  EXPECT_TRUE(mvShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(mvUpdateWindow(window));
  RECT client;
  ASSERT_TRUE(mvGetClientRect(window, &client));
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);

  EXPECT_EQ(mvDefWindowProc(window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(receivedOf({WM_DESTROY}).size(), 1u);
  EXPECT_FALSE(mvUpdateWindow(window));
  EXPECT_FALSE(mvGetClientRect(window, &client));
}

TEST(SystemForwards, VersionReportsTheNtFamilyWithTheKernelRelease) {
  utsname names;
  ASSERT_EQ(uname(&names), 0);
  unsigned major = 0;
  unsigned minor = 0;
  ASSERT_EQ(std::sscanf(names.release, "%u.%u", &major, &minor), 2);
  for (bool (*query)(OSVERSIONINFOA*) : {mvGetVersionEx, mvGetVersionExA}) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(query(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    info.dwOSVersionInfoSize = sizeof info - 1;
    EXPECT_FALSE(query(&info));
    EXPECT_FALSE(query(nullptr));
  }
}

TEST(SystemForwards, MemoryStatusReportsPhysicalMemory) {
  MEMORYSTATUS status = {};
  mvGlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof status);
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GT(status.dwTotalVirtual, 0u);
}

}  // namespace
