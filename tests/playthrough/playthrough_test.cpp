// The whole game played once, headless, through the real host (MvHostRun),
// engine, game libraries and both real plug-ins (DxRender on the software
// Direct3D 9 device, AlAudio on OpenAL's null output), on a copy of the
// staged default media: intro and legal splash, main menu, a new game, a
// hint read, a walk, a fight, an item picked up and one used, a weapon
// equipped, a pause, the minimap zoomed, the staircase taken, the automatic
// save loaded again, death and the game-over dialog, the credits and the
// quit.
// Every step checks the game's state; the main menu and the game in play
// are also checked on real screenshot files. The first levels show timed
// hints, which come up in whatever step the game's clock reaches them (a
// busy machine's frames are long): a hint that takes an action's click or
// key is closed and the action made again.
//
// The levels come from a fixed seed (set through the content library's
// seed hook); the script still finds its targets on the running map (the
// weakest monster, the nearest lone pickup, the staircase). Reaching a far
// target by clicks alone depends on the layout and the lantern's short
// light, so the player is first put on a floor cell beside the target (its
// location set, as the map's own placement does); from there the game's
// own controls do the rest: a click on the monster attacks it, a click on
// the pickup walks there and picks it up, a click on the stairs walks
// there and uses them. The walk itself is a click on the floor. The fatal
// blow is a damage packet handed to the player's own damage path, where a
// monster's blow would arrive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvPickup.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIControl.h"
#include "engine/ui/MvUIListBox.h"
#include "game/frontend/MvKRNMiniMap.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWeapon.h"
#include "game/world/MvKRNWidget.h"
#include "host/MvHost.h"
#include "playthrough/playthrough_driver.h"
#include "support/LoadedRogueSeed.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Driver;
using playthrough::Picture;
typedef MvStringT<char> Str;

// The render surface's size in pixels.
int Width() { return static_cast<int>(Engine().Render()->GetWidth()); }
int Height() { return static_cast<int>(Engine().Render()->GetHeight()); }

// The content library's staircase class, known here by name only: the
// library is loaded by the engine at run time, not linked.
dtiClass staircaseType("Staircase", nullptr);

template <class T>
T* As(MvObject* object) {
  return object ? static_cast<T*>(object->SafeCast(&T::Type)) : nullptr;
}

MvGameObj* Object(int id) {
  MvKRNMap* map = Driver::Map();
  MvGameObj* object = map && id >= 0 && id < map->NumObjects() ? map->GetObject(id) : nullptr;
  return object && object->IsValid() ? object : nullptr;
}

float CellSize() { return Driver::Map() ? Driver::Map()->GridScale() : 128.0f; }

bool StartsWith(const char* text, const char* prefix) {
  return text && std::string(text).rfind(prefix, 0) == 0;
}

// ---- Map searches ------------------------------------------------------------------------

// The monster to fight: the one with the least health, the nearest of
// those; -1 when the level has none.
int WeakestMonster() {
  MvKRNMap* map = Driver::Map();
  MvKRNPlayer* player = Driver::Player();
  int best = -1;
  int bestHealth = 0;
  float bestDistance = 0.0f;
  for (int id = 0; map && player && id < map->NumObjects(); ++id) {
    MvKRNActor* monster = As<MvKRNActor>(Object(id));
    if (!monster || monster == player || monster->GetHealth() <= 0) continue;
    const float distance = Driver::Distance(monster->Location(), player->Location());
    if (best < 0 || monster->GetMaxHealth() < bestHealth ||
        (monster->GetMaxHealth() == bestHealth && distance < bestDistance)) {
      best = id;
      bestHealth = monster->GetMaxHealth();
      bestDistance = distance;
    }
  }
  return best;
}

// The living creatures but the player, as (id, name): an id that later names
// no valid creature of that name, or one at no health, died.
std::vector<std::pair<int, std::string>> LivingMonsters() {
  MvKRNMap* map = Driver::Map();
  std::vector<std::pair<int, std::string>> living;
  for (int id = 0; map && id < map->NumObjects(); ++id) {
    MvKRNActor* monster = As<MvKRNActor>(Object(id));
    if (monster && monster != Driver::Player() && monster->GetHealth() > 0) living.emplace_back(id, monster->GetName());
  }
  return living;
}

bool Died(const std::pair<int, std::string>& monster) {
  MvKRNActor* now = As<MvKRNActor>(Object(monster.first));
  return !now || now->GetName() != monster.second || now->GetHealth() <= 0;
}

// The nearest object passing the test; -1 when none does.
template <class Test>
int Nearest(Test test) {
  MvKRNMap* map = Driver::Map();
  MvKRNPlayer* player = Driver::Player();
  int best = -1;
  float bestDistance = 0.0f;
  for (int id = 0; map && player && id < map->NumObjects(); ++id) {
    MvGameObj* object = Object(id);
    MvDemoEntity* entity = As<MvDemoEntity>(object);
    if (!entity || !test(entity)) continue;
    const float distance = Driver::Distance(entity->Location(), player->Location());
    if (best < 0 || distance < bestDistance) {
      best = id;
      bestDistance = distance;
    }
  }
  return best;
}

// No creature or fixture but the player lies within a cell of the entity.
bool Alone(MvDemoEntity* entity) {
  MvKRNMap* map = Driver::Map();
  for (int id = 0; map && id < map->NumObjects(); ++id) {
    MvDemoEntity* other = As<MvDemoEntity>(Object(id));
    if (!other || other == entity || other == Driver::Player() || other->IsA(MvKRNMap::Type)) continue;
    if (!other->IsA(MvPickup::Type) && !other->IsA(MvKRNActor::Type) && !other->IsA(MvKRNWidget::Type)) continue;
    if (other->IsA(MvPickup::Type)) continue;
    if (Driver::Distance(other->Location(), entity->Location()) < CellSize()) return false;
  }
  return true;
}

// The player on the free floor cell beside the target that lies nearest
// the camera's side of it, so that the target is lit and in view; its
// walk stopped there.
void PlaceNextTo(Driver& d, MvDemoEntity* target) {
  MvKRNMap* map = Driver::Map();
  MvKRNPlayer* player = Driver::Player();
  d.Require(map && player && target, "no map, player or target to place the player by");
  int tx = 0, ty = 0;
  MvVector at = target->Location();
  d.Require(map->GetCell(tx, ty, &at) != nullptr, "the target stands on no cell");
  const MvVector camera = Engine().App()->Camera().Location();
  MvVector toward = camera - target->Location();
  toward.y = 0.0f;
  toward.Normalise();
  const MvVector wanted = target->Location() + toward * CellSize();
  float bestDistance = 0.0f;
  MvVector best;
  bool found = false;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // Side neighbours only: across a corner the walls may hide the
      // target from the player's sight.
      MvKRNCell* cell = (dx == 0) != (dy == 0) ? map->GetCell(tx + dx, ty + dy) : nullptr;
      MvVector centre;
      if (!cell || !cell->IsOccupied() || !map->CellCentre(tx + dx, ty + dy, &centre)) continue;
      const float distance = Driver::Distance(centre, wanted);
      if (!found || distance < bestDistance) {
        found = true;
        bestDistance = distance;
        best = centre;
      }
    }
  }
  d.Require(found, "no floor cell next to the target");
  best.y = player->Location().y;
  player->Location() = best;
  player->StopPathing();
  d.Frames(2);  // the camera follows
}

// ---- Screen helpers ------------------------------------------------------------------------

// Closes a hint (an unnamed scroll) when one is shown; its text, or "".
std::string CloseHint(Driver& d) {
  if (Driver::ModalId() != "<unnamed>") return "";
  MvGUI* gui = Engine().GUI();
  MvKRNUIDialog* dialog = As<MvKRNUIDialog>(const_cast<MvUIControl*>(gui->GetModalControl()));
  d.Require(dialog != nullptr, "the unnamed modal control is no scroll dialog");
  const std::string text = dialog->GetDialogText().GetLength() > 0 ? dialog->GetDialogText().c_str() : "";
  d.WaitFor([] { return Driver::FindControl("CancelModal") != nullptr; }, 10, "OK button on the hint");
  d.ClickControl("CancelModal");
  d.WaitFor([] { return Driver::ModalId().empty(); }, 10, "hint closed");
  return text;
}

// Waits in play, closing any hint that comes up meanwhile.
void PlayWait(Driver& d, const std::function<bool()>& condition, int limit, const std::string& what) {
  d.WaitFor(
      [&] {
        CloseHint(d);
        return condition();
      },
      limit, what);
}

// Acts in play until done holds, waiting limit frames (see WaitFor) each
// time. A hint that comes up meanwhile takes play's clicks and keys (one
// that comes up in the frame that handles a click takes that click): it is
// closed and the action made again, three times at most.
void InPlay(Driver& d, const std::function<void()>& action, const std::function<bool()>& done, int limit,
            const std::string& what) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    CloseHint(d);
    action();
    d.WaitFor([&] { return done() || Driver::ModalId() == "<unnamed>"; }, limit, what + " or a hint");
    if (done()) return;
  }
  d.Fail("no " + what + ": a hint came up each time");
}

// Clicks on an object of the world: hints closed first, the pixel of its
// location.
void ClickObject(Driver& d, int id) {
  CloseHint(d);
  MvDemoEntity* entity = As<MvDemoEntity>(Object(id));
  d.Require(entity != nullptr, "the object to click is gone");
  int x = 0, y = 0;
  d.Require(Driver::ToScreen(entity->Location(), x, y), "the object is off the screen");
  // The pointer rests on the object for a moment before the click, as a
  // person's does: the cursor takes on the object's look first.
  d.AimAt(x, y);
  d.Frames(2);
  d.ClickAt(x, y);
}

// ---- Inventory ------------------------------------------------------------------------------

// The inventory as (type name, count) per slot.
std::vector<std::pair<std::string, int>> InventoryOf(MvKRNPlayer* player) {
  std::vector<std::pair<std::string, int>> slots;
  MvKRNInventory& inventory = player->Inventory();
  for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
    MvGameObj* item = Object(inventory.GetItem(slot));
    slots.emplace_back(item ? item->GetName() : "", inventory.GetNumItemsInSlot(slot));
  }
  return slots;
}

// Clicks the inventory cell that shows the slot.
void ClickInventorySlot(Driver& d, int slot) {
  MvKRNPlayerHUD* hud = MvKRNPlayerHUD::OfRunningPlayer();
  d.Require(hud != nullptr, "no player display");
  for (int cell = 0; cell < MvKRNPlayerHUD::kNumInvCells; ++cell) {
    MvKRNInvItemCtrl* control = hud->GetInvCell(cell);
    if (!control || hud->GetInvCellSlot(cell) != slot) continue;
    const float fx = control->GetPosX() + control->GetWidth() / 2.0f;
    const float fy = control->GetPosY() + control->GetHeight() / 2.0f;
    CloseHint(d);
    d.ClickAt(static_cast<int>(fx * Width()), static_cast<int>(fy * Height()));
    return;
  }
  d.Fail("no inventory cell shows slot " + std::to_string(slot));
}

MvKRNWeapon* WeaponInInventory(MvKRNPlayer* player, int& slot) {
  MvKRNInventory& inventory = player->Inventory();
  for (slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
    if (MvKRNWeapon* weapon = As<MvKRNWeapon>(Object(inventory.GetItem(slot)))) return weapon;
  }
  return nullptr;
}

// The weapon is equipped and a limb of the player's anatomy holds it.
bool OnALimb(MvKRNPlayer* player, MvKRNWeapon* weapon) {
  if (!weapon->IsEquipped()) return false;
  for (int i = 0; i < player->GetAnatomy().GetCount(); ++i) {
    const MvKRNLimb& limb = player->GetAnatomy()[i];
    if (limb.occupied && limb.equipmentId == weapon->GetID()) return true;
  }
  return false;
}

// ---- The play-through ------------------------------------------------------------------------

// Levels are generated from the content library's seed source, the wall
// clock unless set: the run sets a fixed seed through the library's own
// hook, so that it plays the same dungeon every time. The library is the
// one the engine loaded (found by its name, not loaded again).
const unsigned kLevelSeed = 7;

unsigned FixedSeed() { return kLevelSeed; }

void FixLevelSeed(Driver& d) {
  d.Require(mvtest::SetLoadedRogueSeedSource(&FixedSeed), "the content library is not loaded or has no seed hook");
}

void PlayThrough(Driver& d) {
  FixLevelSeed(d);
  d.Step("intro");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateIntro"; }, 5, "intro");
  // The intro takes Escape once its first second of black is over.
  d.WaitFor([] { return Engine().App()->TimeInCurrState() > 1.2f; }, 200, "the intro's first second");
  d.Require(Driver::State() == "MvKRNGameStateIntro", "the intro did not stay until skipped");
  d.Tap("Escape");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateLegalSplash"; }, 100, "legal splash after the intro");

  d.Step("legal splash");
  d.Tap("Escape");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 100, "main menu after the splash");

  d.Step("main menu screenshot");
  d.Frames(3);
  {
    const Picture shot = d.Screenshot();
    d.Require(shot.width == Width() && shot.height == Height(),
              "the screenshot is " + std::to_string(shot.width) + " x " + std::to_string(shot.height));
    // The five buttons stand out from the dimmed background beside them.
    const float buttonY[] = {0.28f, 0.37f, 0.46f, 0.64f, 0.73f};
    for (float y : buttonY) {
      const float h = 0.04f * Engine().Render()->GetAspectRatio();
      const double button = shot.Brightness(0.80f, y + 0.2f * h, 0.94f, y + 0.8f * h);
      const double beside = shot.Brightness(0.70f, y + 0.2f * h, 0.78f, y + 0.8f * h);
      d.Require(shot.Colours(0.80f, y, 0.94f, y + h) > 8, "a menu button shows no picture");
      d.Require(button > beside + 15.0,
                "a menu button at y " + std::to_string(y) + " is not brighter than the background (" +
                    std::to_string(button) + " against " + std::to_string(beside) + ")");
    }
    d.Require(shot.Colours(0.0f, 0.0f, 1.0f, 1.0f) > 200, "the menu picture is nearly plain");
  }

  d.Step("new game");
  d.ClickControl("MMenuPlayGameBtn");
  d.WaitFor([] { return Driver::ModalId() == "dlg_newgame"; }, 10, "difficulty question");
  d.WaitFor([] { return Driver::FindControl("NewGameEasy") != nullptr; }, 10, "difficulty buttons");
  d.ClickControl("NewGameEasy");
  d.WaitFor(
      [] {
        return Driver::State() == "MvKRNGameStatePlaying" && Driver::Player() && Driver::Map() &&
               Driver::Map()->GetLevel() == 1;
      },
      200, "play on level 1 with a player");
  d.Require(static_cast<MvGame*>(Engine().App())->getDifficulty() == 0, "the game is not on the easy difficulty");

  d.Step("read a hint");
  d.WaitFor([] { return Driver::ModalId() == "<unnamed>"; }, 300, "welcome hint");
  {
    const std::string text = CloseHint(d);
    d.Require(text.find("Welcome to Brannock") != std::string::npos, "the first hint reads: " + text);
    d.Require(Driver::Player()->HasSeenHint(Str("HintWelcome")), "the player has not seen the welcome hint");
  }

  d.Step("play screenshot");
  d.Frames(20);  // the fade-in from black is over
  CloseHint(d);
  {
    const Picture shot = d.Screenshot();
    
    // The lantern lights the floor around the player in the middle of the
    // view; the view's upper left, between the weapon panel and the quick
    // slots, lies in the dark.
    const double lit = shot.Brightness(0.44f, 0.44f, 0.58f, 0.54f);
    const double dark = shot.Brightness(0.22f, 0.1f, 0.35f, 0.3f);
    d.Require(lit > 20.0 && dark < 8.0,
              "the floor around the player is not lit in the dark (" + std::to_string(lit) + " against " +
                  std::to_string(dark) + ")");
    // The health gauge (bottom left) and the oil gauge (bottom right) are
    // rings of green at full health and oil, around their cells.
    auto green = [](int r, int g, int b) { return g > 150 && r < 100 && b < 100; };
    d.Require(shot.Count(0.0f, 0.75f, 0.15f, 0.97f, green) > 200, "no full health gauge at the bottom left");
    d.Require(shot.Count(0.85f, 0.75f, 1.0f, 0.97f, green) > 200, "no full oil gauge at the bottom right");
    d.Require(shot.Count(0.0f, 0.2f, 0.15f, 0.7f, green) == 0, "gauge green outside the gauges");
    // The rank and experience bar along the bottom is whole: its frame's
    // lower edge, a row lit across the bar's middle, lies in the last 3% of
    // the rows (a picture laid out over more rows than it has loses it).
    int lowestEdge = -1;
    for (int y = shot.height - 1; y >= shot.height * 9 / 10 && lowestEdge < 0; --y) {
      int lit = 0;
      const int x0 = shot.width * 3 / 10, x1 = shot.width / 2;
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = shot.At(x, y);
        lit += (p >> 16 & 0xFFu) + (p >> 8 & 0xFFu) + (p & 0xFFu) > 60 ? 1 : 0;
      }
      if (lit * 5 >= (x1 - x0) * 4) lowestEdge = y;
    }
    d.Require(lowestEdge >= shot.height * 97 / 100,
              "the status bar's lower edge is not on the screen (lowest lit row " + std::to_string(lowestEdge) +
                  " of " + std::to_string(shot.height) + ")");
  }

  d.Step("walk");
  {
    MvKRNPlayer* player = Driver::Player();
    MvKRNMap* map = Driver::Map();
    const MvVector start = player->Location();
    int px = 0, py = 0;
    MvVector here = start;
    d.Require(map->GetCell(px, py, &here) != nullptr, "the player stands on no cell");
    // A floor cell two cells away whose centre is well inside the view.
    MvVector goal;
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy) {
      for (int dx = -2; dx <= 2 && !found; ++dx) {
        if (std::abs(dx) < 2 && std::abs(dy) < 2) continue;
        MvKRNCell* cell = map->GetCell(px + dx, py + dy);
        MvVector centre;
        int sx = 0, sy = 0;
        if (!cell || !cell->IsOccupied() || !map->CellCentre(px + dx, py + dy, &centre)) continue;
        if (!Driver::ToScreen(centre, sx, sy)) continue;
        if (sx < Width() / 10 || sx > Width() * 9 / 10 || sy < Height() / 5 || sy > Height() * 7 / 10) continue;
        goal = centre;
        found = true;
      }
    }
    d.Require(found, "no floor cell two cells away in view");
    InPlay(
        d,
        [&] {
          int gx = 0, gy = 0;
          d.Require(Driver::ToScreen(goal, gx, gy), "the floor cell left the screen");
          d.ClickAt(gx, gy);
        },
        [&] { return Driver::Distance(Driver::Player()->Location(), goal) < CellSize() * 0.5f; }, 150,
        "player at the clicked floor");
    d.Require(Driver::Distance(Driver::Player()->Location(), start) > CellSize(), "the player did not move");
  }

  d.Step("fight a monster");
  {
    const int id = WeakestMonster();
    d.Require(id >= 0, "the level of seed " + std::to_string(kLevelSeed) + " has no monster");
    MvKRNActor* monster = As<MvKRNActor>(Object(id));
    const std::pair<int, std::string> chosen(id, monster->GetName());
    const std::string& name = chosen.second;
    const int startHealth = monster->GetHealth();
    // Others of its kind may join the fight and fall to the player's
    // answering blows meanwhile, the more so the longer each frame's step
    // is: every creature that dies here must count as one kill.
    const std::vector<std::pair<int, std::string>> living = LivingMonsters();
    const int kills = Driver::Player()->GetKillCount();
    PlaceNextTo(d, monster);
    bool hurt = false;
    for (int round = 0; round < 40; ++round) {
      MvKRNActor* alive = As<MvKRNActor>(Object(id));
      if (Died(chosen)) break;
      hurt = hurt || alive->GetHealth() < startHealth;
      if (Driver::Player()->GetTargetObj() != alive) ClickObject(d, id);
      d.Frames(5);
      CloseHint(d);
      d.Require(Driver::Player() && Driver::Player()->GetHealth() > 0, "the player died fighting " + name);
    }
    d.Require(Died(chosen), "the " + name + " is still alive");
    int died = 0;
    std::string dead;
    for (const auto& other : living) {
      if (!Died(other)) continue;
      ++died;
      dead += " " + other.second + "#" + std::to_string(other.first);
    }
    d.Require(Driver::Player()->GetKillCount() == kills + died,
              "the kill of the " + name + " was not counted: " + std::to_string(Driver::Player()->GetKillCount() - kills) +
                  " kills counted while" + dead + " died");
  }

  d.Step("pick up an item");
  {
    // The nearest lone pickup first; one that stays on the floor after the
    // walk is reported and the next one tried.
    MvKRNPlayer* player = Driver::Player();
    std::vector<int> tried;
    bool picked = false;
    for (int attempt = 0; attempt < 4 && !picked; ++attempt) {
      const int id = Nearest([&](MvDemoEntity* e) {
        return e->IsA(MvPickup::Type) && StartsWith(e->GetName(), "Pickup") && Alone(e) &&
               std::find(tried.begin(), tried.end(), e->GetID()) == tried.end();
      });
      d.Require(id >= 0, "the level has no pickup left to try");
      tried.push_back(id);
      const std::string type = std::string(As<MvDemoEntity>(Object(id))->GetName()).substr(6);
      const int before = player->Inventory().GetNumItemsOfType(Str(type.c_str()));
      PlaceNextTo(d, As<MvDemoEntity>(Object(id)));
      ClickObject(d, id);
      for (int i = 0; i < 60 && Object(id); ++i) {
        CloseHint(d);
        d.Frames(1);
      }
      if (Object(id)) {
        // The cursor takes the first visible object along the view line,
        // which may lie behind the pickup (the stairs, whose question is
        // then answered "No").
        std::printf("[play-through] the %s was not picked up; trying another pickup\n", type.c_str());
        if (!Driver::ModalId().empty() && Driver::FindControl("CancelModal")) d.ClickControl("CancelModal");
        d.Require(Driver::ModalId().empty(), "the dialog " + Driver::ModalId() + " stays open");
        continue;
      }
      d.Require(player->Inventory().GetNumItemsOfType(Str(type.c_str())) == before + 1,
                "the " + type + " left the floor but the inventory does not hold one more");
      picked = true;
    }
    d.Require(picked, "no pickup could be picked up");
  }

  d.Step("use an item");
  {
    MvKRNPlayer* player = Driver::Player();
    const int slot = player->Inventory().ContainsItemOfType(Str("OilFlask"));
    d.Require(slot >= 0, "no oil flask in the inventory");
    const int flasks = player->Inventory().GetNumItemsOfType(Str("OilFlask"));
    const float oil = player->GetOilRemaining();
    d.Require(oil < 100.0f, "the lantern burnt no oil");
    InPlay(
        d, [&] { ClickInventorySlot(d, slot); },
        [&] { return player->Inventory().GetNumItemsOfType(Str("OilFlask")) == flasks - 1; }, 10, "oil flask used up");
    d.Require(player->GetOilRemaining() > oil, "the oil did not rise");
  }

  d.Step("equip a weapon");
  {
    MvKRNPlayer* player = Driver::Player();
    int slot = -1;
    MvKRNWeapon* weapon = WeaponInInventory(player, slot);
    d.Require(weapon != nullptr, "no weapon in the inventory");
    if (weapon->IsEquipped()) {
      InPlay(d, [&] { ClickInventorySlot(d, slot); }, [&] { return !OnALimb(player, weapon); }, 2,
             "weapon taken off by the click");
    }
    InPlay(d, [&] { ClickInventorySlot(d, slot); }, [&] { return OnALimb(player, weapon); }, 2,
           "weapon on a limb after the click");
  }

  d.Step("pause and resume with quick presses");
  {
    // A press shorter than a frame (down and up before the game's next
    // frame, as a player's press is while the game runs slowly) still
    // pauses, and the same again resumes play with the world stepping.
    PlayWait(d, [] { return Driver::ModalId().empty(); }, 5, "no hint");
    d.WaitFor([] { return Engine().App()->TimeInCurrState() > 0.5f; }, 100, "a moment in play");
    d.Key("P", true);
    d.Key("P", false);
    d.Frames(1);
    d.Require(Driver::State() == "MvKRNGameStatePaused", "a quick press of P did not pause the game");
    d.WaitFor([] { return Engine().App()->TimeInCurrState() > 0.5f; }, 100, "a moment paused");
    d.Require(Driver::State() == "MvKRNGameStatePaused", "the pause did not last");
    d.Key("P", true);
    d.Key("P", false);
    d.Frames(1);
    d.Require(Driver::State() == "MvKRNGameStatePlaying", "a quick press of P did not end the pause");
    d.Frames(2);
    d.Require(Driver::State() == "MvKRNGameStatePlaying", "play did not last after the pause");
  }

  d.Step("open the map");
  {
    MvGame* game = static_cast<MvGame*>(Engine().App());
    MvKRNMiniMap* minimap = As<MvKRNMiniMap>(game->GetMiniMap());
    d.Require(minimap != nullptr, "no minimap");
    const float zoom = minimap->GetZoom();
    InPlay(d, [&] { d.Key("E", true); }, [&] { return minimap->GetZoom() < zoom; }, 8, "map zoomed in by E");
    d.Key("E", false);
    d.Frames(1);
    const float in = minimap->GetZoom();
    InPlay(d, [&] { d.WheelNotches(-3); }, [&] { return minimap->GetZoom() > in; }, 1, "map zoomed out by the wheel");
  }

  std::vector<std::pair<std::string, int>> carried;
  d.Step("take the staircase");
  {
    std::error_code error;
    fs::remove("Media/Saves/autosave.gin", error);
    MvKRNPlayer* player = Driver::Player();
    const int ropes = player->Inventory().GetNumItemsOfType(Str("Rope"));
    const int id = Nearest([](MvDemoEntity* e) { return e->SafeCast(&staircaseType) != nullptr; });
    d.Require(id >= 0, "the level has no staircase");
    PlaceNextTo(d, As<MvDemoEntity>(Object(id)));
    InPlay(d, [&] { ClickObject(d, id); }, [] { return Driver::ModalId() == "dlg_staircase"; }, 150,
           "staircase question");
    d.WaitFor([] { return Driver::FindControl("DialogNextLevel") != nullptr; }, 10, "Yes on the staircase question");
    d.ClickControl("DialogNextLevel");
    PlayWait(
        d,
        [] { return Driver::Map() && Driver::Map()->GetLevel() == 2 && Driver::State() == "MvKRNGameStatePlaying"; },
        300, "play on level 2");
    d.Require(Driver::Player()->Inventory().GetNumItemsOfType(Str("Rope")) == ropes - 1, "no rope was used going down");

    d.Step("saved on the way down");
    d.Require(fs::file_size("Media/Saves/autosave.gin", error) > 0 && !error, "no automatic save was written");
    carried = InventoryOf(Driver::Player());
  }

  d.Step("leave to the main menu");
  PlayWait(d, [] { return Driver::ModalId().empty(); }, 5, "no hint");
  // Escape acts only once the state is a moment old.
  d.WaitFor([] { return Engine().App()->TimeInCurrState() > 0.5f; }, 100, "a moment in play");
  d.Tap("Escape");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateInGameMenu"; }, 10, "in-game menu");
  d.ClickControl("IGMenuExitBtn");
  d.WaitFor([] { return Driver::FindControl("ExitIngame") != nullptr; }, 10, "exit question");
  d.ClickControl("ExitIngame");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 10, "main menu");

  d.Step("load the save");
  d.ClickControl("MMenuLoadGameBtn");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateLoadGameMenu"; }, 10, "load menu");
  {
    MvUIControlListBox* list = As<MvUIControlListBox>(Driver::FindControl("LoadGameListBox"));
    d.Require(list != nullptr && list->GetNumItems() > 0, "the load menu lists no save");
    const float rowHeight = 0.7f * list->GetHeight() / 10.0f;
    bool chosen = false;
    for (int row = 0; row < list->GetNumItems() && row < 10 && !chosen; ++row) {
      const float y = list->GetPosY() + 0.2f * list->GetHeight() + (static_cast<float>(row) + 0.5f) * rowHeight;
      const float x = list->GetPosX() + list->GetWidth() / 2.0f;
      d.ClickAt(static_cast<int>(x * Width()), static_cast<int>(y * Height()));
      chosen = list->GetCurrentItemText() == Str("autosave.gin");
    }
    d.Require(chosen, "the automatic save could not be chosen in the list");
  }
  d.ClickControl("LoadLoadBtn");
  PlayWait(d, [] { return Driver::State() == "MvKRNGameStatePlaying" && Driver::Player() && Driver::Map(); }, 300,
           "play after loading");
  d.Require(Driver::Map()->GetLevel() == 2, "the loaded game is on level " + std::to_string(Driver::Map()->GetLevel()));
  {
    const auto loaded = InventoryOf(Driver::Player());
    d.Require(loaded == carried, "the loaded inventory differs from the saved one");
  }

  d.Step("die");
  PlayWait(d, [] { return Driver::ModalId().empty(); }, 5, "no hint");
  {
    MvKRNDamage blow;
    blow.Init();
    blow.SetPoints(100000.0f);
    blow.SetKillerText(Str("a falling block"));
    Driver::Player()->TakeDMG(blow);
  }
  d.WaitFor([] { return Driver::ModalId() == "dlg_gameover"; }, 10, "game-over dialog");
  {
    MvKRNUIDialog* dialog = As<MvKRNUIDialog>(Driver::FindControl("dlg_gameover"));
    const std::string text = dialog && dialog->GetDialogText().GetLength() > 0 ? dialog->GetDialogText().c_str() : "";
    d.Require(text.find("GAME OVER") != std::string::npos && text.find("Level 2") != std::string::npos &&
                  text.find("a falling block") != std::string::npos,
              "the game-over text reads: " + text);
  }
  d.WaitFor([] { return Driver::FindControl("AcceptGameOver") != nullptr; }, 10, "OK on the game-over dialog");
  d.ClickControl("AcceptGameOver");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 20, "main menu after the game over");
  d.Require(Driver::Player() == nullptr, "the dead player is still on the map");

  d.Step("credits");
  d.Frames(2);
  d.ClickControl("MMenuCreditsBtn");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateCredits"; }, 10, "credits");
  d.Frames(5);
  d.ClickControl("CreditsOKBtn");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateMainMenu"; }, 10, "main menu after the credits");

  d.Step("quit");
  d.ClickControl("MMenuExitGameBtn");
  d.WaitFor([] { return Driver::FindControl("MMenuExitGameConfirm") != nullptr; }, 10, "quit question");
  d.ClickControl("MMenuExitGameConfirm");
  d.WaitFor([] { return Driver::State() == "MvKRNGameStateShuttingDown"; }, 10, "closing splash");
  d.Frames(2);
  d.ClickControl("SplashQuitBtn");
  for (int i = 0; i < 10; ++i) {
    if (!d.Frame()) return;  // the run is over
  }
  d.Fail("the run did not end after the quit");
}

// ---- The run in a child process ------------------------------------------------------------

// A copy of the staged tree, as shipped (an 800 x 600 window).
bool CopyTree(const fs::path& root) {
  std::error_code error;
  fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return false;
  fs::remove(root / "bin" / "log.txt", error);
  return true;
}

TEST(PlayThrough, IntroMenuNewGameFightLootStairsSaveLoadDeathCreditsAndQuit) {
  mvtest::TempFolder temp("mv_playthrough");
  ASSERT_TRUE(temp.Made());
  const fs::path root = temp.Path();
  ASSERT_TRUE(CopyTree(root));

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // A hanging run fails the test instead of blocking it; a busy machine
    // may take minutes for the whole run.
    alarm(900);
    if (chdir((root / "bin").c_str()) != 0) std::_Exit(3);
    int code = 0;
    bool completed = false;
    {
      Driver driver(PlayThrough);
      MvHostOptions options;
      code = MvHostRun(options, &driver);
      driver.HostEnded();
      completed = driver.Completed();
      std::printf("[play-through] %ld frames, host exit code %d\n", driver.FramesRun(), code);
    }
    std::fflush(nullptr);
    if (::testing::Test::HasFailure()) std::exit(1);
    if (!completed) std::exit(2);
    std::exit(code == 0 ? 0 : 10 + code);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the run ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  std::ifstream log(root / "bin" / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: a step failed (see above), 2: the script did not finish, 10 + n: the "
                                       "host returned n. The game's log:\n"
                                    << text;
  // The quit went the whole way through the engine's exit.
  EXPECT_NE(text.find("Exit granted"), std::string::npos) << text;
}

}  // namespace
