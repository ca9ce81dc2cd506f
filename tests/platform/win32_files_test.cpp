#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_log.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

// Each test works in a fresh temporary folder of its own.
class TempDir : public mvtest::TempFolder {
 public:
  TempDir() : mvtest::TempFolder("mvw32") {}
};

void writeBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readAll(FILE* file) {
  std::string text;
  char chunk[64];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  return text;
}

std::string windowsStyle(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

// ---- Path mapping -------------------------------------------------------------

TEST(Win32Path, SeparatorsAndLibrarySuffixAreMapped) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"no-such-dir\\Config\\main.cfg", "no-such-dir/Config/main.cfg"},
      {"no-such-dir\\plug-ins\\DxRender.dll", "no-such-dir/plug-ins/DxRender.so"},
      {"no-such-dir/Libs/brannock.DLL", "no-such-dir/Libs/brannock.so"},
      {"no-such-dir\\dll.txt", "no-such-dir/dll.txt"},
      {"no-such-dir\\a.dll.bak", "no-such-dir/a.dll.bak"},
      {"no-such-dir\\\\double\\", "no-such-dir/double/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(w32MapPath(c.in), c.out) << c.in;
  EXPECT_EQ(w32MapPath(nullptr), "");
}

TEST(Win32Path, MissingCaseIsResolvedPerComponent) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  writeBytes(dir / "Config/Main.CFG", "[Engine]\n");
  mkdir((dir / "Screenshots").c_str(), 0755);

  EXPECT_EQ(w32MapPath((dir.Path() + "\\config\\main.cfg").c_str()), dir / "Config/Main.CFG");
  // A folder that exists is found; the missing file below it is kept as written.
  EXPECT_EQ(w32MapPath((dir.Path() + "\\CONFIG\\new.cfg").c_str()), dir / "Config/new.cfg");
  // A trailing separator stays.
  EXPECT_EQ(w32MapPath((dir.Path() + "\\screenshots\\").c_str()), dir / "Screenshots/");
  // Nothing below a missing folder is looked up.
  EXPECT_EQ(w32MapPath((dir.Path() + "\\Nowhere\\config").c_str()), dir / "Nowhere/config");

  FILE* file = w32fopen((windowsStyle(dir.Path()) + "\\config\\main.cfg").c_str(), "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readAll(file), "[Engine]\n");
  std::fclose(file);
}

TEST(Win32Path, ExactCaseWinsOverOtherSpellings) {
  TempDir dir;
  writeBytes(dir / "data/a.txt", "lower");
  writeBytes(dir / "Data/a.txt", "upper");
  writeBytes(dir / "DATA/b.txt", "only-in-caps");
  EXPECT_EQ(w32MapPath((dir.Path() + "\\Data\\a.txt").c_str()), dir / "Data/a.txt");
  EXPECT_EQ(w32MapPath((dir.Path() + "\\data\\a.txt").c_str()), dir / "data/a.txt");
  // "dAtA" matches three folders; the choice is the byte-wise smallest.
  EXPECT_EQ(w32MapPath((dir.Path() + "\\dAtA\\b.txt").c_str()), dir / "DATA/b.txt");
}

TEST(Win32Path, NewFileIsCreatedInTheFolderOfAnotherCase) {
  TempDir dir;
  mkdir((dir / "Saves").c_str(), 0755);
  FILE* file = w32fopen((dir.Path() + "\\saves\\game1.gin").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("data", file);
  std::fclose(file);
  EXPECT_EQ(readBytes(dir / "Saves/game1.gin"), "data");
}

// ---- Text and binary streams ------------------------------------------------------

TEST(Win32TextFile, TextModeDropsOnlyCarriageReturnsBeforeLineFeeds) {
  TempDir dir;
  const std::string bytes = "a\r\nb\rc\r\n\r\n\r\r\nend\r";
  writeBytes(dir / "t.txt", bytes);

  FILE* text = w32fopen((dir / "t.txt").c_str(), "r");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(readAll(text), "a\nb\rc\n\n\r\nend\r");
  std::fclose(text);

  FILE* lines = w32fopen((dir / "t.txt").c_str(), "r+");
  ASSERT_NE(lines, nullptr);
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
  EXPECT_STREQ(line, "a\n");
  ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
  EXPECT_STREQ(line, "b\rc\n");
  EXPECT_EQ(std::fgetc(lines), '\n');
  EXPECT_EQ(std::fgetc(lines), '\r');
  EXPECT_EQ(std::fgetc(lines), '\n');
  std::fclose(lines);

  FILE* binary = w32fopen((dir / "t.txt").c_str(), "rb");
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(readAll(binary), bytes);
  std::fclose(binary);
}

TEST(Win32TextFile, LongFileReadsWithoutCarriageReturnsAcrossBuffers) {
  TempDir dir;
  std::string bytes;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "Key" + std::to_string(i) + "=" + std::string(static_cast<size_t>(i % 7), 'x');
    bytes += line + "\r\n";
    expected += line + "\n";
  }
  writeBytes(dir / "big.cfg", bytes);
  FILE* file = w32fopen((dir / "big.cfg").c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::string lines;
  char line[64];
  while (std::fgets(line, sizeof line, file)) lines += line;
  std::fclose(file);
  EXPECT_EQ(lines, expected);
}

TEST(Win32TextFile, PositionsRoundTripInTextMode) {
  TempDir dir;
  std::string bytes = "[Engine]\r\nSafe=0\r\n";
  for (int i = 0; i < 2000; ++i) bytes += "Filler" + std::to_string(i) + "=1\r\n";
  bytes += "[Render]\r\nDevice=DxRender\r\n";
  writeBytes(dir / "main.cfg", bytes);

  FILE* file = w32fopen((dir / "main.cfg").c_str(), "r+");
  ASSERT_NE(file, nullptr);
  char line[64];
  for (int i = 0; i < 1500; ++i) ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  const long saved = std::ftell(file);
  ASSERT_GE(saved, 0);
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  const std::string next = line;

  // A lookup rewinds, reads to the end and goes back to where it was.
  std::rewind(file);
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "[Engine]\n");
  while (std::fgets(line, sizeof line, file)) {
  }
  ASSERT_EQ(std::fseek(file, saved, SEEK_SET), 0);
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_EQ(next, line);

  // The end lies at the length of the text, without the dropped characters.
  ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
  const size_t lineCount = 2000 + 4;
  EXPECT_EQ(static_cast<size_t>(std::ftell(file)), bytes.size() - lineCount);

  // Relative moves count text characters too: back over "Device=DxRender\n".
  ASSERT_EQ(std::fseek(file, -16, SEEK_END), 0);
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "Device=DxRender\n");
  std::fclose(file);
}

TEST(Win32TextFile, WritesAreByteExactAndReadBackInTextMode) {
  TempDir dir;
  const std::string path = dir / "log.txt";
  FILE* file = w32fopen(path.c_str(), "w+");
  ASSERT_NE(file, nullptr);
  ASSERT_GT(std::fputs("first\r\nsecond\n", file), -1);
  ASSERT_EQ(std::fflush(file), 0);
  // Flushed data is in the file itself.
  EXPECT_EQ(readBytes(path), "first\r\nsecond\n");
  std::rewind(file);
  EXPECT_EQ(readAll(file), "first\nsecond\n");
  std::fclose(file);

  FILE* writeOnly = w32fopen(path.c_str(), "w");
  ASSERT_NE(writeOnly, nullptr);
  std::fputs("a\r\n", writeOnly);
  std::fclose(writeOnly);
  EXPECT_EQ(readBytes(path), "a\r\n");
}

// A file opened with w32fopenNoLink is written only when it is a file of
// its own: a link (symbolic, also one that leads nowhere, or hard), a named
// pipe or a folder under its name gives null, and what the link leads to
// stays as it was or is not made. A file of its own is emptied and written.
TEST(Win32TextFile, NoLinkOpenWritesOnlyAFileOfItsOwn) {
  TempDir dir;
  writeBytes(dir / "players.txt", "the player's");
  ASSERT_EQ(symlink((dir / "players.txt").c_str(), (dir / "symbolic.txt").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nothing.txt").c_str(), (dir / "dangling.txt").c_str()), 0);
  ASSERT_EQ(link((dir / "players.txt").c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "folder.txt").c_str(), 0755), 0);
  const struct {
    const char* name;
    int error;
  } refused[] = {{"symbolic.txt", ELOOP}, {"dangling.txt", ELOOP}, {"hard.txt", EMLINK},
                 {"pipe.txt", ENODEV},    {"folder.txt", EISDIR}};
  for (const auto& c : refused) {
    errno = 0;
    FILE* file = w32fopenNoLink((dir / c.name).c_str(), "w+");
    EXPECT_EQ(file, nullptr) << c.name;
    if (file) std::fclose(file);
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_EQ(readBytes(dir / "players.txt"), "the player's");
  EXPECT_FALSE(std::filesystem::exists(dir / "nothing.txt"));

  writeBytes(dir / "own.txt", "an earlier run's text");
  for (const char* name : {"own.txt", "new.txt"}) {
    FILE* file = w32fopenNoLink((dir / name).c_str(), "w+");
    ASSERT_NE(file, nullptr) << name;
    ASSERT_GT(std::fputs("line\n", file), -1);
    std::rewind(file);
    EXPECT_EQ(readAll(file), "line\n");
    std::fclose(file);
    EXPECT_EQ(readBytes(dir / name), "line\n");
  }
}

TEST(Win32TextFile, ReadThenWriteInPlaceLandsAtTheTextPosition) {
  TempDir dir;
  const std::string path = dir / "edit.cfg";
  writeBytes(path, "one\r\ntwo\r\nthree\r\n");
  FILE* file = w32fopen(path.c_str(), "r+");
  ASSERT_NE(file, nullptr);
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  ASSERT_EQ(std::fseek(file, 0, SEEK_CUR), 0);
  ASSERT_GT(std::fputs("TWO", file), -1);
  ASSERT_EQ(std::fseek(file, 0, SEEK_CUR), 0);
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "\n");
  std::rewind(file);
  EXPECT_EQ(readAll(file), "one\nTWO\nthree\n");
  std::fclose(file);
  EXPECT_EQ(readBytes(path), "one\r\nTWO\r\nthree\r\n");
}

TEST(Win32TextFile, AppendModeAddsAtTheEnd) {
  TempDir dir;
  const std::string path = dir / "stats.txt";
  writeBytes(path, "a\r\n");
  FILE* file = w32fopen(path.c_str(), "a+");
  ASSERT_NE(file, nullptr);
  ASSERT_GT(std::fputs("b\n", file), -1);
  std::rewind(file);
  EXPECT_EQ(readAll(file), "a\nb\n");
  std::fclose(file);
  EXPECT_EQ(readBytes(path), "a\r\nb\n");
}

TEST(Win32TextFile, MissingFileOrBadArgumentsGiveNull) {
  TempDir dir;
  EXPECT_EQ(w32fopen((dir / "missing.cfg").c_str(), "r"), nullptr);
  EXPECT_EQ(w32fopen((dir / "missing.cfg").c_str(), "r+"), nullptr);
  EXPECT_EQ(w32fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(w32fopen((dir / "x").c_str(), nullptr), nullptr);
  struct stat info {};
  EXPECT_NE(stat((dir / "missing.cfg").c_str(), &info), 0);
}

// ---- Folders ------------------------------------------------------------------

TEST(Win32Folders, CurrentDirectoryFollowsMappedPaths) {
  TempDir dir;
  mkdir((dir / "Media").c_str(), 0755);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);

  ASSERT_TRUE(SetCurrentDirectoryA((windowsStyle(dir.Path()) + "\\media").c_str()));
  char buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  const std::string expected = std::filesystem::canonical(dir / "Media").string();
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(length, expected.size());

  // Too small for the text and its terminator: 0, and nothing is written.
  char small[8];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(expected.size()), small), 0u);
  EXPECT_EQ(small[0], '#');

  EXPECT_FALSE(SetCurrentDirectoryA((dir.Path() + "\\nowhere").c_str()));
  EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
  ASSERT_EQ(chdir(saved), 0);
}

TEST(Win32Folders, CreateDirectoryMakesOneLevelOnce) {
  TempDir dir;
  struct stat info {};
  EXPECT_TRUE(CreateDirectoryA((dir.Path() + "\\Screenshots\\").c_str(), nullptr));
  ASSERT_EQ(stat((dir / "Screenshots").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // Exists already, also when spelt in another case.
  EXPECT_FALSE(CreateDirectoryA((dir.Path() + "\\Screenshots").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA((dir.Path() + "\\SCREENSHOTS\\").c_str(), nullptr));
  // One level only.
  EXPECT_FALSE(CreateDirectoryA((dir.Path() + "\\a\\b").c_str(), nullptr));
  EXPECT_NE(stat((dir / "a").c_str(), &info), 0);
  EXPECT_FALSE(CreateDirectoryA("", nullptr));
}

// ---- Replacement files and real locations -------------------------------------------

// A replacement file is always a new regular file of its own beside the
// path, never one that was there, nor a link planted under the old fixed
// name or any other.
TEST(Win32ReplacementFile, IsANewFileBesideThePathNeverAPlantedOne) {
  TempDir dir;
  writeBytes(dir / "outside.txt", "untouched");
  writeBytes(dir / "Saves/save.gin", "old");
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (dir / "Saves/save.gin.tmp").c_str()), 0);
  const std::string path = windowsStyle(dir / "saves/save.gin");
  std::string first;
  std::string second;
  FILE* a = w32CreateReplacementFile(path.c_str(), first);
  FILE* b = w32CreateReplacementFile(path.c_str(), second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(made.rfind(path + ".~mvnew-", 0), 0u) << made;
    EXPECT_EQ(made.size(), path.size() + 8 + 12) << made;
    struct stat info {};
    ASSERT_EQ(lstat(w32MapPath(made.c_str()).c_str(), &info), 0) << made;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << made;
    EXPECT_EQ(info.st_size, 0) << made;
  }
  EXPECT_EQ(std::fputs("new", a), 1);
  std::fclose(a);
  std::fclose(b);
  EXPECT_EQ(readBytes(w32MapPath(first.c_str())), "new");
  EXPECT_EQ(readBytes(dir / "outside.txt"), "untouched");
  EXPECT_EQ(readBytes(dir / "Saves/save.gin"), "old");

  std::string none = "unchanged";
  EXPECT_EQ(w32CreateReplacementFile((dir.Path() + "\\missing\\save.gin").c_str(), none), nullptr);
  EXPECT_EQ(w32CreateReplacementFile(nullptr, none), nullptr);
  EXPECT_EQ(none, "unchanged");
}

// Replacing a file: the new text takes the path's place only when every
// step succeeded; a step that fails leaves the old file byte for byte and
// no new file behind. Only the folder's sync comes after the rename: the
// new file then stays, and the failure is reported beside the success.
TEST(Win32ReplacementFile, TakesThePlaceOfThePathOnlyWhenEveryStepSucceeds) {
  const struct {
    const char* failing;  // step made to fail; "" for none
    bool replaced;
  } cases[] = {{"", true},      {"flush", false},  {"sync", false},
               {"close", false}, {"rename", false}, {"folder sync", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    TempDir dir;
    writeBytes(dir / "Config/main.cfg", "old text");
    const std::string path = windowsStyle(dir / "Config/main.cfg");
    std::string made;
    FILE* file = w32CreateReplacementFile(path.c_str(), made);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fputs("new text", file), 1);  // still buffered
    w32FailNextReplacementStep(c.failing);
    const char* failedStep = "unset";
    EXPECT_EQ(w32ReplaceWithFile(file, made, path.c_str(), &failedStep), c.replaced);
    w32FailNextReplacementStep(nullptr);
    if (*c.failing) {
      ASSERT_NE(failedStep, nullptr);
      EXPECT_STREQ(failedStep, c.failing);
    } else {
      EXPECT_EQ(failedStep, nullptr);
    }
    EXPECT_EQ(readBytes(dir / "Config/main.cfg"), c.replaced ? "new text" : "old text");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Config")) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"main.cfg"});
  }
}

// A write that failed before the end (here to a full device, through a
// stream the file's own was swapped for) is never put in place, even when
// the flush that follows finds nothing left to write.
TEST(Win32ReplacementFile, AnEarlierFailedWriteIsNeverPutInPlace) {
  TempDir dir;
  writeBytes(dir / "save.gin", "old");
  const std::string path = dir / "save.gin";
  std::string made;
  FILE* file = w32CreateReplacementFile(path.c_str(), made);
  ASSERT_NE(file, nullptr);
  std::vector<char> block(1 << 16, 'x');
  ASSERT_NE(std::freopen("/dev/full", "wb", file), nullptr);
  EXPECT_LT(std::fwrite(block.data(), 1, block.size(), file), block.size());
  const char* failedStep = nullptr;
  EXPECT_FALSE(w32ReplaceWithFile(file, made, path.c_str(), &failedStep));
  EXPECT_STREQ(failedStep, "write");
  EXPECT_EQ(readBytes(path), "old");
  EXPECT_FALSE(std::filesystem::exists(made));
}

// New files an earlier run left behind in a folder (it ended between making
// one and putting it in place) are removed when any file in that folder is
// next replaced, with a line each: those for the file being replaced and
// those for others (a screenshot's, whose next name differs). Only regular
// files with a name of the system's own form, in that folder, that no
// stream is writing; never a file the player named (a backup, a dated
// copy), a link, a folder, a pipe or a near miss of the form.
TEST(Win32ReplacementFile, LeftOversOfAnEarlierRunAreRemovedWithALineEach) {
  TempDir dir;
  writeBytes(dir / "outside.txt", "untouched");
  const std::vector<std::string> leftOvers = {"save.gin.~mvnew-AbCd0123EfGh", "SAVE.GIN.~mvnew-ZZZZ9999zzzz",
                                              "shot0001.bmp.~mvnew-q1w2e3r4t5y6"};
  const std::vector<std::string> players = {"save.gin",
                                            "save.gin.tmp20261217",
                                            "main.cfg.tmpBACKUP01",
                                            "save.gin.tmpAbCd0123",
                                            "save.gin.~mvnew-AbCd0123EfG",
                                            "save.gin.~mvnew-AbCd0123EfGhI",
                                            "save.gin.~mvnew-AbCd-123EfGh",
                                            "save.gin~mvnew-AbCd0123EfGh",
                                            ".~mvnew-AbCd0123EfGh",
                                            "save.gin.~mvnew-BusyBusyBusy",
                                            "sub/save.gin.~mvnew-AbCd0123EfGh"};
  for (const std::string& name : leftOvers) writeBytes(dir / ("Saves/" + name), "left");
  for (const std::string& name : players) writeBytes(dir / ("Saves/" + name), "keep");
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (dir / "Saves/save.gin.~mvnew-LinkLinkLink").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "Saves/save.gin.~mvnew-DirDirDirDir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "Saves/save.gin.~mvnew-PipePipePipe").c_str(), 0644), 0);
  // One still being written, as a replacement file is: locked.
  const int busy = open((dir / "Saves/save.gin.~mvnew-BusyBusyBusy").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);

  static std::vector<std::string> lines;
  lines.clear();
  w32SetLogSink([](const char* line) { lines.push_back(line); });
  const std::string path = windowsStyle(dir / "Saves/save.gin");
  std::string made;
  FILE* file = w32CreateReplacementFile(path.c_str(), made);
  w32SetLogSink(nullptr);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  close(busy);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "Saves")) {
    if (entry.path().string() != w32MapPath(made.c_str())) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"sub", "save.gin.~mvnew-LinkLinkLink", "save.gin.~mvnew-DirDirDirDir",
                                       "save.gin.~mvnew-PipePipePipe"};
  for (const std::string& name : players) {
    if (name.find('/') == std::string::npos) expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  std::vector<std::string> expectedLines;
  const std::string shownFolder = windowsStyle(dir / "Saves/");
  for (const std::string& name : leftOvers) {
    expectedLines.push_back("Removed " + shownFolder + name + ": a new file an earlier run left unfinished");
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expectedLines.begin(), expectedLines.end());
  EXPECT_EQ(lines, expectedLines);
  EXPECT_EQ(readBytes(dir / "outside.txt"), "untouched");
  EXPECT_EQ(readBytes(dir / "Saves/sub/save.gin.~mvnew-AbCd0123EfGh"), "keep");
}

// A file that replaces another keeps the old one's permission bits, also
// those the process's file mask would take away; a file that replaces
// nothing is made as any new file is.
TEST(Win32ReplacementFile, KeepsThePermissionBitsOfTheFileItReplaces) {
  const mode_t mask = umask(022);
  for (const mode_t mode : {0600, 0640, 0660, 0604, 0200, 0666}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    writeBytes(dir / "save.gin", "old");
    ASSERT_EQ(chmod((dir / "save.gin").c_str(), mode), 0);
    const std::string path = dir / "save.gin";
    std::string made;
    FILE* file = w32CreateReplacementFile(path.c_str(), made);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fputs("new", file), 1);
    ASSERT_TRUE(w32ReplaceWithFile(file, made, path.c_str(), nullptr));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(readBytes(path), "new");
  }
  TempDir dir;
  const std::string path = dir / "new.gin";
  std::string made;
  FILE* file = w32CreateReplacementFile(path.c_str(), made);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(w32ReplaceWithFile(file, made, path.c_str(), nullptr));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  umask(mask);
}

// A file without any write bit, which the player made read-only, is never
// replaced, whoever runs the system (root too, whom the bits do not stop):
// no new file is made for it, and one made before the player made it
// read-only is not put in its place (the rename is refused). A file with
// any write bit is replaced.
TEST(Win32ReplacementFile, AFileWithoutAnyWriteBitIsNeverReplaced) {
  const struct {
    mode_t mode;
    bool writeProtected;
  } cases[] = {{0444, true}, {0400, true}, {0555, true}, {0000, true}, {0200, false}, {0644, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    writeBytes(dir / "Saves/save.gin", "kept");
    ASSERT_EQ(chmod((dir / "Saves/save.gin").c_str(), c.mode), 0);
    const std::string path = windowsStyle(dir / "saves/SAVE.GIN");
    EXPECT_EQ(w32IsWriteProtected(path.c_str()), c.writeProtected);
    std::string made;
    errno = 0;
    FILE* file = w32CreateReplacementFile(path.c_str(), made);
    if (c.writeProtected) {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(errno, EACCES);
    } else {
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(std::fputs("new", file), 1);
      EXPECT_TRUE(w32ReplaceWithFile(file, made, path.c_str(), nullptr));
    }
    EXPECT_EQ(readBytes(dir / "Saves/save.gin"), c.writeProtected ? "kept" : "new");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Saves")) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"save.gin"});
  }

  TempDir dir;
  writeBytes(dir / "main.cfg", "kept");
  const std::string path = dir / "main.cfg";
  std::string made;
  FILE* file = w32CreateReplacementFile(path.c_str(), made);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fputs("new", file), 1);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const char* failedStep = nullptr;
  EXPECT_FALSE(w32ReplaceWithFile(file, made, path.c_str(), &failedStep));
  EXPECT_EQ(errno, EACCES);
  EXPECT_STREQ(failedStep, "rename");
  EXPECT_EQ(readBytes(path), "kept");
  EXPECT_FALSE(std::filesystem::exists(w32MapPath(made.c_str())));
  EXPECT_FALSE(w32IsWriteProtected((dir / "missing.cfg").c_str()));
  EXPECT_FALSE(w32IsWriteProtected(dir.Path().c_str()));
}

// A picture named by the time takes the name when it is free, and
// otherwise the first free one of the name with "_2", "_3", ... before its
// extension: a name taken by a file, a link (even one that leads nowhere)
// or a file whose name differs only in letter case is never used, and the
// new file is made empty. w32RemoveIfEmpty takes such a file away again
// only while it is empty.
TEST(Win32FreeName, APictureTakesTheFirstFreeNameAndNoTakenOne) {
  const struct {
    const char* given;
    std::vector<std::string> taken;  // made first, as files; "->" names a link
    const char* made;
  } cases[] = {
      {"Shots\\1712_1.bmp", {}, "Shots\\1712_1.bmp"},
      {"Shots\\1712_1.bmp", {"1712_1.bmp"}, "Shots\\1712_1_2.bmp"},
      {"Shots\\1712_1.bmp", {"1712_1.bmp", "1712_1_2.bmp", "1712_1_3.bmp"}, "Shots\\1712_1_4.bmp"},
      {"Shots\\1712_1.bmp", {"1712_1.BMP"}, "Shots\\1712_1_2.bmp"},
      {"Shots\\1712_1.bmp", {"->1712_1.bmp"}, "Shots\\1712_1_2.bmp"},
      {"Shots\\1712_1.bmp", {"1712_1_2.bmp"}, "Shots\\1712_1.bmp"},
      {"Sho.ts\\1712_1", {"1712_1"}, "Sho.ts\\1712_1_2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    TempDir dir;
    const std::string folder = dir / std::string(c.given).substr(0, std::string(c.given).find('\\'));
    std::filesystem::create_directories(folder);
    for (const std::string& name : c.taken) {
      if (name.rfind("->", 0) == 0) {
        ASSERT_EQ(symlink((dir / "nowhere").c_str(), (folder + "/" + name.substr(2)).c_str()), 0);
      } else {
        writeBytes(folder + "/" + name, "earlier");
      }
    }
    const std::string given = windowsStyle(dir.Path()) + "\\" + c.given;
    const std::string made = w32CreateUnderFreeName(given.c_str());
    EXPECT_EQ(made, windowsStyle(dir.Path()) + "\\" + c.made);
    struct stat info {};
    ASSERT_EQ(lstat(w32MapPath(made.c_str()).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    for (const std::string& name : c.taken) {
      if (name.rfind("->", 0) != 0) {
        EXPECT_EQ(readBytes(folder + "/" + name), "earlier") << name;
      }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    writeBytes(folder + "/written", "a picture");
    w32RemoveIfEmpty((folder + "/written").c_str());
    EXPECT_TRUE(std::filesystem::exists(folder + "/written"));
    w32RemoveIfEmpty(made.c_str());
    EXPECT_FALSE(std::filesystem::exists(w32MapPath(made.c_str())));
  }
  errno = 0;
  EXPECT_EQ(w32CreateUnderFreeName("/no-such-folder-at-all/shot.bmp"), "");
  EXPECT_EQ(errno, ENOENT);
}

// The name a picture takes is one the picture can then be written under,
// also under a file mask that takes the owner's write bit: the empty file
// it reserves is never taken for a file the player made read-only.
TEST(Win32FreeName, TheReservedNameTakesThePictureUnderAnyFileMask) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Shots");
  const mode_t mask = umask(0277);
  const std::string made = w32CreateUnderFreeName((windowsStyle(dir.Path()) + "\\Shots\\1712_1.bmp").c_str());
  std::string newPath;
  FILE* picture = made.empty() ? nullptr : w32CreateReplacementFile(made.c_str(), newPath);
  umask(mask);
  ASSERT_FALSE(made.empty());
  ASSERT_NE(picture, nullptr) << std::strerror(errno);
  EXPECT_EQ(std::fputs("a picture", picture), 1);
  const char* failed = nullptr;
  EXPECT_TRUE(w32ReplaceWithFile(picture, newPath, made.c_str(), &failed)) << (failed ? failed : "");
  EXPECT_EQ(readBytes(w32MapPath(made.c_str())), "a picture");
}

// Reading modes open regular files only, and never block: a named pipe
// without a writer (whose open would wait for one for ever), a folder and a
// device give null at once. A file that is not a regular one is never
// replaced either. Run in a child that a blocked open cannot hold up.
TEST(Win32Files, OnlyRegularFilesAreOpenedForReading) {
  TempDir dir;
  writeBytes(dir / "plain.cfg", "[Engine]\n");
  ASSERT_EQ(mkfifo((dir / "pipe.cfg").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "folder.cfg").c_str(), 0755), 0);
  EXPECT_EQ(w32EntryKind((dir / "plain.cfg").c_str()), W32_ENTRY_FILE);
  EXPECT_EQ(w32EntryKind((dir / "pipe.cfg").c_str()), W32_ENTRY_OTHER);
  EXPECT_EQ(w32EntryKind((dir / "folder.cfg").c_str()), W32_ENTRY_OTHER);
  EXPECT_EQ(w32EntryKind((dir / "missing.cfg").c_str()), W32_ENTRY_MISSING);
  const int status = testsupport::RunBodyInChild(
      [&] {
        for (const std::string& path : {dir / "pipe.cfg", dir / "folder.cfg", std::string("/dev/zero")}) {
          for (const char* mode : {"r", "rb", "r+", "r+b"}) {
            errno = 0;
            FILE* file = w32fopen(path.c_str(), mode);
            EXPECT_EQ(file, nullptr) << path << " " << mode;
            if (file) std::fclose(file);
            EXPECT_TRUE(errno == EISDIR || errno == ENODEV) << path << " " << mode << ": " << errno;
          }
        }
        FILE* plain = w32fopen((dir / "plain.cfg").c_str(), "r");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(readAll(plain), "[Engine]\n");
        std::fclose(plain);
        std::string made = "unchanged";
        EXPECT_EQ(w32CreateReplacementFile((dir / "pipe.cfg").c_str(), made), nullptr);
        EXPECT_EQ(made, "unchanged");
      },
      60);
  EXPECT_EQ(status, 0);
  struct stat info {};
  ASSERT_EQ(lstat((dir / "pipe.cfg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A path lies inside a folder only when its real location does: links that
// lead out of the folder do not count, links that stay inside do.
TEST(Win32RealLocation, LinksThatLeadOutOfTheFolderAreNotInside) {
  TempDir dir;
  writeBytes(dir / "Mods/real/Config/main.cfg", "x");
  writeBytes(dir / "elsewhere/file.gin", "x");
  writeBytes(dir / "Mods/file.gin", "x");
  writeBytes(dir / "Mods2/file.gin", "x");
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "Mods/out").c_str()), 0);
  ASSERT_EQ(symlink("/", (dir / "Mods/root").c_str()), 0);
  ASSERT_EQ(symlink((dir / "Mods/real").c_str(), (dir / "Mods/alias").c_str()), 0);
  ASSERT_EQ(symlink((dir / "elsewhere/file.gin").c_str(), (dir / "Mods/link.gin").c_str()), 0);
  const std::string mods = windowsStyle(dir / "Mods");
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"real", true},      {"REAL\\config\\main.cfg", true}, {"alias", true}, {"file.gin", true},
      {"out", false},      {"root", false},                   {"link.gin", false},
      {"..\\elsewhere", false}, {"missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(w32LiesInside((mods + "\\" + c.path).c_str(), mods.c_str()), c.inside) << c.path;
  }
  EXPECT_TRUE(w32LiesInside(mods.c_str(), mods.c_str()));
  // A sibling whose name begins with the folder's is not inside it.
  EXPECT_FALSE(w32LiesInside((dir.Path() + "\\Mods2\\file.gin").c_str(), mods.c_str()));
  EXPECT_FALSE(w32LiesInside(nullptr, mods.c_str()));
}
