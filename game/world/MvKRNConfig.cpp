#include "game/world/MvKRNConfig.h"

#include <string>

#include "containers/MvString.h"
#include "core/MvFile.h"
#include "engine/MvEngine.h"

const char MvKRNConfigCache::kSection[] = "KRN";

namespace {

// The game's default main configuration text, one entry per line; an empty
// entry is an empty line.
const char* const kDefaultText[] = {
    "[Engine]",
    "Safe=0",
    // The game's own library: without it no dungeon can be made.
    "Libs=brannock",
    "",
    "[Render]",
    "Device=DxRender",
    "UseWBuffer=0",
    "UseZBuffer=1",
    "DepthBufferBitDepth=16",
    "",
    "[Display]",
    "WindowWidth=800",
    "WindowHeight=600",
    "StartFullScreen=0",
    "ScreenWidth=1024",
    "ScreenHeight=768",
    "",
    "[Audio]",
    "Device=AlAudio",
    "Channels=32",
    "",
    "Hardware=0",
    "",
    "NoAudio=0",
    "",
    "NoMusic=0",
    "",
    "[Net]",
    "Device=NetTcp",
    // No network device reads the master server; the address stays on this
    // machine.
    "#Master=master.example.org",
    "Master=127.0.0.1",
    "QueryPort=6660",
    "GamePort=6661",
    "",
    "[App]",
    "Title=Brannock",
    "Launch=",
    "Parser=",
    "MouseSpeedX=75",
    "MouseSpeedY=75",
    // Media-relative, as every name the game reads.
    "DefaultFont=Fonts\\fontVanilla.tga",
    "Hints=1",
    "[KRN]",
    "PlayerTypes=Tollan",
    "AppType=MvKRNGame",
    "Configs=config\\armour.cfg,config\\core.cfg,config\\dungeons.cfg,config\\enemies.cfg,config\\magic.cfg,"
    "config\\pickups.cfg,config\\weapons.cfg,config\\widgets.cfg",
    "StartLevel=1",
    "ShowIntro=1",
};

const char* const kTextKeys[] = {"PlayerTypes", "AppType", "HUDType", "Configs"};
const char* const kIntegerKeys[] = {"StartLevel", "ShowIntro"};

}  // namespace

bool MvKRNConfigCache::ReadConfigFromFile(MvCfgFile* file) {
  if (!MvConfigCache::ReadConfigFromFile(file)) return false;
  readFrom = MvStringT<char>(file->GetFullPath());
  for (const char* key : kTextKeys) {
    MvStringT<char> value;
    if (!file->GetValue(value, kSection, key)) value = MvStringT<char>();
    SetString(kSection, key, value);
  }
  for (const char* key : kIntegerKeys) {
    // An empty value counts as missing.
    int value = 1;
    if (!file->GetValue(value, kSection, key)) value = 1;
    SetInteger(kSection, key, value);
  }
  // A text setting the file lacks or leaves empty (a device, the title,
  // the font, the game's library and object files) takes the default
  // text's value, as a missing file would give it: left empty it would
  // make the start fail, and be written back empty.
  defaulted = 0;
  std::string section;
  for (const char* row : kDefaultText) {
    const std::string line = row;
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos || equals + 1 == line.size()) continue;
    const MvStringT<char> key(line.substr(0, equals).c_str());
    MvStringT<char> value;
    int index = 0;
    if (SettingExists(section.c_str(), key, index) && !GetString(section.c_str(), key, value)) {
      SetString(section.c_str(), key, MvStringT<char>(line.substr(equals + 1).c_str()));
      ++defaulted;
    }
  }
  return true;
}

bool MvKRNConfigCache::WriteConfigToFile(MvCfgFile* file) {
  const MvStringT<char> target = file ? MvStringT<char>(file->GetFullPath()) : MvStringT<char>();
  const bool toReadFile = readFrom.GetLength() > 0 && target != readFrom;
  // While a mod is loaded the settings are written only inside the mod's
  // folder: not through its Config linked into the player's media folder,
  // nor to the player's own file when the mod brought none.
  const MvStringT<char> written = toReadFile ? readFrom : target;
  if (EngineAlive() && written.GetLength() > 0 && !Engine().MediaWriteAllowed(written.c_str())) return false;
  if (toReadFile) {
    MvKRNCfgFile source(readFrom.c_str());
    return MvConfigCache::WriteConfigToFile(&source);
  }
  return MvConfigCache::WriteConfigToFile(file);
}

bool MvKRNConfigCache::WriteSections(MvCfgFile* file) {
  const bool engineWritten = MvConfigCache::WriteSections(file);
  return WriteSettingsForSection(file, kSection) && engineWritten;
}

MvKRNCfgFile::MvKRNCfgFile(const char* path) {
  // Opened here, not by the base's constructor, so that a missing file gets
  // this class's default text.
  Open(path, MVFILE_NOFLAG | MVFILE_READWRITE);
}

bool MvKRNCfgFile::CreateDefault() {
  if (!IsValid()) return false;
  bool written = true;
  for (const char* line : kDefaultText) written = WriteLine(line) && written;
  return written;
}
