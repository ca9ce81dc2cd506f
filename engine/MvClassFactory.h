// Creating objects by class name. Every spawnable class registers its name
// and a creation function with the class registry while its library loads,
// through a static MvClassFactory member; the code then creates objects
// with Spawn (or the checked SpawnAs) from names given by configuration,
// save games and code.
//
// The spawnable-class convention, on top of the type-record members of
// MV_DECLARE_CLASS / MV_IMPLEMENT_CLASS:
//
//   class MvStateMachine : public MvObject {
//     MV_DECLARE_SPAWNABLE(MvStateMachine, MvObject)
//     ...
//   };
//
//   MV_IMPLEMENT_SPAWNABLE(MvStateMachine, MvObject)   // in one .cpp
//
// This adds a static Instantiate() (a new default-constructed object, null
// when allocation fails) and a static MvClassFactory m_Factory built from
// the class name and Instantiate. The type record is constant-initialised
// and the registry is built on first use, so registration works from any
// library's static initialisers, in any order, also in a library loaded
// later with LoadLibraryA.
#pragma once

#include <new>

#include "containers/THashTable.h"
#include "core/MvObject.h"

// Creation function of a registered class.
typedef MvObject* (*MvInstantiateFn)();

// One registry entry: the class name as a terminated text and its creation
// function.
struct _factoryentry {
  enum { kNameSize = 260 };

  char name[kNameSize];
  MvInstantiateFn create;
};

// The class registry: 97 buckets of entries keyed by the string hash of the
// class name, each bucket in registration order. Entries are never removed;
// an entry of a library that was freed keeps its copied name (the registry
// log reads only names). The engine forwards its RegisterClass, Spawn and
// LogRegistry to the process-wide registry, ClassRegistry().
class MvClassRegistry {
public:
  MvClassRegistry();
  ~MvClassRegistry();
  // Holds creation functions of loaded libraries for the whole process.
  MvClassRegistry(const MvClassRegistry&) = delete;
  MvClassRegistry& operator=(const MvClassRegistry&) = delete;

  // Appends a copy of the entry to its bucket. False for a null entry, an
  // empty or unterminated name, or a null creation function. A name
  // registered twice gets two entries; Spawn uses the first.
  bool RegisterClass(const _factoryentry* entry);

  // A new object of the first class registered under exactly this name
  // (case-sensitive), named after the class; null for a null or unknown
  // name (debug lines "ERROR: NULL class name passed to Spawn(...)" and
  // "WARNING: Class is not registered in factory: %s"), or when the
  // creation function yields nothing. The type is not checked: callers
  // with names from data use SpawnAs.
  MvObject* Spawn(const char* name);

  // Debug lines: a rule of 30 hyphens, "ENGINE: Logging class registry",
  // the rule, one "Hash %i: %s" per entry by ascending bucket and in
  // registration order, and the rule again. Nothing while gIsTestHarness
  // is set.
  void LogRegistry();

  // Bucket index of a class name, 0 to 96.
  int BucketOf(const char* name);

private:
  THashTable<_factoryentry> table;
};

// The process-wide class registry; built on the first call, which may come
// from any library's static initialisation.
MvClassRegistry& ClassRegistry();

// Registers a class with ClassRegistry() when constructed. No fields.
class MvClassFactory {
public:
  // Does nothing.
  MvClassFactory() {}
  // Registers name and create, then writes the debug line
  // "SUCCESS: Registered %s", or "CRITICAL: Failed to register %s" when
  // refused: an empty or null name, one of 260 characters or more, or a
  // null creation function.
  MvClassFactory(const char* name, MvInstantiateFn create);
  // Does nothing.
  MvClassFactory& operator=(const MvClassFactory&) { return *this; }
};

// Spawn, checked against the class the caller expects: an object of
// another class is deleted and logged ("WARNING: Spawned class %s is not
// a %s"), and the result is null.
template <class T>
T* SpawnAs(MvClassRegistry& registry, const char* name) {
  MvObject* object = registry.Spawn(name);
  if (!object) return nullptr;
  if (T* typed = static_cast<T*>(object->SafeCast(&T::Type))) return typed;
  mvLogPrintf("WARNING: Spawned class %s is not a %s", name, T::Type.GetName());
  delete object;
  return nullptr;
}

// Type records, Instantiate and the factory of a spawnable class; see the
// top of this file.
#define MV_DECLARE_SPAWNABLE(Class, Parent) \
  MV_DECLARE_CLASS(Class, Parent)           \
  static MvObject* Instantiate();           \
  static MvClassFactory m_Factory;

#define MV_IMPLEMENT_SPAWNABLE(Class, ParentType)                               \
  MV_IMPLEMENT_CLASS(Class, ParentType)                                         \
  MvObject* Class::Instantiate() { return new (std::nothrow) Class(); }         \
  MvClassFactory Class::m_Factory(#Class, &Class::Instantiate);
