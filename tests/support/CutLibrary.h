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

// Writes a copy of the library whose dynamic section gives the tag the
// value instead (every entry of that tag); false when it has none.
inline bool CopyWithDynamicValue(const std::string& library, const std::string& copy, int64_t tag, uint64_t value) {
  std::ifstream in(library, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(ElfW(Ehdr))) return false;
  ElfW(Ehdr) header {};
  bytes.copy(reinterpret_cast<char*>(&header), sizeof header);
  bool patched = false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment {};
    const uint64_t at = header.e_phoff + i * sizeof segment;
    if (at + sizeof segment > bytes.size()) return false;
    bytes.copy(reinterpret_cast<char*>(&segment), sizeof segment, at);
    if (segment.p_type != PT_DYNAMIC) continue;
    for (uint64_t entry = segment.p_offset; entry + sizeof(ElfW(Dyn)) <= segment.p_offset + segment.p_filesz &&
                                            entry + sizeof(ElfW(Dyn)) <= bytes.size();
         entry += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) dyn {};
      bytes.copy(reinterpret_cast<char*>(&dyn), sizeof dyn, entry);
      if (dyn.d_tag != tag) continue;
      dyn.d_un.d_val = value;
      bytes.replace(entry, sizeof dyn, reinterpret_cast<const char*>(&dyn), sizeof dyn);
      patched = true;
    }
  }
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  return patched && static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush());
}

}  // namespace mvtest
