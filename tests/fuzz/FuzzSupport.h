// Shared by the fuzz targets: every input is written to a file in a private
// temporary folder and read back through the real file classes, with the
// global log writing to /dev/null so that its formatting runs too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MvLogFile.h"

namespace fuzz {

// The private folder, made on first use and removed at exit.
inline const std::string& Folder() {
  static std::string folder;
  if (folder.empty()) {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/mvfuzzXXXXXX";
    if (!mkdtemp(&pattern[0])) {
      std::perror("mkdtemp");
      std::abort();
    }
    folder = pattern;
    std::atexit([] {
      for (const char* name : {"input", "first", "second"}) std::remove((folder + "/" + name).c_str());
      std::remove(folder.c_str());
    });
    // Binary mode: a plain stream, kept open for the whole run.
    GLog.Open("/dev/null", 0x1001010);
  }
  return folder;
}

// The path of a file named name in the private folder.
inline std::string PathOf(const char* name) { return Folder() + "/" + name; }

// Writes the bytes to the file "input" and returns its path.
inline std::string WriteInput(const uint8_t* data, size_t size) {
  const std::string path = PathOf("input");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

// The whole content of a file; aborts when it cannot be read.
inline std::string ReadWhole(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::perror(path.c_str());
    std::abort();
  }
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, got);
  std::fclose(file);
  return bytes;
}

// Ends the run as a finding when a property of the code under test fails.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
