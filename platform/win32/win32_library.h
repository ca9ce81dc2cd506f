// Dynamic libraries of the Win32 stand-in, on dlopen. Paths are mapped like
// every other path (separators, ".dll" suffix, letter case).
#pragma once

#include "platform/win32/win32_types.h"

// An entry point found by name; callers cast it to the type they expect
// (a function without parameters or result converts to any function type
// without a warning).
typedef void (*FARPROC)();

// Loads the library with local symbols and every reference bound at once.
// A library already in the process gives the same handle again (its static
// initialisers do not run a second time). Only a regular file is loaded: a
// named pipe (whose open would wait for a writer for ever), a folder or a
// device gives null at once with errno ENODEV or EISDIR and a line to the
// log sink (win32_log.h); so does a library cut short (a segment its
// headers declare lies past the end of the file), or one that needs such a
// library from its own search path, with errno ENOEXEC
// (win32_library_image.h). The file is opened without blocking and
// checked, and the file checked is the one loaded. Its dependencies that
// its own search path finds ($ORIGIN standing for its own folder) are
// found there: each that names itself (DT_SONAME) as it is needed is
// loaded first, checked with it and the file checked in turn; one named
// otherwise is left to the loader, which looks for it elsewhere only.
// Null on any failure, with errno set (ENOEXEC when the loader refused the
// file or a dependency loaded first).
HMODULE LoadLibraryA(const char* path);
// The loader's message for the last failed LoadLibraryA of this thread
// (empty after a success).
const char* w32LastLibraryError();
// The exported (unmangled) symbol of that name, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops one reference; TRUE when the loader accepted it.
BOOL FreeLibrary(HMODULE module);
