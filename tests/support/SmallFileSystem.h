// A small file system of its own (tmpfs) mounted on a folder for one test,
// which the test can fill so that writes there fail as on a full disk.
// Mounting needs root and a kernel that lets this process mount: where it
// cannot, Mounted() is false and Why() says why, for GTEST_SKIP. Unmounted
// when the object dies, what it holds with it. Where it can, the mount is
// made in a mount namespace of the calling thread's own (which the
// processes it starts inherit), so that it also goes when a test crashes
// and no other process ever sees it.
//
//   mvtest::SmallFileSystem disk(folder + "/Saves");
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
//   ... write the files that must survive ...
//   ASSERT_TRUE(disk.Fill());
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace mvtest {

class SmallFileSystem {
public:
  // Mounts a tmpfs of the given size on folder, which must exist.
  explicit SmallFileSystem(const std::string& folder, size_t bytes = 256 * 1024) : folder_(folder) {
    static const bool ownNamespace =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)ownNamespace;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = "a small file system (tmpfs) cannot be mounted on " + folder + " here (" + std::strerror(errno) +
             "): the full-disk case is not run";
    }
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

  // Fills the file system with one more file, name (or more of it), until
  // not one byte more fits, then gives back room for bytesLeft bytes, in
  // whole pages as the file system counts them. True when it ended full
  // (the last write failed with ENOSPC) and the room could be given back.
  bool Fill(size_t bytesLeft = 0, const std::string& name = ".filler") const {
    const int fd = open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'f');
    size_t size = block.size();
    bool full = false;
    for (;;) {
      const ssize_t written = write(fd, block.data(), size);
      if (written > 0) continue;
      // A smaller piece may still fit in the last page.
      if (written < 0 && errno == ENOSPC && size > 1) {
        size = 1;
        continue;
      }
      full = written < 0 && errno == ENOSPC;
      break;
    }
    const off_t page = 4096;
    const off_t room = (static_cast<off_t>(bytesLeft) + page - 1) / page * page;
    const off_t end = lseek(fd, 0, SEEK_END);
    const bool given = end >= room && ftruncate(fd, end - room) == 0;
    close(fd);
    return full && given;
  }

private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace mvtest
