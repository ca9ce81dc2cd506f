#include "game/world/MvKRNSpawnDef.h"

#include <cstring>
#include <string_view>

#include "core/MvBin.h"
#include "core/MvCfgFile.h"
#include "core/MvFile.h"
#include "core/mvLog.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"

namespace {

// Copies text into out when it fits size characters with the terminator.
bool CopyIfFits(const char* text, char* out, size_t size) {
  // The empty text of a string may come as a null pointer.
  if (!text) text = "";
  const size_t length = std::strlen(text);
  if (!out || length >= size) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

}  // namespace

bool krnOpenConfigFile(MvCfgFile& file, const char* path) {
  return path && file.OpenExisting(path, MVFILE_READONLY);
}

bool krnFileReadable(const char* path) {
  MvCfgFile probe;
  return krnOpenConfigFile(probe, path);
}

MvKRNObjConfig::MvKRNObjConfig() {}

MvKRNObjConfig::~MvKRNObjConfig() { Reset(); }

void MvKRNObjConfig::Reset() {
  defs.RemoveAll();
  reportedLoops.clear();
  firstByName.clear();
  Forget();
}

void MvKRNObjConfig::Forget() {
  nativeOf.clear();
  ancestorsOf.clear();
}

void MvKRNObjConfig::ReportLoop(const char* name) const {
  const std::string key(name ? name : "");
  if (!reportedLoops.insert(key).second) return;
  mvLogPrintf("ERROR: Type chain of %s loops", key.c_str());
}

void MvKRNObjConfig::Serialize(MvBin& /*bin*/) {}

_KRNObjSpawnDef MvKRNObjConfig::GetType(int index) const {
  _KRNObjSpawnDef def;
  std::memset(&def, 0, sizeof def);
  if (index < 0 || index >= defs.GetCount()) {
    mvLogPrintf("ERROR: Invalid spawn definition index %i of %i", index, defs.GetCount());
    return def;
  }
  return defs[index];
}

int MvKRNObjConfig::Find(const char* name) const {
  // An empty text may come as a null pointer: no definition has that name.
  if (!name || !*name) return -1;
  const auto found = firstByName.find(std::string_view(name));
  return found == firstByName.end() ? -1 : found->second;
}

bool MvKRNObjConfig::WalkChain(const char* name, MvStringT<char>& result) const {
  result = name;
  // A chain that has not ended after visiting every definition once has
  // come back to one of them.
  for (int step = 0; step <= defs.GetCount(); ++step) {
    const int index = Find(result.c_str());
    if (index < 0) return true;
    result = defs[index].Type;
  }
  ReportLoop(name);
  return false;
}

bool MvKRNObjConfig::GetNativeType(const char* name, char* out, size_t size) const {
  if (defs.GetCount() == 0 || !name) return false;
  scratchKey.assign(name);
  auto found = nativeOf.find(scratchKey);
  if (found == nativeOf.end()) {
    // The walk, made once per name while the table stays as it is; a loop
    // is reported on every lookup, as the walk reports it.
    NativeAnswer answer;
    MvStringT<char> result;
    answer.loops = !WalkChain(name, result);
    if (!answer.loops && result.GetLength() > 0) answer.native = result.c_str();
    found = nativeOf.emplace(scratchKey, std::move(answer)).first;
  } else if (found->second.loops) {
    ReportLoop(name);
  }
  if (found->second.loops) return false;
  return CopyIfFits(found->second.native.c_str(), out, size);
}

bool MvKRNObjConfig::GetType(const char* name, char* out, size_t size) const {
  if (!name || !out || size == 0) return false;
  MvStringT<char> result;
  WalkChain(name, result);
  const char* text = result.GetLength() > 0 ? result.c_str() : "";
  const size_t length = std::strlen(text);
  const size_t kept = length < size ? length : size - 1;
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return false;
}

bool MvKRNObjConfig::GetParentType(const char* name, char* out, size_t size) const {
  if (!name) return false;
  const int index = Find(name);
  if (index < 0) return false;
  return CopyIfFits(defs[index].Type, out, size);
}

const std::vector<std::string>& MvKRNObjConfig::GetAncestors(const char* name, bool& looped) const {
  scratchKey.assign(name ? name : "");
  auto found = ancestorsOf.find(scratchKey);
  if (found == ancestorsOf.end()) {
    Ancestors chain;
    // A chain can be no longer than the table; a longer walk has looped.
    const int maxSteps = GetNumTypes() + 1;
    std::string current(scratchKey);
    char parent[256];
    int steps = 0;
    while (GetParentType(current.c_str(), parent, sizeof(parent))) {
      if (++steps > maxSteps) {
        chain.loops = true;
        break;
      }
      chain.types.emplace_back(parent);
      current = parent;
    }
    found = ancestorsOf.emplace(scratchKey, std::move(chain)).first;
  }
  looped = found->second.loops;
  return found->second.types;
}

bool MvKRNObjConfig::LoadTypesFromFile(const MvStringT<char>& path) {
  MvScriptDaemon* script = Engine().Script();
  MvCfgFile file;
  if (!script || !krnOpenConfigFile(file, path.c_str())) return true;
  LoadTypesFrom(file);
  file.Close();
  return true;
}

void MvKRNObjConfig::LoadTypesFrom(MvCfgFile& file) {
  MvScriptDaemon* script = Engine().Script();
  if (!script || !file.SetPos(0)) return;
  // Every definition is read from one version of the file.
  file.BeginBatch();

  // The sections in file order: from the read copy of the text the lookups
  // answer from, when there is one, else by a walk of the file.
  std::vector<std::string> names;
  const bool named = file.GetSectionNames(names);
  size_t next = 0;
  char section[MvCfgFile::kLineSize];
  auto nextSection = [&]() {
    if (!named) return file.GetNextSection(section);
    if (next >= names.size()) return false;
    std::memcpy(section, names[next].c_str(), names[next].size() + 1);
    ++next;
    return true;
  };
  while (nextSection()) {
    // A name or type cut to fit could equal another definition's: refused.
    if (std::strlen(section) >= _KRNObjSpawnDef::kNameSize) {
      mvLogPrintf("WARNING: Spawn definition name too long: %s", section);
      continue;
    }
    _KRNObjSpawnDef def;
    std::memset(&def, 0, sizeof def);
    std::memcpy(def.name, section, std::strlen(section) + 1);

    int noAutoSpawn = 0;
    if (script->LoadProperty(noAutoSpawn, section, &file, "NoAutoSpawn")) def.NoAutoSpawn = noAutoSpawn;

    // A section without a type names no class to make: it is no
    // definition (a damaged file can hold any number of such sections).
    MvStringT<char> type;
    if (!script->LoadProperty(type, section, &file, "Type") || type.GetLength() == 0) {
      mvLogPrintf("WARNING: Spawn definition %s has no Type and is skipped", section);
      continue;
    }
    if (!CopyIfFits(type.c_str(), def.Type, sizeof def.Type)) {
      mvLogPrintf("WARNING: Spawn definition name too long: %s", type.c_str());
      continue;
    }

    float rarity = 0.0f;
    if (script->LoadProperty(rarity, section, &file, "Rarity")) {
      def.Rarity = rarity;
    } else {
      def.NoAutoSpawn = 1;
    }

    int levels[2] = {0, 0};
    if (script->LoadPropertyList(levels, 2, section, &file, "Levels")) {
      def.Levels[0] = levels[0];
      def.Levels[1] = levels[1];
    } else {
      def.NoAutoSpawn = 1;
    }

    GetType(def.Type, def.nativeType, sizeof def.nativeType);
    firstByName.emplace(def.name, defs.Add(def));
    Forget();
  }
  file.EndBatch();
}
