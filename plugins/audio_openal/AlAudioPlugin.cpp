// Entry points of the AlAudio plug-in, looked up by name by the engine.
#include <new>

#include "engine/MvPlugins.h"
#include "plugins/audio_openal/MvAlAudio.h"

MV_PLUGIN_EXPORT MvAudioMgrBase* fnGetAudioDevice() { return new (std::nothrow) MvAlAudio(); }

MV_PLUGIN_EXPORT void fnDeleteAudioDevice(MvAudioMgrBase* device) {
  // The destructor shuts the device down (Exit).
  delete device;
}
