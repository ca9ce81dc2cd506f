/*
 * Tests MvBin, a binary stream that saves or loads through the same << operator and Stream call,
 * and MvFileReader, which loads a whole file into memory. Files are opened by relative name inside
 * the fixture's temporary folder and checked through the fixture's WriteFile, ReadFile and
 * LogLines helpers. A loading open looks for a "GINF" tag followed by a 32-bit version, and that
 * header decides both the stream version and where reading starts. Short reads and failed writes
 * set an error flag that stops later transfers until the next Open. Mode switches rewind unless
 * asked to keep the position.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "containers/ReadOnlyAccess.h"
#include "containers/TempLogFixture.h"
#include "core/MvBin.h"

namespace {

class ArchiveTest : public TempLogFixture {
protected:
  // A loading stream over path, as loaders open one.
  static bool OpenForLoading(MvBin& bin, const std::string& path) {
    // Loading mode is set before Open, and its failure message then names loading access, as
    // FailedOpensAreLogged checks; false rewinds rather than keeping the position.
    bin.Loading(false);
    return bin.Open(path.c_str(), 0x1000001);
  }
};

// A fresh stream already reports saving and version 269 before anything is open, and opening with
// 0 creates the file; the full path is the fixture folder joined with a backslash.
TEST_F(ArchiveTest, NewStreamSavesWithTheEngineVersion) {
  MvBin bin;
  EXPECT_TRUE(bin.IsSaving());
  EXPECT_FALSE(bin.IsLoading());
  EXPECT_EQ(bin.GetVersion(), 269);
  EXPECT_FALSE(bin.IsValid());
  ASSERT_TRUE(bin.Open("new.bin", 0));
  EXPECT_EQ(bin.GetVersion(), 269);
  EXPECT_EQ(std::string(bin.GetFullPath()), folder + "\\new.bin");
}

// version is what GetVersion answers after Open, and fileVersion is the raw header number, which
// differs when the header's number is not positive.
struct HeaderCase {
  const char* what;
  std::string bytes;
  int version;
  int fileVersion;     // as the header holds it
  int32_t firstValue;  // the first value read after the header
};

TEST_F(ArchiveTest, HeaderDecidesTheVersionAndStart) {
  // Traces: "GINF 268" consumes the 8-byte header, so the first int32 read is 7. "headerless"
  // consumes nothing, reports 262 and reads 1234 first. A zero or negative header number leaves
  // GetVersion at 269 but GetFileVersion keeps the raw value. A lower-case tag is no header, so
  // its four bytes come back as the first int32.
  const HeaderCase cases[] = {
      {"GINF 268", "GINF" + Le32(268) + Le32(7), 268, 268, 7},
      {"GINF 300", "GINF" + Le32(300) + Le32(8), 300, 300, 8},
      {"headerless", Le32(1234) + Le32(5), 262, 262, 1234},
      {"GINF 0 keeps 269", "GINF" + Le32(0) + Le32(9), 269, 0, 9},
      {"GINF negative keeps 269", "GINF" + Le32(-4) + Le32(10), 269, -4, 10},
      {"ginf is not a header", "ginf" + Le32(11), 262, 262, 0x666e6967},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rewrites the same file and opens a new stream, so no state carries over between
    // cases.
    const std::string path = WriteFile("header.bin", c.bytes);
    MvBin bin;
    ASSERT_TRUE(OpenForLoading(bin, path));
    EXPECT_EQ(bin.GetVersion(), c.version);
    EXPECT_EQ(bin.GetFileVersion(), c.fileVersion);
    int32_t value = 0;
    bin << value;
    EXPECT_EQ(value, c.firstValue);
    EXPECT_TRUE(bin.IsOK());
  }
}

// Two bytes cannot hold the tag, so the file counts as headerless: version 262, nothing consumed,
// and both bytes are still left to read.
TEST_F(ArchiveTest, FileShorterThanAHeaderIsHeaderless) {
  const std::string path = WriteFile("tiny.bin", "GI");
  MvBin bin;
  ASSERT_TRUE(OpenForLoading(bin, path));
  EXPECT_EQ(bin.GetVersion(), 262);
  EXPECT_TRUE(bin.IsOK());
  EXPECT_EQ(bin.BytesLeft(), 2);
  uint8_t g = 0;
  bin << g;
  EXPECT_EQ(g, 'G');
}

// The tag is present but only 2 of the 4 version bytes follow, which sets the error flag; the
// version stays at the 269 default, not the headerless 262.
TEST_F(ArchiveTest, HeaderCutInsideTheVersionIsAnError) {
  const std::string path = WriteFile("cut.bin", "GINF" + std::string("\x0c\x01", 2));
  MvBin bin;
  ASSERT_TRUE(OpenForLoading(bin, path));
  EXPECT_FALSE(bin.IsOK());
  EXPECT_EQ(bin.GetVersion(), 269);
}

// The header is written by hand as tag, version and payload; on load the 8 header bytes are
// skipped, leaving only the 4-byte difficulty.
TEST_F(ArchiveTest, SaveThenLoadWithHeader) {
  {
    MvBin out(MvString("game.gin"));
    ASSERT_TRUE(out.IsValid());
    char tag[4] = {'G', 'I', 'N', 'F'};
    int32_t version = 269;
    int32_t difficulty = 2;
    out.Stream(tag, 1, 4);
    out << version << difficulty;
    EXPECT_TRUE(out.IsOK());
  }
  EXPECT_EQ(ReadFile("game.gin"), "GINF" + Le32(269) + Le32(2));
  MvBin in;
  ASSERT_TRUE(OpenForLoading(in, "game.gin"));
  EXPECT_EQ(in.GetVersion(), 269);
  EXPECT_EQ(in.BytesLeft(), 4);
  int32_t difficulty = 0;
  in << difficulty;
  EXPECT_EQ(difficulty, 2);
  EXPECT_EQ(in.BytesLeft(), 0);
}

// The path constructor opens for saving and empties an existing file, even though nothing is
// written.
TEST_F(ArchiveTest, PathConstructorTruncates) {
  WriteFile("old.gin", "previous contents");
  {
    MvBin out(MvString("old.gin"));
    EXPECT_TRUE(out.IsSaving());
  }
  EXPECT_EQ(ReadFile("old.gin"), "");
}

// Under ScopedUnprivilegedFiles, MvFileDevice::Exists reports false for this read-only file, yet
// opening it for loading still succeeds and reads the value.
TEST_F(ArchiveTest, ReadOnlyFileLoads) {
  const std::string path = WriteFile("media.dat", Le32(77));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ScopedUnprivilegedFiles unprivileged;
  EXPECT_FALSE(MvFileDevice::Exists(path.c_str()));
  MvBin bin;
  ASSERT_TRUE(OpenForLoading(bin, path));
  int32_t value = 0;
  bin << value;
  EXPECT_EQ(value, 77);
  EXPECT_TRUE(bin.IsOK());
}

TEST_F(ArchiveTest, FailedOpensAreLogged) {
  MvBin load;
  EXPECT_FALSE(OpenForLoading(load, "missing.gin"));
  EXPECT_FALSE(load.IsValid());
  EXPECT_FALSE(load.IsOK());
  int32_t untouched = 5;
  load << untouched;  // a closed stream does nothing
  EXPECT_EQ(untouched, 5);

  MvBin save;
  // Saving into a folder that does not exist fails, and the log line for creating differs from the
  // one for loading.
  EXPECT_FALSE(save.Open("NoFolder\\x.gin", 0));
  const std::vector<std::string> expected = {
      "Failed to open missing.gin binary for must exist loading",
      "Failed to create NoFolder\\x.gin binary with destroy if exist access"};
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(ArchiveTest, ShortReadZeroFillsAndStaysFailed) {
  // Six bytes: the first int32 takes 4 and leaves the flag clear, and the second finds only 0x34,
  // 0x12. SetPos(0) does not clear the flag, so the third read transfers nothing.
  const std::string path = WriteFile("short.bin", Le32(1) + std::string("\x34\x12", 2));
  MvBin bin;
  ASSERT_TRUE(OpenForLoading(bin, path));
  int32_t whole = 0, partial = -1;
  bin << whole;
  EXPECT_TRUE(bin.IsOK());
  bin << partial;
  EXPECT_EQ(partial, 0x1234);  // the two bytes read, the rest zero-filled
  EXPECT_TRUE(bin.HasError());
  bin.SetPos(0);
  int32_t again = -1;
  bin << again;
  EXPECT_EQ(again, 0);  // nothing is read once the flag is set
  EXPECT_FALSE(bin.IsOK());

  ASSERT_TRUE(OpenForLoading(bin, path));  // a new Open clears the flag
  EXPECT_TRUE(bin.IsOK());
}

TEST_F(ArchiveTest, FailedWriteSetsTheFlag) {
  MvBin bin;
  // Writes to /dev/full fail for lack of space, so streaming a 64 KiB block sets the flag.
  ASSERT_TRUE(bin.Open("/dev/full", 0));
  std::vector<char> block(1 << 16, 'x');
  bin.Stream(block.data(), 1, static_cast<int>(block.size()));
  EXPECT_FALSE(bin.IsOK());
}

// Trace: a=1 and b=2 fill 8 bytes. Loading(true) stays at offset 8, and Loading(false) rewinds so
// first reads 1, leaving the position at 4. Saving(true) writes c=3 at offset 4 over b, and
// Saving(false) rewinds so d=4 overwrites a, giving 4 then 3.
TEST_F(ArchiveTest, ModeSwitchesRewindUnlessKept) {
  MvBin bin;
  ASSERT_TRUE(bin.Open("modes.bin", 0));
  int32_t a = 1, b = 2;
  bin << a << b;
  bin.Loading(true);  // position kept: at the end
  EXPECT_EQ(bin.BytesLeft(), 0);
  bin.Loading(false);
  EXPECT_EQ(bin.BytesLeft(), 8);
  int32_t first = 0;
  bin << first;
  EXPECT_EQ(first, 1);
  bin.Saving(true);
  int32_t c = 3;
  bin << c;
  bin.Saving(false);
  int32_t d = 4;
  bin << d;
  bin.Close();
  EXPECT_EQ(ReadFile("modes.bin"), Le32(4) + Le32(3));
}

TEST_F(ArchiveTest, ReaderServesTheWholeFileFromMemory) {
  // For the reader, Stream takes a byte count and then an offset: Stream(buffer, 3, 2) copies
  // "cde" from the six bytes held in memory.
  const std::string path = WriteFile("image.tga", "abcdef");
  MvFileReader reader;
  ASSERT_TRUE(reader.Open(path.c_str(), 0x1000001));
  reader.Loading(true);
  EXPECT_EQ(reader.GetBytes().GetCount(), 6);
  unsigned char buffer[4] = {9, 9, 9, 9};
  reader.Stream(buffer, 3, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "cde");
  EXPECT_TRUE(reader.IsOK());
  EXPECT_TRUE(LogLines().empty());

  // Beyond the end: zero-filled, one warning, error flag.
  reader.Stream(buffer, 4, 4);
  // Reading 4 bytes at offset 4 yields "ef" and zero-fills the rest; only one warning is logged,
  // naming the first index past the end, 6 of 6.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("ef\0\0", 4));
  EXPECT_FALSE(reader.IsOK());
  // Offset 100 lies wholly outside, so both bytes are zeroed, still with a single warning for the
  // call.
  reader.Stream(buffer, 2, 100);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
  const std::vector<std::string> expected = {"WARNING: Accessed TDArray out of bounds 6/6",
                                             "WARNING: Accessed TDArray out of bounds 100/6"};
  EXPECT_EQ(LogLines(), expected);

  // A second Open replaces the bytes and clears the flag.
  const std::string other = WriteFile("other.tga", "xy");
  // Even with mode 0 the reader loads the bytes of other.tga.
  ASSERT_TRUE(reader.Open(other.c_str(), 0));
  EXPECT_EQ(reader.GetBytes().GetCount(), 2);
  EXPECT_TRUE(reader.IsOK());
}

TEST_F(ArchiveTest, ReaderOfAMissingFileLogsAndHoldsNothing) {
  MvFileReader reader;
  // A failed open leaves the byte array empty and logs the same message MvBin gives for a missing
  // file.
  EXPECT_FALSE(reader.Open("missing.tga", 0));
  EXPECT_EQ(reader.GetBytes().GetCount(), 0);
  const std::vector<std::string> expected = {"Failed to open missing.tga binary for must exist loading"};
  EXPECT_EQ(LogLines(), expected);
}

}  // namespace
