// Cut copies of a built library, as a copy or a download that stopped
// leaves them: the headers whole, the file ending inside what the loader
// maps.
#pragma once

#include <link.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace mvtest {

// Where the last of the library's loadable segments ends in its file; 0
// when the file is not an ELF file of this process's class.
inline uint64_t LoadableEnd(const std::string& library) {
  std::ifstream in(library, std::ios::binary);
  ElfW(Ehdr) header {};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return 0;
  if (std::string(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
      header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) {
    return 0;
  }
  uint64_t end = 0;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment {};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return 0;
    if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > end) end = segment.p_offset + segment.p_filesz;
  }
  return end;
}

// Writes the first bytes of the library to copy; false when it cannot.
inline bool CopyCut(const std::string& library, const std::string& copy, uint64_t bytes) {
  std::ifstream in(library, std::ios::binary);
  std::string head(static_cast<size_t>(bytes), '\0');
  if (!in.read(&head[0], static_cast<std::streamsize>(bytes))) return false;
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out.write(head.data(), static_cast<std::streamsize>(head.size())).flush());
}

}  // namespace mvtest
