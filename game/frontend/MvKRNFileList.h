// The listing behind the load-game and mods menus: the entries of one folder
// that match a pattern, newest first. A name from a listing later becomes
// part of a path (a save file, the media folder), so only names that are a
// single path component are kept: never ".", "..", nor a name holding "\",
// "/" or ":".
#pragma once

#include <vector>

#include "containers/MvString.h"

// True when name is one path component: not empty, not "." or "..", and
// without "\", "/" or ":".
bool KRNIsOnePathComponent(const MvStringT<char>& name);

// True when folder + "\" + name really lies inside folder: a symbolic link
// that leads out of it (to another folder, to the root) does not.
bool KRNLiesInside(const MvStringT<char>& folder, const MvStringT<char>& name);

// The names of the regular files (or, with foldersOnly, the folders) in
// folder that match pattern, newest first, each a single path component
// that really lies inside the folder. Empty when the folder cannot be
// listed.
std::vector<MvStringT<char>> KRNListFolder(const MvStringT<char>& folder, const char* pattern, bool foldersOnly);
