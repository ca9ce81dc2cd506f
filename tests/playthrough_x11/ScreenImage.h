// A picture of the game, a window's pixels or a screenshot written by the
// host (an uncompressed 24- or 32-bit BMP file), as RGB pixels, with the few
// measures the play-through checks use: colour shares and mean brightness
// over rectangles, the difference of two rectangles and the text lines of a
// parchment dialog.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mvtest {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A rectangle in picture pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int CentreX() const { return (x0 + x1) / 2; }
  int CentreY() const { return (y0 + y1) / 2; }
};

class ScreenImage {
public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
    return Rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

  // The picture of a complete BMP file image; nothing when the bytes are
  // not one (or are cut short, as a file still being written is).
  static std::optional<ScreenImage> FromBmp(const std::vector<uint8_t>& bytes) {
    auto u16 = [&bytes](std::size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    if (u32(2) != bytes.size()) return std::nullopt;
    const uint32_t offset = u32(10);
    const int32_t width = static_cast<int32_t>(u32(18));
    const int32_t signedHeight = static_cast<int32_t>(u32(22));
    const uint32_t bits = u16(28);
    const uint32_t compression = u32(30);
    if (width <= 0 || signedHeight == 0 || (bits != 24 && bits != 32) || compression != 0) return std::nullopt;
    const bool bottomUp = signedHeight > 0;
    const int height = bottomUp ? signedHeight : -signedHeight;
    const std::size_t bytesPerPixel = bits / 8;
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    if (offset + stride * static_cast<std::size_t>(height) > bytes.size()) return std::nullopt;

    ScreenImage image;
    image.width_ = width;
    image.height_ = height;
    image.pixels_.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const std::size_t row = offset + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
      for (int x = 0; x < width; ++x) {
        const std::size_t from = row + static_cast<std::size_t>(x) * bytesPerPixel;
        const std::size_t to = (static_cast<std::size_t>(y) * width + x) * 3;
        image.pixels_[to] = bytes[from + 2];
        image.pixels_[to + 1] = bytes[from + 1];
        image.pixels_[to + 2] = bytes[from];
      }
    }
    return image;
  }

  // A picture of width x height pixels given as red, green, blue bytes,
  // top row first.
  static ScreenImage FromRgb(int width, int height, std::vector<uint8_t> rgb) {
    ScreenImage image;
    image.width_ = width;
    image.height_ = height;
    image.pixels_ = std::move(rgb);
    image.pixels_.resize(static_cast<std::size_t>(width) * height * 3);
    return image;
  }

  // The picture as a 24-bit bottom-up BMP file image, as the game writes
  // its own screenshots.
  std::vector<uint8_t> ToBmp() const {
    const std::size_t stride = (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3};
    const std::size_t size = 54 + stride * static_cast<std::size_t>(height_);
    std::vector<uint8_t> out(size, 0);
    auto put32 = [&out](std::size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width_));
    put32(22, static_cast<uint32_t>(height_));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < height_; ++y) {
      const std::size_t row = 54 + stride * static_cast<std::size_t>(height_ - 1 - y);
      for (int x = 0; x < width_; ++x) {
        const Rgb c = At(x, y);
        out[row + x * 3] = static_cast<uint8_t>(c.b);
        out[row + x * 3 + 1] = static_cast<uint8_t>(c.g);
        out[row + x * 3 + 2] = static_cast<uint8_t>(c.r);
      }
    }
    return out;
  }

  static std::optional<ScreenImage> FromBmpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBmp(bytes);
  }

  // The rectangle given in fractions of the picture's width and height.
  PixelRect Part(double x0, double y0, double x1, double y1) const {
    return PixelRect{static_cast<int>(x0 * width_), static_cast<int>(y0 * height_), static_cast<int>(x1 * width_),
                     static_cast<int>(y1 * height_)};
  }

  // The picture's part inside the rectangle.
  ScreenImage Cropped(PixelRect r) const {
    r = Clip(r);
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(r.x1 - r.x0) * (r.y1 - r.y0) * 3);
    for (int y = r.y0; y < r.y1; ++y) {
      const auto row = pixels_.begin() + (static_cast<std::ptrdiff_t>(y) * width_ + r.x0) * 3;
      rgb.insert(rgb.end(), row, row + static_cast<std::ptrdiff_t>(r.x1 - r.x0) * 3);
    }
    return FromRgb(r.x1 - r.x0, r.y1 - r.y0, std::move(rgb));
  }

  // The part of a rectangle inside the picture.
  PixelRect Clip(PixelRect r) const {
    r.x0 = Clamp(r.x0, 0, width_);
    r.x1 = Clamp(r.x1, r.x0, width_);
    r.y0 = Clamp(r.y0, 0, height_);
    r.y1 = Clamp(r.y1, r.y0, height_);
    return r;
  }

  // The share (0..1) of a rectangle's pixels that pass a colour test.
  double Share(PixelRect r, const std::function<bool(const Rgb&)>& test) const {
    r = Clip(r);
    const long total = static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
    if (total == 0) return 0.0;
    long passed = 0;
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) passed += test(At(x, y)) ? 1 : 0;
    }
    return static_cast<double>(passed) / static_cast<double>(total);
  }

  // The mean of (r + g + b) / 3 over a rectangle; 0 for an empty one.
  double MeanBrightness(PixelRect r) const {
    r = Clip(r);
    const long total = static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
    if (total == 0) return 0.0;
    double sum = 0.0;
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        const Rgb c = At(x, y);
        sum += (c.r + c.g + c.b) / 3.0;
      }
    }
    return sum / static_cast<double>(total);
  }

  // The mean per-channel difference between a rectangle of this picture
  // and one of the same size at (x, y) in another; -1 when either leaves
  // its picture.
  double MeanDifference(PixelRect r, const ScreenImage& other, int x, int y) const {
    const int w = r.x1 - r.x0;
    const int h = r.y1 - r.y0;
    if (w <= 0 || h <= 0 || Clip(r).x1 - Clip(r).x0 != w || Clip(r).y1 - Clip(r).y0 != h) return -1.0;
    if (x < 0 || y < 0 || x + w > other.width_ || y + h > other.height_) return -1.0;
    double sum = 0.0;
    for (int dy = 0; dy < h; ++dy) {
      for (int dx = 0; dx < w; ++dx) {
        const Rgb a = At(r.x0 + dx, r.y0 + dy);
        const Rgb b = other.At(x + dx, y + dy);
        sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    }
    return sum / (3.0 * w * h);
  }

  // The text lines written on the parchment found inside area, top to
  // bottom, each as the box of its ink. The parchment is the longest run
  // of rows that are mostly parchment-coloured (or written on) across the
  // area's middle half; its rods and edges, and dark rows reaching across
  // the whole sheet, are left out.
  std::vector<PixelRect> ParchmentLines(PixelRect area) const {
    area = Clip(area);
    const int quarter = (area.x1 - area.x0) / 4;
    int bestStart = 0, bestEnd = 0, start = -1;
    for (int y = area.y0; y <= area.y1; ++y) {
      // Writing across the row takes its share of the paper.
      const PixelRect row{area.x0 + quarter, y, area.x1 - quarter, y + 1};
      const double paper = y < area.y1 ? Share(row, IsParchment) : 0.0;
      const bool parchmentRow = paper > 0.5 || (paper > 0.3 && paper + Share(row, IsInk) > 0.6);
      if (parchmentRow && start < 0) start = y;
      if (!parchmentRow && start >= 0) {
        if (y - start > bestEnd - bestStart) {
          bestStart = start;
          bestEnd = y;
        }
        start = -1;
      }
    }
    std::vector<PixelRect> lines;
    if (bestEnd - bestStart < 20) return lines;
    // The sheet's sides, a little inside: its widest row of parchment from
    // the middle out (a row with writing on it stops short).
    const int centre = (area.x0 + area.x1) / 2;
    int left = centre, right = centre;
    for (int y = bestStart; y < bestEnd; ++y) {
      int l = centre, r = centre;
      while (l > area.x0 && IsParchment(At(l - 1, y))) --l;
      while (r < area.x1 && IsParchment(At(r, y))) ++r;
      if (r - l > right - left) {
        left = l;
        right = r;
      }
    }
    left += 6;
    right -= 6;

    std::optional<PixelRect> line;
    int gap = 0;
    for (int y = bestStart + 3; y < bestEnd - 3; ++y) {
      int inkCount = 0, inkLeft = right, inkRight = left;
      for (int x = left; x < right; ++x) {
        if (!IsInk(At(x, y))) continue;
        ++inkCount;
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x + 1);
      }
      if (inkCount >= 2) {
        if (!line) line = PixelRect{inkLeft, y, inkRight, y + 1};
        line->x0 = std::min(line->x0, inkLeft);
        line->x1 = std::max(line->x1, inkRight);
        line->y1 = y + 1;
        gap = 0;
      } else if (line && ++gap > 3) {
        if (line->y1 - line->y0 >= 6) lines.push_back(*line);
        line.reset();
      }
    }
    if (line && line->y1 - line->y0 >= 6) lines.push_back(*line);
    // Dark from one side of the sheet to the other is its shaded or curled
    // edge, not writing.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const PixelRect& l) { return l.x1 - l.x0 > (right - left) * 9 / 10; }),
                lines.end());
    return lines;
  }

  // ---- Colour classes of the game's pictures ----
  // The light, warm paper of scrolls and dialogs.
  static bool IsParchment(const Rgb& c) { return c.r > 180 && c.g > 150 && c.b > 90 && c.r >= c.g && c.g >= c.b; }
  // The dark writing on it.
  static bool IsInk(const Rgb& c) { return c.r + c.g + c.b < 250 && c.r < 120 && c.g < 110 && c.b < 100; }
  // The brown wood of the menu buttons.
  static bool IsWood(const Rgb& c) { return c.r >= 50 && c.r > c.b + 25 && c.g > c.b; }
  // Golden lettering.
  static bool IsGold(const Rgb& c) { return c.r > 150 && c.g > 110 && c.b < 110 && c.r > c.b + 60; }
  // The bright green of a full gauge.
  static bool IsGaugeGreen(const Rgb& c) { return c.g > 150 && c.r < 120 && c.b < 120; }
  // Nearly black.
  static bool IsDark(const Rgb& c) { return c.r + c.g + c.b < 60; }

private:
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace mvtest
