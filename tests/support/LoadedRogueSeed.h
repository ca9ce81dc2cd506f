// Fixes the level seed of the content library that the engine loaded by
// path, so that a run through the real host plays the same dungeon every
// time. The library is found by its name among those already loaded (never
// loaded again) and its seed hook looked up by symbol, since the test or
// benchmark does not link it. Used by the play-through test and the game's
// frame benchmark.
#pragma once

#include <dlfcn.h>

#include "content/MvRogueMap.h"

namespace mvtest {

// False when the library is not loaded or has no seed hook.
inline bool SetLoadedRogueSeedSource(MvRogueSeedSource source) {
  void* library = dlopen("brannock.so", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return false;
  typedef void (*SetSeedSource)(MvRogueSeedSource);
  // void mvSetRogueSeedSource(MvRogueSeedSource)
  void* symbol = dlsym(library, "_Z20mvSetRogueSeedSourcePFjvE");
  if (symbol) reinterpret_cast<SetSeedSource>(symbol)(source);
  dlclose(library);
  return symbol != nullptr;
}

}  // namespace mvtest
