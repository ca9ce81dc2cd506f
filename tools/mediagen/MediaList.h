// Every file the generator writes, by the name the game uses for it
// (relative to the media folder, backslashes as the game writes them),
// with its size and how it is made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/mediagen/Canvas.h"
#include "tools/mediagen/Glyphs.h"
#include "tools/mediagen/Synth.h"

namespace mediagen {

// The typefaces pictures write their words with.
struct Typefaces {
  explicit Typefaces(const std::string& fontDir);
  TextFace serifBold, serifItalic;
};

using DrawFn = std::function<void(Canvas&, Typefaces&)>;

struct TextureEntry {
  std::string name;
  int width;
  int height;
  DrawFn draw;
};

struct SoundEntry {
  std::string name;
  std::function<Sound()> make;
};

struct FontEntry {
  std::string sheet;     // the sheet texture; its width file is WidthFileName(sheet)
  std::string fontFile;  // file name below the font folder
  int pixelSize;
};

std::vector<TextureEntry> TextureList();
std::vector<SoundEntry> SoundList();
std::vector<FontEntry> FontList();

// Where the DejaVu fonts of the Debian package fonts-dejavu-core live.
const char* DefaultFontDir();

// The sheet name with its first ".tga" replaced by "BM.dat".
std::string WidthFileName(const std::string& sheet);

// The game's name with "\" turned into "/", for the local file system.
std::string LocalPath(const std::string& name);

// The list is put together from these, one per file.
void AddInterfaceTextures(std::vector<TextureEntry>* list);
void AddWorldTextures(std::vector<TextureEntry>* list);

}  // namespace mediagen
