// Statics of the front end shared by several classes, and the audio helpers
// every front-end class uses.
#include "core/MvARGB.h"
#include "engine/MvEngine.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNGameState.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNActorStates.h"

MvAudioID MvKRNGameState::menuMusicSFX;
// Opaque white, the same value MvKRNHUD::Init resets it to before it takes an owner actor's
// colour.
MvARGB MvKRNHUD::mHUDColour(255, 255, 255, 255);
MvAudioID MvKRNHUD::mSpeakerTestSFX;
MvAudioID MvKRNHUD::mSpeakerTestRSFX;

// Null while EngineAlive is false, so each helper below returns false without reaching an audio
// manager.
MvAudioMgrBase* KRNAudio() { return EngineAlive() ? Engine().Audio() : nullptr; }

bool KRNCreateAudio(const MvStringT<char>& name, MvAudioID& handle) {
  MvAudioMgrBase* audio = KRNAudio();
  return audio && audio->CreateAudio(name, handle);
}

bool KRNPlayAudio2D(const MvAudioID& handle) {
  MvAudioMgrBase* audio = KRNAudio();
  return audio && audio->PlayAudio2D(handle);
}

bool KRNPlayAudio3D(const MvAudioID& handle, const MvVector& position) {
  MvAudioMgrBase* audio = KRNAudio();
  return audio && audio->PlayAudio3D(handle, position);
}

// Stops the shared static sound handles. MvKRNGame::Destroy calls this before MvGame::Destroy, so
// the handles are stopped while the engine's audio is still there.
void KRNReleaseStaticSounds() {
  MvKRNGameState::menuMusicSFX.Stop();
  MvKRNHUD::mSpeakerTestSFX.Stop();
  MvKRNHUD::mSpeakerTestRSFX.Stop();
  MvKRNPlayerHUD::ReleaseSounds();
  MvKRNStateAttack::ReleaseSounds();
}
