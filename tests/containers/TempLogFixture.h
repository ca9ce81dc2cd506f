// Test fixture: runs each test in a fresh temporary working folder with the
// global log open there, and reads back what was logged.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "support/TempFolder.h"

class TempLogFixture : public ::testing::Test {
protected:
  void SetUp() override {
    temp = std::make_unique<mvtest::TempFolder>("mvtest");
    ASSERT_TRUE(temp->Made());
    folder = temp->Path();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    GIsDebug = false;
    ASSERT_TRUE(GLog.Init());
  }

  void TearDown() override {
    GLog.Close();
    GIsDebug = false;
    std::filesystem::current_path(previous);
    temp.reset();
  }

  // Everything in log.txt, banner included.
  std::string LogText() const {
    std::ifstream in(folder + "/log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The lines logged after the banner and its empty line.
  std::vector<std::string> LogLines() const {
    std::string text = LogText();
    const std::string banner = "Morvane Technology Application\n\n";
    if (text.compare(0, banner.size(), banner) == 0) text.erase(0, banner.size());
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // How many of LogLines contain text.
  int LogCount(const std::string& text) const {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

  // The names in a folder of the temporary folder, sorted.
  std::vector<std::string> FolderNames(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/" + relative)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A file of the given bytes in the temporary folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::unique_ptr<mvtest::TempFolder> temp;
  std::string folder;  // temp's path
  std::filesystem::path previous;
};

// Little-endian bytes of a 32-bit value, for building archives by hand.
inline std::string Le32(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
  return bytes;
}
