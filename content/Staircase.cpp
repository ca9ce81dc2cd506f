/*
 * Two map widgets. A staircase, when used, stops its user and, when a heads-up display exists,
 * opens a modal yes-or-no dialog whose Yes option runs DialogNextLevel; its target level is the
 * map's level plus one at construction. A chest opens only once. When its script roll made it
 * trapped, it releases a monster sized by the level and destroys itself. Otherwise it plays the
 * unlock sound, shows its open icon and scatters pickups from the level's definitions in a ring
 * around itself.
 */
#include "content/Staircase.h"

#include <cstring>
#include <vector>

#include "content/Enemy.h"
#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPickup.h"

namespace {

const double kDegToRad = 3.14159265358979323846 / 180.0;

// Saturates instead of wrapping: level 600,000,000 gives 4 × level = 2,400,000,000, which is
// stored as INT32_MAX.
int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// These are the same two pickup families the map draws its pickups from.
bool IsPickupFamily(const char* nativeType) {
  return std::strcmp(nativeType, "MvKRNPickup") == 0 || std::strcmp(nativeType, "MvKRNDemoEquipmentPickup") == 0;
}

}  // namespace

// ---- Staircase ------------------------------------------------------------------------

Staircase::Staircase() : targetLevel(1) {
  // Level 1 without a map; a map at level 3 gives 4.
  if (MvKRNMap* map = krnMap()) targetLevel = map->GetLevel() + 1;
}

Staircase::~Staircase() {}

// Only the widget part is streamed: targetLevel is not saved and comes from the map level when the
// object is built.
void Staircase::Serialize(MvBin& bin) { MvKRNWidget::Serialize(bin); }

MvKRNMap* Staircase::GetMap() const { return krnMap(); }

void Staircase::UsedBy(MvKRNActor* user) {
  // Targets the user's path at the spot where it already stands.
  if (user) user->PathTo(user->Location());
  MvApplication* app = krnApp();
  MvGame* game = krnGame();
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  // The dialog lives as a child of the heads-up display, which owns it;
  // without a display nothing could own or show it, so none is made.
  MvKRNUIDialog* dialog = hud ? Engine().Spawn<MvKRNUIDialog>("MvKRNUIDialog") : nullptr;
  if (dialog) {
    dialog->Init();
    dialog->SetID("dlg_staircase");
    dialog->SetArea(0.3f, 0.6f, 0.4f, 0.2f);
    dialog->SetModal(true);
    dialog->SetTexture("Textures\\ui\\menus\\scrollm.tga");
    dialog->SetTopTexture("Textures\\ui\\menus\\scrollt.tga");
    dialog->SetBaseTexture("Textures\\ui\\menus\\scrollb.tga");
    dialog->SetDialogText("Go to next level?");
    dialog->AddDialogOption("No", "CancelModal", true);
    dialog->AddDialogOption("Yes", "DialogNextLevel", true);
    dialog->SetDialogFont("Fonts\\fontScript.tga");
    dialog->SetDialogTextSize(4);
    dialog->SetPadding(0.125f);
    hud->AddChildControl(dialog);
    dialog->SetActive(true);
  }
  // The message is the user's name followed by useText, or nothing after the name when useText is
  // empty.
  if (app && user) app->DisplayMsgf("%s %s", user->GetName(), useText.GetLength() ? useText.c_str() : "");
}

// ---- Chest ----------------------------------------------------------------------------

Chest::Chest() : monster(false) {}

Chest::~Chest() {}

void Chest::Serialize(MvBin& bin) {
  MvKRNWidget::Serialize(bin);
  // The trap flag travels as one byte; monster is set from that byte afterwards, so any nonzero
  // byte read back means trapped.
  uint8_t trap = monster ? 1 : 0;
  bin << trap;
  monster = trap != 0;
  openIcon.Serialize(bin);
}

void Chest::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNWidget::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  if (!file || !section || !daemon) return;
  int risk = 0;
  // A Risk n above 0 traps the chest when mvRand() % n is 0, one chance in n: Risk 1 always traps,
  // 0 or below never does, and without the key the flag keeps its value.
  if (daemon->LoadProperty(risk, section, file, "Risk")) monster = risk > 0 && mvRand() % risk == 0;
  MvStringT<char> icon;
  // The open icon changes only when the script gives one.
  if (LoadScriptText(icon, section, file, "OpenIcon")) openIcon = icon;
}

bool Chest::CanUse(MvKRNActor* user) {
  // A chest can be used only once.
  if (timesUsed != 0) return false;
  return MvKRNWidget::CanUse(user);
}

void Chest::UsedBy(MvKRNActor* user) {
  if (user) user->PathTo(user->Location());
  const int32_t usesBefore = timesUsed;
  MvKRNWidget::UsedBy(user);
  // The widget counts only uses that took a required item; a chest without
  // a requirement must still stay open after its first use.
  if (timesUsed == usesBefore) timesUsed += 1;
  MvKRNMap* map = krnMap();
  // A trap needs a valid map; without one, a trapped chest opens like any other.
  if (monster && map && map->IsValid()) {
    ReleaseMonster(*map);
    // A trapped chest vanishes, also when no monster could be made.
    Destroy();
    return;
  }
  if (MvAudioMgrBase* audio = Engine().Audio()) {
    // The unlock sound is created on the first opening and reused afterwards.
    if (!miOpenSFX.Ready()) audio->CreateAudio(MvStringT<char>("Sounds\\unlock.wav"), miOpenSFX);
    audio->PlayAudio3D(miOpenSFX, Location());
  }
  // The billboard effector is named BB_ followed by the open icon.
  portrait.SetFacingEffector(MvStringT<char>("BB_") + openIcon, openIcon);
  portrait.FaceCamera();
  if (map) ReleaseLoot(*map);
}

void Chest::ReleaseMonster(MvKRNMap& map) {
  MvDemoEntity* spawned = map.SpawnScripted(MvStringT<char>("ChestMonster"));
  // Only a valid spawn that is an Enemy is used.
  Enemy* enemy = spawned && spawned->IsValid() ? static_cast<Enemy*>(spawned->SafeCast(&Enemy::Type)) : nullptr;
  if (!enemy) {
    // Not added to the map: nobody else would free it.
    if (spawned) {
      spawned->Destroy();
      delete spawned;
    }
    return;
  }
  // In 64 bits: a level of 0 or a huge level must not wrap or overflow.
  const int64_t level = map.GetLevel();
  // Stats grow with the level: level 5 gives health, maximum health and XP of 20, hit probability
  // 2, armour class 1 and ground speed 10.
  enemy->Location() = Location();
  enemy->SetMaxHealth(ClampToInt32(4 * level));
  enemy->SetHealth(ClampToInt32(4 * level));
  enemy->SetHitProbability(static_cast<float>(((level - 1) >> 2) + 1));
  enemy->SetIQ(1);
  enemy->SetXPWorth(ClampToInt32(4 * level));
  enemy->SetArmourClass(static_cast<float>(level >> 2));
  enemy->SetGroundSpeed(static_cast<float>(2 * level));
  enemy->SetDrawScale(GetDrawScale());
  map.AddObject(enemy);
}

// Candidates are pickup definitions whose inclusive range holds the level, with rarity above 0 and
// auto-spawn allowed; the draw among them is uniform, and the rarity value plays no further part.
void Chest::ReleaseLoot(MvKRNMap& map) {
  const unsigned level = map.GetLevel();
  MvKRNObjConfig& config = map.GetObjCfg();
  std::vector<int> candidates;
  for (int i = 0; i < config.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = config.GetType(i);
    if (!IsPickupFamily(def.nativeType)) continue;
    if (static_cast<int64_t>(def.Levels[0]) > level || static_cast<int64_t>(def.Levels[1]) < level) continue;
    if (def.Rarity > 0.0f && def.NoAutoSpawn == 0) candidates.push_back(i);
  }
  if (candidates.empty()) return;

  // One item per started ten levels: level 25 gives 3 items, 120 degrees apart, with a random
  // phase below 120.
  const int count = static_cast<int>(level / 10 + 1);
  const float step = 360.0f / static_cast<float>(count);
  const float phase = mvRandRangeF(0.0f, step);
  const float ring = 1.25f * GetDrawScale().x;
  // The first item sits straight along z at the ring radius (1.25 × draw scale x), and item k
  // after it sits at (k − 1) × step + phase degrees; so a phase of 30 puts three items at 0, 30
  // and 150 degrees.
  MvVector offset(0.0f, 0.0f, ring);
  int made = 0;
  int draws = 0;
  // Bounded: every candidate may fail to spawn (a pickup of a missing type).
  while (made < count && draws < MaxLootDraws(count)) {
    ++draws;
    const int k = mvRand() % static_cast<int>(candidates.size());
    const _KRNObjSpawnDef def = config.GetType(candidates[static_cast<size_t>(k)]);
    MvDemoEntity* loot = map.SpawnScripted(MvStringT<char>(def.name));
    // A failed or invalid spawn is freed here and only spends a draw.
    if (!loot || !loot->IsValid()) {
      if (loot) {
        loot->Destroy();
        delete loot;
      }
      continue;
    }
    loot->Location() = Location() + offset;
    // The item is set on the ground at the height of its draw scale.
    loot->Location().y = loot->GetDrawScale().y;
    offset = MvVector(0.0f, 0.0f, ring);
    offset.AxisAngleRotation(MvVector(0.0f, 1.0f, 0.0f), (static_cast<double>(made) * step + phase) * kDegToRad);
    map.AddObject(loot);
    ++made;
    MvKRNDemoEquipmentPickup* equipment =
        static_cast<MvKRNDemoEquipmentPickup*>(loot->SafeCast(&MvKRNDemoEquipmentPickup::Type));
    if (equipment) {
      // The bonus is raised by one and capped: 2 with a maximum of 3 gives 3, and 3 stays 3.
      const int raised = equipment->GetBonus() + 1;
      equipment->SetBonus(raised < equipment->GetMaxBonus() ? raised : equipment->GetMaxBonus());
    }
  }
  if (made < count) mvLogPrintf("WARNING: Chest %s made %i of %i loot items", GetName(), made, count);
}
