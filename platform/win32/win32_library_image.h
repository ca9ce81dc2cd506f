// Whether a library file is whole where the loader maps it. The loader maps
// a library's segments, and those of the dependencies it finds for it, from
// the files as their headers declare them: a file cut short (a copy or a
// download that stopped) keeps whole headers, and the first page the
// loader touches past the end of a file ends the process with SIGBUS
// inside the loader. So a library is checked before it is handed over.
#pragma once

#include <cstdint>
#include <string>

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
std::string w32LibraryDamage(int fd, uint64_t size, const std::string& folder, std::string& dependency);
