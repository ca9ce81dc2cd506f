// The archive stream through which every Serialize saves and loads: raw
// little-endian values in Serialize order, optionally headed by "GINF" and a
// 32-bit data version. One object either loads or saves.
//
// Reading is checked: a short read zero-fills what is missing and sets a
// sticky error flag, after which nothing more is read; every length or count
// taken from a stream is checked against the bytes left before anything is
// allocated. Loaders test IsOK() and fail cleanly.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvFile.h"

// The version of a stream without the "GINF" header.
const int32_t kMvArchiveHeaderlessVersion = 262;

class MvBin : public MvFileDevice {
public:
  // Closed, saving, version GEngineVer (269).
  MvBin();
  // Saving, then Open(path, 0x1000001): creates or truncates the file. For
  // writing only; loaders construct empty, call Loading, then Open.
  explicit MvBin(const MvStringT<char>& path);

  // Saving: creates or truncates with "w+b". Loading: opens read-only with
  // "rb" and reads the optional header; only a regular file is loaded
  // (anything else is refused with a line). The flags are not used.
  bool Open(const char* path, uint32_t flags) override;

  // Writes (saving) or reads (loading) count items of size bytes. Nothing
  // happens on a closed stream.
  void Stream(void* buffer, int size, int count);

  // Loading mode; rewinds to the start unless keepPosition.
  void Loading(bool keepPosition);
  // Saving mode; rewinds to the start unless keepPosition.
  void Saving(bool keepPosition);
  bool IsLoading() const { return loading; }
  bool IsSaving() const { return saving; }
  int GetVersion() const { return version; }
  // The version as the file's header holds it: 262 without a header, and
  // also a header's 0 or negative version, which GetVersion does not take
  // (the stream keeps its default). Readers of files that must carry a
  // version of their own (save games) check this one. GetVersion's value
  // until a file is opened for loading.
  int GetFileVersion() const { return fileVersion; }

  // False once a read came up short, a write failed, an open failed or a
  // length read from the stream was refused; cleared by Open.
  bool IsOK() const { return !error; }
  bool HasError() const { return error; }
  void SetError() { error = true; }
  // Bytes between the position and the end of a file open for loading;
  // 0 otherwise.
  int64_t BytesLeft();

protected:
  // Reads the optional header: its version, 262 without one, 0 when closed.
  int LoadVersion();

  bool loading;
  bool saving;
  int32_t version;
  int32_t fileVersion;
  bool error;

private:
  // Rewinds, or stays where the stream is.
  void Reposition(bool keepPosition);

  // Size of the file being loaded, taken once per Open or mode switch.
  int64_t loadSize;
};

// An archive stream that reads a whole file into memory and serves reads
// from there by offset.
class MvFileReader : public MvBin {
public:
  MvFileReader() {}

  // Replaces bytes with the whole file at path (opened "rb"; the flags are
  // not used); false with a log line when it cannot be opened or is not a
  // regular file.
  bool Open(const char* path, uint32_t flags) override;

  // Loading: size bytes from bytes at offset into buffer; what lies beyond
  // the end is zero-filled, logged once and sets the error flag. Saving:
  // MvBin::Stream(buffer, size, offset), the offset counting items.
  void Stream(unsigned char* buffer, unsigned int size, unsigned int offset);

  const TDArray<unsigned char>& GetBytes() const { return bytes; }

protected:
  TDArray<unsigned char> bytes;
};

// Scalar values in the archive: their raw bytes in either direction.
// Booleans go through one byte (0 or 1 written, anything but 0 reads true).
// There is deliberately no overload for long: it would not be 4 bytes here.
MvBin& operator<<(MvBin& bin, bool& value);
MvBin& operator<<(MvBin& bin, char& value);
MvBin& operator<<(MvBin& bin, int8_t& value);
MvBin& operator<<(MvBin& bin, uint8_t& value);
MvBin& operator<<(MvBin& bin, int16_t& value);
MvBin& operator<<(MvBin& bin, uint16_t& value);
MvBin& operator<<(MvBin& bin, int32_t& value);
MvBin& operator<<(MvBin& bin, uint32_t& value);
MvBin& operator<<(MvBin& bin, float& value);

// The containers' archive forms need the complete stream class.
#include "containers/ContainerSerialize.h"
