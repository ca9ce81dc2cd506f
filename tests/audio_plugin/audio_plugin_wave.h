// RIFF WAVE files for the audio plug-in tests: writing tones and broken
// files, and reading back what OpenAL's file-writing output produced.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace audiotest {

inline void PutLe16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

inline void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xffff);
  PutLe16(out, v >> 16);
}

// A mono 16-bit PCM RIFF WAVE file of a sine tone. declaredDataBytes, when
// not 0, replaces the data chunk's size in the header (a cut-short file
// declares more than it holds).
inline std::string ToneWave(double frequency, double seconds, int rate = 22050, double amplitude = 0.5,
                            uint32_t declaredDataBytes = 0) {
  const int count = static_cast<int>(seconds * rate);
  std::string data;
  for (int i = 0; i < count; ++i) {
    const double value = amplitude * 32767.0 * std::sin(2.0 * 3.14159265358979 * frequency * i / rate);
    PutLe16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))));
  }
  std::string file = "RIFF";
  PutLe32(file, static_cast<uint32_t>(36 + data.size()));
  file += "WAVEfmt ";
  PutLe32(file, 16);
  PutLe16(file, 1);  // PCM
  PutLe16(file, 1);  // mono
  PutLe32(file, static_cast<uint32_t>(rate));
  PutLe32(file, static_cast<uint32_t>(rate * 2));
  PutLe16(file, 2);
  PutLe16(file, 16);
  file += "data";
  PutLe32(file, declaredDataBytes != 0 ? declaredDataBytes : static_cast<uint32_t>(data.size()));
  return file + data;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// The first channel of a PCM 16-bit or float 32-bit WAVE file as samples in
// [-1, 1]; empty when the file is not such a file.
struct DecodedWave {
  int rate = 0;
  std::vector<float> samples;
};

inline DecodedWave DecodeFirstChannel(const std::string& bytes) {
  DecodedWave wave;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wave;
  int channels = 0;
  int bits = 0;
  uint32_t tag = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = Le(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      tag = Le(bytes, body, 2);
      channels = static_cast<int>(Le(bytes, body + 2, 2));
      wave.rate = static_cast<int>(Le(bytes, body + 4, 4));
      bits = static_cast<int>(Le(bytes, body + 14, 2));
      // WAVE_FORMAT_EXTENSIBLE: the sample kind is the sub-format's first word.
      if (tag == 0xFFFE && size >= 40 && body + 26 <= bytes.size()) tag = Le(bytes, body + 24, 2);
    } else if (id == "data" && channels > 0) {
      const size_t end = std::min(bytes.size(), body + size);
      const size_t frame = static_cast<size_t>(channels * bits / 8);
      for (size_t p = body; frame > 0 && p + frame <= end; p += frame) {
        if (tag == 1 && bits == 16) {
          wave.samples.push_back(static_cast<int16_t>(Le(bytes, p, 2)) / 32768.0f);
        } else if (tag == 3 && bits == 32) {
          const uint32_t raw = Le(bytes, p, 4);
          float value = 0.0f;
          std::memcpy(&value, &raw, sizeof value);
          wave.samples.push_back(value);
        }
      }
      return wave;
    }
    at = body + size + (size & 1);
  }
  return wave;
}

}  // namespace audiotest
