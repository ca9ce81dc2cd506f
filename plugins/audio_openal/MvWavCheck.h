// Sound files come from the media folder and from mods, and freealut takes
// a WAV header at its word (it allocates the size a data chunk declares
// before reading it). Every file is therefore checked before it reaches
// freealut: a RIFF WAVE file whose RIFF chunk and whose chunks up to and
// including the data chunk lie within the file, with PCM samples of 8 or 16
// bits in 1 or 2 channels. Anything else is a failed load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when the bytes form a WAV file as above; otherwise false and, when
// why is given, a short reason.
bool MvCheckWavData(const uint8_t* data, size_t size, std::string* why = nullptr);

// Reads the file at hostPath and checks it; anything but a regular file is
// refused without being opened. A refusal writes the log line
// "AUDIO: <name> refused: <reason>" (name as the game gave it).
bool MvCheckWavFile(const char* hostPath, const char* name);
