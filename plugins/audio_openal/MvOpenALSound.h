// The two small classes of the OpenAL audio device's sound cache: one cache
// entry per loaded file (MvOpenALBuffer) and the device's sound object
// (MvOpenALSoundFX), which names a cache entry and the channel playing it.
#pragma once

#include <cstdint>

#include "engine/MvAudio.h"

class MvAlAudio;

// One entry of the buffer cache: an OpenAL buffer and the references that
// sounds and handles hold on it. Name 0 marks a free slot.
class MvOpenALBuffer {
public:
  MvOpenALBuffer() : refCount(0), name(0) {}
  MvOpenALBuffer(uint32_t references, uint32_t bufferName) : refCount(references), name(bufferName) {}

  uint32_t GetName() const { return name; }
  // Deletes the held OpenAL buffer when it is a valid one, then stores the
  // new name. Only call with an OpenAL context current.
  void SetName(uint32_t newName);
  uint32_t GetRefCount() const { return refCount; }
  void IncRefCount() { ++refCount; }
  // One reference fewer (never below 0); the count afterwards.
  uint32_t Release();

private:
  uint32_t refCount;
  uint32_t name;
};

// A sound of the OpenAL device: the engine's volume, pitch and looping plus
// the cache entry it plays (-1: a free sound slot) and its channel (-1: none).
// It keeps the device that made it, so its buffer references go to that
// device also when the engine holds another one (or none).
class MvOpenALSoundFX : public MvSoundFX {
public:
  explicit MvOpenALSoundFX(MvAlAudio* owner = nullptr);
  MvOpenALSoundFX(const MvOpenALSoundFX& other);
  // Copies volume, pitch, looping and the channel, and names the other's
  // buffer (one more reference; the old one is released first). The
  // playing flag is not copied.
  MvOpenALSoundFX& operator=(const MvOpenALSoundFX& other);
  ~MvOpenALSoundFX() override;

  // Volume 1.0, pitch 1.0, not looping, not playing; no buffer, no
  // channel, no handles; true.
  bool Init() override;
  // Drops the sound's buffer reference; no buffer, no channel afterwards.
  void Destroy() override;

  // Names cache entry i and takes one reference on it (none for -1).
  void SetBufferIDX(int i);
  int GetBufferIDX() const { return bufferIndex; }
  void SetChannelIDX(int i) { channelIndex = i; }
  int GetChannelIDX() const { return channelIndex; }

  // Handles that name this sound; the sound slot is freed when the last
  // one is released.
  int GetHandleCount() const { return handleCount; }
  void AddHandle() { ++handleCount; }
  // One handle fewer; the count afterwards (never below 0).
  int ReleaseHandle();

private:
  MvAlAudio* device;
  int32_t bufferIndex;
  int32_t channelIndex;
  int32_t handleCount;
};
