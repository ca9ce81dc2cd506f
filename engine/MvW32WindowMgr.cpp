#include "engine/MvW32WindowMgr.h"

#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "core/mvWindowFuncs.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvWindowProc.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_window.h"

namespace {

const char kWindowClassName[] = "Morvane Technology WNDCLASS";
const uint32_t kPlaceFlags = SWP_SHOWWINDOW | SWP_FRAMECHANGED;  // 0x60
const uint32_t kOpenFileFlags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;  // 0x1800
const int kOpenFileBufferSize = 512;

// [Display] WindowWidth and WindowHeight; the cache always holds them, the
// fallback covers a host that gave none.
void ConfiguredClientSize(int& width, int& height) {
  width = 800;
  height = 600;
  if (MvConfigCache* cache = Engine().GetConfig()) {
    cache->GetInteger("Display", "WindowWidth", width);
    cache->GetInteger("Display", "WindowHeight", height);
  }
}

}  // namespace

MvW32WindowMgr::MvW32WindowMgr()
    : windowStyle(0), iconId(0), menuId(0), exitCode(0), rectsStale(true), clientRect(), windowRect() {}

MvW32WindowMgr::~MvW32WindowMgr() {
  Exit();
  keyTable.RemoveAll();
}

bool MvW32WindowMgr::Init() {
  GLog.WriteLine("Registering window class");
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = mvW32RootWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = GInstance;
  windowClass.hIcon = mvLoadIcon(GInstance, MAKEINTRESOURCEA(iconId));
  windowClass.hIconSm = mvLoadIcon(GInstance, MAKEINTRESOURCEA(iconId));
  windowClass.hCursor = mvLoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = nullptr;
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kWindowClassName;
  mvRegisterClassEx(&windowClass);  // a class left from an earlier manager serves as well

  GLog.WriteLine("Creating parent window");
  int width = 0;
  int height = 0;
  ConfiguredClientSize(width, height);
  // A smaller resolution is worked out for a desktop that cannot hold the
  // configured size; the window keeps the configured size all the same.
  RECT desktop = GetDesktopArea();
  if (desktop.right - desktop.left == 0) {
    desktop = RECT{0, 0, width, height};
  } else if (static_cast<int64_t>(desktop.right) * desktop.bottom <= static_cast<int64_t>(width) * height) {
    int smallerWidth = width;
    int smallerHeight = height;
    mvDecrementRes(smallerWidth, smallerHeight);
  }

  windowStyle = kWindowStyle;
  // The menu is loaded first: the window is sized for a menu bar only when
  // it gets one.
  HMENU menu = menuId != 0 ? LoadMenuA(GInstance, MAKEINTRESOURCEA(menuId)) : nullptr;
  SetWindowByStyleAndClient(menu != nullptr);

  MvStringT<char> title;
  if (MvConfigCache* cache = Engine().GetConfig()) cache->GetString("App", "Title", title);
  handle = CreateWindowExA(0, kWindowClassName, title.GetLength() > 0 ? title.c_str() : "", windowStyle, 0, 0,
                           windowRect.right - windowRect.left, windowRect.bottom - windowRect.top, nullptr, menu,
                           GInstance, nullptr);
  // The window now stands at 0, 0: read its real rectangles, so that the
  // pointer is measured from its outer corner from the start.
  if (handle) ReadRects();

  keyTable.RemoveAll();
  for (int code = 0; code < kKeyTableSize; ++code) {
    char c = 0;
    if (code == 20) c = ' ';
    if (code >= 30) c = static_cast<char>('0' + (code - 30));
    keyTable.Add(c);
  }
  return handle != nullptr;
}

bool MvW32WindowMgr::Exit() {
  GLog.WriteLine("\nOperating System GUI requesting exit");
  if (exited) return false;
  exited = true;
  keyTable.RemoveAll();

  bool released = false;
  if (handle) {
    HMENU menu = GetMenu(handle);
    released = menu != nullptr && DestroyMenu(menu) && DestroyWindow(handle);
  }
  GLog.WriteLine(released ? "All handles safely released" : "WARNING: Handles leaked resources");
  // The engine's window has no menu, so the release above never reaches
  // the window; it is closed here all the same rather than left open.
  if (!released && handle) DestroyWindow(handle);
  handle = nullptr;
  return released;
}

bool MvW32WindowMgr::MaximiseWindow() {
  if (!mvShowWindow(handle, SW_MAXIMIZE)) return false;
  return mvUpdateWindow(handle);
}

bool MvW32WindowMgr::RefreshWindow() {
  if (!mvShowWindow(handle, SW_SHOWNORMAL)) return false;
  return mvUpdateWindow(handle);
}

void MvW32WindowMgr::SetPosition(HWND window, RECT* area) {
  RefreshRects();
  // Marked before the window moves: the size message it sends can end the
  // program, and nothing of this object is touched after the move.
  rectsStale = true;
  if (area) {
    if (area->top < 0) {
      area->bottom -= area->top;
      area->top = 0;
    }
    if (area->left < 0) {
      area->right -= area->left;
      area->left = 0;
    }
    SetWindowPos(window, HWND_NOTOPMOST, area->left, area->top, area->right - area->left, area->bottom - area->top,
                 kPlaceFlags);
  } else {
    const RECT desktop = GetDesktopArea();
    SetWindowByStyleAndClient(GetMenu(window) != nullptr);
    const int width = windowRect.right - windowRect.left;
    const int height = windowRect.bottom - windowRect.top;
    rectsStale = true;
    SetWindowPos(window, HWND_NOTOPMOST, (desktop.right - width) / 2, (desktop.bottom - height) / 2, width, height,
                 kPlaceFlags);
  }
}

RECT MvW32WindowMgr::GetClientArea() {
  ReadRects();
  return clientRect;
}

RECT MvW32WindowMgr::GetDesktopArea() {
  RECT desktop = {};
  if (!mvGetClientRect(mvGetDesktopWindow(), &desktop)) {
    GLog.DebugWriteLine("ERROR: Failed to get desktop dimensions");
    return RECT{0, 0, 0, 0};
  }
  return desktop;
}

void MvW32WindowMgr::GetMousePos(int& x, int& y) {
  RefreshRects();
  POINT pointer = {};
  GetCursorPos(&pointer);
  x = pointer.x - windowRect.left;
  y = pointer.y - windowRect.top;
}

void MvW32WindowMgr::SetMousePos(int x, int y) {
  RefreshRects();
  SetCursorPos(windowRect.left + x, windowRect.top + y);
}

void MvW32WindowMgr::CentreMouse() {
  if (!hasFocus) return;
  RefreshRects();
  const int halfWidth = (clientRect.right - clientRect.left) / 2;
  const int halfHeight = (clientRect.bottom - clientRect.top) / 2;
  SetCursorPos(windowRect.left + halfWidth, windowRect.top + halfHeight);
  // Offsets read from now on are the pointer's movements since this point.
  Engine().PointerTrail().NotePointerCentred(w32PointerMotion());
  if (MvApplication* app = Engine().App()) ShowCursor(app->GetUseOSCursor() ? TRUE : FALSE);
}

char MvW32WindowMgr::ScanCodeToASCII(int code) {
  if (code < 0 || code >= kKeyTableSize || code >= keyTable.GetCount()) return 0;
  return keyTable[code];
}

MvStringT<char> MvW32WindowMgr::GetOpenFileName(const char* filter) {
  char file[kOpenFileBufferSize] = {};
  OPENFILENAMEA request = {};
  request.lStructSize = sizeof request;
  request.hwndOwner = nullptr;
  request.lpstrFilter = filter;
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = kOpenFileBufferSize;
  request.Flags = kOpenFileFlags;
  if (!GetOpenFileNameA(&request)) return MvStringT<char>();
  file[kOpenFileBufferSize - 1] = '\0';
  return MvStringT<char>(file);
}

void MvW32WindowMgr::DoDialog(int resource, void* procedure) {
  // The dialog's initialisation word is 32 bits wide here, too narrow for
  // this object's address, so no initialisation parameter is passed.
  DialogBoxParamA(GInstance, MAKEINTRESOURCEA(resource), handle, reinterpret_cast<DLGPROC>(procedure), 0);
}

void MvW32WindowMgr::SetWindowByStyleAndClient(bool hasMenu) {
  int width = 0;
  int height = 0;
  ConfiguredClientSize(width, height);
  RECT area = {0, 0, width, height};
  mvGrowClientToWindow(&area, windowStyle, hasMenu);
  windowRect = area;
  rectsStale = false;
}

void MvW32WindowMgr::RefreshRects() {
  if (rectsStale) ReadRects();
}

void MvW32WindowMgr::ReadRects() {
  if (handle) {
    GetWindowRect(handle, &windowRect);
    GetClientRect(handle, &clientRect);
  }
  rectsStale = false;
}
