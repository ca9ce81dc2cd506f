// Reads arbitrary bytes as a shader-script file and cuts one shader's block
// out of it. The shader's name is "textures/fuzz/" followed by the file's
// first line, so the search both finds and misses. A block found starts
// with the name and holds only lines of the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/render/MvEffector.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The manager's device half is not needed to cut blocks.
class ScriptOnlyMgr : public MvEffectorMgr {
 public:
  int AddEffector(const MvStringT<char>&, MvEffector*) override { return -1; }
  int AddEffector(const MvStringT<char>&, const MvStringT<char>&, eFXRep) override { return -1; }
  MvEffector* CreateEffector(const MvStringT<char>&) override { return nullptr; }
  MvEffector* CreateEffector() override { return nullptr; }
};

const char* const kScriptFolder = "/Media/Textures/Q3A/scripts";

// Until the engine starts, scripts are found below the working folder: the
// private folder is made current for the call only, so that libFuzzer's
// own relative paths keep working.
MvStringT<char> ScriptBlock(const std::string& name) {
  const int here = open(".", O_RDONLY | O_DIRECTORY);
  fuzz::Require(here >= 0 && chdir(fuzz::Folder().c_str()) == 0, "the private folder is made current");
  ScriptOnlyMgr manager;
  MvStringT<char> block = manager.GetShaderScript(MvStringT<char>(name.c_str()));
  fuzz::Require(fchdir(here) == 0 && close(here) == 0, "the working folder is restored");
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scripts = [] {
    std::string made = fuzz::Folder();
    for (const char* part : {"/Media", "/Textures", "/Q3A", "/scripts"}) mkdir((made += part).c_str(), 0700);
    std::atexit([] {
      const std::string root = fuzz::Folder();
      std::remove((root + kScriptFolder + "/fuzz.shader").c_str());
      for (const char* folder : {"/Media/Textures/Q3A/scripts", "/Media/Textures/Q3A", "/Media/Textures", "/Media"})
        std::remove((root + folder).c_str());
    });
    return made;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  FILE* file = std::fopen((scripts + "/fuzz.shader").c_str(), "wb");
  fuzz::Require(file && (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fclose(file) == 0,
                "the script is written");

  std::string first = text.substr(0, text.find('\n'));
  if (first.size() > 200) first.resize(200);
  const std::string name = "textures/fuzz/" + first;
  const MvStringT<char> block = ScriptBlock(name);
  const std::string result = block.c_str() ? block.c_str() : "";
  if (result.empty()) return 0;
  const std::string head = std::string(name.c_str()) + "\n";
  fuzz::Require(result.compare(0, head.size(), head) == 0, "a block starts with the shader's name");
  fuzz::Require(result.size() - head.size() <= size, "a block holds only lines of the file");
  return 0;
}
