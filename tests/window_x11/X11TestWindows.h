// What the window stand-in's X11 tests share: a private Xvfb that SDL's
// X11 driver runs on for the whole program (its video starts once), the
// class their windows are made of, and the message pump.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"
#include "playthrough_x11/X11Session.h"

namespace mvtest {

// Starts the server (one 1024x768 screen, with the extra options given),
// makes it SDL's display and registers the window class className with
// procedure. Empty when all went well; otherwise why the tests are skipped.
inline std::string StartDisplayForWindows(std::unique_ptr<VirtualDisplay>& server,
                                          const std::vector<std::string>& serverOptions, const char* className,
                                          WNDPROC procedure) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) return "Xvfb is not on PATH (Debian package xvfb)";
  server = std::make_unique<VirtualDisplay>();
  if (!server->Start(xvfb, "1024x768x24", std::string(), 15000, serverOptions)) {
    return "Xvfb did not start: " + server->Error();
  }
  setenv("DISPLAY", server->Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = className;
  if (RegisterClassExA(&windowClass) == 0) return "the window class could not be registered";
  return std::string();
}

// Dispatches every message waiting.
inline void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace mvtest
