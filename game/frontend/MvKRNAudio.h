// The front end's one way to the audio device. The engine runs on without
// an audio device when its audio plug-in cannot be loaded, so every sound
// of the front end goes through these helpers, which do nothing (and
// report false) when there is no device.
#pragma once

#include "containers/MvString.h"
#include "engine/MvAudio.h"

class MvVector;

// The engine's audio device; null without one, or once the engine is gone.
MvAudioMgrBase* KRNAudio();

// Loads a sound into handle; false without a device or when loading failed.
bool KRNCreateAudio(const MvStringT<char>& name, MvAudioID& handle);
// Plays the handle's sound; false without a device or when it did not play.
bool KRNPlayAudio2D(const MvAudioID& handle);
bool KRNPlayAudio3D(const MvAudioID& handle, const MvVector& position);

// Releases the front end's static sound handles (menu music, speaker
// tests) and the attack's out-of-ammunition sound, so that none outlives
// the audio device it counts references with.
void KRNReleaseStaticSounds();
