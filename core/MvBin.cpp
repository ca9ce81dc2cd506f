/*
 * Implements the archive stream. MvBin opens one file for saving or loading, reads the optional
 * "GINF" header into its version, and moves raw bytes through Stream, where a short read
 * zero-fills and sets the sticky error flag. MvFileReader instead copies the whole file into its
 * byte array at Open and serves reads from there by offset. The scalar operators pass each value
 * through Stream, so one Serialize body both saves and loads.
 */
#include "core/MvBin.h"

#include <cstring>

#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "platform/win32/win32_file.h"

// ---- MvBin -----------------------------------------------------------------

MvBin::MvBin()
    : loading(false),
      saving(true),
      version(static_cast<int32_t>(GEngineVer)),
      fileVersion(static_cast<int32_t>(GEngineVer)),
      error(false),
      loadSize(-1) {}

// The delegated constructor leaves saving set, so this Open creates or truncates the file with
// "w+b".
MvBin::MvBin(const MvStringT<char>& path) : MvBin() { Open(path.c_str(), 0x1000001); }

bool MvBin::Open(const char* path, uint32_t flags) {
  // An open stream is closed first; if that close fails, the new path is refused and the old
  // stream stays.
  if (handle && !Close()) return false;
  error = false;
  loadSize = -1;
  const char* shown = path ? path : "";
  // Only loading tests for an irregular file; saving opens whatever the path names.
  if (!saving && RefusedAsIrregular(path)) {
    error = true;
    return false;
  }
  handle = path ? w32fopen(path, saving ? "w+b" : "rb") : nullptr;
  if (!handle) {
    if (saving) {
      mvLogPrintf("Failed to create %s binary with destroy if exist access", shown);
    } else {
      mvLogPrintf("Failed to open %s binary for must exist loading", shown);
    }
    error = true;
    return false;
  }
  isOpen = true;
  SetFullPath(path);
  // A header version of 0 or less keeps the stream's default version but is still kept in
  // fileVersion; with no header, both become 262.
  if (loading) {
    fileVersion = LoadVersion();
    if (fileVersion > 0) version = fileVersion;
  } else {
    fileVersion = version;
  }
  return true;
}

int MvBin::LoadVersion() {
  if (!handle) return 0;
  // Rewinds so the tag is read from byte 0.
  Loading(false);
  // The tag is read directly: a file shorter than 4 bytes simply has no
  // header and is not a short read.
  char tag[4] = {0, 0, 0, 0};
  const size_t got = std::fread(tag, 1, sizeof(tag), handle);
  if (got == sizeof(tag) && std::memcmp(tag, "GINF", 4) == 0) {
    int32_t headerVersion = 0;
    Stream(&headerVersion, 4, 1);
    // A version cut short is no version.
    return IsOK() ? headerVersion : 0;
  }
  // Rewinds again so a headerless file's first four bytes are read as data rather than skipped.
  Loading(false);
  return kMvArchiveHeaderlessVersion;
}

void MvBin::Stream(void* buffer, int size, int count) {
  // A closed stream, a null buffer or a size or count of 0 or less does nothing and leaves the
  // error flag alone.
  if (!IsValid() || !buffer || size <= 0 || count <= 0) return;
  const size_t total = static_cast<size_t>(size) * static_cast<size_t>(count);
  if (loading) {
    size_t got = 0;
    // After an error nothing is read. For example, a 4-byte read that gets 3 bytes zeroes the last
    // byte and sets the error flag.
    if (!error) got = std::fread(buffer, 1, total, handle);
    if (got < total) {
      std::memset(static_cast<unsigned char*>(buffer) + got, 0, total - got);
      error = true;
    }
    return;
  }
  // Writes also stop once the flag is set, so a failed archive is not extended.
  if (error) return;
  if (std::fwrite(buffer, 1, total, handle) != total) error = true;
}

void MvBin::Loading(bool keepPosition) {
  loading = true;
  saving = false;
  // Forgets the measured size, so BytesLeft measures again after a mode switch.
  loadSize = -1;
  Reposition(keepPosition);
}

void MvBin::Saving(bool keepPosition) {
  saving = true;
  loading = false;
  loadSize = -1;
  Reposition(keepPosition);
}

void MvBin::Reposition(bool keepPosition) {
  if (!handle) return;
  // A seek also makes the change of direction between reading and writing
  // legal for the C stream.
  if (keepPosition) {
    fseeko(handle, 0, SEEK_CUR);
  } else {
    fseeko(handle, 0, SEEK_SET);
  }
}

int64_t MvBin::BytesLeft() {
  if (!IsValid() || !loading) return 0;
  const off_t at = ftello(handle);
  if (at < 0) return 0;
  // Measures the end once by seeking there and then back. For example, a 100-byte file read up to
  // 40 leaves 60.
  if (loadSize < 0) {
    if (fseeko(handle, 0, SEEK_END) != 0) return 0;
    loadSize = static_cast<int64_t>(ftello(handle));
    fseeko(handle, at, SEEK_SET);
  }
  const int64_t left = loadSize - static_cast<int64_t>(at);
  return left > 0 ? left : 0;
}

// ---- MvFileReader ----------------------------------------------------------

bool MvFileReader::Open(const char* path, uint32_t flags) {
  if (handle && !Close()) return false;
  bytes.RemoveAll();
  error = false;
  if (RefusedAsIrregular(path)) {
    error = true;
    return false;
  }
  handle = path ? w32fopen(path, "rb") : nullptr;
  if (!handle) {
    mvLogPrintf("Failed to open %s binary for must exist loading", path ? path : "");
    error = true;
    return false;
  }
  // Reads in 16 KiB chunks until fread returns 0, appending every byte.
  unsigned char chunk[16384];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), handle)) > 0) {
    for (size_t i = 0; i < got; ++i) bytes.Add(chunk[i]);
  }
  isOpen = true;
  SetFullPath(path);
  return true;
}

void MvFileReader::Stream(unsigned char* buffer, unsigned int size, unsigned int offset) {
  if (saving) {
    MvBin::Stream(buffer, static_cast<int>(size), static_cast<int>(offset));
    return;
  }
  if (!buffer || size == 0) return;
  const uint64_t available = static_cast<uint64_t>(bytes.GetCount());
  uint64_t copied = 0;
  // For example, with 10 bytes, offset 8 and size 4, it copies 2 bytes, zeroes 2, logs "10/10" and
  // sets the error flag.
  if (offset < available) {
    copied = available - offset < size ? available - offset : size;
    std::memcpy(buffer, &bytes[static_cast<int>(offset)], static_cast<size_t>(copied));
  }
  if (copied < size) {
    // One warning for the whole request rather than one per missing byte.
    std::memset(buffer + copied, 0, static_cast<size_t>(size - copied));
    mvLogPrintf("WARNING: Accessed TDArray out of bounds %i/%i", static_cast<int>(offset + copied),
                bytes.GetCount());
    error = true;
  }
}

// ---- Scalar stream operators -----------------------------------------------

MvBin& operator<<(MvBin& bin, bool& value) {
  // Always writes 0 or 1, whatever the bool's storage holds.
  uint8_t stored = value ? 1 : 0;
  bin.Stream(&stored, 1, 1);
  if (bin.IsLoading()) value = stored != 0;
  return bin;
}

MvBin& operator<<(MvBin& bin, char& value) {
  bin.Stream(&value, 1, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, int8_t& value) {
  bin.Stream(&value, 1, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, uint8_t& value) {
  bin.Stream(&value, 1, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, int16_t& value) {
  bin.Stream(&value, 2, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, uint16_t& value) {
  bin.Stream(&value, 2, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, int32_t& value) {
  bin.Stream(&value, 4, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, uint32_t& value) {
  bin.Stream(&value, 4, 1);
  return bin;
}

MvBin& operator<<(MvBin& bin, float& value) {
  bin.Stream(&value, 4, 1);
  return bin;
}
