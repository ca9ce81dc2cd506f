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

// What lies at a path (through w32MapPath, symbolic links followed).
enum W32EntryKind {
  W32_ENTRY_MISSING,  // nothing, or a link that leads nowhere
  W32_ENTRY_FILE,     // a regular file
  W32_ENTRY_OTHER,    // a folder, a named pipe, a device or a socket
};
W32EntryKind w32EntryKind(const char* path);

// Whether path (through w32MapPath, symbolic links followed) is a regular
// file without any write bit (mode & 0222 is 0): one the player made
// read-only, which the system never replaces, whoever runs it.
bool w32IsWriteProtected(const char* path);

// fopen through w32MapPath. A mode without "b" that reads opens the stream
// in the Windows runtime's text mode: a "\r" right before "\n" is dropped
// when reading, so files written on Windows read unchanged. Positions of
// such a stream count the characters read (ftell/fseek round-trip). Binary
// modes, and every write, are byte-exact.
//
// A mode starting with "r" opens only a regular file: a named pipe would
// block the open or the first read for ever, and a folder or a device is
// no file to read. The path is checked first, then opened without blocking
// and the opened file checked again (it may have been swapped in between);
// anything else gives null with errno EISDIR (a folder) or ENODEV. Modes
// that create or append open as fopen does.
FILE* w32fopen(const char* path, const char* mode);

// w32fopen with a mode starting with "w" (the file created, or emptied),
// for a file the system writes that must never write into anything else:
// it is never written through a link. A symbolic link at path (even one
// that leads nowhere) gives null with errno ELOOP, a file that has another
// name as well (a hard link) EMLINK, a named pipe, device or folder ENODEV
// or EISDIR; what is there is then left as it was.
FILE* w32fopenNoLink(const char* path, const char* mode);

// Opens a new, empty file beside path, for writing what is to replace path:
// its name is path followed by ".~mvnew-" and twelve random letters or
// digits, and it is created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, or
// made without a name and then linked to one that must not exist), so it
// is never a file or a symbolic link that someone planted, under any name.
// When path exists the new file gets its permission bits (a save at 0600
// stays 0600, whatever the file mask) and, where the process may set them
// (root, or the owner with the file's group among its own), its owner and
// group, else its group where it may; otherwise it is made as any new
// file. A path that is a file without any write bit (w32IsWriteProtected)
// is never replaced: null with errno EACCES, before anything is made. The
// stream is open for reading and writing in binary mode; newPath receives
// the file's name in the form path was given in. The file is locked
// (flock) before any other process can see it under its name, until
// w32ReplaceWithFile has put it in place or it is removed.
// New files of this form that an earlier run left behind in path's folder
// (it ended before it could put them in place or remove them), for path or
// for any other file, are removed first, with a line each to the log sink
// (win32_log.h): only regular files of exactly that name form that no
// process locks; a file of any other name is never removed. Null, with
// errno set, when no such file can be made, and (errno EISDIR or ENODEV)
// when path is something other than a regular file, which a file must
// never replace.
FILE* w32CreateReplacementFile(const char* path, std::string& newPath);

// Puts a file made by w32CreateReplacementFile in the place of path: the
// stream is flushed, the file brought to disk (fsync), the stream closed,
// the file renamed over path and the folder brought to disk, so that after
// a crash or a power cut path holds either the whole old text or the whole
// new one. The stream is released in every case. When any step up to the
// rename fails, or a write to the stream failed earlier, the new file is
// removed and path is left as it was: false, with errno set and failedStep
// naming the step ("write", "flush", "sync", "close" or "rename"; a path
// made read-only meanwhile fails the rename with EACCES). When only the
// folder cannot be brought to disk the new file is in place: true, with
// failedStep "folder sync". failedStep is null when all went well.
bool w32ReplaceWithFile(FILE* file, const std::string& newPath, const char* path, const char** failedStep);

// Closes the stream of a file made by w32CreateReplacementFile and removes
// the file: what it was to replace stays as it was.
void w32DiscardReplacementFile(FILE* file, const std::string& newPath);

// Makes an empty file for a new picture named by the time, at path when
// that name is free, otherwise at path with "_2", "_3", ... put before its
// extension ("1452024_93015.bmp", then "1452024_93015_2.bmp"). Each name is
// created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so a file or link
// already there, made by this process or by another at the same moment, is
// never taken; as on Windows, a name differing only in letter case is
// taken too. The writer then replaces the empty file with the whole
// picture (w32CreateReplacementFile). The name made, in the form path was
// given in; empty, with errno set, when none could be made.
std::string w32CreateUnderFreeName(const char* path);

// Removes path when it is an empty regular file (not a link): the file of
// w32CreateUnderFreeName when nothing was written into it.
void w32RemoveIfEmpty(const char* path);

// For tests: the next w32ReplaceWithFile fails at the named step ("flush",
// "sync", "close", "rename" or "folder sync") as if the system had
// refused it with EIO, so that steps no real device can be made to fail on
// demand are tested too. An empty or null name clears it.
void w32FailNextReplacementStep(const char* step);

// Whether path really lies inside folder, its symbolic links followed: both
// are resolved to their real paths (as realpath does) and path's must be
// folder's or below it. False when either does not exist.
bool w32LiesInside(const char* path, const char* folder);

// Whether what path names, or would name once made, really lies inside
// folder: path's longest leading part that exists (a symbolic link counts,
// even one that leads nowhere) must lie inside folder as w32LiesInside
// says, and the missing rest may hold no "..". So a file about to be
// created counts by the folder it would be created in, and a link on the
// way out of folder is caught whether or not it leads to anything.
bool w32StaysInside(const char* path, const char* folder);

// The working folder and its length; 0, with nothing written, when it does
// not fit into size characters including the terminator.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);
// Creates one folder (mode 0755). FALSE when it already exists or cannot be
// made. A trailing separator is allowed; security attributes are ignored.
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
