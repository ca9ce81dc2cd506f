/*
 * Wraps FreeType behind TextFace. Impl owns the library and face, remembers the current pixel
 * size, renders one glyph at a time and blends its coverage bitmap into a Canvas. Measure, Draw
 * and DrawCentred draw labels, treating each byte of the string as a code point. RenderFontSheet,
 * a friend, reuses Impl to fill the 16 x 16 sheet and record each code's advance. Every entry
 * point calls SetSize first, because the face holds one size at a time.
 */
#include "tools/mediagen/Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "tools/mediagen/ImageFiles.h"

namespace mediagen {

struct TextFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int size = 0;

  // Skips the FreeType call when the size is unchanged; size starts at 0, so the first request
  // always sets it.
  void SetSize(int px) {
    if (px != size) {
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
      size = px;
    }
  }
  // Renders one code point; false when the font has no glyph for it.
  bool Render(uint32_t code) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
  }
  // Blends the rendered glyph with its origin at (x, y), clipped to the
  // rectangle [cx0, cx1) x [cy0, cy1).
  void Blit(Canvas* canvas, int x, int y, Rgba colour, int cx0, int cy0, int cx1, int cy1) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = x + face->glyph->bitmap_left, top = y - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
        if (px < cx0 || py < cy0 || px >= cx1 || py >= cy1) continue;
        // pitch is the byte length of one bitmap row, so rows are addressed through it rather than
        // through width.
        const uint8_t value = bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(col)];
        if (value) canvas->Blend(px, py, colour, value / 255.0f);
      }
    }
  }
};

// On failure the pointer is left or reset to null, so the destructor releases only what was
// created and Valid() reports false.
TextFace::TextFace(const std::string& path) : impl_(new Impl) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    impl_->library = nullptr;
    return;
  }
  if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0) impl_->face = nullptr;
}

TextFace::~TextFace() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool TextFace::Valid() const { return impl_->face != nullptr; }

// Sums the advances, which FreeType gives in 1/64 pixel, hence the division. A code without a
// glyph loads index 0 and adds that glyph's advance, and a load failure adds nothing.
float TextFace::Measure(const std::string& text, int px) {
  if (!Valid()) return 0;
  impl_->SetSize(px);
  float advance = 0;
  for (unsigned char c : text) {
    const FT_UInt index = FT_Get_Char_Index(impl_->face, c);
    if (FT_Load_Glyph(impl_->face, index, FT_LOAD_DEFAULT) == 0)
      advance += impl_->face->glyph->advance.x / 64.0f;
  }
  return advance;
}

// Each glyph is placed at the pen rounded to a whole pixel, but the pen advances by the fractional
// amount, so rounding error does not build up. Glyphs are clipped to the whole canvas.
float TextFace::Draw(Canvas* canvas, const std::string& text, float x, float y, int px, Rgba colour) {
  if (!Valid()) return 0;
  impl_->SetSize(px);
  float pen = x;
  for (unsigned char c : text) {
    if (!impl_->Render(c)) continue;
    impl_->Blit(canvas, static_cast<int>(std::lround(pen)), static_cast<int>(std::lround(y)), colour, 0, 0,
                canvas->Width(), canvas->Height());
    pen += impl_->face->glyph->advance.x / 64.0f;
  }
  return pen - x;
}

void TextFace::DrawCentred(Canvas* canvas, const std::string& text, float cx, float cy, int px,
                           float maxWidth, Rgba colour, Rgba shadow) {
  if (!Valid()) return;
  while (px > 6 && Measure(text, px) > maxWidth) --px;
  const float width = Measure(text, px);
  // The capital height is taken as 0.72 of the pixel size; putting the baseline half of it below
  // cy centres capitals on cy.
  const float capHeight = px * 0.72f;
  const float x = cx - width / 2, y = cy + capHeight / 2;
  // The shadow offset grows with size but is at least one pixel; 32 px gives 2.
  const float offset = std::max(1.0f, px / 16.0f);
  if (shadow.a > 0) Draw(canvas, text, x + offset, y + offset, px, shadow);
  Draw(canvas, text, x, y, px, colour);
}

std::vector<uint16_t> RenderFontSheet(TextFace& face, int pixelSize, Canvas* sheet) {
  std::vector<uint16_t> widths(kFontCells * kFontCells, 0);
  if (!face.Valid()) return widths;
  TextFace::Impl& impl = *face.impl_;
  impl.SetSize(pixelSize);
  // A common baseline low enough for capitals with accents, high enough
  // for descenders.
  const int baseline = static_cast<int>(std::lround(kFontCell * 0.78));
  for (uint32_t code = 0; code < widths.size(); ++code) {
    // Control codes of both halves of the code page draw nothing.
    if (code < 32 || (code >= 127 && code < 160)) continue;
    // The upper half holds the Latin-1 letters, which share their Unicode values.
    const FT_UInt index = FT_Get_Char_Index(impl.face, code);
    // Space is kept even when the font lacks it, so it still gets a width, taken from glyph 0.
    if (index == 0 && code != 32) continue;
    if (FT_Load_Glyph(impl.face, index, FT_LOAD_DEFAULT) != 0) continue;
    // The advance is capped at the cell width, so no width exceeds 64.
    const float advance = std::min<float>(kFontCell, impl.face->glyph->advance.x / 64.0f);
    widths[code] = static_cast<uint16_t>(std::lround(advance));
    // Space, and any glyph that fails to render, keeps its width but draws nothing.
    if (code == 32 || FT_Render_Glyph(impl.face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const int cellX = static_cast<int>(code % kFontCells) * kFontCell;
    const int cellY = static_cast<int>(code / kFontCells) * kFontCell;
    // Centres the advance box in the cell: an advance of 40 puts the origin 12 pixels in. Ink
    // outside the cell is clipped by the rectangle passed to Blit.
    const int originX = cellX + (kFontCell - widths[code]) / 2;
    impl.Blit(sheet, originX, cellY + baseline, Rgba{1, 1, 1, 1}, cellX, cellY, cellX + kFontCell,
              cellY + kFontCell);
  }
  return widths;
}

std::vector<uint8_t> EncodeWidths(const std::vector<uint16_t>& widths) {
  std::vector<uint8_t> out;
  for (uint16_t w : widths) Put16(&out, w);
  return out;
}

}  // namespace mediagen
