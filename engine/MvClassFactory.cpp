/*
 * Process-wide registry of creation functions keyed by class name, and the factory object whose
 * constructor registers one class. Each spawnable class's static MvClassFactory builds a zeroed
 * entry, copies the name in and hands the entry to RegisterClass on ClassRegistry(). Spawn later
 * takes the name's bucket and calls the creation function of the first entry whose name matches.
 */
#include "engine/MvClassFactory.h"

#include <cstdio>
#include <cstring>

#include "core/MvLogFile.h"
#include "core/mvRuntime.h"

namespace {

const char kRule[] = "------------------------------";

bool IsTerminatedName(const char (&name)[_factoryentry::kNameSize]) {
  // Scans all 260 bytes for a terminator, since strcmp and the log formatting read the name as
  // terminated text.
  return std::memchr(name, '\0', sizeof name) != nullptr;
}

}  // namespace

MvClassRegistry::MvClassRegistry() {}

MvClassRegistry::~MvClassRegistry() {}

bool MvClassRegistry::RegisterClass(const _factoryentry* entry) {
  if (!entry || !entry->create || !IsTerminatedName(entry->name) || entry->name[0] == '\0') return false;
  table.GetBucket(entry->name).AddTail(*entry);
  return true;
}

MvObject* MvClassRegistry::Spawn(const char* name) {
  if (!name) {
    GLog.DebugWriteLine("ERROR: NULL class name passed to Spawn(...)");
    return nullptr;
  }
  // Names that hash alike share a bucket, so each entry's name is compared in full.
  for (auto* node = table.GetBucket(name).GetHead(); node; node = node->next) {
    if (std::strcmp(node->value.name, name) != 0) continue;
    MvObject* object = node->value.create();
    if (object) object->SetName(MvStringT<char>(name));
    return object;
  }
  GLog.DebugPrintf("WARNING: Class is not registered in factory: %s", name);
  return nullptr;
}

void MvClassRegistry::LogRegistry() {
  if (gIsTestHarness) return;
  GLog.DebugWriteLine(kRule);
  GLog.DebugWriteLine("ENGINE: Logging class registry");
  GLog.DebugWriteLine(kRule);
  const auto& buckets = table.GetBuckets();
  for (int i = 0; i < buckets.GetSize(); ++i) {
    for (auto* node = buckets[i].GetHead(); node; node = node->next) {
      GLog.DebugPrintf("Hash %i: %s", i, node->value.name);
    }
  }
  GLog.DebugWriteLine(kRule);
}

int MvClassRegistry::BucketOf(const char* name) { return table.Hash(name); }

MvClassRegistry& ClassRegistry() {
  // A function-local static is built on the first call, so registration from another object's
  // static initialiser never finds it unbuilt.
  static MvClassRegistry registry;
  return registry;
}

MvClassFactory::MvClassFactory(const char* name, MvInstantiateFn create) {
  _factoryentry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.create = create;
  // A name that does not fit the entry is refused rather than cut, so that
  // a cut name never stands for another class.
  const bool fits = name && std::strlen(name) < sizeof entry.name;
  if (fits) std::snprintf(entry.name, sizeof entry.name, "%s", name);
  if (fits && ClassRegistry().RegisterClass(&entry)) {
    GLog.DebugPrintf("SUCCESS: Registered %s", name);
  } else {
    GLog.DebugPrintf("CRITICAL: Failed to register %s", name ? name : "");
  }
}
