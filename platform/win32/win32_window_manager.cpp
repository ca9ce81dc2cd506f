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

#include <algorithm>
#include <vector>

namespace {

// The 32-bit items of the window's property (Xlib hands them back as
// longs), at most `most` of them; none when the window lacks the property
// or it has another type or format.
std::vector<unsigned long> property32(Display* display, Window window, Atom property, Atom type, long most) {
  std::vector<unsigned long> items;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format, &count, &remaining,
                         &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

// The window named by a window-valued property; None when there is none.
Window windowProperty(Display* display, Window window, const char* name) {
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return None;
  const std::vector<unsigned long> items = property32(display, window, property, XA_WINDOW, 1);
  return items.size() == 1 ? static_cast<Window>(items[0]) : None;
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
  const std::vector<unsigned long> atoms = property32(display, window, list, XA_ATOM, 4096);
  return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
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
