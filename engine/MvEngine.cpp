#include "engine/MvEngine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "core/MvBin.h"
#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "core/mvWindowFuncs.h"
#include "engine/MvApplication.h"
#include "engine/MvAudio.h"
#include "engine/MvConfigCache.h"
#include "engine/MvDeviceBases.h"
#include "engine/MvPlugins.h"
#include "engine/MvScriptDaemon.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_library.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_time.h"

namespace {

bool gEngineAlive = false;

// Longest path the engine builds (the platform's path limit); a longer
// one, made from configuration text, is refused rather than cut.
const size_t kMaxPathLength = 4095;
// First size of the buffer the working folder is read into; it grows until
// the folder fits, up to this many times the first size.
const uint32_t kWorkingDirBufferSize = 260;
const uint32_t kWorkingDirMaxGrowth = 1u << 12;

const char kStatePlaying[] = "MvKRNGameStatePlaying";
const char kStatePaused[] = "MvKRNGameStatePaused";
const char kStateInGameMenu[] = "MvKRNGameStateInGameMenu";
const char kStateLoadGameMenu[] = "MvKRNGameStateLoadGameMenu";
const char kStateOptions[] = "MvKRNGameStateOptions";
const char kStateModsMenu[] = "MvKRNGameStateModsMenu";
const char kStateCredits[] = "MvKRNGameStateCredits";

// Seconds a state must have been current before Escape or P switch again,
// so that a held key switches once.
const float kKeyRepeatGuard = 0.25f;

bool KeyHeld(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

const char* Text(const MvStringT<char>& text) { return text.GetLength() > 0 ? text.c_str() : ""; }

// A setting's text, empty when there is no cache or no such setting.
MvStringT<char> Setting(MvConfigCache* cache, const char* section, const char* key) {
  MvStringT<char> value;
  if (cache) cache->GetString(section, key, value);
  return value;
}

// The exported entry point of that name, as the function type expected.
template <class Fn>
Fn Entry(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Fn>(GetProcAddress(library, name)) : nullptr;
}

}  // namespace

// ---- Construction ------------------------------------------------------------

MvEngine::MvEngine()
    : app(nullptr),
      script(nullptr),
      osgui(nullptr),
      audioLib(nullptr),
      renderLib(nullptr),
      parserLib(nullptr),
      netLib(nullptr),
      audio(nullptr),
      render(nullptr),
      net(nullptr),
      parser(nullptr),
      frameStart(0.0f),
      debugInfo{false, false},
      config(nullptr),
      gui(nullptr),
      timeScalar(1.0f),
      fullScreenKeysHeld(false),
      screenshotKeyHeld(false),
      buttonMotionKnown(false) {
  gEngineAlive = true;
}

MvEngine::~MvEngine() {
  Exit();
  // Nothing is created once exit was requested; anything handed over
  // after it (an application set late) is released here.
  ReleaseAll();
  gEngineAlive = false;
}

MvEngine& Engine() {
  static MvEngine engine;
  return engine;
}

bool EngineAlive() { return gEngineAlive; }

MvWindowBase* MvEngine::OSGUI() const { return osgui; }

// ---- Start-up ------------------------------------------------------------------

void MvEngine::LogSystemSpecs(MvLogFile& log) {
  log.printf("Morvane Technology v%i", static_cast<int>(GEngineVer));

  appDir = WorkingFolder();
  driversDir = appDir + "\\" + "..\\drivers";
  log.printf("Launching from %s", appDir.c_str());

  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (GUnicodeDefined) {
    mvGetVersionEx(&version);
  } else {
    mvGetVersionExA(&version);
  }
  const unsigned major = version.dwMajorVersion;
  const unsigned minor = version.dwMinorVersion;
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    log.printf("MS Windows NT v%u.%u", major, minor);
    GRunningNT = true;
  } else if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && minor != 0) {
    log.printf("MS Windows 98 v%u.%u", major, minor);
  } else if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    log.printf("MS Windows 95 v%u.%u", major, minor);
  } else {
    log.printf("Unknown MS Windows v%u.%u", major, minor);
  }
  log.printf("Using %s character set", GUnicodeDefined ? "UNICODE" : "ANSI");

  log.DebugWriteLine("\nRunning a DEBUG build for development use only");
  if (GIsPerformance) log.WriteLine("\nRunning a PERFORMANCE build for internal release only");
  log.WriteLine("\nSystem:");

  mvSeedRand(static_cast<unsigned int>(std::time(nullptr)));

  MEMORYSTATUS memory = {};
  memory.dwLength = sizeof memory;
  mvGlobalMemoryStatus(&memory);
  log.printf("\tTotal physical memory: %i Mb", static_cast<int>(memory.dwTotalPhys >> 20));

  // The processor clock is measured over two seconds of sleep.
  mvQueryPerformanceCounter(&Gi64Start);
  Sleep(2000);
  mvQueryPerformanceCounter(&Gi64End);
  GdDiff = static_cast<double>(Gi64End - Gi64Start);
  GFreq = GdDiff / 2000.0;
  log.printf("\tCPU freq: %f MHz", GFreq / 1000.0);
}

// A fatal step writes its error line and requests exit. The steps after it
// still run, but once exit is requested each only writes its start line and
// creates nothing: the devices Exit released must not come back, unowned.
bool MvEngine::Init(uint32_t icon, uint32_t ignored, uint32_t exitCode) {
  LogSystemSpecs(GLog);

  int safe = 0;
  if (config) config->GetInteger("Engine", "Safe", safe);
  if (safe != 0) GLog.WriteLine("-safe");

  // A new window: the cursor has not moved by its pointer yet.
  pointerTrail.Clear();
  if (InitOSGUI(icon, 0, exitCode)) GLog.WriteLine("Operating System GUI initiated");

  if (InitScriptDaemon()) {
    GLog.WriteLine("Scripting Daemon initiated");
  } else if (!GExit) {
    GLog.WriteLine("ERROR: Failed to initiate Scripting device");
    Exit();
  }

  if (InitAudio()) GLog.WriteLine("Audio daemon initiated");

  if (!GExit && LoadNativeLibs()) GLog.WriteLine("Loaded extensions.");

  const bool exitBeforeRender = GExit;
  if (InitRender()) {
    GLog.WriteLine("Rendering device initiated");
  } else if (!exitBeforeRender) {
    GLog.WriteLine("ERROR: Failed to initiate Render device");
    Exit();
  }

  if (InitGUI()) {
    GLog.WriteLine("Widget daemon online");
  } else if (!GExit) {
    GLog.WriteLine("ERROR: Failed to summon widget daemon");
    Exit();
  }

  debugInfo.flag0 = false;
  debugInfo.flag1 = false;
  RegisterExitAtProcessEnd();
  return !GExit;
}

namespace {
void ExitAtProcessEnd() {
  if (EngineAlive()) Engine().Exit();
}
}  // namespace

void MvEngine::RegisterExitAtProcessEnd() {
  // The exit list runs in reverse order of registration. Registered now,
  // after the window and its message queue exist (the queue is touched
  // first), the engine's exit runs while they are still there; the
  // engine's destructor then finds nothing left to do.
  static bool registered = false;
  if (registered) return;
  registered = true;
  MSG ignored;
  PeekMessageA(&ignored, nullptr, 0, 0, PM_NOREMOVE);
  std::atexit(ExitAtProcessEnd);
}

bool MvEngine::InitOSGUI(uint32_t icon, uint32_t menu, uint32_t exitCode) {
  GLog.WriteLine("\nCreating Operating System GUI");
  if (GExit) return false;
  if (osgui) {
    GLog.WriteLine("Warning: Attempted to re-launch OS GUI, cannot do at run-time");
    return false;
  }
  osgui = new (std::nothrow) MvW32WindowMgr();
  if (!osgui) return false;
  osgui->Icon() = icon;
  osgui->Menu() = menu;
  osgui->ExitCode() = exitCode;
  return osgui->Init();
}

bool MvEngine::InitScriptDaemon() {
  GLog.WriteLine("\nCreating Script Daemon");
  if (GExit || script) return false;
  script = new (std::nothrow) MvScriptDaemon();
  if (!script) return false;
  GLog.WriteLine("...daemon summoned!");
  return true;
}

bool MvEngine::InitGUI() {
  if (GExit) return false;
  if (!gui) gui = new (std::nothrow) MvGUI();
  return gui != nullptr;
}

bool MvEngine::SetApp(MvApplication* application) {
  if (app) {
    GLog.DebugWriteLine("WARNING: Engine could not set game because one is already in session");
    return false;
  }
  if (!application) return false;
  app = application;
  app->Init();
  return true;
}

// ---- Plug-ins and game libraries --------------------------------------------------

std::string MvEngine::WorkingFolder() {
  // The system call answers 0 both for a buffer too small and for a
  // failure: the buffer doubles until the folder fits or the bound is met.
  for (uint32_t size = kWorkingDirBufferSize; size <= kWorkingDirBufferSize * kWorkingDirMaxGrowth; size *= 2) {
    std::vector<char> folder(size, '\0');
    const uint32_t length = mvGetCurrentDirectory(size, folder.data());
    if (length > 0 && length < size) return std::string(folder.data(), length);
  }
  return std::string();
}

bool MvEngine::IsBareLibraryName(const char* name) {
  if (!name) return false;
  return std::strchr(name, '\\') == nullptr && std::strchr(name, '/') == nullptr &&
         std::strchr(name, ':') == nullptr && std::strstr(name, "..") == nullptr;
}

HMODULE MvEngine::LoadPlugin(const char* name) {
  const char* shown = name ? name : "";
  HMODULE library = nullptr;
  if (!IsBareLibraryName(name)) {
    GLog.printf("ERROR: Refused extension name %s: not a plain file name", shown);
  } else {
    const std::string path = driversDir + "\\plug-ins\\" + name + ".dll";
    if (path.size() <= kMaxPathLength) library = mvLoadLibrary(path.c_str());
    if (!library) GLog.DebugPrintf("Loader: %s", w32LastLibraryError());
  }
  if (!library) GLog.printf("Failed to load %s extension", shown);
  return library;
}

// The failure lines of a device that could not be created, and safe mode
// for the next start.
static void LogPluginFailure(MvConfigCache* config, const MvStringT<char>& name, const char* namedLine,
                             const char* unnamedLine) {
  if (name.GetLength() == 0 && unnamedLine) {
    GLog.WriteLine(unnamedLine);
  } else {
    GLog.printf(namedLine, Text(name));
  }
  GLog.WriteLine("Specifying -safe mode restart in config file");
  if (config) config->SetInteger("Engine", "Safe", 1);
}

template <class Device, class CreateFn>
Device* MvEngine::CreatePlugin(const PluginKind& kind, HMODULE& library) {
  GLog.WriteLine(kind.startLine);
  if (GExit) return nullptr;
  const MvStringT<char> name = Setting(config, kind.section, kind.key);
  library = LoadPlugin(Text(name));
  Device* device = nullptr;
  if (auto create = Entry<CreateFn>(library, kind.createEntry)) {
    device = create();
    if (kind.summonedLine) GLog.WriteLine("...daemon summoned!");
  }
  if (!device) LogPluginFailure(config, name, kind.namedFailure, kind.unnamedFailure);
  return device;
}

bool MvEngine::InitRender() {
  static const PluginKind kRender = {
      "\nCreating Rendering device",
      "Render",
      "Device",
      MV_ENTRY_GET_RENDERING_DEVICE,
      "Failed to create %s rendering extension",
      "Failed to create rendering extension, unspecified name in config file",
      false};
  render = CreatePlugin<MvRenderBase, MvGetRenderingDeviceFn>(kRender, renderLib);
  if (!render) {
    Exit();  // does nothing when exit was already requested
    return false;
  }
  render->ParentHandle() = osgui ? osgui->GetHandle() : nullptr;
  render->WindowStyle() = osgui ? osgui->WindowStyle() : 0;
  if (osgui) render->SetClientArea(osgui->GetClientArea());
  return render->Init();
}

bool MvEngine::InitAudio() {
  static const PluginKind kAudio = {
      "\nCreating Audio device",
      "Audio",
      "Device",
      MV_ENTRY_GET_AUDIO_DEVICE,
      "Failed to create %s audio extension",
      "Failed to create audio extension, unspecified name in config file",
      false};
  const bool exiting = GExit;
  audio = CreatePlugin<MvAudioMgrBase, MvGetAudioDeviceFn>(kAudio, audioLib);
  if (!audio) {
    // The engine goes on without sound.
    if (!exiting) GLog.WriteLine("WARNING: Failed to initiate Audio device");
    return false;
  }
  return audio->Init();
}

bool MvEngine::InitFormatParser() {
  static const PluginKind kFormatParser = {
      "\nCreating Format Parser", "App", "Parser", MV_ENTRY_GET_FORMAT_PARSER, "Failed to create %s format parser",
      nullptr, false};
  parser = CreatePlugin<MvFmtParseBase, MvGetFormatParserFn>(kFormatParser, parserLib);
  if (!parser) {
    Exit();
    return false;
  }
  return parser->Init();
}

bool MvEngine::InitNet() {
  static const PluginKind kNet = {
      "\nCreating IP Daemon",
      "Net",
      "Device",
      MV_ENTRY_GET_IP_DEVICE,
      "Failed to create %s IP service extension",
      "Failed to create IP service extension, unspecified name in config file",
      true};
  net = CreatePlugin<MvIpDevBase, MvGetIpDeviceFn>(kNet, netLib);
  if (!net) {
    Exit();
    return false;
  }
  return net->Init();
}

void MvEngine::setModMediaDir(const MvStringT<char>& folder) {
  if (!modLoaded) playerMediaDir = mediaDir;
  modLoaded = true;
  mediaDir = folder;
}

bool MvEngine::ModPathAllowed(const char* path, bool playerMediaToo, bool report) const {
  if (!modLoaded) return true;
  // An empty folder stands for the working folder, as everywhere the media
  // folder is joined to a name.
  const char* mod = mediaDir.GetLength() > 0 ? mediaDir.c_str() : ".";
  const char* player = playerMediaDir.GetLength() > 0 ? playerMediaDir.c_str() : ".";
  if (path && *path && (w32StaysInside(path, mod) || (playerMediaToo && w32StaysInside(path, player)))) return true;
  if (report) GLog.printf("ERROR: Refused %s: it leads outside the mod's folder", path ? path : "");
  return false;
}

bool MvEngine::MediaPathAllowed(const char* path, bool report) const { return ModPathAllowed(path, true, report); }

bool MvEngine::MediaWriteAllowed(const char* path, bool report) const { return ModPathAllowed(path, false, report); }

bool MvEngine::OpenMediaSettings(MvCfgFile& file, const char* path, uint32_t flags) const {
  if (!MediaPathAllowed(path)) return false;
  if (MediaWriteAllowed(path, false)) return file.Open(path, flags);
  return file.OpenExisting(path, MVFILE_READONLY);
}

bool MvEngine::LoadNativeLibs() {
  // An empty media folder stands for the working folder itself, never for
  // the root of the file system.
  const std::string media = mediaDir.GetLength() > 0 ? mediaDir.c_str() : ".";
  const std::string listPath = media + "\\Config\\main.cfg";
  if (!MediaPathAllowed(listPath.c_str())) return false;
  // Read only: the list is read from a file that may not be writable.
  MvCfgFile file;
  OpenMediaSettings(file, listPath.c_str(), MVFILE_READONLY);
  if (!script) return false;
  int count = 0;
  if (!script->LoadPropertyListSize("Engine", &file, "Libs", count) || count < 1) return false;
  std::vector<MvStringT<char>> names(static_cast<size_t>(count));
  if (!script->LoadPropertyList(names.data(), count, "Engine", &file, "Libs")) return false;

  for (const MvStringT<char>& name : names) {
    const char* bare = Text(name);
    if (!IsBareLibraryName(bare)) {
      GLog.printf("ERROR: Refused game library name %s: not a plain file name", bare);
      continue;
    }
    const std::string path = media + "\\Libs\\" + bare + ".dll";
    if (path.size() > kMaxPathLength || !MediaPathAllowed(path.c_str())) continue;
    HMODULE library = mvLoadLibrary(path.c_str());
    if (!library) continue;  // a missing game library is skipped
    GLog.printf("Engine: Loaded lib %s", bare);
    gameLibs.Add(library);
  }
  return true;
}

void MvEngine::Launch(const char* map, uint32_t, uint32_t, uint32_t, bool skipMap) {
  GLog.WriteLine("\nAwaiting game connection...");
  if (!app) {
    Exit();
    return;
  }
  MvStringT<char> title = Setting(config, "App", "Title");
  app->SetName(title.GetLength() > 0 ? title : MvStringT<char>("UnknownApp"));

  if (map && !skipMap) {
    const std::string media = mediaDir.GetLength() > 0 ? mediaDir.c_str() : ".";
    const std::string path = media + "\\Maps\\" + map;
    GLog.printf("\nLaunching map: %s", path.c_str());
    MvBin bin;
    bin.Loading(false);
    if (path.size() <= kMaxPathLength && MediaPathAllowed(path.c_str()) && bin.Open(path.c_str(), 0) &&
        InitFormatParser()) {
      app->SetName(MvStringT<char>("<COULD NOT PARSE GAME NAME>"));
      if (!parser->ReadMapInfo(path.c_str(), 0)) {
        GLog.DebugPrintf("ERROR: Format parser failed to extract info from %s", path.c_str());
      } else if (!parser->ConvertMap(app->Map())) {
        GLog.DebugPrintf("ERROR: Format parser failed to convert %s", path.c_str());
      }
    }
    bin.Close();
  } else {
    GLog.WriteLine("\nNo map was specified to launch.");
  }
  // A failed parser start has already shut the engine down.
  if (app) GLog.printf("\nConnected to game: %s", app->GetName() ? app->GetName() : "");
}

// ---- Frame step, global keys and window messages ------------------------------------

void MvEngine::Step(float dt) {
  const float scaled = dt * timeScalar;
  if (app) app->Step(scaled);
  if (audio) audio->Step(scaled);
}

void MvEngine::ProcessGlobalUserInput() {
  // Keys pressed for another program are not the game's.
  if (!osgui || !osgui->HasFocus()) {
    fullScreenKeysHeld = false;
    screenshotKeyHeld = false;
    return;
  }
  if (KeyHeld(VK_ESCAPE)) HandleEscape();
  if (KeyHeld('P')) HandlePause();

  // Alt+Enter acts once per press: a toggle every frame would reset the
  // device over and over while the keys are down.
  const bool fullScreenKeys = KeyHeld(VK_MENU) && KeyHeld(VK_RETURN);
  if (fullScreenKeys && !fullScreenKeysHeld) HandleFullScreenToggle();
  fullScreenKeysHeld = fullScreenKeys;

  // A screenshot once per press too: no picture replaces an earlier one,
  // so one a frame would fill the folder while the key is down.
  const bool screenshotKey = KeyHeld(VK_SNAPSHOT) && !KeyHeld(VK_CONTROL);
  if (screenshotKey && !screenshotKeyHeld) TakeScreenshot();
  screenshotKeyHeld = screenshotKey;
}

void MvEngine::HandleEscape() {
  if (gui && gui->IsModal()) {
    gui->KeyPressed(VK_ESCAPE);
    gui->SetModalControl(nullptr);
    if (app) {
      app->ChangeToState(kStatePaused);
      app->ChangeToPreviousState();
    }
    return;
  }
  if (!app || app->TimeInCurrState() <= kKeyRepeatGuard) return;
  if (app->IsInState(kStatePlaying)) {
    app->ChangeToState(kStateInGameMenu);
  } else if (app->IsInState(kStateInGameMenu)) {
    app->ChangeToState(kStatePlaying);
  } else if (app->IsInState(kStateLoadGameMenu) || app->IsInState(kStateOptions) ||
             app->IsInState(kStateModsMenu) || app->IsInState(kStateCredits)) {
    app->ChangeToPreviousState();
  }
}

void MvEngine::HandlePause() {
  if (!app || app->TimeInCurrState() <= kKeyRepeatGuard) return;
  if (app->IsInState(kStatePaused)) {
    app->ChangeToState(kStatePlaying);
  } else if (app->IsInState(kStatePlaying)) {
    app->ChangeToState(kStatePaused);
  }
}

void MvEngine::HandleFullScreenToggle() {
  if (!GExit && app && app->IsInState(kStatePlaying)) app->ChangeToState(kStatePaused);
  if (render) {
    render->ToggleFullScreen(true);
    render->ToggleFullScreen(false);
  }
  if (osgui) osgui->CentreMouse();
}

void MvEngine::TakeScreenshot() {
  if (!render) return;
  const std::string media = mediaDir.GetLength() > 0 ? mediaDir.c_str() : ".";
  mvCreateDirectory((media + "\\Screenshots\\").c_str());
  char timeText[32] = {};
  mvGetLocalTimeString(timeText);
  const std::string path = appDir + "\\" + media + "\\Screenshots\\" + timeText + ".bmp";
  if (!MediaWriteAllowed(path.c_str())) return;
  // A second picture in the same second gets a name of its own: an earlier
  // one is never replaced.
  const std::string made = mvCreateUnderFreeName(path.c_str());
  if (made.empty()) {
    GLog.printf("ERROR: Failed to write the screenshot %s (%s)", path.c_str(), std::strerror(errno));
    return;
  }
  render->takeScreenshot(MvStringT<char>(made.c_str()));
  // A device that wrote nothing leaves no empty picture behind.
  mvRemoveIfEmpty(made.c_str());
}

bool MvEngine::ButtonMessageMotion(W32PointerMotion& motion) const {
  if (!buttonMotionKnown) return false;
  motion = buttonMotion;
  return true;
}

void MvEngine::HandClickMessage(bool left) {
  if (!app) return;
  buttonMotionKnown = w32DispatchedMessageMotion(&buttonMotion);
  if (left) {
    app->LeftClick();
  } else {
    app->RightClick();
  }
  buttonMotionKnown = false;
}

LRESULT MvEngine::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      Exit();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (render && render->Windowed() && osgui) {
        const RECT area = osgui->GetClientArea();
        // A minimised window reports an empty client area: it is not a
        // size the device or the settings can take.
        if (area.right - area.left > 0 && area.bottom - area.top > 0) {
          render->SetClientArea(area);
          if (config) {
            config->SetInteger("Display", "WindowWidth", static_cast<int>(render->GetWidth()));
            config->SetInteger("Display", "WindowHeight", static_cast<int>(render->GetHeight()));
          }
          if (!render->UpdateDimensions()) {
            GLog.WriteLine("WARNING: Critical failure in window resize, the application will now exit");
            // The resize may come from inside the device or the window
            // manager, which Exit deletes: the window is closed from the
            // message loop instead, and its destruction runs Exit.
            PostMessageA(window, WM_CLOSE, 0, 0);
          }
        }
      }
      break;
    case WM_ERASEBKGND:
      return 0;
    case WM_ACTIVATEAPP:
      if (wParam == 0) {
        if (osgui) osgui->SetFocus(false);
        if (!GExit && app && app->IsInState(kStatePlaying)) app->ChangeToState(kStatePaused);
      } else {
        if (osgui) osgui->SetFocus(true);
        if (render) {
          render->ToggleFullScreen(false);
          render->ToggleFullScreen(false);
        }
      }
      break;
    case WM_KEYUP:
      if (gui) gui->KeyPressed(static_cast<int>(wParam));
      break;
    case WM_COMMAND:
      if (app) app->DoMenuCommand(LOWORD(wParam));
      break;
    case WM_LBUTTONDOWN:
      if (app) app->LeftMouseDown();
      break;
    case WM_LBUTTONUP:
      // A click acts where the button was let go, not where the pointer
      // went on to before the frame handles it.
      HandClickMessage(true);
      break;
    case WM_RBUTTONDOWN:
      HandClickMessage(false);
      break;
    case WM_MOUSEWHEEL:
      if (app) app->MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    default:
      break;
  }
  return mvDefWindowProc(window, message, wParam, lParam);
}

// ---- Shut-down ---------------------------------------------------------------------

template <class Device, class DeleteFn>
void MvEngine::ReleasePlugin(Device*& device, HMODULE& library, const char* deleteName, const char* deletedLine,
                             const char* failedLine) {
  if (device) {
    Device* doomed = device;
    device = nullptr;
    if (library) {
      if (auto destroy = Entry<DeleteFn>(library, deleteName)) destroy(doomed);
      mvFreeLibrary(library);
      library = nullptr;
      GLog.DebugWriteLine(deletedLine);
    } else {
      GLog.WriteLine(failedLine);
    }
  } else if (library) {
    // A library whose device was never made is still released.
    mvFreeLibrary(library);
    library = nullptr;
  }
}

void MvEngine::ReleaseAll() {
  if (app) {
    MvApplication* doomed = app;
    app = nullptr;
    doomed->Destroy();
    delete doomed;
  }
  ReleasePlugin<MvRenderBase, MvDeleteRenderingDeviceFn>(render, renderLib, MV_ENTRY_DELETE_RENDERING_DEVICE,
                                                         "Deleted Rendering device",
                                                         "WARNING: Failed to delete Rendering device");
  ReleasePlugin<MvAudioMgrBase, MvDeleteAudioDeviceFn>(audio, audioLib, MV_ENTRY_DELETE_AUDIO_DEVICE,
                                                       "Deleted Audio device",
                                                       "WARNING: Failed to delete Audio device");
  if (osgui) {
    // Cleared first: destroying the window sends messages back to the
    // engine while the manager is being deleted.
    MvW32WindowMgr* doomed = osgui;
    osgui = nullptr;
    delete doomed;
    GLog.DebugWriteLine("Deleted Operating System GUI");
  }
  ReleasePlugin<MvFmtParseBase, MvDeleteFormatParserFn>(parser, parserLib, MV_ENTRY_DELETE_FORMAT_PARSER,
                                                        "Deleted Format Parser",
                                                        "WARNING: Failed to delete Format Parser");
  delete script;
  script = nullptr;
  ReleasePlugin<MvIpDevBase, MvDeleteIpDeviceFn>(net, netLib, MV_ENTRY_DELETE_IP_DEVICE,
                                                 "Deleted IP service extension",
                                                 "WARNING: Failed to delete IP service extension");
  if (gui) {
    MvGUI* doomed = gui;
    gui = nullptr;
    doomed->Destroy();
    delete doomed;
    GLog.DebugWriteLine("Deleted Widgets mgr");
  }
  for (int i = 0; i < gameLibs.GetCount(); ++i) mvFreeLibrary(gameLibs[i]);
  gameLibs.RemoveAll();
}

bool MvEngine::Exit() {
  if (GExit) return false;
  GLog.WriteLine("\nEngine requesting exit");
  GExit = true;
  ReleaseAll();
  if (GIsDebug) {
    GLog.DebugWriteLine("DEBUG: Engine unloading: logging class registry");
    LogRegistry();
  }
  profiler.DumpStats();
  GLog.WriteLine("\nExit granted\n");
  return true;
}
