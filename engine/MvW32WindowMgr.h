// The engine's main window: registers the window class, creates the one
// window from the display settings, keeps the window's and the client
// area's rectangles, converts the mouse pointer between screen and window
// coordinates, and offers the system's open-file dialog and resource
// dialogs. The engine creates it at start-up and reaches it through
// MvEngine::OSGUI; the render plug-in, the controllers and the front end
// use it for sizes and the pointer.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvObject.h"
#include "platform/win32/win32_types.h"

class MvW32WindowMgr : public MvWindowBase {
public:
  // Style of the main window: pop-up, visible, caption, system menu and
  // minimise box (no sizing frame).
  enum : uint32_t { kWindowStyle = 0x90CA0000u };
  // Entries of the key table.
  enum { kKeyTableSize = 40 };

  // No window; style, ids and exit code 0; rectangles stale.
  MvW32WindowMgr();
  // Runs Exit, then releases the key table.
  ~MvW32WindowMgr() override;
  // One object owns the one window: copies would close it twice.
  MvW32WindowMgr(const MvW32WindowMgr&) = delete;
  MvW32WindowMgr& operator=(const MvW32WindowMgr&) = delete;

  // Registers the class "Morvane Technology WNDCLASS" and creates the window
  // sized from [Display] WindowWidth and WindowHeight, titled [App] Title.
  // False when no window could be created.
  bool Init() override;
  // Once: empties the key table and releases the menu and the window. The
  // engine's window has no menu, so the menu release fails, "WARNING:
  // Handles leaked resources" is written and the result is false; the
  // window is closed all the same. Later calls return false.
  bool Exit() override;
  // Shows the window maximised (normal) and repaints it; true only when it
  // was visible before and the repaint succeeded.
  bool MaximiseWindow() override;
  bool RefreshWindow() override;
  // With an area: places the window there, a negative left or top moved to
  // 0 keeping the size (the caller's area is changed in place). Without:
  // sizes the window for the configured client size and centres it on the
  // desktop. The window is shown, not topmost; the rectangles go stale.
  void SetPosition(HWND window, RECT* area) override;
  // Re-reads both rectangles and returns the client rectangle.
  RECT GetClientArea() override;
  // The desktop's client rectangle; all zero (debug line) on failure.
  RECT GetDesktopArea() override;
  uint32_t& WindowStyle() override { return windowStyle; }
  uint32_t& Icon() override { return iconId; }
  uint32_t& Menu() override { return menuId; }
  uint32_t& ExitCode() override { return exitCode; }
  // The pointer relative to the window's outer corner (caption included).
  void GetMousePos(int& x, int& y) override;
  // Puts the pointer at (window left + x, window top + y).
  void SetMousePos(int x, int y) override;
  // While the window has the focus: puts the pointer at the client area's
  // centre measured from the outer corner, then shows or hides the system
  // pointer as the running application asks.
  void CentreMouse() override;
  // The key table's character; 0 outside 0 to 39.
  char ScanCodeToASCII(int code) override;
  // The chosen file, or empty when the dialog is cancelled.
  MvStringT<char> GetOpenFileName(const char* filter) override;
  // Runs the modal dialog of that resource; its result is not used.
  void DoDialog(int resource, void* procedure) override;

  bool HasFocus() const { return hasFocus; }
  // The cached rectangles (as last read; see GetClientArea).
  const RECT& ClientRect() const { return clientRect; }
  const RECT& WindowRect() const { return windowRect; }

protected:
  // The window rectangle becomes 0, 0, [Display] WindowWidth and
  // WindowHeight grown for the window style, and for a menu bar when the
  // window has a menu, so that the client area is the configured size; the
  // rectangles are fresh afterwards.
  void SetWindowByStyleAndClient(bool hasMenu);
  // Reads both rectangles from the system when they are stale.
  void RefreshRects();
  // Reads both rectangles from the system.
  void ReadRects();

  uint32_t windowStyle;
  uint32_t iconId;
  uint32_t menuId;
  uint32_t exitCode;
  bool rectsStale;
  RECT clientRect;
  RECT windowRect;
  TDArray<char> keyTable;
};
