// Uncompressed 24-bit TGA images (image type 2): read whole into memory to
// serve grey values of height maps, or collected pixel by pixel and written
// at once for debug pictures. Pixels are stored blue, green, red, rows from
// the bottom of the picture up, right after the 18-byte header.
#pragma once

#include <cstdint>

#include "core/MvBin.h"

// The 18-byte file header, field for field as in the file. It is filled and
// written one field at a time (little-endian), never by copying raw bytes
// over it.
#pragma pack(push, 1)
struct _tgaheaderinfo {
  uint8_t idLength;            // must be 0: no image ID follows
  uint8_t colourMapType;
  uint8_t imageType;           // must be 2: uncompressed true-colour
  uint16_t colourMapFirst;
  uint16_t colourMapLength;
  uint8_t colourMapEntrySize;
  uint16_t xOrigin;
  uint16_t yOrigin;
  uint16_t width;              // at least 2
  uint16_t height;             // at least 2
  uint8_t bitsPerPixel;        // must be 24
  uint8_t imageDescriptor;     // ignored: rows always run bottom-up
};
#pragma pack(pop)
static_assert(sizeof(_tgaheaderinfo) == 18, "the TGA header is 18 bytes on disk");

class MvTGAFile : public MvFileReader {
public:
  enum { kHeaderSize = 18 };

  // An empty image for writing.
  MvTGAFile();
  // Loads path whole and takes its header; a file that cannot be opened
  // leaves the image empty (Validate is false).
  explicit MvTGAFile(const char* path);
  // A copy holds the same bytes, header, mode and path but no file stream.
  MvTGAFile(const MvTGAFile& source);
  MvTGAFile& operator=(const MvTGAFile& source);

  // Loads path whole (replacing what was held) and takes its header; false
  // when the file cannot be opened.
  bool Populate(const char* path);

  // A 24-bit uncompressed image of at least 2 x 2 pixels, without image ID,
  // whose pixel data is all present.
  bool Validate() const;
  unsigned int GetWidth() const { return header.width; }
  unsigned int GetHeight() const { return header.height; }

  // Grey value of the pixel in column x and row y, rows counted from the
  // top; 0 for an invalid image or a pixel outside it.
  unsigned char GetGreyScale(unsigned int x, unsigned int y) const;

  // Writing: the header, then the pixels row by row from the top of the
  // picture, each row from the left.
  void SetHeader(const _tgaheaderinfo& source);
  void AddRGB(unsigned char r, unsigned char g, unsigned char b);
  // Writes the header and the rows, bottom row first, into a new file
  // beside path that replaces path only when it is whole and on disk
  // (MvFileDevice::OpenReplacement). False when the pixels added are not
  // exactly width x height, or the file cannot be created or written; a
  // file at path then stays as it was, and a failed write is logged.
  bool Export(const char* path);

  // The header as its 18 file bytes, and back; a buffer shorter than the
  // header reads as a zero header.
  static void EncodeHeader(const _tgaheaderinfo& source, unsigned char out[kHeaderSize]);
  static _tgaheaderinfo DecodeHeader(const unsigned char* in, int64_t size);

protected:
  // Takes the header from the loaded bytes and logs why the image cannot be
  // used, when it cannot.
  void ReadHeader();
  // Why the held image cannot be read, or null when it can.
  const char* InvalidReason() const;
  bool ExportHeader();
  bool ExportImage();

  _tgaheaderinfo header;

private:
  void CopyFrom(const MvTGAFile& source);
};
