// mediagen MEDIA_DIR [FONT_DIR]: writes the generated default media into
// MEDIA_DIR, drawing words with the DejaVu fonts of FONT_DIR.
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/mediagen/Generator.h"
#include "tools/mediagen/MediaList.h"

// Checks that a media directory was given, otherwise prints usage and exits with 2, and takes the
// font directory from the second argument or mediagen::DefaultFontDir(), appending a slash unless
// it already ends in one or is empty. Times mediagen::Generate with a steady clock, then prints
// its error and exits with 1, or prints its counts, byte total and seconds and exits with 0.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MEDIA_DIR [FONT_DIR]\n", argv[0]);
    return 2;
  }
  std::string fontDir = argc > 2 ? argv[2] : mediagen::DefaultFontDir();
  if (!fontDir.empty() && fontDir.back() != '/') fontDir += '/';
  const auto start = std::chrono::steady_clock::now();
  const mediagen::GenerateResult result = mediagen::Generate(argv[1], fontDir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.ok) {
    std::fprintf(stderr, "mediagen: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("mediagen: %d textures, %d fonts, %d sounds, %zu bytes in %.2f s\n", result.textures, result.fonts,
              result.sounds, result.bytes, seconds);
  return 0;
}
