#include "X11Input.h"

// The requests are made with Xlib's own request helpers: the protocol's
// headers come with the X development files, a client library for the
// extension does not. Kept in this file: Xlib's internal header defines
// macros (min, max, Data) that other code must not see.
#include <X11/Xlibint.h>
#include <X11/extensions/xtestconst.h>
#include <X11/extensions/xtestproto.h>

namespace mvtest {

namespace {

// The key's symbol name for the names xdotool gives the modifiers.
std::string KeysymName(const std::string& key) {
  if (key == "alt") return "Alt_L";
  if (key == "shift") return "Shift_L";
  if (key == "ctrl") return "Control_L";
  return key;
}

}  // namespace

FakeInput::~FakeInput() {
  if (display_) XCloseDisplay(display_);
}

bool FakeInput::Open(const std::string& displayName) {
  display_ = XOpenDisplay(displayName.c_str());
  if (!display_) return false;
  int eventBase = 0;
  int errorBase = 0;
  return XQueryExtension(display_, XTestExtensionName, &opcode_, &eventBase, &errorBase) != 0;
}

std::vector<FakeInput::Event> FakeInput::Tap(const std::string& keys) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t plus = keys.find('+', start);
    names.push_back(keys.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  std::vector<Event> events;
  for (const std::string& name : names) events.push_back(Event{Event::kKeyDown, name});
  for (auto name = names.rbegin(); name != names.rend(); ++name) events.push_back(Event{Event::kKeyUp, *name});
  return events;
}

bool FakeInput::Send(const std::vector<Event>& events) {
  if (!display_ || opcode_ == 0) return false;
  std::vector<unsigned> keycodes;
  for (const Event& event : events) {
    if (event.kind != Event::kKeyDown && event.kind != Event::kKeyUp) {
      keycodes.push_back(0);
      continue;
    }
    const KeySym symbol = XStringToKeysym(KeysymName(event.key).c_str());
    const unsigned keycode = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
    if (keycode == 0) return false;
    keycodes.push_back(keycode);
  }
  Display* dpy = display_;  // the name the request macros use
  LockDisplay(dpy);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    xXTestFakeInputReq* request = nullptr;
    GetReq(XTestFakeInput, request);
    request->reqType = static_cast<CARD8>(opcode_);
    request->xtReqType = X_XTestFakeInput;
    request->time = CurrentTime;  // no delay
    request->root = None;
    request->rootX = 0;
    request->rootY = 0;
    request->deviceid = 0;
    switch (event.kind) {
      case Event::kKeyDown:
      case Event::kKeyUp:
        request->type = event.kind == Event::kKeyDown ? KeyPress : KeyRelease;
        request->detail = static_cast<BYTE>(keycodes[i]);
        break;
      case Event::kButtonDown:
      case Event::kButtonUp:
        request->type = event.kind == Event::kButtonDown ? ButtonPress : ButtonRelease;
        request->detail = static_cast<BYTE>(event.button);
        break;
      case Event::kMove:
        request->type = MotionNotify;
        request->detail = True;  // relative to where the pointer is
        request->rootX = static_cast<INT16>(event.dx);
        request->rootY = static_cast<INT16>(event.dy);
        break;
    }
  }
  UnlockDisplay(dpy);
  SyncHandle();
  // One write, then the server's answer once it has carried all of it out.
  XSync(display_, False);
  return true;
}

}  // namespace mvtest
