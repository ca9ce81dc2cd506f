/*
 * Lists a folder's entries through MvFileDevice in date order, then filters them. Each name must
 * be a single path component. Joined to the folder with a backslash, each name must also resolve
 * inside that folder according to w32LiesInside. For a file listing, the joined path must also be
 * a regular file according to w32EntryKind.
 */
#include "game/frontend/MvKRNFileList.h"

#include <cstring>

#include "containers/TArray.h"
#include "core/MvFile.h"
#include "platform/win32/win32_file.h"

bool KRNIsOnePathComponent(const MvStringT<char>& name) {
  if (name.GetLength() == 0) return false;
  const char* text = name.c_str();
  if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) return false;
  return std::strpbrk(text, "\\/:") == nullptr;
}

bool KRNLiesInside(const MvStringT<char>& folder, const MvStringT<char>& name) {
  if (folder.GetLength() == 0 || name.GetLength() == 0) return false;
  const MvStringT<char> path = folder + MvStringT<char>("\\") + name;
  return w32LiesInside(path.c_str(), folder.c_str());
}

std::vector<MvStringT<char>> KRNListFolder(const MvStringT<char>& folder, const char* pattern, bool foldersOnly) {
  TDArray<MvStringT<char>> found;
  if (foldersOnly) {
    MvFileDevice::GetFolderList(MvStringT<char>(pattern), folder, found, eFileOrderDate);
  } else {
    MvFileDevice::GetFileList(MvStringT<char>(pattern), folder, found, eFileOrderDate);
  }
  std::vector<MvStringT<char>> names;
  for (int i = 0; i < found.GetCount(); ++i) {
    // Both tests are needed: a name that is one component can still be a link that leads out of
    // the folder, and only KRNLiesInside catches that.
    if (!KRNIsOnePathComponent(found[i]) || !KRNLiesInside(folder, found[i])) continue;
    // A file list offers only what can be read as a file: a folder or a
    // named pipe of a matching name is no save.
    const MvStringT<char> path = folder + MvStringT<char>("\\") + found[i];
    if (!foldersOnly && w32EntryKind(path.c_str()) != W32_ENTRY_FILE) continue;
    names.push_back(found[i]);
  }
  return names;
}
