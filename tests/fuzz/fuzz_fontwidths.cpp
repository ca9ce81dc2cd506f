// Reads arbitrary bytes as a bitmap font's glyph-width file
// ("Fonts\fuzzBM.dat" beside the sheet "Fonts\fuzz.tga"). Whatever the
// file holds, the font ends with one width per cell, each within its cell.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string media = [] {
    const std::string folder = fuzz::Folder();
    mkdir((folder + "/Fonts").c_str(), 0700);
    std::atexit([] {
      std::remove((fuzz::Folder() + "/Fonts/fuzzBM.dat").c_str());
      std::remove((fuzz::Folder() + "/Fonts").c_str());
    });
    Engine().setMediaDir(MvStringT<char>(folder.c_str()));
    return folder;
  }();
  const std::string path = media + "/Fonts/fuzzBM.dat";
  FILE* file = std::fopen(path.c_str(), "wb");
  fuzz::Require(file && (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fclose(file) == 0,
                "the width file is written");

  MvFont font;
  font.SetName(MvStringT<char>("Fonts\\fuzz.tga"));
  const int cells = font.GetNumCharsWide() * font.GetNumCharsHigh();
  fuzz::Require(font.GetNumWidths() == cells, "one width per cell");
  for (int c = -1; c <= cells; ++c) {
    const float width = font.GetCharWidth(c);
    fuzz::Require(width >= 0.0f && width <= 1.0f, "a width within its cell");
    if (c < 0 || c == cells) fuzz::Require(width == 0.0f, "codes outside the table have no width");
  }
  return 0;
}
