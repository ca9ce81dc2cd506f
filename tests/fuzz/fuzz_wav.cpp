// Reads arbitrary bytes with the WAV check of the audio plug-in. A refusal
// gives a reason; a file the check accepts is then loaded by freealut, the
// reader the check protects, which must not read or allocate more than the
// file holds.
#include <AL/alut.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "plugins/audio_openal/MvWavCheck.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const bool accepted = MvCheckWavData(data, size, &why);
  fuzz::Require(accepted == why.empty(), "a reason exactly for a refusal");
  const std::string path = fuzz::WriteInput(data, size);
  fuzz::Require(MvCheckWavFile(path.c_str(), "input") == accepted, "the file and the bytes agree");
  if (!accepted) return 0;

  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  ALenum format = 0;
  ALvoid* samples = nullptr;
  ALsizei bytes = 0, frequency = 0;
  ALboolean loop = AL_FALSE;
  alutLoadWAVFile(reinterpret_cast<ALbyte*>(name.data()), &format, &samples, &bytes, &frequency, &loop);
  if (samples) {
    fuzz::Require(bytes >= 0 && static_cast<size_t>(bytes) <= size, "no more samples than the file holds");
    alutUnloadWAV(format, samples, bytes, frequency);
  }
  return 0;
}
