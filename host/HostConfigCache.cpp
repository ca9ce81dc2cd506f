#include "host/HostConfigCache.h"

#include <cstring>
#include <string>

#include "core/MvCfgFile.h"
#include "core/MvFile.h"

const char HostConfigCache::kGameSection[] = "KRN";

bool HostConfigCache::ReadConfigFromFile(MvCfgFile* file) {
  if (!MvConfigCache::ReadConfigFromFile(file)) return false;

  // The section is read line by line with the configuration file's rules:
  // it starts at the line "[KRN]" and ends at the next line holding "[";
  // comments are skipped; a key line is "key=value".
  MvAnsiFile text(file->GetFullPath(), MVFILE_READONLY);
  if (!text.IsValid()) return true;
  const std::string header = std::string("[") + kGameSection + "]";
  char line[MvCfgFile::kLineSize];
  bool inSection = false;
  while (text.ReadLine(line, sizeof line)) {
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    if (line[0] == '#') continue;
    if (!inSection) {
      inSection = header == line;
      continue;
    }
    if (std::strchr(line, '[')) {
      inSection = false;
      continue;
    }
    const char* equals = std::strchr(line, '=');
    if (!equals || equals == line) continue;
    const std::string key(line, static_cast<size_t>(equals - line));
    // As in every lookup, the first line of a key decides.
    int index = 0;
    if (!SettingExists(kGameSection, key.c_str(), index)) SetString(kGameSection, key.c_str(), equals + 1);
    hasGameSection = true;
  }
  return true;
}

bool HostConfigCache::WriteSections(MvCfgFile* file) {
  bool written = MvConfigCache::WriteSections(file);
  if (hasGameSection) written = WriteSettingsForSection(file, kGameSection) && written;
  return written;
}
