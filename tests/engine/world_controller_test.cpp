// Controllers: pointer and key input turned into camera and cursor
// movement, one ProcessInput per frame. The pointer is moved through the
// engine's window manager on the headless video driver, keys are injected
// as the platform layer receives them, and the recording render device
// gives the screen size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "containers/TempLogFixture.h"
#include "core/mvRuntime.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvController.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"
#include "engine/ui/MvHUD.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"

namespace worldtest {
namespace {

const double kPi = 3.14159265358979;

// A game whose heads-up display the test provides (and owns).
class WorldGame : public MvGame {
public:
  void UseHUD(MvHUD* display) { hud = display; }
};

// Keeps the process's exit flag as it was: the fixture's window manager
// runs the engine's window procedure, whose WM_DESTROY would otherwise ask
// the whole engine to exit when the window goes at the fixture's end, and
// every later engine start in this process would then fail. Declared
// before the window, so it is destroyed after it.
class KeepExitFlag {
public:
  KeepExitFlag() : before(GExit) { GExit = false; }
  ~KeepExitFlag() { GExit = before; }
  KeepExitFlag(const KeepExitFlag&) = delete;
  KeepExitFlag& operator=(const KeepExitFlag&) = delete;

private:
  bool before;
};

class WorldControllers : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    configBefore = Engine().GetConfig();
    cache.SetInteger("App", "MouseSpeedX", 50);
    cache.SetInteger("App", "MouseSpeedY", 50);
    Engine().SetConfig(&cache);
    ASSERT_TRUE(device.Init());
    ASSERT_TRUE(window.Init());
    window.SetFocus(true);
    const RECT area = window.GetClientArea();
    centreX = (area.right - area.left) / 2;
    centreY = (area.bottom - area.top) / 2;
    PointerAt(0, 0);
  }
  void TearDown() override {
    for (const char* key : {"P", "O", ".", ","}) w32InjectKey(window.GetHandle(), key, false);
    Engine().SetConfig(configBefore);
    // The window is destroyed after this, with its WM_DESTROY: exit is
    // marked as requested, so the engine's exit does not run for it.
    GExit = true;
    TempLogFixture::TearDown();
  }

  // Puts the pointer at this offset from the window's centre.
  void PointerAt(int dx, int dy) { window.SetMousePos(centreX + dx, centreY + dy); }
  // A key event and the message pump of the frame that takes it.
  void Key(const char* name, bool down) {
    ASSERT_TRUE(w32InjectKey(window.GetHandle(), name, down));
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  bool PointerCentred() {
    int x = 0;
    int y = 0;
    window.GetMousePos(x, y);
    return x == centreX && y == centreY;
  }

  KeepExitFlag keepExit;
  MvConfigCache* configBefore = nullptr;
  MvConfigCache cache;
  mvtest::RecordingRenderDevice device{1024, 768};
  mvtest::ScopedEngineRender useDevice{&device};
  MvW32WindowMgr window;
  ScopedEngineSlot<MvW32WindowMgr> useWindow{WorldEngineSlots::WindowSlot(), &window};
  RecordingAudio audio;
  ScopedEngineSlot<MvAudioMgrBase> useAudio{WorldEngineSlots::AudioSlot(), &audio};
  int centreX = 0;
  int centreY = 0;
};

TEST_F(WorldControllers, MouseLookTurnsFourDegreesPerPixelSecondAndRecentres) {
  struct Case {
    const char* what;
    int dx, dy;
    MvVector x, y, z;
  };
  const float s = static_cast<float>(std::sin(20.0 * kPi / 180.0));
  const float c = static_cast<float>(std::cos(20.0 * kPi / 180.0));
  const Case cases[] = {
      {"centred", 0, 0, MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1)},
      {"right", 10, 0, MvVector(c, 0, -s), MvVector(0, 1, 0), MvVector(s, 0, c)},
      {"down", 0, 10, MvVector(1, 0, 0), MvVector(0, c, s), MvVector(0, -s, c)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MvController controller;
    ASSERT_TRUE(controller.Init());
    MvGameObj subject;
    controller.Possess(&subject);
    PointerAt(k.dx, k.dy);
    controller.ProcessInput(0.5f);
    EXPECT_EQ(k.x, subject.GetCoords().xAxis);
    EXPECT_EQ(k.y, subject.GetCoords().yAxis);
    EXPECT_EQ(k.z, subject.GetCoords().zAxis);
    EXPECT_TRUE(PointerCentred());
    // The next frame without movement turns nothing more.
    controller.ProcessInput(0.5f);
    EXPECT_EQ(k.z, subject.GetCoords().zAxis);
  }
}

TEST_F(WorldControllers, ButtonsCountTheHoldAndPlayTheClickSound) {
  MvController controller;
  ASSERT_TRUE(controller.Init());
  controller.LeftMouseDown();
  controller.ProcessInput(0.25f);
  controller.ProcessInput(0.25f);
  EXPECT_FLOAT_EQ(0.5f, controller.GetHoldTime());
  controller.LeftClick();
  EXPECT_TRUE(controller.GetLeftClicked());
  EXPECT_FALSE(controller.GetLeftHeld());
  controller.ProcessInput(0.25f);
  EXPECT_FLOAT_EQ(0.5f, controller.GetHoldTime());
  controller.RightClick();
  EXPECT_TRUE(controller.GetRightClicked());
  // Both clicks play the left-click sound, the silent id 0, unpositioned.
  ASSERT_EQ(2u, audio.plays.size());
  for (const RecordingAudio::Play& play : audio.plays) {
    EXPECT_EQ(0, play.id);
    EXPECT_FALSE(play.positioned);
  }
}

TEST_F(WorldControllers, PAndOChangeTheCameraFieldOfViewEachFrame) {
  MvCamera camera;
  camera.SetControllerType("MvCameraCtrl");
  MvController* controller = camera.GetController();
  ASSERT_NE(nullptr, controller);

  Key("P", true);
  for (int frame = 0; frame < 10; ++frame) controller->ProcessInput(0.01f);
  EXPECT_FLOAT_EQ(150.0f, camera.FOV());
  Key("O", true);
  controller->ProcessInput(0.01f);
  EXPECT_FLOAT_EQ(150.0f, camera.FOV());
  Key("P", false);
  for (int frame = 0; frame < 3; ++frame) controller->ProcessInput(0.01f);
  EXPECT_FLOAT_EQ(135.0f, camera.FOV());
  Key("O", false);

  MvGameObj notACamera;
  controller->Possess(&notACamera);
  GIsDebug = true;
  controller->ProcessInput(0.01f);
  EXPECT_EQ("WARNING: MvCameraCtrl attached to non-camera entity", LogLines().back());
}

TEST_F(WorldControllers, TheSlideControllerStepsTheVolumeAndIgnoresTheViewKeys) {
  MvCamera camera;
  camera.SetControllerType("MvSlideCameraCtrl");
  MvController* controller = camera.GetController();
  ASSERT_NE(nullptr, controller);

  Key("P", true);
  controller->ProcessInput(0.01f);
  Key("P", false);
  EXPECT_FLOAT_EQ(100.0f, camera.FOV());

  Key(".", true);
  controller->ProcessInput(0.01f);
  Key(",", true);
  controller->ProcessInput(0.01f);  // "." wins
  Key(".", false);
  controller->ProcessInput(0.01f);
  Key(",", false);
  controller->ProcessInput(0.01f);
  EXPECT_EQ(2, audio.volumeUps);
  EXPECT_EQ(1, audio.volumeDowns);
}

class WorldSlideCursor : public WorldControllers {
protected:
  void SetUp() override {
    WorldControllers::SetUp();
    ASSERT_GE(hud.AddCursor("Textures\\cursor.tga", 0.0f, 0.0f), 0);
    hud.SetCursor(0);
    cursor = hud.GetCursor(-1);
    ASSERT_NE(nullptr, cursor);
    game.UseHUD(&hud);
    camera.SetControllerType("MvSlideCameraCtrl");
    controller = camera.GetController();
    ASSERT_NE(nullptr, controller);
  }

  void Place(float x, float y) {
    cursor->CursorScreenX() = x;
    cursor->CursorScreenY() = y;
  }

  MvHUD hud;
  WorldGame game;
  mvtest::ScopedEngineApp useGame{&game};
  MvCamera camera;
  MvCursor* cursor = nullptr;
  MvController* controller = nullptr;
};

TEST_F(WorldSlideCursor, ThePointerOffsetMovesTheCursorByTheSpeedScale) {
  struct Case {
    int dx, dy;
    float x, y;
  };
  // 10 pixels at speed 50 on a 1024 x 768 device: 10 x 50 x 960 / 27500
  // across, scaled by 768 / 1024 down.
  const float across = 10.0f * 50.0f * 960.0f / 27500.0f;
  const Case cases[] = {
      {0, 0, 500.0f, 400.0f},
      {10, 0, 500.0f + across, 400.0f},
      {0, 10, 500.0f, 400.0f + across * 0.75f},
      {-10, -10, 500.0f - across, 400.0f - across * 0.75f},
  };
  for (const Case& c : cases) {
    Place(500.0f, 400.0f);
    PointerAt(c.dx, c.dy);
    controller->ProcessInput(0.02f);
    EXPECT_NEAR(c.x, cursor->CursorScreenX(), 0.01f);
    EXPECT_NEAR(c.y, cursor->CursorScreenY(), 0.01f);
    EXPECT_TRUE(PointerCentred());
    EXPECT_EQ(MvVector(0, 0, 0), camera.Location());  // no edge touched
    EXPECT_EQ(MvVector(0, 0, 1), camera.GetCoords().zAxis);  // no mouse-look
  }
}

TEST_F(WorldSlideCursor, TouchingAnEdgePinsTheCursorAndScrollsTheCamera) {
  const float dt = 0.02f;
  const float step = 1024.0f * dt * 1.5f;
  struct Case {
    const char* edge;
    float startX, startY;
    int dx, dy;
    float pinnedX, pinnedY;
    MvVector scroll;
  };
  const Case cases[] = {
      {"top", 500, 5, 0, -20, 500, 0, MvVector(step, 0, step)},
      {"bottom", 500, 760, 0, 20, 500, 768, MvVector(-step, 0, -step)},
      {"left", 5, 400, -20, 0, 0, 400, MvVector(-step, 0, step)},
      {"right", 1020, 400, 20, 0, 1024, 400, MvVector(step, 0, -step)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    camera.Location() = MvVector(0, 7, 0);
    Place(c.startX, c.startY);
    PointerAt(c.dx, c.dy);
    controller->ProcessInput(dt);
    EXPECT_FLOAT_EQ(c.pinnedX, cursor->CursorScreenX());
    EXPECT_FLOAT_EQ(c.pinnedY, cursor->CursorScreenY());
    EXPECT_EQ(MvVector(0, 7, 0) + c.scroll, camera.Location());
    // Pinned at the edge, the next frame scrolls again without movement.
    controller->ProcessInput(dt);
    EXPECT_FLOAT_EQ(c.pinnedX, cursor->CursorScreenX());
    EXPECT_FLOAT_EQ(c.pinnedY, cursor->CursorScreenY());
    EXPECT_EQ(MvVector(0, 7, 0) + c.scroll * 2.0f, camera.Location());
  }
}

TEST_F(WorldSlideCursor, AnEmptySurfaceLeavesTheCursorAndALostPositionIsCentred) {
  device.SetSize(0, 0);
  Place(500.0f, 0.0f);
  PointerAt(10, -10);
  controller->ProcessInput(0.02f);
  EXPECT_FLOAT_EQ(500.0f, cursor->CursorScreenX());
  EXPECT_FLOAT_EQ(0.0f, cursor->CursorScreenY());
  EXPECT_EQ(MvVector(0, 0, 0), camera.Location());

  device.SetSize(1024, 768);
  Place(std::numeric_limits<float>::quiet_NaN(), 300.0f);
  PointerAt(0, 0);
  controller->ProcessInput(0.02f);
  EXPECT_FLOAT_EQ(512.0f, cursor->CursorScreenX());
  EXPECT_FLOAT_EQ(384.0f, cursor->CursorScreenY());
}

}  // namespace
}  // namespace worldtest
