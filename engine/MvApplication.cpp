/*
 * Implements the application root and the game built on it. MvApplication owns the map it spawns
 * by class name and forwards mouse input to the camera's active controller. MvGame adds an owned
 * minimap, a display handed to the user-interface manager and a version-gated difficulty. The map
 * and the minimap are replaced the same way: the old object is destroyed and deleted, then a new
 * one is spawned by type name (with a built-in fallback) and Inited. Both destructors call their
 * own class's Destroy, so a game's teardown runs the map step twice, and the second run finds
 * nothing.
 */
#include "engine/MvApplication.h"

#include <cstdarg>
#include <cstdio>

#include "core/MvBin.h"
#include "core/MvLogFile.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"

MV_IMPLEMENT_SPAWNABLE(MvApplication, MvStateMachine)
// A game's type record names the state machine as its parent.
MV_IMPLEMENT_SPAWNABLE(MvGame, MvStateMachine)

namespace {

const int32_t kDifficultyVersion = 266;
const int kDisplayMsgBufferSize = 260;

}  // namespace

// ---- MvApplication ---------------------------------------------------------------

MvApplication::MvApplication() : map(nullptr), useOSCursor(true) {}

// Called by class name, because a virtual call from a destructor would not reach a derived
// Destroy. After a game's own Destroy, this second run finds no map.
MvApplication::~MvApplication() { MvApplication::Destroy(); }

bool MvApplication::Init() {
  camera.Init();
  MvStateMachine::Init();
  useOSCursor = true;
  return true;
}

void MvApplication::Destroy() {
  DestroyMap();
  MvStateMachine::Destroy();
}

void MvApplication::Serialize(MvBin& bin) { MvStateMachine::Serialize(bin); }

void MvApplication::DoMenuCommand(int id) {
  if (id == MvEngine::kExitMenuCommand) {
    // The engine deletes this application: nothing may follow the call.
    Engine().Exit();
    return;
  }
  GLog.DebugWriteLine("ERROR: Unrecognised message in MvGame::DoMenuCommand(..)");
}

MvActor* MvApplication::GetPlayer() { return nullptr; }

void MvApplication::GetAudioListenerCoords(MvCoords& coords) {
  const MvVector axis(1.0f, 0.0f, 0.0f);
  coords.xAxis = axis;
  coords.yAxis = axis;
  coords.zAxis = axis;
  coords.origin = MvVector(0.0f, 0.0f, 0.0f);
}

template <class T>
T* MvApplication::SpawnOfClass(const MvStringT<char>& className) {
  // The class name may come from a save game: another class is not used as
  // this one.
  return Engine().Spawn<T>(className.GetLength() > 0 ? className.c_str() : "");
}
// Explicit instantiations: the template body lives only in this file, so these two classes are the
// only ones other files can spawn through it.
template MvMap* MvApplication::SpawnOfClass<MvMap>(const MvStringT<char>& className);
template MvMiniMap* MvApplication::SpawnOfClass<MvMiniMap>(const MvStringT<char>& className);

void MvApplication::CreateMap() {
  DestroyMap();
  // An empty map type falls back to "MvMap" without changing mapType. Since DestroyMap ran first,
  // a failed spawn leaves no map at all.
  map = SpawnOfClass<MvMap>(mapType.GetLength() > 0 ? mapType : MvStringT<char>("MvMap"));
  if (map) map->Init();
}

void MvApplication::DestroyMap() {
  if (!map) return;
  MvMap* doomed = map;
  // The member is cleared before Destroy runs, so anything in the map's teardown that asks Map()
  // gets null rather than the half-torn map.
  map = nullptr;
  doomed->Destroy();
  delete doomed;
}

MvMap* MvApplication::Map() const { return map; }

MvApplication* MvApplication::Cast(MvObject* object) {
  if (!object) return nullptr;
  if (void* application = object->SafeCast(&MvApplication::Type)) return static_cast<MvApplication*>(application);
  // A game fails the first check because its record's parent is the state machine. The void
  // pointer is then turned into an MvGame and converted up.
  if (void* game = object->SafeCast(&MvGame::Type)) return static_cast<MvGame*>(game);
  return nullptr;
}

MvController* MvApplication::ActiveController() { return camera.GetController(); }

void MvApplication::LeftClick() {
  if (MvController* controller = ActiveController()) controller->LeftClick();
}

void MvApplication::MouseWheel(int delta) {
  if (MvController* controller = ActiveController()) controller->MouseWheel(delta);
}

void MvApplication::RightClick() {
  if (MvController* controller = ActiveController()) controller->RightClick();
}

void MvApplication::LeftMouseDown() {
  if (MvController* controller = ActiveController()) controller->LeftMouseDown();
}

void MvApplication::DisplayMsg(const char*) {}

void MvApplication::DisplayMsgf(const char* format, ...) {
  // Zeroed so that a null format passes an empty string. vsnprintf cuts longer text to 259
  // characters plus the terminator, so a 300-character message keeps its first 259.
  char text[kDisplayMsgBufferSize] = {};
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  DisplayMsg(text);
}

const char* MvApplication::GetName() const { return appName.GetLength() > 0 ? appName.c_str() : nullptr; }

// ---- MvGame ---------------------------------------------------------------------------

MvGame::MvGame() : minimap(nullptr), hud(nullptr), hudType("MvHUD"), reservedEight(8), difficulty(kDefaultDifficulty) {}

MvGame::~MvGame() { MvGame::Destroy(); }

bool MvGame::Init() {
  if (hudType.GetLength() > 0) {
    hud = Engine().Spawn<MvHUD>(hudType.c_str());
    if (!hud) {
      GLog.WriteLine("ERROR: Failed to spawn user-requested game HUD type, using MvHUD instead");
      // Only a failed spawn of the requested type falls back; if "MvHUD" fails too, there is no
      // display.
      hud = Engine().Spawn<MvHUD>("MvHUD");
    }
    if (hud) {
      hud->Init();
      CreateHUDControls();
      if (MvGUI* gui = Engine().GUI()) {
        gui->AddControl(hud);
      } else {
        // Without a user-interface manager nobody would own the display.
        hud->Destroy();
        delete hud;
        hud = nullptr;
      }
    }
  }
  MvApplication::Init();
  // Set after MvApplication::Init, which shows the pointer again; the other order would leave a
  // game with the system pointer visible.
  useOSCursor = false;
  return true;
}

void MvGame::Step(float dt) {
  if (hud) hud->Step(dt);
  MvStateMachine::Step(dt);
}

void MvGame::Destroy() {
  if (minimap) {
    MvMiniMap* doomed = minimap;
    minimap = nullptr;
    doomed->Destroy();
    delete doomed;
  }
  MvApplication::Destroy();
}

void MvGame::AddStates() {}

void MvGame::Draw(MvRenderBase* const render) {
  MvStateMachine::Draw(render);
  DrawHUD(Engine().Render());
}

void MvGame::CreateMap() {
  MvApplication::CreateMap();
  // Every new map gets a fresh minimap, even when the map spawn failed.
  CreateMiniMap();
}

void MvGame::CreateMiniMap() {
  if (minimap) {
    MvMiniMap* doomed = minimap;
    minimap = nullptr;
    doomed->Destroy();
    delete doomed;
  }
  minimap = SpawnOfClass<MvMiniMap>(minimapType.GetLength() > 0 ? minimapType : MvStringT<char>("MvMiniMap"));
  if (minimap) minimap->Init();
}

MvMiniMap* MvGame::GetMiniMap() const { return minimap; }

void MvGame::DisplayMsg(const char*) {}

void MvGame::Serialize(MvBin& bin) {
  MvApplication::Serialize(bin);
  // A version-265 stream has no difficulty field, so none is exchanged and the member keeps its
  // value. Streams of 266 and later carry it after the state-machine data.
  if (bin.GetVersion() >= kDifficultyVersion) bin << difficulty;
}

void MvGame::DrawHUD(MvRenderBase* const render) {
  if (MvMiniMap* mini = GetMiniMap()) mini->Draw(render);
}

void MvGame::CreateHUDControls() {}

MvStringT<char> MvGame::GetAutoSaveFilename() { return MvStringT<char>("autosave.gin"); }

// SaveGame and ReadSaveGame live with the save-game code (MvSaveGame.cpp).

bool MvGame::LoadGame(MvStringT<char> name) { return false; }

void MvGame::ShowHint(MvStringT<char> name) {}
