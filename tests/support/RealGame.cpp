/*
 * Drives the real game inside a test process: it copies a staged tree, edits a config line, starts
 * the engine from that copy and then plays frames by hand through the host's message pump. Tests
 * call StartRealGame first, may call FixLevelSeed, then PlayNewGame or PlayLevel, which loop
 * RealFrame until the wanted level is generated and playing. Every query goes through the engine's
 * current application cast to MvKRNGame, so each helper gives null or a neutral value when the
 * engine is gone or runs another application type. SnapshotGame records the visible state as text
 * and pointers, and GameSnapshot::Difference names the first field that differs between two
 * snapshots.
 */
#include "support/RealGame.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/MvFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMiniMap.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIControl.h"
#include "game/frontend/MvKRNGame.h"
#include "game/world/MvKRNConfig.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "platform/win32/win32_messages.h"
#include "support/LoadedRogueSeed.h"

namespace mvtest {

namespace fs = std::filesystem;

namespace {

// Frames a level gets to come up; a sanitizer build on a busy machine
// generates a level in well under this.
const int kLevelFrames = 600;

// Null when the engine is gone, has no application, or SafeCast against MvKRNGame::Type yields
// null.
MvKRNGame* Game() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  return app ? static_cast<MvKRNGame*>(app->SafeCast(&MvKRNGame::Type)) : nullptr;
}

std::string CurrentState() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  if (!app || !app->GetCurrentState()) return "<none>";
  const MvStringT<char>& name = app->GetCurrentState()->GetStateName();
  return name.GetLength() > 0 ? name.c_str() : "";
}

// Without an application this silently does nothing.
void ToState(const char* name) {
  if (MvApplication* app = EngineAlive() ? Engine().App() : nullptr) app->ChangeToState(MvStringT<char>(name));
}

// FixedSeed hands this value to the content library whenever it asks, so every level generated
// after FixLevelSeed starts from it.
unsigned gSeed = 1;
unsigned FixedSeed() { return gSeed; }

// Plays frames until the running level is the given one, generated, with a
// player, in the playing state; dialogs that come up (hints) are closed.
bool PlayUntilLevel(unsigned level) {
  // The check runs before each frame, so a level already in place returns true without stepping;
  // after kLevelFrames frames the wait fails.
  for (int frame = 0; frame < kLevelFrames; ++frame) {
    if (MvGUI* gui = Engine().GUI()) {
      if (gui->GetModalControl()) gui->SetModalControl(nullptr);
    }
    MvKRNMap* map = RunningMap();
    // All four must hold: a map at that level that is not still changing, a player, and the
    // playing state.
    if (map && map->GetLevel() == level && !map->IsChangingLevel() && RunningPlayer() &&
        CurrentState() == "MvKRNGameStatePlaying") {
      return true;
    }
    RealFrame();
  }
  return false;
}

}  // namespace

bool CopyStagedTree(const std::string& stage, const std::string& root) {
  std::error_code error;
  fs::create_directories(root, error);
  // bin/Media is a link to the media folder beside bin/: copied as a link.
  fs::copy(stage, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return false;
  // Removes a log copied with the stage; a failure here still returns true.
  fs::remove(fs::path(root) / "bin" / "log.txt", error);
  return true;
}

bool SetConfigValue(const std::string& path, const std::string& key, const std::string& value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  bool found = false;
  for (std::string& line : lines) {
    // Only the first line beginning with key= is replaced; later duplicates stay. For key
    // "AppType", "AppType=Y" becomes "AppType=X" for value X, while "AppTypeOld=1" never matches
    // because "=" is part of the prefix.
    if (!found && line.rfind(key + "=", 0) == 0) {
      line = key + "=" + value;
      found = true;
    }
  }
  // A missing key, or a file that could not be read and gave no lines, leaves the file untouched.
  if (!found) return false;
  std::ofstream out(path, std::ios::trunc);
  // Each line goes back with "\n", so a "\r" that getline kept stays in its line.
  for (const std::string& line : lines) out << line << "\n";
  return static_cast<bool>(out);
}

MvKRNGame* StartRealGame(const std::string& root) {
  // No resources on this platform: any token stands for the module.
  static char moduleToken;
  GInstance = reinterpret_cast<HINSTANCE>(&moduleToken);
  // Changes the working folder of the whole process; the relative "Media" paths below depend on
  // it.
  if (chdir((fs::path(root) / "bin").c_str()) != 0) return nullptr;
  if (!GLog.Init()) return nullptr;
  // They outlive the engine, as the host's do.
  static MvKRNCfgFile file;
  static MvKRNConfigCache cache;
  if (!file.Open("Media\\Config\\main.cfg", MVFILE_NOFLAG | MVFILE_READWRITE) || !cache.ReadConfigFromFile(&file)) {
    return nullptr;
  }
  // Nothing here writes the settings back, as the host does at its end.
  file.Close();
  MvEngine& engine = Engine();
  engine.SetConfig(&cache);
  engine.setMediaDir(MvStringT<char>("Media"));
  if (!engine.Init(0, 0, 0)) return nullptr;
  MvStringT<char> appType;
  // The configured AppType picks the application class, MvKRNGame by default.
  if (!cache.GetString(MvKRNConfigCache::kSection, "AppType", appType)) appType = "MvKRNGame";
  MvObject* spawned = engine.Spawn(appType.c_str());
  MvApplication* app = MvApplication::Cast(spawned);
  if (!app) {
    delete spawned;
    return nullptr;
  }
  engine.SetApp(app);
  engine.Launch(nullptr, 0, 0, 0, false);
  // Null when the launched application is not an MvKRNGame.
  return Game();
}

void RealFrame(float dt) {
  MSG message;
  // A WM_QUIT ends the frame at once and leaves the remaining messages queued.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // GExit is checked between phases so a frame that asks to quit runs no later phase.
  if (GExit) return;
  MvEngine& engine = Engine();
  engine.FrameStarted() = mvGetSystemTime();
  engine.ProcessGlobalUserInput();
  if (GExit) return;
  engine.Step(dt);
  if (GExit) return;
  MvRenderBase* render = engine.Render();
  // Drawing is skipped without a renderer or application; the step above still ran.
  if (render && engine.App()) {
    render->PreRender(PRCF_ClearAll);
    engine.App()->Draw(render);
    render->EndRender();
  }
}

bool FixLevelSeed(unsigned seed) {
  gSeed = seed;
  // gSeed is set even when the library is not loaded or lacks the hook and this returns false.
  return SetLoadedRogueSeedSource(&FixedSeed);
}

bool PlayNewGame(int difficulty, unsigned level) {
  MvKRNGame* game = Game();
  if (!game) return false;
  // Passing through the main menu makes the next change to playing start a new map at level 1;
  // difficulty is set before that.
  ToState("MvKRNGameStateMainMenu");
  game->setDifficulty(difficulty);
  // From the main menu the playing state makes a new map at level 1.
  ToState("MvKRNGameStatePlaying");
  if (!PlayUntilLevel(1)) return false;
  return level == 1 || PlayLevel(level);
}

bool PlayLevel(unsigned level) {
  MvKRNMap* map = RunningMap();
  if (!map) return false;
  // Only the level number changes here; PlayUntilLevel waits for the map to generate it.
  map->SetLevel(level);
  if (MvGUI* gui = Engine().GUI()) gui->SetModalControl(nullptr);
  // Straight back to play, where the map generates the level on its step.
  if (CurrentState() != "MvKRNGameStatePlaying") ToState("MvKRNGameStatePlaying");
  return PlayUntilLevel(level);
}

MvKRNMap* RunningMap() {
  MvKRNGame* game = Game();
  MvMap* map = game ? game->Map() : nullptr;
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

MvKRNPlayer* RunningPlayer() {
  MvKRNGame* game = Game();
  MvActor* player = game ? game->GetPlayer() : nullptr;
  return player ? static_cast<MvKRNPlayer*>(player->SafeCast(&MvKRNPlayer::Type)) : nullptr;
}

GameSnapshot SnapshotGame() {
  GameSnapshot shot;
  MvKRNGame* game = Game();
  if (!game) return shot;
  shot.difficulty = game->getDifficulty();
  shot.state = CurrentState();
  const MvUIControl* modal = Engine().GUI() ? Engine().GUI()->GetModalControl() : nullptr;
  // "<unnamed>" marks a modal control with an empty id and "" none at all, so the two stay
  // distinct.
  shot.modal = modal ? (modal->GetID().GetLength() > 0 ? modal->GetID().c_str() : "<unnamed>") : "";
  shot.modalObject = modal;
  if (MvMiniMap* minimap = game->GetMiniMap()) {
    shot.minimapObject = minimap;
    for (int i = 0; i < minimap->GetActors().GetCount(); ++i) {
      const MvMiniMap::ActorRecord& actor = minimap->GetActors()[i];
      if (actor.id >= 0) shot.minimap.push_back(std::to_string(actor.id) + " " + std::to_string(actor.state));
    }
  }
  MvMap* map = game->Map();
  shot.map = map;
  if (!map) return shot;
  if (MvKRNMap* dungeon = static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type))) shot.level = dungeon->GetLevel();
  // Counts ids issued, invalid ones included, while objects lists only valid objects.
  shot.objectCount = map->NumObjects();
  for (int id = 0; id < map->NumObjects(); ++id) {
    MvGameObj* object = map->GetObject(id);
    if (!object->IsValid()) continue;
    // Name, owner and children: a lookup that reached a running object
    // from another map's object would change its links.
    std::string line = std::to_string(id) + " " + (object->GetName() ? object->GetName() : "") + " owner " +
                       std::to_string(object->GetOwner()) + " children";
    for (const TDLinkedListNode<int>* child = object->GetChildren().GetHead(); child; child = child->next) {
      line += " " + std::to_string(child->value);
    }
    shot.objects.push_back(line);
  }
  MvKRNPlayer* player = RunningPlayer();
  shot.hasPlayer = player != nullptr;
  if (!player) return shot;
  shot.playerId = player->GetID();
  shot.playerAt = player->Location();
  shot.health = player->GetHealth();
  shot.kills = player->GetKillCount();
  MvKRNInventory& inventory = player->Inventory();
  // One "slot item count" line per slot, so empty slots are recorded too.
  for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
    shot.inventory.push_back(std::to_string(slot) + " " + std::to_string(inventory.GetItem(slot)) + " " +
                             std::to_string(inventory.GetNumItemsInSlot(slot)));
  }
  return shot;
}

bool GameSnapshot::operator==(const GameSnapshot& other) const { return Difference(other).empty(); }

std::string GameSnapshot::Difference(const GameSnapshot& other) const {
  std::ostringstream out;
  // Writes "what: a -> b" only on a difference and returns whether there was one; level 3 then 4
  // gives "level: 3 -> 4".
  auto differs = [&](const char* what, const auto& a, const auto& b) {
    if (!(a == b)) out << what << ": " << a << " -> " << b;
    return !(a == b);
  };
  if (map != other.map) return "the running map was replaced or removed";
  if (minimapObject != other.minimapObject) return "the minimap was replaced or removed";
  // A modal control with the same name but another object counts as replaced; a different name is
  // reported by the modal control check below.
  if (modalObject != other.modalObject && modal == other.modal) return "the modal control was replaced";
  // The chain stops at the first difference, so one field is named; sizes are compared before the
  // loop so other.objects[i] stays in range.
  if (differs("difficulty", difficulty, other.difficulty) || differs("level", level, other.level) ||
      differs("state", state, other.state) || differs("modal control", modal, other.modal) ||
      differs("ids issued", objectCount, other.objectCount) || differs("valid objects", objects.size(), other.objects.size())) {
    return out.str();
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (differs("object", objects[i], other.objects[i])) return out.str();
  }
  if (differs("has a player", hasPlayer, other.hasPlayer) || differs("player id", playerId, other.playerId) ||
      differs("health", health, other.health) || differs("kills", kills, other.kills)) {
    return out.str();
  }
  // The whole position is compared, but only x and z are printed.
  if (!(playerAt == other.playerAt)) {
    out << "player position: " << playerAt.x << "," << playerAt.z << " -> " << other.playerAt.x << ","
        << other.playerAt.z;
    return out.str();
  }
  if (differs("inventory slots", inventory.size(), other.inventory.size())) return out.str();
  for (size_t i = 0; i < inventory.size(); ++i) {
    if (differs("inventory slot", inventory[i], other.inventory[i])) return out.str();
  }
  if (differs("minimap entities", minimap.size(), other.minimap.size())) return out.str();
  for (size_t i = 0; i < minimap.size(); ++i) {
    if (differs("minimap entity", minimap[i], other.minimap[i])) return out.str();
  }
  // Empty means equal, which operator== relies on.
  return "";
}

}  // namespace mvtest
