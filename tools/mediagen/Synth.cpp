/*
 * Renders mono sounds at kSampleRate as float samples and writes them out as WAV bytes. Tone,
 * Pluck and Noise each mix one voice into a Sound's buffer through Add, which wraps sample
 * positions for a looping sound and drops them otherwise. A caller can then call Soften, Normalise
 * and FadeOut; Compose does all three, in that order, after laying out bass, pad, arpeggio and
 * drum bar by bar. EncodeWav is the last step: it clamps each float sample and stores it as a
 * 16-bit PCM value behind a RIFF header.
 */
#include "tools/mediagen/Synth.h"

#include <algorithm>
#include <cmath>

#include "tools/mediagen/Canvas.h"
#include "tools/mediagen/ImageFiles.h"

namespace mediagen {

namespace {

constexpr float kPi = 3.14159265358979f;

float Oscillate(Wave wave, float phase) {
  // Only the fractional part of the phase matters, so an accumulated phase of 2.3 plays the same
  // point of the cycle as 0.3. Triangle runs from -1 at p = 0 up to 1 at p = 0.5 and back down;
  // Square stays at ±0.6 and Saw spans ±0.7.
  const float p = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine: return std::sin(2 * kPi * p);
    case Wave::Triangle: return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
    case Wave::Square: return p < 0.5f ? 0.6f : -0.6f;
    case Wave::Saw: return (2 * p - 1) * 0.7f;
  }
  return 0;
}

}  // namespace

Sound::Sound(float seconds, bool loops)
    : samples_(static_cast<size_t>(std::lround(seconds * kSampleRate)), 0.0f), loops_(loops) {}

void Sound::Add(long index, float v) {
  const long n = static_cast<long>(samples_.size());
  if (n == 0) return;
  // The double modulo also maps negative indexes into range: with n = 100, index -3 gives ((-3 %
  // 100) + 100) % 100 = 97. A sound that does not loop simply loses any sample that falls outside
  // the buffer.
  if (loops_) index = ((index % n) + n) % n;
  if (index >= 0 && index < n) samples_[static_cast<size_t>(index)] += v;
}

// The frequency glides exponentially as f0·(f1/f0)^k, so 140 → 55 Hz is about 87.7 Hz halfway
// through. Vibrato is a 5.5 Hz wobble whose depth is a fraction of the frequency. The attack and
// release envelopes are both straight ramps.
void Sound::Tone(float start, float duration, float f0, float f1, Wave wave, float amp, float attack,
                 float release, float vibrato) {
  const long first = std::lround(start * kSampleRate);
  const long count = std::lround(duration * kSampleRate);
  // The phase is built up sample by sample rather than computed as freq·t. This keeps the waveform
  // continuous while the frequency glides or wobbles.
  float phase = 0;
  for (long i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float k = static_cast<float>(i) / static_cast<float>(count);
    float freq = f0 * std::pow(f1 / f0, k);
    if (vibrato > 0) freq *= 1 + vibrato * std::sin(2 * kPi * 5.5f * t);
    phase += freq / kSampleRate;
    float env = 1;
    if (t < attack) env = t / attack;
    const float left = duration - t;
    if (left < release) env *= left / release;
    Add(first + i, Oscillate(wave, phase) * amp * env);
  }
}

// The frequency is fixed here, so the phase is simply freq·t. The envelope is exp(-decay·t), which
// with decay 4 falls to about 0.135 after 0.5 s. It also has a 3 ms linear onset and a 20 ms
// linear fade at the end, so the note never stops abruptly.
void Sound::Pluck(float start, float duration, float freq, Wave wave, float amp, float decay) {
  const long first = std::lround(start * kSampleRate);
  const long count = std::lround(duration * kSampleRate);
  for (long i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    float env = std::exp(-decay * t) * std::min(1.0f, t / 0.003f);
    const float left = duration - t;
    if (left < 0.02f) env *= left / 0.02f;
    Add(first + i, Oscillate(wave, freq * t) * amp * env);
  }
}

// Each white-noise sample comes from hashing its index together with seed, so the same seed always
// gives the same noise. A one-pole low-pass filter smooths it, using alpha = 1 −
// exp(−2π·cutoff/22050); a 2500 Hz cutoff gives alpha ≈ 0.51. The cutoff moves linearly from
// cutoff0 to cutoff1.
void Sound::Noise(float start, float duration, float amp, float cutoff0, float cutoff1, float attack,
                  float release, uint32_t seed) {
  const long first = std::lround(start * kSampleRate);
  const long count = std::lround(duration * kSampleRate);
  float state = 0;
  for (long i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float k = static_cast<float>(i) / static_cast<float>(count);
    const float cutoff = cutoff0 + (cutoff1 - cutoff0) * k;
    const float alpha = 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
    const float white = HashUnit(static_cast<uint32_t>(i), seed, 77) * 2 - 1;
    state += alpha * (white - state);
    float env = 1;
    if (t < attack) env = t / attack;
    const float left = duration - t;
    if (left < release) env *= left / release;
    Add(first + i, state * amp * env);
  }
}

void Sound::FadeOut(float seconds) {
  // The fade is capped at the buffer's length. The last sample is multiplied by 0 and the i-th
  // sample from the end by i/count. The cast truncates, so 0.75 s gives 16537 samples.
  const size_t count = std::min(samples_.size(), static_cast<size_t>(seconds * kSampleRate));
  for (size_t i = 0; i < count; ++i) samples_[samples_.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(count);
}

void Sound::Normalise(float peak) {
  float loudest = 0;
  for (float s : samples_) loudest = std::max(loudest, std::fabs(s));
  // A silent buffer is left as it is, which avoids dividing by zero.
  if (loudest <= 0) return;
  for (float& s : samples_) s *= peak / loudest;
}

void Sound::Soften(float cutoff) {
  const float alpha = 1 - std::exp(-2 * kPi * cutoff / kSampleRate);
  // A looping sound starts the filter from its last sample, so the first samples blend on from the
  // loop seam instead of rising from zero.
  float state = loops_ && !samples_.empty() ? samples_.back() : 0.0f;
  for (float& s : samples_) {
    state += alpha * (s - state);
    s = state;
  }
}

// Twelve semitones double the frequency: NoteHz(12) = 880, NoteHz(-12) = 220 and NoteHz(3) ≈
// 523.25.
float NoteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

Sound Compose(const MusicStyle& style) {
  // Every bar has four beats. At 96 bpm a beat lasts 0.625 s and a bar 2.5 s, so four bars make a
  // 10 s sound.
  const float beat = 60.0f / static_cast<float>(style.bpm);
  const float bar = beat * 4;
  Sound music(bar * static_cast<float>(style.bars), style.loops);
  for (int b = 0; b < style.bars; ++b) {
    // The chords cycle by bar index, so chords must not be empty and minor needs an entry at every
    // index chords has. For example, with root -14 and chord 8 the chord root is -6 and the bass
    // plays at -18.
    const size_t c = static_cast<size_t>(b) % style.chords.size();
    const int chordRoot = style.root + style.chords[c];
    // The chord tones are the root, a minor (3) or major (4) third, the fifth (7) and the octave
    // (12). The pad plays only the first three.
    const int third = style.minor[c] ? 3 : 4;
    const int tones[4] = {0, third, 7, 12};
    const float start = bar * static_cast<float>(b);
    // Bass: root on beats one and three.
    for (int k = 0; k < 2; ++k)
      music.Tone(start + k * 2 * beat, beat * 1.8f, NoteHz(chordRoot - 12), NoteHz(chordRoot - 12),
                 Wave::Triangle, 0.35f, 0.01f, 0.3f);
    // Pad: the chord held for the bar with slow edges.
    for (int k = 0; k < 3; ++k)
      music.Tone(start, bar, NoteHz(chordRoot + tones[k]), NoteHz(chordRoot + tones[k]), Wave::Sine, 0.12f,
                 bar * 0.3f, bar * 0.3f, 0.003f);
    // Arpeggio in eighths, its pattern varied per bar.
    for (int k = 0; k < 8; ++k) {
      // The hash of bar, step and seed picks one of the four chord tones, so a given seed always
      // repeats the same pattern. Steps 3 and 7 are raised one extra octave.
      const uint32_t pick = Hash(static_cast<uint32_t>(b), static_cast<uint32_t>(k), style.seed) % 4;
      const int octave = (k % 4 == 3) ? 12 : 0;
      music.Pluck(start + k * beat / 2, beat * 1.5f, NoteHz(chordRoot + 12 + tones[pick] + octave), style.lead,
                  0.18f, style.arpDecay);
    }
    if (style.drum) {
      for (int k = 0; k < 4; ++k) {
        // A kick, a sine falling from 110 to 45 Hz, plays on every beat and is louder on beats one
        // and three (0.45 against 0.25). Beats two and four also get a noise hit seeded with seed
        // + k.
        music.Tone(start + k * beat, 0.18f, 110, 45, Wave::Sine, k % 2 ? 0.25f : 0.45f, 0.002f, 0.12f);
        if (k % 2) music.Noise(start + k * beat, 0.1f, 0.25f, 4000, 2500, 0.001f, 0.08f, style.seed + k);
      }
    }
  }
  // Softening comes first so that Normalise scales the filtered peak. The fade comes last so that
  // normalising cannot undo it. For a looping tune, notes running past the end have already
  // wrapped to its start through Add.
  music.Soften(6000);
  music.Normalise(0.6f);
  if (!style.loops) music.FadeOut(0.75f);
  return music;
}

// The result is the 44-byte RIFF header followed by 2 bytes per sample. The RIFF size field counts
// the 36 header bytes after it plus the data, and 22050 samples of 2 bytes each give 44100 bytes
// per second.
std::vector<uint8_t> EncodeWav(const Sound& sound) {
  const uint32_t channels = 1, bits = 16;
  const uint32_t blockAlign = channels * bits / 8;
  const uint32_t dataBytes = static_cast<uint32_t>(sound.Samples().size()) * blockAlign;
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(&out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(&out, 16);                                  // format chunk size
  Put16(&out, 1);                                   // PCM
  Put16(&out, static_cast<uint16_t>(channels));
  Put32(&out, kSampleRate);
  Put32(&out, kSampleRate * blockAlign);            // bytes per second
  Put16(&out, static_cast<uint16_t>(blockAlign));
  Put16(&out, static_cast<uint16_t>(bits));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(&out, dataBytes);
  for (float s : sound.Samples()) {
    // Samples are clamped to [-1, 1], so -1 maps to -32767. The signed value goes through int16_t
    // to uint16_t, which keeps its two's-complement bit pattern.
    const float clamped = std::max(-1.0f, std::min(1.0f, s));
    Put16(&out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f))));
  }
  return out;
}

}  // namespace mediagen
