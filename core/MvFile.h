// The file classes of the core runtime over the C runtime's buffered
// streams: MvFileDevice, the base (stream, open flag, full path, positions,
// file and folder lists), and MvAnsiFile, the text file with line reads and
// formatted line writes. The archive stream lives in core/MvBin.h.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/mvLog.h"

// Permission flags of Open, turned into a C runtime mode text.
enum : uint32_t {
  MVFILE_READWRITE = 0x1,      // "r+"
  MVFILE_CREATE = 0x10,        // "w+"
  MVFILE_APPEND = 0x100,       // "a+"
  MVFILE_BINARY = 0x1000,      // "b", appended last
  MVFILE_NOFLAG = 0x1000000,   // changes nothing
  MVFILE_READONLY = 0x10000000 // "r" (then "b" with MVFILE_BINARY) and nothing else
};

// Order of a file or folder listing.
enum EFileOrder {
  eFileOrderSystem = 0,  // as the folder search returns them
  eFileOrderDate = 1,    // newest creation time first
};

class MvFileDevice {
public:
  MvFileDevice();
  // Closes the file.
  virtual ~MvFileDevice();
  virtual bool Open(const char* path, uint32_t flags) = 0;

  // A file object owns its stream: copying would close it twice.
  MvFileDevice(const MvFileDevice&) = delete;
  MvFileDevice& operator=(const MvFileDevice&) = delete;

  // Detaches and closes the stream; false when none is attached or the
  // close fails. The stream is released either way (fclose frees it
  // whatever it returns), so it is never closed twice. A file begun with
  // OpenReplacement and not finished is removed: what it was to replace
  // stays as it was.
  bool Close();
  // A stream is attached and the file is open.
  bool IsValid() const;
  bool GetPos(int64_t& position) const;
  bool SetPos(int64_t position);
  // Moves n bytes on from the current position.
  bool Skip(int64_t n);

  // Opens a new, empty file beside path to write what is to replace path,
  // created exclusively under a fresh name (w32CreateReplacementFile of
  // the Win32 stand-in), for reading and writing in binary mode; new files
  // for path an earlier run left behind are removed. FinishReplacement puts
  // it in place. newPath receives its name; GetFullPath names it too. False
  // when a file is already attached or the new one cannot be made; logged
  // when path is something other than a regular file, or a file without
  // any write bit, which the player made read-only and which is never
  // replaced, whoever runs the game.
  bool OpenReplacement(const char* path, std::string& newPath);
  // Ends a file begun with OpenReplacement. When complete, it replaces the
  // file at path, on disk before and after the rename
  // (w32ReplaceWithFile); when not, or when any write, the flush, the sync,
  // the close or the rename fails, it is removed and the file at path stays
  // as it was, byte for byte. True only when path now holds the new text;
  // a failing step is logged with its reason. The stream is detached
  // either way.
  bool FinishReplacement(bool complete);

  // True when path can be opened for reading and writing ("r+"), so a
  // read-only file counts as missing.
  static bool Exists(const char* path);

  // The path of the last successful Open, made absolute.
  const char* GetFullPath() const { return fullPath.c_str(); }
  FILE* Handle() const { return handle; }

  // Every entry of folder matching pattern (files and folders, "." and ".."
  // too when the pattern matches them), names without folder; out is
  // replaced and compacted. A folder that cannot be searched gives an empty
  // list. The working folder is never changed.
  static void GetFileList(const MvStringT<char>& pattern, const MvStringT<char>& folder,
                          TDArray<MvStringT<char>>& out, EFileOrder order);
  // The same, keeping only folders.
  static void GetFolderList(const MvStringT<char>& pattern, const MvStringT<char>& folder,
                            TDArray<MvStringT<char>>& out, EFileOrder order);

protected:
  // True, with a line in the log, when path names something other than a
  // regular file (a folder, a named pipe, a device): such an entry is never
  // read nor replaced, as reading a pipe can block for ever.
  static bool RefusedAsIrregular(const char* path);
  // True, with a line in the log, when path is a file without any write
  // bit (w32IsWriteProtected).
  static bool RefusedAsWriteProtected(const char* path);
  // A path containing ":" or starting with "/" is kept; any other is put
  // after the working folder and "\". The text is copied, not interpreted.
  void SetFullPath(const char* path);
  // The mode text of a set of permission flags ("r+", "w+b", "r+w+", ...).
  static std::string GetPermissions(uint32_t flags);

  FILE* handle;
  bool isOpen;
  std::string fullPath;

private:
  // While a replacement is written: the file it is to replace and the new
  // file's own name, both as given; empty otherwise.
  std::string replacedPath;
  std::string replacementPath;
};

class MvAnsiFile : public MvFileDevice {
public:
  MvAnsiFile();
  // Constructs, then Open(path, flags).
  MvAnsiFile(const char* path, uint32_t flags);

  // Opens path with the mode of flags when no stream is attached.
  bool Open(const char* path, uint32_t flags) override;

  // Clears n bytes of buffer and reads one line of at most n-1 characters
  // (the newline stays when it fits); false when closed or at the end.
  bool ReadLine(char* buffer, int n);
  // The text and "\n", flushed to the file; false when closed or when the
  // write or the flush fails (a full disk shows only when the stream's
  // buffer is flushed).
  bool WriteLine(const char* text);
  // The formatted text, cut to 1023 characters, and "\n"; false when closed.
  bool printf(const char* format, ...) MV_PRINTF_FORMAT(2, 3);
  // printf with an argument list.
  bool VPrintf(const char* format, va_list args) MV_PRINTF_FORMAT(2, 0);

protected:
  // Formatted lines are cut to this many characters plus the terminator.
  enum { kLineBufferSize = 1024 };
};
