#include "X11Presents.h"

// The damage requests are sent with Xlib's own request helpers: the
// protocol's headers come with the X development files, a client library
// for the extension does not. Kept in this file: Xlib's internal header
// defines macros (min, max, Data) that other code must not see.
#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>
#include <X11/extensions/damagewire.h>

#include <map>

namespace mvtest {

namespace {

// The reports counted for each open display.
std::map<Display*, long>& Counters() {
  static std::map<Display*, long> counters;
  return counters;
}

// A drawing into the window is reported as one or more rectangles; all but
// the last carry the "more" flag, so that each drawing counts once. The
// reports are counted as they arrive and not queued as events.
Bool CountReport(Display* display, XEvent*, xEvent* wire) {
  const auto* report = reinterpret_cast<const xDamageNotifyEvent*>(wire);
  if ((report->level & DamageNotifyMore) == 0) ++Counters()[display];
  return False;
}

}  // namespace

PresentCounter::~PresentCounter() {
  if (!display_) return;
  Counters().erase(display_);
  XCloseDisplay(display_);
}

bool PresentCounter::Open(const std::string& displayName) {
  display_ = XOpenDisplay(displayName.c_str());
  if (!display_) return false;
  int errorBase = 0;
  if (!XQueryExtension(display_, DAMAGE_NAME, &opcode_, &eventBase_, &errorBase)) return false;
  // The server takes damage requests from a client only once it has said
  // which version of the extension it speaks.
  Display* dpy = display_;  // the name the request macros use
  LockDisplay(dpy);
  xDamageQueryVersionReq* request = nullptr;
  GetReq(DamageQueryVersion, request);
  request->reqType = static_cast<CARD8>(opcode_);
  request->damageReqType = X_DamageQueryVersion;
  request->majorVersion = DAMAGE_MAJOR;
  request->minorVersion = DAMAGE_MINOR;
  xDamageQueryVersionReply reply{};
  const bool answered = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue) != 0;
  UnlockDisplay(dpy);
  SyncHandle();
  if (!answered || reply.majorVersion < 1) return false;
  Counters()[display_] = 0;
  XESetWireToEvent(display_, eventBase_ + XDamageNotify, &CountReport);
  return true;
}

void PresentCounter::Watch(unsigned long window) {
  if (!display_ || eventBase_ == 0 || window == 0) return;
  // The record of a window that is gone has gone with it: destroying it
  // again is an error the process's X error handler notes.
  if (damage_ != 0) SendDamageRequest(X_DamageDestroy, damage_, 0);
  damage_ = XAllocID(display_);
  SendDamageRequest(X_DamageCreate, damage_, window);
}

long PresentCounter::Presents() {
  if (!display_ || eventBase_ == 0) return 0;
  XSync(display_, False);
  return Counters()[display_];
}

// Creates a damage record of a window that reports every drawing as it
// happens, or destroys one.
void PresentCounter::SendDamageRequest(int kind, unsigned long damage, unsigned long window) {
  Display* dpy = display_;
  LockDisplay(dpy);
  if (kind == X_DamageCreate) {
    xDamageCreateReq* request = nullptr;
    GetReq(DamageCreate, request);
    request->reqType = static_cast<CARD8>(opcode_);
    request->damageReqType = X_DamageCreate;
    request->damage = static_cast<CARD32>(damage);
    request->drawable = static_cast<CARD32>(window);
    request->level = XDamageReportRawRectangles;
  } else {
    xDamageDestroyReq* request = nullptr;
    GetReq(DamageDestroy, request);
    request->reqType = static_cast<CARD8>(opcode_);
    request->damageReqType = X_DamageDestroy;
    request->damage = static_cast<CARD32>(damage);
  }
  UnlockDisplay(dpy);
  SyncHandle();
}

}  // namespace mvtest
