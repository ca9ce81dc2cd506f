// The real engine, headless, with the AlAudio plug-in named by [Audio]
// Device. Each start runs in a child process that chooses OpenAL's output
// before its first OpenAL call: the null output, no output at all, or the
// file-writing output, whose file the parent then checks for the tone the
// engine played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_plugin/audio_plugin_wave.h"
#include "core/MvVector.h"
#include "core/mvRuntime.h"
#include "engine/MvAudio.h"
#include "engine/MvPlugins.h"
#include "platform/win32/win32_library.h"
#include "engine/engine_test_support.h"

namespace {

using namespace enginetest;

// A staged tree with the real plug-in and the staged default media's
// fallback sound.
void StageAlAudio(const StagedTree& tree) {
  TestConfig config;
  config.audioDevice = "AlAudio";
  tree.WriteConfig(config);
  StagedTree::Copy(MV_ALAUDIO_PLUGIN, tree.Plugins() / "AlAudio.so");
  fs::create_directories(tree.Media() / "Sounds");
  StagedTree::Copy(fs::path(MV_STAGED_MEDIA_DIR) / "Sounds" / "error.wav", tree.Media() / "Sounds" / "error.wav");
}

void ChooseOpenALOutput(const char* drivers) { ASSERT_EQ(setenv("ALSOFT_DRIVERS", drivers, 1), 0); }

TEST(AlAudioEngine, LoadsByConfiguredNameAndStartsOnTheNullOutput) {
  StagedTree tree;
  StageAlAudio(tree);
  audiotest::WriteBytes((tree.Media() / "Sounds" / "hit.wav").string(), audiotest::ToneWave(660.0, 0.2));
  const int status = RunInChild([&] {
    ChooseOpenALOutput("null");
    PrepareEngine(tree);
    GIsDebug = true;
    ASSERT_TRUE(Engine().Init(0, 0, 0));
    MvAudioMgrBase* audio = Engine().Audio();
    ASSERT_NE(audio, nullptr);
    MvAudioID hit;
    ASSERT_TRUE(audio->CreateAudio(MvStringT<char>("Sounds\\hit.wav"), hit));
    EXPECT_EQ(hit.GetID(), 1);
    EXPECT_TRUE(audio->PlayAudio2D(hit));
    EXPECT_TRUE(audio->PlayAudio3D(hit, MvVector(0.0f, 0.0f, 200.0f)));
    MvAudioID fallback(0);
    EXPECT_FALSE(audio->PlayAudio2D(fallback));
    Engine().Step(0.02f);
    hit.Stop();
    EXPECT_TRUE(Engine().Exit());
    EXPECT_EQ(Engine().Audio(), nullptr);
  });
  ASSERT_EQ(status, 0);

  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(InOrder(log, {"Creating Audio device", "Enumerating OpenAL devices",
                            "Failed to find a Software device, so switching to system's default device",
                            "Selecting device: No Output", "AUDIO: Loaded ..\\Media\\Sounds\\error.wav",
                            "Audio daemon initiated", "AUDIO: Loaded ..\\Media\\Sounds\\hit.wav",
                            "AUDIO: ..\\Media\\Sounds\\hit.wav is no longer required", "Deleted Audio device"}));
  EXPECT_EQ(CountLines(log, "WARNING: Failed to initiate Audio device"), 0);
  EXPECT_TRUE(HasExitSequence(log));
}

TEST(AlAudioEngine, WithoutAnyOutputTheEngineCarriesOnSilently) {
  StagedTree tree;
  StageAlAudio(tree);
  const int status = RunInChild([&] {
    // A driver name OpenAL does not know: it offers no output at all.
    ChooseOpenALOutput("no-such-driver");
    PrepareEngine(tree);
    GIsDebug = true;
    ASSERT_TRUE(Engine().Init(0, 0, 0));
    EXPECT_FALSE(GExit);
    MvAudioMgrBase* audio = Engine().Audio();
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(Engine().Render(), nullptr);
    MvAudioID sound;
    EXPECT_FALSE(audio->CreateAudio(MvStringT<char>("Sounds\\error.wav"), sound));
    EXPECT_EQ(sound.GetID(), 0);
    EXPECT_FALSE(audio->PlayAudio2D(sound));
    Engine().Step(0.02f);
    EXPECT_TRUE(Engine().Exit());
  });
  ASSERT_EQ(status, 0);

  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(InOrder(log, {"Creating Audio device", "Enumerating OpenAL devices",
                            "Failed to find a Software device, so switching to system's default device",
                            "Selecting device: ", "ERROR: Failed to Initialize OpenAL",
                            "ERROR: Failed to create an OpenAL context",
                            "alGenBuffers:  - Invalid Operation",
                            "AUDIO: Failed to prepare audio ..\\Media\\Sounds\\error.wav", "Deleted Audio device"}));
  EXPECT_EQ(CountLines(log, "Audio daemon initiated"), 0);
  EXPECT_TRUE(HasExitSequence(log));
}

// Number of upward zero crossings per second in samples [from, to).
double CrossingFrequency(const std::vector<float>& samples, size_t from, size_t to, int rate) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += samples[i - 1] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
  return crossings * static_cast<double>(rate) / static_cast<double>(to - from);
}

TEST(AlAudioEngine, APlayedToneReachesTheFileWritingOutput) {
  StagedTree tree;
  StageAlAudio(tree);
  const double toneHz = 750.0;
  audiotest::WriteBytes((tree.Media() / "Sounds" / "tone.wav").string(), audiotest::ToneWave(toneHz, 0.6));
  const fs::path written = tree.Root() / "output.wav";
  const fs::path settings = tree.Root() / "alsoft.conf";
  audiotest::WriteBytes(settings.string(), "[wave]\nfile = " + written.string() + "\n");

  const int status = RunInChild([&] {
    ChooseOpenALOutput("wave");
    ASSERT_EQ(setenv("ALSOFT_CONF", settings.c_str(), 1), 0);
    PrepareEngine(tree);
    ASSERT_TRUE(Engine().Init(0, 0, 0));
    MvAudioMgrBase* audio = Engine().Audio();
    ASSERT_NE(audio, nullptr);
    // The game's loudest master level: source gains stop at 1, the listener
    // carries the rest, and the 50-unit distance brings it back down.
    audio->SetMaxRolloff(3750.0f);
    MvAudioID tone;
    ASSERT_TRUE(audio->CreateAudio(MvStringT<char>("Sounds\\tone.wav"), tone));
    ASSERT_TRUE(audio->PlayAudio2D(tone));
    // The output writes at the pace it mixes: give it the tone's length.
    for (int frame = 0; frame < 40; ++frame) {
      usleep(25000);
      Engine().Step(0.025f);
    }
    tone.Stop();
    // Closing the output completes the written file.
    EXPECT_TRUE(Engine().Exit());
  });
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(InOrder(ReadLines(tree.LogPath()), {"Selecting device: Wave File Writer", "Audio daemon initiated"}));

  const audiotest::DecodedWave wave = audiotest::DecodeFirstChannel(audiotest::ReadBytes(written.string()));
  ASSERT_GT(wave.rate, 0);
  ASSERT_FALSE(wave.samples.empty());
  // The loud stretch of the output is the tone.
  const float threshold = 0.02f;
  size_t first = wave.samples.size();
  size_t last = 0;
  float peak = 0.0f;
  for (size_t i = 0; i < wave.samples.size(); ++i) {
    const float level = std::fabs(wave.samples[i]);
    peak = std::max(peak, level);
    if (level > threshold) {
      first = std::min(first, i);
      last = i;
    }
  }
  ASSERT_GT(peak, 0.1f) << "the written output is silent";
  ASSERT_LT(first, last);
  const double seconds = static_cast<double>(last - first) / wave.rate;
  EXPECT_GT(seconds, 0.3);
  EXPECT_NEAR(CrossingFrequency(wave.samples, first, last, wave.rate), toneHz, toneHz * 0.03);
}

TEST(AlAudioEngine, EntryPointsIgnoreANullDevice) {
  const int status = RunInChild([&] {
    ChooseOpenALOutput("null");
    HMODULE library = mvLoadLibrary(MV_ALAUDIO_PLUGIN);
    ASSERT_NE(library, nullptr);
    auto create = reinterpret_cast<MvGetAudioDeviceFn>(GetProcAddress(library, MV_ENTRY_GET_AUDIO_DEVICE));
    auto remove = reinterpret_cast<MvDeleteAudioDeviceFn>(GetProcAddress(library, MV_ENTRY_DELETE_AUDIO_DEVICE));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(remove, nullptr);
    remove(nullptr);
    MvAudioMgrBase* device = create();
    ASSERT_NE(device, nullptr);
    // Never started: it still plays nothing and goes away cleanly.
    MvAudioID none;
    EXPECT_FALSE(device->PlayAudio2D(none));
    remove(device);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
