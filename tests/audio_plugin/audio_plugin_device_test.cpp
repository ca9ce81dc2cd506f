// The OpenAL audio device against the real OpenAL library on its null
// output: device choice, channels, the buffer cache and its reference
// counts, handles, playback refusals, positions, master gain and shut-down.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio_plugin/audio_plugin_wave.h"
#include "containers/TempLogFixture.h"
#include "core/MvVector.h"
#include "core/mvRuntime.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/ui_test_support.h"
#include "plugins/audio_openal/MvAlAudio.h"

namespace {

using audiotest::ToneWave;

// Counts whole-line exact matches, so a test can assert that a log line appeared exactly once (or
// not at all) rather than merely somewhere.
int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  int count = 0;
  for (const std::string& line : lines) count += line == text ? 1 : 0;
  return count;
}

// Opens the protected parts the tests drive directly.
class TestableAlAudio : public MvAlAudio {
public:
  using MvAlAudio::AudioCreated;
  using MvAlAudio::AudioDestroyed;
  using MvAlAudio::LogOpenALError;
};

// Each test gets a temporary log and a Media/Sounds folder holding three generated tones. It also
// gets its own config cache, installed as the engine's config. The engine's previous config and
// media folder are kept so that TearDown can restore them.
class AlAudioTest : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    std::filesystem::create_directories(folder + "/Media/Sounds");
    // error.wav is the fallback that Init loads as sound 0; one test deletes it to see what
    // happens without it.
    WriteSound("error.wav", ToneWave(440.0, 0.1));
    WriteSound("hit.wav", ToneWave(880.0, 0.1));
    WriteSound("growl.wav", ToneWave(220.0, 0.1));
    previousConfig = Engine().GetConfig();
    previousMedia = Engine().getMediaDir();
    Engine().SetConfig(&cache);
    Engine().setMediaDir(MvStringT<char>("Media"));
    // Defaults are four channels, no wish for a hardware device, and audio on; tests change them
    // before calling Started().
    cache.SetInteger("Audio", "Channels", 4);
    cache.SetInteger("Audio", "Hardware", 0);
    cache.SetInteger("Audio", "NoAudio", 0);
  }

  void TearDown() override {
    // The device is destroyed first, while the test's config and media folder are still the
    // engine's, and only then are the previous ones put back.
    device.reset();
    Engine().SetConfig(previousConfig);
    Engine().setMediaDir(previousMedia);
    TempLogFixture::TearDown();
  }

  void WriteSound(const std::string& name, const std::string& bytes) const {
    audiotest::WriteBytes(folder + "/Media/Sounds/" + name, bytes);
  }

  // A device started with the current settings.
  TestableAlAudio& Started() {
    // Resetting destroys any earlier device before the new one starts. EXPECT rather than ASSERT
    // is used because gtest's ASSERT macros need a void function, and this one returns a
    // reference.
    device.reset(new TestableAlAudio());
    EXPECT_TRUE(device->Init());
    return *device;
  }

  // Casts whatever GetAudio returns to the OpenAL sound type; the result can be null, which
  // BufferOf checks before use.
  MvOpenALSoundFX* Sound(const MvAudioID& handle) { return static_cast<MvOpenALSoundFX*>(device->GetAudio(handle)); }

  // The OpenAL buffer a handle's sound plays; 0 when none.
  ALuint BufferOf(const MvAudioID& handle) {
    MvOpenALSoundFX* sound = Sound(handle);
    // A missing sound or a negative buffer index (Destroy leaves -1) gives 0; otherwise the buffer
    // is looked up in the device's cache by index.
    if (!sound || sound->GetBufferIDX() < 0) return 0;
    return device->GetBuffer(sound->GetBufferIDX()).GetName();
  }

  ALint SourceInt(int channel, ALenum what) {
    // Starts at -1 so that a query that writes nothing is not mistaken for 0, which is also a real
    // answer for AL_BUFFER.
    ALint value = -1;
    alGetSourcei(device->GetChannelSource(channel), what, &value);
    return value;
  }

  MvVector SourcePosition(int channel) {
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(device->GetChannelSource(channel), AL_POSITION, &x, &y, &z);
    return MvVector(x, y, z);
  }

  float ListenerGain() {
    // The -1 start keeps a gain that was never written apart from a real 0 after Mute.
    ALfloat gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
  }

  int ConfigInt(const char* key) {
    // A missing key leaves -99, so it cannot be mistaken for a written 0.
    int value = -99;
    cache.GetInteger("Audio", key, value);
    return value;
  }

  MvConfigCache cache;
  std::unique_ptr<TestableAlAudio> device;
  MvConfigCache* previousConfig = nullptr;
  MvStringT<char> previousMedia;
};

TEST_F(AlAudioTest, InitOpensTheDefaultOutputAndLoadsTheFallbackAsSoundZero) {
  GIsDebug = true;
  TestableAlAudio& audio = Started();

  const std::vector<std::string> lines = LogLines();
  const std::vector<std::string> expected = {"Enumerating OpenAL devices",
                                             "Failed to find a Software device, so switching to system's default device",
                                             "Selecting device: No Output", "AUDIO: Loaded Media\\Sounds\\error.wav"};
  // at is never reset, so each expected line must be found after the previous one; other lines may
  // come in between.
  size_t at = 0;
  for (const std::string& line : expected) {
    while (at < lines.size() && lines[at] != line) ++at;
    ASSERT_LT(at, lines.size()) << "missing or out of order: " << line;
  }
  // The device line carries its own line end, so an empty line follows it.
  ASSERT_GE(lines.size(), 3u);
  // rfind(text, 0) == 0 is a starts-with test, because the listed device line ends with a version
  // number that varies. lines[0] is taken to be the enumeration line.
  EXPECT_EQ(lines[1].rfind("\t1. No Output, Spec Version ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "");

  EXPECT_TRUE(audio.HasContext());
  EXPECT_EQ(ConfigInt("Hardware"), 0);
  ASSERT_EQ(audio.GetNumSounds(), 1);
  ASSERT_EQ(audio.GetNumBuffers(), 1);
  EXPECT_EQ(std::string(audio.GetBufferFile(0).c_str()), "Media\\Sounds\\error.wav");
  EXPECT_EQ(audio.GetBuffer(0).GetRefCount(), 1u);
  EXPECT_TRUE(alIsBuffer(audio.GetBuffer(0).GetName()));
  EXPECT_FLOAT_EQ(audio.GetMasterGain(), 1.0f);
  // The device sets OpenAL's inverse-distance clamped model when it starts.
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
}

TEST_F(AlAudioTest, HardwareWishWithoutAHardwareDeviceFallsBackAndWritesZero) {
  cache.SetInteger("Audio", "Hardware", 1);
  Started();
  const std::vector<std::string> lines = LogLines();
  // The Hardware wish falls back to the default output, and Init writes 0 back into the config
  // key.
  EXPECT_EQ(CountLines(lines, "Failed to find a Hardware device, so switching to system's default device"), 1);
  EXPECT_EQ(ConfigInt("Hardware"), 0);
}

TEST_F(AlAudioTest, ChannelCountIsClampedToTheSourcePool) {
  struct Case {
    const char* value;  // null: key missing
    int channels;
  };
  // 40 is clamped to 32, while zero, negative and missing values all give no channels. Each case
  // runs with its own local settings and a fresh device.
  const Case cases[] = {{"40", 32}, {"32", 32}, {"5", 5}, {"0", 0}, {"-3", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    MvConfigCache settings;
    if (c.value) settings.SetString("Audio", "Channels", c.value);
    Engine().SetConfig(&settings);
    TestableAlAudio audio;
    ASSERT_TRUE(audio.Init());
    EXPECT_EQ(audio.GetNumChannels(), c.channels) << (c.value ? c.value : "missing");
    for (int i = 0; i < audio.GetNumChannels(); ++i) EXPECT_TRUE(alIsSource(audio.GetChannelSource(i)));
    // Puts the fixture's cache back as the engine's config before settings goes out of scope at
    // the end of the iteration.
    Engine().SetConfig(&cache);
  }
}

TEST_F(AlAudioTest, WithoutChannelsEveryPlayFailsWithTheDebugLine) {
  // -1 clamps to no channels: loading still works and only playing fails, with one debug line for
  // each attempt.
  cache.SetInteger("Audio", "Channels", -1);
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  GIsDebug = true;
  EXPECT_FALSE(audio.PlayAudio2D(hit));
  EXPECT_FALSE(audio.PlayAudio3D(hit, MvVector(100.0f, 0.0f, 0.0f)));
  EXPECT_EQ(CountLines(LogLines(), "AUDIO: Error playing audio!"), 2);
}

TEST_F(AlAudioTest, BadSoundFilesGetTheFallbackIdAndNeverPlay) {
  // The text file, the tone written with extra ToneWave arguments and the empty file must all be
  // refused like a missing file.
  WriteSound("text.wav", "this is not a sound file at all, only words");
  WriteSound("short.wav", ToneWave(880.0, 0.1, 22050, 0.5, 100000));
  WriteSound("empty.wav", "");
  // 16-bit samples with a stray last byte: read fine, refused by OpenAL.
  std::string odd = ToneWave(880.0, 0.01);
  odd.push_back('\0');
  const uint32_t oddData = static_cast<uint32_t>(odd.size() - 44);
  for (int i = 0; i < 4; ++i) odd[40 + i] = static_cast<char>((oddData >> (8 * i)) & 0xff);
  WriteSound("odd.wav", odd);
  TestableAlAudio& audio = Started();
  GIsDebug = true;
  // Each bad name leaves the handle at id 0, the fallback, which is never played. Each also logs
  // exactly one prepare failure with the backslash path under Media.
  for (const char* name : {"missing.wav", "text.wav", "short.wav", "empty.wav", "odd.wav"}) {
    MvAudioID handle;
    const std::string path = std::string("Media\\Sounds\\") + name;
    EXPECT_FALSE(audio.CreateAudio(MvStringT<char>((std::string("Sounds\\") + name).c_str()), handle)) << name;
    EXPECT_EQ(handle.GetID(), 0) << name;
    EXPECT_FALSE(audio.PlayAudio2D(handle)) << name;
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(CountLines(lines, "AUDIO: Failed to prepare audio " + path), 1) << name;
  }
  // Only odd.wav reaches alBufferData, so the five files give exactly one Invalid Value line.
  EXPECT_EQ(CountLines(LogLines(), "alBufferData : - Invalid Value"), 1);
  // Nothing was cached or added for them.
  EXPECT_EQ(audio.GetNumBuffers(), 1);
  EXPECT_EQ(audio.GetNumSounds(), 1);
}

TEST_F(AlAudioTest, WithoutTheFallbackFileTheFirstSoundTakesIdZeroAndStaysSilent) {
  // Removing the fallback before Init leaves the sound list empty, so the first real sound takes
  // id 0. Id 0 is refused at play time even when it holds a loaded sound.
  std::filesystem::remove(folder + "/Media/Sounds/error.wav");
  TestableAlAudio& audio = Started();
  EXPECT_EQ(audio.GetNumSounds(), 0);
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  EXPECT_EQ(hit.GetID(), 0);
  EXPECT_FALSE(audio.PlayAudio2D(hit));
}

TEST_F(AlAudioTest, OneFileIsOneSharedBufferReleasedWithItsLastHandle) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  GIsDebug = true;
  ALuint shared = 0;
  {
    MvAudioID first;
    MvAudioID second;
    ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), first));
    ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), second));
    // Ids start at 1 because 0 is the fallback. Each CreateAudio makes a new sound, but the same
    // file shares buffer index 1, whose count becomes 2.
    EXPECT_EQ(first.GetID(), 1);
    EXPECT_EQ(second.GetID(), 2);
    EXPECT_EQ(Sound(first)->GetBufferIDX(), 1);
    EXPECT_EQ(Sound(second)->GetBufferIDX(), 1);
    EXPECT_EQ(audio.GetBuffer(1).GetRefCount(), 2u);
    shared = audio.GetBuffer(1).GetName();
    EXPECT_TRUE(alIsBuffer(shared));
    EXPECT_EQ(std::string(Sound(first)->GetName()), "Media\\Sounds\\hit.wav");
  }
  // When both handles have left scope, buffer slot 1 is emptied: its name is 0, its count is 0,
  // its file name is cleared and the OpenAL buffer is deleted. One "no longer required" line is
  // logged.
  EXPECT_EQ(audio.GetBuffer(1).GetName(), 0u);
  EXPECT_EQ(audio.GetBuffer(1).GetRefCount(), 0u);
  EXPECT_EQ(audio.GetBufferFile(1).GetLength(), 0);
  EXPECT_FALSE(alIsBuffer(shared));
  EXPECT_EQ(CountLines(LogLines(), "AUDIO: Media\\Sounds\\hit.wav is no longer required"), 1);
}

TEST_F(AlAudioTest, CreatingTheSameFileAgainOnItsOnlyHandleKeepsTheBufferAndPlays) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  GIsDebug = true;
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  ASSERT_NE(BufferOf(hit), 0u);
  // The handle's old sound held the buffer's only reference; the new sound
  // plays the same file.
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  // The count is still 1 and no release line was logged, so the buffer was not dropped and
  // reloaded while the handle moved to its new sound.
  const ALuint buffer = BufferOf(hit);
  ASSERT_NE(buffer, 0u);
  EXPECT_TRUE(alIsBuffer(buffer));
  EXPECT_EQ(audio.GetBuffer(Sound(hit)->GetBufferIDX()).GetRefCount(), 1u);
  EXPECT_EQ(CountLines(LogLines(), "AUDIO: Media\\Sounds\\hit.wav is no longer required"), 0);
  EXPECT_TRUE(audio.PlayAudio2D(hit));
  // SourceInt returns a signed ALint, so it is cast to compare with the unsigned buffer name.
  EXPECT_EQ(static_cast<ALuint>(SourceInt(0, AL_BUFFER)), buffer);
  // Its one handle released, the buffer goes.
  hit.Stop();
  // Stop on the last handle releases it here: the buffer is deleted at once, not when the handle
  // goes out of scope.
  EXPECT_FALSE(alIsBuffer(buffer));
  EXPECT_EQ(CountLines(LogLines(), "AUDIO: Media\\Sounds\\hit.wav is no longer required"), 1);
}

TEST_F(AlAudioTest, LetterCaseVariantsAreSeparateBuffers) {
  WriteSound("HIT.wav", ToneWave(880.0, 0.1));
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  MvAudioID lower;
  MvAudioID upper;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), lower));
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\HIT.wav"), upper));
  EXPECT_NE(Sound(lower)->GetBufferIDX(), Sound(upper)->GetBufferIDX());
  // Cached files are matched with letter case, so "hit" and "HIT" take two buffers, which with the
  // fallback makes 3.
  EXPECT_EQ(audio.GetNumBuffers(), 3);
}

TEST_F(AlAudioTest, FreedSlotsAreReusedBeforeTheListsGrow) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  Sound(hit)->SetVolume(0.25f);
  const int hitId = hit.GetID();
  hit.Stop();

  MvAudioID growl;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), growl));
  // The released id and buffer index 1 are reused, so both lists stay at 2 entries.
  EXPECT_EQ(growl.GetID(), hitId);
  EXPECT_EQ(Sound(growl)->GetBufferIDX(), 1);
  EXPECT_EQ(std::string(audio.GetBufferFile(1).c_str()), "Media\\Sounds\\growl.wav");
  EXPECT_EQ(audio.GetNumBuffers(), 2);
  EXPECT_EQ(audio.GetNumSounds(), 2);
  // The reused sound starts afresh but keeps the name it was first given.
  EXPECT_FLOAT_EQ(Sound(growl)->GetVolume(), 1.0f);
  EXPECT_EQ(std::string(Sound(growl)->GetName()), "Media\\Sounds\\hit.wav");
}

TEST_F(AlAudioTest, ASoundSlotStaysTakenWhileAnyCopyOfItsHandleLives) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  MvAudioID original;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), original));
  MvAudioID copy(original);
  // Copying a handle raises both the sound's handle count and the buffer's reference count to 2.
  // Stopping one copy lowers only the buffer count, and the sound keeps its buffer.
  EXPECT_EQ(Sound(original)->GetHandleCount(), 2);
  EXPECT_EQ(audio.GetBuffer(1).GetRefCount(), 2u);

  original.Stop();
  EXPECT_EQ(Sound(copy)->GetBufferIDX(), 1);
  EXPECT_EQ(audio.GetBuffer(1).GetRefCount(), 1u);

  // Another file does not take the id the copy still names.
  MvAudioID growl;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), growl));
  // Because the copy still names its id, growl is given a different slot, and the copy still plays
  // hit's buffer on channel 0.
  EXPECT_NE(growl.GetID(), copy.GetID());
  EXPECT_TRUE(audio.PlayAudio2D(copy));
  const ALuint hitBuffer = BufferOf(copy);
  EXPECT_EQ(static_cast<ALuint>(SourceInt(0, AL_BUFFER)), hitBuffer);

  copy.Stop();
  // The last handle gone empties buffer slot 1, while growl's separate buffer stays loaded.
  EXPECT_EQ(audio.GetBuffer(1).GetName(), 0u);
  EXPECT_NE(BufferOf(growl), 0u);
  EXPECT_TRUE(alIsBuffer(BufferOf(growl)));
}

TEST_F(AlAudioTest, ACopiedSoundTakesItsOwnBufferReference) {
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  MvAudioID growl;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), growl));
  Sound(hit)->SetVolume(0.5f);
  Sound(hit)->SetLooping(true);
  Sound(hit)->SetChannelIDX(3);
  Sound(hit)->SetIsPlaying(true);
  {
    // A sound copied directly, with no handle, copies volume, looping and channel but not the
    // playing flag. It takes its own buffer reference, so the count becomes 2.
    MvOpenALSoundFX copy(*Sound(hit));
    EXPECT_FLOAT_EQ(copy.GetVolume(), 0.5f);
    EXPECT_TRUE(copy.GetLooping());
    EXPECT_EQ(copy.GetChannelIDX(), 3);
    EXPECT_FALSE(copy.IsPlaying());
    EXPECT_EQ(copy.GetBufferIDX(), 1);
    EXPECT_EQ(audio.GetBuffer(1).GetRefCount(), 2u);

    // Assigning over it gives its reference back before taking the new one.
    copy = *Sound(growl);
    // After assignment, hit's buffer is back at 1 and growl's buffer is at 2.
    EXPECT_EQ(audio.GetBuffer(1).GetRefCount(), 1u);
    EXPECT_EQ(audio.GetBuffer(2).GetRefCount(), 2u);
    copy.Destroy();
    EXPECT_EQ(copy.GetBufferIDX(), -1);
  }
  // By the end of the scope the copy has given growl's reference back, leaving only the handle's
  // reference and the buffer still loaded.
  EXPECT_EQ(audio.GetBuffer(2).GetRefCount(), 1u);
  EXPECT_NE(audio.GetBuffer(2).GetName(), 0u);
}

TEST_F(AlAudioTest, TheFallbackIdIsNeverCountedNorPlayed) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  {
    MvAudioID fallback(0);
    MvAudioID copy(fallback);
    // Calling the created and destroyed hooks on id 0 directly, even destroying twice, must leave
    // the fallback buffer at one reference and still loaded.
    audio.AudioCreated(0);
    audio.AudioDestroyed(0);
    audio.AudioDestroyed(0);
    EXPECT_FALSE(audio.PlayAudio2D(copy));
    EXPECT_FALSE(audio.PlayAudio3D(copy, MvVector(500.0f, 0.0f, 0.0f)));
  }
  EXPECT_EQ(audio.GetBuffer(0).GetRefCount(), 1u);
  EXPECT_NE(audio.GetBuffer(0).GetName(), 0u);
  // AL_INITIAL on every channel shows that no source was ever started.
  for (int c = 0; c < audio.GetNumChannels(); ++c) EXPECT_EQ(SourceInt(c, AL_SOURCE_STATE), AL_INITIAL);
}

TEST_F(AlAudioTest, NoAudioRefusesEveryPlay) {
  cache.SetInteger("Audio", "NoAudio", 1);
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  // With NoAudio set, sounds still load, but every play is refused and the sound is not marked as
  // playing; a default handle is refused too.
  EXPECT_FALSE(audio.PlayAudio2D(hit));
  EXPECT_FALSE(audio.PlayAudio3D(hit, MvVector(0.0f, 0.0f, 100.0f)));
  EXPECT_FALSE(Sound(hit)->IsPlaying());
  MvAudioID none;
  EXPECT_FALSE(audio.PlayAudio2D(none));
}

TEST_F(AlAudioTest, PlayAppliesVolumeTimesMasterGainPitchAndLooping) {
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  // A rolloff of 250 makes the master gain 250 / 125 = 2, so the source gain is 0.25 * 2 = 0.5.
  audio.SetMaxRolloff(250.0f);
  Sound(hit)->SetVolume(0.25f);
  Sound(hit)->SetPitch(1.5f);
  Sound(hit)->SetLooping(true);
  ASSERT_TRUE(audio.PlayAudio2D(hit));
  EXPECT_TRUE(Sound(hit)->IsPlaying());
  EXPECT_EQ(Sound(hit)->GetChannelIDX(), 0);
  ALfloat gain = 0.0f;
  ALfloat pitch = 0.0f;
  alGetSourcef(audio.GetChannelSource(0), AL_GAIN, &gain);
  alGetSourcef(audio.GetChannelSource(0), AL_PITCH, &pitch);
  EXPECT_FLOAT_EQ(gain, 0.5f);
  EXPECT_FLOAT_EQ(pitch, 1.5f);
  EXPECT_EQ(SourceInt(0, AL_LOOPING), AL_TRUE);
  EXPECT_EQ(SourceInt(0, AL_BUFFER), static_cast<ALint>(BufferOf(hit)));
}

TEST_F(AlAudioTest, PositionsAreRelativeToTheListenerWithTheNearRule) {
  cache.SetInteger("Audio", "Channels", 5);
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  Sound(hit)->SetLooping(true);  // keeps each channel busy, so the next play takes the next one
  struct Case {
    bool is2D;
    MvVector position;
    MvVector expected;
  };
  // The cases show that a 2D play and 3D positions at distance 30 and 50 are placed at (0, 50, 0).
  // Positions at 60 and beyond keep x and y but negate z, for example (40, 10, -80) becomes (40,
  // 10, 80).
  const Case cases[] = {
      {true, MvVector(), MvVector(0.0f, 50.0f, 0.0f)},
      {false, MvVector(30.0f, 0.0f, 0.0f), MvVector(0.0f, 50.0f, 0.0f)},
      {false, MvVector(0.0f, 0.0f, 50.0f), MvVector(0.0f, 50.0f, 0.0f)},
      {false, MvVector(0.0f, 0.0f, 60.0f), MvVector(0.0f, 0.0f, -60.0f)},
      {false, MvVector(40.0f, 10.0f, -80.0f), MvVector(40.0f, 10.0f, 80.0f)},
  };
  int channel = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(c.is2D ? audio.PlayAudio2D(hit) : audio.PlayAudio3D(hit, c.position));
    const MvVector at = SourcePosition(channel);
    EXPECT_FLOAT_EQ(at.x, c.expected.x) << "channel " << channel;
    EXPECT_FLOAT_EQ(at.y, c.expected.y) << "channel " << channel;
    EXPECT_FLOAT_EQ(at.z, c.expected.z) << "channel " << channel;
    EXPECT_EQ(SourceInt(channel, AL_SOURCE_RELATIVE), AL_TRUE);
    ++channel;
  }
  // Filled with 1s so that an unwritten query cannot pass as the origin; the listener must stay at
  // 0, 0, 0 because sources are placed relative to it.
  ALfloat listener[3] = {1, 1, 1};
  alGetListenerfv(AL_POSITION, listener);
  EXPECT_EQ(listener[0], 0.0f);
  EXPECT_EQ(listener[1], 0.0f);
  EXPECT_EQ(listener[2], 0.0f);
}

TEST_F(AlAudioTest, AFullPoolRefusesUntilASourceStops) {
  cache.SetInteger("Audio", "Channels", 2);
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  MvAudioID growl;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), growl));
  Sound(hit)->SetLooping(true);
  Sound(growl)->SetLooping(true);
  ASSERT_TRUE(audio.PlayAudio2D(hit));
  ASSERT_TRUE(audio.PlayAudio2D(growl));
  GIsDebug = true;
  // With both channels looping, a third play is refused and logs one error line.
  EXPECT_FALSE(audio.PlayAudio2D(hit));
  EXPECT_EQ(CountLines(LogLines(), "AUDIO: Error playing audio!"), 1);

  alSourceStop(audio.GetChannelSource(0));
  // A channel stopped directly through OpenAL is free again. The sound that had it loses its
  // channel index and playing flag at once, without waiting for Step.
  ASSERT_TRUE(audio.PlayAudio2D(growl));
  EXPECT_EQ(Sound(growl)->GetChannelIDX(), 0);
  // The sound that held the channel before no longer claims it.
  EXPECT_EQ(Sound(hit)->GetChannelIDX(), -1);
  EXPECT_FALSE(Sound(hit)->IsPlaying());

  alSourceStop(audio.GetChannelSource(1));
  // Stopping channel 1 leaves growl, now on channel 0, untouched. Once channel 0 stops, Step
  // clears growl's channel and playing flag.
  audio.Step(0.1f);
  EXPECT_EQ(Sound(growl)->GetChannelIDX(), 0);
  EXPECT_TRUE(Sound(growl)->IsPlaying());
  alSourceStop(audio.GetChannelSource(0));
  audio.Step(0.1f);
  EXPECT_EQ(Sound(growl)->GetChannelIDX(), -1);
  EXPECT_FALSE(Sound(growl)->IsPlaying());
}

TEST_F(AlAudioTest, StepRefreshesOnlyTheSoundOnChannelZero) {
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  MvAudioID growl;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), growl));
  Sound(hit)->SetLooping(true);
  Sound(growl)->SetLooping(true);
  ASSERT_TRUE(audio.PlayAudio2D(hit));
  ASSERT_TRUE(audio.PlayAudio2D(growl));
  Sound(hit)->SetPitch(0.5f);
  Sound(growl)->SetPitch(2.0f);
  // The pitches are set after playing. Step pushes 0.5 to channel 0's source, while channel 1
  // keeps the default pitch of 1.0 it was given at play time.
  audio.Step(0.016f);
  ALfloat pitch0 = 0.0f;
  ALfloat pitch1 = 0.0f;
  alGetSourcef(audio.GetChannelSource(0), AL_PITCH, &pitch0);
  alGetSourcef(audio.GetChannelSource(1), AL_PITCH, &pitch1);
  EXPECT_FLOAT_EQ(pitch0, 0.5f);
  EXPECT_FLOAT_EQ(pitch1, 1.0f);
}

TEST_F(AlAudioTest, MasterGainIsTheLevelOver125AndMutingKeepsIt) {
  TestableAlAudio& audio = Started();
  // Master gain is the level divided by 125, so 125 gives 1. Mute sets the listener gain to 0 and
  // UnMute restores it.
  audio.SetMaxRolloff(125.0f);
  EXPECT_FLOAT_EQ(ListenerGain(), 1.0f);
  EXPECT_FLOAT_EQ(audio.GetMaxRolloff(), 125.0f);
  audio.Mute();
  EXPECT_FLOAT_EQ(ListenerGain(), 0.0f);
  audio.UnMute();
  EXPECT_FLOAT_EQ(ListenerGain(), 1.0f);

  // The game's levels: the engine's SetMasterVolume hands them over.
  audio.AddVolumeSetting(1250);
  audio.AddVolumeSetting(2500);
  audio.AddVolumeSetting(3750);
  // Level index 1 is 2500, which gives 2500 / 125 = 20. While muted, a new rolloff of 3750 still
  // sets the listener gain to 30 at once.
  ASSERT_TRUE(audio.SetMasterVolume(1));
  EXPECT_FLOAT_EQ(audio.GetMasterGain(), 20.0f);
  EXPECT_FLOAT_EQ(ListenerGain(), 20.0f);
  EXPECT_FLOAT_EQ(audio.GetMaxRolloff(), 2500.0f);
  audio.Mute();
  audio.SetMaxRolloff(3750.0f);  // a new level is heard at once
  EXPECT_FLOAT_EQ(ListenerGain(), 30.0f);
}

TEST_F(AlAudioTest, ReleasingAPlayingSoundStopsAndDetachesItsBufferBeforeDeleting) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  MvAudioID music;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\growl.wav"), music));
  Sound(music)->SetLooping(true);
  ASSERT_TRUE(audio.PlayAudio2D(music));
  const ALuint buffer = BufferOf(music);
  ASSERT_EQ(SourceInt(0, AL_SOURCE_STATE), AL_PLAYING);
  music.Stop();
  // The source is stopped and its buffer is detached (AL_BUFFER is 0) before deletion; OpenAL does
  // not delete a buffer that a source still has attached.
  EXPECT_EQ(SourceInt(0, AL_SOURCE_STATE), AL_STOPPED);
  EXPECT_EQ(SourceInt(0, AL_BUFFER), 0);
  EXPECT_FALSE(alIsBuffer(buffer));
}

TEST_F(AlAudioTest, AHandleOfAReleasedSlotIsRefusedWithoutTouchingASource) {
  TestableAlAudio& audio = Started();
  uitest::ScopedEngineAudio use(&audio);
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  const int id = hit.GetID();
  hit.Stop();
  MvAudioID stale(id);
  // A handle naming an id whose slot was released is refused, and every source stays in
  // AL_INITIAL.
  EXPECT_FALSE(audio.PlayAudio2D(stale));
  for (int c = 0; c < audio.GetNumChannels(); ++c) EXPECT_EQ(SourceInt(c, AL_SOURCE_STATE), AL_INITIAL);
}

TEST_F(AlAudioTest, OpenALErrorsAreNamedInDebugLines) {
  TestableAlAudio& audio = Started();
  GIsDebug = true;
  const struct {
    int error;
    const char* line;
  } cases[] = {{AL_INVALID_NAME, "p - Invalid Name"},
               {AL_INVALID_ENUM, "p - Invalid Enum"},
               {AL_INVALID_VALUE, "p - Invalid Value"},
               {AL_INVALID_OPERATION, "p - Invalid Operation"},
               {AL_OUT_OF_MEMORY, "p - Out Of Memory"},
               {0, "ERROR: Unknown error case in MvAlAudio::LogOpenALError(..)"}};
  // Each OpenAL error code is logged as the caller's text and the error's name. 0 reaches the
  // unknown-case line, and with GIsDebug off nothing is logged.
  for (const auto& c : cases) audio.LogOpenALError(MvStringT<char>("p"), c.error);
  GIsDebug = false;
  audio.LogOpenALError(MvStringT<char>("quiet"), AL_INVALID_NAME);
  const std::vector<std::string> lines = LogLines();
  for (const auto& c : cases) EXPECT_EQ(CountLines(lines, c.line), 1) << c.line;
  EXPECT_EQ(CountLines(lines, "quiet - Invalid Name"), 0);
}

TEST_F(AlAudioTest, ExitReleasesEverythingAndMayRunTwice) {
  TestableAlAudio& audio = Started();
  MvAudioID hit;
  ASSERT_TRUE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
  ASSERT_TRUE(audio.PlayAudio2D(hit));
  audio.AddVolumeSetting(1250);
  // Exit empties sounds, buffers and channels, and clears both the device's context and OpenAL's
  // current context. A second Exit still returns true.
  EXPECT_TRUE(audio.Exit());
  EXPECT_EQ(audio.GetNumSounds(), 0);
  EXPECT_EQ(audio.GetNumBuffers(), 0);
  EXPECT_EQ(audio.GetNumChannels(), 0);
  EXPECT_FALSE(audio.HasContext());
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  EXPECT_TRUE(audio.Exit());
  // The volume levels stay.
  EXPECT_TRUE(audio.SetMasterVolume(0));
  EXPECT_FALSE(audio.PlayAudio2D(hit));
}

TEST_F(AlAudioTest, AFailedStartLeavesADeviceThatRefusesQuietly) {
  TestableAlAudio audio;
  // Never started: no output, no channels, no context.
  MvAudioID handle;
  // Without Init, CreateAudio fails and leaves id 0. The rolloff is still stored, and Mute,
  // UnMute, Step and Exit return without error.
  EXPECT_FALSE(audio.CreateAudio(MvStringT<char>("Sounds\\hit.wav"), handle));
  EXPECT_EQ(handle.GetID(), 0);
  EXPECT_FALSE(audio.PlayAudio2D(handle));
  audio.SetMaxRolloff(250.0f);
  EXPECT_FLOAT_EQ(audio.GetMaxRolloff(), 250.0f);
  audio.Mute();
  audio.UnMute();
  audio.Step(0.1f);
  EXPECT_TRUE(audio.Exit());
}

}  // namespace
