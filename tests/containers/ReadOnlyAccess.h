// Makes file permissions count for the rest of a scope even when the tests
// run as root: the file-system user becomes "nobody", which drops the
// capability that lets root open read-only files for writing.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

class ScopedUnprivilegedFiles {
public:
  ScopedUnprivilegedFiles() : dropped(geteuid() == 0) {
    if (dropped) setfsuid(65534);
  }
  ~ScopedUnprivilegedFiles() {
    if (dropped) setfsuid(0);
  }
  ScopedUnprivilegedFiles(const ScopedUnprivilegedFiles&) = delete;
  ScopedUnprivilegedFiles& operator=(const ScopedUnprivilegedFiles&) = delete;

private:
  bool dropped;
};
