/*
 * Implements the engine side of audio: sound fields with their defaults, reference-counted
 * handles, and the device base's sound table and master-volume stepping. Every handle operation
 * reports to the device found through CurrentAudioDevice, so the counts move only while the engine
 * lives. The device's Step feeds the timer that paces VolumeUp and VolumeDown.
 */
#include "engine/MvAudio.h"

#include "engine/MvEngine.h"

namespace {

// A held volume key steps at most once per this many seconds of stepped
// time.
const float kVolumeStepSeconds = 0.5f;

// The audio device, when one exists. Handles can outlive the engine (static
// handles of game classes die at process exit), so the engine is asked only
// while it is alive.
MvAudioMgrBase* CurrentAudioDevice() {
  if (!EngineAlive()) return nullptr;
  return Engine().Audio();
}

}  // namespace

// ---- MvSoundFX -----------------------------------------------------------------

MvSoundFX::MvSoundFX() : volume(1.0f), pitch(1.0f), looping(false), playing(false) { MvSoundFX::Init(); }

// Copies the fields directly rather than running Init, so a copied sound keeps its playing flag.
MvSoundFX::MvSoundFX(const MvSoundFX& other)
    : MvObject(other), volume(other.volume), pitch(other.pitch), looping(other.looping), playing(other.playing) {}

MvSoundFX& MvSoundFX::operator=(const MvSoundFX& other) {
  if (this == &other) return *this;
  MvObject::operator=(other);
  volume = other.volume;
  pitch = other.pitch;
  looping = other.looping;
  playing = other.playing;
  return *this;
}

MvSoundFX::~MvSoundFX() { MvSoundFX::Destroy(); }

bool MvSoundFX::Init() {
  MvObject::Init();
  volume = 1.0f;
  pitch = 1.0f;
  looping = false;
  playing = false;
  return true;
}

void MvSoundFX::Destroy() {}

void MvSoundFX::SetVolume(float newVolume) { volume = newVolume; }

void MvSoundFX::SetPitch(float newPitch) { pitch = newPitch; }

void MvSoundFX::SetLooping(bool loop) { looping = loop; }

bool MvSoundFX::IsPlaying() { return playing; }

// ---- MvAudioID -----------------------------------------------------------------

MvAudioID::MvAudioID() : id(-1) {}

MvAudioID::MvAudioID(int soundId) : id(soundId) {
  // Reported even for -1 or 0, which the device's own rule leaves uncounted.
  if (MvAudioMgrBase* device = CurrentAudioDevice()) device->AudioCreated(id);
}

MvAudioID::MvAudioID(const MvAudioID& other) : id(other.id) {
  if (MvAudioMgrBase* device = CurrentAudioDevice()) device->AudioCreated(id);
}

MvAudioID& MvAudioID::operator=(const MvAudioID& other) {
  const int oldId = id;
  id = other.id;
  if (MvAudioMgrBase* device = CurrentAudioDevice()) {
    device->AudioCreated(id);
    device->AudioDestroyed(oldId);
  }
  return *this;
}

MvAudioID::~MvAudioID() { Stop(); }

void MvAudioID::Stop() {
  MvAudioMgrBase* device = CurrentAudioDevice();
  if (!device) return;
  device->AudioDestroyed(id);
  // Holding -1 afterwards means that a second Stop, or the destructor after Stop, reports -1,
  // which releases nothing.
  id = -1;
}

// ---- MvAudioMgrBase --------------------------------------------------------------

MvAudioMgrBase::MvAudioMgrBase() : masterVolume(2), volumeTimer(0.0f) {}

MvAudioMgrBase::~MvAudioMgrBase() {}

bool MvAudioMgrBase::Exit() {
  StopAllAudio();
  volumeLevels.RemoveAll();
  return true;
}

void MvAudioMgrBase::Step(float dt) { volumeTimer += dt; }

MvSoundFX* MvAudioMgrBase::GetAudio(const MvAudioID& handle) {
  const int soundId = handle.GetID();
  // An empty handle's -1 fails the lower bound, so it yields null without touching the table.
  if (soundId < 0 || soundId >= sounds.GetCount()) return nullptr;
  return sounds[soundId];
}

bool MvAudioMgrBase::SetMasterVolume(int index) {
  // With no levels added, every index is refused, so the volume keys change nothing.
  if (index < 0 || index >= volumeLevels.GetCount()) return false;
  masterVolume = index;
  const float level = static_cast<float>(volumeLevels[index]);
  SetMaxRolloff(level);
  return true;
}

void MvAudioMgrBase::VolumeUp() {
  // The timer must exceed half a second. After Step(0.3) twice it is 0.6, so one step is allowed
  // and the timer resets to 0; exactly 0.5 still waits.
  if (!(volumeTimer > kVolumeStepSeconds)) return;
  volumeTimer = 0.0f;
  // With four levels, Up from index 3 tries 4, is refused and selects 0. Down from 0 tries -1 and
  // selects 3.
  if (!SetMasterVolume(masterVolume + 1)) SetMasterVolume(0);
}

void MvAudioMgrBase::VolumeDown() {
  if (!(volumeTimer > kVolumeStepSeconds)) return;
  volumeTimer = 0.0f;
  if (!SetMasterVolume(masterVolume - 1)) SetMasterVolume(volumeLevels.GetCount() - 1);
}

void MvAudioMgrBase::AddVolumeSetting(int level) { volumeLevels.Add(level); }

void MvAudioMgrBase::SetAudioID(MvAudioID& handle, int id) {
  // Id 0 is the fallback sound, which is never counted.
  if (handle.id != 0) AudioDestroyed(handle.id);
  handle.id = id;
  AudioCreated(id);
}

void MvAudioMgrBase::StopAllAudio() {
  for (int i = 0; i < sounds.GetCount(); ++i) {
    if (!sounds[i]) continue;
    sounds[i]->Destroy();
    // Each sound is destroyed before its delete and its slot is cleared, so no table entry points
    // at freed memory before RemoveAll.
    delete sounds[i];
    sounds[i] = nullptr;
  }
  sounds.RemoveAll();
}
