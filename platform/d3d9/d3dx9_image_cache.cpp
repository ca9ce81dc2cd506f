/*
 * Each method takes the one mutex for its whole body, so lookups, stores, removals and the decode
 * counter can be called from several threads at once. An entry holds the stamp and shared image
 * last stored for a path, and a lookup gives the image only when the stamp it is asked with
 * matches exactly.
 */
#include "platform/d3d9/d3dx9_image_cache.h"

#include <utility>

namespace d3dx {

ImageCache& ImageCache::Instance() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<const TextureImage> ImageCache::Find(const std::string& path, const FileStamp& stamp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(path);
  // An entry whose size or time differs counts as a miss but stays in the map until Store replaces
  // it or Forget drops it.
  if (it == entries_.end() || !(it->second.stamp == stamp)) return nullptr;
  return it->second.image;
}

void ImageCache::Store(const std::string& path, const FileStamp& stamp,
                       std::shared_ptr<const TextureImage> image) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Assignment replaces the whole entry, stamp included; the older image lives on only while some
  // caller still holds its shared pointer.
  entries_[path] = Entry{stamp, std::move(image)};
}

void ImageCache::Forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(path);
}

void ImageCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

size_t ImageCache::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

uint64_t ImageCache::DecodeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decodes_;
}

void ImageCache::CountDecode() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++decodes_;
}

}  // namespace d3dx
