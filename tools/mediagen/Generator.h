// Writes every generated texture, font and sound below a media folder.
#pragma once

#include <cstddef>
#include <string>

namespace mediagen {

struct GenerateResult {
  bool ok = true;
  std::string error;     // what failed first, when not ok
  int textures = 0;
  int fonts = 0;         // sheets; each has a width file too
  int sounds = 0;
  size_t bytes = 0;      // total written
};

GenerateResult Generate(const std::string& mediaDir, const std::string& fontDir);

}  // namespace mediagen
