#include "plugins/audio_openal/MvWavCheck.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/MvLogFile.h"
#include "platform/win32/win32_file.h"

namespace {

// Files larger than this are not sounds of this game.
constexpr long kMaxWavBytes = 64L * 1024 * 1024;

uint32_t Read16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

uint32_t Read32(const uint8_t* p) { return Read16(p) | (Read16(p + 2) << 16); }

bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool MvCheckWavData(const uint8_t* data, size_t size, std::string* why) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Refuse(why, "not a RIFF WAVE file");
  if (uint64_t{Read32(data + 4)} + 8 > size) return Refuse(why, "the RIFF chunk runs past the end of the file");

  // The chunks in order up to the data chunk, which is where the loader
  // stops; the format in effect then is the last one read. Like the loader,
  // the walk is bounded by the file, not by the size the RIFF chunk gives.
  const uint64_t end = size;
  bool haveFormat = false;
  uint64_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* chunk = data + at;
    const uint64_t length = Read32(chunk + 4);
    if (length > end - at - 8) return Refuse(why, "a chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) return Refuse(why, "the format chunk is too short");
      const uint32_t tag = Read16(chunk + 8), channels = Read16(chunk + 10), bits = Read16(chunk + 22);
      if (tag != 1) return Refuse(why, "the samples are not PCM");
      if (channels != 1 && channels != 2) return Refuse(why, "only 1 or 2 channels are played");
      if (bits != 8 && bits != 16) return Refuse(why, "only 8- or 16-bit samples are played");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return Refuse(why, "the data chunk comes before any format chunk");
      return true;
    }
    // Chunks are padded to an even length.
    at += 8 + length + (length & 1u);
  }
  return Refuse(why, "no data chunk");
}

bool MvCheckWavFile(const char* hostPath, const char* name) {
  std::vector<uint8_t> bytes;
  const char* reason = nullptr;
  // Only a regular file, opened without blocking: a named pipe would hang
  // the game here and again in the loader that reads it next.
  const bool regular = w32EntryKind(hostPath) != W32_ENTRY_OTHER;
  FILE* file = regular ? w32fopen(hostPath, "rb") : nullptr;
  if (!regular) {
    reason = "not a regular file";
  } else if (!file) {
    reason = "the file cannot be opened";
  } else {
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > kMaxWavBytes || std::fseek(file, 0, SEEK_SET) != 0) {
      reason = "the file cannot be read or is larger than 64 MB";
    } else {
      bytes.resize(static_cast<size_t>(size));
      if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) reason = "the file cannot be read";
    }
    std::fclose(file);
  }
  std::string why;
  if (!reason && MvCheckWavData(bytes.data(), bytes.size(), &why)) return true;
  GLog.printf("AUDIO: %s refused: %s", name ? name : "", reason ? reason : why.c_str());
  return false;
}
