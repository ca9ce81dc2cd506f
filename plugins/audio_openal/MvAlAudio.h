// The audio device of the AlAudio plug-in: the engine's audio interface on
// OpenAL. It chooses and opens an OpenAL output, keeps a fixed pool of
// sources (the channels), loads sound files once into a reference-counted
// buffer cache and plays sounds in 2D or positioned around the
// application's audio listener.
#pragma once

#include <AL/alc.h>

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvAudio.h"
#include "plugins/audio_openal/MvOpenALSound.h"

class ALDeviceList;

class MvAlAudio : public MvAudioMgrBase {
public:
  // Most channels a device creates, whatever [Audio] Channels asks.
  static constexpr int kMaxChannels = 32;

  MvAlAudio();
  // Runs Exit.
  ~MvAlAudio() override;

  // Opens the output, loads "Sounds\error.wav" as sound id 0, creates the
  // channels; false when no output could be opened.
  bool Init() override;
  // Deletes every sound, source and buffer and closes the output; safe to
  // run more than once.
  bool Exit() override;
  // Frees the channels of sounds that stopped; refreshes the sound on
  // channel 0 while it plays; then the base's volume timer.
  void Step(float dt) override;

  bool CreateAudio(const MvStringT<char>& name, MvAudioID& handle) override;
  bool PlayAudio2D(const MvAudioID& handle) override;
  bool PlayAudio3D(const MvAudioID& handle, const MvVector& position) override;
  // Master gain = level / 125, also the listener's gain.
  void SetMaxRolloff(const float& level) override;
  float GetMaxRolloff() override;
  void Mute() override;
  void UnMute() override;

  // Finds or loads the sound file path into the buffer cache; bufferIndex
  // receives its cache slot.
  virtual bool PrepareAudio(const MvStringT<char>& path, int& bufferIndex);

  // One reference more or fewer on cache entry i (ignored outside the
  // cache). The last reference deletes the OpenAL buffer, after detaching
  // it from every channel, and frees the slot.
  void RefBuffer(int i);
  void DeRefBuffer(int i);

  // Read-only views for the plug-in's own checks.
  int GetNumChannels() const { return channels.GetCount(); }
  uint32_t GetChannelSource(int i) const { return channels[i]; }
  int GetNumBuffers() const { return buffers.GetCount(); }
  const MvOpenALBuffer& GetBuffer(int i) const { return buffers[i]; }
  const MvStringT<char>& GetBufferFile(int i) const { return bufferFiles[i]; }
  int GetNumSounds() const { return sounds.GetCount(); }
  float GetMasterGain() const { return masterGain; }
  bool HasContext() const { return context != nullptr; }

protected:
  void AudioCreated(int id) override;
  void AudioDestroyed(int id) override;

  bool IsBuffered(const MvStringT<char>& path, int& bufferIndex) const;
  bool BufferAudio(uint32_t buffer, const MvStringT<char>& path);

  ALDeviceList* EnumerateDevices();
  ALCdevice* OpenPreferredDevice(ALDeviceList* list, const MvStringT<char>& word);
  void InitChannels();
  void DestroyChannels();
  bool PlayAudioPrivate(const MvAudioID& handle, int is2D, const MvVector& position);
  void SetAudioPosition(uint32_t source, int is2D, const MvVector& position);
  void ResetPropertiesOnSound(MvOpenALSoundFX* sound, uint32_t source);
  void LogOpenALError(const MvStringT<char>& prefix, int error);

private:
  MvOpenALSoundFX* SoundAt(int id) const;

  TDArray<MvOpenALBuffer> buffers;
  TDArray<MvStringT<char>> bufferFiles;
  TDArray<uint32_t> channels;
  float masterGain;
  int32_t noAudio;
  // The output this device opened and its context; null when none.
  ALCdevice* device;
  ALCcontext* context;
};
