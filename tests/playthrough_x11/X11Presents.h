// How many frames a program has shown in its window, as the X server tells
// any client that asks: its damage reports (the DAMAGE extension, which
// every X.Org server has) say each time a window's content is drawn into.
// A program that draws each frame with one put of its picture into the
// window has shown as many frames as there were drawings.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace mvtest {

class PresentCounter {
public:
  PresentCounter() = default;
  PresentCounter(const PresentCounter&) = delete;
  PresentCounter& operator=(const PresentCounter&) = delete;
  ~PresentCounter();

  // Connects to the display; false when it cannot be reached or its
  // server does not report damage.
  bool Open(const std::string& displayName);

  // Counts the drawings into this window from now on, instead of those
  // into the window watched before. A window found anew is watched anew
  // even when it has the same id: a new program's window can.
  void Watch(unsigned long window);

  // How many times the windows watched here have been drawn into since
  // the first was: every report the server has sent until now.
  long Presents();

private:
  void SendDamageRequest(int kind, unsigned long damage, unsigned long window);

  Display* display_ = nullptr;
  int opcode_ = 0;
  int eventBase_ = 0;
  unsigned long damage_ = 0;
};

}  // namespace mvtest
