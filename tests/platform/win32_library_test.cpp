#include <gtest/gtest.h>

#include <string>

#include "core/mvRuntime.h"
#include "platform/win32/win32_library.h"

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
