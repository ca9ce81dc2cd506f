// The engine side of effectors: the id table and name cache, icons, and the
// extraction of one shader's block from the shader-script files.
#include "engine/render/MvEffector.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/MvFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "engine/render/MvTextureBase.h"

namespace {

// Line length of the shader-script reader, terminator included.
const int kScriptLineSize = 260;
// Shader names are cut to this many characters.
const size_t kMaxShaderName = 259;
// A block longer than this is not a shader but a broken file.
const size_t kMaxScriptBlock = 65536;

int CountOf(const std::string& text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

// The components of a name split at "/", empty components skipped.
std::vector<std::string> SplitAtSlashes(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The name of the first file (by name, for a result that does not depend
// on the order of the folder listing) matching search; false when there is
// none or that first match is a folder.
bool FirstScriptFile(const std::string& search, std::string& name) {
  struct Match {
    std::string name;
    bool folder;
  };
  std::vector<Match> matches;
  WIN32_FIND_DATAA found;
  HANDLE handle = mvFindFirstFile(search.c_str(), &found);
  if (handle) {
    do {
      matches.push_back(Match{found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(handle, &found));
    FindClose(handle);
  }
  if (matches.empty()) return false;
  std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.name < b.name; });
  if (matches.front().folder) return false;
  name = matches.front().name;
  return true;
}

}  // namespace

// ---- MvEffector --------------------------------------------------------------

MvEffector::~MvEffector() {}

void MvEffector::Reset() { data = nullptr; }

bool MvEffector::IsProgrammable() { return false; }

// ---- MvEffectorMgr -----------------------------------------------------------

MvEffectorMgr::~MvEffectorMgr() {
  if (GIsDebug) {
    GLog.printf("DEBUG: Effector manager unloading: logging cache list");
    LogCacheList();
  }
  for (int i = 0; i < effectors.GetCount(); ++i) DestroyEffector(static_cast<uint32_t>(i));
  effectors.RemoveAll();
}

uint32_t MvEffectorMgr::GetEffector(const MvStringT<char>& name) {
  if (name.GetLength() == 0) return 0;
  const TDLinkedList<MvEffectorCacheEntry>& bucket = cache.GetBucket(name.c_str());
  for (const TDLinkedListNode<MvEffectorCacheEntry>* node = bucket.GetHead(); node; node = node->next) {
    if (node->value.name == name) return node->value.id;
  }
  return 0;
}

MvEffector** MvEffectorMgr::GetEffector(uint32_t id) {
  if (id >= Num()) return nullptr;
  return &effectors[static_cast<int>(id)];
}

int MvEffectorMgr::LoadIcon(const MvStringT<char>& texture, const MvStringT<char>& effectName) {
  const uint32_t known = GetEffector(effectName);
  if (known != 0) return static_cast<int>(known);

  MvRenderBase* render = Engine().Render();
  MvTextureMgrBase* textures = render ? render->TextureMgr() : nullptr;
  if (!textures) return 0;
  MvEffector* effector = CreateEffector(MvStringT<char>("Shader2d"));
  if (!effector) return 0;
  MvRenderPass* pass = effector->GetPass(0);
  if (!pass) {
    delete effector;
    return 0;
  }
  const int32_t index = static_cast<int32_t>(textures->GetTexture(texture));
  pass->texture = index;
  pass->flags = PASS_AlphaFromDiffuse;
  if (index > 0) return AddEffector(effectName, effector);
  // No usable texture: nothing is registered, so a later call tries again.
  delete effector;
  return 0;
}

bool MvEffectorMgr::IsShaderName(const char* text) {
  return text && std::strchr(text, '/') && !std::strchr(text, '.');
}

void MvEffectorMgr::DestroyEffector(uint32_t id) {
  if (id >= Num()) return;
  MvEffector*& slot = effectors[static_cast<int>(id)];
  if (!slot) return;
  slot->Reset();
  delete slot;
  slot = nullptr;
}

uint32_t MvEffectorMgr::AppendEffector(const MvStringT<char>& name, MvEffector* effector) {
  const uint32_t id = Num();
  effectors.Add(effector);
  effectors.Compact();
  cache.GetBucket(name.c_str()).AddTail(MvEffectorCacheEntry(name, id));
  return id;
}

void MvEffectorMgr::LogCacheList() {
  GLog.DebugPrintf("-------------------------");
  GLog.DebugPrintf("FXMGR: Logging cache list");
  GLog.DebugPrintf("-------------------------");
  const TSArray<TDLinkedList<MvEffectorCacheEntry>>& buckets = cache.GetBuckets();
  for (int b = 0; b < buckets.GetSize(); ++b) {
    for (const TDLinkedListNode<MvEffectorCacheEntry>* node = buckets[b].GetHead(); node; node = node->next) {
      GLog.DebugPrintf("Hash %i: %s, IDX %i", b, node->value.name.c_str() ? node->value.name.c_str() : "",
                       static_cast<int>(node->value.id));
    }
  }
  GLog.DebugPrintf("------------------------------");
}

MvStringT<char> MvEffectorMgr::GetShaderScript(const MvStringT<char>& shaderName) {
  std::string name = shaderName.c_str() ? shaderName.c_str() : "";
  if (name.find("textures") == std::string::npos && name.find("shaders") == std::string::npos) {
    return MvStringT<char>();
  }
  if (name.size() > kMaxShaderName) name.resize(kMaxShaderName);

  // The second component of the name picks the script file.
  const std::vector<std::string> parts = SplitAtSlashes(name);
  const std::string key = parts.size() > 1 ? parts[1] : std::string();
  if (key.find('\\') != std::string::npos || key.find("..") != std::string::npos ||
      key.find(':') != std::string::npos) {
    GLog.printf("WARNING: Refused shader script key %s", key.c_str());
    return MvStringT<char>();
  }
  const std::string pattern = key.empty() ? "*" : "*" + key + "*";
  // Before the engine has started its application folder is not known yet:
  // the working folder stands in.
  std::string appDir = Engine().AppDir();
  if (appDir.empty()) appDir = ".";
  const std::string folder = appDir + "\\Media\\Textures\\Q3A\\scripts\\";
  std::string file;
  if (!FirstScriptFile(folder + pattern + ".shader", file)) return MvStringT<char>();

  MvAnsiFile script((folder + file).c_str(), MVFILE_READONLY);
  if (!script.IsValid()) return MvStringT<char>();

  // Lines keep their newline; a carriage return before it (a file written
  // on Windows) is dropped.
  char buffer[kScriptLineSize];
  auto readLine = [&](std::string& line) {
    if (!script.ReadLine(buffer, kScriptLineSize)) return false;
    line = buffer;
    const size_t n = line.size();
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') line.erase(n - 2, 1);
    return true;
  };

  std::string line;
  bool found = false;
  while (readLine(line)) {
    if (line.find(name) != std::string::npos) {
      found = true;
      break;
    }
  }
  if (!found) return MvStringT<char>();

  std::string block = name + "\n";
  int depth = CountOf(line, '{');
  bool ended = false;
  while (readLine(line)) {
    depth += CountOf(line, '{') - CountOf(line, '}');
    if (depth < 0) break;
    if (depth == 0 && IsShaderName(line.c_str())) {
      ended = true;
      break;
    }
    block += line;
    if (block.size() > kMaxScriptBlock) {
      GLog.printf("WARNING: Shader %s in script %s is too long", name.c_str(), file.c_str());
      return MvStringT<char>();
    }
  }
  // The end of the file completes a block whose braces are closed; a block
  // with more closing than opening braces, or still open at the end, is
  // broken.
  if (!ended && depth != 0) {
    GLog.printf("WARNING: Unbalanced braces in shader script %s at shader %s", file.c_str(), name.c_str());
    return MvStringT<char>();
  }
  return MvStringT<char>(block.c_str());
}
