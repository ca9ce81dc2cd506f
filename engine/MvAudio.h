// The audio device interface. An audio plug-in derives its device from
// MvAudioMgrBase and its sound class from MvSoundFX; game code keeps
// MvAudioID handles to the sounds it loaded.
//
// The order of the virtual operations of MvAudioMgrBase and MvSoundFX is a
// binary contract with the audio plug-in, which is built from this header:
// never reorder, insert or remove one.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvObject.h"

class MvVector;
class MvAudioMgrBase;

// One sound as the engine sees it. The device's own sound class derives
// from it; the device reads volume, pitch and looping when it starts the
// sound and sets the playing flag. No type record.
class MvSoundFX : public MvObject {
public:
  // Runs Init.
  MvSoundFX();
  // Copies volume, pitch, looping and playing (and the MvObject part).
  MvSoundFX(const MvSoundFX& other);
  MvSoundFX& operator=(const MvSoundFX& other);
  ~MvSoundFX() override;

  // MvObject::Init, then volume 1.0, pitch 1.0, not looping, not playing;
  // true.
  bool Init() override;
  // Nothing of its own to release; the device's sound releases its channel.
  void Destroy() override;

  // These only store or return the fields.
  virtual void SetVolume(float newVolume);
  virtual void SetPitch(float newPitch);
  virtual void SetLooping(bool loop);
  virtual bool IsPlaying();

  float GetVolume() const { return volume; }
  float GetPitch() const { return pitch; }
  bool GetLooping() const { return looping; }
  // Used by the device when it starts or stops the sound.
  void SetIsPlaying(bool isPlaying) { playing = isPlaying; }

protected:
  float volume;
  float pitch;
  bool looping;
  bool playing;
};

// A handle to a loaded sound: a sound id of the device's sound table, -1 for
// none. Id 0 is the device's fallback sound. Making or copying a handle
// tells the device one more handle refers to the id (AudioCreated);
// dropping one tells it one fewer does (AudioDestroyed). Without an audio
// device a handle only holds its id. No virtual table.
class MvAudioID {
public:
  // Holds no sound.
  MvAudioID();
  explicit MvAudioID(int soundId);
  MvAudioID(const MvAudioID& other);
  // Counts the new id before releasing the old one, so that assigning a
  // handle to itself changes no count.
  MvAudioID& operator=(const MvAudioID& other);
  // Stop.
  ~MvAudioID();

  int GetID() const { return id; }
  // True when the handle holds an id other than -1.
  bool Ready() const { return id != -1; }
  // With an audio device: releases the id with the device and holds -1.
  // Without one the id is kept.
  void Stop();

private:
  friend class MvAudioMgrBase;  // SetAudioID points a handle at a sound

  int32_t id;
};

// The abstract audio device. It carries the engine-side parts of every
// device: the sound table, the master-volume levels with their stepping
// rules, and the bookkeeping through which handles report copies and
// releases.
class MvAudioMgrBase : public MvSubSystem {
public:
  // No sounds, no volume levels, master volume index 2, volume timer 0.
  MvAudioMgrBase();
  // A copy would share the sounds that StopAllAudio deletes.
  MvAudioMgrBase(const MvAudioMgrBase&) = delete;
  MvAudioMgrBase& operator=(const MvAudioMgrBase&) = delete;
  // Releases the two tables; deleting the sounds is Exit's work.
  ~MvAudioMgrBase() override;

  // Opens the audio output, creates the fallback sound as id 0 and the
  // playback channels.
  bool Init() override = 0;
  // StopAllAudio, empties the volume levels; true.
  bool Exit() override;
  // Adds the elapsed seconds to the volume timer. Devices extend it.
  virtual void Step(float dt);
  // Loads the sound file name (relative to the media folder) and points out
  // at its sound; on failure points out at the fallback id 0 and returns
  // false.
  virtual bool CreateAudio(const MvStringT<char>& name, MvAudioID& out) = 0;
  // False when the handle names no sound, holds id 0, sound is switched off
  // or no channel is free.
  virtual bool PlayAudio2D(const MvAudioID& handle) = 0;
  // As PlayAudio2D, at a world position heard from the application's audio
  // listener.
  virtual bool PlayAudio3D(const MvAudioID& handle, const MvVector& position) = 0;
  // Sets the master output from a volume level.
  virtual void SetMaxRolloff(const float& level) = 0;
  // The level last set.
  virtual float GetMaxRolloff() = 0;
  // The sound of the handle's id; null for an id outside the table.
  virtual MvSoundFX* GetAudio(const MvAudioID& handle);
  // Selects volume level index and hands its value to SetMaxRolloff; false,
  // with nothing changed, for an index outside the levels.
  virtual bool SetMasterVolume(int index);
  // One level up (wrapping to the first) or down (wrapping to the last), at
  // most once per half second of stepped time.
  virtual void VolumeUp();
  virtual void VolumeDown();
  // Silences all output; the master level stays selected.
  virtual void Mute() = 0;
  // Restores the output at the master level.
  virtual void UnMute() = 0;

protected:
  // One handle more / fewer refers to sound id. Devices ignore ids of 0 or
  // less.
  virtual void AudioCreated(int id) = 0;
  virtual void AudioDestroyed(int id) = 0;

public:
  // Appends a selectable master-volume level, in the device's units.
  void AddVolumeSetting(int level);
  // Index of the selected volume level.
  int GetMasterVolume() const { return masterVolume; }

protected:
  // Releases the handle's current id with the device (unless it is 0),
  // points the handle at id and counts the new reference.
  void SetAudioID(MvAudioID& handle, int id);
  // Destroys and deletes every sound, then empties the table.
  void StopAllAudio();

  // The device's sounds, owned; a sound's index is its sound id.
  TDArray<MvSoundFX*> sounds;
  // Index of the selected volume level.
  int32_t masterVolume;
  TDArray<int> volumeLevels;
  // Seconds since the last volume step.
  float volumeTimer;

  friend class MvAudioID;  // handles report their copies and releases
};
