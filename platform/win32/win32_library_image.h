// Whether a library file is whole where the loader maps it. The loader maps
// a library's segments, and those of the dependencies it finds for it, from
// the files as their headers declare them: a file cut short (a copy or a
// download that stopped) keeps whole headers, and the first page the
// loader touches past the end of a file ends the process with SIGBUS
// inside the loader. So a library is checked before it is handed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A dependency of a library, found where the loader would take it from the
// library's own search path, and open as it was checked.
struct W32DependencyFile {
  std::string path;  // where it was found
  int fd;            // the caller closes it
};

// Why the library open as fd (of size bytes) cannot be loaded whole; empty
// when it can. Its ELF header, its program headers and every segment they
// declare must lie inside the file. So must those of each dependency the
// loader would map from the library's own search path (DT_RUNPATH, or
// DT_RPATH; $ORIGIN standing for folder, the folder the library is loaded
// from), and of theirs in turn; dependency then names the damaged
// dependency's path (empty when the library itself is damaged). Only ELF
// files of this process's class and byte order are looked into: the loader
// refuses any other from its header, before it maps anything. Dependencies
// already in the process, and those the loader finds only in the system's
// own folders, are left to the loader.
// When nothing is damaged, first receives the dependencies so found that
// name themselves (DT_SONAME) as they are needed: the loader takes such a
// file, once it is in the process, for that name, wherever it was loaded
// from. Each comes after the dependencies found for it, each file once.
// Those named otherwise (or not at all) are not listed: the loader looks
// for them itself.
std::string w32LibraryDamage(int fd, uint64_t size, const std::string& folder, std::string& dependency,
                             std::vector<W32DependencyFile>& first);
