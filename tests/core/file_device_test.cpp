#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "containers/ReadOnlyAccess.h"
#include "containers/TempLogFixture.h"
#include "core/MvBin.h"
#include "core/MvCfgFile.h"
#include "core/MvFile.h"
#include "support/ChildProcess.h"

// File objects own their stream and cannot be copied.
static_assert(!std::is_copy_constructible<MvAnsiFile>::value, "file objects are not copyable");
static_assert(!std::is_copy_assignable<MvBin>::value, "file objects are not copyable");

namespace {

// Opens the protected helpers of the base to the tests.
class ProbeFile : public MvFileDevice {
public:
  bool Open(const char*, uint32_t) override { return false; }
  using MvFileDevice::GetPermissions;
  void SetPath(const char* path) { SetFullPath(path); }
};

class FileTest : public TempLogFixture {};

TEST_F(FileTest, PermissionFlagsBecomeModeTexts) {
  const struct {
    uint32_t flags;
    const char* mode;
  } cases[] = {
      {0x1000001, "r+"},     {0x1000010, "w+"},   {0x1001010, "w+b"}, {0x10001000, "rb"},
      {0x10000001, "r"},     {0x11, "r+w+"},      {0x100, "a+"},      {0x1101, "r+a+b"},
      {0x10000110, "r"},     {0x1000000, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeFile::GetPermissions(c.flags), c.mode) << std::hex << c.flags;
}

TEST_F(FileTest, FullPathIsMadeAbsoluteWithoutLimit) {
  ProbeFile file;
  file.SetPath("C:\\x.dat");
  EXPECT_STREQ(file.GetFullPath(), "C:\\x.dat");
  file.SetPath("/abs/x.dat");
  EXPECT_STREQ(file.GetFullPath(), "/abs/x.dat");
  file.SetPath("Saves\\a.gin");
  EXPECT_EQ(std::string(file.GetFullPath()), folder + "\\Saves\\a.gin");
  const std::string deep(5000, 'd');
  file.SetPath(deep.c_str());
  EXPECT_EQ(std::string(file.GetFullPath()), folder + "\\" + deep);
}

TEST_F(FileTest, ExistsNeedsReadAndWriteAccess) {
  WriteFile("present.txt", "x");
  const std::string readOnly = WriteFile("readonly.dat", "data");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_TRUE(MvFileDevice::Exists("present.txt"));
  EXPECT_FALSE(MvFileDevice::Exists("missing.txt"));
  EXPECT_FALSE(MvFileDevice::Exists(nullptr));
  ScopedUnprivilegedFiles unprivileged;
  EXPECT_FALSE(MvFileDevice::Exists(readOnly.c_str()));
  // The same file is readable: the answer is about write access alone.
  MvAnsiFile reader(readOnly.c_str(), 0x10000000);
  EXPECT_TRUE(reader.IsValid());
}

TEST_F(FileTest, OpeningAMissingFileForUpdateFails) {
  MvAnsiFile file("missing.cfg", 0x1000001);
  EXPECT_FALSE(file.IsValid());
  EXPECT_EQ(file.Handle(), nullptr);
  EXPECT_FALSE(file.WriteLine("x"));
  EXPECT_FALSE(file.printf("%d", 1));
  char line[8];
  EXPECT_FALSE(file.ReadLine(line, sizeof(line)));
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(MvFileDevice::Exists("missing.cfg"));
}

TEST_F(FileTest, LinesWrittenAndReadBack) {
  {
    MvAnsiFile out("lines.txt", 0x1000010);
    ASSERT_TRUE(out.IsValid());
    EXPECT_FALSE(out.Open("other.txt", 0x1000010));  // one file per object
    EXPECT_TRUE(out.WriteLine("first"));
    EXPECT_TRUE(out.printf("%s=%i", "Key", 42));
    EXPECT_TRUE(out.WriteLine("0123456789"));
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.IsValid());
  }
  EXPECT_FALSE(MvFileDevice::Exists("other.txt"));
  EXPECT_EQ(ReadFile("lines.txt"), "first\nKey=42\n0123456789\n");

  MvAnsiFile in("lines.txt", 0x1000001);
  char line[8];
  ASSERT_TRUE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "first\n");
  ASSERT_TRUE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "Key=42\n");
  // A line longer than the buffer comes in pieces of n-1 characters.
  ASSERT_TRUE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "0123456");
  ASSERT_TRUE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "789\n");
  EXPECT_FALSE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "");
}

TEST_F(FileTest, TextModeDropsCarriageReturns) {
  WriteFile("crlf.cfg", "[Engine]\r\nSafe=0\r\n");
  MvAnsiFile in("crlf.cfg", 0x1000001);
  char line[32];
  ASSERT_TRUE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "[Engine]\n");
  ASSERT_TRUE(in.ReadLine(line, sizeof(line)));
  EXPECT_STREQ(line, "Safe=0\n");
}

TEST_F(FileTest, PrintfCutsAt1023Characters) {
  const std::string longText(2000, 'x');
  MvAnsiFile out("long.txt", 0x1000010);
  EXPECT_TRUE(out.printf("%s", longText.c_str()));
  EXPECT_TRUE(out.printf("%s", std::string(1023, 'y').c_str()));
  out.Close();
  EXPECT_EQ(ReadFile("long.txt"), std::string(1023, 'x') + "\n" + std::string(1023, 'y') + "\n");
}

TEST_F(FileTest, PositionsMoveThroughTheFile) {
  WriteFile("pos.bin", "0123456789");
  MvAnsiFile file("pos.bin", 0x10001000);
  int64_t at = -1;
  ASSERT_TRUE(file.GetPos(at));
  EXPECT_EQ(at, 0);
  EXPECT_TRUE(file.SetPos(4));
  EXPECT_TRUE(file.Skip(3));
  ASSERT_TRUE(file.GetPos(at));
  EXPECT_EQ(at, 7);
  char rest[8];
  ASSERT_TRUE(file.ReadLine(rest, sizeof(rest)));
  EXPECT_STREQ(rest, "789");

  MvAnsiFile closed;
  EXPECT_FALSE(closed.GetPos(at));
  EXPECT_FALSE(closed.SetPos(0));
  EXPECT_FALSE(closed.Skip(1));
}

// fclose releases the stream whatever it returns: a close that fails (the
// bytes buffered for a full device cannot be written) still forgets the
// stream, so that nothing closes it a second time.
TEST_F(FileTest, AFailedCloseForgetsTheStream) {
  MvBin bin;
  ASSERT_TRUE(bin.Open("/dev/full", 0));
  int32_t value = 7;
  bin << value;  // buffered: the device refuses it at the close
  EXPECT_TRUE(bin.IsOK());
  EXPECT_FALSE(bin.Close());
  EXPECT_EQ(bin.Handle(), nullptr);
  EXPECT_FALSE(bin.IsValid());
  EXPECT_FALSE(bin.Close());
}

// A line that cannot reach the file (a full device) is not written.
TEST_F(FileTest, ALineThatCannotBeFlushedIsNotWritten) {
  MvAnsiFile out("/dev/full", MVFILE_NOFLAG | MVFILE_CREATE);
  ASSERT_TRUE(out.IsValid());
  EXPECT_FALSE(out.WriteLine("Safe=0"));
  EXPECT_FALSE(out.printf("%s=%i", "Safe", 0));
}

// Only regular files are read: a folder or a named pipe (whose open or
// first read would wait for a writer for ever) under a file's name is
// refused at once, with a line, by every reader, and is not created over.
// Run in a child that a blocked read cannot hold up.
TEST_F(FileTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkdir((folder + "/folder.cfg").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((folder + "/pipe.cfg").c_str(), 0644), 0);
  const std::function<bool(const char*)> readers[] = {
      [](const char* path) { return MvAnsiFile(path, MVFILE_READONLY).IsValid(); },
      [](const char* path) { return MvAnsiFile(path, MVFILE_NOFLAG | MVFILE_READWRITE).IsValid(); },
      [](const char* path) { return MvCfgFile(path).IsValid(); },
      [](const char* path) {
        MvBin bin;
        bin.Loading(false);
        return bin.Open(path, 0);
      },
      [](const char* path) { return MvFileReader().Open(path, 0); },
  };
  const int status = testsupport::RunBodyInChild(
      [&] {
        for (const char* name : {"folder.cfg", "pipe.cfg"}) {
          for (size_t i = 0; i < sizeof readers / sizeof readers[0]; ++i) {
            EXPECT_FALSE(readers[i](name)) << name << ", reader " << i;
          }
        }
      },
      60);
  EXPECT_EQ(status, 0);
  int refusals = 0;
  for (const std::string& line : LogLines()) {
    refusals += line.find("ERROR: ") == 0 && line.find(" is not a regular file") != std::string::npos;
  }
  EXPECT_EQ(refusals, 10);
  struct stat info {};
  ASSERT_EQ(lstat((folder + "/pipe.cfg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/folder.cfg"));
}

std::vector<std::string> Names(const TDArray<MvString>& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list[i].c_str());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileTest, ListsMatchThePatternInTheFolder) {
  std::filesystem::create_directories(folder + "/Saves/Sub");
  WriteFile("Saves/a.gin", "1");
  WriteFile("Saves/B.GIN", "2");
  WriteFile("Saves/c.txt", "3");
  WriteFile("outside.gin", "4");

  TDArray<MvString> list;
  list.Add(MvString("stale"));
  MvFileDevice::GetFileList(MvString("*.gin"), MvString("Saves"), list, eFileOrderSystem);
  EXPECT_EQ(Sorted(Names(list)), (std::vector<std::string>{"B.GIN", "a.gin"}));
  EXPECT_EQ(list.GetCapacity(), list.GetCount());

  MvFileDevice::GetFileList(MvString("*"), MvString(folder.c_str()), list, eFileOrderSystem);
  EXPECT_EQ(Sorted(Names(list)), (std::vector<std::string>{".", "..", "Saves", "log.txt", "outside.gin"}));

  MvFileDevice::GetFolderList(MvString("*"), MvString("Saves"), list, eFileOrderSystem);
  EXPECT_EQ(Sorted(Names(list)), (std::vector<std::string>{".", "..", "Sub"}));

  // A folder that cannot be searched gives an empty list; the working
  // folder never changes.
  MvFileDevice::GetFileList(MvString("*"), MvString("NoSuchFolder"), list, eFileOrderSystem);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
}

// The second the file system stamped on a file as its creation time (birth
// time where recorded, else modification time), as the folder listing reads it.
long long CreationSecond(const std::string& path) {
  struct statx info = {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &info) != 0) return -1;
  return (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
}

// Waits until a file made now would be stamped with a later second than
// previous, measured on the file system's own clock (which can lag the
// process clock).
void WaitForASecondAfter(const std::string& previous, const std::string& probe) {
  const long long before = CreationSecond(previous);
  ASSERT_GE(before, 0);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::remove(probe.c_str());
    { std::ofstream(probe) << "probe"; }
    const long long now = CreationSecond(probe);
    std::remove(probe.c_str());
    if (now > before) return;
  }
}

TEST_F(FileTest, DateOrderListsTheNewestFirst) {
  std::filesystem::create_directories(folder + "/Saves");
  const std::string probe = folder + "/probe";
  WriteFile("Saves/b.gin", "oldest");
  WaitForASecondAfter(folder + "/Saves/b.gin", probe);
  WriteFile("Saves/c.gin", "middle");
  WaitForASecondAfter(folder + "/Saves/c.gin", probe);
  WriteFile("Saves/a.gin", "newest");

  TDArray<MvString> list;
  MvFileDevice::GetFileList(MvString("*.gin"), MvString("Saves"), list, eFileOrderDate);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.gin", "c.gin", "b.gin"}));
}

}  // namespace
