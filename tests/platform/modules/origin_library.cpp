// A library that names its one dependency from its own folder ($ORIGIN), as
// a game library or plug-in may ship one beside it. It loads only when that
// dependency is found there. It serves as a game library (it registers
// nothing) and as an audio plug-in: its create entry point leaves
// "origin_entry.txt" in the working folder, holding what the dependency
// answered, and creates no device.
#include <cstdio>

extern "C" int mvOriginDependencyAnswer();

extern "C" int mvOriginLibraryAnswer() { return mvOriginDependencyAnswer() + 1; }

extern "C" void* fnGetAudioDevice() {
  if (std::FILE* file = std::fopen("origin_entry.txt", "w")) {
    std::fprintf(file, "%d\n", mvOriginLibraryAnswer());
    std::fclose(file);
  }
  return nullptr;
}
