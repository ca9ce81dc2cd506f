// The host program: owns the process and drives the engine.
//
//   morvane [--media <folder>] [--debug] [--frames <n>]
//
//   --media <folder>  the media folder, relative to the program's folder
//                     ("Media" by default)
//   --debug           writes the debug lines to the log as well
//   --frames <n>      stops after n frames (0, the default, runs until the
//                     game ends or the window is closed)
//
// The program works in its own folder: the engine finds its drivers, log
// and media relative to the working folder. It opens the log, reads the
// media folder's "\Config\main.cfg" into the game's configuration cache
// (a missing file is created with the game's default text), starts the
// engine, creates the application class that [KRN] AppType names, launches
// it, runs the frame loop and writes the configuration back at the end,
// the game's section included.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "game/world/MvKRNConfig.h"
#include "platform/win32/win32_messages.h"

namespace {

// Used when the configuration names no application class: the game's own.
const char kDefaultAppType[] = "MvKRNGame";

struct Options {
  std::string media = "Media";
  bool debug = false;
  long frames = 0;
};

void PrintUsage() {
  std::fprintf(stderr, "usage: morvane [--media <folder>] [--debug] [--frames <n>]\n");
}

// False (usage printed) for an unknown option or a bad value.
bool ParseOptions(int argc, char** argv, Options& options) {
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

// The engine finds everything relative to the working folder: work in the
// program's own folder, wherever it was started from.
bool ChangeToProgramFolder() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash) return false;
  *slash = '\0';
  return chdir(path[0] ? path : "/") == 0;
}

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

void RunFrames(long frameLimit) {
  MvEngine& engine = Engine();
  float last = mvGetSystemTime();
  for (long frame = 0; !GExit && (frameLimit == 0 || frame < frameLimit); ++frame) {
    if (!PumpMessages() || GExit) break;
    const float now = mvGetSystemTime();
    engine.FrameStarted() = now;
    const float dt = now - last;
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
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    PrintUsage();
    return 2;
  }
  if (!ChangeToProgramFolder()) {
    std::fprintf(stderr, "morvane: cannot change to the program's folder\n");
    return 1;
  }

  // No resources on this platform: any token stands for the program's module.
  static char moduleToken;
  GInstance = reinterpret_cast<HINSTANCE>(&moduleToken);
  GIsDebug = options.debug;
  if (!GLog.Init()) std::fprintf(stderr, "morvane: cannot create log.txt\n");

  const std::string configPath = options.media + "\\Config\\main.cfg";
  MvKRNCfgFile configFile;
  MvKRNConfigCache cache;
  if (!configFile.Open(configPath.c_str(), MVFILE_NOFLAG | MVFILE_READWRITE) ||
      !cache.ReadConfigFromFile(&configFile)) {
    std::fprintf(stderr, "morvane: cannot read %s\n", configPath.c_str());
    GLog.printf("ERROR: Cannot read the configuration file %s", configPath.c_str());
    return 1;
  }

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
      RunFrames(options.frames);
    }
  }

  // Settings changed during the run (safe mode, display, options) reach the
  // file only here.
  if (!cache.WriteConfigToFile(&configFile)) GLog.WriteLine("WARNING: Failed to write the configuration file");
  engine.Exit();
  return exitCode;
}
