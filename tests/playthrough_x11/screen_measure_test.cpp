// The screenshot reader and measures the play-through relies on, on small
// pictures made here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ScreenImage.h"

namespace {

using mvtest::PixelRect;
using mvtest::Rgb;
using mvtest::ScreenImage;

// A BMP file image of the picture given top row first, in the given row
// order and pixel width.
std::vector<uint8_t> Bmp(const std::vector<std::vector<Rgb>>& rows, int bits, bool bottomUp) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  const int stride = (width * bits / 8 + 3) & ~3;
  const uint32_t size = 54 + static_cast<uint32_t>(stride * height);
  std::vector<uint8_t> out(size, 0);
  auto put32 = [&out](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(bottomUp ? height : -height));
  out[26] = 1;
  out[28] = static_cast<uint8_t>(bits);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = 54 + static_cast<std::size_t>(stride) * (bottomUp ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * (bits / 8);
      out[at] = static_cast<uint8_t>(rows[y][x].b);
      out[at + 1] = static_cast<uint8_t>(rows[y][x].g);
      out[at + 2] = static_cast<uint8_t>(rows[y][x].r);
    }
  }
  return out;
}

TEST(ScreenImage, ReadsEveryLayoutTheSameAndRefusesIncompleteFiles) {
  // Three columns make a row stride with padding at 24 bits.
  const std::vector<std::vector<Rgb>> picture = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                                 {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
  const struct {
    int bits;
    bool bottomUp;
  } layouts[] = {{24, true}, {24, false}, {32, true}, {32, false}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(std::to_string(layout.bits) + (layout.bottomUp ? " bottom-up" : " top-down"));
    std::vector<uint8_t> bytes = Bmp(picture, layout.bits, layout.bottomUp);
    const std::optional<ScreenImage> image = ScreenImage::FromBmp(bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ(3, image->Width());
    ASSERT_EQ(2, image->Height());
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(picture[y][x].r, image->At(x, y).r);
        EXPECT_EQ(picture[y][x].g, image->At(x, y).g);
        EXPECT_EQ(picture[y][x].b, image->At(x, y).b);
      }
    }
    bytes.pop_back();  // a file still being written
    EXPECT_FALSE(ScreenImage::FromBmp(bytes));
  }
}

TEST(ScreenImage, MeasuresRectangles) {
  // Left half black, right half white, 8x4.
  std::vector<std::vector<Rgb>> rows(4, std::vector<Rgb>(8, Rgb{0, 0, 0}));
  for (auto& row : rows) {
    for (int x = 4; x < 8; ++x) row[x] = Rgb{255, 255, 255};
  }
  const std::optional<ScreenImage> image = ScreenImage::FromBmp(Bmp(rows, 24, true));
  ASSERT_TRUE(image);
  EXPECT_DOUBLE_EQ(0.5, image->Share(PixelRect{0, 0, 8, 4}, ScreenImage::IsDark));
  EXPECT_DOUBLE_EQ(1.0, image->Share(PixelRect{-5, -5, 4, 40}, ScreenImage::IsDark));  // clipped
  EXPECT_DOUBLE_EQ(255.0, image->MeanBrightness(PixelRect{4, 0, 8, 4}));
  EXPECT_DOUBLE_EQ(255.0, image->MeanDifference(PixelRect{0, 0, 4, 4}, *image, 4, 0));
  EXPECT_DOUBLE_EQ(-1.0, image->MeanDifference(PixelRect{0, 0, 4, 4}, *image, 6, 0));  // leaves the picture

}

TEST(ScreenImage, FindsTheTextLinesOfAParchment) {
  // A parchment sheet between dark rods, with ink lines of different
  // widths; the rods, the curled edges and the wall around are no lines.
  const Rgb wall{40, 40, 40};
  const Rgb paper{230, 210, 160};
  const Rgb ink{20, 15, 10};
  const int width = 120;
  std::vector<std::vector<Rgb>> rows(100, std::vector<Rgb>(width, wall));
  for (int y = 10; y < 90; ++y) {
    for (int x = 20; x < 100; ++x) rows[y][x] = (y < 14 || y >= 86) ? ink : paper;  // rods at the ends
  }
  // The first line's writing is dense (half of each row's middle is ink),
  // the second lies across the sheet's middle row.
  const struct {
    int y0, y1, x0, x1, step;
  } lines[] = {{24, 32, 30, 90, 2}, {44, 54, 60, 90, 3}, {62, 70, 70, 88, 3}};
  for (const auto& line : lines) {
    for (int y = line.y0; y < line.y1; ++y) {
      for (int x = line.x0; x < line.x1; x += line.step) rows[y][x] = ink;
    }
  }
  // The sheet's edges curl in above the lower rod: dark at both sides.
  for (int y = 76; y < 84; ++y) {
    for (int x : {27, 28, 91, 92}) rows[y][x] = ink;
  }
  const std::optional<ScreenImage> image = ScreenImage::FromBmp(Bmp(rows, 24, false));
  ASSERT_TRUE(image);
  const std::vector<PixelRect> found = image->ParchmentLines(PixelRect{0, 0, width, 100});
  ASSERT_EQ(3u, found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].y0, found[i].y0);
    EXPECT_EQ(lines[i].y1, found[i].y1);
    EXPECT_EQ(lines[i].x0, found[i].x0);
    EXPECT_GE(found[i].x1, lines[i].x1 - 3);
  }
}

}  // namespace
