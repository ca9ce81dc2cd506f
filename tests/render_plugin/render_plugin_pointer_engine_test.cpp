// The mouse as the game reads it, with the real engine and the DxRender
// plug-in, headless: the engine centres the pointer every frame and
// measures its offset, so a move of the mouse must read as that move, in a
// window and in full screen (where the picture is scaled to the screen),
// and a click must land on the control under the game's cursor.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/MvActor.h"
#include "engine/MvController.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/engine_test_support.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIControl.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "render_plugin/render_plugin_engine_support.h"

// The front end's way with a click, as its menu controller does it: the
// click goes to the on-screen controls at the cursor's place.
class PointerTestCtrl : public MvSlideCameraCtrl {
  MV_DECLARE_SPAWNABLE(PointerTestCtrl, MvSlideCameraCtrl)

  void LeftClick() override {
    MvSlideCameraCtrl::LeftClick();
    MvApplication* app = Engine().App();
    MvRenderBase* render = Engine().Render();
    if (!app || !render || !Engine().GUI() || !app->IsA(MvGame::Type)) return;
    MvHUD* hud = static_cast<MvGame*>(app)->GetHUD();
    MvCursor* cursor = hud ? hud->GetCursor(-1) : nullptr;
    if (!cursor) return;
    const MvVector hot = cursor->GetClickPoint();
    Engine().GUI()->LeftClick((hot.x + cursor->CursorScreenX()) / static_cast<float>(render->GetWidth()),
                              (hot.y + cursor->CursorScreenY()) / static_cast<float>(render->GetHeight()));
  }
};
MV_IMPLEMENT_SPAWNABLE(PointerTestCtrl, MvSlideCameraCtrl)

// A game with the engine's heads-up display and the clicking controller.
class PointerTestGame : public MvGame {
  MV_DECLARE_SPAWNABLE(PointerTestGame, MvGame)

  bool Init() override {
    MvGame::Init();
    Camera().SetControllerType(MvStringT<char>("PointerTestCtrl"));
    return true;
  }
};
MV_IMPLEMENT_SPAWNABLE(PointerTestGame, MvGame)

namespace {

using namespace enginetest;
using namespace renderenginetest;

// A control that remembers the clicks that reached it.
class Target : public MvUIControl {
public:
  Target(float x, float y, float w, float h) {
    Init();
    SetArea(x, y, w, h);
    SetID(MvStringT<char>("target"));
  }
  bool ControlLeftClicked(const MvStringT<char>&) override {
    ++clicks;
    return true;
  }
  int clicks = 0;
};

class PointerEngine : public ::testing::Test {
protected:
  // The window 800 x 600; full screen at the given size.
  void Stage(int screenWidth, int screenHeight) {
    TestConfig config;
    config.renderDevice = "DxRender";
    std::string text = config.Text();
    const std::string screen = "ScreenWidth=1024\nScreenHeight=768\n";
    text.replace(text.find(screen), screen.size(),
                 "ScreenWidth=" + std::to_string(screenWidth) + "\nScreenHeight=" + std::to_string(screenHeight) + "\n");
    StagedTree::WriteFile(tree.ConfigPath(), text);
    StagedTree::Copy(MV_DXRENDER_PLUGIN, tree.Plugins() / "DxRender.so");
  }
  StagedTree tree;
};

// One drawn frame, so that the screen shows the picture.
void DrawFrame() {
  PumpMessages();
  DrawAndShow(Engine().App());
}

// The pointer's offset from the centre, as the engine's controllers read
// it after centring it.
void Offset(int& dx, int& dy) {
  MvWindowBase* window = Engine().OSGUI();
  int x = 0;
  int y = 0;
  window->GetMousePos(x, y);
  const RECT area = window->GetClientArea();
  dx = x - (area.right - area.left) / 2;
  dy = y - (area.bottom - area.top) / 2;
}

void GoFullScreen() {
  ASSERT_NO_FATAL_FAILURE(PressAltEnter());
  ASSERT_FALSE(Engine().Render()->Windowed());
}

MvGame* StartGame(const StagedTree& tree) {
  EXPECT_TRUE(StartEngine(tree));
  MvObject* object = Engine().Spawn("PointerTestGame");
  MvGame* game = object ? static_cast<MvGame*>(object->SafeCast(&MvGame::Type)) : nullptr;
  EXPECT_NE(game, nullptr);
  if (!game) return nullptr;
  EXPECT_TRUE(Engine().SetApp(game));
  EXPECT_TRUE(static_cast<MvW32WindowMgr*>(Engine().OSGUI())->HasFocus());
  return game;
}

TEST_F(PointerEngine, AOnePixelMoveReadsAsOnePixelInAWindowAndInFullScreen) {
  Stage(1024, 768);  // the screen's own size: one screen pixel is one picture pixel
  ASSERT_EQ(RunInChild([&] {
              MvGame* game = StartGame(tree);
              ASSERT_NE(game, nullptr);
              DrawFrame();
              for (bool fullScreen : {false, true}) {
                SCOPED_TRACE(fullScreen ? "full screen" : "window");
                if (fullScreen) {
                  GoFullScreen();
                  DrawFrame();
                }
                // The game hides the system pointer and centres it.
                Engine().OSGUI()->CentreMouse();
                int dx = 99;
                int dy = 99;
                Offset(dx, dy);
                EXPECT_EQ(dx, 0);
                EXPECT_EQ(dy, 0);
                // The mouse moves one pixel right; SDL reports where the
                // real pointer is, which is nowhere near the centre.
                ASSERT_TRUE(w32InjectMouseMotion(GameWindowHandle(), 3, 4, 1, 0));
                Offset(dx, dy);
                EXPECT_EQ(dx, 1);
                EXPECT_EQ(dy, 0);
                Engine().OSGUI()->CentreMouse();
                ASSERT_TRUE(w32InjectMouseMotion(GameWindowHandle(), 700, 500, 0, -1));
                Offset(dx, dy);
                EXPECT_EQ(dx, 0);
                EXPECT_EQ(dy, -1);
              }
              Engine().Exit();
            }),
            0);
}

TEST_F(PointerEngine, InFullScreenAClickLandsOnTheControlUnderTheCursor) {
  Stage(800, 600);  // a picture smaller than the screen: scaled up to it
  ASSERT_EQ(RunInChild([&] {
              MvGame* game = StartGame(tree);
              ASSERT_NE(game, nullptr);
              MvHUD* hud = game->GetHUD();
              ASSERT_NE(hud, nullptr);
              ASSERT_GE(hud->AddCursor(MvStringT<char>("Textures\\cursor.tga"), 0.0f, 0.0f), 0);
              hud->SetCursor(0);
              MvCursor* cursor = hud->GetCursor(-1);
              ASSERT_NE(cursor, nullptr);
              MvController* controller = game->Camera().GetController();
              ASSERT_NE(controller, nullptr);
              // The control: 560 to 600 across and 270 to 330 down on the
              // 800 x 600 picture.
              Target* target = new Target(0.70f, 0.45f, 0.05f, 0.10f);
              Engine().GUI()->AddControl(target);

              GoFullScreen();
              DrawFrame();
              MvRenderBase* render = Engine().Render();
              ASSERT_EQ(render->GetWidth(), 800u);
              ASSERT_EQ(render->GetHeight(), 600u);
              int screenWidth = 0;
              int screenHeight = 0;
              {
                RECT desktop = {};
                ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
                screenWidth = desktop.right;
                screenHeight = desktop.bottom;
              }
              cursor->Centre();  // (400, 300)
              Engine().OSGUI()->CentreMouse();

              // The player sees the cursor and moves the mouse until it is
              // over the control: 180 picture pixels at the cursor speed of
              // 50 (1.745 picture pixels per pixel read) are 103 pixels of
              // the picture, which the screen shows 103 x screen / 800 wide.
              const int screenMove = 103 * screenWidth / 800 + 1;
              ASSERT_TRUE(w32InjectMouseMotion(GameWindowHandle(), screenWidth / 2 + screenMove, screenHeight / 2, screenMove, 0));
              PumpMessages();
              controller->ProcessInput(0.02f);
              const float x = cursor->CursorScreenX();
              const float y = cursor->CursorScreenY();
              EXPECT_GT(x, 560.0f);
              EXPECT_LT(x, 600.0f);
              EXPECT_FLOAT_EQ(y, 300.0f);

              // The click where the real pointer is.
              ASSERT_TRUE(w32InjectMouseButton(GameWindowHandle(), VK_LBUTTON, true, screenWidth / 2 + screenMove, screenHeight / 2));
              ASSERT_TRUE(w32InjectMouseButton(GameWindowHandle(), VK_LBUTTON, false, screenWidth / 2 + screenMove, screenHeight / 2));
              PumpMessages();
              EXPECT_EQ(target->clicks, 1);
              Engine().Exit();
            }),
            0);
}

}  // namespace
