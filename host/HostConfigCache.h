// The host's configuration cache: the engine's settings, plus the game's
// own section [KRN] kept as the file holds it, so that writing the cache
// back at the end of a run keeps that section (the host reads the
// application class, AppType, from it).
#pragma once

#include "engine/MvConfigCache.h"

class MvCfgFile;

class HostConfigCache : public MvConfigCache {
public:
  // Name of the game's section.
  static const char kGameSection[];

  // The engine's keys (MvConfigCache), then every key line of [KRN] in
  // file order, each stored as text. False when the engine's part fails.
  bool ReadConfigFromFile(MvCfgFile* file) override;

protected:
  // The engine's sections, then [KRN] when the cache holds any of its keys.
  bool WriteSections(MvCfgFile* file) override;

private:
  bool hasGameSection = false;
};
