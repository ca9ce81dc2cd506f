// An audio plug-in in miniature for the engine's start-up tests: exports the
// two audio entry points and reports its start, every Step and the muting
// as "TESTAUDIO: ..." lines in the global log.
#include "core/MvLogFile.h"
#include "engine/MvAudio.h"
#include "engine/MvPlugins.h"

namespace {

class TestAudioDevice : public MvAudioMgrBase {
public:
  bool Init() override {
    GLog.WriteLine("TESTAUDIO: Init");
    return true;
  }
  void Step(float dt) override {
    GLog.printf("TESTAUDIO: Step %.4f", dt);
    MvAudioMgrBase::Step(dt);
  }
  bool CreateAudio(const MvStringT<char>&, MvAudioID& out) override {
    SetAudioID(out, 0);
    return false;
  }
  bool PlayAudio2D(const MvAudioID&) override { return false; }
  bool PlayAudio3D(const MvAudioID&, const MvVector&) override { return false; }
  void SetMaxRolloff(const float& level) override { rolloff = level; }
  float GetMaxRolloff() override { return rolloff; }
  void Mute() override { GLog.WriteLine("TESTAUDIO: Mute"); }
  void UnMute() override { GLog.WriteLine("TESTAUDIO: UnMute"); }

protected:
  void AudioCreated(int) override {}
  void AudioDestroyed(int) override {}

private:
  float rolloff = 0.0f;
};

}  // namespace

MV_PLUGIN_EXPORT MvAudioMgrBase* fnGetAudioDevice() { return new TestAudioDevice(); }

MV_PLUGIN_EXPORT void fnDeleteAudioDevice(MvAudioMgrBase* device) {
  if (!device) return;
  device->Exit();
  delete device;
  GLog.WriteLine("TESTAUDIO: deleted");
}
