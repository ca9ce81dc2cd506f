// The staged default media: every name the game reads is there, every
// picture decodes to its size in the format its name says, the bitmap fonts
// have their width tables, and the sounds are mono 16-bit PCM WAVE files.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MvTGAFile.h"
#include "platform/d3d9/d3dx9_image.h"
#include "tools/mediagen/ImageFiles.h"
#include "tools/mediagen/MediaList.h"

namespace {

namespace fs = std::filesystem;

// Joins the staged media directory with mediagen::LocalPath of the game's backslash-separated
// name, so each test looks a name up exactly as it is spelled in the lists.
fs::path Staged(const std::string& name) { return fs::path(MV_STAGED_MEDIA_DIR) / mediagen::LocalPath(name); }

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector, which the
// decoders below then reject.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian reads of the stored header fields; Le32 builds on Le16, so bytes 01 02 03 04 give
// 0x04030201.
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// Text after the last dot; with no dot, find_last_of gives npos and npos + 1 wraps to 0, so the
// whole name comes back and fails every extension comparison.
std::string Extension(const std::string& name) { return name.substr(name.find_last_of('.') + 1); }

// Names the engine, the game and the front end read literally.
std::vector<std::string> FixedNames() {
  // Both case spellings of the prone mutator icon are listed, and each is checked as its own name.
  std::vector<std::string> names = {
      "Textures\\noshader.bmp", "Textures\\ui\\blackback.jpg", "Textures\\ui\\colourback.jpg", "Textures\\Grass.bmp",
      "Textures\\Sdirt2.bmp", "Textures\\ui\\morvane01.jpg", "Textures\\ui\\mainmenu.dds", "Textures\\ui\\titletext.tga",
      "Textures\\ui\\menus\\modsx.tga", "Textures\\ui\\pellmark01.bmp", "Textures\\ui\\pausedfront.tga",
      "Textures\\ui\\menus\\parchbox.tga", "Textures\\ui\\menus\\listboxselect.tga", "Textures\\ui\\menus\\listboxup.tga",
      "Textures\\ui\\menus\\listboxupover.tga", "Textures\\ui\\menus\\listboxdown.tga",
      "Textures\\ui\\menus\\listboxdownover.tga", "Textures\\ui\\menus\\savename.tga", "Textures\\ui\\menus\\dsplash.dds",
      "Textures\\ui\\menus\\bn.tga", "Textures\\ui\\menus\\bno.tga", "Textures\\ui\\menus\\scrollm.tga",
      "Textures\\ui\\menus\\scrollt.tga", "Textures\\ui\\menus\\scrollb.tga", "Textures\\ui\\cursors\\cursor01.tga",
      "Textures\\ui\\cursors\\curNoClick.tga", "Textures\\ui\\cursors\\curPickup.tga", "Textures\\ui\\cursors\\curSword.tga",
      "Textures\\ui\\hud\\playercell.tga", "Textures\\ui\\hud\\health.tga", "Textures\\ui\\hud\\statbar.tga",
      "Textures\\ui\\hud\\rank.tga", "Textures\\ui\\hud\\str.tga", "Textures\\ui\\hud\\tohit.tga", "Textures\\ui\\hud\\spd.tga",
      "Textures\\ui\\hud\\def.tga", "Textures\\ui\\hud\\lanterncell.tga", "Textures\\icons\\items\\oil.tga",
      "Textures\\ui\\hud\\statscell.tga", "Textures\\icons\\fist.tga", "Textures\\icons\\shrooms\\shrmSpeed.tga",
      "Textures\\ui\\mapEnemy.tga", "Textures\\ui\\invcellback.jpg", "Textures\\ui\\equippeditem.tga",
      "Textures\\ui\\equals.jpg", "Textures\\ui\\hud\\mapcell.tga", "Textures\\ui\\hud\\explored.tga",
      "Textures\\ui\\mapItem.tga", "Textures\\icons\\mutators\\MUTPoison.tga", "Textures\\icons\\mutators\\mutprone.tga",
      "Textures\\icons\\mutators\\MUTProne.tga", "Fonts\\fontVanilla.tga", "Fonts\\fontVanillaBM.dat",
      "Fonts\\fontScript.tga", "Fonts\\fontScriptBM.dat", "Sounds\\error.wav", "Sounds\\hit.wav", "Sounds\\killed.wav",
      "Sounds\\pickup.wav", "Sounds\\eat.wav", "Sounds\\click.wav", "Sounds\\miss.wav", "Sounds\\ooammo.wav",
      "Sounds\\levelup.wav", "Sounds\\mreveal.wav", "Sounds\\lstep.wav", "Sounds\\rstep.wav", "Sounds\\lhealth.wav",
      "Sounds\\loil.wav", "Sounds\\poisoned.wav", "Sounds\\unlock.wav", "Sounds\\testleft.wav", "Sounds\\testright.wav",
      "Sounds\\music\\splash.wav", "Sounds\\music\\loop03.wav", "Sounds\\music\\end2.wav"};
  // Every menu button has a plain picture and an "over" picture, 18 names in all.
  for (const char* button : {"play", "load", "options", "credits", "exit", "continue", "ok", "cancel", "save"}) {
    names.push_back(std::string("Textures\\ui\\menus\\") + button + ".tga");
    names.push_back(std::string("Textures\\ui\\menus\\") + button + "over.tga");
  }
  for (int i = 1; i <= 5; ++i) {
    names.push_back("Textures\\ui\\hud\\xppie0" + std::to_string(i) + ".tga");
    names.push_back("Textures\\ui\\hud\\lamp0" + std::to_string(i) + ".tga");
    names.push_back("Textures\\ui\\end\\" + std::to_string(i) + ".dds");
  }
  // Pads to two digits: hgauge01 to hgauge09, then hgauge10.
  for (int i = 1; i <= 10; ++i)
    names.push_back(std::string("Textures\\ui\\hud\\hgauge") + (i < 10 ? "0" : "") + std::to_string(i) + ".tga");
  return names;
}

// EXPECT rather than ASSERT, so one run reports every missing name, not just the first.
TEST(StagedMedia, EveryNameTheGameReadsExistsWithItsExactCase) {
  for (const std::string& name : FixedNames()) {
    EXPECT_TRUE(fs::is_regular_file(Staged(name))) << name;
  }
  for (const mediagen::TextureEntry& entry : mediagen::TextureList()) {
    EXPECT_TRUE(fs::is_regular_file(Staged(entry.name))) << entry.name;
  }
  for (const mediagen::SoundEntry& entry : mediagen::SoundList()) {
    EXPECT_TRUE(fs::is_regular_file(Staged(entry.name))) << entry.name;
  }
}

// Width, height and whether an alpha channel is stored, read by the decoder
// of the file's own format.
struct Header {
  bool ok = false;
  uint32_t width = 0, height = 0;
  bool alpha = false;
};

// A failed begin_read leaves ok false and the size zero; otherwise the picture is decoded in full
// into an RGBA buffer, so a truncated or corrupt body also shows up as ok false.
Header ReadPng(const std::vector<uint8_t>& bytes) {
  Header h;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return h;
  image.format = PNG_FORMAT_RGBA;
  // Sized after the format is set to RGBA, so the buffer holds four bytes per pixel; the zero
  // stride passed below lets libpng derive the row length from the width.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  h.ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  h.width = image.width;
  h.height = image.height;
  h.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  return h;
}

// libjpeg ends the process on a decoding error unless told otherwise: a
// broken file fails the check instead.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf back;
};

// Jumps back into ReadJpeg instead of returning, because libjpeg must not continue after
// error_exit.
void OnJpegError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->back, 1); }

Header ReadJpeg(const std::vector<uint8_t>& bytes) {
  Header h;
  jpeg_decompress_struct cinfo;
  JpegError error;
  // The error manager must be in place before jpeg_create_decompress, since creation can itself
  // raise an error.
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  // setjmp returns nonzero only when OnJpegError jumps back; the decompressor is then destroyed
  // and an all-false header is returned.
  if (setjmp(error.back)) {
    jpeg_destroy_decompress(&cinfo);
    return Header{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    jpeg_start_decompress(&cinfo);
    // One scanline buffer, reused for every row; reading every row is what makes errors in the
    // compressed data surface.
    std::vector<JSAMPLE> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    // Requiring three output components rejects greyscale JPEGs, so only colour pictures count as
    // ok.
    h.ok = cinfo.output_components == 3 && jpeg_finish_decompress(&cinfo);
    h.width = cinfo.output_width;
    h.height = cinfo.output_height;
  }
  jpeg_destroy_decompress(&cinfo);
  return h;
}

// 24-bit uncompressed bottom-up BMP: header fields and the pixel data size.
Header ReadBmp(const std::vector<uint8_t>& bytes) {
  Header h;
  // 54 bytes is the 14-byte file header plus the 40-byte info header that is checked below.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return h;
  const uint32_t offset = Le32(&bytes[10]), infoSize = Le32(&bytes[14]);
  const int32_t height = static_cast<int32_t>(Le32(&bytes[22]));
  h.width = Le32(&bytes[18]);
  h.height = static_cast<uint32_t>(height);
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  const uint32_t rowBytes = (h.width * 3 + 3) & ~3u;
  // The stored file size must match, there must be one plane, 24 bits, no compression, and a
  // positive height (bottom-up rows); the pixel data must end exactly at the end of the file, so
  // no trailing bytes are allowed.
  h.ok = Le32(&bytes[2]) == bytes.size() && infoSize == 40 && height > 0 && Le16(&bytes[26]) == 1 &&
         Le16(&bytes[28]) == 24 && Le32(&bytes[30]) == 0 && offset + size_t{rowBytes} * h.height == bytes.size();
  return h;
}

// Uncompressed 32-bit TGA read through the engine's own header reader.
Header ReadTga(const std::vector<uint8_t>& bytes) {
  Header h;
  const _tgaheaderinfo header = MvTGAFile::DecodeHeader(bytes.data(), static_cast<int64_t>(bytes.size()));
  h.width = header.width;
  h.height = header.height;
  // The low four bits of the image descriptor count the alpha bits per pixel; the alpha flag needs
  // exactly 8 of them in a 32-bit pixel.
  h.alpha = header.bitsPerPixel == 32 && (header.imageDescriptor & 0x0F) == 8;
  // Image type 2 is uncompressed true-colour; with no ID field and no colour map, the file must be
  // exactly the header plus four bytes per pixel, so a footer also fails the check.
  h.ok = header.idLength == 0 && header.colourMapType == 0 && header.imageType == 2 && header.bitsPerPixel == 32 &&
         (header.imageDescriptor & 0x20) == 0 &&  // rows bottom-up, as the engine writes and reads them
         bytes.size() == MvTGAFile::kHeaderSize + size_t{h.width} * h.height * 4;
  return h;
}

// Only the DDS decoder's success and size are used; alpha stays false, and the test checks alpha
// only for PNG and TGA.
Header ReadDds(const std::vector<uint8_t>& bytes) {
  Header h;
  d3dx::DecodedImage image;
  h.ok = d3dx::DecodeDds(bytes.data(), bytes.size(), &image);
  h.width = image.width;
  h.height = image.height;
  return h;
}

// The lowest row holding a visible pixel (shadows included), from the top.
uint32_t LowestVisibleRow(const d3dx::DecodedImage& image) {
  // Scans from the bottom row upward and returns the first row with alpha above 80; a picture with
  // no such pixel also yields 0.
  for (uint32_t y = image.height; y-- > 0;)
    for (uint32_t x = 0; x < image.width; ++x)
      if ((image.pixels[size_t{y} * image.width + x] >> 24) > 80) return y;
  return 0;
}

// Each texture is checked twice: by the decoder of its own format and by the game's loader, and
// the two must agree on the size.
TEST(StagedMedia, EveryPictureDecodesToItsSizeInTheFormatItsNameSays) {
  const std::vector<mediagen::TextureEntry> textures = mediagen::TextureList();
  // Guards against an empty or truncated texture list making the loop pass vacuously.
  ASSERT_GT(textures.size(), 200u);
  for (const mediagen::TextureEntry& entry : textures) {
    SCOPED_TRACE(entry.name);
    const std::vector<uint8_t> bytes = ReadAll(Staged(entry.name));
    const std::string ext = Extension(entry.name);
    Header h;
    if (ext == "png") h = ReadPng(bytes);
    else if (ext == "jpg") h = ReadJpeg(bytes);
    else if (ext == "bmp") h = ReadBmp(bytes);
    else if (ext == "tga") h = ReadTga(bytes);
    else if (ext == "dds") h = ReadDds(bytes);
    else ADD_FAILURE() << "unexpected extension";
    // ASSERT ends the whole test at the first picture that fails to decode, so later entries are
    // then left unchecked.
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, static_cast<uint32_t>(entry.width));
    EXPECT_EQ(h.height, static_cast<uint32_t>(entry.height));
    if (ext == "png" || ext == "tga") {
      EXPECT_TRUE(h.alpha);
    }

    // The game's own loader reads it too, with the same size.
    d3dx::DecodedImage image;
    ASSERT_TRUE(d3dx::DecodeImage(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.width, h.width);
    EXPECT_EQ(image.height, h.height);
    // Pictures drawn over the scene are cut out; billboards stand on their
    // bottom edge (the game puts the bottom of the picture on the floor).
    const bool cutOut = entry.name.find("\\cursors\\") != std::string::npos ||
                        entry.name.find("\\icons\\") != std::string::npos ||
                        entry.name.find("\\monsters\\") != std::string::npos ||
                        entry.name.find("\\player\\") != std::string::npos;
    if (cutOut) {
      EXPECT_TRUE(image.hasAlpha);
      // (The pointer's tip is its top-left corner: checked on its own below.)
      if (entry.name != "Textures\\ui\\cursors\\cursor01.tga") {
        // pixels[0] is the top-left pixel, because the loader's output is indexed from the top
        // row.
        EXPECT_EQ(image.pixels[0] >> 24, 0u) << "top-left corner is transparent";
      }
    }
    if (entry.name.find("\\monsters\\") != std::string::npos || entry.name.find("\\player\\") != std::string::npos) {
      // A billboard 64 pixels high must have ink on row 56 or lower, so its feet reach the bottom
      // eighth.
      EXPECT_GE(LowestVisibleRow(image), image.height * 7 / 8);
    }
  }
}

// Mean colour step across the picture's wrap-around seam (last row to
// first, or last column to first), and the largest such step between two
// neighbouring rows (columns) inside it: joints between stones make some.
void SeamAndInside(const d3dx::DecodedImage& image, bool vertical, double* seam, double* inside) {
  // Pixels are 32-bit with alpha in the top byte; step compares only the low three colour bytes
  // and averages their absolute differences.
  auto at = [&](uint32_t x, uint32_t y) { return image.pixels[size_t{y} * image.width + x]; };
  auto step = [](uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return sum / 3.0;
  };
  const uint32_t along = vertical ? image.width : image.height, across = vertical ? image.height : image.width;
  *inside = 0;
  // With vertical set, j runs over rows and each row is compared with the next one across the full
  // width; otherwise columns are compared down the height.
  for (uint32_t j = 0; j < across; ++j) {
    double sum = 0;
    // Only the last j wraps to 0, so the seam is set exactly once. For height 4, rows 0–1, 1–2 and
    // 2–3 feed inside, and row 3 against row 0 gives the seam. With a single row, the seam
    // compares the row with itself and is 0.
    const uint32_t next = (j + 1) % across;
    for (uint32_t i = 0; i < along; ++i) sum += vertical ? step(at(i, j), at(i, next)) : step(at(j, i), at(next, i));
    if (next == 0) *seam = sum / along;
    else *inside = std::max(*inside, sum / along);
  }
}

TEST(StagedMedia, WallsFloorsAndTheScrollMiddleTileWithoutSeams) {
  int checked = 0;
  for (const mediagen::TextureEntry& entry : mediagen::TextureList()) {
    const bool surface = entry.name.find("\\dungeon\\") != std::string::npos;
    if (!surface && entry.name != "Textures\\ui\\menus\\scrollm.tga") continue;
    SCOPED_TRACE(entry.name);
    const std::vector<uint8_t> bytes = ReadAll(Staged(entry.name));
    d3dx::DecodedImage image;
    ASSERT_TRUE(d3dx::DecodeImage(bytes.data(), bytes.size(), &image));
    for (bool vertical : {true, false}) {
      if (!vertical && !surface) continue;  // the scroll repeats downwards only
      double seam = 0, inside = 0;
      SeamAndInside(image, vertical, &seam, &inside);
      // The seam may exceed the roughest inner step by 20% plus 2 levels: with inside 10, a seam
      // up to 14 passes.
      EXPECT_LE(seam, 1.2 * inside + 2.0) << (vertical ? "top to bottom " : "left to right ") << seam << " " << inside;
    }
    ++checked;
  }
  // Pins the number of pictures matched, so a renamed dungeon texture or scroll tile cannot
  // silently drop out of the check.
  EXPECT_EQ(checked, 29);
}

TEST(StagedMedia, PointerTipIsTheTopLeftCorner) {
  const std::vector<uint8_t> bytes = ReadAll(Staged("Textures\\ui\\cursors\\cursor01.tga"));
  d3dx::DecodedImage image;
  ASSERT_TRUE(d3dx::DecodeImage(bytes.data(), bytes.size(), &image));
  // Pixel (2, 2), near the tip, must be nearly opaque, while the top-right and bottom-right
  // corners must be fully transparent.
  EXPECT_GT(image.pixels[size_t{2} * image.width + 2] >> 24, 200u);
  EXPECT_EQ(image.pixels[image.width - 1] >> 24, 0u);
  EXPECT_EQ(image.pixels[size_t{image.height - 1} * image.width + image.width - 1] >> 24, 0u);
}

// The sheet is a 16 by 16 grid of 64-pixel cells, with the character code in row-major order.
TEST(StagedMedia, FontSheetsHaveA256EntryWidthTableMatchingTheirGlyphs) {
  for (const mediagen::FontEntry& font : mediagen::FontList()) {
    SCOPED_TRACE(font.sheet);
    const std::vector<uint8_t> table = ReadAll(Staged(mediagen::WidthFileName(font.sheet)));
    ASSERT_EQ(table.size(), 512u);  // 256 uint16 widths, no header
    const std::vector<uint8_t> bytes = ReadAll(Staged(font.sheet));
    d3dx::DecodedImage sheet;
    ASSERT_TRUE(d3dx::DecodeImage(bytes.data(), bytes.size(), &sheet));
    ASSERT_EQ(sheet.width, 1024u);
    ASSERT_EQ(sheet.height, 1024u);
    for (uint32_t code = 0; code < 256; ++code) {
      // Widths are little-endian uint16, two bytes per code.
      const uint32_t width = Le16(&table[code * 2]);
      EXPECT_LE(width, 64u) << code;
      // Ink of the glyph: columns with a visible pixel in its cell.
      int left = 64, right = -1;
      for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
          // Cell origin is x = (code % 16) * 64, y = (code / 16) * 64: code 65 starts at x 64, y
          // 256.
          const uint32_t p = sheet.pixels[size_t{(code / 16) * 64 + y} * 1024 + (code % 16) * 64 + x];
          // Ink threshold here is alpha above 64, a lower bar than LowestVisibleRow's 80.
          if ((p >> 24) > 64) {
            left = std::min(left, static_cast<int>(x));
            right = std::max(right, static_cast<int>(x));
          }
        }
      }
      // Space (32) and 160 fall in neither group, so their width and ink are not checked.
      const bool printable = (code > 32 && code < 127) || code > 160;
      if (code < 32 || (code >= 127 && code < 160)) {
        EXPECT_EQ(width, 0u) << code;
        EXPECT_EQ(right, -1) << code;
      }
      if (printable) {
        EXPECT_GT(width, 0u) << code;
        ASSERT_GE(right, 0) << "glyph " << code << " drawn";
        // The glyph sits centred on its width; slanted letters lean out a little.
        const int boxLeft = (64 - static_cast<int>(width)) / 2, boxRight = boxLeft + static_cast<int>(width);
        EXPECT_GE(left, boxLeft - 8) << code;
        EXPECT_LE(right, boxRight + 8) << code;
      }
    }
  }
}

TEST(StagedMedia, SoundsAreMonoSixteenBitPcmWaves) {
  size_t total = 0;
  for (const mediagen::SoundEntry& entry : mediagen::SoundList()) {
    SCOPED_TRACE(entry.name);
    const std::vector<uint8_t> wav = ReadAll(Staged(entry.name));
    // 46 bytes is the 44-byte canonical header plus one 16-bit sample.
    ASSERT_GE(wav.size(), 46u);
    total += wav.size();
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size counts everything after its own eight bytes.
    EXPECT_EQ(Le32(&wav[4]), wav.size() - 8);
    EXPECT_EQ(std::memcmp(&wav[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(&wav[16]), 16u);
    EXPECT_EQ(Le16(&wav[20]), 1u);      // PCM
    EXPECT_EQ(Le16(&wav[22]), 1u);      // mono: every sound may be played at a position
    const uint32_t rate = Le32(&wav[24]);
    EXPECT_EQ(rate, 22050u);
    // Byte rate is rate times the two-byte block of one 16-bit mono sample: 44100 for 22050 Hz.
    EXPECT_EQ(Le32(&wav[28]), rate * 2);
    EXPECT_EQ(Le16(&wav[32]), 2u);
    EXPECT_EQ(Le16(&wav[34]), 16u);
    EXPECT_EQ(std::memcmp(&wav[36], "data", 4), 0);
    const uint32_t dataBytes = Le32(&wav[40]);
    // The data chunk must fill the rest of the file, which rules out any chunk after it.
    ASSERT_EQ(dataBytes, wav.size() - 44);
    // Integer division truncates, so a sound just under 21 seconds still counts as 20.
    EXPECT_LE(dataBytes / (rate * 2), 20u) << "seconds";
    int peak = 0;
    // i + 1 < size skips an odd trailing byte instead of reading past the end.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
      peak = std::max(peak, std::abs(static_cast<int16_t>(Le16(&wav[i]))));
    EXPECT_GT(peak, 3000) << "audible";
    EXPECT_LT(peak, 32000) << "not clipped";
  }
  // The sounds together must stay under 6 MiB.
  EXPECT_LT(total, size_t{6} << 20);
}

TEST(StagedMedia, AFreshRunWritesTheSameBytes) {
  // Every file depends on nothing but the generator and the font files.
  mediagen::Typefaces faces(MV_FONT_DIR "/");
  const std::vector<mediagen::TextureEntry> textures = mediagen::TextureList();
  // Redraws every fifth texture (indices 0, 5, 10, …) and encodes it under its own name; the
  // result must equal the staged file byte for byte.
  for (size_t i = 0; i < textures.size(); i += 5) {
    mediagen::Canvas canvas(textures[i].width, textures[i].height);
    textures[i].draw(canvas, faces);
    EXPECT_TRUE(mediagen::EncodeImage(canvas, textures[i].name) == ReadAll(Staged(textures[i].name))) << textures[i].name;
  }
  // Every sound is regenerated and compared in full.
  for (const mediagen::SoundEntry& entry : mediagen::SoundList()) {
    EXPECT_TRUE(mediagen::EncodeWav(entry.make()) == ReadAll(Staged(entry.name))) << entry.name;
  }
}

}  // namespace
