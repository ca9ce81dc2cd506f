// Reads arbitrary bytes with the DDS reader alone. An accepted file has a
// size the device allows and exactly its texels; a refused one says why;
// the header of an accepted file alone, without pixel data, is refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/d3dx9_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d3dx::DecodedImage image;
  std::string why;
  const bool accepted = d3dx::DecodeDds(data, size, &image, &why);
  fuzz::Require(accepted == why.empty(), "a reason exactly for a refusal");
  if (!accepted) return 0;
  fuzz::Require(image.width >= 1 && image.width <= d3dx::kMaxImageSize && image.height >= 1 &&
                    image.height <= d3dx::kMaxImageSize,
                "a size the device allows");
  fuzz::Require(image.pixels.size() == size_t{image.width} * image.height, "one texel per pixel");
  bool translucent = false;
  for (uint32_t pixel : image.pixels) translucent = translucent || (pixel >> 24) != 255u;
  fuzz::Require(!translucent || image.hasAlpha, "translucent texels mark the image as having alpha");
  // The header alone is never enough.
  d3dx::DecodedImage cut;
  fuzz::Require(!d3dx::DecodeDds(data, 128, &cut, &why) || size == 128, "no image without pixel data");
  return 0;
}
