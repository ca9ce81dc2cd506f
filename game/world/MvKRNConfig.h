// The game's configuration: its own main-file section [KRN] (player type,
// application class, heads-up display class, object configuration files,
// start level, intro), cached beside the engine's sections, and the default
// text of the main configuration file written when it does not exist.
#pragma once

#include <cstdint>

#include "core/MvCfgFile.h"
#include "engine/MvConfigCache.h"

class MvKRNConfigCache : public MvConfigCache {
public:
  // Name of the game's section.
  static const char kSection[];

  MvKRNConfigCache() {}
  MvKRNConfigCache(const MvKRNConfigCache& other) = default;
  MvKRNConfigCache& operator=(const MvKRNConfigCache& other) = default;

  // The engine's keys; then "PlayerTypes", "AppType", "HUDType" and
  // "Configs" as text and "StartLevel" and "ShowIntro" as integers (1 when
  // missing or empty). Every text setting, the engine's and the game's,
  // that the file lacks or leaves empty then takes the value of the
  // default text (MvKRNCfgFile), as a missing file would give it; one
  // without a value there stays empty. False, with no [KRN] key read, when
  // the engine's part fails.
  bool ReadConfigFromFile(MvCfgFile* file) override;
  // The engine's sections, then [KRN], into the same temporary file that
  // replaces the old one (see MvConfigCache::WriteConfigToFile). The
  // settings go back to the file they were last read from: when that is
  // another file than the given one (a mod's configuration was read since),
  // that file is written and the given one is left alone. While a mod is
  // loaded, a file outside the mod's folder is not written (false, with
  // a line; MvEngine::MediaWriteAllowed).
  bool WriteConfigToFile(MvCfgFile* file) override;

protected:
  bool WriteSections(MvCfgFile* file) override;

private:
  // Full path of the file the settings were last read from; empty before.
  MvStringT<char> readFrom;
};

class MvKRNCfgFile : public MvCfgFile {
public:
  // Closed.
  MvKRNCfgFile() {}
  // Opens path at once with 0x1000001 ("r+"); a missing file is created
  // with this class's default text.
  explicit MvKRNCfgFile(const char* path);

  // Writes the game's default main configuration text, one line per entry;
  // false, writing nothing, when the file is not open.
  bool CreateDefault() override;
};
