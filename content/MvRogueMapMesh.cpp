// MvRogueMap: level settings, level mesh and device buffers, saving and
// tear-down, the configuration list and the debug export of the grid.
#include <cerrno>
#include <cstring>
#include <string>

#include "core/MvBin.h"
// After MvBin.h: the archive templates need the complete stream.
#include "containers/ContainerSerialize.h"
#include "content/MvRogueLevelInfo.h"
#include "content/MvRogueMap.h"
#include "core/MvCfgFile.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvAudio.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"

namespace {

const uint32_t kLevelFVF = 0x152;
const uint32_t kIndexBufferBytes = 10800;
const unsigned kMaxCount = 500;
static_assert(sizeof(MvKRNFloorVertex) == 36, "level vertices are 36 bytes");

// A count from the level settings: clamped to 0..500 before it becomes an
// integer (NaN counts as 0).
uint32_t CountFrom(float value) {
  if (!(value > 0.0f)) return 0;
  if (value > static_cast<float>(kMaxCount)) return kMaxCount;
  return static_cast<uint32_t>(value);
}

}  // namespace

// ---- Level settings ---------------------------------------------------------------------

MvKRNLevelInfo* MvRogueMap::GenerateLevelInfo() {
  MvKRNLevelInfo* info = nullptr;
  for (int i = 0; i < objConfig.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(i);
    const int32_t l = static_cast<int32_t>(level);
    if (std::strcmp(def.nativeType, "MvRogueLevelInfo") != 0 || def.Levels[0] > l || l > def.Levels[1]) continue;
    MvDemoEntity* spawned = SpawnScripted(MvStringT<char>(def.name));
    info = spawned ? static_cast<MvKRNLevelInfo*>(spawned->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
    // The name may no longer give level settings (the file changed since
    // the table was read): the stray object is not kept.
    if (spawned && !info) {
      spawned->Destroy();
      delete spawned;
    }
    if (info) info->SetDrawnByMap(false);
    break;
  }
  ProcessLevelInfo(info);
  return info;
}

void MvRogueMap::ProcessLevelInfo(MvKRNLevelInfo* info) {
  MvKRNMap::ProcessLevelInfo(info);
  MvRogueLevelInfo* rogueInfo = info ? static_cast<MvRogueLevelInfo*>(info->SafeCast(&MvRogueLevelInfo::Type)) : nullptr;
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  MvEffectorMgr* fx = render ? render->FXMgr() : nullptr;
  for (unsigned t = 0; t <= 7; ++t) {
    if (rogueInfo) {
      AddFloorEffector(static_cast<unsigned>(rogueInfo->GetEnvFX(t)));
    } else {
      AddFloorEffector(fx ? fx->GetEffector(MvStringT<char>("Shader3d")) : 0u);
    }
  }
  if (info) {
    // Music only with an audio device and [Audio] NoMusic present and 0.
    MvAudioMgrBase* audio = EngineAlive() ? Engine().Audio() : nullptr;
    MvConfigCache* config = EngineAlive() ? Engine().GetConfig() : nullptr;
    MvSoundFX* music = audio ? audio->GetAudio(info->GetMusicID()) : nullptr;
    int noMusic = 1;
    if (music && config && config->GetInteger("Audio", "NoMusic", noMusic) && noMusic == 0) {
      music->SetLooping(true);
      music->SetVolume(0.05f);
      audio->PlayAudio2D(info->GetMusicID());
    }
    cavernCount = CountFrom(info->GetCavernCount());
    roomCount = CountFrom(info->GetRoomCount());
    wallScale = info->GetWallScale();
    density = info->GetDensity();
    const MvStringT<char> hint = info->GetLevelHint();
    MvGame* game = krnGame();
    if (hint.GetLength() > 0 && game) game->ShowHint(hint);
  }
  if (cavernCount > kMaxCount) cavernCount = kMaxCount;
  if (roomCount > kMaxCount) roomCount = kMaxCount;
}

// ---- Geometry -----------------------------------------------------------------------------

void MvRogueMap::BuildGeometry() {
  DestroyGeometry();
  MvKRNMap::BuildGeometry();
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      MvKRNCell* cell = GetCell(x, y);
      if (!cell || !cell->IsOccupied()) continue;
      if (!ShouldSkipFloor(x, y)) AddFloorTris(x, y);
      AddWallTris(x, y);
    }
  }
  CalculateMaxFloorType();
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  if (!render) return;
  const int n = vertices.GetCount();
  if (n > 0) {
    const uint32_t bytes = static_cast<uint32_t>(n) * sizeof(MvKRNFloorVertex);
    const bool created = render->CreateVertexBuffer(&vertexBuffer, bytes, kLevelFVF, MP_Managed, RU_Static);
    if (!created || !vertexBuffer ||
        !vertexBuffer->Populate(0, reinterpret_cast<const uint8_t*>(&vertices[0]), bytes)) {
      mvLogPrintf("WARNING: Failed to initiate MvRogueMap's vertex buffer");
      return;
    }
  }
  render->CreateIndexBuffer(&indexBuffer, kIndexBufferBytes, IDX_16, MP_SystemMem);
}

// ---- Saving and tear-down -------------------------------------------------------------------

void MvRogueMap::Serialize(MvBin& bin) {
  MvKRNMap::Serialize(bin);
  bin.Stream(&roomCount, 4, 1);
  bin.Stream(&cavernCount, 4, 1);
  bin.Stream(&roomWidth, 4, 1);
  bin.Stream(&roomHeight, 4, 1);
  bin.Stream(&roomVariance, 4, 1);
  bin.Stream(&cavernRadius, 4, 1);
  bin.Stream(&cavernVariance, 4, 1);
  pickupIndices.Serialize(bin);
  if (!bin.IsLoading() || !bin.IsOK()) return;

  // Numbers a level of this dungeon cannot hold are refused: a floor type
  // without an effect (the draw loops up to it), a level outside the first
  // to the last level its settings cover, counts and sizes beyond what the
  // generator makes. (Pickup indices are checked where they are used.)
  const unsigned last = LastLevel();
  bool fits = GetHighestFloorType() <= static_cast<int32_t>(ExitFloor) && level >= 1 && (last == 0 || level <= last) &&
              roomCount <= kMaxCount && cavernCount <= kMaxCount;
  const uint32_t sizes[] = {roomWidth, roomHeight, roomVariance, cavernRadius, cavernVariance};
  for (uint32_t size : sizes) fits = fits && size <= static_cast<uint32_t>(kMaxGridSide);
  if (!fits) {
    mvLogPrintf("ERROR: Saved dungeon of level %u (last level %u) holds numbers its levels cannot hold", level, last);
    bin.SetError();
  }
}

unsigned MvRogueMap::LastLevel() const {
  int32_t last = 0;
  for (int i = 0; i < objConfig.GetNumTypes(); ++i) {
    const _KRNObjSpawnDef def = objConfig.GetType(i);
    if (std::strcmp(def.nativeType, "MvRogueLevelInfo") == 0 && def.Levels[1] > last) last = def.Levels[1];
  }
  return static_cast<unsigned>(last);
}

void MvRogueMap::Destroy() {
  DestroyGrid();
  DestroyGeometry();
  pickupIndices.RemoveAll();
  MvKRNMap::Destroy();
}

void MvRogueMap::DebugDraw(MvRenderBase* const render) { MvKRNMap::DebugDraw(render); }

// ---- Configuration list and export -------------------------------------------------------------

bool MvRogueMap::LoadConfigList() {
  const MvStringT<char> media = Engine().getMediaDir();
  const std::string path = std::string(media.GetLength() > 0 ? media.c_str() : "") + "\\Config\\main.cfg";
  // Read only: the list is read from a file that may not be writable.
  MvCfgFile file;
  Engine().OpenMediaSettings(file, path.c_str(), MVFILE_READONLY);
  MvScriptDaemon* script = Engine().Script();
  int count = 0;
  // A count below one (the daemon reports at least one value for a key
  // it finds) would leave no name to fill: treated as no list.
  if (!script || !script->LoadPropertyListSize("KRN", &file, "Configs", count) || count <= 0) {
    mvLogDebugPrintf("ERROR: Failed to load Config list during MvKRNMap::LoadConfigList");
    return false;
  }
  configFiles.RemoveAll();
  for (int i = 0; i < count; ++i) configFiles.Add(MvStringT<char>());
  if (!script->LoadPropertyList(&configFiles[0], count, "KRN", &file, "Configs")) {
    mvLogDebugPrintf("ERROR: Failed to load Config list during MvKRNMap::LoadConfigList");
    return false;
  }
  // A name that leads out of a mod's folder (a climb, a link) is dropped,
  // with a line: its file is never read. An empty name stays, to be
  // reported as one.
  TDArray<MvStringT<char>> kept;
  for (int i = 0; i < configFiles.GetCount(); ++i) {
    if (configFiles[i].GetLength() == 0 || !ConfigFilePath(configFiles[i]).empty()) kept.Add(configFiles[i]);
  }
  if (kept.GetCount() != configFiles.GetCount()) configFiles = kept;
  return true;
}

void MvRogueMap::ExportTestMap() {
  char stamp[64] = {0};
  mvGetLocalTimeString(stamp);
  const MvStringT<char> media = Engine().getMediaDir();
  const std::string folder = std::string(media.GetLength() > 0 ? media.c_str() : "") + "\\Maps\\";
  mvCreateDirectory(folder.c_str());
  const std::string path = folder + stamp + ".tga";
  if (!Engine().MediaWriteAllowed(path.c_str())) return;
  // A second picture in the same second gets a name of its own: an earlier
  // one is never replaced.
  const std::string made = mvCreateUnderFreeName(path.c_str());
  if (made.empty()) {
    GLog.printf("ERROR: Failed to export %s (%s)", path.c_str(), std::strerror(errno));
    return;
  }
  ExportGridToTGA(made.c_str());
  // A grid that could not be written leaves no empty picture behind.
  mvRemoveIfEmpty(made.c_str());
}
