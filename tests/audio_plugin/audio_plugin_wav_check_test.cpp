// The check every sound file passes before freealut reads it: RIFF WAVE
// structure, chunk sizes within the file, PCM of 8 or 16 bits in 1 or 2
// channels. A refused file is a failed load: the game gets the fallback
// sound's id and the log says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio_plugin/audio_plugin_wave.h"
#include "containers/TempLogFixture.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "plugins/audio_openal/MvAlAudio.h"
#include "plugins/audio_openal/MvWavCheck.h"

namespace {

using audiotest::PutLe16;
using audiotest::PutLe32;

// A chunk: its id, its size (the declared one when given, else the body's),
// the body and the pad byte of an odd body.
std::string Chunk(const char* id, const std::string& body, uint32_t declared = 0) {
  std::string chunk(id, 4);
  PutLe32(chunk, declared ? declared : static_cast<uint32_t>(body.size()));
  chunk += body;
  if (body.size() % 2) chunk.push_back('\0');
  return chunk;
}

// A format chunk of length bytes at 22050 samples a second.
std::string Format(uint32_t tag, uint32_t channels, uint32_t bits, size_t length = 16) {
  std::string body;
  PutLe16(body, tag);
  PutLe16(body, channels);
  PutLe32(body, 22050);
  PutLe32(body, 22050 * channels * bits / 8);
  PutLe16(body, channels * bits / 8);
  PutLe16(body, bits);
  body.resize(length, '\0');
  return Chunk("fmt ", body);
}

// A RIFF WAVE file of the chunks, its size the declared one when given.
std::string Riff(const std::string& chunks, uint32_t declared = 0) {
  std::string file = "RIFF";
  PutLe32(file, declared ? declared : static_cast<uint32_t>(4 + chunks.size()));
  return file + "WAVE" + chunks;
}

bool Check(const std::string& file, std::string* why = nullptr) {
  return MvCheckWavData(reinterpret_cast<const uint8_t*>(file.data()), file.size(), why);
}

TEST(WavCheck, AcceptsPcmOf8Or16BitsInOneOrTwoChannels) {
  const std::string samples(64, '\x10');
  const std::string accepted[] = {
      audiotest::ToneWave(440.0, 0.05),
      Riff(Format(1, 2, 8) + Chunk("data", samples)),
      Riff(Format(1, 1, 16, 18) + Chunk("LIST", "odd") + Chunk("data", samples)),
      Riff(Format(1, 2, 16) + Chunk("data", samples) + Chunk("junk", "after the data")),
      // The loader reads on past a RIFF size that is too small; so may the file.
      Riff(Format(1, 1, 16)) + Chunk("data", samples),
  };
  for (const std::string& file : accepted) {
    std::string why;
    EXPECT_TRUE(Check(file, &why)) << why;
  }
  // An odd-sized last chunk without its pad byte still ends within the file.
  std::string unpadded = Riff(Format(1, 1, 8) + Chunk("data", "abc"));
  unpadded.pop_back();
  unpadded[4] = static_cast<char>(unpadded[4] - 1);
  EXPECT_TRUE(Check(unpadded));
}

TEST(WavCheck, RefusesEverythingElseWithAReason) {
  const std::string samples(64, '\x10');
  struct Case {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"text", "this is not a sound file at all", "not a RIFF WAVE file"},
      {"empty", "", "not a RIFF WAVE file"},
      {"RIFF size past the end", Riff(Format(1, 1, 16) + Chunk("data", samples), 5000),
       "the RIFF chunk runs past the end of the file"},
      {"data size past the end", audiotest::ToneWave(440.0, 0.01, 22050, 0.5, 100000),
       "a chunk runs past the end of the file"},
      {"data size past the end, RIFF size fitting the file",
       Riff(Format(1, 1, 16) + Chunk("data", samples, 0x7FFFFFF0u)), "a chunk runs past the end of the file"},
      {"format chunk past the end", Riff(Chunk("fmt ", "", 0xFFFFFFF0u)), "a chunk runs past the end of the file"},
      {"short format chunk", Riff(Format(1, 1, 16, 14) + Chunk("data", samples)), "the format chunk is too short"},
      {"float samples", Riff(Format(3, 1, 32) + Chunk("data", samples)), "the samples are not PCM"},
      {"extensible format", Riff(Format(0xFFFE, 2, 16, 40) + Chunk("data", samples)), "the samples are not PCM"},
      {"three channels", Riff(Format(1, 3, 16) + Chunk("data", samples)), "only 1 or 2 channels are played"},
      {"no channels", Riff(Format(1, 0, 16) + Chunk("data", samples)), "only 1 or 2 channels are played"},
      {"24-bit samples", Riff(Format(1, 2, 24) + Chunk("data", samples)), "only 8- or 16-bit samples are played"},
      {"data first", Riff(Chunk("data", samples) + Format(1, 1, 16)),
       "the data chunk comes before any format chunk"},
      {"no data", Riff(Format(1, 1, 16) + Chunk("LIST", "info")), "no data chunk"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(Check(c.file, &why)) << c.what;
    EXPECT_EQ(why, c.reason) << c.what;
  }
}

// Through the device: a file refused by the check gets the fallback sound.
class WavCheckDevice : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    std::filesystem::create_directories(folder + "/Media/Sounds");
    audiotest::WriteBytes(folder + "/Media/Sounds/error.wav", audiotest::ToneWave(440.0, 0.1));
    previousConfig = Engine().GetConfig();
    previousMedia = Engine().getMediaDir();
    Engine().SetConfig(&cache);
    Engine().setMediaDir(MvStringT<char>("Media"));
    cache.SetInteger("Audio", "Channels", 2);
  }
  void TearDown() override {
    device.reset();
    Engine().SetConfig(previousConfig);
    Engine().setMediaDir(previousMedia);
    TempLogFixture::TearDown();
  }
  MvConfigCache cache;
  std::unique_ptr<MvAlAudio> device;
  MvConfigCache* previousConfig = nullptr;
  MvStringT<char> previousMedia;
};

TEST_F(WavCheckDevice, AChunkSizePastTheEndIsAFailedLoadWithTheFallbackSound) {
  const std::string samples(2000, '\x20');
  audiotest::WriteBytes(folder + "/Media/Sounds/long.wav",
                        Riff(Format(1, 1, 16) + Chunk("data", samples, 0x7FFFFFF0u)));
  audiotest::WriteBytes(folder + "/Media/Sounds/fine.wav", Riff(Format(1, 1, 16) + Chunk("data", samples)));
  device.reset(new MvAlAudio());
  ASSERT_TRUE(device->Init());
  MvAudioID fallback, refused, fine;
  ASSERT_TRUE(device->CreateAudio(MvStringT<char>("Sounds\\error.wav"), fallback));
  EXPECT_FALSE(device->CreateAudio(MvStringT<char>("Sounds\\long.wav"), refused));
  EXPECT_EQ(refused.GetID(), 0);
  EXPECT_TRUE(device->CreateAudio(MvStringT<char>("Sounds\\fine.wav"), fine));
  EXPECT_NE(fine.GetID(), 0);
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "AUDIO: Media\\Sounds\\long.wav refused: a chunk runs past the end of the file"),
            lines.end());
  EXPECT_EQ(device->GetNumBuffers(), 2);
}

// A named pipe (whose open would wait for a writer for ever) or a folder
// under a sound's name is refused without being read: a failed load, with
// its line. The test holds the pipe open for writing, so that no open of
// it can block.
TEST_F(WavCheckDevice, EntriesThatAreNoRegularFilesAreRefusedWithALine) {
  const std::string pipe = folder + "/Media/Sounds/pipe.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/Media/Sounds/folder.wav"));
  device.reset(new MvAlAudio());
  ASSERT_TRUE(device->Init());
  for (const char* name : {"Sounds\\pipe.wav", "Sounds\\folder.wav"}) {
    MvAudioID sound;
    EXPECT_FALSE(device->CreateAudio(MvStringT<char>(name), sound)) << name;
    EXPECT_EQ(sound.GetID(), 0) << name;
  }
  close(writer);
  const std::vector<std::string> lines = LogLines();
  for (const char* line : {"AUDIO: Media\\Sounds\\pipe.wav refused: not a regular file",
                           "AUDIO: Media\\Sounds\\folder.wav refused: not a regular file"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

}  // namespace
