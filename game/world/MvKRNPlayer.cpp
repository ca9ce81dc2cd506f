/*
 * Implements the player creature. A rank table read by LoadScript gives the thresholds that AddXP
 * compares against, and LevelUp and LevelDown add or remove the per-rank bonuses and announce the
 * change. Every message goes through ShowMessage to the player display that GetPlayerHUD finds, so
 * nothing shows without one. Per-world counters, seen hints, the mutator icon row and the
 * light-limited sight check sit alongside these. Killed raises one game-over dialog per life.
 * Serialize reads into locals and takes the values over only from a sound stream.
 */
#include "game/world/MvKRNPlayer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "containers/mvValue.h"
#include "core/MvBin.h"
#include "core/MvLogFile.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvPickup.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIControl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMutator.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNPlayer, MvKRNActor)

float MvKRNPlayer::mfOilBurnRate = 0.45f;
// These bounds clamp a loaded lantern power in Serialize.
const float MvKRNPlayer::cfMinLanternPower = 0.25f;
const float MvKRNPlayer::cfMaxLanternPower = 0.8f;
// The sound ids are shared by all players and created on first use, at level up and at map
// completion.
MvAudioID MvKRNPlayer::muiLeftStepSFX;
MvAudioID MvKRNPlayer::muiRightStepSFX;
MvAudioID MvKRNPlayer::muiMapExploredSFX;
MvAudioID MvKRNPlayer::muiLevelUpSFX;

namespace {

// Messages stay up as long as the display's level-up effect.
const float kMessageSeconds = MvKRNPlayerHUD::cfLevelUpEffectDurationSECs;
const MvARGB kMessageColour(200, 255, 255, 255);
const MvARGB kDrainColour(200, 255, 0, 0);

// The id of the control that holds the player display's own controls.
const char* const kPlayerHUDControl = "ingame_playerhud";

// Bounded integer sum for the rank bonuses: data can ask for any rank.
int32_t ClampedSum(int64_t a, int64_t b) {
  // Two values in int32 range cannot overflow an int64 sum. INT32_MAX + 15 clamps to INT32_MAX.
  const int64_t sum = a + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// Both helpers give null once the engine is gone, and callers skip the audio or script work.
MvAudioMgrBase* AudioDevice() { return EngineAlive() ? Engine().Audio() : nullptr; }
MvScriptDaemon* ScriptDaemon() { return EngineAlive() ? Engine().Script() : nullptr; }

}  // namespace

MvKRNPlayer::MvKRNPlayer()
    : lightId(-1),
      lanternPower(0.5f),
      oil(100.0f),
      footstepTimer(0.0f),
      nextFoot(false),
      experience(0),
      rank(1),
      timeSinceWorldStart(0.0f),
      killCount(0),
      mapsExplored(0),
      animFrame(0),
      animTimer(0.0f),
      facingCamera(false),
      animated(false),
      carriesLantern(false),
      maxVisDist(6.0f),
      gameOverRaised(false) {}

MvKRNPlayer::~MvKRNPlayer() { MvKRNPlayer::Destroy(); }

// ---- Ranks and experience --------------------------------------------------------

int MvKRNPlayer::GetXPForRank(int r) {
  // Rank r reads index r - 1. One past the last rank gives the last threshold: with 3 ranks, r = 4
  // reads ranks[2]. Any other rank outside the table gives the current experience, and an empty
  // table gives 0.
  const int64_t count = ranks.GetCount();
  if (count == 0) return 0;
  const int64_t index = static_cast<int64_t>(r) - 1;
  if (index == count && r >= 2) return ranks[static_cast<int>(count - 1)].threshold;
  if (index >= 0 && index < count) return ranks[static_cast<int>(index)].threshold;
  return experience;
}

int MvKRNPlayer::GetXP() const {
  const int count = ranks.GetCount();
  if (count == 0) return 0;
  // At the top rank the last threshold is shown, not the experience gathered beyond it.
  if (rank == count) return ranks[count - 1].threshold;
  return experience;
}

MvStringT<char> MvKRNPlayer::GetRankName() {
  const int64_t index = static_cast<int64_t>(rank) - 1;
  if (index >= 0 && index < ranks.GetCount()) return ranks[static_cast<int>(index)].name;
  return MvStringT<char>("Novice");
}

void MvKRNPlayer::AddXP(unsigned int points) {
  // Widening the unsigned points to int64 makes a huge grant clamp at INT32_MAX instead of
  // wrapping negative.
  experience = ClampedSum(experience, static_cast<int64_t>(points));
  // rank < count first, so that rank + 1 cannot overflow.
  if (rank < ranks.GetCount()) {
    const int next = GetXPForRank(rank + 1);
    // A threshold of 0 never promotes. Only one rank is gained per call: with thresholds 0, 100,
    // 300 and rank 1, AddXP(350) reaches rank 2, and rank 3 waits for the next AddXP.
    if (experience >= next && next > 0) LevelUp();
  }
}

void MvKRNPlayer::AddRankBonuses(int64_t steps, int64_t healthStep) {
  // Each step adds 1 hit probability, healthStep to max health and health, 1 strength and 5 ground
  // speed, and negative steps take them away. For example, script rank 4 gives 3 steps at 10,
  // which is +30 health and +15 speed.
  SetHitProbability(GetHitProbability() + static_cast<float>(steps));
  SetMaxHealth(ClampedSum(GetMaxHealth(), steps * healthStep));
  SetHealth(ClampedSum(GetHealth(), steps * healthStep));
  SetStrength(GetStrength() + static_cast<float>(steps));
  SetGroundSpeed(GetGroundSpeed() + 5.0f * static_cast<float>(steps));
}

void MvKRNPlayer::LevelUp() {
  // The rank is raised first so that GetRankName names the new rank.
  ++rank;
  AddRankBonuses(1, 15);
  if (MvKRNPlayerHUD* hud = GetPlayerHUD()) hud->DoLevelUp();
  ShowMessage((MvStringT<char>("You are now a ") + GetRankName()).c_str(), kMessageColour, kMessageSeconds);
  ShowMessage("!!! LEVEL UP !!!", kMessageColour, kMessageSeconds);
  if (MvAudioMgrBase* audio = AudioDevice()) {
    if (!muiLevelUpSFX.Ready()) audio->CreateAudio(MvStringT<char>("Sounds\\levelup.wav"), muiLevelUpSFX);
    audio->PlayAudio3D(muiLevelUpSFX, Location());
  }
}

void MvKRNPlayer::LevelDown() {
  // Rank 1 is the floor, and nothing changes there.
  if (rank <= 1) return;
  --rank;
  // Experience drops to the new rank's threshold. Dropping to rank 2 reads index 1.
  experience = GetXPForRank(rank);
  AddRankBonuses(-1, 15);
  ShowMessage("!!! RANK DRAIN !!!", kDrainColour, kMessageSeconds);
}

// ---- World counters and hints ------------------------------------------------------

void MvKRNPlayer::OnMapExplored() {
  ++mapsExplored;
  if (MvAudioMgrBase* audio = AudioDevice()) {
    if (!muiMapExploredSFX.Ready()) audio->CreateAudio(MvStringT<char>("Sounds\\mreveal.wav"), muiMapExploredSFX);
    audio->PlayAudio2D(muiMapExploredSFX);
  }
  ShowMessage("!!! MAP COMPLETE !!!", kMessageColour, kMessageSeconds);
}

// These counters start again in each world. Hints and ranks carry over.
void MvKRNPlayer::OnWorldChange() {
  timeSinceWorldStart = 0.0f;
  killCount = 0;
  mapsExplored = 0;
}

bool MvKRNPlayer::HasSeenHint(const MvStringT<char>& name) {
  for (int i = 0; i < shownHints.GetCount(); ++i) {
    if (shownHints[i] == name) return true;
  }
  return false;
}

void MvKRNPlayer::AddShownHint(const MvStringT<char>& name) {
  // Each hint name is kept once, found by a linear search.
  if (!HasSeenHint(name)) shownHints.Add(name);
}

void MvKRNPlayer::TargetKilled(const MvStringT<char>&) {
  // The counter stops at INT32_MAX instead of wrapping.
  if (killCount < INT32_MAX) ++killCount;
}

// ---- Heads-up display and messages -------------------------------------------------

MvKRNPlayerHUD* MvKRNPlayer::GetPlayerHUD() const {
  MvHUD* hud = GetHUD();
  return hud ? static_cast<MvKRNPlayerHUD*>(hud->SafeCast(&MvKRNPlayerHUD::Type)) : nullptr;
}

void MvKRNPlayer::ShowMessage(const char* text, const MvARGB& colour, float seconds) {
  MvKRNPlayerHUD* hud = GetPlayerHUD();
  if (!hud) return;
  MvKRNPlayerMsg message;
  message.text = text;
  message.colour = colour;
  message.time = seconds;
  hud->AddMessage(message);
}

bool MvKRNPlayer::CreateHUD() {
  if (!MvKRNActor::CreateHUD()) return false;
  if (MvGUI* gui = Engine().GUI()) {
    // An existing control with the same id is destroyed first, so a second CreateHUD leaves no
    // duplicate.
    if (MvUIControl* old = gui->GetControl(MvStringT<char>(kPlayerHUDControl), true)) old->Destroy();
  }
  if (MvUIControl* control = Engine().Spawn<MvUIControl>("MvUIControl")) {
    control->Init();
    control->SetID(MvStringT<char>(kPlayerHUDControl));
    control->SetArea(0.0f, 0.0f, 1.0f, 1.0f);
    // If the display refuses the control, nothing owns it, so it is destroyed and freed here.
    if (GetHUD()->AddChildControl(control) < 0) {
      control->Destroy();
      delete control;
    }
  }
  return true;
}

void MvKRNPlayer::PostInit() {
  // The carrier and display owner get this player's id before the display's Init and the actor's
  // PostInit run.
  Inventory().SetCarrier(GetID());
  if (MvKRNPlayerHUD* hud = GetPlayerHUD()) hud->SetHUDOwner(GetID());
  if (MvHUD* hud = GetHUD()) hud->Init();
  MvKRNActor::PostInit();
}

int MvKRNPlayer::AddToInventory(int objectId) {
  const int slot = MvKRNActor::AddToInventory(objectId);
  // Slot -1 (no room) is no slot the display could show.
  if (slot >= 0 && Inventory().GetNumItemsInSlot(slot) < 2) {
    if (MvKRNPlayerHUD* hud = GetPlayerHUD()) hud->NewItemInInvSlot(slot);
  }
  return slot;
}

void MvKRNPlayer::DisplayMsg(const char* text) {
  if (MvApplication* app = krnApp()) app->DisplayMsg(text);
}

void MvKRNPlayer::DisplayMsgf(const char* format, ...) {
  // vsnprintf cuts longer text at 259 characters and always ends it with a null, and a null format
  // prints nothing.
  char text[260];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format ? format : "", args);
  va_end(args);
  if (MvApplication* app = krnApp()) app->DisplayMsg(text);
}

void MvKRNPlayer::DrawMutators(MvRenderBase* const render) {
  if (!render) return;
  MvKRNMap* map = krnMap();
  if (!map) return;
  int shown = 0;
  for (int i = 0; i < GetNumMutators(); ++i) {
    if (GetMutatorID(i) != -1) ++shown;
  }
  // Icons are 0.05 wide with 0.009 gaps, centred on 0.5. Three icons span 0.168, so the first
  // starts at 0.416, and each next one is 0.059 further.
  float x = 0.5f - (static_cast<float>(shown - 1) * 0.009f + static_cast<float>(shown) * 0.05f) / 2.0f;
  MvGame* game = krnGame();
  MvHUD* gameHUD = game ? game->GetHUD() : nullptr;
  MvCursor* cursor = gameHUD ? gameHUD->GetCursor(-1) : nullptr;
  const float iconW = 0.05f;
  const float iconY = 0.075f;
  // The count is read again on every pass: drawing changes no list, but the
  // list is the creature's and is never held across a call.
  for (int i = 0; i < GetNumMutators(); ++i) {
    const int id = GetMutatorID(i);
    if (id < 0) continue;
    MvGameObj* object = map->GetObject(id);
    if (!object || !object->IsValid()) continue;
    MvKRNMutator* mutator = static_cast<MvKRNMutator*>(object->SafeCast(&MvKRNMutator::Type));
    if (!mutator) continue;
    // Scaling the height by the aspect ratio keeps the icon square on screen.
    mutator->DrawIcon(render, x, iconY, iconW, render->GetAspectRatio() * iconW);
    if (cursor && render->GetWidth() > 0 && render->GetHeight() > 0) {
      const float cx = cursor->CursorScreenX() / static_cast<float>(render->GetWidth());
      const float cy = cursor->CursorScreenY() / static_cast<float>(render->GetHeight());
      // The cursor's pixels become screen fractions, and the hover band runs from 0.075 to 0.125
      // in height.
      if (x < cx && cx < x + iconW && iconY < cy && cy < 0.125f) {
        std::string name = mutator->GetName();
        const size_t at = name.find("MUT");
        // Only the first "MUT" is taken out, so "MUTPoison" shows as "Poison".
        if (at != std::string::npos) name.erase(at, 3);
        MvFontMgr* fonts = render->FontMgr();
        if (fonts) fonts->SizeUp(1);
        render->DrawText(0.5f, 0.175f, MvARGB(200, 255, 255, 255), FFF_Centre, name.c_str());
        if (fonts) fonts->SizeDown(1);
      }
    }
    x += 0.059f;
  }
}

bool MvKRNPlayer::CanSee(MvDemoEntity* entity) const {
  if (entity) {
    // This is the distance to the entity's near edge. An entity 5 away with draw scale 1 has edge
    // 4, and with light radius 3 it is unseen.
    const float edge = (entity->Location() - Location()).Size() - entity->GetDrawScale().x;
    if (GetLightRadius() < edge) return false;
  }
  return MvKRNActor::CanSee(entity);
}

// ---- Death ---------------------------------------------------------------------------

void MvKRNPlayer::Killed(const MvStringT<char>& killer) {
  // One game-over per life: a second death pass would play the death sound
  // again and replace the dialog with another.
  if (gameOverRaised) return;
  // The flag is set before the base Killed, so a re-entry during it returns at once.
  gameOverRaised = true;
  MvKRNActor::Killed(killer);

  MvGame* game = krnGame();
  MvHUD* gameHUD = game ? game->GetHUD() : nullptr;
  // The dialog lives in the game display's control tree; without one it
  // would belong to nobody.
  if (!gameHUD) return;
  MvKRNUIDialog* dialog = Engine().Spawn<MvKRNUIDialog>("MvKRNUIGameOverDialog");
  if (!dialog) return;
  dialog->Init();
  dialog->SetID(MvStringT<char>("dlg_gameover"));
  dialog->SetArea(0.3f, 0.4f, 0.4f, 0.2f);
  dialog->SetModal(true);
  dialog->SetTexture(MvStringT<char>("Textures\\ui\\menus\\scrollm.tga"));
  dialog->SetTopTexture(MvStringT<char>("Textures\\ui\\menus\\scrollt.tga"));
  dialog->SetBaseTexture(MvStringT<char>("Textures\\ui\\menus\\scrollb.tga"));
  dialog->SetDialogFont(MvStringT<char>("Fonts\\fontScript.tga"));
  dialog->SetDialogTextSize(2);
  dialog->SetPadding(0.125f);
  dialog->AddDialogOption(MvStringT<char>("OK"), MvStringT<char>("AcceptGameOver"), true);

  MvStringT<char> text("GAME OVER");
  text += "\n\n";
  text += "You died a ";
  text += GetRankName();
  if (MvKRNMap* map = krnMap()) {
    const unsigned level = map->GetLevel();
    // Level 80 gets a fixed place line instead of a number.
    if (level == 80) {
      text += ",\n";
      text += "in the Vorgath's Lair";
    } else {
      // Levels show as 1 to 10 within their group: 23 shows 3, 30 shows 10 and 0 shows 10.
      const unsigned n = level % 10 == 0 ? 10 : level % 10;
      char number[16];
      std::snprintf(number, sizeof(number), "%u", n);
      text += ", on Level ";
      text += number;
      text += "\nof the ";
      MvLevelInfo* info = map->GetLevelInfo();
      MvKRNLevelInfo* krnInfo = info ? static_cast<MvKRNLevelInfo*>(info->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
      if (krnInfo) text += krnInfo->GetLevelDesc();
    }
  }
  text += "\n\n";
  text += "You were killed by\n    ";
  text += killer;
  dialog->SetDialogText(text);

  // If the display refuses the dialog, it is freed here and never shown.
  if (gameHUD->AddChildControl(dialog) < 0) {
    // Deleted without Destroy: closing a game-over dialog ends the game.
    delete dialog;
    return;
  }
  // The dialog becomes active only once it sits in the control tree.
  dialog->SetActive(true);
}

// ---- Script ----------------------------------------------------------------------------

void MvKRNPlayer::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNActor::LoadScript(section, file);
  // Without a file or daemon every key counts as missing.
  MvScriptDaemon* daemon = file ? ScriptDaemon() : nullptr;

  int rankValue = 0;
  if (daemon && daemon->LoadProperty(rankValue, section, file, "Rank")) {
    // The loaded rank is taken as it is, and the bonuses below are counted from rank 1.
    rank = rankValue;
    // The rank table is read below, so a fresh player starts from 0 here.
    experience = GetXPForRank(rankValue);
    // Widening to int64 keeps rankValue - 1 from overflowing. Each rank above 1 adds 10 health,
    // not the 15 of a level up.
    AddRankBonuses(static_cast<int64_t>(rankValue) - 1, 10);
  }

  // The folder is only part of file names: a longer value is cut (and the
  // daemon logs the cut).
  char folder[1024];
  if (daemon && daemon->LoadProperty(folder, section, file, "AnimsDir")) {
    // The old frames go first so that a reload does not pile up frames.
    animFrames.RemoveAll();
    LoadWalkingFrames(MvStringT<char>(folder));
  }

  int flag = 0;
  // A value above 0 means true. A missing key leaves the flag as it was.
  if (daemon && daemon->LoadProperty(flag, section, file, "Animated")) animated = flag > 0;
  if (daemon && daemon->LoadProperty(flag, section, file, "HasLantern")) carriesLantern = flag > 0;

  float value = 0.0f;
  // Unlike the flags, a missing key resets these to their defaults. The burn rate is static, so
  // each load sets it for every player.
  mfOilBurnRate = daemon && daemon->LoadProperty(value, section, file, "OilBurnRate") ? value : 0.45f;
  maxVisDist = daemon && daemon->LoadProperty(value, section, file, "MaxVisDist") ? value : 6.0f;

  for (int i = 0; i < ranks.GetCount(); ++i) ranks[i].name = MvStringT<char>();
  ranks.RemoveAll();
  int count = 0;
  // Without names the table stays empty, so GetXPForRank gives 0 and GetRankName gives "Novice".
  if (!daemon || !daemon->LoadPropertyListSize(section, file, "RankNames", count) || count <= 0) return;
  TDArray<MvStringT<char>> names;
  for (int i = 0; i < count; ++i) names.Add(MvStringT<char>());
  // A failed name read also leaves the table empty.
  if (!daemon->LoadPropertyList(&names[0], count, section, file, "RankNames")) return;
  for (int i = 0; i < count; ++i) {
    MvKRNRank entry;
    entry.name = names[i];
    ranks.Add(entry);
  }
  // Thresholds the list does not supply are 0; a longer list gives its
  // first values.
  int xpCount = 0;
  if (!daemon->LoadPropertyListSize(section, file, "RankXPs", xpCount) || xpCount < 0) xpCount = 0;
  // The buffer is always at least count long, so every rank gets a slot. The read's result is
  // ignored. With 5 names and 3 XPs, ranks 4 and 5 keep 0, which AddXP never promotes to.
  const int read = xpCount > count ? xpCount : count;
  TDArray<int> thresholds;
  for (int i = 0; i < read; ++i) thresholds.Add(0);
  daemon->LoadPropertyList(&thresholds[0], read, section, file, "RankXPs");
  for (int i = 0; i < count; ++i) ranks[i].threshold = thresholds[i];
}

// ---- Saving ----------------------------------------------------------------------------

void MvKRNPlayer::Serialize(MvBin& bin) {
  MvKRNActor::Serialize(bin);
  MvKRNPlayerHUD* hud = GetPlayerHUD();
  const bool loading = bin.IsLoading();

  // The same << sequence writes when saving and fills the locals when loading, so the order must
  // stay as it is.
  MvStringT<char> quickSlots[MvKRNPlayerHUD::kNumQuickSlots];
  for (int i = 0; i < MvKRNPlayerHUD::kNumQuickSlots; ++i) {
    // Without a display the slots travel as empty strings.
    if (!loading && hud) quickSlots[i] = hud->GetQuickSlot(i);
    bin << quickSlots[i];
  }
  // Reading into copies means a broken stream leaves the live fields untouched.
  int32_t savedLight = lightId;
  float savedPower = lanternPower;
  float savedOil = oil;
  int32_t savedExperience = experience;
  int32_t savedRank = rank;
  float savedTime = timeSinceWorldStart;
  int32_t savedKills = killCount;
  int32_t savedMaps = mapsExplored;
  bin << savedLight << savedPower << savedOil << savedExperience << savedRank << savedTime << savedKills
      << savedMaps;
  TDArray<MvStringT<char>> savedHints(shownHints);
  // Hints are in the stream only from version 263 on.
  if (bin.GetVersion() >= 263) savedHints.Serialize(bin);
  if (!loading || !bin.IsOK()) return;

  // Loaded: the fields are taken over only from a sound stream. The saved
  // light id names a light of the run that saved; the light this player's
  // Init made in this run is kept.
  if (hud) {
    for (int i = 0; i < MvKRNPlayerHUD::kNumQuickSlots; ++i) hud->SetQuickSlot(i, quickSlots[i]);
  }
  lanternPower = savedPower;
  // A loaded power is clamped to 0.25 to 0.8, and a loaded oil value to 0 to 100.
  mvClamp(lanternPower, cfMinLanternPower, cfMaxLanternPower);
  oil = savedOil;
  mvClamp(oil, 0.0f, 100.0f);
  experience = savedExperience;
  rank = savedRank;
  timeSinceWorldStart = savedTime;
  killCount = savedKills;
  mapsExplored = savedMaps;
  if (bin.GetVersion() >= 263) shownHints = savedHints;
}
