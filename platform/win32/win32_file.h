// Paths, file streams and folders of the Win32 stand-in. The system writes
// paths the Windows way ("\Config\main.cfg", "DxRender.dll", any letter
// case); w32MapPath is the one place that turns them into host paths, and
// every file, folder and library call of the stand-in goes through it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32/win32_types.h"

// "\" becomes "/", a trailing ".dll" becomes ".so", and when the path does
// not exist with its exact letter case each component is looked up in its
// folder without regard to case, as Windows matches names. Components that
// cannot be found (a file about to be created) are kept as written.
std::string w32MapPath(const char* path);

// fopen through w32MapPath. A mode without "b" that reads opens the stream
// in the Windows runtime's text mode: a "\r" right before "\n" is dropped
// when reading, so files written on Windows read unchanged. Positions of
// such a stream count the characters read (ftell/fseek round-trip). Binary
// modes, and every write, are byte-exact.
FILE* w32fopen(const char* path, const char* mode);

// Opens a new, empty file beside path, for writing what is to replace path:
// its name is path followed by ".tmp" and random characters, and it is
// created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so it is never a file
// or a symbolic link that someone planted, under any name. The stream is
// open for reading and writing in binary mode; newPath receives the file's
// name in the form path was given in. Null, with errno set, when no such
// file can be made.
FILE* w32CreateReplacementFile(const char* path, std::string& newPath);

// Whether path really lies inside folder, its symbolic links followed: both
// are resolved to their real paths (as realpath does) and path's must be
// folder's or below it. False when either does not exist.
bool w32LiesInside(const char* path, const char* folder);

// The working folder and its length; 0, with nothing written, when it does
// not fit into size characters including the terminator.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);
// Creates one folder (mode 0755). FALSE when it already exists or cannot be
// made. A trailing separator is allowed; security attributes are ignored.
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
