/*
 * Reads a TGA file whole through MvFileReader, decodes its 18 header bytes field by field, and
 * checks them before any pixel is read. For writing, it collects pixels in memory and streams the
 * header and rows into a replacement file. After Populate the byte buffer holds the whole file,
 * header included. While an image is built with AddRGB it holds only pixel bytes, so the reading
 * offsets skip the header and Export counts none.
 */
#include "core/MvTGAFile.h"

#include <cstring>

#include "core/MvLogFile.h"

namespace {

uint16_t ReadLe16(const unsigned char* in) {
  // Low byte first: the bytes 0x00, 0x01 read as 256.
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

void WriteLe16(uint16_t value, unsigned char* out) {
  out[0] = static_cast<unsigned char>(value & 0xff);
  out[1] = static_cast<unsigned char>(value >> 8);
}

_tgaheaderinfo ZeroHeader() {
  _tgaheaderinfo header;
  std::memset(&header, 0, sizeof(header));
  return header;
}

}  // namespace

MvTGAFile::MvTGAFile() : header(ZeroHeader()) {}

MvTGAFile::MvTGAFile(const char* path) : header(ZeroHeader()) { Populate(path); }

MvTGAFile::MvTGAFile(const MvTGAFile& source) : MvFileReader(), header(ZeroHeader()) { CopyFrom(source); }

MvTGAFile& MvTGAFile::operator=(const MvTGAFile& source) {
  // Self-assignment leaves the object and its open stream untouched.
  if (this == &source) return *this;
  Close();
  CopyFrom(source);
  return *this;
}

void MvTGAFile::CopyFrom(const MvTGAFile& source) {
  // The stream stays with the source: two objects must never close one file.
  bytes = source.bytes;
  header = source.header;
  loading = source.loading;
  saving = source.saving;
  version = source.version;
  error = source.error;
  fullPath = source.fullPath;
}

bool MvTGAFile::Populate(const char* path) {
  // Cleared first so that a failed open does not keep the previous image's header.
  header = ZeroHeader();
  if (!Open(path, 0x1000001)) return false;
  Loading(true);
  ReadHeader();
  return true;
}

_tgaheaderinfo MvTGAFile::DecodeHeader(const unsigned char* in, int64_t size) {
  _tgaheaderinfo header = ZeroHeader();
  if (!in || size < kHeaderSize) return header;
  header.idLength = in[0];
  header.colourMapType = in[1];
  header.imageType = in[2];
  header.colourMapFirst = ReadLe16(in + 3);
  header.colourMapLength = ReadLe16(in + 5);
  header.colourMapEntrySize = in[7];
  header.xOrigin = ReadLe16(in + 8);
  header.yOrigin = ReadLe16(in + 10);
  header.width = ReadLe16(in + 12);
  header.height = ReadLe16(in + 14);
  header.bitsPerPixel = in[16];
  header.imageDescriptor = in[17];
  return header;
}

void MvTGAFile::EncodeHeader(const _tgaheaderinfo& source, unsigned char out[kHeaderSize]) {
  out[0] = source.idLength;
  out[1] = source.colourMapType;
  out[2] = source.imageType;
  WriteLe16(source.colourMapFirst, out + 3);
  WriteLe16(source.colourMapLength, out + 5);
  out[7] = source.colourMapEntrySize;
  WriteLe16(source.xOrigin, out + 8);
  WriteLe16(source.yOrigin, out + 10);
  WriteLe16(source.width, out + 12);
  WriteLe16(source.height, out + 14);
  out[16] = source.bitsPerPixel;
  out[17] = source.imageDescriptor;
}

void MvTGAFile::ReadHeader() {
  const int count = bytes.GetCount();
  // A buffer shorter than the header passes null, which DecodeHeader answers with a zero header.
  header = DecodeHeader(count >= kHeaderSize ? &bytes[0] : nullptr, count);
  const char* reason = InvalidReason();
  if (reason) GLog.printf("WARNING: Invalid TGA file %s: %s", GetFullPath(), reason);
}

const char* MvTGAFile::InvalidReason() const {
  if (bytes.GetCount() < kHeaderSize) return "shorter than its header";
  if (header.idLength != 0 || header.imageType != 2 || header.bitsPerPixel != 24) {
    return "not an uncompressed 24-bit image";
  }
  if (header.width < 2 || header.height < 2) return "smaller than 2 x 2 pixels";
  // Computed in 64 bits so that 65535 x 65535 x 3 cannot overflow. Example: a 2 x 2 image needs 18
  // + 12 = 30 bytes.
  const uint64_t needed = kHeaderSize + 3ull * header.width * header.height;
  if (needed > static_cast<uint64_t>(bytes.GetCount())) return "pixel data cut short";
  return nullptr;
}

bool MvTGAFile::Validate() const { return InvalidReason() == nullptr; }

unsigned char MvTGAFile::GetGreyScale(unsigned int x, unsigned int y) const {
  if (!Validate() || x >= header.width || y >= header.height) return 0;
  // Rows are stored bottom-up; the 6 pixels of offset are the 18 header bytes.
  const uint64_t width = header.width;
  const uint64_t height = header.height;
  // Example: width 4, height 2 and pixel (1, 0) give ((2 - 0 - 1) x 4 + 1 + 6) x 3 = 33. That is
  // byte 15 of the pixel data: pixel 1 of stored row 1, the top row.
  const int at = static_cast<int>(((height - y - 1) * width + x + 6) * 3);
  const float b = bytes[at];
  const float g = bytes[at + 1];
  const float r = bytes[at + 2];
  // The weights add up to 1, so the grey value stays within a byte's range.
  const float grey = 0.11f * b + 0.59f * g + 0.3f * r;
  return static_cast<unsigned char>(grey);
}

void MvTGAFile::SetHeader(const _tgaheaderinfo& source) { header = source; }

void MvTGAFile::AddRGB(unsigned char r, unsigned char g, unsigned char b) {
  bytes.Add(b);
  bytes.Add(g);
  bytes.Add(r);
}

bool MvTGAFile::Export(const char* path) {
  // Only pixel bytes are counted: the header is encoded from header at write time and is never
  // held in bytes.
  const uint64_t needed = 3ull * header.width * header.height;
  if (static_cast<uint64_t>(bytes.GetCount()) != needed) {
    GLog.printf("ERROR: Failed to export %s: %i pixel bytes added for a %u x %u image", path ? path : "",
                bytes.GetCount(), GetWidth(), GetHeight());
    return false;
  }
  // A stream still open from loading is closed first; a failing close ends the export.
  if (handle && !Close()) return false;
  // Written beside the old picture and put in its place only when whole.
  std::string temporary;
  if (!path || !OpenReplacement(path, temporary)) return false;
  SetFullPath(path);
  Saving(true);
  // Cleared so that a failure left from earlier use of the object does not fail this write.
  error = false;
  const bool written = ExportHeader() && ExportImage();
  // FinishReplacement receives whether both parts were written, and its result decides the
  // outcome.
  if (FinishReplacement(written)) return true;
  GLog.printf("ERROR: Failed to export %s", path);
  return false;
}

bool MvTGAFile::ExportHeader() {
  if (!handle) {
    GLog.DebugPrintf("ERROR: Failed to export header for %s", GetFullPath());
    return false;
  }
  unsigned char raw[kHeaderSize];
  EncodeHeader(header, raw);
  MvBin::Stream(raw, kHeaderSize, 1);
  // The write reports failure through error, which is read back right after.
  if (error) GLog.DebugPrintf("ERROR: Failed to export header for %s", GetFullPath());
  return !error;
}

bool MvTGAFile::ExportImage() {
  if (!handle) {
    GLog.DebugPrintf("ERROR: Failed to export image for %s", GetFullPath());
    return false;
  }
  // The rows were added from the top of the picture; the file wants the
  // bottom row first.
  const int rowBytes = 3 * static_cast<int>(header.width);
  // A zero width gives no rows and keeps &bytes[0] from being taken on an empty buffer.
  if (rowBytes > 0) {
    // Example: height 3 and width 2 give 6-byte rows written from offsets 12, 6 and 0. The loop
    // stops at the first failed row.
    for (int row = static_cast<int>(header.height) - 1; row >= 0 && !error; --row) {
      MvBin::Stream(&bytes[row * rowBytes], 1, rowBytes);
    }
  }
  // A full disk may only show when the buffered rows reach the file.
  if (!error && std::fflush(handle) != 0) error = true;
  if (error) GLog.DebugPrintf("ERROR: Failed to export image for %s", GetFullPath());
  return !error;
}
