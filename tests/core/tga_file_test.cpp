/*
 * Tests MvTGAFile, which reads uncompressed 24-bit TGA pictures as grey-scale height maps and
 * writes pictures built pixel by pixel. Helpers assemble header and pixel bytes, and the fixture
 * writes them into a temporary folder and captures the log. Each test then checks the reading
 * state (Populate, Validate, GetGreyScale), the single log line a refused file produces, or the
 * bytes and files that Export leaves on disk. Export writes beside its target and replaces the
 * target only once the new file is complete.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/MvTGAFile.h"
#include "platform/win32/win32_file.h"
#include "support/SmallFileSystem.h"

namespace {

// Low byte first, the order in which TGA stores its 16-bit fields.
std::string Le16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

// An 18-byte header with the fields that decide whether an image is read.
std::string TgaHeader(uint16_t width, uint16_t height, uint8_t imageType = 2, uint8_t bits = 24,
                      uint8_t idLength = 0, uint8_t colourMapType = 0, uint8_t descriptor = 0) {
  std::string bytes;
  bytes += static_cast<char>(idLength);
  bytes += static_cast<char>(colourMapType);
  bytes += static_cast<char>(imageType);
  bytes += std::string(5, '\0');  // colour map: first entry, length, entry size
  bytes += std::string(4, '\0');  // origin
  // Width and height sit at offsets 12 and 14, after the 5 colour-map bytes and the 4 origin
  // bytes.
  bytes += Le16(width) + Le16(height);
  bytes += static_cast<char>(bits);
  bytes += static_cast<char>(descriptor);
  return bytes;
}

// n pixels of pixel data, none of them black, so that a grey value of 0 can
// only come from a refused read.
std::string Pixels(int n) {
  std::string bytes;
  for (int i = 0; i < 3 * n; ++i) bytes += static_cast<char>(40 + i % 200);
  return bytes;
}

// Logged tells whether any captured log line starts with the given text, for checks where only the
// start of a line is fixed.
class TgaTest : public TempLogFixture {
protected:
  bool Logged(const std::string& start) const {
    for (const std::string& line : LogLines()) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }
};

TEST_F(TgaTest, GreyOfTheBottomLeftPixel) {
  // Pixels are stored blue, green, red, with the bottom row first. The first stored pixel (blue
  // 10, green 20, red 30) is therefore the bottom-left, x 0 y 1 in this 2-row image.
  const std::string path = WriteFile("a.tga", TgaHeader(2, 2) + std::string("\x0a\x14\x1e", 3) + Pixels(3));
  MvTGAFile image(path.c_str());
  ASSERT_TRUE(image.Validate());
  // 0.11 x 10 + 0.59 x 20 + 0.3 x 30 = 21.9, truncated.
  EXPECT_EQ(image.GetGreyScale(0, 1), 21);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(TgaTest, RowsAreCountedFromTheTop) {
  // File order: bottom-left, bottom-right, top-left, top-right; red only,
  // so grey = 0.3 x red.
  std::string pixels;
  for (int red : {10, 20, 30, 40}) pixels += std::string{0, 0, static_cast<char>(red)};
  const std::string path = WriteFile("b.tga", TgaHeader(2, 2) + pixels);
  MvTGAFile image;
  ASSERT_TRUE(image.Populate(path.c_str()));
  ASSERT_TRUE(image.Validate());
  EXPECT_EQ(image.GetWidth(), 2u);
  EXPECT_EQ(image.GetHeight(), 2u);
  // The top-left pixel is the third one stored, red 30, so 0.3 x 30 = 9; the bottom-left is the
  // first one stored, 0.3 x 10 = 3.
  EXPECT_EQ(image.GetGreyScale(0, 0), 9);
  EXPECT_EQ(image.GetGreyScale(1, 0), 12);
  EXPECT_EQ(image.GetGreyScale(0, 1), 3);
  EXPECT_EQ(image.GetGreyScale(1, 1), 6);
}

struct ReadCase {
  const char* what;
  std::string bytes;
  bool valid;
  const char* reason;  // ending of the log line of an invalid image
};

TEST_F(TgaTest, ValidationCases) {
  // An image is read only when it has the 18-byte header, image type 2, 24 bits per pixel, no
  // image ID, both sides at least 2, and at least 3 x width x height pixel bytes. The colour-map
  // type and the descriptor are not examined, and extra bytes after the pixels are accepted. The
  // huge case passes the header checks and fails only on data length, needing 65535 x 65535 x 3
  // bytes against the 12 present.
  const std::vector<ReadCase> cases = {
      {"2x2 exact", TgaHeader(2, 2) + Pixels(4), true, ""},
      {"colour map type not examined", TgaHeader(2, 2, 2, 24, 0, 1) + Pixels(4), true, ""},
      {"descriptor ignored", TgaHeader(2, 2, 2, 24, 0, 0, 0x20) + Pixels(4), true, ""},
      {"trailing bytes", TgaHeader(3, 2) + Pixels(6) + "tail", true, ""},
      {"1x5", TgaHeader(1, 5) + Pixels(5), false, "smaller than 2 x 2 pixels"},
      {"5x1", TgaHeader(5, 1) + Pixels(5), false, "smaller than 2 x 2 pixels"},
      {"1x1", TgaHeader(1, 1) + Pixels(1), false, "smaller than 2 x 2 pixels"},
      {"0x0", TgaHeader(0, 0) + Pixels(4), false, "smaller than 2 x 2 pixels"},
      {"16-bit", TgaHeader(2, 2, 2, 16) + Pixels(4), false, "not an uncompressed 24-bit image"},
      {"run-length encoded", TgaHeader(2, 2, 10) + Pixels(4), false, "not an uncompressed 24-bit image"},
      {"image ID present", TgaHeader(2, 2, 2, 24, 1) + Pixels(4), false, "not an uncompressed 24-bit image"},
      {"not a TGA", "GINF this is not an image at all", false, "not an uncompressed 24-bit image"},
      {"huge dimensions", TgaHeader(65535, 65535) + Pixels(4), false, "pixel data cut short"},
      {"empty file", "", false, "shorter than its header"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteFile("v.tga", c.bytes);
    GLog.Init();  // a fresh log for each case
    MvTGAFile image(path.c_str());
    EXPECT_EQ(image.Validate(), c.valid);
    const std::vector<std::string> lines = LogLines();
    if (c.valid) {
      EXPECT_TRUE(lines.empty());
      // A read image gives a non-zero grey, because none of the pixel bytes are zero.
      EXPECT_NE(image.GetGreyScale(0, 0), 0);
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "WARNING: Invalid TGA file " + path + ": " + c.reason);
      EXPECT_EQ(image.GetGreyScale(0, 0), 0);
      EXPECT_EQ(image.GetGreyScale(1, 1), 0);
      // For the 0x0 image this corner wraps to UINT_MAX, which must still read as black.
      EXPECT_EQ(image.GetGreyScale(image.GetWidth() - 1, image.GetHeight() - 1), 0);
    }
  }
}

TEST_F(TgaTest, TruncatedFilesNeverReadPastTheData) {
  const std::string whole = TgaHeader(3, 2) + Pixels(6);  // 36 bytes
  // Cuts inside the header (under 18 bytes) and cuts inside the pixel data (18 to 35 bytes) each
  // give their own reason; 17, 18 and 35 are the boundary lengths.
  for (size_t length : {size_t{1}, size_t{2}, size_t{12}, size_t{17}, size_t{18}, size_t{19}, size_t{27},
                        size_t{35}}) {
    SCOPED_TRACE(length);
    const std::string path = WriteFile("t.tga", whole.substr(0, length));
    GLog.Init();
    MvTGAFile image;
    // The file opens; only its content is refused.
    EXPECT_TRUE(image.Populate(path.c_str()));
    EXPECT_FALSE(image.Validate());
    for (unsigned int y = 0; y < 2; ++y) {
      // Every coordinate of the 3x2 image reads 0 after a refused read.
      for (unsigned int x = 0; x < 3; ++x) EXPECT_EQ(image.GetGreyScale(x, y), 0);
    }
    const std::string reason = length < 18 ? "shorter than its header" : "pixel data cut short";
    EXPECT_EQ(LogLines(), std::vector<std::string>{"WARNING: Invalid TGA file " + path + ": " + reason});
  }
}

TEST_F(TgaTest, PixelsOutsideTheImageAreBlack) {
  // Six extra pixels follow the image, so a read past the last row or column would find non-zero
  // bytes; the zero results show that such coordinates are rejected.
  const std::string path = WriteFile("o.tga", TgaHeader(3, 2) + Pixels(6) + Pixels(6));
  MvTGAFile image(path.c_str());
  ASSERT_TRUE(image.Validate());
  EXPECT_NE(image.GetGreyScale(2, 1), 0);
  EXPECT_EQ(image.GetGreyScale(3, 0), 0);
  EXPECT_EQ(image.GetGreyScale(0, 2), 0);
  // Would wrap the row arithmetic to the trailing bytes of the file.
  EXPECT_EQ(image.GetGreyScale(0, UINT_MAX), 0);
  EXPECT_EQ(image.GetGreyScale(UINT_MAX, UINT_MAX), 0);
}

TEST_F(TgaTest, MissingFileLeavesAnEmptyImage) {
  // The constructor logs the failed open and leaves the width at 0.
  MvTGAFile image((folder + "/missing.tga").c_str());
  EXPECT_FALSE(image.Validate());
  EXPECT_EQ(image.GetWidth(), 0u);
  EXPECT_EQ(image.GetGreyScale(0, 0), 0);
  MvTGAFile other;
  EXPECT_FALSE(other.Populate((folder + "/missing.tga").c_str()));
  // A null path is logged with an empty name, which gives the third expected line.
  EXPECT_FALSE(other.Populate(nullptr));
  const std::string line = "Failed to open " + folder + "/missing.tga binary for must exist loading";
  EXPECT_EQ(LogLines(), (std::vector<std::string>{line, line, "Failed to open  binary for must exist loading"}));
}

TEST_F(TgaTest, PopulateReplacesAnEarlierImage) {
  const std::string good = WriteFile("g.tga", TgaHeader(2, 2) + Pixels(4));
  const std::string bad = WriteFile("s.tga", TgaHeader(4, 4) + Pixels(4));
  // Each Populate discards the earlier image. A readable 4x4 header with too few pixels still sets
  // width 4, and a failed open resets the width to 0.
  MvTGAFile image(good.c_str());
  ASSERT_TRUE(image.Validate());
  ASSERT_TRUE(image.Populate(bad.c_str()));
  EXPECT_FALSE(image.Validate());
  EXPECT_EQ(image.GetWidth(), 4u);
  EXPECT_FALSE(image.Populate((folder + "/missing.tga").c_str()));
  EXPECT_EQ(image.GetWidth(), 0u);
  ASSERT_TRUE(image.Populate(good.c_str()));
  EXPECT_TRUE(image.Validate());
}

TEST_F(TgaTest, HeaderFieldsAreLittleEndianAtTheirOffsets) {
  _tgaheaderinfo header{};
  // The field values are chosen so that, stored little-endian at their offsets, the header bytes
  // read 1 to 18 in order.
  header.idLength = 1;
  header.colourMapType = 2;
  header.imageType = 3;
  header.colourMapFirst = 0x0504;
  header.colourMapLength = 0x0706;
  header.colourMapEntrySize = 8;
  header.xOrigin = 0x0a09;
  header.yOrigin = 0x0c0b;
  header.width = 0x0e0d;
  header.height = 0x100f;
  header.bitsPerPixel = 0x11;
  header.imageDescriptor = 0x12;
  unsigned char raw[18];
  MvTGAFile::EncodeHeader(header, raw);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(raw[i], i + 1) << "byte " << i;

  // Decoding and then encoding again must reproduce the raw bytes.
  const _tgaheaderinfo back = MvTGAFile::DecodeHeader(raw, 18);
  unsigned char again[18];
  MvTGAFile::EncodeHeader(back, again);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), 18), std::string(reinterpret_cast<char*>(raw), 18));
  EXPECT_EQ(back.width, 0x0e0d);
  EXPECT_EQ(back.height, 0x100f);

  // Too few bytes make a zero header.
  const _tgaheaderinfo cut = MvTGAFile::DecodeHeader(raw, 17);
  MvTGAFile::EncodeHeader(cut, again);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), 18), std::string(18, '\0'));
}

// A header that passes the type, ID and depth checks, used to build images for export.
_tgaheaderinfo ImageHeader(uint16_t width, uint16_t height) {
  _tgaheaderinfo header{};
  header.imageType = 2;
  header.width = width;
  header.height = height;
  header.bitsPerPixel = 24;
  return header;
}

TEST_F(TgaTest, AddRGBAppendsBlueGreenRed) {
  MvTGAFile image;
  image.AddRGB(1, 2, 3);
  ASSERT_EQ(image.GetBytes().GetCount(), 3);
  // AddRGB takes red, green, blue but stores blue first, matching the file's byte order.
  EXPECT_EQ(image.GetBytes()[0], 3);
  EXPECT_EQ(image.GetBytes()[1], 2);
  EXPECT_EQ(image.GetBytes()[2], 1);
}

TEST_F(TgaTest, ExportWritesTheBottomRowFirst) {
  MvTGAFile image;
  image.SetHeader(ImageHeader(2, 2));
  image.AddRGB(1, 2, 3);     // top-left
  image.AddRGB(4, 5, 6);     // top-right
  image.AddRGB(7, 8, 9);     // bottom-left
  image.AddRGB(10, 11, 12);  // bottom-right
  // Pixels are added top row first, and Export writes the rows in reverse, so the bottom row's
  // bytes (blue first) open the file.
  ASSERT_TRUE(image.Export("w.tga"));
  EXPECT_FALSE(image.IsValid());  // closed again
  const std::string pixels{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
  EXPECT_EQ(ReadFile("w.tga"), TgaHeader(2, 2) + pixels);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(TgaTest, WrittenImageReadsBack) {
  MvTGAFile image;
  image.SetHeader(ImageHeader(3, 2));
  // Red only: grey = 0.3 x red. Rows from the top.
  const int reds[2][3] = {{10, 20, 30}, {40, 50, 60}};
  // Exporting and reading back must give grey = 0.3 x red at the same top-down position, showing
  // that the two row reversals cancel.
  const int greys[2][3] = {{3, 6, 9}, {12, 15, 18}};
  for (const auto& row : reds) {
    for (int red : row) image.AddRGB(static_cast<unsigned char>(red), 0, 0);
  }
  ASSERT_TRUE(image.Export((folder + "/r.tga").c_str()));

  MvTGAFile back((folder + "/r.tga").c_str());
  ASSERT_TRUE(back.Validate());
  EXPECT_EQ(back.GetWidth(), 3u);
  EXPECT_EQ(back.GetHeight(), 2u);
  for (unsigned int y = 0; y < 2; ++y) {
    for (unsigned int x = 0; x < 3; ++x) EXPECT_EQ(back.GetGreyScale(x, y), greys[y][x]) << x << "," << y;
  }
}

TEST_F(TgaTest, TinyImagesExport) {
  MvTGAFile one;
  one.SetHeader(ImageHeader(1, 1));
  one.AddRGB(1, 2, 3);
  ASSERT_TRUE(one.Export("one.tga"));
  const std::string pixel{3, 2, 1};
  EXPECT_EQ(ReadFile("one.tga"), TgaHeader(1, 1) + pixel);
  MvTGAFile none;
  none.SetHeader(ImageHeader(0, 0));
  // Export does not apply the 2x2 minimum, so a 0x0 image writes only the header.
  ASSERT_TRUE(none.Export("none.tga"));
  EXPECT_EQ(ReadFile("none.tga"), TgaHeader(0, 0));
  // A one-pixel picture is written but not read back as a height map.
  MvTGAFile back("one.tga");
  EXPECT_FALSE(back.Validate());
}

TEST_F(TgaTest, ExportRefusesAPixelCountThatDoesNotFit) {
  struct Case {
    uint16_t width, height;
    int pixels;
  };
  // Export needs exactly width x height pixels. Too few, too many, none, and a size far beyond the
  // pixels given are all refused with a line giving the byte count, 3 per pixel.
  for (const Case& c : {Case{2, 2, 3}, Case{2, 2, 5}, Case{2, 2, 0}, Case{65535, 65535, 4}, Case{0, 3, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " with " + std::to_string(c.pixels));
    GLog.Init();
    MvTGAFile image;
    image.SetHeader(ImageHeader(c.width, c.height));
    for (int i = 0; i < c.pixels; ++i) image.AddRGB(1, 2, 3);
    EXPECT_FALSE(image.Export("x.tga"));
    EXPECT_NE(access("x.tga", F_OK), 0) << "nothing is created";
    EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR: Failed to export x.tga: " + std::to_string(3 * c.pixels) +
                                                   " pixel bytes added for a " + std::to_string(c.width) + " x " +
                                                   std::to_string(c.height) + " image"});
  }
}

TEST_F(TgaTest, ExportToAnUncreatableFileFails) {
  MvTGAFile image;
  image.SetHeader(ImageHeader(2, 2));
  for (int i = 0; i < 4; ++i) image.AddRGB(1, 2, 3);
  // A folder that does not exist and a null path both fail without a log line.
  EXPECT_FALSE(image.Export((folder + "/no/such/folder/x.tga").c_str()));
  EXPECT_FALSE(image.Export(nullptr));
  EXPECT_FALSE(image.IsValid());
  EXPECT_TRUE(LogLines().empty());
}

// A picture is written beside its path and replaces it only when whole:
// when a write fails (at the flush, or on a full disk) the export fails
// with a line, and an old picture stays byte for byte with nothing left
// beside it.
class TgaExportFailure : public TgaTest {
protected:
  // The earlier picture's bytes, which must come back unchanged after the failed export.
  const std::string old = TgaHeader(2, 2) + Pixels(4);

  // Exports a 64 x 64 picture (more than a stream buffers) over the old
  // one in Maps; checks that it failed and left the old one.
  void ExpectRefusedExport() {
    MvTGAFile image;
    image.SetHeader(ImageHeader(64, 64));
    // 64 x 64 x 3 = 12288 pixel bytes.
    for (int i = 0; i < 64 * 64; ++i) image.AddRGB(1, 2, 3);
    EXPECT_FALSE(image.Export("Maps/x.tga"));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(ReadFile("Maps/x.tga"), old);
    std::vector<std::string> names = FolderNames("Maps");
    // '.filler' is taken out of the listing, so only the picture and anything the export left
    // behind are compared.
    names.erase(std::remove(names.begin(), names.end(), ".filler"), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"x.tga"});
    EXPECT_TRUE(Logged("ERROR: Failed to export Maps/x.tga"));
  }
};

TEST_F(TgaExportFailure, AFailedFlushKeepsTheOldPicture) {
  ASSERT_EQ(mkdir((folder + "/Maps").c_str(), 0755), 0);
  WriteFile("Maps/x.tga", old);
  // Arms a failure at the flush step of the next replacement; the null call disarms it so later
  // tests replace files normally.
  w32FailNextReplacementStep("flush");
  ExpectRefusedExport();
  w32FailNextReplacementStep(nullptr);
}

TEST_F(TgaExportFailure, AFullDiskKeepsTheOldPicture) {
  ASSERT_EQ(mkdir((folder + "/Maps").c_str(), 0755), 0);
  mvtest::SmallFileSystem disk(folder + "/Maps");
  // A small file system may not be mountable where the tests run; the test is then skipped with
  // the reason.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  WriteFile("Maps/x.tga", old);
  // The disk is filled after the old picture is written, so only the new picture lacks room.
  ASSERT_TRUE(disk.Fill());
  ExpectRefusedExport();
}

// A level picture written over an old one keeps its permission bits; the
// new file an earlier run left of another picture (whose name is not
// written again) is removed with a line; the player's own files stay.
TEST_F(TgaTest, ExportKeepsTheOldPermissionsAndRemovesAnotherPicturesLeftOver) {
  ASSERT_EQ(mkdir((folder + "/Maps").c_str(), 0755), 0);
  WriteFile("Maps/level2.tga", "old");
  ASSERT_EQ(chmod((folder + "/Maps/level2.tga").c_str(), 0640), 0);
  // Only the name with the .~mvnew- suffix counts as an unfinished new file and is removed; the
  // file with the .tmp suffix is left alone.
  WriteFile("Maps/level1.tga.~mvnew-Zx9Yw8Vu7Ts6", "cut short");
  WriteFile("Maps/level1.tga.tmp20261217", "the player's");
  MvTGAFile image;
  image.SetHeader(ImageHeader(2, 2));
  for (int i = 0; i < 4; ++i) image.AddRGB(1, 2, 3);
  ASSERT_TRUE(image.Export("Maps/level2.tga"));
  EXPECT_EQ(FolderNames("Maps"), (std::vector<std::string>{"level1.tga.tmp20261217", "level2.tga"}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Removed Maps/level1.tga.~mvnew-Zx9Yw8Vu7Ts6: a new file an earlier "
                                                 "run left unfinished"});
  struct stat info {};
  ASSERT_EQ(stat((folder + "/Maps/level2.tga").c_str(), &info), 0);
  // The replacing file keeps the old file's mode, 0640, rather than a default one.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A device (here the full one) is no picture file: it is neither written
// into nor replaced by a file.
TEST_F(TgaTest, ExportToADeviceIsRefused) {
  MvTGAFile image;
  image.SetHeader(ImageHeader(2, 2));
  for (int i = 0; i < 4; ++i) image.AddRGB(1, 2, 3);
  // The export stops with one error line; stat then shows the device still in place as a character
  // device.
  EXPECT_FALSE(image.Export("/dev/full"));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR: /dev/full is not a regular file: it is neither read nor replaced"});
  struct stat info {};
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(TgaTest, CopiesHoldTheImageButNotTheStream) {
  const std::string path = WriteFile("c.tga", TgaHeader(2, 2) + Pixels(4));
  auto source = std::make_unique<MvTGAFile>(path.c_str());
  ASSERT_TRUE(source->IsValid());  // the reader keeps its stream attached
  const unsigned char grey = source->GetGreyScale(1, 0);
  ASSERT_NE(grey, 0);

  // Copy construction and assignment both carry the pixels and the path but no open stream, so
  // they stay usable after the source is destroyed.
  MvTGAFile copy(*source);
  MvTGAFile assigned;
  assigned = *source;
  source.reset();  // closes the source's stream only
  for (MvTGAFile* image : {&copy, &assigned}) {
    // IsValid reports the open stream, which copies lack, while Validate still accepts the copied
    // image data.
    EXPECT_FALSE(image->IsValid());
    EXPECT_TRUE(image->Validate());
    EXPECT_EQ(image->GetWidth(), 2u);
    EXPECT_EQ(image->GetGreyScale(1, 0), grey);
    EXPECT_EQ(std::string(image->GetFullPath()), path);
  }
}

}  // namespace
