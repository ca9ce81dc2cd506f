// Test helpers of the user-interface and audio tests: putting a
// user-interface manager or an audio device into the engine for the length
// of a scope.
#pragma once

#include "engine/MvAudio.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"

namespace uitest {

// The engine's manager and audio fields, reached through member pointers
// formed in a derived class (the engine makes them itself from its
// configuration). Never instantiated.
class EngineDeviceSlots : public MvEngine {
public:
  static MvGUI* MvEngine::*GuiSlot() { return &EngineDeviceSlots::gui; }
  static MvAudioMgrBase* MvEngine::*AudioSlot() { return &EngineDeviceSlots::audio; }
};

// A fresh user-interface manager as Engine().GUI() for the scope's
// lifetime; its controls are destroyed and it is deleted afterwards, and the
// previous manager comes back.
class ScopedEngineGUI {
public:
  ScopedEngineGUI() : previous(Engine().*EngineDeviceSlots::GuiSlot()), manager(new MvGUI()) {
    Engine().*EngineDeviceSlots::GuiSlot() = manager;
  }
  ~ScopedEngineGUI() {
    manager->Destroy();
    Engine().*EngineDeviceSlots::GuiSlot() = previous;
    delete manager;
  }
  ScopedEngineGUI(const ScopedEngineGUI&) = delete;
  ScopedEngineGUI& operator=(const ScopedEngineGUI&) = delete;

  MvGUI& operator*() { return *manager; }
  MvGUI* operator->() { return manager; }

private:
  MvGUI* previous;
  MvGUI* manager;
};

// Makes device Engine().Audio() for the scope's lifetime; the previous
// device comes back afterwards. The device is not deleted.
class ScopedEngineAudio {
public:
  explicit ScopedEngineAudio(MvAudioMgrBase* device) : previous(Engine().*EngineDeviceSlots::AudioSlot()) {
    Engine().*EngineDeviceSlots::AudioSlot() = device;
  }
  ~ScopedEngineAudio() { Engine().*EngineDeviceSlots::AudioSlot() = previous; }
  ScopedEngineAudio(const ScopedEngineAudio&) = delete;
  ScopedEngineAudio& operator=(const ScopedEngineAudio&) = delete;

private:
  MvAudioMgrBase* previous;
};

}  // namespace uitest
