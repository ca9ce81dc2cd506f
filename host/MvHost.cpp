// The host's run (MvHost.h). It opens the log, reads the media folder's
// "\Config\main.cfg" into the game's configuration cache (a missing file is
// created with the game's default text), starts the engine, creates the
// application class that [KRN] AppType names, launches it, runs the frame
// loop and writes the configuration back at the end, the game's section
// included, unless the file cannot be written.
#include "host/MvHost.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "game/world/MvKRNConfig.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_messages.h"

namespace {

// Used when the configuration names no application class: the game's own.
const char kDefaultAppType[] = "MvKRNGame";

// A frame that took longer (a level built in it, a stalled or busy machine)
// steps the game by this much: the world moves on in steps no longer than a
// quarter second, so that a timed window (a hint's) is not jumped over and
// creatures do not move or strike as if a long time had passed at once.
const float kLongestStep = 0.25f;

// Takes and dispatches every waiting message; false when the quit message
// came.
bool PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

void RunFrames(long frameLimit, MvHostObserver* observer) {
  MvEngine& engine = Engine();
  float last = mvGetSystemTime();
  for (long frame = 0; !GExit && (frameLimit == 0 || frame < frameLimit); ++frame) {
    if (observer && !observer->BeforeFrame(frame)) break;
    if (!PumpMessages() || GExit) break;
    const float now = mvGetSystemTime();
    engine.FrameStarted() = now;
    const float dt = now - last < kLongestStep ? now - last : kLongestStep;
    last = now;
    engine.ProcessGlobalUserInput();
    if (GExit) break;
    engine.Step(dt);
    if (GExit) break;
    MvRenderBase* render = engine.Render();
    if (render && engine.App()) {
      render->PreRender(PRCF_ClearAll);
      engine.App()->Draw(render);
      render->EndRender();
    }
    if (observer) observer->AfterFrame(frame);
  }
}

}  // namespace

void MvHostPrintUsage() {
  std::fprintf(stderr, "usage: morvane [--media <folder>] [--debug] [--frames <n>]\n");
}

bool MvHostParseOptions(int argc, char** argv, MvHostOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--debug") {
      options.debug = true;
    } else if (arg == "--media" && i + 1 < argc) {
      options.media = argv[++i];
      // Media paths are the folder followed by "\...": no trailing separator.
      while (!options.media.empty() && (options.media.back() == '\\' || options.media.back() == '/')) {
        options.media.pop_back();
      }
      if (options.media.empty()) return false;
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      options.frames = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || options.frames < 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

int MvHostRun(const MvHostOptions& options, MvHostObserver* observer) {
  // No resources on this platform: any token stands for the program's module.
  static char moduleToken;
  GInstance = reinterpret_cast<HINSTANCE>(&moduleToken);
  GIsDebug = options.debug;
  if (!GLog.Init()) {
    const int reason = errno;
    if (reason == ELOOP || reason == EMLINK) {
      std::fprintf(stderr, "morvane: log.txt is a link: the log is not written through it; running without a log\n");
    } else {
      std::fprintf(stderr, "morvane: cannot create log.txt (%s); running without a log\n", std::strerror(reason));
    }
  }

  const std::string configPath = options.media + "\\Config\\main.cfg";
  MvKRNCfgFile configFile;
  MvKRNConfigCache cache;
  // A file that can be read but not written (read-only, immutable, on a
  // read-only file system) starts the game with its settings; nothing is
  // then written back to it, which the log says once, here. A file without
  // any write bit counts as such also for root, whom the bits do not stop.
  const bool writable = !w32IsWriteProtected(configPath.c_str()) &&
                        configFile.Open(configPath.c_str(), MVFILE_NOFLAG | MVFILE_READWRITE);
  if (!writable && configFile.Open(configPath.c_str(), MVFILE_READONLY)) {
    GLog.printf("WARNING: The configuration file %s cannot be written: changed settings will not be kept",
                configPath.c_str());
  }
  if (!configFile.IsValid() || !cache.ReadConfigFromFile(&configFile)) {
    std::fprintf(stderr, "morvane: cannot read %s\n", configPath.c_str());
    GLog.printf("ERROR: Cannot read the configuration file %s", configPath.c_str());
    return 1;
  }
  // Settings the file lacks take their defaults; the engine's start reads
  // some of them from the file itself.
  if (writable) cache.CompleteConfigFile(&configFile);

  MvEngine& engine = Engine();
  engine.SetConfig(&cache);
  engine.setMediaDir(MvStringT<char>(options.media.c_str()));

  int exitCode = 0;
  if (!engine.Init(0, 0, 0)) {
    std::fprintf(stderr, "morvane: the engine could not start; see log.txt\n");
    exitCode = 1;
  } else {
    MvStringT<char> appType;
    if (!cache.GetString(MvKRNConfigCache::kSection, "AppType", appType)) appType = kDefaultAppType;
    MvObject* spawned = engine.Spawn(appType.c_str());
    MvApplication* app = MvApplication::Cast(spawned);
    if (!app) {
      delete spawned;
      GLog.printf("ERROR: %s is not a registered application class", appType.c_str());
      std::fprintf(stderr, "morvane: %s is not a registered application class; see log.txt\n", appType.c_str());
      exitCode = 1;
    } else {
      engine.SetApp(app);
      MvStringT<char> map;
      cache.GetString("App", "Launch", map);
      engine.Launch(map.GetLength() > 0 ? map.c_str() : nullptr, 0, 0, 0, false);
      if (GExit) {
        // The engine ended in Launch: the map it was given could not be
        // read (no format parser for it). A run that never started fails.
        const char* named = map.GetLength() > 0 ? map.c_str() : "";
        GLog.printf("ERROR: The map %s that [App] Launch names could not be launched; the engine ended",
                    named);
        std::fprintf(stderr, "morvane: the map %s that [App] Launch names could not be launched; see log.txt\n",
                     named);
        exitCode = 1;
      } else {
        if (observer) observer->Started();
        RunFrames(options.frames, observer);
      }
    }
  }

  // Settings changed during the run (safe mode, display, options) reach the
  // file only here.
  if (writable && !cache.WriteConfigToFile(&configFile)) {
    GLog.WriteLine("WARNING: Failed to write the configuration file");
  }
  engine.Exit();
  return exitCode;
}
