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
  // the default and is logged. False, with the cache unchanged, when the
  // file is null or not open.
  virtual bool ReadConfigFromFile(MvCfgFile* file);
  // Rewrites the file the given object last opened (GetFullPath): the
  // sections of WriteSections go to a new file made beside it under a name
  // nobody can have planted (MvFileDevice::OpenReplacement), which
  // replaces the file only when it was written and closed completely; a
  // failure is logged, leaves the old file and returns false. On success
  // the object is open on the new file again, in append mode ("a+"):
  // lookups read it and further writes go to its end.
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

  // The index of the first setting of section and key.
  bool SettingExists(const MvStringT<char>& section, const MvStringT<char>& key, int& index) const;

  // "[" + section + "]", then key + "=" + value for each setting of the
  // section in list order, then an empty line written as one more line
  // break, so that the section ends with two empty lines. Every line is
  // written as text, never as a format. False when a write fails.
  bool WriteSettingsForSection(MvCfgFile* file, const MvStringT<char>& section);

protected:
  // Writes every section this cache owns into file: "Engine", "Render",
  // "Display", "Audio", "Net" and "App", in this order. A derived cache that
  // adds sections overrides this, calls this class's version first and
  // then writes its own, so that they go into the same temporary file.
  virtual bool WriteSections(MvCfgFile* file);

private:
  const MvConfigSetting* Find(const MvStringT<char>& section, const MvStringT<char>& key) const;
  void Store(const MvStringT<char>& section, const MvStringT<char>& key, const MvStringT<char>& value);

  TDArray<MvConfigSetting> settings;
};
