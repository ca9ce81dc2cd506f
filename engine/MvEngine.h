// The one engine object of a process. It holds the devices the engine
// creates (window manager, script daemon, user-interface manager, render,
// audio, format-parser and network devices), the handles of the plug-in and
// game libraries, the profiler, the media folder and the configuration
// cache, and runs start-up, the frame step, the global keys, the main
// window's messages and shut-down. Every library reaches it through
// Engine().
//
// Life cycle: constructed by the first Engine() call, configured by the
// host (SetConfig, setMediaDir), started once (Init), given its application
// (SetApp), launched (Launch), stepped every frame, and shut down once by
// Exit, whoever calls it first (the window procedure, a fatal start-up
// step, the game, or the engine's destructor at process exit). GExit never
// returns to false.
#pragma once

#include <cstdint>
#include <string>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvClassFactory.h"
#include "engine/MvPointerTrail.h"
#include "engine/MvProfiler.h"
#include "platform/win32/win32_types.h"

class MvApplication;
class MvAudioMgrBase;
class MvCfgFile;
class MvConfigCache;
class MvFmtParseBase;
class MvGUI;
class MvIpDevBase;
class MvLogFile;
class MvRenderBase;
class MvScriptDaemon;
class MvW32WindowMgr;
class MvWindowBase;

// Two flags for development use; the engine clears both at the end of Init.
struct _MvDebugInfo {
  bool flag0;
  bool flag1;
};

class MvEngine {
public:
  // Command of the window menu that ends the program.
  enum { kExitMenuCommand = 40001 };

  // Everything null, 0 or empty; time scalar 1.0.
  MvEngine();
  // Exit (nothing when it already ran); then whatever a start-up that ran
  // after the exit created is released too.
  virtual ~MvEngine();
  // The engine owns its devices and libraries: copies would release them
  // twice.
  MvEngine(const MvEngine&) = delete;
  MvEngine& operator=(const MvEngine&) = delete;

  // ---- Virtual operations, in this order ----------------------------------
  // The main window's messages (see the .cpp for the table).
  virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Starts the engine in its fixed order: system banner, "-safe" when
  // [Engine] Safe is not 0, window manager, script daemon (fatal), audio
  // device, game libraries, render device (fatal), user-interface manager
  // (fatal). A fatal step requests exit; the remaining steps then only log
  // their start line. icon becomes the window's icon resource id and
  // exitCode the window manager's exit code; ignored has no effect. True
  // when no exit was requested.
  virtual bool Init(uint32_t icon, uint32_t ignored, uint32_t exitCode);
  // Names the application from [App] Title ("UnknownApp" without one) and,
  // when a map is given and skipMap is false, converts the map file below
  // the media folder's "Maps" through the format-parser plug-in. Without an
  // application it requests exit. The three words have no effect.
  virtual void Launch(const char* map, uint32_t unused1, uint32_t unused2, uint32_t unused3, bool skipMap);
  // One frame: the application's and the audio device's Step with dt times
  // the time scalar.
  virtual void Step(float dt);
  // Shuts down once; false when exit was already requested.
  virtual bool Exit();
  // Polls the global keys once per frame, before Step: Escape, P,
  // Alt+Enter, Print Screen. Keys count only while the window has the focus.
  virtual void ProcessGlobalUserInput();

  // ---- Configuration and application ---------------------------------------
  // Stores the cache pointer (not owned); every setting is read through it.
  void SetConfig(MvConfigCache* cache) { config = cache; }
  // Takes the application (owned from then on) and runs its Init at once;
  // false (debug warning) when one is already set, or for null.
  bool SetApp(MvApplication* application);

  // ---- Plug-ins and game libraries ------------------------------------------
  // Loads <drivers folder>\plug-ins\<name>.dll; null with "Failed to load %s
  // extension" on failure, also for a name that is not a bare file name.
  HMODULE LoadPlugin(const char* name);
  // Create one device each from its plug-in; see the .cpp.
  bool InitRender();
  bool InitAudio();
  bool InitFormatParser();
  bool InitNet();
  // Loads the game libraries listed by [Engine] Libs of the media folder's
  // "\Config\main.cfg" from the media folder's "\Libs"; false without that
  // key. A library that does not load is skipped.
  bool LoadNativeLibs();
  // True for a plain file name: not null, and without "\", "/", ":" or
  // "..", so that configuration text cannot point outside the plug-ins and
  // Libs folders. An empty name counts as plain (it names no file).
  static bool IsBareLibraryName(const char* name);
  // The process's working folder, however long it is; empty only when the
  // system cannot tell it. The start-up banner (the application folder) and
  // the profiler's statistics path both read it here.
  static std::string WorkingFolder();

  // ---- Class registry (forwards to ClassRegistry()) --------------------------
  bool RegisterClass(const _factoryentry* entry) { return ClassRegistry().RegisterClass(entry); }
  // A new object of the registered class, named after it; null (logged) for
  // a null or unknown name. Callers Init the result themselves.
  MvObject* Spawn(const char* name) { return ClassRegistry().Spawn(name); }
  // Spawn, checked against the expected class (see SpawnAs).
  template <class T>
  T* Spawn(const char* name) {
    return SpawnAs<T>(ClassRegistry(), name);
  }
  void LogRegistry() { ClassRegistry().LogRegistry(); }

  // ---- Accessors -------------------------------------------------------------
  MvApplication* App() const { return app; }
  MvScriptDaemon* Script() const { return script; }
  MvWindowBase* OSGUI() const;
  MvAudioMgrBase* Audio() const { return audio; }
  MvRenderBase* Render() const { return render; }
  MvIpDevBase* Net() const { return net; }
  MvFmtParseBase* FormatParser() const { return parser; }
  MvConfigCache* GetConfig() const { return config; }
  MvGUI* GUI() const { return gui; }
  MvProfiler& Profiler() { return profiler; }
  _MvDebugInfo& Debug() { return debugInfo; }
  // The start-up working folder, and that folder + "\..\drivers".
  const char* AppDir() const { return appDir.c_str(); }
  const char* DriversDir() const { return driversDir.c_str(); }
  // Seconds (mvGetSystemTime) at which the current frame began; the host
  // writes it each frame.
  float& FrameStarted() { return frameStart; }
  float GetTimeScalar() const { return timeScalar; }
  void SetTimeScalar(float scalar) { timeScalar = scalar; }
  // The media folder: relative to the working folder, without a trailing
  // backslash ("Media").
  MvStringT<char> getMediaDir() const { return mediaDir; }
  // Makes folder the media folder, as the player chose it (the host's
  // start): its folders are the player's, links to anywhere included. A mod
  // that was loaded is left.
  void setMediaDir(const MvStringT<char>& folder) {
    mediaDir = folder;
    playerMediaDir = MvStringT<char>();
    modLoaded = false;
  }
  // Makes a mod's folder the media folder (the mods menu). What the mod
  // ships is not trusted: MediaPathAllowed keeps every path read from it
  // inside the mod's folder and the player's media folder, the one set
  // before the first mod; MediaWriteAllowed keeps every path written
  // inside the mod's folder alone.
  void setModMediaDir(const MvStringT<char>& folder);
  // Whether a path formed from the media folder (with or without the
  // start-up folder in front) may be read. Always while the media folder
  // is the player's; while a mod's is, only when the path really lies, its
  // links followed, inside the mod's folder or the player's media folder
  // (a path still to be made counts by the folder it would be made in,
  // w32StaysInside). A refusal is logged as "ERROR: Refused <path>: it
  // leads outside the mod's folder" unless report is false (for what asks
  // every frame).
  bool MediaPathAllowed(const char* path, bool report = true) const;
  // Whether the game may write at such a path (saves, settings, pictures).
  // As MediaPathAllowed, but while a mod is loaded only inside the mod's
  // own folder: a mod whose Saves or Config links into the player's media
  // folder may read the player's files there, never write over them. The
  // same line for a refusal.
  bool MediaWriteAllowed(const char* path, bool report = true) const;
  // Opens a settings file formed from the media folder: with flags where the
  // game may write there (a missing file is then made), only for reading
  // and only when it exists where the game may only read it (a mod's
  // Config linked into the player's media folder), not at all elsewhere
  // (MediaPathAllowed's line). Whether the file is open.
  bool OpenMediaSettings(MvCfgFile& file, const char* path, uint32_t flags) const;
  // Handles of the loaded game libraries, in load order.
  const TDArray<HMODULE>& GameLibraries() const { return gameLibs; }
  // While the window procedure hands a mouse button's message to the
  // application: the pointer's motion counted when the button changed (see
  // w32PointerMotion). False at any other time: a click made by a program
  // has no place of its own.
  bool ButtonMessageMotion(W32PointerMotion& motion) const;
  // Where the cursor stood as the pointer moved it, for the clicks' places.
  MvPointerTrail& PointerTrail() { return pointerTrail; }

  // Writes the system banner to log: engine version, working folder (which
  // becomes the application folder; the drivers folder is built from it),
  // system, character set, build kind, memory and the processor clock, which
  // is measured over a sleep of two seconds.
  void LogSystemSpecs(MvLogFile& log);

protected:
  // Creates the window manager; false when one exists or its Init fails.
  bool InitOSGUI(uint32_t icon, uint32_t menu, uint32_t exitCode);
  // Creates the script daemon; false when one exists.
  bool InitScriptDaemon();
  // Creates the user-interface manager when none exists.
  bool InitGUI();
  // Releases every device and library that still exists, in Exit's order.
  void ReleaseAll();
  // Makes the process's exit run Exit before the platform's window state
  // is torn down; once per process.
  void RegisterExitAtProcessEnd();
  // Global-key helpers of ProcessGlobalUserInput.
  void HandleEscape();
  void HandlePause();
  void HandleFullScreenToggle();
  void TakeScreenshot();
  // MediaPathAllowed and MediaWriteAllowed: while a mod is loaded, path
  // must stay inside the mod's folder, or inside the player's media folder
  // too when playerMediaToo.
  bool ModPathAllowed(const char* path, bool playerMediaToo, bool report) const;
  // What tells one device plug-in kind from another at creation: its
  // start-up line, the setting naming its library, its create entry point
  // and its failure lines (the unnamed one may be null).
  struct PluginKind {
    const char* startLine;
    const char* section;
    const char* key;
    const char* createEntry;
    const char* namedFailure;
    const char* unnamedFailure;
    bool summonedLine;  // "...daemon summoned!" once the entry point ran
  };
  // The creation steps every device plug-in shares: the start-up line, the
  // library named by the setting, the create entry point. Null when no
  // device was made: after the failure lines and safe mode, or at once,
  // with no more lines, when exit was already requested.
  template <class Device, class CreateFn>
  Device* CreatePlugin(const PluginKind& kind, HMODULE& library);
  // Releases a plug-in device through the named delete entry point of its
  // library, then frees the library.
  template <class Device, class DeleteFn>
  void ReleasePlugin(Device*& device, HMODULE& library, const char* deleteName, const char* deletedLine,
                     const char* failedLine);

  std::string driversDir;
  std::string appDir;
  MvApplication* app;
  MvScriptDaemon* script;
  MvW32WindowMgr* osgui;
  HMODULE audioLib;
  HMODULE renderLib;
  HMODULE parserLib;
  HMODULE netLib;
  MvAudioMgrBase* audio;
  MvRenderBase* render;
  MvIpDevBase* net;
  MvFmtParseBase* parser;
  float frameStart;
  _MvDebugInfo debugInfo;
  MvProfiler profiler;
  MvConfigCache* config;
  MvGUI* gui;
  float timeScalar;
  MvStringT<char> mediaDir;
  TDArray<HMODULE> gameLibs;
  // The player's media folder while a mod's folder is the media folder.
  MvStringT<char> playerMediaDir;
  bool modLoaded = false;
  // Key state of the previous frame, for the keys that act on a press.
  bool fullScreenKeysHeld;
  bool screenshotKeyHeld;
  // The pointer's motion at the mouse button's message being handed on.
  bool buttonMotionKnown;
  W32PointerMotion buttonMotion;
  MvPointerTrail pointerTrail;

private:
  // Hands a left (release) or right (press) click's message to the
  // application with its motion known.
  void HandClickMessage(bool left);
};

// The process-wide engine, built on the first call and destroyed when the
// process ends.
MvEngine& Engine();

// True from the engine's construction until its destruction at process
// exit. Code that may run during process teardown (static destructors of
// libraries) tests it before calling Engine().
bool EngineAlive();
