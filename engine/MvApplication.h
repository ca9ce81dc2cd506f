// The root of what the engine runs. MvApplication is a state machine whose
// states are the screens of the program, with an embedded camera whose
// active controller receives the mouse, the map it creates by class name,
// and its name. MvGame adds what a game has: a heads-up display and a
// minimap created by class name, a difficulty, saving and loading, hints
// and player messages. The game framework derives its application from
// MvGame; the engine holds the one application, steps it and routes the
// window's messages to it.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "core/MvVector.h"
#include "engine/MvActor.h"
#include "engine/MvClassFactory.h"
#include "engine/MvStateMachine.h"

class MvController;
class MvHUD;
class MvMap;
class MvMiniMap;
class MvRenderBase;

class MvApplication : public MvStateMachine {
  MV_DECLARE_SPAWNABLE(MvApplication, MvStateMachine)

  // No map, empty name and map type, system pointer shown.
  MvApplication();
  // The application owns its map: a copy would delete it twice.
  MvApplication(const MvApplication&) = delete;
  MvApplication& operator=(const MvApplication&) = delete;
  // Destroy, then the strings and the camera are released.
  ~MvApplication() override;

  // The camera's Init, then MvStateMachine::Init (which adds the states),
  // then the system pointer is shown; true.
  bool Init() override;
  // DestroyMap, then MvStateMachine::Destroy.
  void Destroy() override;
  // The state-machine part only.
  void Serialize(MvBin& bin) override;

  // ---- Virtual operations added, in this order ------------------------------
  // 40001 requests the engine's exit; any other id writes the debug line
  // "ERROR: Unrecognised message in MvGame::DoMenuCommand(..)".
  virtual void DoMenuCommand(int id);
  // Null in the base.
  virtual MvActor* GetPlayer();
  // The frame from which the audio device places the listener: in the base
  // the origin (0, 0, 0) with three axes of (1, 0, 0).
  virtual void GetAudioListenerCoords(MvCoords& coords);
  // DestroyMap, spawns the map type ("MvMap" when empty) and Inits it; a
  // class that cannot be spawned, or that is not a map, leaves no map.
  virtual void CreateMap();
  // Forwarded to the active controller, when there is one.
  virtual void LeftClick();
  virtual void MouseWheel(int delta);
  virtual void RightClick();
  virtual void LeftMouseDown();
  // Does nothing in the base.
  virtual void DisplayMsg(const char* text);

  // ---- Non-virtual -----------------------------------------------------------
  // The object as an application, or null when it is none. A game's type
  // record names the state machine as its parent, so both records are
  // asked.
  static MvApplication* Cast(MvObject* object);

  // Formats (bounded to 260 characters) and passes the text to DisplayMsg.
  void DisplayMsgf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  MvStringT<char> GetMapType() const { return mapType; }
  void SetMapType(const MvStringT<char>& type) { mapType = type; }
  // The map, or null before CreateMap.
  MvMap* Map() const;
  MvCamera& Camera() { return camera; }
  // The camera's active controller, or null.
  MvController* ActiveController();
  // Whether the system mouse pointer is shown.
  bool GetUseOSCursor() const { return useOSCursor; }
  void SetName(const MvStringT<char>& newName) { appName = newName; }
  // The name's characters; null when the name is empty.
  const char* GetName() const;

protected:
  // When a map exists: its Destroy, then delete; no map afterwards.
  void DestroyMap();
  // Spawns the class name as an object of class T (a class of a game
  // library matches by its type record's name); null, with the object
  // deleted and a log line, when it is another class. Callers Init it.
  template <class T>
  static T* SpawnOfClass(const MvStringT<char>& className);

  MvCamera camera;
  MvStringT<char> appName;
  // The map, owned; a map class of a game library, checked when spawned.
  MvMap* map;
  MvStringT<char> mapType;
  bool useOSCursor;
};

class MvGame : public MvApplication {
  MV_DECLARE_SPAWNABLE(MvGame, MvApplication)

  // No minimap or display, minimap type empty, display type "MvHUD",
  // difficulty 1.
  MvGame();
  MvGame(const MvGame&) = delete;
  MvGame& operator=(const MvGame&) = delete;
  // Destroy, then the type strings are released.
  ~MvGame() override;

  // Spawns the heads-up display type (falling back to "MvHUD"), Inits it,
  // CreateHUDControls, hands it to the user-interface manager; then
  // MvApplication::Init and the system pointer is hidden. An empty display
  // type creates no display. True.
  bool Init() override;
  // The display's Step, then the current state's.
  void Step(float dt) override;
  // The minimap's Destroy and delete, then MvApplication::Destroy.
  void Destroy() override;
  // Does nothing in the base.
  void AddStates() override;
  // The current state's Draw, then DrawHUD with the engine's render device.
  void Draw(MvRenderBase* const render) override;
  // MvApplication::CreateMap, then CreateMiniMap.
  void CreateMap() override;
  // Does nothing in the base.
  void DisplayMsg(const char* text) override;
  // MvApplication::Serialize, then the difficulty (int32) for streams of
  // version 266 or later.
  void Serialize(MvBin& bin) override;

  // ---- Virtual operations added, in this order ------------------------------
  // The minimap's Draw when a minimap exists.
  virtual void DrawHUD(MvRenderBase* const render);
  // Does nothing in the base.
  virtual void CreateHUDControls();
  // "autosave.gin" in the base.
  virtual MvStringT<char> GetAutoSaveFilename();
  // Unloads the map's non-persistent objects and writes the save game
  // (media folder, "\", name) through a new file made beside the old one
  // under a name nobody can have planted, brought to disk and renamed over
  // the old one; false, with a log line and any previous file left as it
  // was byte for byte, when there is no map or any step of the writing
  // fails (open, a write, flush, sync, close, rename).
  virtual bool SaveGame(MvStringT<char> name);
  // False in the base.
  virtual bool LoadGame(MvStringT<char> name);
  // Does nothing in the base.
  virtual void ShowHint(MvStringT<char> name);

  // ---- Non-virtual -----------------------------------------------------------
  MvHUD* GetHUD() const { return hud; }
  MvMiniMap* GetMiniMap() const;
  MvStringT<char> GetMiniMapType() const { return minimapType; }
  void SetMiniMapType(const MvStringT<char>& type) { minimapType = type; }
  MvStringT<char> GetHUDType() const { return hudType; }
  void SetHUDType(const MvStringT<char>& type) { hudType = type; }
  int getDifficulty() const { return difficulty; }
  // The difficulty of a new game, and the one assumed where no game runs.
  static constexpr int kDefaultDifficulty = 1;
  // Negative values become 0; there is no upper limit.
  void setDifficulty(int d) { difficulty = d < 0 ? 0 : d; }
  // The file a save game of this name is written to and read from: the
  // media folder ("." when none is set, so that saves never land in the
  // root folder), "\", name.
  static MvStringT<char> SaveGamePath(const MvStringT<char>& name);

protected:
  // Destroys and deletes the old minimap, spawns the minimap type
  // ("MvMiniMap" when empty) and Inits it.
  void CreateMiniMap();
  // Reads the save game (media folder, "\", name) into a new map, for the
  // LoadGame of a game that loads. The file is refused, with a log line and
  // the running game left as it was, when it cannot be opened, has no
  // "GINF" tag, comes from a later version, names a class that is not a
  // registered map, or is damaged or cut short anywhere. On success the
  // new map replaces the old one, the difficulty (0 to 3, else 1) and map
  // type are taken over and a new minimap is created.
  bool ReadSaveGame(const MvStringT<char>& name);
  // Reads a map of the class mapType from the archive (after the save
  // game's frame) into a new map that does not run yet: only the map base
  // is started (no level is made, nothing reaches the running game), then
  // the map reads itself, its objects resolving ids among themselves. The
  // new map, or null when the class is not a registered map or the data is
  // damaged, cut short or larger than any saved map (16 MiB; the archive's
  // error flag is then set, with a line for the size); a map that
  // failed is discarded. The minimap is out of reach meanwhile (see
  // DiscardMap).
  MvMap* ReadMapFromSave(MvBin& bin, const MvStringT<char>& mapType);
  // Destroys and deletes a map that never ran (a refused save) with every
  // id lookup its objects make while they are torn down bound to its own
  // objects, never to the running map's, and without the minimap: none of
  // its entities was ever on it, and the ids they would take off it are the
  // running map's.
  void DiscardMap(MvMap* map);

  // The minimap, owned; checked when spawned, as the map is.
  MvMiniMap* minimap;
  MvStringT<char> minimapType;
  MvHUD* hud;  // owned by the user-interface manager
  MvStringT<char> hudType;
  int32_t reservedEight;  // 8; nothing reads it
  int32_t difficulty;
};
