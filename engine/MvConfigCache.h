// The engine's settings in memory: (section, key, value) texts, filled from
// the main configuration file at start-up with a default and a validity
// rule for every engine key, read and changed by typed getters and setters,
// and written back to the file section by section. The host creates the
// cache and hands it to the engine; the game derives its own cache from
// this class and adds its section.
#pragma once

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"

class MvCfgFile;

// One setting; no virtual table.
class MvConfigSetting {
public:
  MvConfigSetting() {}
  MvConfigSetting(const MvStringT<char>& inSection, const MvStringT<char>& inKey, const MvStringT<char>& inValue)
      : section(inSection), key(inKey), value(inValue) {}
  MvConfigSetting(const MvConfigSetting& other) = default;
  MvConfigSetting& operator=(const MvConfigSetting& other) = default;
  ~MvConfigSetting() {
    section = MvStringT<char>();
    key = MvStringT<char>();
    value = MvStringT<char>();
  }

  MvStringT<char> section;
  MvStringT<char> key;
  MvStringT<char> value;
};

// Every value is held as text; integers, floats and colours are converted
// when set and when read. Sections and keys match exactly (case-sensitive)
// and the first matching setting wins. Every lookup is a linear search.
//
// Values never carry a line break: setters and the writer turn CR and LF
// into spaces, so a value cannot add a line (a setting or a section) to
// the written file.
class MvConfigCache {
public:
  // Empty.
  MvConfigCache();
  MvConfigCache(const MvConfigCache& other);
  MvConfigCache& operator=(const MvConfigCache& other);
  // Destroy, then the list is released.
  virtual ~MvConfigCache();

  // Empties every setting and the list.
  virtual void Destroy();
  // Stores every engine key, in the order of the table in the .cpp, from
  // the file or its default, with the key's rule applied; a second reading
  // replaces the settings. A value that does not start with a number takes
  // the default and is logged. Key lines longer than the 259 characters a
  // line is read in are logged: their settings hold the value cut, as read,
  // and are written back whole while unchanged (see
  // WriteSettingsForSection). False, with the cache unchanged, when the
  // file is null or not open.
  virtual bool ReadConfigFromFile(MvCfgFile* file);
  // Rewrites the file the given object last opened (GetFullPath): the
  // sections of WriteSections go to a new file made beside it under a name
  // nobody can have planted (MvFileDevice::OpenReplacement), which
  // replaces the file only when every write, the flush, the sync to disk
  // and the close succeeded (MvFileDevice::FinishReplacement); a failure at
  // any step is logged, leaves the old file byte for byte and returns
  // false. On success the object is open on the new file again, in append
  // mode ("a+"): lookups read it and further writes go to its end.
  virtual bool WriteConfigToFile(MvCfgFile* file);
  // Does nothing in this class.
  virtual void refresh(MvCfgFile* file);

  // The value of the first setting of section and key whose value is not
  // empty; false, value untouched, when there is none.
  bool GetString(const MvStringT<char>& section, const MvStringT<char>& key, MvStringT<char>& value) const;
  // The first setting of section and key, its leading decimal number
  // clamped to the int range; an empty value gives 0. False, value
  // untouched, when missing, or (logged) when the value is not empty and
  // does not start with a number.
  bool GetInteger(const MvStringT<char>& section, const MvStringT<char>& key, int& value) const;
  // The same for a float, read the same in every locale.
  bool GetFloat(const MvStringT<char>& section, const MvStringT<char>& key, float& value) const;
  // The first setting of section and key cut at the commas outside
  // parentheses into alpha, red, green and blue, in that order. Channels
  // whose part is absent stay as they were (so does one whose part is not a
  // number, logged); parts after the fourth are ignored. False when missing.
  bool GetColour(const MvStringT<char>& section, const MvStringT<char>& key, MvARGB& colour) const;

  // Replace the first setting of section and key, or append one: "%i",
  // "%f", the text (line breaks made spaces), "%i,%i,%i,%i" (a, r, g, b).
  void SetInteger(const MvStringT<char>& section, const MvStringT<char>& key, int value);
  void SetFloat(const MvStringT<char>& section, const MvStringT<char>& key, float value);
  void SetString(const MvStringT<char>& section, const MvStringT<char>& key, const MvStringT<char>& value);
  void SetColour(const MvStringT<char>& section, const MvStringT<char>& key, const MvARGB& colour);

  // When the last reading took settings from a default text because the
  // file lacked them (a derived cache does), logs it and writes the
  // settings back to the file at once, so that whatever reads the file
  // itself (the game libraries, the object configuration list) finds them
  // too. True when nothing was missing or the file was written.
  bool CompleteConfigFile(MvCfgFile* file);

  // The index of the first setting of section and key.
  bool SettingExists(const MvStringT<char>& section, const MvStringT<char>& key, int& index) const;

  // "[" + section + "]", then key + "=" + value for each setting of the
  // section in list order, then an empty line written as one more line
  // break, so that the section ends with two empty lines. A setting whose
  // key line was longer than a line is read in, and whose value is still
  // the cut one read, is written as the whole line of the file it was read
  // from, never cut. Every line is written as text, never as a format.
  // False when a write fails.
  bool WriteSettingsForSection(MvCfgFile* file, const MvStringT<char>& section);

protected:
  // Writes every section this cache owns into file: "Engine", "Render",
  // "Display", "Audio", "Net" and "App", in this order. A derived cache that
  // adds sections overrides this, calls this class's version first and
  // then writes its own, so that they go into the same temporary file.
  virtual bool WriteSections(MvCfgFile* file);

  // Settings the last reading took from a default text; 0 in this class.
  int defaulted = 0;

private:
  const MvConfigSetting* Find(const MvStringT<char>& section, const MvStringT<char>& key) const;
  void Store(const MvStringT<char>& section, const MvStringT<char>& key, const MvStringT<char>& value);
  // Finds the key lines of the file at path longer than a line is read in,
  // logs each and keeps its whole value in longValues.
  void NoteLongLines(const char* path);

  TDArray<MvConfigSetting> settings;
  // The whole values of the key lines the last reading found too long.
  TDArray<MvConfigSetting> longValues;
};
