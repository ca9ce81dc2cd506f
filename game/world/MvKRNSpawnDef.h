// Spawn definitions: one per section of the object configuration files.
// A section names its parent type ("Type"), how rare it is ("Rarity"), the
// levels it may appear on ("Levels") and whether the generator may place it
// by itself ("NoAutoSpawn"). MvKRNObjConfig is the map's table of them; it
// answers the native (engine) class of a type, the parent of a type and the
// definition at an index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "containers/MvString.h"
#include "containers/TArray.h"

class MvBin;
class MvCfgFile;

// Opens an object configuration file for reading, as every reader of one
// does: read-only (the files are data: they may be read-only), never
// created when missing, and refused as MvCfgFile::OpenExisting refuses
// (not a regular file, more than 1 MiB: with a line). False when path is
// null or the file is not taken.
bool krnOpenConfigFile(MvCfgFile& file, const char* path);
// Whether the readers take the file at path (krnOpenConfigFile): what a
// new game and a load check, so that a file the readers refuse stops them
// as a missing one does.
bool krnFileReadable(const char* path);

// One spawn definition, zeroed before it is read. A plain record: the
// content generator reads it through MvKRNObjConfig::GetType.
struct _KRNObjSpawnDef {
  enum { kNameSize = 64 };  // a name holds at most 63 characters

  char name[kNameSize];
  char Type[kNameSize];
  char nativeType[kNameSize];  // end of the type chain from Type, at load
  float Rarity;
  int32_t Levels[2];  // first and last level
  int32_t NoAutoSpawn;
};

class MvKRNObjConfig {
public:
  // Empty.
  MvKRNObjConfig();
  MvKRNObjConfig(const MvKRNObjConfig& other) = default;
  MvKRNObjConfig& operator=(const MvKRNObjConfig& other) = default;
  virtual ~MvKRNObjConfig();

  // Appends one definition per section of the file, in file order. A
  // section without a Type, or whose name or Type does not fit a
  // definition's field, is skipped with a warning. True in every case, also
  // for a missing file. The file is opened read-only.
  virtual bool LoadTypesFromFile(const MvStringT<char>& path);
  // The same from a file opened read-only, read from its top.
  void LoadTypesFrom(MvCfgFile& file);

  // Empties the table.
  void Reset();
  int GetNumTypes() const { return defs.GetCount(); }
  // A copy of definition index; a zeroed definition (logged) for an index
  // out of range.
  _KRNObjSpawnDef GetType(int index) const;
  // The end of the type chain starting at name, into out (size characters
  // with the terminator). False on an empty table, for a chain that loops
  // (logged once per name) and for a result that does not fit out.
  bool GetNativeType(const char* name, char* out, size_t size) const;
  // Writes the end of the type chain starting at name (name itself on an
  // empty table; for a chain that loops, a name on the loop), cut to fit,
  // and returns false.
  bool GetType(const char* name, char* out, size_t size) const;
  // The Type of the first definition named name; false when there is none
  // or it does not fit out.
  bool GetParentType(const char* name, char* out, size_t size) const;
  // The types above name, in chain order: the parent types GetParentType
  // gives one after another (into a 256-character buffer), for at most one
  // step more than there are definitions; looped is set when the chain has
  // not ended by then (it has come back to a type it passed). Kept until
  // the table changes: lookups repeat for every creature and item.
  const std::vector<std::string>& GetAncestors(const char* name, bool& looped) const;
  // Writes and reads nothing: the table is rebuilt from the files.
  void Serialize(MvBin& bin);
  // Logs "ERROR: Type chain of <name> loops" the first time a walk from
  // name is found looping (again after Reset): lookups repeat every frame
  // or level, the line need not.
  void ReportLoop(const char* name) const;

private:
  // The chain walk shared by GetNativeType and GetType; false when it loops
  // (the last name reached is in result).
  bool WalkChain(const char* name, MvStringT<char>& result) const;
  // Index of the first definition named name, or -1.
  int Find(const char* name) const;

  TDArray<_KRNObjSpawnDef> defs;
  // Names whose looping chain was logged (see ReportLoop).
  mutable std::set<std::string> reportedLoops;
  // The index of the first definition of each name, for Find.
  std::map<std::string, int, std::less<>> firstByName;

  // What chain walks gave, per name, until the table changes (Forget).
  struct NativeAnswer {
    bool loops = false;
    std::string native;
  };
  struct Ancestors {
    bool loops = false;
    std::vector<std::string> types;
  };
  void Forget();
  mutable std::unordered_map<std::string, NativeAnswer> nativeOf;
  mutable std::unordered_map<std::string, Ancestors> ancestorsOf;
  mutable std::string scratchKey;  // the name being looked up
};
