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
// and media relative to the working folder. The run itself is MvHostRun
// (MvHost.h).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "host/MvHost.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  MvHostOptions options;
  if (!MvHostParseOptions(argc, argv, options)) {
    MvHostPrintUsage();
    return 2;
  }
  if (!ChangeToProgramFolder()) {
    std::fprintf(stderr, "morvane: cannot change to the program's folder\n");
    return 1;
  }
  return MvHostRun(options);
}
