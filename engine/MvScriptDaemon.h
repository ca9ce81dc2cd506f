// Typed properties of object types described in configuration files, one
// section per type. A section may name its parent section with the key
// "Type"; a key the section lacks (or holds with an empty value) is then
// looked up in the parent, the parent's parent and so on. The first section
// of the chain that has the key decides.
//
// Configuration text is outside input (mods ship their own), so every
// lookup is bounded: a section or key name longer than kMaxNameLength, a
// "Type" chain that comes back to a section it already passed or runs
// deeper than kMaxChainDepth, a number that does not parse, a list that
// does not fit the caller's count and a bad count all give a log line and
// a failed read, with the output untouched. Otherwise nothing is logged.
//
// Answers are remembered per version of a read-only file (MvCfgFile::
// Version): a lookup made again on the same text gives what it gave the
// first time without walking the chain again. Only answers that logged
// nothing are remembered; a lookup that logs does so every time.
#pragma once

#include <cstddef>
#include <memory>

#include "containers/MvString.h"

class MvCfgFile;

class MvScriptDaemon {
public:
  enum {
    kMaxNameLength = 259,   // longest section, key or "Type" value
    kMaxChainDepth = 32,    // sections a lookup visits at most
    kMaxListCount = 4096,   // largest element count a list read accepts
  };

  MvScriptDaemon();
  ~MvScriptDaemon();
  MvScriptDaemon(const MvScriptDaemon&) = delete;
  MvScriptDaemon& operator=(const MvScriptDaemon&) = delete;

  // Every operation returns true when the value was found in the section or
  // one of its ancestors, and false for a null file or an empty section or
  // key. The output is written only on success.

  // The value text, cut to fit size characters including the terminator
  // (a cut is logged).
  bool LoadProperty(char* value, size_t size, const char* section, MvCfgFile* file, const char* key);
  template <size_t N>
  bool LoadProperty(char (&value)[N], const char* section, MvCfgFile* file, const char* key) {
    return LoadProperty(value, N, section, file, key);
  }
  // The value text, whole.
  bool LoadProperty(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key);
  // The leading number of the value, read as the configuration file reads
  // floats; a value without a leading number, or not finite, fails.
  bool LoadProperty(float& value, const char* section, MvCfgFile* file, const char* key);
  // The leading decimal integer of the value, clamped to the int range; a
  // value without a leading number fails.
  bool LoadProperty(int& value, const char* section, MvCfgFile* file, const char* key);

  // values[0..n-1] = the n comma-separated items of the value (commas
  // inside parentheses do not split; with count 1 the whole value). Fails
  // for a count below 1 or above kMaxListCount, and when the value has
  // more than count items.
  bool LoadPropertyList(MvStringT<char>* values, int count, const char* section, MvCfgFile* file,
                        const char* key);
  // The same, each item converted as the int form of LoadProperty does,
  // an empty item giving 0.
  bool LoadPropertyList(int* values, int count, const char* section, MvCfgFile* file, const char* key);

  // The number of comma-separated items of the value.
  bool LoadPropertyListSize(const char* section, MvCfgFile* file, const char* key, int& count);

  // The remembered answers (defined in MvScriptDaemon.cpp).
  struct Memo;

private:
  std::unique_ptr<Memo> memo;
};
