// Reads arbitrary bytes as a TGA image. The reader must never read outside
// the loaded data, must accept exactly the images whose header and length
// allow it, and a valid image written back must give the same file bytes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MvTGAFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool Acceptable(const uint8_t* data, size_t size) {
  if (size < 18) return false;
  const _tgaheaderinfo header = MvTGAFile::DecodeHeader(data, static_cast<int64_t>(size));
  return header.idLength == 0 && header.imageType == 2 && header.bitsPerPixel == 24 && header.width >= 2 &&
         header.height >= 2 && 18 + 3ull * header.width * header.height <= size;
}

// Byte offset in the file of the pixel in column x, row y from the top.
size_t PixelAt(const MvTGAFile& image, unsigned int x, unsigned int y) {
  return 18 + 3 * (static_cast<size_t>(image.GetHeight() - 1 - y) * image.GetWidth() + x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::WriteInput(data, size);
  MvTGAFile image(input.c_str());
  const bool valid = image.Validate();
  fuzz::Require(valid == Acceptable(data, size), "exactly the acceptable images validate");

  const unsigned int width = image.GetWidth();
  const unsigned int height = image.GetHeight();
  const unsigned int outside[][2] = {{width, 0}, {0, height}, {width, height}, {UINT_MAX, UINT_MAX}, {0, UINT_MAX}};
  for (const auto& xy : outside) fuzz::Require(image.GetGreyScale(xy[0], xy[1]) == 0, "outside the image is 0");

  MvTGAFile copy(image);
  fuzz::Require(copy.Validate() == valid && copy.GetWidth() == width, "a copy holds the same image");

  if (!valid) {
    fuzz::Require(image.GetGreyScale(0, 0) == 0 && image.GetGreyScale(1, 1) == 0, "an invalid image is black");
    return 0;
  }

  // Writing the pixels back, top row first, reproduces the file up to the
  // end of its pixel data.
  MvTGAFile writer;
  writer.SetHeader(MvTGAFile::DecodeHeader(data, static_cast<int64_t>(size)));
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      const size_t at = PixelAt(image, x, y);
      const float grey = 0.11f * data[at] + 0.59f * data[at + 1] + 0.3f * data[at + 2];
      fuzz::Require(image.GetGreyScale(x, y) == static_cast<unsigned char>(grey), "grey of the stored pixel");
      fuzz::Require(copy.GetGreyScale(x, y) == image.GetGreyScale(x, y), "the copy reads the same");
      writer.AddRGB(data[at + 2], data[at + 1], data[at]);
    }
  }
  const std::string written = fuzz::PathOf("first");
  fuzz::Require(writer.Export(written.c_str()), "a full image exports");
  const size_t imageBytes = 18 + 3ull * width * height;
  fuzz::Require(fuzz::ReadWhole(written) == std::string(reinterpret_cast<const char*>(data), imageBytes),
                "the export gives the file back");

  // One pixel too many is refused.
  writer.AddRGB(1, 2, 3);
  fuzz::Require(!writer.Export(written.c_str()), "a wrong pixel count is refused");
  return 0;
}
