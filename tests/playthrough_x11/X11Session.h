// The pieces a test needs to run a program in a virtual X display and act
// on it from outside: child processes that are always ended with their
// owner, a private Xvfb server on a free display number, xdotool runs, and
// the pictures a window shows, read from the X server.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenImage.h"
#include "../support/EndWithParent.h"

extern char** environ;

namespace mvtest {

inline void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The full path of a program found on PATH; empty when there is none.
inline std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::string();
}

// This process's environment with the named variables replaced (or added).
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replacements) {
  std::vector<std::string> result = replacements;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    bool replaced = false;
    for (const std::string& replacement : replacements) {
      const std::string name = replacement.substr(0, replacement.find('=') + 1);
      if (entry.rfind(name, 0) == 0) replaced = true;
    }
    if (!replaced) result.push_back(entry);
  }
  return result;
}

// The strings as the null-ended array of C strings that execve takes
// (pointing into the strings, which must outlive it).
inline std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& entry : strings) pointers.push_back(&entry[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// A child process that is ended (terminated, then killed) when the object
// dies unless it has ended on its own. It is also terminated when the
// thread that started it ends, so a test program that crashes, aborts on a
// sanitizer report or is killed leaves no server or game running: start it
// from a thread that lives as long as the child is needed (a test's own).
class ChildProcess {
public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  // Starts argv[0] with the environment in workDir (empty: this one's),
  // its output and errors going to outputPath (empty: /dev/null).
  // passFd, when not -1, becomes the child's descriptor 3.
  bool Start(std::vector<std::string> argv, std::vector<std::string> environment, const std::string& workDir,
             const std::string& outputPath, int passFd = -1) {
    std::vector<char*> args = CStrings(argv);
    std::vector<char*> envp = CStrings(environment);
    const std::string output = outputPath.empty() ? "/dev/null" : outputPath;
    // The child reports on this pipe why it could not run the program; it
    // closes unread when the program runs.
    int failure[2];
    if (pipe2(failure, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls until execve: other threads of this
      // process may hold locks the child would never see released.
      // Its own process group, so that ending it ends what it started.
      setpgid(0, 0);
      if (!EndWithParent(parent, SIGTERM)) _exit(127);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      // dup2 onto itself would keep the close-on-exec flag.
      if (out >= 0 && in >= 0 && dup2(out, 1) >= 0 && dup2(out, 2) >= 0 && dup2(in, 0) >= 0 &&
          (passFd < 0 || (passFd == 3 ? fcntl(3, F_SETFD, 0) : dup2(passFd, 3)) >= 0) &&
          (workDir.empty() || chdir(workDir.c_str()) == 0)) {
        execve(args[0], args.data(), envp.data());
      }
      const int error = errno;
      if (write(failure[1], &error, sizeof error) < 0) _exit(126);
      _exit(127);
    }
    close(failure[1]);
    int error = 0;
    ssize_t got = 0;
    do {
      got = pid_ > 0 ? read(failure[0], &error, sizeof error) : 0;
    } while (got < 0 && errno == EINTR);
    const bool failed = pid_ < 0 || got > 0;
    close(failure[0]);
    if (failed) {
      if (pid_ > 0) waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return false;
    }
    // Also set here, so that Stop finds the group even before the child ran.
    setpgid(pid_, 0);
    ended_ = false;
    return true;
  }

  pid_t Pid() const { return pid_; }

  bool Running() {
    Reap(false);
    return pid_ > 0 && !ended_;
  }

  // Waits up to timeoutMs for the end: its exit code, -1 for an end by a
  // signal; nothing while it is still running.
  std::optional<int> WaitForExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running() && std::chrono::steady_clock::now() < deadline) SleepMs(50);
    if (pid_ <= 0 || !ended_) return std::nullopt;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  void Stop() {
    if (!Running()) return;
    kill(-pid_, SIGTERM);
    if (WaitForExit(3000)) return;
    kill(-pid_, SIGKILL);
    Reap(true);
  }

private:
  void Reap(bool block) {
    if (pid_ <= 0 || ended_) return;
    int status = 0;
    if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
      status_ = status;
      ended_ = true;
    }
  }

  pid_t pid_ = -1;
  bool ended_ = true;
  int status_ = 0;
};

// Runs a program to its end; its exit code (-1 when it could not run or
// ended by a signal) and its output.
struct ToolResult {
  int code = -1;
  std::string output;
};

inline ToolResult RunTool(std::vector<std::string> argv, std::vector<std::string> environment) {
  ToolResult result;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> envp = CStrings(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (failed == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.code = WEXITSTATUS(status);
  }
  close(pipeFds[0]);
  return result;
}

// A private Xvfb server; it picks a free display number itself and
// reports it on a pipe.
class VirtualDisplay {
public:
  // Starts the server with one screen of the given geometry ("1024x768x24")
  // and waits up to timeoutMs for it to accept clients. Why it could not
  // start is in Error().
  // Further server arguments follow in extra (e.g. "-extension", "MIT-SHM").
  bool Start(const std::string& xvfb, const std::string& geometry, const std::string& outputPath, int timeoutMs,
             const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail("no pipe for the display number");
    std::vector<std::string> argv = {xvfb, "-displayfd", "3", "-screen", "0", geometry, "-nolisten", "tcp"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const bool started = server_.Start(argv, EnvironmentWith({}), std::string(), outputPath, fds[1]);
    close(fds[1]);
    if (!started) {
      close(fds[0]);
      return Fail("Xvfb could not be started");
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
      pollfd waiting{fds[0], POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) {
        if (!server_.Running()) break;
        continue;
      }
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      number += c;
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
      server_.Stop();
      return Fail("Xvfb did not report a display number (see its output)");
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }

  const std::string& Display() const { return display_; }
  const std::string& Error() const { return error_; }
  bool Running() { return server_.Running(); }
  pid_t Pid() const { return server_.Pid(); }

private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  ChildProcess server_;
  std::string display_;
  std::string error_;
};

// What a window shows, read from the X server as any program on the
// display can (XGetImage): the client area's pixels as they are on the
// screen, without the program's help.
class WindowPictures {
public:
  WindowPictures() = default;
  WindowPictures(const WindowPictures&) = delete;
  WindowPictures& operator=(const WindowPictures&) = delete;
  ~WindowPictures() {
    if (display_) XCloseDisplay(display_);
  }

  bool Open(const std::string& displayName) {
    // A window that goes away between two calls is an X error, which by
    // default ends the process: it is noted and the call fails instead.
    XSetErrorHandler([](Display*, XErrorEvent*) {
      ++Errors();
      return 0;
    });
    display_ = XOpenDisplay(displayName.c_str());
    return display_ != nullptr;
  }

  // The window's picture now; nothing when it is gone, not shown, or of
  // another pixel layout than 24-bit colour in 32-bit words.
  std::optional<ScreenImage> Take(unsigned long window) {
    if (!display_ || window == 0) return std::nullopt;
    const int errorsBefore = Errors();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) || Errors() != errorsBefore ||
        attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0) {
      return std::nullopt;
    }
    XImage* image =
        XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    XSync(display_, False);
    if (!image) return std::nullopt;
    std::optional<ScreenImage> picture;
    if (Errors() == errorsBefore && image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
        image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
      std::vector<uint8_t> rgb(static_cast<std::size_t>(image->width) * image->height * 3);
      for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) *
                                                                               image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
          const std::size_t at = (static_cast<std::size_t>(y) * image->width + x) * 3;
          rgb[at] = static_cast<uint8_t>(row[x] >> 16);
          rgb[at + 1] = static_cast<uint8_t>(row[x] >> 8);
          rgb[at + 2] = static_cast<uint8_t>(row[x]);
        }
      }
      picture = ScreenImage::FromRgb(image->width, image->height, std::move(rgb));
    }
    XDestroyImage(image);
    return picture;
  }

private:
  static int& Errors() {
    static int errors = 0;
    return errors;
  }

  Display* display_ = nullptr;
};

}  // namespace mvtest
