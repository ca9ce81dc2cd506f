// The sectioned configuration text of the system: the main configuration
// file and the object configuration files share this syntax.
//
//   [Section]            a header: "[", the name, "]" and nothing else
//   Key=Value            a key line: the line begins with the key and "="
//   # comment            only at the start of a line
//
// Every lookup answers as a scan of the file from the top. A file opened
// read-only is answered from a copy of its lines shared by all readers of
// that file, with an index of the lines that can be section headers, and
// read again whenever the file on disk changes (see CachedLines); any other
// file is scanned from its stream each time. Lookups keep the file position,
// so they can be mixed with a GetNextSection walk. The exact rules:
// - Lines are read 259 characters at a time; the rest of a longer line is
//   read as a line of its own. Line ends ("\n", "\r") are removed first.
// - A section runs from its header to the first following line containing
//   "[" anywhere (a comment too), or to the end of the file. A later header
//   of the same name opens the section again; the line that ended a section
//   is never itself taken as a header.
// - The value is the text after the first "=" (a run of "=" counts as one)
//   up to the next "=" or the line end. An empty value counts as missing.
// - A list value is split at commas outside parentheses: 'Spawn(a,b)' stays
//   one item. Items are not trimmed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "containers/MvString.h"
#include "core/MvFile.h"

// The lines of a read-only configuration file with their index (defined in
// MvCfgFile.cpp).
struct MvCfgLines;

class MvCfgFile : public MvAnsiFile {
public:
  // Lines are read into buffers of this many characters, terminator
  // included.
  enum { kLineSize = 260 };

  // Closed.
  MvCfgFile();
  // Constructs, then Open(path, 0x1000001). Open runs from the constructor,
  // so a missing file is filled by MvCfgFile::CreateDefault even in a
  // derived class: classes with their own default text construct empty and
  // call Open themselves.
  explicit MvCfgFile(const char* path);
  ~MvCfgFile() override;

  // Closes any attached file and opens path with the mode of flags. When the
  // open fails and the file does not exist (MvFileDevice::Exists), the file
  // is created with "w+", filled by CreateDefault and stays open. False when
  // an existing file cannot be opened with the mode, a missing one cannot be
  // created, or path is null; false with a line in the log when path is
  // something other than a regular file (a folder, a named pipe), which is
  // neither read nor created over, or a file of more than 1 MiB, far more
  // than any configuration file holds, which is not read.
  bool Open(const char* path, uint32_t flags) override;
  // Open for a file that is already there: the same refusals and the same
  // limit, but a missing file is never created (false). Readers of data
  // files that must not come to be use it, and so does whatever asks
  // whether such a reader would take a file.
  bool OpenExisting(const char* path, uint32_t flags);

  // Writes the default configuration text, one WriteLine per row; false when
  // the file is not open or a write fails.
  virtual bool CreateDefault();

  // True when section holds a key line for key, even with an empty value.
  bool HasValue(const char* section, const char* key);

  // The value text, cut to fit size characters including the terminator.
  // False, and value untouched, when the file is closed, the key is missing,
  // its value is empty, value is null or size is 0.
  bool GetValue(char* value, size_t size, const char* section, const char* key);
  template <size_t N>
  bool GetValue(char (&value)[N], const char* section, const char* key) {
    return GetValue(value, N, section, key);
  }
  bool GetValue(MvStringT<char>& value, const char* section, const char* key);
  // The leading decimal number of the value (after blanks, with an optional
  // sign), clamped to the int range; 0 when there is none.
  bool GetValue(int& value, const char* section, const char* key);
  // Only when HasValue(section, key) holds, a scan of its own: from the
  // section's first header to the end of the file (other sections included),
  // the first line not beginning with "#" in which key occurs before the
  // first "=" and whose value is not empty. So Speed can be read from a
  // 'MaxSpeed=5' line. The value's leading number, read the same in every
  // locale; 0 when there is none or it is out of the float range.
  bool GetValue(float& value, const char* section, const char* key);

  // count = commas outside parentheses in the value + 1; false when the
  // value is missing.
  bool GetNumValues(const char* section, const char* key, int& count);
  // values[0..n-1] = the items of the list value. With max 1, values[0] is
  // the whole value, commas included. False, with nothing stored, when values
  // is null, max is 0, the value is missing or it has more than max items.
  bool GetValues(MvStringT<char>* values, unsigned int max, const char* section, const char* key);
  // The same, each item converted as by GetValue(int&); an empty item is 0.
  bool GetValues(int* values, unsigned int max, const char* section, const char* key);

  // Reads on from the current position to the next line that contains "["
  // and "]" and does not begin with "#", and copies that line without its
  // "[" and "]" characters into name, cut to fit size characters including
  // the terminator. Everything else on the line stays ('Title=[x]' gives
  // 'Title=x'). False at the end of the file, when the file is closed, name
  // is null or size is 0.
  bool GetNextSection(char* name, size_t size);
  template <size_t N>
  bool GetNextSection(char (&name)[N]) {
    return GetNextSection(name, N);
  }

  // The names GetNextSection gives one after another from the top of the
  // file, in order, each whole (lines are shorter than kLineSize), taken
  // from the text lookups answer now; the file position stays where it
  // is. False, with names emptied, for a file whose lookups are not
  // answered from a read copy (not read-only, or not open): such a file is
  // walked with GetNextSection.
  bool GetSectionNames(std::vector<std::string>& names);

  // The text of a read-only file that lookups answer now: the same object
  // for as long as the file is unchanged (and while a batch holds it), so
  // that a reader can tell that nothing changed since it last read the
  // file. Null for a file that is not read-only or not open.
  std::shared_ptr<const void> Version();

  // Whether this read-only file reads the file path names now: the same
  // file on the same device, still a regular file this process may read.
  // A holder that keeps a file open can ask this instead of opening path
  // again, which would read that very file. False for a file that is not
  // read-only or not open.
  bool IsFileAt(const char* path);

  // Lookups made while a batch is open read one version of a read-only
  // file: whether it changed is checked at the first of them only. For
  // lookups that answer one question together, such as the sections of a
  // "Type" chain. Batches nest; each BeginBatch needs its EndBatch.
  void BeginBatch() { ++batchDepth; }
  void EndBatch() {
    if (batchDepth > 0 && --batchDepth == 0) batchLines.reset();
  }

private:
  // What opening a file that may be missing came to: opened, refused (an
  // irregular or too large file, a null path: never to be created over),
  // or not opened by the system (missing, or not permitted).
  enum OpenResult { kOpened, kOpenRefused, kOpenFailed };
  OpenResult OpenFound(const char* path, uint32_t flags);
  // ReadLine into a kLineSize buffer with the line end removed.
  bool ReadCfgLine(char* line);
  // Scans from the top for the key line of key in section and leaves it in
  // line; the file position is restored.
  bool FindKeyLine(const char* section, const char* key, char* line);
  // The float scan described at GetValue(float&).
  bool FindFloatLine(const char* section, const char* key, MvStringT<char>& value);
  // The lines ReadCfgLine gives from the top of a read-only file, with
  // their index, from the process-wide cache keyed by the file's device and
  // inode and checked against its size and change times before every use;
  // null when the file is not cached (not read-only), and the stream is
  // then read directly.
  std::shared_ptr<const MvCfgLines> CachedLines();

  // Set by Open for a read-only file: a path-only descriptor of the opened
  // file, whose times tell when it changes; -1 otherwise.
  int cacheFd = -1;
  // The lines read by the open batch's first lookup.
  int batchDepth = 0;
  std::shared_ptr<const MvCfgLines> batchLines;
};
