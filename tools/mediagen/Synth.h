// Sound synthesis for the generated effects and music, and the RIFF WAVE
// writer (PCM, 16-bit). All sounds are mono: the game plays most of them at
// a position, which needs one channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

constexpr int kSampleRate = 22050;

enum class Wave { Sine, Triangle, Square, Saw };

class Sound {
public:
  explicit Sound(float seconds, bool loops = false);

  // A tone from start for duration seconds, its frequency gliding from f0
  // to f1, with linear attack and exponential-looking release.
  void Tone(float start, float duration, float f0, float f1, Wave wave, float amp, float attack = 0.005f,
            float release = 0.05f, float vibrato = 0);
  // A plucked note: sharp attack, exponential decay.
  void Pluck(float start, float duration, float freq, Wave wave, float amp, float decay);
  // Filtered noise: cutoff (Hz) of a one-pole low-pass, glides to cutoff1.
  void Noise(float start, float duration, float amp, float cutoff0, float cutoff1, float attack,
             float release, uint32_t seed);
  // Scales so the loudest sample reaches peak.
  void Normalise(float peak);
  // Linear fade to silence over the last seconds.
  void FadeOut(float seconds);
  // Low-pass over the whole sound.
  void Soften(float cutoff);

  const std::vector<float>& Samples() const { return samples_; }

private:
  void Add(long index, float v);
  std::vector<float> samples_;
  bool loops_;  // notes running past the end continue at the start
};

// Frequency of a note in semitones from A4 (440 Hz).
float NoteHz(int semitonesFromA4);

// A tune: chords of one bar each, played by bass, pad and an
// arpeggio, optionally with a drum; loops seamlessly when loops is set.
struct MusicStyle {
  int bpm = 90;
  int root = -12;                  // semitones from A4
  std::vector<int> chords;         // chord roots in semitones from root
  std::vector<bool> minor;         // one per chord
  int bars = 8;
  Wave lead = Wave::Triangle;
  bool drum = false;
  bool loops = true;
  float arpDecay = 6.0f;
  uint32_t seed = 1;
};
Sound Compose(const MusicStyle& style);

// RIFF WAVE, PCM 16-bit little-endian, one channel.
std::vector<uint8_t> EncodeWav(const Sound& sound);

}  // namespace mediagen
