// Helpers for the tests that start the real engine. The engine is one
// object per process and its exit is for good, so every start runs in a
// child process of its own (RunInChild) inside a staged temporary tree:
//
//   <tmp>/bin/                    working folder; log.txt
//   <tmp>/drivers/plug-ins/       MvTestRender, MvTestAudio (test plug-ins)
//   <tmp>/Media/Config/main.cfg   written by the test
//   <tmp>/Media/Libs/             MvTestGame (test game library)
//
// Expectations inside the child are reported by the child itself; the
// parent sees its exit status and reads the files it left behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace enginetest {

namespace fs = std::filesystem;

inline const char* ModuleDir() { return MV_ENGINE_I_MODULE_DIR; }

// The settings of a test's main.cfg.
struct TestConfig {
  std::string safe = "0";
  bool hasLibs = true;
  std::string libs = "MvTestGame";
  std::string renderDevice = "MvTestRender";
  std::string audioDevice = "MvTestAudio";
  std::string parser;
  std::string launch;
  std::string title = "EngineTest";
  std::string appType = "MvTestGame";
  int windowWidth = 800;
  int windowHeight = 600;

  std::string Text() const {
    std::ostringstream text;
    text << "[Engine]\nSafe=" << safe << "\n";
    if (hasLibs) text << "Libs=" << libs << "\n";
    text << "\n[Render]\nDevice=" << renderDevice << "\nUseWBuffer=0\nUseZBuffer=1\nDepthBufferBitDepth=16\n\n";
    text << "[Display]\nWindowWidth=" << windowWidth << "\nWindowHeight=" << windowHeight
         << "\nStartFullScreen=0\nScreenWidth=1024\nScreenHeight=768\n\n";
    text << "[Audio]\nDevice=" << audioDevice << "\nChannels=32\nHardware=0\nNoAudio=0\nNoMusic=0\n\n";
    text << "[App]\nTitle=" << title << "\nLaunch=" << launch << "\nParser=" << parser << "\n\n";
    text << "[KRN]\nAppType=" << appType << "\n";
    return text.str();
  }
};

// A staged run-time tree in a fresh temporary folder, removed again at the
// end of the test.
class StagedTree {
public:
  StagedTree() : temp("mv_engine"), root(temp.Path()) {
    EXPECT_TRUE(temp.Made());
    fs::create_directories(Bin());
    fs::create_directories(Plugins());
    fs::create_directories(Media() / "Config");
    fs::create_directories(Media() / "Libs");
    Copy(fs::path(ModuleDir()) / "MvTestRender.so", Plugins() / "MvTestRender.so");
    Copy(fs::path(ModuleDir()) / "MvTestAudio.so", Plugins() / "MvTestAudio.so");
    Copy(fs::path(ModuleDir()) / "MvTestGame.so", Media() / "Libs" / "MvTestGame.so");
  }
  StagedTree(const StagedTree&) = delete;
  StagedTree& operator=(const StagedTree&) = delete;

  fs::path Root() const { return root; }
  fs::path Bin() const { return root / "bin"; }
  fs::path Plugins() const { return root / "drivers" / "plug-ins"; }
  fs::path Media() const { return root / "Media"; }
  fs::path ConfigPath() const { return Media() / "Config" / "main.cfg"; }
  fs::path LogPath() const { return Bin() / "log.txt"; }

  void WriteConfig(const TestConfig& config) const { WriteFile(ConfigPath(), config.Text()); }

  static void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  static void Copy(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "cannot copy " << from << ": " << error.message();
  }

private:
  mvtest::TempFolder temp;  // removed with everything in it at the end
  fs::path root;
};

// The lines of a text file without their line ends.
inline std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  int count = 0;
  for (const std::string& line : lines) count += line == text ? 1 : 0;
  return count;
}

inline int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines) count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return count;
}

// Index of the first line equal to text at or after from; -1 when none.
inline int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<size_t>(i)] == text) return i;
  }
  return -1;
}

// The expected lines appear in this order (other lines may come between).
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                          std::initializer_list<std::string> expected) {
  int at = 0;
  for (const std::string& text : expected) {
    const int found = FindLine(lines, text, at);
    if (found < 0) return ::testing::AssertionFailure() << "missing, or out of order: \"" << text << "\"";
    at = found + 1;
  }
  return ::testing::AssertionSuccess();
}

// The expected lines appear one right after the other, starting at the
// first line equal to the first of them.
inline ::testing::AssertionResult Block(const std::vector<std::string>& lines,
                                        std::initializer_list<std::string> expected) {
  const std::vector<std::string> want(expected);
  const int start = FindLine(lines, want.front());
  if (start < 0) return ::testing::AssertionFailure() << "missing: \"" << want.front() << "\"";
  for (size_t i = 1; i < want.size(); ++i) {
    const size_t at = static_cast<size_t>(start) + i;
    if (at >= lines.size() || lines[at] != want[i]) {
      return ::testing::AssertionFailure() << "after \"" << want[i - 1] << "\" expected \"" << want[i] << "\", got \""
                                           << (at < lines.size() ? lines[at] : "<end>") << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// The exit sequence that every shut-down writes (debug lines aside).
inline ::testing::AssertionResult HasExitSequence(const std::vector<std::string>& lines) {
  return InOrder(lines, {"", "Engine requesting exit", "Exit granted"});
}

// Runs body in a child process (see RunBodyInChild), after checking that
// no earlier test left the engine's exit requested.
inline int RunInChild(const std::function<void()>& body, unsigned timeLimitSeconds = 120) {
  // The child starts from this process's state. An earlier test that left
  // the engine's exit requested would make every engine start in this
  // process fail far from its cause: it is reported here instead.
  EXPECT_FALSE(GExit) << "an earlier test in this process left the engine's exit requested (GExit)";
  return testsupport::RunBodyInChild(body, timeLimitSeconds);
}

// ---- Child side ------------------------------------------------------------------

// The child's configuration cache; lives until the process ends, after the
// engine (it is built before the engine is first reached).
inline MvConfigCache& ChildCache() {
  static MvConfigCache cache;
  return cache;
}

// What the host does before the engine starts: the working folder, the
// log, the configuration cache and the media folder.
inline void PrepareEngine(const StagedTree& tree) {
  ASSERT_EQ(chdir(tree.Bin().c_str()), 0);
  ASSERT_TRUE(GLog.Init());
  MvConfigCache& cache = ChildCache();
  {
    MvCfgFile file("..\\Media\\Config\\main.cfg");
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  }
  Engine().SetConfig(&cache);
  Engine().setMediaDir(MvStringT<char>("..\\Media"));
}

// PrepareEngine, then Init; Init's result.
inline bool StartEngine(const StagedTree& tree, uint32_t icon = 0, uint32_t exitCode = 0) {
  PrepareEngine(tree);
  if (::testing::Test::HasFatalFailure()) return false;
  return Engine().Init(icon, 0, exitCode);
}

// Spawns the test game library's application and hands it to the engine.
inline MvApplication* SetTestApp(const char* className = "MvTestGame") {
  MvObject* object = Engine().Spawn(className);
  MvApplication* app = MvApplication::Cast(object);
  EXPECT_NE(app, nullptr) << className << " is not a registered application";
  if (!app) {
    delete object;
    return nullptr;
  }
  EXPECT_TRUE(Engine().SetApp(app));
  return app;
}

inline void FlushLog() {
  if (GLog.Handle()) std::fflush(GLog.Handle());
}

// The log so far, from inside the child.
inline std::vector<std::string> ChildLog(const StagedTree& tree) {
  FlushLog();
  return ReadLines(tree.LogPath());
}

inline std::string StateName(MvApplication* app) {
  if (!app || !app->GetCurrentState()) return "<none>";
  const MvStringT<char>& name = app->GetCurrentState()->GetStateName();
  return name.GetLength() > 0 ? name.c_str() : "";
}

}  // namespace enginetest
