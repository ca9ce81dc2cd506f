// Helpers for the world-object tests: engine devices put in place for a
// scope, an audio device that records what it is asked to play, and the
// binding of an object manager as the running map's.
#pragma once

#include <string>
#include <vector>

#include "core/MvVector.h"
#include "engine/MvAudio.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"
#include "engine/MvW32WindowMgr.h"
#include "engine/ui/MvGUI.h"

namespace worldtest {

// The engine's device fields, reached through member pointers formed in a
// derived class (the engine offers no setters for them). Never
// instantiated.
class WorldEngineSlots : public MvEngine {
public:
  static MvScriptDaemon* MvEngine::*ScriptSlot() { return &WorldEngineSlots::script; }
  static MvAudioMgrBase* MvEngine::*AudioSlot() { return &WorldEngineSlots::audio; }
  static MvW32WindowMgr* MvEngine::*WindowSlot() { return &WorldEngineSlots::osgui; }
  static MvGUI* MvEngine::*GUISlot() { return &WorldEngineSlots::gui; }
};

// Puts value into one engine field for the scope's lifetime; the previous
// value comes back afterwards. Nothing is deleted.
template <class T>
class ScopedEngineSlot {
public:
  ScopedEngineSlot(T* MvEngine::*slot, T* value) : slot(slot), previous(Engine().*slot) { Engine().*slot = value; }
  ~ScopedEngineSlot() { Engine().*slot = previous; }
  ScopedEngineSlot(const ScopedEngineSlot&) = delete;
  ScopedEngineSlot& operator=(const ScopedEngineSlot&) = delete;

private:
  T* MvEngine::*slot;
  T* previous;
};

// The running object manager for a scope's lifetime.
using ScopedRunningObjects = MvScopedRunningObjects;

// An audio device that loads every sound (ids from 1 on, one per name) and
// records every request.
class RecordingAudio : public MvAudioMgrBase {
public:
  struct Play {
    int id;
    bool positioned;
    MvVector position;
  };

  ~RecordingAudio() override { StopAllAudio(); }

  bool Init() override { return true; }
  bool CreateAudio(const MvStringT<char>& name, MvAudioID& out) override {
    const std::string text = name.GetLength() ? name.c_str() : "";
    created.push_back(text);
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == text) {
        SetAudioID(out, static_cast<int>(i) + 1);
        return true;
      }
    }
    names.push_back(text);
    SetAudioID(out, static_cast<int>(names.size()));
    return true;
  }
  bool PlayAudio2D(const MvAudioID& handle) override {
    plays.push_back(Play{handle.GetID(), false, MvVector()});
    return handle.GetID() > 0;
  }
  bool PlayAudio3D(const MvAudioID& handle, const MvVector& position) override {
    plays.push_back(Play{handle.GetID(), true, position});
    return handle.GetID() > 0;
  }
  void SetMaxRolloff(const float& level) override { rolloff = level; }
  float GetMaxRolloff() override { return rolloff; }
  void VolumeUp() override { ++volumeUps; }
  void VolumeDown() override { ++volumeDowns; }
  void Mute() override {}
  void UnMute() override {}

  // The sound id given to a file name; 0 when it was never created.
  int IdOf(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  // Plays of that id, in order.
  int PlaysOf(int id) const {
    int n = 0;
    for (const Play& play : plays) n += play.id == id ? 1 : 0;
    return n;
  }

  std::vector<std::string> names;    // loaded files; id = index + 1
  std::vector<std::string> created;  // every CreateAudio request
  std::vector<Play> plays;
  int volumeUps = 0;
  int volumeDowns = 0;
  float rolloff = 0.0f;

protected:
  void AudioCreated(int id) override {}
  void AudioDestroyed(int id) override {}
};

}  // namespace worldtest
