// Audio device interface: the slot order the audio plug-in is built
// against, the master-volume levels and their stepping, the sound table,
// handle reference counting and play requests reaching the device; and the
// slot order of the format-parser interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MvVector.h"
#include "engine/MvAudio.h"
#include "engine/MvDeviceBases.h"
#include "engine/MvEngine.h"
#include "ui_test_support.h"
#include "support/VirtualSlot.h"

namespace {

// A sound that counts its Destroy and its deletion.
class CountingSound : public MvSoundFX {
public:
  // Both counters live in the TestAudioDevice that creates the sound, so that device has to
  // outlive every sound it adds to its table.
  CountingSound(int* destroys, int* deletes) : destroyCount(destroys), deleteCount(deletes) {}
  // Deletion is counted apart from Destroy, so the Exit test can show that each sound was both
  // destroyed and freed exactly once.
  ~CountingSound() override { ++*deleteCount; }
  void Destroy() override { ++*destroyCount; }

private:
  int* destroyCount;
  int* deleteCount;
};

// One record per PlayAudio2D or PlayAudio3D call; a 2D request has positioned false and a default
// MvVector as its position.
struct PlayRequest {
  int id;
  bool positioned;
  MvVector position;
};

// A complete audio device that records what reaches it. Sound data of
// "missing" names cannot be loaded.
class TestAudioDevice : public MvAudioMgrBase {
public:
  // Stops all audio from the derived destructor, while the counters that the sounds point into are
  // still members of a live object.
  ~TestAudioDevice() override { StopAllAudio(); }
  bool Init() override { return true; }
  // The id is the sound's index in the table, so the first sound created gets 0 and the second
  // gets 1. A "missing" name is pointed at 0 as well, which is also the id of the first sound.
  bool CreateAudio(const MvStringT<char>& name, MvAudioID& out) override {
    if (name == MvStringT<char>("missing")) {
      SetAudioID(out, 0);
      return false;
    }
    sounds.Add(new CountingSound(&soundDestroys, &soundDeletes));
    SetAudioID(out, sounds.GetCount() - 1);
    return true;
  }
  // The request is recorded before it is checked, so refused plays appear in plays too. Id 0 is
  // refused even though slot 0 holds a sound; this is how the fallback test gets false.
  bool PlayAudio2D(const MvAudioID& handle) override {
    plays.push_back(PlayRequest{handle.GetID(), false, MvVector()});
    return handle.GetID() > 0 && GetAudio(handle) != nullptr;
  }
  bool PlayAudio3D(const MvAudioID& handle, const MvVector& position) override {
    plays.push_back(PlayRequest{handle.GetID(), true, position});
    return handle.GetID() > 0 && GetAudio(handle) != nullptr;
  }
  // Every level that reaches the device is kept in order, so the tests can count how often the
  // master volume was applied and which level came last.
  void SetMaxRolloff(const float& level) override {
    rolloffs.push_back(level);
    masterLevel = level;
  }
  float GetMaxRolloff() override { return masterLevel; }
  void Mute() override { muted = true; }
  void UnMute() override { muted = false; }

  // Reaches the protected parts for the tests.
  void PointHandle(MvAudioID& handle, int id) { SetAudioID(handle, id); }
  void StopAll() { StopAllAudio(); }
  int NumSounds() const { return sounds.GetCount(); }
  int NumLevels() const { return volumeLevels.GetCount(); }
  // References counted per id, as a device counts them (ids above 0).
  int Refs(int id) const {
    int n = 0;
    for (const std::string& e : events) {
      if (e == "+" + std::to_string(id)) ++n;
      if (e == "-" + std::to_string(id)) --n;
    }
    return n;
  }

  // Holds "+id" or "-id" strings in the order that AudioCreated and AudioDestroyed are called;
  // tests clear it to look only at the effect of one operation.
  std::vector<std::string> events;
  std::vector<float> rolloffs;
  std::vector<PlayRequest> plays;
  float masterLevel = 0.0f;
  bool muted = false;
  int soundDestroys = 0;
  int soundDeletes = 0;

protected:
  // These hooks only record what happens; the tests check the order of these strings to see how
  // handles count references.
  void AudioCreated(int id) override { events.push_back("+" + std::to_string(id)); }
  void AudioDestroyed(int id) override { events.push_back("-" + std::to_string(id)); }
};

// Names the protected operations for the slot probe.
class AudioSlotProbe : public MvAudioMgrBase {
public:
  // Protected members can only be named through a derived class, so this class exists to let the
  // slot test take their member pointers.
  static long CreatedSlot() { return mvtest::VirtualSlot(&AudioSlotProbe::AudioCreated); }
  static long DestroyedSlot() { return mvtest::VirtualSlot(&AudioSlotProbe::AudioDestroyed); }
};

// The expected slot for entry i is i + 2. A plug-in built against this order calls the operations
// by position, so moving one breaks it.
TEST(AudioInterfaceSlots, DeviceOperationsKeepThePluginOrder) {
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slot layout is only probed on x86";
  using mvtest::VirtualSlot;
  // Slots 0 and 1 are the destructor; then the operations in contract order.
  const std::vector<long> slots = {
      VirtualSlot(&MvAudioMgrBase::Init),           VirtualSlot(&MvAudioMgrBase::Exit),
      VirtualSlot(&MvAudioMgrBase::Step),           VirtualSlot(&MvAudioMgrBase::CreateAudio),
      VirtualSlot(&MvAudioMgrBase::PlayAudio2D),    VirtualSlot(&MvAudioMgrBase::PlayAudio3D),
      VirtualSlot(&MvAudioMgrBase::SetMaxRolloff),  VirtualSlot(&MvAudioMgrBase::GetMaxRolloff),
      VirtualSlot(&MvAudioMgrBase::GetAudio),       VirtualSlot(&MvAudioMgrBase::SetMasterVolume),
      VirtualSlot(&MvAudioMgrBase::VolumeUp),       VirtualSlot(&MvAudioMgrBase::VolumeDown),
      VirtualSlot(&MvAudioMgrBase::Mute),           VirtualSlot(&MvAudioMgrBase::UnMute),
      AudioSlotProbe::CreatedSlot(),                AudioSlotProbe::DestroyedSlot()};
  // The message carries the index, so a failure names which operation moved.
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], static_cast<long>(i + 2)) << "operation " << i;
  // AddVolumeSetting must stay out of the slot table; the probe is expected to give -1 for it.
  EXPECT_EQ(VirtualSlot(&MvAudioMgrBase::AddVolumeSetting), -1);
}

// Init and Destroy must reuse MvObject's slots, and the four sound operations must sit right after
// IsAExactly, MvObject's last slot, in this order.
TEST(AudioInterfaceSlots, SoundOperationsFollowTheObjectOnes) {
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slot layout is only probed on x86";
  using mvtest::VirtualSlot;
  EXPECT_EQ(VirtualSlot(&MvSoundFX::Init), VirtualSlot(&MvObject::Init));
  EXPECT_EQ(VirtualSlot(&MvSoundFX::Destroy), VirtualSlot(&MvObject::Destroy));
  const long afterObject = VirtualSlot(&MvObject::IsAExactly) + 1;
  EXPECT_EQ(VirtualSlot(&MvSoundFX::SetVolume), afterObject);
  EXPECT_EQ(VirtualSlot(&MvSoundFX::SetPitch), afterObject + 1);
  EXPECT_EQ(VirtualSlot(&MvSoundFX::SetLooping), afterObject + 2);
  EXPECT_EQ(VirtualSlot(&MvSoundFX::IsPlaying), afterObject + 3);
}

TEST(AudioInterfaceSlots, FormatParserOperationsKeepThePluginOrder) {
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slot layout is only probed on x86";
  using mvtest::VirtualSlot;
  EXPECT_EQ(VirtualSlot(&MvFmtParseBase::Init), 2);
  EXPECT_EQ(VirtualSlot(&MvFmtParseBase::Exit), 3);
  EXPECT_EQ(VirtualSlot(&MvFmtParseBase::ReadMapInfo), 4);
  EXPECT_EQ(VirtualSlot(&MvFmtParseBase::WriteMapInfo), 5);
  EXPECT_EQ(VirtualSlot(&MvFmtParseBase::ConvertMap), 6);
  EXPECT_EQ(VirtualSlot(&MvFmtParseBase::ExportMap), 7);
  // The input-device base is checked against the same position, slot 3, for its Exit.
  EXPECT_EQ(VirtualSlot(&MvIpDevBase::Exit), 3);
}

// Checks the defaults (volume 1, pitch 1, not looping, not playing), that the copy constructor
// carries all four fields, and that Init returns true and puts all four back to the defaults.
TEST(AudioSound, StartsAtFullVolumeAndCopiesItsFourFields) {
  MvSoundFX sound;
  EXPECT_FLOAT_EQ(sound.GetVolume(), 1.0f);
  EXPECT_FLOAT_EQ(sound.GetPitch(), 1.0f);
  EXPECT_FALSE(sound.GetLooping());
  EXPECT_FALSE(sound.IsPlaying());

  sound.SetVolume(0.25f);
  sound.SetPitch(1.5f);
  sound.SetLooping(true);
  sound.SetIsPlaying(true);
  MvSoundFX copy(sound);
  EXPECT_FLOAT_EQ(copy.GetVolume(), 0.25f);
  EXPECT_FLOAT_EQ(copy.GetPitch(), 1.5f);
  EXPECT_TRUE(copy.GetLooping());
  EXPECT_TRUE(copy.IsPlaying());

  EXPECT_TRUE(copy.Init());
  EXPECT_FLOAT_EQ(copy.GetVolume(), 1.0f);
  EXPECT_FLOAT_EQ(copy.GetPitch(), 1.0f);
  EXPECT_FALSE(copy.GetLooping());
  EXPECT_FALSE(copy.IsPlaying());
}

class AudioDeviceTest : public ::testing::Test {
protected:
  // Gives three levels at indices 0, 1 and 2, which hold 1250, 2500 and 3750. The constructor
  // already selects index 2, before any level exists.
  void AddGameLevels() {
    device.AddVolumeSetting(1250);
    device.AddVolumeSetting(2500);
    device.AddVolumeSetting(3750);
  }

  TestAudioDevice device;
};

// Level index 2 is reported even with no levels. Selecting index 1 hands 2500 to SetMaxRolloff
// exactly once.
TEST_F(AudioDeviceTest, MasterVolumeSelectsALevelAndHandsItToTheDevice) {
  EXPECT_EQ(device.GetMasterVolume(), 2);
  AddGameLevels();
  EXPECT_TRUE(device.SetMasterVolume(1));
  EXPECT_EQ(device.GetMasterVolume(), 1);
  ASSERT_EQ(device.rolloffs.size(), 1u);
  EXPECT_FLOAT_EQ(device.rolloffs.back(), 2500.0f);
  EXPECT_FLOAT_EQ(device.GetMaxRolloff(), 2500.0f);
}

// With three levels, index 3, -1 and 100 are each refused. The selection stays at 2 and nothing
// reaches the device.
TEST_F(AudioDeviceTest, OutOfRangeLevelsAreRefusedAndChangeNothing) {
  AddGameLevels();
  for (int index : {3, -1, 100}) {
    EXPECT_FALSE(device.SetMasterVolume(index)) << index;
    EXPECT_EQ(device.GetMasterVolume(), 2) << index;
  }
  EXPECT_TRUE(device.rolloffs.empty());
  // Without levels every index is out of range.
  TestAudioDevice empty;
  EXPECT_FALSE(empty.SetMasterVolume(0));
}

// Step(0.6) before each change gets past the half-second gate. Up from 2 wraps to 0 (1250), down
// from 0 wraps to 2 (3750), then down goes to 1 (2500).
TEST_F(AudioDeviceTest, VolumeUpWrapsToTheFirstLevelAndDownToTheLast) {
  AddGameLevels();
  device.Step(0.6f);
  device.VolumeUp();  // from the constructor's level 2, past the last
  EXPECT_EQ(device.GetMasterVolume(), 0);
  ASSERT_FALSE(device.rolloffs.empty());
  EXPECT_FLOAT_EQ(device.rolloffs.back(), 1250.0f);

  device.Step(0.6f);
  device.VolumeDown();  // from level 0, below the first
  EXPECT_EQ(device.GetMasterVolume(), 2);
  EXPECT_FLOAT_EQ(device.rolloffs.back(), 3750.0f);

  device.Step(0.6f);
  device.VolumeDown();
  EXPECT_EQ(device.GetMasterVolume(), 1);
  EXPECT_FLOAT_EQ(device.rolloffs.back(), 2500.0f);
}

// Trace: 0.5 s has passed and nothing changes, since the gate needs more than 0.5. At 0.51 s the
// level goes to 1, and the timer restarts. A second press at the same moment is ignored, and so is
// one at 0.2 s. Refused presses do not reset the timer, so adding 0.49 gives 0.69 s and VolumeDown
// is allowed.
TEST_F(AudioDeviceTest, VolumeStepsAtMostOncePerHalfSecondOfSteppedTime) {
  AddGameLevels();
  ASSERT_TRUE(device.SetMasterVolume(0));
  device.rolloffs.clear();

  device.Step(0.5f);  // exactly half a second is not yet enough
  device.VolumeUp();
  EXPECT_EQ(device.GetMasterVolume(), 0);

  device.Step(0.01f);
  device.VolumeUp();
  device.VolumeUp();  // held key, same moment
  device.Step(0.2f);
  device.VolumeUp();
  EXPECT_EQ(device.GetMasterVolume(), 1);
  EXPECT_EQ(device.rolloffs.size(), 1u);

  device.Step(0.49f);  // 0.69 s since the step
  device.VolumeDown();
  EXPECT_EQ(device.GetMasterVolume(), 0);
}

// Installs the device as the engine's audio for this scope. There are two sounds, so id 2 is past
// the end and -5 is below the start; both give nullptr.
TEST_F(AudioDeviceTest, GetAudioFindsOnlyIdsInsideTheSoundTable) {
  uitest::ScopedEngineAudio use(&device);
  MvAudioID fallback;
  MvAudioID footstep;
  EXPECT_TRUE(device.CreateAudio(MvStringT<char>("Sounds\\error.wav"), fallback));
  EXPECT_TRUE(device.CreateAudio(MvStringT<char>("Sounds\\step.wav"), footstep));
  EXPECT_EQ(footstep.GetID(), 1);

  EXPECT_NE(device.GetAudio(footstep), nullptr);
  EXPECT_EQ(device.GetAudio(MvAudioID()), nullptr);
  {
    MvAudioID pastTheEnd(2);
    EXPECT_EQ(device.GetAudio(pastTheEnd), nullptr);
    MvAudioID negative(-5);
    EXPECT_EQ(device.GetAudio(negative), nullptr);
  }
  // Releases the sounds before the scope removes the device from the engine.
  device.StopAll();
}

// Copy construction and assignment each add one reference, and leaving the block releases both.
// Stop releases the handle's own reference and sets its id to -1.
TEST_F(AudioDeviceTest, HandleCopiesAreCountedAndReleased) {
  uitest::ScopedEngineAudio use(&device);
  MvAudioID handle;
  ASSERT_TRUE(device.CreateAudio(MvStringT<char>("Sounds\\door.wav"), handle));
  const int id = handle.GetID();
  const int before = device.Refs(id);
  {
    MvAudioID first(handle);
    MvAudioID second;
    second = handle;
    EXPECT_EQ(device.Refs(id), before + 2);
    EXPECT_EQ(second.GetID(), id);
    EXPECT_TRUE(second.Ready());
  }
  EXPECT_EQ(device.Refs(id), before);

  handle.Stop();
  EXPECT_EQ(handle.GetID(), -1);
  EXPECT_FALSE(handle.Ready());
  EXPECT_EQ(device.Refs(id), before - 1);
  device.StopAll();
}

// The new id is counted before the old one is released, so self-assignment gives "+5" then "-5"
// and the count never drops in between.
TEST_F(AudioDeviceTest, AssignmentCountsTheNewIdBeforeReleasingTheOld) {
  uitest::ScopedEngineAudio use(&device);
  MvAudioID a(3);
  MvAudioID b(5);
  device.events.clear();
  a = b;
  EXPECT_EQ(device.events, (std::vector<std::string>{"+5", "-3"}));

  device.events.clear();
  MvAudioID& same = a;
  a = same;
  EXPECT_EQ(device.events, (std::vector<std::string>{"+5", "-5"}));
  EXPECT_EQ(a.GetID(), 5);
}

// A failed create leaves the handle at 0. Moving it off 0 releases nothing, while moving from 4 to
// 6 releases 4 first, the opposite order from assignment.
TEST_F(AudioDeviceTest, PointingAHandleNeverReleasesTheFallbackId) {
  uitest::ScopedEngineAudio use(&device);
  MvAudioID handle;
  EXPECT_FALSE(device.CreateAudio(MvStringT<char>("missing"), handle));
  EXPECT_EQ(handle.GetID(), 0);

  device.events.clear();
  device.PointHandle(handle, 4);
  EXPECT_EQ(device.events, (std::vector<std::string>{"+4"}));
  device.events.clear();
  device.PointHandle(handle, 6);
  EXPECT_EQ(device.events, (std::vector<std::string>{"-4", "+6"}));
  EXPECT_EQ(handle.GetID(), 6);
}

// With no device installed, copying and Stop send no events, and Stop keeps id 7 instead of
// setting -1.
TEST_F(AudioDeviceTest, WithoutADeviceHandlesOnlyHoldTheirIds) {
  uitest::ScopedEngineAudio none(nullptr);
  MvAudioID handle(7);
  MvAudioID copy(handle);
  copy.Stop();
  EXPECT_EQ(copy.GetID(), 7);
  EXPECT_TRUE(device.events.empty());
}

// Engine().Audio() must return the installed device. The fallback play at id 0 is refused but
// still recorded, which gives three requests.
TEST_F(AudioDeviceTest, PlayRequestsReachTheEnginesDevice) {
  uitest::ScopedEngineAudio use(&device);
  MvAudioID fallback;
  MvAudioID growl;
  ASSERT_TRUE(device.CreateAudio(MvStringT<char>("Sounds\\error.wav"), fallback));
  ASSERT_TRUE(device.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), growl));

  MvAudioMgrBase* audio = Engine().Audio();
  ASSERT_EQ(audio, &device);
  EXPECT_TRUE(audio->PlayAudio3D(growl, MvVector(10.0f, 0.0f, -64.0f)));
  EXPECT_TRUE(audio->PlayAudio2D(growl));
  EXPECT_FALSE(audio->PlayAudio2D(fallback));
  ASSERT_EQ(device.plays.size(), 3u);
  EXPECT_EQ(device.plays[0].id, growl.GetID());
  EXPECT_TRUE(device.plays[0].positioned);
  EXPECT_EQ(device.plays[0].position, MvVector(10.0f, 0.0f, -64.0f));
  EXPECT_FALSE(device.plays[1].positioned);
  EXPECT_EQ(device.plays[2].id, 0);
  device.StopAll();
}

// Exit must destroy and delete each sound once and empty both the sound table and the levels.
// After that, b's id is past the empty table and index 0 is out of range.
TEST_F(AudioDeviceTest, ExitDestroysEverySoundAndForgetsTheLevels) {
  uitest::ScopedEngineAudio use(&device);
  AddGameLevels();
  MvAudioID a;
  MvAudioID b;
  ASSERT_TRUE(device.CreateAudio(MvStringT<char>("a.wav"), a));
  ASSERT_TRUE(device.CreateAudio(MvStringT<char>("b.wav"), b));
  ASSERT_EQ(device.NumSounds(), 2);

  EXPECT_TRUE(device.Exit());
  EXPECT_EQ(device.soundDestroys, 2);
  EXPECT_EQ(device.soundDeletes, 2);
  EXPECT_EQ(device.NumSounds(), 0);
  EXPECT_EQ(device.NumLevels(), 0);
  EXPECT_EQ(device.GetAudio(b), nullptr);
  EXPECT_FALSE(device.SetMasterVolume(0));
}

}  // namespace
