// How the control classes reach the engine's devices. Controls can be
// destroyed during process teardown (static objects, the engine's own
// destruction), so the engine is asked only while it is alive.
#pragma once

#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"

class MvCursor;
class MvEffectorMgr;
class MvFontMgr;

// The user-interface manager; null without one.
inline MvGUI* UIManager() { return EngineAlive() ? Engine().GUI() : nullptr; }

// The render device; null without one.
inline MvRenderBase* UIRender() { return EngineAlive() ? Engine().Render() : nullptr; }

// The render device's effector manager; null without a device or manager.
inline MvEffectorMgr* UIEffectors() {
  MvRenderBase* render = UIRender();
  return render ? render->FXMgr() : nullptr;
}

// The render device's font manager; null without a device or manager.
inline MvFontMgr* UIFonts() {
  MvRenderBase* render = UIRender();
  return render ? render->FontMgr() : nullptr;
}

// The current cursor of the running game's heads-up display; null when the
// application is not a game, has no display or no current cursor.
MvCursor* UIGameCursor();
