// The game's heads-up display (its cursors and colour) and the type records
// of the front-end classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui_render_fixture.h"
#include "frontend/frontend_test_support.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNGameState.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNActor.h"

namespace fronttest {
namespace {

using enginetest::RunInChild;

// The game's cursor class comes with the cursor code; until then the test
// stands in for it.
class StandInCursor : public MvCursor {};
// The object created for the name "MvKRNCursor"; the caller owns it and deletes it.
MvObject* NewStandInCursor() { return new StandInCursor(); }

// Registers the cursor class only when spawning by that name fails. A successful spawn shows the
// name is already registered, so the probe object is deleted and nothing is added.
void RegisterCursorClass() {
  MvObject* existing = ClassRegistry().Spawn("MvKRNCursor");
  if (existing) {
    delete existing;
    return;
  }
  // The entry starts zeroed, and snprintf is bounded by the name field's size, so the name always
  // ends in a terminator.
  _factoryentry entry{};
  std::snprintf(entry.name, sizeof entry.name, "MvKRNCursor");
  entry.create = &NewStandInCursor;
  ASSERT_TRUE(ClassRegistry().RegisterClass(&entry));
}

// The fixture provides the render device, named device, whose effect manager and width the cursor
// checks read.
class GameHudTest : public uitest::UiFixture {};

TEST_F(GameHudTest, InitLoadsTheFourCursorsWithTheirOwnEffects) {
  RegisterCursorClass();
  std::unique_ptr<MvKRNHUD> hud(Engine().Spawn<MvKRNHUD>("MvKRNHUD"));
  ASSERT_NE(hud, nullptr);
  // The colour is set to an odd value first, so the check below shows that Init itself resets it
  // to opaque white.
  MvKRNHUD::mHUDColour = MvARGB(1, 2, 3, 4);
  EXPECT_TRUE(hud->Init());
  EXPECT_EQ(MvKRNHUD::mHUDColour.GetDWORD(), MvARGB(255, 255, 255, 255).GetDWORD());
  const struct {
    const char* texture;
    float hot;
  } cursors[] = {{"Textures\\ui\\cursors\\cursor01.tga", 0.0f},
                 {"Textures\\ui\\cursors\\curNoClick.tga", 0.1f},
                 {"Textures\\ui\\cursors\\curPickup.tga", 0.25f},
                 {"Textures\\ui\\cursors\\curSword.tga", 0.25f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cursors[i].texture);
    MvCursor* cursor = hud->GetCursor(i);
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->IsA(MvCursor::Type));
    EXPECT_FLOAT_EQ(cursor->GetCursorWidth(), 0.05f);
    EXPECT_FLOAT_EQ(cursor->GetCursorHeight(), 0.05f);
    // Each cursor's effect is registered under "Cur" followed by its texture path. It must exist
    // (non-zero) and be the one the cursor uses.
    const int fx = device.Effects().GetEffector(MvStringT<char>("Cur") + MvStringT<char>(cursors[i].texture));
    EXPECT_NE(fx, 0);
    EXPECT_EQ(cursor->GetCursorFX(), fx);
    const MvVector click = cursor->GetClickPoint();
    // The click point is 0.05 × hot × device width in pixels. With a 1024-pixel-wide device,
    // curPickup gives 0.05 × 0.25 × 1024 = 12.8.
    EXPECT_NEAR(click.x, 0.05f * cursors[i].hot * device.GetWidth(), 1e-3f);
  }
  // Only indices 0 to 3 hold cursors, and the next index gives null.
  EXPECT_EQ(hud->GetCursor(4), nullptr);
}

// This test has no fixture and so no render device. AddCursor returns -1, and Init still succeeds
// but leaves cursor 0 empty.
TEST(GameHudNoDevice, AddCursorWithoutARenderDeviceGivesMinusOne) {
  std::unique_ptr<MvKRNHUD> hud(Engine().Spawn<MvKRNHUD>("MvKRNHUD"));
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->AddCursor(MvStringT<char>("Textures\\ui\\cursors\\cursor01.tga"), 0.0f, 0.0f), -1);
  EXPECT_TRUE(hud->Init());
  EXPECT_EQ(hud->GetCursor(0), nullptr);
}

// A display owned by an actor of the running map takes the actor's colour;
// an owner id that names no actor leaves it white.
TEST(GameHudOwner, ColourComesFromTheOwningActor) {
  StagedTree tree;
  ASSERT_EQ(RunInChild([&] {
              MvKRNGame* game = StartGame(tree, Recording());
              ASSERT_NE(game, nullptr);
              MvKRNMap* map = CreateTestMap(game);
              MvKRNActor* actor = Engine().Spawn<MvKRNActor>("MvKRNActor");
              ASSERT_NE(actor, nullptr);
              actor->Init();
              const int id = map->AddObject(actor);
              const uint32_t white = MvARGB(255, 255, 255, 255).GetDWORD();
              // The actor's colour must differ from white, or the first case could not be told
              // apart from the other two.
              ASSERT_NE(actor->getHUDColour().GetDWORD(), white);
              MvKRNHUD* hud = Engine().Spawn<MvKRNHUD>("MvKRNHUD");
              ASSERT_NE(hud, nullptr);
              const struct {
                int owner;
                uint32_t colour;
              } cases[] = {{id, actor->getHUDColour().GetDWORD()}, {-1, white}, {id + 50, white}};
              for (const auto& c : cases) {
                SCOPED_TRACE(c.owner);
                hud->SetHUDOwner(c.owner);
                hud->Init();
                EXPECT_EQ(MvKRNHUD::mHUDColour.GetDWORD(), c.colour);
                // Destroy after each Init lets the next case initialise the same display again.
                // The object itself is deleted once, after the loop.
                hud->Destroy();
              }
              delete hud;
            }),
            0);
}

// Type records of the front-end classes: parents as declared, and every
// class can be made by name.
TEST(FrontEndClasses, SpawnByNameWithTheirRecordParents) {
  const struct {
    const char* name;
    const dtiClass* parent;
  } classes[] = {{"MvKRNGame", &MvGame::Type},
                 {"MvKRNGameState", &MvBaseState::Type},
                 {"MvKRNHUD", &MvHUD::Type},
                 {"MvKRNPlayerHUD", &MvKRNHUD::Type},
                 {"MvKRNUIDialog", &MvUIDialog::Type},
                 {"MvKRNUIGameOverDialog", &MvKRNUIDialog::Type}};
  for (const auto& c : classes) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MvObject> object(ClassRegistry().Spawn(c.name));
    ASSERT_NE(object, nullptr);
    // IsA the parent but not IsAExactly it: each spawned object must be a true subclass of its
    // record parent, never the parent itself.
    EXPECT_TRUE(object->IsA(*c.parent));
    EXPECT_FALSE(object->IsAExactly(*c.parent));
  }
  std::unique_ptr<MvObject> playerHud(ClassRegistry().Spawn("MvKRNPlayerHUD"));
  EXPECT_TRUE(playerHud->IsA(MvKRNHUD::Type));
  EXPECT_FALSE(playerHud->IsAExactly(MvKRNHUD::Type));
  std::unique_ptr<MvObject> game(ClassRegistry().Spawn("MvKRNGame"));
  // The game class must also be a state machine, which is where GetCurrentState and ChangeToState
  // in the other tests come from.
  EXPECT_TRUE(game->IsA(MvStateMachine::Type));
  // Only spawning front-end classes may not load any of the shared static sounds.
  EXPECT_FALSE(MvKRNGameState::menuMusicSFX.Ready());
  EXPECT_FALSE(MvKRNHUD::mSpeakerTestSFX.Ready());
  EXPECT_FALSE(MvKRNHUD::mSpeakerTestRSFX.Ready());
}

}  // namespace
}  // namespace fronttest
