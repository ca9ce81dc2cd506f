// Text through FreeType: labels drawn onto pictures, and the bitmap font
// sheets the engine draws its text with (16 x 16 cells of 64 pixels, white
// glyphs on transparent, one uint16 width per code in the width file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/mediagen/Canvas.h"

namespace mediagen {

class TextFace {
public:
  // Opens a font file; Valid() is false when FreeType cannot read it.
  explicit TextFace(const std::string& path);
  ~TextFace();
  TextFace(const TextFace&) = delete;
  TextFace& operator=(const TextFace&) = delete;

  bool Valid() const;
  // Advance width in pixels of text at pixel size px.
  float Measure(const std::string& text, int px);
  // Draws text with its baseline at y, starting at x; returns the advance.
  float Draw(Canvas* canvas, const std::string& text, float x, float y, int px, Rgba colour);
  // Draws text centred on (cx, cy) (the middle of the capital height),
  // shrinking the size until it fits maxWidth.
  void DrawCentred(Canvas* canvas, const std::string& text, float cx, float cy, int px,
                   float maxWidth, Rgba colour, Rgba shadow);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;

  friend std::vector<uint16_t> RenderFontSheet(TextFace&, int, Canvas*);
};

constexpr int kFontCells = 16;
constexpr int kFontCell = 64;

// Fills a 1024 x 1024 sheet: code c in column c % 16, row c / 16, its glyph
// centred horizontally in the cell on a common baseline. Returns the 256
// widths (the glyph's advance in pixels of the 64-pixel cell, at most 64);
// codes without a glyph (controls) get 0.
std::vector<uint16_t> RenderFontSheet(TextFace& face, int pixelSize, Canvas* sheet);

// The width file: 256 little-endian uint16 values, no header.
std::vector<uint8_t> EncodeWidths(const std::vector<uint16_t>& widths);

}  // namespace mediagen
