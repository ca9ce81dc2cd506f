// Decoded images of texture files, kept so that a device reset, which loads
// every static texture again, re-creates them without decoding. An entry is
// found by the file's host path and is used only while the file keeps the
// size and modification time it had when it was decoded; a changed file is
// decoded again and replaces the entry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3dx {

// What identifies one version of a file.
struct FileStamp {
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
  bool operator==(const FileStamp& other) const {
    return size == other.size && modifiedNs == other.modifiedNs;
  }
};

// A texture's content: every mip level, largest first, 32-bit texels.
struct TextureImage {
  UINT width = 0;
  UINT height = 0;
  bool hasAlpha = false;
  std::vector<std::vector<uint32_t>> levels;
};

class ImageCache {
 public:
  // The one cache of the process.
  static ImageCache& Instance();

  // The image of path when its stamp is the one given, else null.
  std::shared_ptr<const TextureImage> Find(const std::string& path, const FileStamp& stamp) const;
  // Keeps image for path, replacing any older version.
  void Store(const std::string& path, const FileStamp& stamp, std::shared_ptr<const TextureImage> image);
  // Drops the entry of path (a file that no longer decodes).
  void Forget(const std::string& path);
  void Clear();
  size_t Count() const;

  // Files decoded for textures since the process started (cache hits are
  // not counted).
  uint64_t DecodeCount() const;
  void CountDecode();

 private:
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const TextureImage> image;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  uint64_t decodes_ = 0;
};

}  // namespace d3dx
