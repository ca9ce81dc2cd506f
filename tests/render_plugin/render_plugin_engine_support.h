// What the engine tests of the render plug-in share: the game window, its
// messages, Alt+Enter and a drawn and shown frame.
#pragma once

#include <gtest/gtest.h>

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/render/MvRenderBase.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"

namespace renderenginetest {

// The engine's window; null before it has one.
inline HWND GameWindowHandle() { return Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr; }

// Dispatches every waiting window message (a quit is left to the test).
inline void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageA(&message);
  }
}

// Alt+Enter pressed and let go, each seen by the engine's key poll after
// the frame's message pump, as the host runs them.
inline void PressAltEnter() {
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Left Alt", true));
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Return", true));
  PumpMessages();
  Engine().ProcessGlobalUserInput();
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Return", false));
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Left Alt", false));
  PumpMessages();
  Engine().ProcessGlobalUserInput();
}

// The application drawn and the picture shown, each step succeeding.
inline void DrawAndShow(MvApplication* app) {
  MvRenderBase* render = Engine().Render();
  ASSERT_NE(render, nullptr);
  EXPECT_GE(render->PreRender(PRCF_ClearAll), 0);
  app->Draw(render);
  EXPECT_GE(render->EndRender(), 0);
}

}  // namespace renderenginetest
