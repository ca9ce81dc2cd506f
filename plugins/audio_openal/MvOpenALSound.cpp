/*
 * Keeps the reference counts of the OpenAL sound cache. A cache entry deletes the OpenAL buffer it
 * holds when it is given a new name. A sound takes and gives back references on a cache entry
 * through the device that made it: SetBufferIDX and assignment take one, and Destroy and
 * reassignment give one back.
 */
#include "plugins/audio_openal/MvOpenALSound.h"

#include <AL/al.h>

#include "plugins/audio_openal/MvAlAudio.h"

// ---- MvOpenALBuffer ------------------------------------------------------------

void MvOpenALBuffer::SetName(uint32_t newName) {
  // Name 0 marks a free slot and is never deleted; alIsBuffer also skips a stored name that is no
  // longer a valid buffer.
  if (name != 0 && alIsBuffer(name)) {
    const ALuint held = name;
    alDeleteBuffers(1, &held);
  }
  name = newName;
}

uint32_t MvOpenALBuffer::Release() {
  if (refCount > 0) --refCount;
  return refCount;
}

// ---- MvOpenALSoundFX -----------------------------------------------------------

MvOpenALSoundFX::MvOpenALSoundFX(MvAlAudio* owner)
    : device(owner), bufferIndex(-1), channelIndex(-1), handleCount(0) {}

// Starts with no buffer on the other's device, so the assignment below releases index -1 before it
// copies the rest.
MvOpenALSoundFX::MvOpenALSoundFX(const MvOpenALSoundFX& other)
    : MvSoundFX(), device(other.device), bufferIndex(-1), channelIndex(-1), handleCount(0) {
  *this = other;
}

MvOpenALSoundFX& MvOpenALSoundFX::operator=(const MvOpenALSoundFX& other) {
  if (this == &other) return *this;
  SetVolume(other.GetVolume());
  SetPitch(other.GetPitch());
  SetLooping(other.GetLooping());
  channelIndex = other.channelIndex;
  // The reference this sound held would otherwise never be given back.
  if (device) device->DeRefBuffer(bufferIndex);
  device = other.device;
  // The new reference goes to the device just copied, after the old one was given back to the old
  // device.
  SetBufferIDX(other.bufferIndex);
  return *this;
}

MvOpenALSoundFX::~MvOpenALSoundFX() {}

bool MvOpenALSoundFX::Init() {
  MvSoundFX::Init();
  bufferIndex = -1;
  channelIndex = -1;
  handleCount = 0;
  return true;
}

void MvOpenALSoundFX::Destroy() {
  if (device) device->DeRefBuffer(bufferIndex);
  bufferIndex = -1;
  channelIndex = -1;
}

void MvOpenALSoundFX::SetBufferIDX(int i) {
  bufferIndex = i;
  if (device) device->RefBuffer(i);
}

int MvOpenALSoundFX::ReleaseHandle() {
  if (handleCount > 0) --handleCount;
  return handleCount;
}
