#include "game/world/MvKRNConfig.h"

#include "containers/MvString.h"
#include "core/MvFile.h"

const char MvKRNConfigCache::kSection[] = "KRN";

namespace {

// The game's default main configuration text, one entry per line; an empty
// entry is an empty line.
const char* const kDefaultText[] = {
    "[Engine]",
    "Safe=0",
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
    "DefaultFont=Media\\Fonts\\fontVanilla.tga",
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
  return true;
}

bool MvKRNConfigCache::WriteConfigToFile(MvCfgFile* file) {
  const MvStringT<char> target = file ? MvStringT<char>(file->GetFullPath()) : MvStringT<char>();
  if (readFrom.GetLength() > 0 && target != readFrom) {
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
