#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mvRuntime.h"
#include "platform/win32/win32_library.h"
#include "platform/win32/win32_log.h"
#include "support/ChildProcess.h"
#include "support/CutLibrary.h"
#include "support/TempFolder.h"

namespace {

// The test module's folder written the Windows way, with backslashes.
std::string moduleFolder() {
  std::string folder = MV_TEST_MODULE_DIR;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder;
}

typedef int (*IntFunction)(int);
typedef int (*CountFunction)();

}  // namespace

TEST(Win32Library, LoadsByWindowsPathAndFindsEntryPoints) {
  HMODULE module = LoadLibraryA((moduleFolder() + "\\MvTestModule.dll").c_str());
  ASSERT_NE(module, nullptr) << w32LastLibraryError();
  EXPECT_STREQ(w32LastLibraryError(), "");

  IntFunction twiceAndOne =
      reinterpret_cast<IntFunction>(GetProcAddress(module, "mvTestModuleTwiceAndOne"));
  ASSERT_NE(twiceAndOne, nullptr);
  EXPECT_EQ(twiceAndOne(20), 41);
  EXPECT_EQ(GetProcAddress(module, "mvTestModuleMissing"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "mvTestModuleTwiceAndOne"), nullptr);

  // The same library by another spelling is the same handle, initialised once.
  HMODULE again = LoadLibraryA((moduleFolder() + "\\mvtestmodule.DLL").c_str());
  EXPECT_EQ(again, module);
  CountFunction initialisations =
      reinterpret_cast<CountFunction>(GetProcAddress(module, "mvTestModuleInitialisations"));
  ASSERT_NE(initialisations, nullptr);
  EXPECT_EQ(initialisations(), 1);

  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Win32Library, MissingLibraryGivesNullAndTheLoaderMessage) {
  const std::string path = moduleFolder() + "\\NoSuchPlugin.dll";
  EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
  EXPECT_NE(std::string(w32LastLibraryError()).find("NoSuchPlugin.so"), std::string::npos)
      << w32LastLibraryError();
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_STRNE(w32LastLibraryError(), "");
}

TEST(Win32Library, RuntimeWrappersLoadAndFree) {
  HMODULE module = mvLoadLibrary((moduleFolder() + "\\MvTestModule.dll").c_str());
  ASSERT_NE(module, nullptr) << w32LastLibraryError();
  EXPECT_NE(GetProcAddress(module, "mvTestModuleTwiceAndOne"), nullptr);
  EXPECT_TRUE(mvFreeLibrary(module));
  EXPECT_FALSE(mvFreeLibrary(nullptr));
  EXPECT_EQ(mvLoadLibrary((moduleFolder() + "\\NoSuchPlugin.dll").c_str()), nullptr);
}

// Only a regular file is loaded: a named pipe (whose open would wait for a
// writer for ever), a folder and a device are refused at once, and the
// runtime's loader says so in the log. Run in a child that a blocked load
// cannot hold up.
namespace {
std::vector<std::string> gLines;  // the log's lines, in the child
}  // namespace

TEST(Win32Library, OnlyRegularFilesAreLoaded) {
  mvtest::TempFolder dir("mvw32lib");
  ASSERT_EQ(mkfifo((dir / "Pipe.so").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "Folder.so").c_str(), 0755), 0);
  const int status = testsupport::RunBodyInChild(
      [&] {
        w32SetLogSink([](const char* line) { gLines.push_back(line); });
        const struct {
          std::string path;
          int error;
        } cases[] = {{dir.Path() + "\\Pipe.dll", ENODEV}, {dir.Path() + "\\folder.dll", EISDIR}, {"/dev/zero", ENODEV}};
        for (const auto& c : cases) {
          errno = 0;
          EXPECT_EQ(LoadLibraryA(c.path.c_str()), nullptr) << c.path;
          EXPECT_EQ(errno, c.error) << c.path;
          EXPECT_NE(std::string(w32LastLibraryError()).find("not a regular file"), std::string::npos) << c.path;
          gLines.clear();
          EXPECT_EQ(mvLoadLibrary(c.path.c_str()), nullptr) << c.path;
          EXPECT_EQ(gLines, std::vector<std::string>{"ERROR: " + c.path + " is not a regular file: it is not loaded"});
        }
        // A regular file still loads, and one that is missing gives no line.
        gLines.clear();
        HMODULE module = mvLoadLibrary((moduleFolder() + "\\MvTestModule.dll").c_str());
        EXPECT_NE(module, nullptr) << w32LastLibraryError();
        EXPECT_EQ(mvLoadLibrary((moduleFolder() + "\\NoSuchPlugin.dll").c_str()), nullptr);
        EXPECT_TRUE(gLines.empty());
        EXPECT_TRUE(mvFreeLibrary(module));
        w32SetLogSink(nullptr);
      },
      60);
  EXPECT_EQ(status, 0);
  struct stat info {};
  ASSERT_EQ(lstat((dir / "Pipe.so").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Another file loaded after a library was freed is that file, never the
// earlier library, also when the earlier one stays in the process (as the
// loader keeps some libraries for good): under another name, and in the
// earlier one's place at its path.
TEST(Win32Library, AnotherFileLoadedLaterIsNeverTakenForAnEarlierOne) {
  const std::string module = std::string(MV_TEST_MODULE_DIR) + "/MvTestModule.so";
  for (const char* later : {"Second", "First"}) {
    SCOPED_TRACE(later);
    mvtest::TempFolder dir("mvw32lib");
    std::filesystem::copy_file(module, dir / "First.so");
    HMODULE first = LoadLibraryA((dir.Path() + "\\First.dll").c_str());
    ASSERT_NE(first, nullptr) << w32LastLibraryError();
    // Kept in the process after its last reference is dropped.
    void* kept = dlopen((dir / "First.so").c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    ASSERT_EQ(kept, static_cast<void*>(first));
    dlclose(kept);
    EXPECT_TRUE(FreeLibrary(first));

    std::filesystem::copy_file(module, dir / "Later.so");
    std::filesystem::rename(dir / "Later.so", dir / (std::string(later) + ".so"));
    HMODULE second = LoadLibraryA((dir.Path() + "\\" + later + ".dll").c_str());
    ASSERT_NE(second, nullptr) << w32LastLibraryError();
    EXPECT_NE(second, first);
    EXPECT_NE(GetProcAddress(second, "mvTestModuleTwiceAndOne"), GetProcAddress(first, "mvTestModuleTwiceAndOne"));
    EXPECT_TRUE(FreeLibrary(second));
  }
}

// A library cut short (a copy that stopped) is refused with a line naming
// it and errno ENOEXEC, wherever it ends: inside its ELF header, inside its
// program headers, after its first 4 KiB or half-way through its loadable
// segments (where the loader would touch pages past the end of the file,
// and the process would die of SIGBUS). The whole file still loads. Run in
// a child, so that such a death fails this test only.
// A library whose dynamic section claims a string table larger than the
// file (sizes that wrap past the end of the address space among them) is
// not read past its file and does not end the process: the checks read
// nothing it does not hold, and the loader judges the rest.
TEST(Win32Library, ALibraryWhoseStringTableOverrunsItsFileDoesNotEndTheProcess) {
  const std::string module = std::string(MV_TEST_MODULE_DIR) + "/MvTestModule.so";
  mvtest::TempFolder dir("mvw32lib");
  const uint64_t sizes[] = {UINT64_MAX - 63, UINT64_MAX, uint64_t{1} << 40};
  const int status = testsupport::RunBodyInChild(
      [&] {
        for (uint64_t size : sizes) {
          SCOPED_TRACE(size);
          const std::string name = "Table" + std::to_string(size % 1000);
          ASSERT_TRUE(mvtest::CopyWithDynamicValue(module, dir / (name + ".so"), DT_STRSZ, size));
          HMODULE loaded = LoadLibraryA((dir.Path() + "\\" + name + ".dll").c_str());
          if (loaded) {
            EXPECT_TRUE(FreeLibrary(loaded));
          }
        }
      },
      60);
  EXPECT_EQ(status, 0) << "the child ended with status " << status;
}

TEST(Win32Library, ALibraryCutShortIsRefusedWithALine) {
  const std::string module = std::string(MV_TEST_MODULE_DIR) + "/MvTestModule.so";
  const uint64_t loadable = mvtest::LoadableEnd(module);
  ASSERT_GT(loadable, 2u * 4096u);
  mvtest::TempFolder dir("mvw32lib");
  const struct {
    const char* name;
    uint64_t bytes;
    const char* inside;  // where the line says the file ends
  } cases[] = {{"Header", 40, "its ELF header"},
               {"ProgramHeaders", sizeof(ElfW(Ehdr)) + 8, "its program headers"},
               {"First4KiB", 4096, "a segment"},
               {"Half", loadable / 2, "a segment"}};
  const int status = testsupport::RunBodyInChild(
      [&] {
        w32SetLogSink([](const char* line) { gLines.push_back(line); });
        for (const auto& c : cases) {
          SCOPED_TRACE(c.name);
          ASSERT_TRUE(mvtest::CopyCut(module, dir / (std::string(c.name) + ".so"), c.bytes));
          const std::string path = dir.Path() + "\\" + c.name + ".dll";
          gLines.clear();
          errno = 0;
          EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
          EXPECT_EQ(errno, ENOEXEC);
          const std::string named =
              "ERROR: " + path + " is damaged: the file ends at byte " + std::to_string(c.bytes) + ", inside " + c.inside;
          EXPECT_EQ(gLines.size(), 1u);
          const std::string line = gLines.empty() ? std::string() : gLines[0];
          EXPECT_EQ(line.rfind(named, 0), 0u) << line;
          EXPECT_NE(line.find("; it is not loaded"), std::string::npos) << line;
          EXPECT_NE(std::string(w32LastLibraryError()).find("damaged"), std::string::npos);
        }
        std::filesystem::copy_file(module, dir / "Whole.so");
        HMODULE whole = LoadLibraryA((dir.Path() + "\\Whole.dll").c_str());
        EXPECT_NE(whole, nullptr) << w32LastLibraryError();
        EXPECT_TRUE(FreeLibrary(whole));
        w32SetLogSink(nullptr);
      },
      60);
  EXPECT_EQ(status, 0) << "the child ended with status " << status;
}

// A library whose dependency lies beside it, named from the library's own
// folder ($ORIGIN) as the system's libraries name theirs, loads wherever
// the pair lies.
TEST(Win32Library, ADependencyBesideTheLibraryIsFoundFromItsOwnFolder) {
  mvtest::TempFolder dir("mvw32lib");
  std::filesystem::copy_file(MV_ORIGIN_LIBRARY, dir / "Beside.so");
  std::filesystem::copy_file(MV_ORIGIN_DEPENDENCY, dir / "MvOriginDependency.so");
  HMODULE module = LoadLibraryA((dir.Path() + "\\Beside.dll").c_str());
  ASSERT_NE(module, nullptr) << w32LastLibraryError();
  CountFunction answer = reinterpret_cast<CountFunction>(GetProcAddress(module, "mvOriginLibraryAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 43);
  EXPECT_TRUE(FreeLibrary(module));
}

// What is loaded is the file checked, also for the dependencies found
// beside a library and for theirs (a chain of three, each named from its
// own folder): the loader knows each by the name of a descriptor open on
// that very file, never by a path it would open again, whatever the path
// names by then. Freed, the library takes them all out of the process, and
// their descriptors are closed.
TEST(Win32Library, EachFileLoadedIsTheFileChecked) {
  mvtest::TempFolder dir("mvw32lib");
  std::filesystem::copy_file(MV_ORIGIN_CHAIN, dir / "Chain.so");
  std::filesystem::copy_file(MV_ORIGIN_MIDDLE, dir / "MvOriginMiddle.so");
  std::filesystem::copy_file(MV_ORIGIN_DEPENDENCY, dir / "MvOriginDependency.so");
  HMODULE module = LoadLibraryA((dir.Path() + "\\Chain.dll").c_str());
  ASSERT_NE(module, nullptr) << w32LastLibraryError();
  CountFunction answer = reinterpret_cast<CountFunction>(GetProcAddress(module, "mvOriginChainAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 85);

  const struct {
    const char* symbol;  // defined in file only
    const char* file;
  } objects[] = {{"mvOriginChainAnswer", "Chain.so"},
                 {"mvOriginMiddleAnswer", "MvOriginMiddle.so"},
                 {"mvOriginDependencyAnswer", "MvOriginDependency.so"}};
  auto isFile = [](const std::string& name, const struct stat& file) {
    struct stat named {};
    return stat(name.c_str(), &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino;
  };
  std::vector<std::string> loaderNames;
  std::vector<struct stat> files;
  for (const auto& object : objects) {
    SCOPED_TRACE(object.file);
    struct stat file {};
    ASSERT_EQ(stat((dir / object.file).c_str(), &file), 0);
    void* symbol = dlsym(module, object.symbol);
    Dl_info where {};
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(dladdr(symbol, &where), 0);
    const std::string loaderName = where.dli_fname ? where.dli_fname : "";
    EXPECT_EQ(loaderName.rfind("/proc/self/fd/", 0), 0u) << loaderName;
    EXPECT_TRUE(isFile(loaderName, file)) << loaderName;
    loaderNames.push_back(loaderName);
    files.push_back(file);
  }

  EXPECT_TRUE(FreeLibrary(module));
  for (size_t i = 0; i < loaderNames.size(); ++i) {
    SCOPED_TRACE(objects[i].file);
    void* still = dlopen(loaderNames[i].c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still) dlclose(still);
    EXPECT_FALSE(isFile(loaderNames[i], files[i])) << loaderNames[i] << " still names the file";
  }
}

// A library whose dependency beside it is cut short is refused with a line
// naming both: the loader would map the dependency for it and die of
// SIGBUS. Run in a child, so that such a death fails this test only.
TEST(Win32Library, ALibraryWhoseDependencyIsCutShortIsRefusedWithALine) {
  mvtest::TempFolder dir("mvw32lib");
  std::filesystem::copy_file(MV_ORIGIN_LIBRARY, dir / "Beside.so");
  ASSERT_GT(mvtest::LoadableEnd(MV_ORIGIN_DEPENDENCY), 2u * 4096u);
  ASSERT_TRUE(mvtest::CopyCut(MV_ORIGIN_DEPENDENCY, dir / "MvOriginDependency.so", 4096));
  const std::string path = dir.Path() + "\\Beside.dll";
  const int status = testsupport::RunBodyInChild(
      [&] {
        w32SetLogSink([](const char* line) { gLines.push_back(line); });
        gLines.clear();
        errno = 0;
        EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
        EXPECT_EQ(errno, ENOEXEC);
        EXPECT_EQ(gLines.size(), 1u);
        const std::string line = gLines.empty() ? std::string() : gLines[0];
        const std::string named = "ERROR: " + path + " needs " + (dir / "MvOriginDependency.so") +
                                  ", which is damaged: the file ends at byte 4096, inside a segment";
        EXPECT_EQ(line.rfind(named, 0), 0u) << line;
        EXPECT_NE(line.find("; it is not loaded"), std::string::npos) << line;
        w32SetLogSink(nullptr);
      },
      60);
  EXPECT_EQ(status, 0) << "the child ended with status " << status;
}
