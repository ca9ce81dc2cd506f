// A player's input sent to the X server as one write: key presses and
// releases, button presses and releases and relative pointer movements,
// through the XTEST extension (which every X.Org server has). The server
// reads such a batch at once and passes its events on together, however
// late a busy machine lets it run: a key pressed and let go in one batch
// reaches the program as a tap, never as a key held down for as long as
// the server was kept waiting between the two.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace mvtest {

class FakeInput {
public:
  struct Event {
    enum Kind { kKeyDown, kKeyUp, kButtonDown, kButtonUp, kMove } kind;
    std::string key;  // a key's name, as xdotool names it ("Escape", "p", "alt")
    int button = 0;
    int dx = 0, dy = 0;  // a movement, in pointer units
  };

  FakeInput() = default;
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;
  ~FakeInput();

  // Connects to the display; false when it cannot be reached or its
  // server has no XTEST.
  bool Open(const std::string& displayName);

  // A tap of keys joined by "+" ("Escape", "alt+Return"): each pressed in
  // order, then let go in the reverse order.
  static std::vector<Event> Tap(const std::string& keys);

  // Sends the events in one write and waits until the server has carried
  // them out; false when a key has no name the server knows (nothing is
  // sent then) or the display is not open.
  bool Send(const std::vector<Event>& events);

private:
  Display* display_ = nullptr;
  int opcode_ = 0;
};

}  // namespace mvtest
