// Whether a window manager runs that takes a window to full screen. On X11
// a window asks the window manager for full screen by a message (EWMH,
// _NET_WM_STATE_FULLSCREEN); on an X server without a window manager nobody
// acts on it and the window keeps its size. A window manager that follows
// EWMH names its check window on the root window (_NET_SUPPORTING_WM_CHECK,
// which names itself again) and lists the states it supports there
// (_NET_SUPPORTED).
// The stand-in's own header first: Xlib's macros (None, Bool, Status) must
// not reach it.
#include "platform/win32/win32_window_state.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window named by a window-valued property; None when there is none.
Window windowProperty(Display* display, Window window, const char* name) {
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return None;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  Window value = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return value;
}

// Whether the window is a live child of the root (a check window left
// behind by a window manager that has ended is gone). Asking the tree
// raises no error for a window that no longer exists, unlike asking the
// window itself.
bool childOfRoot(Display* display, Window root, Window window) {
  Window rootReturn = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) found = children[i] == window;
  if (children != nullptr) XFree(children);
  return found;
}

bool atomListed(Display* display, Window window, const char* listName, const char* atomName) {
  const Atom list = XInternAtom(display, listName, True);
  const Atom wanted = XInternAtom(display, atomName, True);
  if (list == None || wanted == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, window, list, 0, 4096, False, XA_ATOM, &type, &format, &count, &remaining,
                         &data) == Success &&
      type == XA_ATOM && format == 32 && data != nullptr) {
    const unsigned long* atoms = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

bool w32WindowManagerDoesFullScreen(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || SDL_strcmp(driver, "x11") != 0) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  const Window check = windowProperty(display, root, "_NET_SUPPORTING_WM_CHECK");
  if (check == None || !childOfRoot(display, root, check) ||
      windowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") != check) {
    return false;
  }
  return atomListed(display, root, "_NET_SUPPORTED", "_NET_WM_STATE_FULLSCREEN");
}
