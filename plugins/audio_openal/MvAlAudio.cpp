/*
 * Plays the engine's sounds on OpenAL. Init picks and opens an output device, makes its context
 * current, loads the error sound and creates a pool of sources (the channels). Sound files are
 * cached once each: buffers and bufferFiles are parallel arrays sharing one slot index, and a slot
 * whose buffer name is 0 is free for reuse. Each sound names a cache slot and, while it plays, a
 * channel. AudioCreated and AudioDestroyed add and drop handle and buffer references, and Step
 * frees the channels of sounds that have stopped.
 */
#include "plugins/audio_openal/MvAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "containers/mvValue.h"
#include "core/MvLogFile.h"
#include "core/MvVector.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "platform/openal_devices/ALDeviceList.h"
#include "platform/win32/win32_file.h"
#include "plugins/audio_openal/MvWavCheck.h"

namespace {

// Sounds played unpositioned, and positioned sounds this close to the
// listener, are heard from this offset. Together with the squared master
// gain and the default inverse-distance model this gives the game's
// loudness; none of the three may change alone.
const float kNearDistance = 50.0f;
const MvVector kNearOffset(0.0f, kNearDistance, 0.0f);

// Master-volume levels are in these units per unit of gain.
const float kLevelPerGain = 125.0f;

// Sound files larger than this are refused before the loader allocates
// what a (possibly lying) header declares.
const long long kMaxSoundFileBytes = 64ll * 1024 * 1024;

// A source can be taken for a new sound only if it has never played or has stopped; playing and
// paused sources stay busy.
bool IsFreeState(ALint state) { return state == AL_INITIAL || state == AL_STOPPED; }

ALint SourceState(ALuint source) {
  // Starts at AL_INITIAL, so if the query writes nothing the source counts as free.
  ALint state = AL_INITIAL;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

int ConfigInteger(const char* key, int fallback) {
  // Starts at the fallback, so the fallback is what comes back when the engine has no config
  // cache.
  int value = fallback;
  if (MvConfigCache* config = Engine().GetConfig()) config->GetInteger("Audio", key, value);
  return value;
}

// Null text becomes "", so the printf and strstr calls below never get a null pointer.
const char* TextOf(const MvStringT<char>& text) { return text.c_str() ? text.c_str() : ""; }

// freealut's file loader and its release, which its header marks as
// deprecated; they need no alutInit and so no context of their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void LoadWaveFile(char* fileName, ALenum* format, ALvoid** data, ALsizei* size, ALsizei* frequency) {
  // The loader's signature needs a loop flag, but it is discarded; looping is set later per source
  // from the sound's own setting.
  ALboolean loop = AL_FALSE;
  alutLoadWAVFile(reinterpret_cast<ALbyte*>(fileName), format, data, size, frequency, &loop);
}

void UnloadWaveData(ALenum format, ALvoid* data, ALsizei size, ALsizei frequency) {
  alutUnloadWAV(format, data, size, frequency);
}
#pragma GCC diagnostic pop

}  // namespace

// A master gain of 1 is level 125 (kLevelPerGain).
MvAlAudio::MvAlAudio() : masterGain(1.0f), noAudio(0), device(nullptr), context(nullptr) {}

MvAlAudio::~MvAlAudio() { MvAlAudio::Exit(); }

// ---- Start and shut-down ---------------------------------------------------------

bool MvAlAudio::Init() {
  // The word is matched as a substring of device names; [Audio] Hardware set to anything other
  // than 0 switches it to "Hardware".
  MvStringT<char> word("Software");
  const int hardware = ConfigInteger("Hardware", 0);
  noAudio = 0;
  // Reset first so that a repeated Init with no NoAudio key ends at 0 and not at the old value.
  noAudio = ConfigInteger("NoAudio", noAudio);
  if (hardware != 0) word = MvStringT<char>("Hardware");

  ALDeviceList* list = EnumerateDevices();
  if (!list) {
    GLog.WriteLine("ERROR: No OpenAL devices available for audio output");
    return false;
  }
  // The list is needed only to choose a name, so it is deleted as soon as the device is open.
  device = OpenPreferredDevice(list, word);
  delete list;

  context = device ? alcCreateContext(device, nullptr) : nullptr;
  if (!context) {
    GLog.WriteLine("ERROR: Failed to create an OpenAL context");
    // The opened output would otherwise stay open for good.
    if (device) alcCloseDevice(device);
    device = nullptr;
    return false;
  }
  // The context must be current before CreateAudio, because PrepareAudio refuses to make buffers
  // without one.
  alcMakeContextCurrent(context);

  {
    MvAudioID errorSound(0);
    // With no sounds yet, this becomes sound 0, which PlayAudioPrivate refuses to play and
    // AudioCreated and AudioDestroyed ignore.
    CreateAudio(MvStringT<char>("Sounds\\error.wav"), errorSound);
  }

  InitChannels();
  // Together with kNearDistance this sets how loudness falls with distance.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  masterGain = 1.0f;
  return true;
}

// Can run more than once: the context and device are nulled once released, and each later step
// checks them first.
bool MvAlAudio::Exit() {
  StopAllAudio();
  // Sources go first: a buffer still attached to a source cannot be deleted.
  DestroyChannels();
  if (context) {
    // Buffers are deleted only while a context exists.
    for (int i = 0; i < buffers.GetCount(); ++i) {
      const ALuint name = buffers[i].GetName();
      alDeleteBuffers(1, &name);
    }
  }
  buffers.RemoveAll();
  // Names are blanked rather than removed, so IsBuffered no longer matches any of them.
  for (int i = 0; i < bufferFiles.GetCount(); ++i) bufferFiles[i] = MvStringT<char>();

  if (context) {
    // The context is made non-current before it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    context = nullptr;
  }
  if (device) {
    alcCloseDevice(device);
    device = nullptr;
  }
  return true;
}

ALDeviceList* MvAlAudio::EnumerateDevices() {
  // Returns null if allocation fails; Init then reports that no device is available.
  ALDeviceList* list = new (std::nothrow) ALDeviceList();
  if (!list) return nullptr;
  GLog.WriteLine("Enumerating OpenAL devices");
  for (int i = 0; i < list->GetNumDevices(); ++i) {
    int major = 0;
    int minor = 0;
    list->GetDeviceVersion(i, &major, &minor);
    const char* name = list->GetDeviceName(i);
    // Devices are numbered from 1 in the log.
    GLog.printf("\t%d. %s, Spec Version %d.%d\n", i + 1, name ? name : "", major, minor);
  }
  return list;
}

ALCdevice* MvAlAudio::OpenPreferredDevice(ALDeviceList* list, const MvStringT<char>& word) {
  const char* chosen = nullptr;
  bool found = false;
  // The first name containing the word wins; e.g. with word "Hardware" and devices "A Software"
  // and "B Hardware", the second is chosen.
  for (int i = 0; i < list->GetNumDevices() && !found; ++i) {
    const char* name = list->GetDeviceName(i);
    if (name && std::strstr(name, TextOf(word))) {
      chosen = name;
      found = true;
    }
  }
  if (!found) {
    GLog.printf("Failed to find a %s device, so switching to system's default device", TextOf(word));
    // An empty list has no default name: null then opens the system default.
    chosen = list->GetDeviceName(list->GetDefaultDevice());
  }
  GLog.printf("Selecting device: %s", chosen ? chosen : "");

  // The choice is written back to the config, so Hardware records what was actually opened, e.g. 0
  // after falling back to a software default.
  const int isHardware = chosen && std::strstr(chosen, "Hardware") ? 1 : 0;
  if (MvConfigCache* config = Engine().GetConfig()) config->SetInteger("Audio", "Hardware", isHardware);

  ALCdevice* opened = alcOpenDevice(chosen);
  if (!opened) GLog.WriteLine("ERROR: Failed to Initialize OpenAL");
  return opened;
}

void MvAlAudio::InitChannels() {
  // Clamped to 0..kMaxChannels: Channels=64 gives 32, and a missing key gives 0 channels, so every
  // play then fails to find a channel.
  const int wanted = mvClamp(ConfigInteger("Channels", 0), 0, kMaxChannels);
  for (int i = 0; i < wanted; ++i) {
    // Clears any earlier error, so the check below sees only this alGenSources call.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      GLog.printf("ERROR: OpenAL could only create%i/%i channels", channels.GetCount(), wanted);
      break;
    }
    channels.Add(source);
  }
  channels.Compact();
}

void MvAlAudio::DestroyChannels() {
  // Sources are stopped and then all deleted in one call; with no context there is nothing to
  // delete, and the array is only emptied.
  if (context && channels.GetCount() > 0) {
    std::vector<ALuint> sources;
    for (int i = 0; i < channels.GetCount(); ++i) {
      alSourceStop(channels[i]);
      sources.push_back(channels[i]);
    }
    alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
  }
  channels.RemoveAll();
}

// ---- Playing ---------------------------------------------------------------------

MvOpenALSoundFX* MvAlAudio::SoundAt(int id) const {
  // Out-of-range ids give null, so callers skip them instead of indexing past the array.
  if (id < 0 || id >= sounds.GetCount()) return nullptr;
  // Every sound of this device is one of its own.
  return static_cast<MvOpenALSoundFX*>(sounds[id]);
}

// kNearOffset is used as given, so unpositioned sounds are heard 50 units from the listener, as
// near positioned ones are.
bool MvAlAudio::PlayAudio2D(const MvAudioID& handle) { return PlayAudioPrivate(handle, 1, kNearOffset); }

bool MvAlAudio::PlayAudio3D(const MvAudioID& handle, const MvVector& position) {
  return PlayAudioPrivate(handle, 0, position);
}

bool MvAlAudio::PlayAudioPrivate(const MvAudioID& handle, int is2D, const MvVector& position) {
  MvSoundFX* found = GetAudio(handle);
  if (!found) return false;
  // Refuses while NoAudio is set and for id 0, the error sound loaded by Init.
  if (noAudio != 0 || handle.GetID() == 0) return false;
  MvOpenALSoundFX* sound = static_cast<MvOpenALSoundFX*>(found);
  // A released sound slot names no buffer: refuse it before touching a source.
  const int bufferIndex = sound->GetBufferIDX();
  if (bufferIndex < 0 || bufferIndex >= buffers.GetCount() || buffers[bufferIndex].GetName() == 0) return false;

  int channel = -1;
  // Takes the first free channel; when every channel is busy the play fails and no running sound
  // is cut off.
  for (int c = 0; c < channels.GetCount() && channel < 0; ++c) {
    if (IsFreeState(SourceState(channels[c]))) channel = c;
  }
  if (channel < 0) {
    GLog.DebugWriteLine("AUDIO: Error playing audio!");
    return false;
  }
  const ALuint source = channels[channel];
  if (!alIsSource(source)) {
    GLog.DebugPrintf("AUDIO: Invalid OpenAL source name while playing audio %i", handle.GetID());
    return false;
  }

  // A stopped sound still naming this channel would otherwise be refreshed
  // onto the new sound's source.
  for (int i = 0; i < sounds.GetCount(); ++i) {
    MvOpenALSoundFX* other = SoundAt(i);
    if (other && other != sound && other->GetChannelIDX() == channel) {
      other->SetChannelIDX(-1);
      other->SetIsPlaying(false);
    }
  }

  // Pitch, gain and looping are set before the channel is recorded, so Step never sees this sound
  // on a channel with stale settings.
  ResetPropertiesOnSound(sound, source);
  sound->SetChannelIDX(channel);

  // Clears old errors, so the check after alSourcePlay covers only the binding, gain, position and
  // play calls.
  alGetError();
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[bufferIndex].GetName()));
  // Source gain is volume times master gain, and the listener also carries master gain, so the
  // master acts squared: level 62.5 gives 0.5 here and 0.5 at the listener, 0.25 overall.
  alSourcef(source, AL_GAIN, sound->GetVolume() * masterGain);
  SetAudioPosition(source, is2D, position);
  alSourcePlay(source);
  if (alGetError() == AL_NO_ERROR) {
    sound->SetIsPlaying(true);
    return true;
  }
  GLog.DebugWriteLine("AUDIO: Error playing audio!");
  return false;
}

void MvAlAudio::SetAudioPosition(uint32_t source, int is2D, const MvVector& position) {
  MvCoords listener;
  if (MvApplication* app = Engine().App()) app->GetAudioListenerCoords(listener);

  const ALfloat origin[3] = {0.0f, 0.0f, 0.0f};
  // The listener stays at the origin and the source is relative to it, so positions are passed as
  // offsets from the application's listener.
  alListenerfv(AL_POSITION, origin);
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);

  MvVector offset = position;
  if (!is2D) {
    offset = position - listener.origin;
    // Within 50 units the offset is snapped: e.g. an offset of (30, 0, 40), of size 50, becomes
    // (0, 50, 0), so near sounds are never louder than 2D ones.
    if (offset.Size() <= kNearDistance) offset = kNearOffset;
  }
  // OpenAL's z axis points the other way.
  alSource3f(source, AL_POSITION, offset.x, offset.y, -offset.z);
}

void MvAlAudio::ResetPropertiesOnSound(MvOpenALSoundFX* sound, uint32_t source) {
  if (!sound) {
    GLog.DebugWriteLine("AUDIO: Warning! NULL sound passed to ResetPropertiesOnSound(..)");
    return;
  }
  alSourcef(source, AL_PITCH, sound->GetPitch());
  // Clearing here also drops any error from the pitch call unreported, so only the gain call is
  // checked.
  alGetError();
  alSourcef(source, AL_GAIN, sound->GetVolume() * masterGain);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    const ALchar* text = alGetString(error);
    GLog.DebugPrintf("Audio Error: %s", text ? text : "");
  }
  alSourcei(source, AL_LOOPING, sound->GetLooping() ? AL_TRUE : AL_FALSE);
}

void MvAlAudio::Step(float dt) {
  for (int i = 0; i < sounds.GetCount(); ++i) {
    MvOpenALSoundFX* sound = SoundAt(i);
    if (!sound) continue;
    const int c = sound->GetChannelIDX();
    if (c < 0 || c >= channels.GetCount()) continue;
    const ALuint source = channels[c];
    // Any state other than playing (stopped, paused or initial) gives the channel up, so
    // PlayAudioPrivate may take it.
    if (SourceState(source) == AL_PLAYING) {
      if (!alIsSource(source)) {
        GLog.DebugPrintf("AUDIO: Invalid channel while updating audio %i", i);
      } else if (c == 0) {
        ResetPropertiesOnSound(sound, source);
      }
    } else {
      sound->SetChannelIDX(-1);
      sound->SetIsPlaying(false);
    }
  }
  MvAudioMgrBase::Step(dt);
}

// ---- Master gain -----------------------------------------------------------------

void MvAlAudio::SetMaxRolloff(const float& level) {
  // Level 125 gives gain 1. Only the listener changes now; each source takes the new master gain
  // when it is next played or refreshed.
  masterGain = level / kLevelPerGain;
  if (context) alListenerf(AL_GAIN, masterGain);
}

float MvAlAudio::GetMaxRolloff() { return masterGain * kLevelPerGain; }

void MvAlAudio::Mute() {
  // masterGain is kept, so UnMute restores the level as it was.
  if (context) alListenerf(AL_GAIN, 0.0f);
}

void MvAlAudio::UnMute() {
  if (context) alListenerf(AL_GAIN, masterGain);
}

void MvAlAudio::LogOpenALError(const MvStringT<char>& prefix, int error) {
  const char* text = TextOf(prefix);
  switch (error) {
    case AL_INVALID_NAME: GLog.DebugPrintf("%s - Invalid Name", text); break;
    case AL_INVALID_ENUM: GLog.DebugPrintf("%s - Invalid Enum", text); break;
    case AL_INVALID_VALUE: GLog.DebugPrintf("%s - Invalid Value", text); break;
    case AL_INVALID_OPERATION: GLog.DebugPrintf("%s - Invalid Operation", text); break;
    case AL_OUT_OF_MEMORY: GLog.DebugPrintf("%s - Out Of Memory", text); break;
    // Codes not listed here, AL_NO_ERROR included, log only this line, without the prefix.
    default: GLog.DebugWriteLine("ERROR: Unknown error case in MvAlAudio::LogOpenALError(..)"); break;
  }
}

// ---- Sounds and the buffer cache -------------------------------------------------

bool MvAlAudio::CreateAudio(const MvStringT<char>& name, MvAudioID& handle) {
  // The name is joined to the media directory with a backslash, and the engine must allow the path
  // before anything is loaded.
  const MvStringT<char> path = Engine().getMediaDir() + MvStringT<char>("\\") + name;
  int bufferIndex = -1;
  if (!Engine().MediaPathAllowed(path.c_str()) || !PrepareAudio(path, bufferIndex)) {
    GLog.DebugPrintf("AUDIO: Failed to prepare audio %s", TextOf(path));
    // On failure the handle is set to id 0, the error sound, which PlayAudioPrivate refuses.
    SetAudioID(handle, 0);
    return false;
  }

  // The new reference is taken before the handle lets go of its old sound:
  // when that sound plays the same file and holds the buffer's only
  // reference, releasing it first would delete the buffer about to be used.
  RefBuffer(bufferIndex);
  MvOpenALSoundFX* sound = nullptr;
  // Reuses the first sound slot that names no buffer, re-initialising it, before growing the sound
  // array.
  for (int i = 0; i < sounds.GetCount() && !sound; ++i) {
    MvOpenALSoundFX* candidate = SoundAt(i);
    if (candidate && candidate->GetBufferIDX() == -1) {
      sound = candidate;
      sound->Init();
      SetAudioID(handle, i);
    }
  }
  if (!sound) {
    sound = new MvOpenALSoundFX(this);
    const int id = sounds.Add(sound);
    SetAudioID(handle, id);
    sound->SetName(path);
  }
  sound->SetBufferIDX(bufferIndex);
  DeRefBuffer(bufferIndex);
  return true;
}

bool MvAlAudio::PrepareAudio(const MvStringT<char>& path, int& bufferIndex) {
  // A cached file returns its existing slot without being read again.
  if (IsBuffered(path, bufferIndex)) return true;

  // Without a context OpenAL can make no buffer; say so as it would.
  if (!context) {
    LogOpenALError(MvStringT<char>("alGenBuffers: "), AL_INVALID_OPERATION);
    return false;
  }
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    LogOpenALError(MvStringT<char>("alGenBuffers: "), error);
    return false;
  }
  // A failed load deletes the new buffer, so it does not leak.
  if (!BufferAudio(buffer, path)) {
    alDeleteBuffers(1, &buffer);
    return false;
  }

  bufferIndex = -1;
  // Reuses the first slot whose buffer name is 0, otherwise appends; buffers and bufferFiles
  // always change at the same index.
  for (int i = 0; i < buffers.GetCount() && bufferIndex < 0; ++i) {
    if (buffers[i].GetName() == 0) bufferIndex = i;
  }
  if (bufferIndex >= 0) {
    bufferFiles[bufferIndex] = path;
    buffers[bufferIndex] = MvOpenALBuffer(0, buffer);
  } else {
    bufferFiles.Add(path);
    bufferIndex = buffers.Add(MvOpenALBuffer(0, buffer));
  }
  return true;
}

bool MvAlAudio::IsBuffered(const MvStringT<char>& path, int& bufferIndex) const {
  for (int i = 0; i < bufferFiles.GetCount(); ++i) {
    if (bufferFiles[i] == path) {
      bufferIndex = i;
      return true;
    }
  }
  return false;
}

bool MvAlAudio::BufferAudio(uint32_t buffer, const MvStringT<char>& path) {
  const MvStringT<char> loadPrefix = MvStringT<char>("alutLoadWAVFile : ") + path;
  // The loader opens host paths; the cache keeps the name as given.
  std::string hostPath = w32MapPath(TextOf(path));
  std::vector<char> fileName(hostPath.begin(), hostPath.end());
  fileName.push_back('\0');

  struct stat info;
  // A file that cannot be stat'ed or is over 64 MiB is refused before the loader reads it.
  if (stat(fileName.data(), &info) != 0 || info.st_size > kMaxSoundFileBytes) {
    LogOpenALError(loadPrefix, AL_NO_ERROR);
    return false;
  }
  // The file must pass MvCheckWavFile before freealut's loader touches it.
  if (!MvCheckWavFile(fileName.data(), TextOf(path))) return false;

  alGetError();
  ALenum format = 0;
  ALvoid* data = nullptr;
  ALsizei size = 0;
  ALsizei frequency = 0;
  LoadWaveFile(fileName.data(), &format, &data, &size, &frequency);
  ALenum error = alGetError();
  // Null data or a size of 0 or less counts as failure even when OpenAL reports no error.
  if (error != AL_NO_ERROR || !data || size <= 0) {
    LogOpenALError(loadPrefix, error);
    if (data) UnloadWaveData(format, data, size, frequency);
    return false;
  }

  alBufferData(buffer, format, data, size, frequency);
  error = alGetError();
  // The loaded data is freed whatever became of it.
  UnloadWaveData(format, data, size, frequency);
  if (error != AL_NO_ERROR) {
    LogOpenALError(MvStringT<char>("alBufferData :"), error);
    return false;
  }
  // Checked again after the unload.
  error = alGetError();
  if (error != AL_NO_ERROR) {
    LogOpenALError(MvStringT<char>("alutUnloadWAV :"), error);
    return false;
  }
  GLog.DebugPrintf("AUDIO: Loaded %s", TextOf(path));
  return true;
}

void MvAlAudio::RefBuffer(int i) {
  if (i < 0 || i >= buffers.GetCount()) return;
  buffers[i].IncRefCount();
}

void MvAlAudio::DeRefBuffer(int i) {
  if (i < 0 || i >= buffers.GetCount()) return;
  // A free slot has nothing left to release.
  if (buffers[i].GetName() == 0) return;
  // Release gives the references left; any remaining keep the buffer.
  if (buffers[i].Release() != 0) return;

  const ALuint name = buffers[i].GetName();
  if (context) {
    // OpenAL keeps a buffer that a source still holds, even a stopped one:
    // stop and detach first, then delete.
    for (int c = 0; c < channels.GetCount(); ++c) {
      ALint attached = 0;
      alGetSourcei(channels[c], AL_BUFFER, &attached);
      // Only channels holding this buffer are stopped and detached; the others keep playing.
      if (static_cast<ALuint>(attached) != name) continue;
      if (SourceState(channels[c]) == AL_PLAYING) alSourceStop(channels[c]);
      alSourcei(channels[c], AL_BUFFER, 0);
    }
    // A name of 0 marks the slot free, and PrepareAudio refills the lowest such slot.
    buffers[i].SetName(0);
  } else {
    buffers[i] = MvOpenALBuffer();
  }
  GLog.DebugPrintf("AUDIO: %s is no longer required", TextOf(bufferFiles[i]));
  // Blanking the name stops IsBuffered from returning this slot for the file again.
  bufferFiles[i] = MvStringT<char>();
}

void MvAlAudio::AudioCreated(int id) {
  // Id 0, the error sound, and negative ids take no handle or buffer reference.
  if (id <= 0) return;
  MvOpenALSoundFX* sound = SoundAt(id);
  if (!sound) return;
  sound->AddHandle();
  RefBuffer(sound->GetBufferIDX());
}

void MvAlAudio::AudioDestroyed(int id) {
  if (id <= 0) return;
  MvOpenALSoundFX* sound = SoundAt(id);
  // A sound no handle names any more has nothing to release.
  if (!sound || sound->GetHandleCount() == 0) return;
  DeRefBuffer(sound->GetBufferIDX());
  // When its last handle goes, the sound names no buffer, so CreateAudio may reuse its slot.
  if (sound->ReleaseHandle() == 0) sound->SetBufferIDX(-1);
}
